// The cast of a tile mission: one actor per placement at its tile's centre,
// with the program its kind and index call for and its route as patrol
// points, then the targets, the counts and the player's first turn.
#include "core/game/trial/cast.h"

#include <array>
#include <vector>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/actor/kinds.h"
#include "core/ai/programs.h"
#include "core/collision.h"
#include "core/game/trial/rules.h"
#include "core/motion/motion.h"
#include "core/roster/roster.h"

namespace morvek_core::game::trial {

namespace {

namespace w = morvek_assets::wrap;
namespace mission = morvek_assets::trial::mission;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

constexpr uint16_t kPlayerProgram = 0x1111;
constexpr uint16_t kPatrols = 0x0008;
constexpr int16_t kHiddenKind = 169;
// Height handed to the floor probe. World y grows downward, so this lies 10000 units above height
// zero.
constexpr int32_t kProbeFrom = -10000;
constexpr int16_t kPatrolRadius = 500;
constexpr uint16_t kRouteEnd = 0xFFFF;
// The hero's walks: holstered, and from its drawn stance.
constexpr std::array<int16_t, 2> kWalks = {0x0200, 0x0600};

// Tests the low byte alone, so a kind of 0x0185 falls in 0x80 to 0x8F here, while `kind_in`, which
// looks at the whole word, rejects it.
bool low_byte_in(int16_t kind, uint8_t first, uint8_t last) {
    const auto low = uint8_t(kind & 0xFF);
    return low >= first && low <= last;
}

bool kind_in(int16_t kind, uint16_t first, uint16_t last) {
    // As an unsigned word a negative kind becomes 0x8000 or more, so it falls outside the small
    // ranges asked for here.
    const auto k = uint16_t(kind);
    return k >= first && k <= last;
}

// Bit 16 of the seed after one draw.
bool high_bit(random::Random& random) { return (random.next() & 1) != 0; }

// The program word of placement `index`; draws as the kind asks.
uint16_t program_word(size_t index, int16_t kind, bool routed, random::Random& random) {
    // The number of draws depends on the kind: none for the player, kinds 5 and 6, the herb and
    // low bytes 0x90 to 0x9F, one for 0x80 to 0x8F, two for the rest. A change here shifts every
    // later draw of the construction, facings included.
    if (index == 0) return kPlayerProgram;
    const uint16_t b = routed ? 3 : 4;
    const uint16_t e = index % 2 == 0 ? 0x10 : 0;
    if (low_byte_in(kind, 0x80, 0x8F)) {
        const bool set = high_bit(random);
        const uint16_t g1 = set ? 0 : 0x100;
        return uint16_t(b | g1 | 0x4430);
    }
    if (low_byte_in(kind, 0x90, 0x9F)) return uint16_t((e | (kind == 0x90 ? 0x1000 : 0) | b) + 0x3630);
    if (kind == 5 || kind == 6) return routed ? 3 : 0;
    if (kind == actor::kHerbKind) return 0;
    // Drawn in separate statements so that the order is fixed; within one expression the compiler
    // could choose it.
    const bool first_set = high_bit(random);
    const bool second_set = high_bit(random);
    const uint16_t g1 = first_set ? 0 : 0x100;
    const uint16_t g2 = second_set ? 0 : 0x1000;
    // A sum, not an OR: the 0x10 of an even index carries into the 0x30. An unrouted kind 7 at
    // index 2 gives 0x3444 when both draws are odd and 0x4544 when both are even.
    return uint16_t((g1 | e | g2 | b) + 0x3430);
}

actor::patrol::Point route_point(const mission::Point& cell, uint16_t action) {
    return {{tile_centre_x(cell.x), tile_centre_z(cell.z)}, kPatrolRadius, action};
}

// The route there and, for three or more waypoints with different ends,
// back, then the terminator.
actor::patrol::Patrol route(const std::vector<mission::Waypoint>& waypoints) {
    actor::patrol::Patrol patrol;
    for (const mission::Waypoint& p : waypoints) {
        // The high byte is the wait plus one, the low part the facing plus one: wait 2 with facing
        // 1 packs to 0x0302. Without a wait the action is 0 and the facing is dropped.
        const uint16_t action =
            p.wait == 0 ? 0 : uint16_t((uint16_t(w::add16(p.wait, 1)) << 8) | uint16_t(w::add16(p.facing, 1)));
        patrol.points.push_back(route_point(p.point, action));
    }
    const size_t n = waypoints.size();
    // Both ends are left out of the way back, so A, B, C, D becomes A, B, C, D, C, B. A route that
    // ends where it began is already a loop and gets none. The test for three points also keeps `n
    // - 2` from wrapping below zero.
    if (n >= 3 && !(waypoints.front().point == waypoints.back().point))
        for (size_t k = n - 2; k >= 1; --k) patrol.points.push_back(patrol.points[k]);
    patrol.points.push_back({{0, 0}, 0, kRouteEnd});
    return patrol;
}

bool watches_player(int16_t kind) { return kind < 7 || low_byte_in(kind, 0x90, 0x9F); }

constexpr const char* kInvalid = "Invalid tile-mission setup";

// A hero whose walk has no clip would stand frozen for the whole mission.
Status check_walks(const actor::Actor& hero, const actor::Context& world) {
    const actor::Character& def = *MORVEK_TRY(hero.character(world.assets));
    for (const int16_t walk : kWalks)
        if (!morvek_core::motion::Motion::clip_index(walk, def.motions, world.assets.registrations,
                                                     world.assets.clips()))
            return fail(morvek_assets::format("Tile-mission hero has no walking motion (action 0x{:04x})",
                                              uint16_t(walk)));
    return {};
}

}  // namespace

// Differences from -2047 to 2048 simply yield `a`. Facing 4000 toward 100 gives 4196, the same
// direction one turn on; facing 100 toward 4000 gives 296, the mirrored case. The result is not
// brought back into 0 to 4095.
int16_t turned(int16_t facing, int16_t a) {
    const int16_t d = w::sub16(a, facing);
    if (d < -2047) return w::add16(w::add16(facing, d), 4096);
    if (d > 2048) return w::sub16(w::add16(facing, 4096), d);
    return w::add16(facing, d);
}

Status check_cast(const mission::Mission& m) {
    // `construct` reads the second actor of the roster order, and the third when there is a
    // princess to protect, so that many placements must exist.
    const size_t least = m.objective == mission::Objective::ProtectPrincess ? 3 : 2;
    if (m.placements.size() < least) return fail(kInvalid);
    for (const mission::Placement& p : m.placements) {
        if (!p.point.valid()) return fail(kInvalid);
        for (const mission::Waypoint& waypoint : p.route)
            if (!waypoint.point.valid()) return fail(kInvalid);
    }
    return {};
}

Status check_setup(const morvek_assets::trial::setup::Setup& setup,
                   const morvek_assets::stage::MissionAssets& assets) {
    MORVEK_TRY(check_cast(setup.mission));
    if (setup.cell_codes.size() != kCellCodes || setup.candles.size() < kMarkerImages) return fail(kInvalid);
    // The object index is what the crumbling floors use to reach a placement, so each one is
    // bounded here.
    for (const auto& [cell, object] : setup.ornaments)
        if (object >= assets.placements.size()) return fail(kInvalid);
    return {};
}

Result<setup::Cast> construct(roster::Roster& roster, items::Items&, misc::Misc&, uint16_t player_kind,
                              actor::Context& world) {
    const auto& trial_setup = world.assets.trial_setup;
    if (!trial_setup) return fail("Invalid tile-mission setup");
    const mission::Mission& m = trial_setup->mission;
    // Checked again here, before anything is spawned. A later failure returns with the actors
    // spawned so far still in the roster.
    MORVEK_TRY(check_cast(m));

    // 1-7, placement by placement.
    std::vector<size_t> cast;
    cast.reserve(m.placements.size());
    for (size_t i = 0; i < m.placements.size(); ++i) {
        const mission::Placement& placement = m.placements[i];
        const int16_t kind = i == 0 ? w::to_i16(player_kind) : placement.kind;
        const int32_t x = tile_centre_x(placement.point.x), z = tile_centre_z(placement.point.z);
        const int32_t y = MORVEK_TRY(terrain::level(world.assets.terrain, world.terrain, {x, kProbeFrom, z}, 0));
        // Each placement draws its facing first, 0 to 4095, then spawns, then draws for its
        // program. Keep this order, as the same seed must lead to the same cast.
        const int32_t facing_draw = world.random.next();
        const auto facing = int16_t(facing_draw & 0xFFF);
        const size_t slot = MORVEK_TRY(roster.spawn(kind, {x, y, z}, facing, world));
        cast.push_back(slot);
        actor::Actor& a = *roster.get_mut(slot);
        if (i == 0) MORVEK_TRY(check_walks(a, world));

        const bool routed = !placement.route.empty();
        MORVEK_TRY(a.setup_think(program_word(i, kind, routed, world.random)));
        // The herb's body leaves the collision set, which is why waking an actor later has to test
        // whether its model still has a slot.
        if (kind == actor::kHerbKind) {
            if (a.models.empty()) return fail("Actor model has no waist");
            MORVEK_TRY(world.collision.remove(world.scene, a.models.front()));
        }
        if (routed) {
            a.patrol = route(placement.route);
            a.attribute |= kPatrols;
        }
    }

    const size_t player = cast.front();
    const size_t watched = roster.get(player)->root_model;
    // Relies on the roster's live order matching the placement order, with the princess third.
    // `check_cast` has made sure that a third placement exists.
    const size_t guarded =
        m.objective == mission::Objective::ProtectPrincess ? roster.get(roster.live[2])->root_model : watched;
    // A second pass, because the guarded actor's model is known only after the whole cast has been
    // spawned.
    for (size_t slot : roster.live) {
        actor::Actor& a = *roster.get_mut(slot);
        a.target_model = watches_player(a.kind) ? watched : guarded;
    }

    // No stage adjustment.
    setup::Statistics counts;
    for (size_t slot : roster.live) {
        const actor::Actor& a = *roster.get(slot);
        if (slot == player || a.max_health < 0 || a.kind == kHiddenKind) continue;
        if (kind_in(a.kind, 0x90, 0x9F)) {
            counts.citizens = w::add16(counts.citizens, 1);
            continue;
        }
        counts.enemies = w::add16(counts.enemies, 1);
        // A boss has already been counted as an enemy above, so it raises both counts.
        if (kind_in(a.kind, 0x80, 0x8F)) counts.bosses = w::add16(counts.bosses, 1);
    }

    // The player faces a lord or boss standing second.
    const actor::Actor& second = *roster.get(roster.live[1]);
    if (second.kind == 6 || low_byte_in(second.kind, 0x80, 0x8F)) {
        actor::Actor& p = *roster.get_mut(player);
        const int16_t a = MORVEK_TRY(world.math.atan2(w::sub32(p.position.x, second.position.x),
                                                      w::sub32(p.position.z, second.position.z)));
        p.rotation[1] = turned(p.rotation[1], a);
        if (p.root_model >= world.scene.models.size()) return fail("Missing coordinate");
        // The rotation was changed after the spawn had placed the model, so the local matrix is
        // rebuilt to show the new facing.
        world.scene.models[p.root_model].set_local(
            {world.math.rotate_yxz({p.rotation[0], p.rotation[1], p.rotation[2]}), p.position});
    }

    // The console also writes two words of the player's record here (1535,
    // then 3 in the byte after it); no field of this actor record holds
    // them and nothing reads them, so nothing is kept.
    return setup::Cast{player, counts};
}

}  // namespace morvek_core::game::trial
