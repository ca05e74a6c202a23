/*
 * Turns the state of a running session into overlay lines, boxes and labels, and works out how a
 * guard's next sight check would go. The entry point passes one builder through the drawing
 * helpers, each adding its layer if its switch is on, and then finishes it into the result. For
 * each active guard the sight layer first traces a fan of rays against the terrain, then asks the
 * prediction for the verdict, the tested ray and their colour. The session is read only: state
 * that a check may advance is copied first.
 */
#include "pc/morvek2/native/inspection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "core/morvek2/terrain/terrain.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/inspection/sounds.h"
#include "pc/morvek2/native/inspection/surfaces.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/tools/internal.h"

namespace morvek_pc::morvek2::native::inspection {

namespace {

namespace m2 = morvek_core::morvek2;
namespace look = m2::ai::sight;
using debug::overlay::Builder;
using debug::overlay::Colour;
using debug::overlay::Vec3;
using morvek_core::math::Vector3;

constexpr Colour kSoundTrigger{0.15f, 0.85f, 1.0f};
constexpr Colour kTrigger{1.0f, 0.3f, 0.15f};
constexpr Colour kCeiling{0.74f, 0.35f, 1.0f};
constexpr Colour kWater{0.12f, 0.57f, 1.0f};
constexpr Colour kGround{0.23f, 0.84f, 0.65f};
constexpr Colour kRoute{0.95f, 0.55f, 0.9f};
constexpr Colour kRouteNow{1.0f, 0.85f, 0.2f};
constexpr Colour kDestination{0.95f, 0.35f, 1.0f};
constexpr Colour kTriggerLabel{1.0f, 0.7f, 0.3f};
constexpr Colour kMarkerIdle{0.45f, 0.65f, 0.75f};
constexpr Colour kIgnored{0.45f, 0.45f, 0.45f};
constexpr Colour kFan{0.4f, 0.8f, 0.35f};
constexpr Colour kRecognized{1.0f, 0.25f, 0.15f};
constexpr Colour kSuspicious{1.0f, 0.8f, 0.15f};
constexpr Colour kSeen{0.4f, 0.8f, 1.0f};
constexpr Colour kNote{0.7f, 0.95f, 1.0f};
constexpr Colour kAttack{1.0f, 0.7f, 0.15f};
constexpr Colour kBody{0.25f, 0.9f, 1.0f};

constexpr uint16_t kRunning = 0x8000;      // a trigger's state word while it runs
constexpr uint32_t kAiMask = 0x18;          // of the actor's flags: AI on, not suspended
constexpr uint32_t kAiActive = 0x10;
constexpr uint32_t kRaisedAim = 0x2000;
constexpr uint16_t kSlotFrozen = 0x8000;
constexpr uint16_t kSlotRemoved = 0x0400;
constexpr uint16_t kAttackSlots = 0x3FFF;  // flags above: an attack volume
constexpr int16_t kStandingHalf = 699;
constexpr int16_t kCrouchedHalf = 349;
// Tenths of a guard's sight range: a crouched player shortens the fan to 7/10, besides narrowing
// it through the half angle above.
constexpr int64_t kStandingFactor = 10;
constexpr int64_t kCrouchedFactor = 7;
constexpr int32_t kRays = 25;
constexpr int32_t kLongestStep = 100;
constexpr uint16_t kMostPercent = 400;
constexpr float kMarkerBox = 220.0f;
constexpr float kMarkerLabelRise = 330.0f;
constexpr float kSeenBox = 60.0f;
constexpr const char* kSightNote =
    "M2 sight: eye-height bounds; rays stop at native terrain. Queries assume the next perception update.";

// Trigger kinds below 14 whose running makes a sound.
bool sounding_kind(int16_t kind) {
    return kind == 1 || kind == 2 || kind == 6 || kind == 7 || (kind >= 9 && kind <= 13);
}

Vec3 offset(const Vec3& p, float dx, float dy, float dz) { return {p[0] + dx, p[1] + dy, p[2] + dz}; }

void cube(Builder& b, const Vec3& centre, float half, const Colour& colour) {
    b.box_at(offset(centre, -half, -half, -half), offset(centre, half, half, half), colour);
}

void draw_surfaces(Builder& b, const Session& session, const debug::Debug& tools) {
    const bool collision = tools.collision || tools.collision_only;
    if (!collision && !tools.events && !tools.sound_triggers) return;
    const auto& triggers = session.world.environment.triggers;
    for (const auto* n : surfaces::distinct(session.world.stage_collision)) {
        const uint16_t kind = surfaces::kind(n->attributes);
        Colour colour = kGround;
        if (kind == surfaces::kTrigger) {
            // The low byte of a trigger surface's attributes is the index of its trigger. It is
            // checked against the list before use, so an index past the end merely counts as
            // silent.
            const size_t object = n->attributes & 0xFF;
            const bool sound =
                tools.sound_triggers && object < triggers.size() && sounding_kind(triggers[object].kind);
            // A trigger surface is drawn if collision, events or a sounding trigger asks for it,
            // and the sound colour wins when several apply.
            if (!collision && !tools.events && !sound) continue;
            colour = sound ? kSoundTrigger : kTrigger;
        } else {
            if (!collision) continue;
            if (kind == surfaces::kCeiling) colour = kCeiling;
            else if (kind == surfaces::kWater || kind == surfaces::kWaterBottom) colour = kWater;
        }
        const surfaces::Pieces pieces = surfaces::surfaces(*n);
        for (size_t i = 0; i < pieces.count; ++i) b.surface(pieces.quads[i], colour);
    }
}

void draw_patrols(Builder& b, const Session& session) {
    for (const auto& agent : session.world.agents) {
        const auto& route = agent.behavior.patrol.route;
        if (route.empty()) continue;
        // Only x and z of the route points are used, so the route is drawn flat at the guard's
        // present height.
        const float y = float(agent.actor.position.y);
        const auto at = [&](size_t i) { return Vec3{float(route[i].x), y, float(route[i].z)}; };
        for (size_t i = 0; i < route.size(); ++i) b.line(at(i), at((i + 1) % route.size()), kRoute);
        const uint64_t next = agent.behavior.patrol.next;
        // Joins the guard to the point it heads for; an index past the route draws nothing.
        if (next < route.size()) b.line(at(size_t(next)), point(agent.actor.position), kRouteNow);
    }
}

void draw_events(Builder& b, const Session& session) {
    const auto& world = session.world;
    if (const auto* reach = std::get_if<morvek_assets::morvek2::campaign::Reach>(&world.mission.objective)) {
        const int32_t cx = reach->region.center[0], cy = reach->region.center[1], cz = reach->region.center[2];
        const int32_t r = reach->region.radius;
        // The region is in cells of 1000 units, with bounds that fit division truncating toward
        // zero, where cell 0 spans -999 to 999. A lowest cell of 2 starts at 2000, 0 at -999 and
        // -1 at -1999; a highest cell of 3 ends at 3999, 0 at 999 and -1 at -1000.
        const auto low = [&](int32_t c) { return float(c - r) * 1000.0f - (c - r <= 0 ? 999.0f : 0.0f); };
        const auto high = [&](int32_t c) { return float(c + r) * 1000.0f + (c + r < 0 ? 0.0f : 999.0f); };
        // Vertically the box spans the cells from cy - 2 to cy + 2 whatever the radius is: cy = 0
        // gives -2999 to 2999, and cy = 3 gives 1000 to 5999.
        const Vec3 min{low(cx), float(cy) * 1000.0f - 2000.0f - (cy <= 2 ? 999.0f : 0.0f), low(cz)};
        const Vec3 max{high(cx), float(cy) * 1000.0f + 2999.0f - (cy < -2 ? 999.0f : 0.0f), high(cz)};
        b.box_at(min, max, kDestination);
        b.label_at({(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2}, "Mission destination",
                   kDestination);
    }
    const auto& triggers = world.environment.triggers;
    for (size_t t = 0; t < triggers.size(); ++t)
        b.label_at(point(triggers[t].position),
                   morvek_assets::format("Trigger #{} type {}{}", t, triggers[t].kind,
                                         (triggers[t].clock & kRunning) ? " active" : ""),
                   kTriggerLabel);
}

void draw_markers(Builder& b, const Session& session) {
    for (const sounds::Marker& m : sounds::markers(session)) {
        const Colour& colour = m.active ? kSoundTrigger : kMarkerIdle;
        if (m.region) {
            const auto& [min, max] = *m.region;
            b.box_at(min, max, colour);
            // Ties the region to its marker, which may lie outside it.
            b.line({(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2}, m.position, colour);
        }
        // The cube keeps the bright colour even when idle; only the region, its line and the label
        // dim.
        cube(b, m.position, kMarkerBox, kSoundTrigger);
        b.label_at(offset(m.position, 0, -kMarkerLabelRise, 0), m.active ? m.label + " [active]" : m.label, colour);
    }
}

// Any verdict other than these two gets the plain seen colour.
const Colour& visibility_colour(look::Visibility v) {
    if (v == look::Visibility::Recognized) return kRecognized;
    if (v == look::Visibility::Suspicious) return kSuspicious;
    return kSeen;
}

// 6., one guard.
void draw_sight(Builder& b, const Session& session, const debug::Debug& tools, size_t index) {
    const auto& world = session.world;
    const auto& math = session.assets.resources.math;
    const auto& a = world.agents[index].actor;
    const bool crouched = sight::crouched(session, tools.sight_stance);
    const int32_t half = crouched ? kCrouchedHalf : kStandingHalf;
    const int64_t factor = crouched ? kCrouchedFactor : kStandingFactor;
    // Multiplied in 64 bits before each division, so large ranges do not overflow. A range of
    // 10000 with a crouched player and 50 percent gives 7000 and then 3500.
    const int64_t range = int64_t(world.agents[index].sight_range) * factor / 10 * sight::sight_percent(session) / 100;
    // Y grows downward, so the eye lies above the position by subtracting the height.
    const Vector3<int32_t> eye{a.position.x, a.position.y - a.dimensions[1], a.position.z};
    std::array<Vector3<int32_t>, kRays> ends{};
    for (int32_t i = 0; i < kRays; ++i) {
        // Ray 0 lies at -half, ray 12 straight ahead and ray 24 at +half. The divisor 12 is half
        // of kRays - 1, so the two must change together. The cast wraps the angle into 16 bits.
        const int16_t angle = int16_t(int32_t(a.rotation.y) - half + (i * half) / 12);
        const auto [s, c] = math.pair(angle);
        const int64_t rx = -int64_t(s) * range / 4096, rz = -int64_t(c) * range / 4096;
        const Vector3<int32_t> full{int32_t(eye.x + rx), eye.y, int32_t(eye.z + rz)};
        int64_t sx = rx, sz = rz;
        int32_t count = 1;
        // Halves the step and doubles the count until neither axis moves more than 100 units at
        // once. An offset of 7000 becomes 128 steps of 54. The limit keeps the count at 0x4000 or
        // less, which still fits the int16_t cast below.
        while ((std::abs(sx) > kLongestStep || std::abs(sz) > kLongestStep) && count < 0x4000) {
            sx >>= 1;
            sz >>= 1;
            count <<= 1;
        }
        Vector3<int32_t> walked = eye;
        m2::terrain::Cursor cursor;
        const auto blocked = m2::terrain::passage(world.stage_collision, cursor, walked,
                                                  {int16_t(sx), 0, int16_t(sz)}, int16_t(count), math);
        // The halving drops remainders, as 128 steps of 54 reach only 6912, so an open ray ends at
        // the exact full point instead. A failed trace is drawn like an open one.
        ends[size_t(i)] = blocked.ok() && *blocked ? **blocked : full;
    }
    // The same condition makes the target never noticed in query, so a grey fan goes with a guard
    // that is set to ignore the player.
    const bool ignored = world.ai.ignore_player && world.script == 0 && a.target == world.player_id;
    const Colour& colour = ignored ? kIgnored : kFan;
    // Neighbouring ray ends are joined only if closer than a quarter of the range. This leaves a
    // gap where one ray stops at a near wall and the next runs past it, instead of a false edge.
    const float longest = float(range) / 4;
    for (size_t i = 1; i < ends.size(); ++i) {
        const Vec3 p = point(ends[i - 1]), q = point(ends[i]);
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < longest) b.line(p, q, colour);
    }
    b.line(point(eye), point(ends.front()), colour);
    b.line(point(ends.back()), point(eye), colour);
    const auto predicted = sight::query(session, index, tools.sight_stance);
    // The fan is already drawn by now, so a guard without a prediction, or whose query failed,
    // still shows its bounds.
    if (!predicted.ok() || !*predicted) return;
    const look::Observation& seen = (*predicted)->observation;
    const Colour& shown = visibility_colour(seen.visibility);
    if (seen.ray) {
        // The line stops at the blocking point, or at the ray's own end if nothing was in the way.
        const Vec3 at = point(seen.ray->blocked.value_or(seen.ray->to));
        b.line(point(seen.ray->from), at, shown);
        cube(b, at, kSeenBox, shown);
    }
    // The label has a fixed place on the screen, so only the selected guard writes it; several
    // guards would print over each other.
    if (index == tools.selected_actor) {
        const auto name = enum_names(seen.visibility)[size_t(seen.visibility)];
        b.label({morvek_assets::format("#{} next sight check: {} · {}", index, name, seen.reason),
                 debug::overlay::kTopLeft,
                 {10.0f, 72.0f},
                 shown});
    }
}

void draw_hitboxes(Builder& b, const Session& session) {
    const auto& table = session.world.collision;
    // Bounded by the table's count and by the array's real size, so a count that is too large
    // cannot read past the slots.
    for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
        const auto& slot = table.slots[i];
        if (slot.flags & (kSlotFrozen | kSlotRemoved)) continue;
        const Vec3 centre = point(slot.position);
        const Vec3 e{float(slot.size.x), float(slot.size.y), float(slot.size.z)};
        // A slot's size is measured from its centre, so a size of 50 draws a box 100 wide. Slots
        // with 0x8000 were skipped above; of the rest, one with 0x4000 set gets the attack colour.
        b.box_at(offset(centre, -e[0], -e[1], -e[2]), offset(centre, e[0], e[1], e[2]),
                 slot.flags > kAttackSlots ? kAttack : kBody);
    }
}

// Indexes the agents without a check of its own; the caller must pass an index within them.
void draw_state(Builder& b, const Session& session, size_t index) {
    const auto& agent = session.world.agents[index];
    const auto& a = agent.actor;
    const auto& programs = agent.behavior.programs;
    const std::array<std::string, 8> lines = {
        morvek_assets::format("#{} kind {:02x} HP {}/{}", index, uint16_t(a.kind), a.health, a.max_health),
        morvek_assets::format("XYZ {} {} {}", a.position.x, a.position.y, a.position.z),
        morvek_assets::format("Yaw {} motion {:04x}:{}", a.rotation.y, uint16_t(a.motion.action), a.motion.frame),
        morvek_assets::format("State {} flags {:04x}", a.state.name(), a.flags),
        morvek_assets::format("AI idle {}", programs.idle.name()),
        morvek_assets::format("AI suspicious {}", programs.suspicious.name()),
        morvek_assets::format("AI combat {}", programs.combat.name()),
        morvek_assets::format("AI searching {}", programs.searching.name()),
    };
    b.inspection(lines);
}

}  // namespace

Vec3 point(const Vector3<int32_t>& p) { return {float(p.x), float(p.y), float(p.z)}; }

namespace sight {

bool crouched(const Session& session, uint8_t stance) {
    if (stance == 1) return false;
    if (stance == 2) return true;
    // With the switch at 0 the player's state decides: being at a wall counts as crouched, and a
    // missing player as standing.
    const auto* player = session.world.player();
    if (!player) return false;
    const auto state = player->state.value();
    return state == m2::actor::State::Crouched || state == m2::actor::State::Wall;
}

uint16_t sight_percent(const Session& session) {
    const uint16_t percent = session.world.ai.sight_percent;
    const auto* player = session.world.player();
    // The limit applies after the player's scaling and also holds when there is no player: 450
    // becomes 400.
    return std::min<uint16_t>(player ? player->sight_percent(percent) : percent, kMostPercent);
}

morvek_assets::Result<std::optional<Prediction>> query(const Session& session, size_t guard, uint8_t stance) {
    using Answer = std::optional<Prediction>;
    const auto& world = session.world;
    if (guard >= world.agents.size()) return Answer{};
    const auto& agent = world.agents[guard];
    const auto& self = agent.actor;
    const auto& resources = session.assets.resources;
    const auto* record = resources.registry.actor(self.kind);
    if (!record) return Answer{};
    const uint32_t tick = world.tick;
    // The next tick, from the present one on, at which tick plus slot is a multiple of 32. At tick
    // 100 the guard in slot 5 gets 100 + 23 = 123, as 123 + 5 = 128. A tick that already fits is
    // kept, and unsigned wrap-around does no harm.
    const uint32_t frame = tick + ((0u - uint32_t(uint16_t(agent.slot)) - tick) & 31u);
    // A target index past the actors (a restored World) is no target.
    const m2::actor::Actor* target =
        self.target && *self.target < world.agents.size() ? &world.agents[*self.target].actor : nullptr;
    // Stays empty without a target; the check is still run and gets the empty view.
    std::optional<look::Target> view;
    uint16_t percent = world.ai.sight_percent;
    if (target) {
        // The switch replaces only the copied state handed to the check. It applies to whatever
        // actor the guard targets, which need not be the player.
        m2::actor::State state = target->state;
        if (stance == 1) state = m2::actor::State::Normal;
        if (stance == 2) state = m2::actor::State::Crouched;
        view = look::Target{.position = target->position,
                            .height = target->dimensions[1],
                            .motion = target->motion.action,
                            .state = state,
                            .raised = uint8_t((target->flags & kRaisedAim) != 0)};
        percent = target->sight_percent(percent);
    }
    const look::Observer observer{.position = self.position,
                                  .facing = uint16_t(self.rotation.y),
                                  .eye_height = self.dimensions[1],
                                  .state = self.state,
                                  .kind = uint16_t(self.kind),
                                  .phase = uint16_t(agent.slot),
                                  .type = uint16_t(record->weapon()),
                                  .notice = agent.sight_range};
    const auto* player = world.player();
    const bool ignored = world.ai.ignore_player && world.script == 0;
    // A local copy for the lambda below, which holds it by reference; it therefore has to outlive
    // the call to observe.
    m2::collision::Cover cover = world.ai.cover;
    look::Context context{.collision = world.stage_collision,
                          .math = resources.math,
                          .cover = [&](const Vector3<int32_t>& at) {
                              return cover.check(world.collision, at, frame).has_value();
                          },
                          .frame = frame,
                          .reference = player ? player->position : Vector3<int32_t>{},
                          .reference_facing = player ? uint16_t(player->rotation.y) : uint16_t(0),
                          .script_state = world.script,
                          .percent = percent,
                          .never_noticed = target && ignored && *self.target == world.player_id};
    // Copies, so a prediction made for the overlay on every frame does not advance the guard's
    // real sight state or the world's ranges.
    look::Sight sight = agent.sight;
    look::Ranges ranges = world.ai.ranges;
    m2::terrain::Cursor cursor;
    Prediction out;
    out.frame = frame;
    out.observation = MORVEK_TRY(sight.observe(view, observer, context, ranges, cursor));
    return Answer{std::move(out)};
}

}  // namespace sight

debug::overlay::Drawn overlay(const Session& session, const debug::Debug& tools, const glm::mat4& clip, float aspect) {
    Builder b(clip, aspect, tools.xray);
    if (tools.photo_mode) return std::move(b).finish();
    const auto& world = session.world;
    // The trail has no switch tested here, unlike the layers that follow.
    tools.draw_trail(b);
    draw_surfaces(b, session, tools);
    if (tools.patrols) draw_patrols(b, session);
    if (tools.events) draw_events(b, session);
    if (tools.sound_triggers) draw_markers(b, session);
    if (tools.sight) {
        for (size_t i = 0; i < world.agents.size(); ++i) {
            const auto& a = world.agents[i].actor;
            // Skips the player, the dead and guards whose AI is not running: of the two masked
            // bits 0x10 must be set and 0x08 clear, so flags of 0x18 are left out.
            if (i == world.player_id || a.health <= 0 || (a.flags & kAiMask) != kAiActive) continue;
            draw_sight(b, session, tools, i);
        }
        // Written once after the loop, even if no guard qualified, and above the selected guard's
        // label at height 72.
        b.label({kSightNote, debug::overlay::kTopLeft, {10.0f, 50.0f}, kNote});
    }
    if (tools.labels)
        for (size_t i = 0; i < world.agents.size(); ++i)
            b.actor(tools::detail::summary(world.agents[i], i), tools.selected_actor);
    if (tools.hitboxes) draw_hitboxes(b, session);
    // The selection may point past the present agents, and draw_state relies on this test.
    if (tools.inspect_actor && tools.selected_actor < world.agents.size()) draw_state(b, session, tools.selected_actor);
    return std::move(b).finish();
}

}  // namespace morvek_pc::morvek2::native::inspection
