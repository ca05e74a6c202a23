// A tile mission in play: the enemies woken around the player, the pressure
// plates and their launchers, the floors that give way, and the timer and
// enemy markers of its HUD.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <variant>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/game/game.h"
#include "core/game/trial/rules.h"
#include "core/actor/voice.h"
#include "core/actor/kinds.h"
#include "core/ai/programs.h"
#include "core/projection.h"

namespace morvek_core::game {

namespace {

namespace w = morvek_assets::wrap;
namespace mission = morvek_assets::trial::mission;
using morvek_assets::fail;
using trial::kTile;
using trial::kTiles;

constexpr int16_t kDeadState = 17;
constexpr int16_t kFirstEnemyKind = 7;
// Compared with a root that has twelve fraction bits, over distances divided by 100. So 160 stands
// for 16000 world units, or 8 tiles, and the ring ends at 20000 units, or 10 tiles.
constexpr uint32_t kNear = 160u << 12;  // distances in hundreds, twelve fraction bits
constexpr uint32_t kRing = 200u << 12;
constexpr int32_t kActiveLimit = 3;
constexpr int32_t kSunk = 20000;  // a dead actor this deep stays asleep
constexpr int16_t kScreenHalf = 320;
constexpr uint8_t kPlate = 0xFF;
// Start value for the nearest-launcher search. Distances there are ten times the tile distance, at
// most about 438 on a map of 32 by 32 tiles, so any launcher beats it.
constexpr int32_t kNoLauncher = 1024;
constexpr uint16_t kCrumbling = 0x1000;
constexpr int16_t kSinkStep = 5;      // terrain units (50 world units)
constexpr int16_t kGivesWay = 100;
constexpr int32_t kSinkWorld = 50;
constexpr int32_t kDropped = 1000000;  // below everything
constexpr int16_t kCreakEvery = 30;
constexpr int16_t kPlateSound = 39, kLauncherSound = 35, kCreakSound = 38, kGiveWaySound = 39;
constexpr int32_t kLimitShown = 107969;  // past this the timer blinks
constexpr int32_t kBlinkPeriod = 15;
constexpr size_t kGlyphs = 11;
constexpr uint16_t kColon = 10;
constexpr int16_t kTimerY = -76;
constexpr int16_t kMarkerY = 90;
constexpr int32_t kRecountEvery = 10;

bool dead(const actor::Actor& a) { return a.status.number() == kDeadState; }
bool dormant(const actor::Actor& a) { return (a.attribute & actor::kDormant) != 0; }
bool running(const trial::State& s) { return std::holds_alternative<trial::phase::Running>(s.phase); }

Result<actor::Actor*> at(roster::Roster& roster, size_t id) {
    actor::Actor* a = roster.get_mut(id);
    if (!a) return fail("Actor no longer exists");
    return a;
}

Result<scene::Model*> body(scene::Scene& scene, const actor::Actor& a) {
    if (a.models.empty()) return fail("Actor model has no waist");
    if (a.models.front() >= scene.models.size()) return fail("Missing coordinate");
    return &scene.models[a.models.front()];
}

// The tile under a position, when it is on the map.
std::optional<std::array<int16_t, 2>> tile_of(const math::Vector3<int32_t>& p) {
    // Rows grow toward -z, hence the negative divisor: x 4500 and z -6100 give column 2, row 3.
    const int32_t c = p.x / kTile, r = p.z / -kTile;
    if (c < 0 || c >= kTiles || r < 0 || r >= kTiles) return std::nullopt;
    return std::array<int16_t, 2>{int16_t(c), int16_t(r)};
}

enum class Reach { Near, Ring, Far };

}  // namespace

Status Game::activate_trial(bool first) {
    // A finished mission no longer wakes or puts to sleep anyone. A missing `trial` does not stop
    // the pass, so it can run before that state exists.
    if (trial && !running(*trial)) return {};
    if (!assets.trial_setup) return fail("Invalid tile-mission setup");
    const bool visibility = assets.trial_setup->mission.objective == mission::Objective::EliminateEnemies;
    const math::Vector3<int32_t> from = MORVEK_TRY(at(roster, player))->position;

    // The model's slot flag and the actor's dormant bit change together, here and in `sleep`;
    // setting one alone would leave a sleeping actor still flagged as holding a slot, or an awake
    // one without it.
    const auto wake = [&](actor::Actor& a) -> Status {
        scene::Model* model = MORVEK_TRY(body(scene, a));
        // A body without its box (the herb's) is not flagged as holding one.
        if (model->slot) model->flags |= scene::kHasSlot;
        a.attribute &= uint16_t(~actor::kDormant);
        return {};
    };
    const auto sleep = [&](actor::Actor& a) -> Status {
        scene::Model* model = MORVEK_TRY(body(scene, a));
        model->flags &= uint16_t(~scene::kHasSlot);
        a.attribute |= actor::kDormant;
        return {};
    };

    int32_t active = 0;
    // Limits how many actors out of view are woken. Each one put to sleep at zero health lowers it
    // and each one woken out of view raises it. After two such sleepers it stands at -2, so three
    // near actors can be woken before it reaches 1 and blocks the next.
    int32_t budget = 0;
    for (size_t id : roster.live) {
        actor::Actor& a = *MORVEK_TRY(at(roster, id));
        if (a.kind < kFirstEnemyKind) continue;
        // Working in hundreds keeps the squares small: across a whole map of 64000 units a
        // difference is 640 and the sum of squares at most 819200.
        const int32_t dx = w::sub32(a.position.x, from.x) / 100, dz = w::sub32(a.position.z, from.z) / 100;
        const int32_t q = w::add32(w::mul32(dx, dx), w::mul32(dz, dz));
        const uint32_t root = math.square_root_fraction(q);
        const Reach reach = q == 0 || root < kNear ? Reach::Near : root < kRing ? Reach::Ring : Reach::Far;
        int32_t seen = 0;
        if (visibility) {
            const math::Matrix world = MORVEK_TRY(scene.world(a.root_model));
            const projection::Projected p = projection::geometry(math::Matrix::compose(camera.view, world), {0, 0, 0});
            // Only the horizontal position and a zero depth count as out of view. For objectives
            // that skip this projection `seen` stays 0, so the tests for -1 below never pass.
            seen = p.point.sz == 0 || std::abs(int32_t(p.point.screen_x())) > kScreenHalf ? -1 : 1;
        }
        // Actors kept awake this way do not add to `active`, so they take no place from the limit
        // of three.
        if (roster.keep_all_active && a.health >= 0) {
            MORVEK_TRY(wake(a));
            continue;
        }
        // The order of the tests matters. Past the limit of three, a ring actor goes to sleep on
        // every pass but a near one only on the first, so an enemy close by is not switched off in
        // mid-play. A dead actor that has not sunk far still takes up a place.
        if (!dormant(a)) {
            if (seen == -1 && a.health == 0) {
                budget -= 1;
                MORVEK_TRY(sleep(a));
            } else if (reach == Reach::Far) {
                MORVEK_TRY(sleep(a));
            } else if ((reach == Reach::Ring || first) && active >= kActiveLimit) {
                MORVEK_TRY(sleep(a));
            } else if (a.position.y < kSunk || !dead(a)) {
                active += 1;
            } else {
                MORVEK_TRY(sleep(a));
            }
        } else if (!dead(a) && active < kActiveLimit) {
            // A sleeper in the ring wakes whether it is in view or not. A near one wakes only when
            // out of view, so it does not start up before the player's eyes; where visibility is
            // not computed, near sleepers stay asleep.
            if (reach == Reach::Ring || (reach == Reach::Near && seen == -1 && budget <= 0)) {
                MORVEK_TRY(wake(a));
                if (seen == -1) budget += 1;
                active += 1;
            }
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Traps

namespace {

// The first standing actor on a plate fires the nearest launcher once.
Status plates(Game& g) {
    const auto& codes = g.assets.trial_setup->cell_codes;
    const actor::Actor* standing = nullptr;
    std::array<int16_t, 2> tile{};
    for (size_t id : g.roster.live) {
        const actor::Actor& a = *MORVEK_TRY(at(g.roster, id));
        if (dead(a) || a.map.height != 0) continue;
        const auto on = tile_of(a.position);
        // The codes lie row by row: column 3 of row 2 is entry 67, and the launcher search takes
        // it apart again as 67 & 31 = 3 and 67 >> 5 = 2.
        if (!on || codes[size_t(32 * (*on)[1] + (*on)[0])] != kPlate) continue;
        standing = &a;
        tile = *on;
        break;
    }
    if (!standing) {
        // Forgetting the tile when nobody stands on a plate arms it again. While someone stays,
        // the comparison below keeps the same plate from firing twice.
        g.trial->plate.reset();
        return {};
    }
    if (g.trial->plate == tile) return {};

    g.trial->plate = tile;
    g.effects.sounds.emplace_back(standing->position, kPlateSound);

    // The nearest launcher; a tie is drawn for.
    std::optional<size_t> chosen;
    int32_t best = kNoLauncher;
    for (size_t k = 0; k < codes.size(); ++k) {
        if (codes[k] == 0 || codes[k] == kPlate) continue;
        const int32_t dc = int32_t(k & 31) - tile[0], dr = int32_t(k >> 5) - tile[1];
        // The factor of 100 under the root gives tenths of a tile, so a straight neighbour is 10
        // away and a diagonal one 14. In whole tiles the two would be hard to tell apart.
        const int32_t distance = g.math.square_root((dc * dc + dr * dr) * 100);
        if (distance < best) {
            best = distance;
            chosen = k;
        } else if (distance == best) {
            // Every tie draws once and the later launcher wins half the time. With three equally
            // near, the last is chosen in half of the cases and the first two in a quarter each.
            const int32_t tie_draw = g.random.next();
            if (tie_draw & 1) chosen = k;
        }
    }
    if (!chosen) return {};

    const uint8_t launcher = codes[*chosen];
    const int32_t lc = int32_t(*chosen & 31), lr = int32_t(*chosen >> 5);
    // The low two bits give the side the shot leaves from and bits 4 to 6 the height. Code 0x21
    // means side 1 and level 2, so the shot starts at y -1500, 100 units beyond the tile's +x
    // edge.
    const int32_t d = launcher & 3, level = (launcher >> 4) & 7;
    math::Vector3<int32_t> start{kTile * lc + 1000, 500 - 1000 * level, -kTile * lr - 1000};
    switch (d) {
        case 0: start.z = -kTile * lr + 100; break;
        case 1: start.x = kTile * lc + 2100; break;
        case 2: start.z = -kTile * lr - 2100; break;
        default: start.x = kTile * lc - 100; break;
    }
    // Two statements keep the draws in order. The angle varies from -128 to 127 around the quarter
    // turn. For level 2 the speed is 6000, 7000 or 8000; for level 7 it reaches at most 18000,
    // which fits sixteen bits.
    const int32_t angle_draw = g.random.next();
    const int32_t speed_draw = g.random.next();
    const auto angle = int16_t(1024 * d + (angle_draw & 0xFF) - 128);
    const auto speed = int16_t((level + speed_draw % (level + 1)) * 1000 + 4000);
    const math::Vector3<int16_t> v = g.math.velocity(angle, speed, 0);
    g.effects.sounds.emplace_back(start, kLauncherSound);
    // The shot is the player's item; the player goes back before an
    // error is returned.
    Result<roster::Held> taken = g.roster.take(g.player);
    if (!taken.ok()) return std::move(taken).take_error();
    const items::ItemRequest shot{start, {w::sub32(start.x, v.x), 0, w::sub32(start.z, v.z)}, items::kind::Kind::Arrow};
    actor::Context world = g.context();
    Status made = g.items.request(shot, **taken, g.player, g.roster, world);
    MORVEK_TRY(g.roster.restore(std::move(*taken)));
    return made;
}

// Each standing actor on a crumbling tile wears it down one step.
Status floors(Game& g) {
    const auto& ornaments = g.assets.trial_setup->ornaments;
    for (size_t id : g.roster.live) {
        const actor::Actor& a = *MORVEK_TRY(at(g.roster, id));
        if (dormant(a) || a.map.height != 0 || !(a.map.attributes & kCrumbling)) continue;
        const int32_t c = a.position.x / kTile, r = a.position.z / -kTile;
        for (const auto& [cell, object] : ornaments) {
            if (cell.x != c || cell.z != r) continue;
            const morvek_assets::terrain::Node node = MORVEK_TRY(g.assets.terrain.node(a.map.node));
            int16_t s = node.y;
            uint16_t held = node.division;
            if (object >= g.assets.placements.size() || object >= g.construction->objects.size())
                return fail("Invalid tile-mission setup");
            auto& position = g.assets.placements.edit()[object].position;
            const math::Vector3<int32_t> sound_at{position[0], position[1], position[2]};
            // Read before the step is added, so a floor starting at 0 creaks at 0, 30, 60 and 90,
            // which is every sixth step.
            if (s % kCreakEvery == 0) g.effects.sounds.emplace_back(sound_at, kCreakSound);
            s = w::add16(s, kSinkStep);
            // From 0 it takes 20 steps to reach 100, which still holds, and the 21st gives way. At
            // one step every second clock tick that is about 42 ticks for a single actor, and half
            // of that when two stand on the tile.
            if (s > kGivesWay) {
                g.effects.sounds.emplace_back(sound_at, kGiveWaySound);
                position[1] = kDropped;
                s = 0;
                held = 0;
            } else {
                position[1] = w::add32(position[1], kSinkWorld);
            }
            // The probe memo knows the map by where its bytes lie, so it
            // would keep answering the old floor.
            MORVEK_TRY(g.assets.terrain.set_surface(a.map.node, s, held));
            g.probes = terrain::ProbeMemo{};
            const size_t model = g.construction->objects[object].model;
            if (model >= g.scene.models.size()) return fail("Missing coordinate");
            // Starts from the present matrix so that the object keeps its rotation and only its
            // translation follows the placement.
            math::Matrix local = g.scene.models[model].local;
            local.translation = {position[0], position[1], position[2]};
            g.scene.models[model].set_local(local);
            // One ornament per actor and step: the first whose cell matches.
            break;
        }
    }
    return {};
}

}  // namespace

Status Game::trial_traps() {
    if (!trial || !running(*trial)) return {};
    if (!assets.trial_setup) return fail("Invalid tile-mission setup");
    // Plates are looked at once in 30 ticks, so an actor that crosses one between two looks does
    // not set it off. On a tick that serves both, plates run before floors.
    if (w::rem32(clock, 30) == 0) MORVEK_TRY(plates(*this));
    if (w::rem32(clock, 2) == 0) MORVEK_TRY(floors(*this));
    return {};
}

// ---------------------------------------------------------------------------
// Timer and markers

void Game::draw_trial_hud() {
    if (!trial || !assets.trial_setup) return;
    const auto& setup = *assets.trial_setup;
    if (trial->notice) {
        // This counts down as it is called, so it must run once per update. A notice of 90 falls
        // to 1 over 89 calls and the 90th removes it.
        if (trial->notice->updates < 2)
            trial->notice.reset();
        else
            trial->notice->updates -= 1;
    }
    if (const auto* failed = std::get_if<trial::phase::Failed>(&trial->phase);
        failed && failed->reason == trial::Reason::Spotted)
        return;

    // `trial_rules` updates `final_clock` only while the mission runs, so the display freezes at
    // the end. The blinking follows the live clock, which goes on.
    const int32_t t = trial->final_clock;
    if (!(t > kLimitShown && (clock / kBlinkPeriod) % 2 != 0)) {
        // The timer image is a column of 11 glyphs of equal height, the digits and then the colon;
        // a glyph is picked by moving down the image.
        const auto h = uint16_t(setup.timer.height / kGlyphs);
        const auto glyph = [&](int16_t x, int32_t g) {
            hud::Sprite s;
            s.image = setup.timer;
            s.image.height = h;
            s.image.uv[1] = uint8_t(setup.timer.uv[1] + g * h);
            s.pivot = {uint16_t(setup.timer.width / 2), uint16_t(h / 2)};
            s.position = {x, kTimerY};
            s.depth = 2;
            hud.sprites.push_back(s);
        };
        // There are 30 ticks to a second, and each digit is the quotient less what the digits to
        // its left already show. 37500 ticks are 1250 seconds: 2, then 20 - 20 = 0, then 125 - 120
        // = 5, then 1250 - 1250 = 0, shown as 20:50. A leading zero is left out.
        const int32_t tens = t / 18000 - 6 * (t / 108000);
        if (tens != 0) glyph(-24, tens);
        glyph(-12, t / 1800 - 10 * (t / 18000));
        glyph(0, kColon);
        glyph(12, t / 300 - 6 * (t / 1800));
        glyph(24, t / 30 - 10 * (t / 300));
    }

    if (setup.mission.objective != mission::Objective::EliminateEnemies || !running(*trial) ||
        setup.candles.size() < trial::kMarkerImages)
        return;
    for (int32_t j = 0; j < trial->remaining; ++j) {
        // One draw per marker and call, so drawing the markers moves the game's random sequence
        // forward. Skipping or repeating a call changes the draws that follow.
        const int32_t marker_draw = random.next();
        hud::Sprite s = hud::Sprite::make(setup.candles[size_t(marker_draw % 3)], {int16_t(-60 + 10 * j), kMarkerY});
        s.depth = 1;
        hud.sprites.push_back(s);
    }
    // The goal of eliminating enemies reads `remaining`, so it depends on this recount and not
    // just on the display. Sleeping enemies count as standing; kinds whose second hex digit is 9
    // do not. The markers drawn above show the count from before this step.
    if (w::rem32(clock, kRecountEvery) == 0) {
        int16_t standing = 0;
        for (size_t id : roster.live) {
            const actor::Actor* a = roster.get(id);
            if (a && a->kind >= kFirstEnemyKind && ((a->kind >> 4) & 0xF) != 9 && !dead(*a))
                standing = w::add16(standing, 1);
        }
        trial->remaining = standing;
    }
}

// ---------------------------------------------------------------------------
// The finish step and the result

namespace {

constexpr int32_t kClockLimit = 107970;
constexpr uint16_t kNoticeUpdates = 90;
constexpr int32_t kGoalEvery = 15;
constexpr int16_t kHeldState = 16;  // goals are not met while the player is held
constexpr int32_t kNear2 = 1999;
constexpr int32_t kHerbReach = 2499;
constexpr uint16_t kLordGreets = 0x0101;
constexpr uint16_t kPrincessGreets = 0x0108;
constexpr uint16_t kPlayerBows = 0x0501;
constexpr std::array<uint16_t, 4> kSpottedMotions = {0x0604, 0x0605, 0x0606, 0x0501};
constexpr int16_t kSearchSound = 32;
constexpr int16_t kSpottedVoice = 6;
constexpr uint16_t kFallEnded = 0x0200;
using morvek_assets::trial::mission::kLordKind;
using morvek_assets::trial::mission::kPrincessKind;

// Times are clock ticks, thirty to a second: -450 takes 15 seconds off the clock and 900 adds 30.
struct Penalty {
    int32_t time;
    const char* message;
};
// Criticals, murders, friend hits and times found, in that order.
constexpr std::array<Penalty, 4> kPenalties = {{{-450, "Stealth kill \u221215 seconds"},
                                                {-150, "Kill \u22125 seconds"},
                                                {900, "Civilian +30 seconds"},
                                                {300, "Spotted +10 seconds"}}};

constexpr const char* kMissingObjective = "Tile mission is missing its objective actor";

// The actor at a position of the roster order; the editing tools may have
// removed it.
Result<actor::Actor*> ordered(roster::Roster& roster, size_t position) {
    if (position >= roster.live.size()) return fail(kMissingObjective);
    actor::Actor* a = roster.get_mut(roster.live[position]);
    if (!a) return fail(kMissingObjective);
    return a;
}

// A square reach, limits included, and the heights must be exactly equal. The 64-bit difference
// cannot overflow even for positions at opposite ends of the range.
bool near(const actor::Actor& a, const actor::Actor& b, int32_t reach) {
    return std::abs(int64_t(a.position.x) - b.position.x) <= reach &&
           std::abs(int64_t(a.position.z) - b.position.z) <= reach && a.position.y == b.position.y;
}

bool holds_slot(const actor::Actor& a, const scene::Scene& scene) {
    return !a.models.empty() && a.models.front() < scene.models.size() &&
           (scene.models[a.models.front()].flags & scene::kHasSlot) != 0;
}

}  // namespace

Status Game::trial_finish() {
    // The clock advances in every mission, before the test for a tile mission.
    clock = w::add32(clock, 1);
    if (!trial) return {};
    if (!assets.trial_setup) return fail("Invalid tile-mission setup");
    // The state is moved out while the rules run and put back even when they fail. Code called
    // from `trial_rules` must therefore use the `state` it is given: `trial` holds a moved-from
    // value, and anything written to it is overwritten.
    trial::State state = std::move(*trial);
    // A signal lives for one update, so whoever needs it must read it before the next call.
    state.signal.reset();
    Status ran = trial_rules(state);
    trial = std::move(state);
    return ran;
}

Status Game::trial_rules(trial::State& state) {
    const auto& setup = *assets.trial_setup;
    const auto rule = uint8_t(setup.mission.objective);

    if (std::holds_alternative<trial::phase::Running>(state.phase)) {
        const std::array<int16_t, 4> values = {statistics.criticals, statistics.murders, statistics.friend_hits,
                                               intelligence.found};
        bool found = false;
        for (size_t k = 0; k < values.size(); ++k) {
            // The baseline jumps to the new value, so several kills within one update are charged
            // once: criticals going from 1 to 3 cost a single 15 seconds. When more than one count
            // rises, the last notice replaces the others.
            if (values[k] <= state.baselines[k]) continue;
            clock = w::add32(clock, kPenalties[k].time);
            state.baselines[k] = values[k];
            state.notice = trial::Notice{kPenalties[k].message, kNoticeUpdates};
            found = found || k == 3;
        }
        if (found && setup.mission.stealth) {
            actor::Actor& p = *MORVEK_TRY(at(roster, player));
            // The watcher is another actor: the player never faces itself.
            for (size_t id : roster.live) {
                const actor::Actor* watcher = roster.get(id);
                // The first actor in roster order that passes these tests is taken as the watcher,
                // not the nearest. If none passes, the player keeps its facing and the mission
                // fails all the same.
                if (!watcher || id == player || (watcher->attribute & 3) != 2 || !holds_slot(*watcher, scene))
                    continue;
                const int16_t a = MORVEK_TRY(math.atan2(w::sub32(p.position.x, watcher->position.x),
                                                        w::sub32(p.position.z, watcher->position.z)));
                p.rotation[1] = trial::turned(p.rotation[1], a);
                break;
            }
            // The checks go on after this, so a later cause in the same update replaces this one:
            // time running out outranks being spotted, and a fallen player outranks both.
            state.phase = trial::phase::Failed{trial::Reason::Spotted, 0};
        }
        // Kills can take the clock below zero early on: at tick 100 a stealth kill leads to -350,
        // which becomes 0.
        clock = std::max(clock, 0);
        state.final_clock = clock;
        if (clock >= kClockLimit) state.phase = trial::phase::Failed{trial::Reason::TimeUp, 0};
        const actor::Actor& p = *MORVEK_TRY(at(roster, player));
        if (p.health == 0 || dead(p)) {
            state.phase = trial::phase::Failed{trial::Reason::PlayerDown, 0};
        } else if (w::rem32(clock, kGoalEvery) == 0 && running(state)) {
            const bool on_floor = p.map.height == 0;
            const bool success = on_floor && p.status.number() != kHeldState;
            bool cleared = false;
            const auto fail_on = [&](size_t focus) {
                state.phase = trial::phase::Failed{trial::Reason::ProtectedDied, 0};
                state.focus = focus;
            };
            switch (rule) {
                case 0: {
                    const actor::Actor& x = *MORVEK_TRY(ordered(roster, 1));
                    // `fail_on` leaves the running phase, which is why the goal below asks
                    // `running` again: a dead lord cannot be reached.
                    if (dead(x)) fail_on(x.id);
                    if (success && running(state) && near(p, x, kNear2)) {
                        cleared = true;
                        state.focus = x.id;
                    }
                    break;
                }
                case 1: {
                    const actor::Actor& x = *MORVEK_TRY(ordered(roster, 1));
                    if (success && dead(x)) {
                        cleared = true;
                        state.focus.reset();
                    }
                    break;
                }
                case 2:
                    if (success && state.remaining == 0) {
                        cleared = true;
                        state.focus.reset();
                    }
                    break;
                case 3: {
                    const actor::Actor& x = *MORVEK_TRY(ordered(roster, 1));
                    const actor::Actor& y = *MORVEK_TRY(ordered(roster, 2));
                    if (dead(x)) fail_on(x.id);
                    if (dead(y) || y.health == 0) fail_on(y.id);
                    // Here it is the princess who has to reach the lord, on or above height zero;
                    // the player may be anywhere but must stand on the floor and not be held. If
                    // both have died, the second call leaves the focus on the princess.
                    if (success && running(state) && near(y, x, kNear2) && y.position.y <= 0) {
                        cleared = true;
                        state.focus = y.id;
                    }
                    break;
                }
                default: {
                    const actor::Actor& x = *MORVEK_TRY(ordered(roster, 1));
                    if (success && near(p, x, kHerbReach)) {
                        cleared = true;
                        state.focus.reset();
                    }
                    break;
                }
            }
            if (cleared) {
                state.phase = trial::phase::Cleared{0};
                // Everyone else is out of play.
                for (size_t id : roster.live)
                    if (actor::Actor* a = roster.get_mut(id); a && id != player && a->health > 0) a->health = -1;
            }
        }
        return {};
    }

    if (auto* cleared = std::get_if<trial::phase::Cleared>(&state.phase)) {
        // The timer moves on only after this has succeeded, so the result is staged once, and
        // tried again on the next update if it failed.
        if (cleared->timer == 0) MORVEK_TRY(begin_trial_result(state, true));
        cleared = std::get_if<trial::phase::Cleared>(&state.phase);
        const uint16_t before = cleared->timer;
        cleared->timer = uint16_t(before + 1);
        actor::Actor& x = *MORVEK_TRY(ordered(roster, 1));
        // Once the greeting has played through, the lord goes back to action 0 so that it does not
        // repeat while the timer runs.
        if (uint16_t(x.motion.action) == kLordGreets && x.motion.loops != 0) {
            actor::Context world = context();
            (void)MORVEK_TRY(x.enter(world, 0, 0));
        }
        // `before` starts at 0, so the mission completes on the 400th update of this phase when a
        // princess was protected and on the 201st otherwise. The clock has kept running meanwhile
        // and is set back to the time of the goal.
        if (before >= (rule == 3 ? 399 : 200)) {
            events.outcome = events::Outcome::Complete;
            clock = state.final_clock;
        }
        return {};
    }

    auto* failed = std::get_if<trial::phase::Failed>(&state.phase);
    if (failed->timer == 0) MORVEK_TRY(begin_trial_result(state, false));
    failed = std::get_if<trial::phase::Failed>(&state.phase);
    const uint16_t before = failed->timer;
    // Stops at the top instead of wrapping, since a timer back at 0 would stage the failure again.
    if (failed->timer < 0xFFFF) failed->timer += 1;
    actor::Actor& p = *MORVEK_TRY(at(roster, player));
    // Searchers close in on a spotted player.
    if (failed->reason == trial::Reason::Spotted) {
        const int32_t search_draw = random.next();
        // One update in 30 on average gives about one sound a second, placed up to 5000 units from
        // the player on each axis in steps of 1000.
        if (search_draw % 30 == 0) {
            const int32_t x_draw = random.next();
            const int32_t z_draw = random.next();
            effects.sounds.emplace_back(
                math::Vector3<int32_t>{w::add32(p.position.x, (x_draw % 11) * 1000 - 5000), p.position.y,
                                       w::add32(p.position.z, (z_draw % 11) * 1000 - 5000)},
                kSearchSound);
        }
        // The last of the four motions is this same action, so one draw in four enters it again
        // and the next update draws once more.
        if (uint16_t(p.motion.action) == kPlayerBows) {
            const int32_t motion_draw = random.next();
            actor::Context world = context();
            (void)MORVEK_TRY(p.enter(world, kSpottedMotions[size_t(motion_draw & 3)], 0));
        }
    }
    // A living player gets 199 updates. A dead one must also have finished its motion, and a floor
    // with the `kFallEnded` attribute lets the mission end as soon as that motion is done.
    const bool ended = !dead(p) ? before >= 198
                                : p.motion.count == 0 && p.motion.loops != 0 &&
                                      (before >= 198 || (p.map.attributes & kFallEnded) != 0);
    if (ended) {
        events.outcome = events::Outcome::GameOver;
        clock = state.final_clock;
    }
    return {};
}

Status Game::begin_trial_result(trial::State& state, bool cleared) {
    const auto& setup = *assets.trial_setup;
    intelligence.action_halt = cleared ? ai::Halt::Nearby : ai::Halt::All;
    {
        actor::Actor& p = *MORVEK_TRY(at(roster, player));
        p.think = MORVEK_TRY(ai::programs::Programs::decode(0));
        p.attribute &= uint16_t(~actor::kSightOn);
    }
    const auto halt = [&](actor::Actor& a) -> Status {
        a.think = MORVEK_TRY(ai::programs::Programs::decode(0));
        a.attribute &= uint16_t(~actor::kSightOn);
        return {};
    };
    const auto bow = [&]() -> Status {
        actor::Actor& p = *MORVEK_TRY(at(roster, player));
        actor::Context world = context();
        (void)MORVEK_TRY(p.enter(world, kPlayerBows, 1));
        (void)MORVEK_TRY(p.motion.play_sampled(assets.clips(), math.tables().motion_basis, true, motion::sample));
        return {};
    };
    // Follows the actor that decided the result, as left in `focus` by `trial_rules`, and the
    // player when there is none.
    const auto point_camera = [&]() -> Status {
        const actor::Actor& followed = *MORVEK_TRY(at(roster, state.focus.value_or(player)));
        return camera.set_mode(camera::kModeCritical, camera::Focus::of(followed),
                               camera::Context{assets.terrain, cursor, math, body_tables, scene}, random);
    };

    if (cleared) {
        const size_t x = MORVEK_TRY(ordered(roster, 1))->id;
        if (MORVEK_TRY(ordered(roster, 1))->kind == kLordKind) {
            MORVEK_TRY(halt(*MORVEK_TRY(ordered(roster, 1))));
            MORVEK_TRY(bow());
            MORVEK_TRY(trial_motion(x, kLordGreets));
            MORVEK_TRY(trial_face(player, x));
            MORVEK_TRY(trial_face(x, player));
        }
        // Missions may have just two actors, and asking for a third would turn a cleared mission
        // into an error.
        if (roster.live.size() > 2) {
            actor::Actor& y = *MORVEK_TRY(ordered(roster, 2));
            if (y.kind == kPrincessKind) {
                const size_t yi = y.id;
                MORVEK_TRY(halt(y));
                MORVEK_TRY(trial_motion(yi, kPrincessGreets));
                // Overrides the lord's turn toward the player made above, so lord and princess end
                // up facing each other.
                MORVEK_TRY(trial_face(x, yi));
                MORVEK_TRY(trial_face(yi, x));
            }
        }
        if (MORVEK_TRY(ordered(roster, 1))->kind == actor::kHerbKind) {
            MORVEK_TRY(bow());
            MORVEK_TRY(trial_face(player, x));
        }
        // Player kind 1 takes the second of each pair: 102 instead of 101, 141 instead of 140, 38
        // instead of 37.
        const int32_t k = MORVEK_TRY(at(roster, player))->kind == 1 ? 1 : 0;
        switch (setup.mission.objective) {
            case mission::Objective::ReachLord: state.signal = trial::Signal{size_t(101 + k), false}; break;
            case mission::Objective::ProtectPrincess: state.signal = trial::Signal{size_t(140 | k), false}; break;
            case mission::Objective::FindHerb: stream_requests.emplace_back(int16_t(k == 1 ? 38 : 37)); break;
            default: {
                const int32_t music_draw = random.next();
                stream_requests.emplace_back(int16_t((music_draw & 1) ? 2 : 4));
                break;
            }
        }
        return point_camera();
    }

    const auto& failed = std::get<trial::phase::Failed>(state.phase);
    if (failed.reason == trial::Reason::Spotted) {
        const actor::Actor* p = MORVEK_TRY(at(roster, player));
        MORVEK_TRY(actor::queue_voice(p, p, camera, kSpottedVoice, intelligence));
        // Replaces the full halt set at the start, so that the others keep acting. It stays in
        // force when the player or a protected actor has died.
        intelligence.action_halt = ai::Halt::Off;
        stream_requests.emplace_back(int16_t(10));
    } else if (failed.reason == trial::Reason::TimeUp) {
        intelligence.action_halt = ai::Halt::Off;
        stream_requests.emplace_back(int16_t(8));
    }
    // A camera already in look-at mode is left as it is after a failure, whereas a cleared mission
    // moves it in any case.
    if (camera.mode != camera::kModeLookAt) return point_camera();
    return {};
}

// Reads positions and changes only the rotation of `i`, so the order of two calls that face actors
// toward each other does not matter. The scene model is not touched here.
Status Game::trial_face(size_t i, size_t j) {
    const actor::Actor& toward = *MORVEK_TRY(at(roster, j));
    const math::Vector3<int32_t> there = toward.position;
    actor::Actor& a = *MORVEK_TRY(at(roster, i));
    const int16_t angle = MORVEK_TRY(math.atan2(w::sub32(a.position.x, there.x), w::sub32(a.position.z, there.z)));
    a.rotation[1] = trial::turned(a.rotation[1], angle);
    return {};
}

// Enters the motion and plays its first sample at once. An actor missing from the roster is an
// error and leaves everything unchanged.
Status Game::trial_motion(size_t i, uint16_t motion) {
    actor::Actor& a = *MORVEK_TRY(at(roster, i));
    actor::Context world = context();
    (void)MORVEK_TRY(a.enter(world, motion, 1));
    (void)MORVEK_TRY(a.motion.play_sampled(assets.clips(), math.tables().motion_basis, true, motion::sample));
    return {};
}

}  // namespace morvek_core::game
