/*
 * Checks and applies editor changes to a mission: placing and moving characters, painting map
 * cells and extending patrol routes. Each operation tests its request before writing, so a refused
 * one leaves the mission as it was. Terrain kinds looked up from the theme decide where
 * characters, ornaments and steps may go, and blocked is the shared rule for a step. patrol uses
 * it for new steps, and paint uses it again through repair_routes to shorten routes that the new
 * terrain cuts.
 */
#include "assets/trial/editing.h"

#include <algorithm>

#include "assets/format.h"

namespace morvek_assets::trial::editing {

namespace {

using mission::Cell;
using mission::Mission;
using mission::Point;

constexpr const char* kOutside = "Choose a cell inside the 32 × 32 map";
constexpr uint16_t kGround = 1, kLedge1 = 2, kLedge2 = 3, kRamp1 = 6, kRamp2 = 7, kPit = 9;

// The terrain kind of a ground byte; 0 when it names no ground tile.
uint16_t ground_kind(const Theme& theme, uint8_t byte) {
    const Tile* tile = theme.tile(byte);
    return tile && !tile->ornament() ? tile->kind() : 0;
}

bool level_kind(uint16_t kind) { return kind >= 1 && kind <= 5; }
bool ramp(uint16_t kind) { return kind == kRamp1 || kind == kRamp2; }

bool is_cover(const Theme& theme, uint8_t ornament) {
    const Tile* tile = theme.tile(ornament);
    return tile && (tile->flags & kCoverBit);
}

bool occupied(const Mission& mission, Point p) {
    return std::any_of(mission.placements.begin(), mission.placements.end(),
                       [&](const mission::Placement& placement) { return placement.point == p; });
}

// The direction of a step to a neighbour, none for any other cell.
std::optional<uint8_t> step_direction(Point from, Point to) {
    // Directions count 0 toward lower z, 1 toward higher x, 2 toward higher z and 3 toward lower
    // x.
    if (to.z == from.z && to.x == from.x + 1) return 1;
    if (to.z == from.z && to.x == from.x - 1) return 3;
    if (to.x == from.x && to.z == from.z + 1) return 2;
    if (to.x == from.x && to.z == from.z - 1) return 0;
    return std::nullopt;
}

void repair_routes(Mission& mission, const Theme& theme) {
    for (mission::Placement& placement : mission.placements) {
        auto& route = placement.route;
        for (size_t i = 1; i < route.size(); ++i) {
            const mission::Waypoint& earlier = route[i - 1];
            if (earlier.wait != 0) continue;
            if (!blocked(theme, mission.map, earlier.point, route[i].point, uint8_t(earlier.facing))) continue;
            // Cuts the route before the blocked step: with i 3, waypoints 0 to 2 stay. With i 1
            // only the starting cell would remain, so the route is emptied.
            route.resize(i < 2 ? 0 : i);
            break;
        }
    }
}

}  // namespace

Status clear_ground(const Mission& mission, const Theme& theme, int16_t x, int16_t z) {
    const Cell* cell = mission.cell(x, z);
    if (!cell) return fail(kOutside);
    if (cell->ornament != 0xFF || !level_kind(ground_kind(theme, cell->ground)))
        return fail("Characters need clear, level ground");
    if (occupied(mission, {x, z})) return fail("A character already occupies this cell");
    return {};
}

Result<uint64_t> add_actor(Mission& mission, const Theme& theme, int16_t x, int16_t z, int16_t kind) {
    if (mission.placements.size() >= mission.limits.characters)
        return fail(format("Character limit reached ({} including player and objectives). Adjust project Limits in "
                           "Level Studio to raise it.",
                           mission.limits.characters));
    MORVEK_TRY(clear_ground(mission, theme, x, z));
    mission.placements.push_back(mission::Placement{kind, {x, z}, {}});
    return uint64_t(mission.placements.size() - 1);
}

Status move_actor(Mission& mission, const Theme& theme, uint64_t index, int16_t x, int16_t z) {
    // Must come before clear_ground, which would find this same character standing on the cell and
    // refuse the move.
    if (index < mission.placements.size() && mission.placements[index].point == Point{x, z}) return {};
    MORVEK_TRY(clear_ground(mission, theme, x, z));
    if (index >= mission.placements.size()) return fail("Select a character");
    mission.placements[index].point = {x, z};
    mission.placements[index].route.clear();
    return {};
}

std::optional<uint8_t> tile_byte(uint8_t tile, uint8_t rotation) {
    // Rotation fills bits 6-7 and the tile number bits 0-5: rotation 2 with tile 5 gives 133.
    const auto byte = uint8_t(((rotation & 3) << 6) | (tile & 0x3F));
    if (byte == kEmptyCell) return std::nullopt;
    return byte;
}

Status paint(Mission& mission, const Theme& theme, int16_t x, int16_t z, bool ornament_layer, uint8_t byte) {
    Cell* cell = mission.cell(x, z);
    if (!cell) return fail(kOutside);
    const Tile* tile = theme.tile(byte);
    if (byte != 0xFF && (!tile || tile->ornament() != ornament_layer))
        return fail("Choose a tile in this theme and layer");
    // 0xFF is tested first because tile may be null for it; for other bytes the check above has
    // ruled null out.
    if (occupied(mission, {x, z}) && (byte == 0xFF || ornament_layer || !level_kind(tile->kind())))
        return fail("Move the character before removing its supporting ground");
    if (ornament_layer) {
        if (byte != 0xFF) {
            // Only filling a bare cell raises the count, so an ornament can still be swapped when
            // the limit is reached.
            if (cell->ornament == 0xFF) {
                const auto used = uint64_t(std::count_if(mission.map.begin(), mission.map.end(),
                                                         [](const Cell& c) { return c.ornament != 0xFF; }));
                if (used >= mission.limits.ornaments)
                    return fail(format("Ornament limit reached ({}). Adjust project Limits in Level Studio to raise it.",
                                       mission.limits.ornaments));
            }
            const uint16_t under = ground_kind(theme, cell->ground);
            if (!level_kind(under) && !(under == kPit && (tile->flags & kCoverBit)))
                return fail("Ornaments need level ground; disguised covers can go over pits");
        }
        cell->ornament = byte;
    } else {
        cell->ground = byte;
        // Applies the ornament rules to the new ground: an ornament stays on level ground, a cover
        // also over a pit, and otherwise it is removed.
        const bool keep = byte != 0xFF && (level_kind(tile->kind()) || (tile->kind() == kPit && is_cover(theme, cell->ornament)));
        if (!keep) cell->ornament = 0xFF;
    }
    repair_routes(mission, theme);
    return {};
}

Status patrol(Mission& mission, const Theme& theme, uint64_t index, const mission::Waypoint& step) {
    if (index == 0) return fail("The player has no patrol");
    if (!step.point.valid()) return fail(kOutside);
    if (uint16_t(step.wait) >= 10 || uint16_t(step.facing) >= 4) return fail("Invalid patrol wait or facing");
    if (index >= mission.placements.size()) return fail("Select a character");
    mission::Placement& placement = mission.placements[index];
    const Point previous = placement.route.empty() ? placement.point : placement.route.back().point;
    const bool same = step.point == previous;
    const std::optional<uint8_t> d = same ? std::optional<uint8_t>(uint8_t(step.facing)) : step_direction(previous, step.point);
    if (!d) return fail("Add adjacent tiles one step at a time");
    if (placement.route.size() >= mission.limits.patrol)
        return fail(format("Patrol limit reached ({} points)", mission.limits.patrol));
    if (!same && blocked(theme, mission.map, previous, step.point, *d))
        return fail("Patrol step blocked: use connected ground or an aligned ramp");
    // The first step also stores the starting cell, so that the route holds the waypoint from
    // which that step leaves.
    if (placement.route.empty()) placement.route.push_back(mission::Waypoint{placement.point, 0, 0});
    mission::Waypoint& last = placement.route.back();
    // The direction belongs to the waypoint being left; repair_routes reads it from there.
    last.facing = *d;
    // Staying on a cell needs a nonzero wait, so 0 and 1 both become 1 and repair_routes passes
    // over the pair.
    if (same) last.wait = step.wait >= 2 ? step.wait : int16_t(1);
    placement.route.push_back(step);
    return {};
}

// True when a step from one cell to the next in direction d cannot be made. The ramp cases come
// first because they join different kinds; what remains is open only between equal kinds, so 1 to
// 1 passes and 1 to 2 is blocked.
bool blocked(const Theme& theme, std::span<const Cell> cells, Point from, Point to, uint8_t d) {
    const auto at = [&](Point p) -> const Cell* {
        const size_t i = size_t(uint16_t(p.x)) + 32 * size_t(uint16_t(p.z));
        return p.valid() && i < cells.size() ? &cells[i] : nullptr;
    };
    const Cell* f = at(from);
    const Cell* t = at(to);
    // Leaving the map or entering an ornament's cell is blocked; an ornament on the cell being
    // left is not looked at.
    if (!f || !t || t->ornament != 0xFF) return true;
    const uint16_t kf = ground_kind(theme, f->ground), kt = ground_kind(theme, t->ground);
    if (kf == 0 || kt == 0) return true;
    const uint8_t vf = f->ground >> 6, vt = t->ground >> 6;
    // The opposite direction: d 1 gives 3. A ramp whose rotation equals d is climbed, one whose
    // rotation equals back is descended.
    const uint8_t back = uint8_t((d + 2) % 4);
    if ((kf == kGround || ramp(kf)) && ramp(kt) && vt == d) return false;  // up onto a ramp from its foot
    if (((kf == kRamp1 && kt == kLedge1) || (kf == kRamp2 && kt == kLedge2)) && vf == d) return false;  // off its top
    if (((kf == kLedge1 && kt == kRamp1) || (kf == kLedge2 && kt == kRamp2)) && vt == back) return false;  // onto its top
    if ((kt == kGround || ramp(kt)) && ramp(kf) && vf == back) return false;  // down a ramp
    return kf != kt;
}

}  // namespace morvek_assets::trial::editing
