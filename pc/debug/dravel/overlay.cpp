/*
 * Turns the tools' switches and the running game into one frame of boxes, lines and labels, added
 * to a single Builder that carries the current view's matrix. The build function at the end picks
 * the layers, and the helpers before it keep no state between calls. The game is only read, but
 * the sight layer stores the occluders it makes in the Debug object, which is why that object is
 * passed as mutable. World heights grow downwards, so a raised point has a smaller y.
 */
#include "pc/debug/dravel/overlay.h"

#include <cmath>
#include <numbers>
#include <string>

#include "assets/format.h"
#include "core/game/game.h"
#include "core/terrain.h"
#include "pc/debug/debug.h"
#include "pc/debug/inspection.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::debug::dravel::overlay {

namespace {

using debug::overlay::Builder;
using debug::overlay::Colour;
using debug::overlay::Label;
using morvek_core::game::Game;

constexpr Colour kBody{0.25f, 0.9f, 1.0f};
constexpr Colour kAttack{1.0f, 0.7f, 0.15f};
constexpr Colour kRoute{0.95f, 0.55f, 0.9f};
constexpr Colour kInner{0.35f, 1.0f, 0.3f};
constexpr Colour kOuter{1.0f, 0.75f, 0.2f};
constexpr Colour kRegion{0.9f, 0.35f, 0.95f};
constexpr Colour kNotice{0.9f, 0.95f, 1.0f};
constexpr Colour kLine{0.7f, 0.95f, 1.0f};

constexpr auto kNoticeLife = std::chrono::seconds(5);
constexpr int32_t kRouteProbe = 1500;  // above the actor
// Taken off y, so the route floats 30 units over the floor instead of lying in its plane.
constexpr float kRouteRaise = 30.0f;
constexpr uint8_t kPlayerSelector = 255;
// Half the side: the box around an actor is 4000 units long on each axis.
constexpr int32_t kAroundActor = 2000;
constexpr int16_t kSneakingStates[] = {11, 12};

// The rows used are 24 for prompts, 48 for the free camera's heading and 72 for the notice, so a
// notice does not cover the other two.
void screen_line(Builder& b, std::string text, float y, const Colour& colour) {
    b.label(Label{std::move(text), debug::overlay::kAboveHud, {10.0f, y}, colour});
}

void hitboxes(Builder& b, const Game& game) {
    namespace collision = morvek_core::collision;
    const collision::Collision& boxes = game.collision;
    // The array's size also bounds the walk, in case `used` is larger than it.
    for (size_t i = 0; i < boxes.used && i < boxes.slots.size(); ++i) {
        const collision::Slot& slot = boxes.slots[i];
        const auto* owner = slot.owner ? std::get_if<collision::owner::Actor>(&*slot.owner) : nullptr;
        // A box is hidden only when its owner is an actor still in the roster and dormant. Boxes
        // with no owner, another kind of owner or an actor that is gone are drawn.
        if (owner)
            if (const auto* actor = game.roster.get(owner->index))
                if (actor->attribute & morvek_core::actor::kDormant) continue;
        const Vec3 c{float(slot.position.x), float(slot.position.y), float(slot.position.z)};
        // Extents are half sizes: a centre of 100 and an extent of 30 give a box from 70 to 130.
        const Vec3 e{float(slot.extent[0]), float(slot.extent[1]), float(slot.extent[2])};
        b.box_at({c[0] - e[0], c[1] - e[1], c[2] - e[2]}, {c[0] + e[0], c[1] + e[1], c[2] + e[2]},
                 (slot.kind & collision::kKindAttack) ? kAttack : kBody);
    }
}

void route(Builder& b, const Game& game, const morvek_core::actor::Actor& actor) {
    namespace terrain = morvek_core::terrain;
    if (!actor.patrol) return;
    const auto& points = actor.patrol->points;
    if (points.size() < 2) return;
    std::vector<Vec3> drawn;
    drawn.reserve(points.size());
    terrain::Cursor cursor(game.assets.terrain);
    // A patrol point has only x and z, so each one is probed from the same height, measured from
    // this actor's own y.
    const int32_t start = int32_t(int64_t(actor.position.y) - kRouteProbe);
    for (const auto& p : points) {
        const auto [x, z] = p.position;
        const auto floor = terrain::level(game.assets.terrain, cursor, {x, start, z}, 0);
        // Where no floor is found the actor's own y stands in, so the route keeps all its points.
        const int32_t y = floor && *floor != terrain::kNoFloor ? *floor : actor.position.y;
        drawn.push_back({float(x), float(y) - kRouteRaise, float(z)});
    }
    // The modulo joins the last point back to the first: three points give 0-1, 1-2 and 2-0.
    for (size_t i = 0; i < drawn.size(); ++i) b.line(drawn[i], drawn[(i + 1) % drawn.size()], kRoute);
}

// The tools' stance setting wins over the game. Only when it forces neither stance does the
// player's status number decide, 11 and 12 counting as sneaking.
bool sneaking(const Debug& d, const morvek_core::actor::Actor& player) {
    if (d.sight_stance == 1) return false;
    if (d.sight_stance == 2) return true;
    const int16_t state = player.status.number();
    return state == kSneakingStates[0] || state == kSneakingStates[1];
}

// Draws one actor's view as an inner and an outer fan, each cut at up to three heights. The ranges
// come from the player's stance and percentage, so they are the same for each watching actor; the
// eye, the facing and what blocks the rays differ.
void sight(Builder& b, Debug& d, const Game& game, const morvek_core::actor::Actor& actor,
           const morvek_core::actor::Actor& player) {
    using morvek_core::actor::kDormant;
    using morvek_core::actor::kSightOn;
    if (actor.id == game.player || (actor.attribute & kDormant) || !(actor.attribute & kSightOn) || actor.health <= 0)
        return;
    const bool low = sneaking(d, player);
    // Built after the early return, so no occluders are made until some actor really needs a fan;
    // later actors and frames reuse them.
    if (!d.occluders) d.occluders = sight::Occluders::create(render_mesh::stage(game, game.math, nullptr));
    // The player's sheathed detection range, unless its weapon is out.
    const int64_t p = std::min<int64_t>(player.sight_percent(d.sight_percent), 400);
    // At 100 percent the ranges are 10000 and 16000 standing, 7000 and 12000 sneaking. The cap of
    // 400 percent limits the outer one to 64000.
    const int64_t inner = (low ? 7000 : 10000) * p / 100;
    const int64_t outer = (low ? 12000 : 16000) * p / 100;
    // Half the fan's angle, at 4096 to the turn: 900 is about 79 degrees to either side, 450 about
    // 40.
    const int32_t g = low ? 450 : 900;
    const int16_t height = dravel::actor(game, actor).height;
    // The eye sits 300 units below the actor's top: y 0 and a height of 1700 put it at -1400.
    const Vec3 eye{float(actor.position.x), float(int64_t(actor.position.y) + 300 - height), float(actor.position.z)};
    const int32_t facing = actor.rotation[1];
    constexpr size_t kPoints = 65;
    std::array<Vec3, kPoints> fan;
    for (const auto& [range, colour] : {std::pair{inner, kInner}, std::pair{outer, kOuter}}) {
        const double big_r = double(range);
        for (const int32_t dy : {-2999, 0, 2999}) {
            // Each slice is the circle where a sphere of this range meets a level plane. A plane
            // out of range has none, and its root would be of a negative number. A range of 10000
            // gives a radius of about 9540 at 2999 up or down; a range of 2000 keeps only the
            // middle slice.
            if (!(std::abs(dy) < range)) continue;
            const double r = std::sqrt(big_r * big_r - double(dy) * double(dy));
            for (size_t i = 0; i < kPoints; ++i) {
                // Steps 0 to 64 sweep from facing - g to facing + g, with step 32 straight ahead.
                // Heading 0 looks along negative z, hence the subtractions below.
                const double a = (double(int64_t(i) * 2 * g) / 64.0 + facing - g) * 2.0 * std::numbers::pi / 4096.0;
                const Vec3 t{float(eye[0] - std::sin(a) * r), eye[1] + float(dy), float(eye[2] - std::cos(a) * r)};
                fan[i] = d.occluders->endpoint(eye, t);
            }
            // On an open arc with g = 900, neighbouring points are about 0.043 r apart. A gap of
            // 0.15 r or more means two rays ended at very different distances, as at a wall's
            // edge, and joining them would draw an outline that is not there.
            const float join = float(0.15 * r);
            for (size_t i = 1; i < kPoints; ++i) {
                const Vec3& u = fan[i - 1];
                const Vec3& v = fan[i];
                const float dx = v[0] - u[0], dyy = v[1] - u[1], dz = v[2] - u[2];
                if (std::sqrt(dx * dx + dyy * dyy + dz * dz) < join) b.line(u, v, colour);
            }
            b.line(eye, fan.front(), colour);
            b.line(eye, fan.back(), colour);
        }
    }
}

// Cells are 1000 units wide, except that cell 0 spans both signs, from -999 to 999. Cell 1 runs
// from 1000 to 1999 and cell -1 from -1999 to -1000.
int32_t low_bound(int16_t c) { return c < 1 ? 1000 * int32_t(c) - 999 : 1000 * int32_t(c); }
int32_t high_bound(int16_t c) { return c < 0 ? 1000 * int32_t(c) : 1000 * int32_t(c) + 999; }

void regions(Builder& b, const Game& game) {
    for (const auto& e : game.assets.scripts->events) {
        Vec3 min, max;
        if (e.mode == 1) {
            min = {float(low_bound(e.x[0])), float(low_bound(e.y[0])), float(low_bound(e.z[0]))};
            max = {float(high_bound(e.x[1])), float(high_bound(e.y[1])), float(high_bound(e.z[1]))};
        } else if (e.mode == 6) {
            // An event whose actor is not in the roster draws nothing this frame.
            const std::optional<size_t> slot =
                e.actor == kPlayerSelector ? std::optional(game.player) : game.roster.find(int16_t(e.actor));
            const morvek_core::actor::Actor* actor = slot ? game.roster.get(*slot) : nullptr;
            if (!actor) continue;
            const auto& p = actor->position;
            min = {float(p.x - kAroundActor), float(p.y - kAroundActor), float(p.z - kAroundActor)};
            max = {float(p.x + kAroundActor), float(p.y + kAroundActor), float(p.z + kAroundActor)};
        } else {
            continue;
        }
        b.box_at(min, max, kRegion);
        b.label_at({(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2},
                   morvek_assets::format("Event {} CVA {}", e.id, e.param), kRegion);
    }
}

template <class E>
std::string_view name_of(E value) {
    // The E{} argument only selects the table for this enum. A value past its end shows as a
    // question mark instead of reading outside it.
    const auto names = enum_names(E{});
    const size_t at = size_t(value);
    return at < names.size() ? names[at] : std::string_view("?");
}

void state_lines(Builder& b, const morvek_core::actor::Actor& a) {
    const auto& ai = a.think;
    const std::string lines[] = {
        morvek_assets::format("#{} kind {:02x} HP {}/{}", a.id, uint16_t(a.kind), a.health, a.max_health),
        morvek_assets::format("XYZ {} {} {}", a.position.x, a.position.y, a.position.z),
        morvek_assets::format("Yaw {} motion {:04x}:{}", a.rotation[1], uint16_t(a.motion.action), a.motion.count),
        morvek_assets::format("State {} flags {:04x} AI {}/{}/{}/{}", a.status.name(), a.attribute,
                              name_of(ai.idle), name_of(ai.notice), name_of(ai.combat), name_of(ai.search)),
    };
    b.inspection(lines);
}

void tool_lines(Builder& b, const Debug& d, const Game& game) {
    if (d.camera_actor) {
        const morvek_core::actor::Actor* followed = d.followed_actor(game);
        const bool suspended = followed && (followed->attribute & morvek_core::actor::kDormant);
        screen_line(b,
                    morvek_assets::format("FOLLOW #{}{}  RMB/right stick: orbit  Middle click/R3: recenter  F2: return",
                                          d.camera_actor->index, suspended ? " (suspended)" : ""),
                    24, kLine);
    }
    if (d.free_camera) {
        screen_line(b, "FREE CAMERA  WASD/QE  Shift: boost", 48, kLine);
        // One row holds one prompt, so the order is a priority: placing, then killing, then
        // teleporting.
        const char* prompt = d.place_actor                        ? "Click collision floor to choose an actor placement"
                             : d.click_kill                       ? "KILL · click/tap an NPC · Esc/Back: cancel"
                             : d.teleport_armed || d.click_teleport ? "Click collision floor to teleport"
                                                                    : "RMB: look  Click: actor  F2: return";
        screen_line(b, prompt, 24, kLine);
        // The prompt above already covers the click modes; going on would print their lines over
        // it at y 24.
        return;
    }
    if (d.click_teleport) screen_line(b, "TELEPORT  Click a floor · Esc: cancel", 24, kLine);
    if (d.click_kill) screen_line(b, "KILL · click/tap an NPC · Esc/Back: cancel", 24, kLine);
}

}  // namespace

debug::overlay::Drawn build(Debug& debug, const Game& game, float aspect, std::chrono::steady_clock::time_point now) {
    Builder b(debug.matrix(game, aspect), aspect, debug.xray);
    // A notice from the future (a clock set back) cannot be aged: shown.
    if (debug.notice && (now < debug.notice->at || now - debug.notice->at < kNoticeLife))
        screen_line(b, debug.notice->text, 72, kNotice);
    if (debug.collision || debug.collision_only)
        for (const terrain::Surface& s : debug.surfaces) b.surface(s.corners, s.colour);
    if (debug.hitboxes) hitboxes(b, game);
    // One walk over the live slots serves all three layers. Sight also needs the player and is
    // left out when the player's slot is empty.
    if (debug.labels || debug.patrols || debug.sight) {
        const morvek_core::actor::Actor* player = game.roster.get(game.player);
        for (const size_t slot : game.roster.live) {
            const morvek_core::actor::Actor* actor = game.roster.get(slot);
            if (!actor) continue;  // a restored state may list an empty slot
            if (debug.labels) b.actor(dravel::actor(game, *actor), debug.selected_actor);
            if (debug.patrols) route(b, game, *actor);
            if (debug.sight && player) sight(b, debug, game, *actor, *player);
        }
    }
    if (debug.events) regions(b, game);
    debug.draw_trail(b);
    if (debug.inspect_actor)
        if (const morvek_core::actor::Actor* selected = game.roster.get(debug.selected_actor)) state_lines(b, *selected);
    tool_lines(b, debug, game);
    // Finishing gives up the Builder, so this must come after the last layer.
    return std::move(b).finish();
}

}  // namespace morvek_pc::debug::dravel::overlay
