/*
 * Checks a campaign project against its limits and applies terrain edits to it. validate() stops
 * at the first failure and changes nothing. edit_surface() replaces the stored edit with the same
 * key and, when asked, moves what stands on the surface by the change in height beneath it. Two
 * small helpers work out the ground a surface covers and its height, which depend on which game
 * the map comes from. edit_surface() checks no limits itself, so validate() has to run on its
 * result.
 */
#include "pc/level_editor/campaign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "assets/format.h"
#include "pc/level_editor/campaign/mesh.h"

namespace morvek_pc::level_editor::campaign {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Status;

std::string label(const Source& source) {
    if (const auto* m1 = std::get_if<sources::Morvek>(&source))
        return format("M1 · area {} · layout {}", m1->stage, m1->layout);
    // With the first game ruled out above, std::get finds the second; it would throw on any other
    // alternative.
    const auto& m2 = std::get<sources::Morvek2>(source);
    return format("M2 Morvek 2 ({}) · map {} · sequence {}", m2.edition == Edition::Japan ? "Japan" : "Europe", m2.map,
                  m2.sequence);
}

// Copies without checking: out-of-range values from storage stay in the actor until
// Campaign::validate() refuses them.
Actor Actor::from_stored(const Stored& stored) {
    Actor actor;
    actor.enabled = stored.enabled;
    actor.story = stored.story;
    actor.name = stored.name;
    actor.source_kind = stored.source_kind;
    const StoredEnemy& s = stored.spawn;
    actor.spawn = morvek_assets::stage::Enemy{s.slot, s.kind, s.think, s.position, s.facing, s.patrol};
    return actor;
}

Status position(const Point& point) {
    // Both limits are allowed values. Comparing against each end avoids negating the smallest
    // int32_t, which would overflow.
    for (const int32_t v : point)
        if (v < -kCoordinateBound || v > kCoordinateBound)
            return fail(format("Campaign position [{}, {}, {}] exceeds the supported coordinate range", point[0],
                               point[1], point[2]));
    return {};
}

namespace {

Status actor(const Actor& a) {
    // A disabled character may stand out of range, but its patrol points, name and kind are
    // checked all the same.
    if (a.enabled)
        if (Status s = position(a.spawn.position); !s.ok()) return fail(a.name + ": " + s.error());
    if (a.name.size() > kMaxName || a.spawn.patrol.size() > kMaxPatrol || a.spawn.kind < 0)
        return fail("Invalid campaign character");
    for (const auto& [point, wait] : a.spawn.patrol) {
        MORVEK_TRY(position(point));
        // A negative wait becomes a very large unsigned value and fails the same test.
        if (uint32_t(wait) > kMaxWait) return fail("Invalid patrol wait");
    }
    return {};
}

bool within_heights(int32_t v) { return v >= -kHeightBound && v <= kHeightBound; }

}  // namespace

Status Campaign::validate() const {
    if (const auto* m1 = std::get_if<sources::Morvek>(&source)) {
        // Stages run from 0 to 10 and layouts from 0 to 3; for the second game below, maps run
        // from 0 to 23 and sequences from 0 to 299.
        if (m1->stage >= 11 || m1->layout >= 4) return fail("Invalid M1 campaign source");
    } else {
        const auto& m2 = std::get<sources::Morvek2>(source);
        if (m2.map >= 24 || m2.sequence >= 300) return fail("Invalid M2 campaign source");
    }
    if (actors.size() > kMaxActors || props.size() > kMaxProps || pickups.size() > kMaxPickups ||
        terrain.size() > kMaxEdits)
        return fail("Campaign project exceeds the supported authoring limits");
    MORVEK_TRY(position(start));
    for (const Actor& a : actors) MORVEK_TRY(actor(a));
    for (const auto& prop : props) {
        if (Status s = position(prop.position); !s.ok()) return fail(format("Source prop {}: {}", prop.part, s.error()));
        if (prop.part >= 65536) return fail("Invalid source prop");
    }
    for (const Pickup& pickup : pickups) {
        MORVEK_TRY(position(pickup.position));
        if (pickup.kind >= kItemKinds) return fail("Invalid item pickup");
    }
    // Every failing edit gives the one message, so the repeated keys are
    // found after the other checks, by sorting: this runs on every edit.
    std::vector<std::array<uint64_t, 2>> keys;
    keys.reserve(terrain.size());
    for (const Edit& edit : terrain) {
        // True when the edit sets a division bit that the original lacks: 0100 changed to 0110
        // adds 0010. Clearing bits does not count, and added bits are refused only together with
        // `geometry`.
        const bool added = (edit.node.division & ~edit.original.division) != 0;
        if (edit.original.bounds != edit.node.bounds || (edit.geometry && added) || !within_heights(edit.node.y) ||
            !within_heights(int32_t(edit.node.y) + int32_t(edit.node.dy)))
            return fail("Invalid or duplicate campaign terrain edit");
        keys.push_back(edit.key);
    }
    std::sort(keys.begin(), keys.end());
    // Equal keys are neighbours after the sort, so comparing adjacent pairs finds every repeat.
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
        return fail("Invalid or duplicate campaign terrain edit");
    return {};
}

namespace {

// The surface's footprint in world units: the far edges reach e further on
// a first-game map. Its edges are whole numbers within 16 bits × 10, so
// comparing integers gives what comparing the points as floats would.
struct Footprint {
    int64_t x0, x1, z0, z1;

    // Bounds of 2 to 4 along x cover 20 up to 50 on a first-game map and 20 up to 40 on a
    // second-game one.
    Footprint(const morvek_assets::terrain::Node& node, bool second_game) {
        const int64_t e = second_game ? 0 : 10;
        x0 = 10 * int64_t(node.bounds[0]);
        x1 = 10 * int64_t(node.bounds[2]) + e;
        z0 = 10 * int64_t(node.bounds[1]);
        z1 = 10 * int64_t(node.bounds[3]) + e;
    }
    // The near edges belong to the surface and the far ones do not, so a point on a shared edge
    // counts for one neighbour. Height is ignored here.
    bool over(const Point& p) const { return x0 <= p[0] && p[0] < x1 && z0 <= p[2] && p[2] < z1; }
};

// The surface's height at a point; a level surface's is worked out once.
struct Surface {
    // Held by reference, so the node has to outlive the Surface.
    const morvek_assets::terrain::Node& node;
    bool second_game;
    std::optional<float> level;

    Surface(const morvek_assets::terrain::Node& n, bool game)
        : node(n), second_game(game),
          level(mesh::level(n, game) ? std::optional<float>(mesh::height(n, {0, 0, 0}, game)) : std::nullopt) {}
    float at(const std::array<float, 3>& point) const {
        return level ? *level : mesh::height(node, point, second_game);
    }
};

}  // namespace

void Campaign::edit_surface(Edit edit, bool carry) {
    using morvek_assets::terrain::Node;
    const bool second_game = std::holds_alternative<sources::Morvek2>(source);
    // The starting height is that of the edit already stored under this key, if there is one.
    // Measuring from the original would apply an earlier shift a second time.
    Node current = edit.original;
    for (const Edit& stored : terrain)
        if (stored.key == edit.key) current = stored.node;
    // Refers into `edit`, which is why `edit` is moved into the list only at the very end.
    const Node& next = edit.node;
    // Of the attributes only the bits from 14 up count here; a change in the lower ones moves
    // nothing.
    const bool moves = next.y != current.y || next.dy != current.dy || next.division != current.division ||
                       (next.attributes >> 14) != (current.attributes >> 14);
    if (carry && moves) {
        const Footprint footprint(current, second_game);
        const Surface before(current, second_game), after(next, second_game);
        // Between two level surfaces every point moves by the same rounded step.
        const std::optional<double> level_shift =
            before.level && after.level ? std::optional<double>(std::round(double(*after.level - *before.level)))
                                        : std::nullopt;
        // Adds in 64 bits and clamps, so a large shift stops at the end of the int32_t range
        // instead of overflowing.
        const auto moved = [](int32_t y, int64_t shift) {
            return int32_t(std::clamp<int64_t>(int64_t(y) + shift, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
        };
        // The whole shift in world units, held as a whole number.
        const auto follow_ramp = [&](Point& p) {
            if (!footprint.over(p)) return;
            const std::array<float, 3> at{float(p[0]), float(p[1]), float(p[2])};
            const float h_current = before.at(at);
            // Only points within 200 units above or below the surface follow it: over a height of
            // 100, a point at 300 moves and one at 301 stays. Written as a negated test so that a
            // NaN height also leaves the point alone.
            if (!(std::fabs(at[1] - h_current) <= 200.0f)) return;
            const double shift = std::round(double(after.at(at) - h_current));
            // Converting a NaN to an integer is undefined, so the point stays where it is.
            if (std::isnan(shift)) return;
            p[1] = moved(p[1], int64_t(shift));
        };
        // Between level surfaces the height and the step are the same at
        // every point.
        const float h_level = before.level.value_or(0.0f);
        const int64_t step = level_shift ? int64_t(*level_shift) : 0;
        const auto follow_level = [&](Point& p) {
            if (footprint.over(p) && std::fabs(float(p[1]) - h_level) <= 200.0f) p[1] = moved(p[1], step);
        };
        // Disabled characters are carried too, along with all their patrol points.
        const auto each = [&](auto&& follow) {
            follow(start);
            for (Actor& a : actors) {
                follow(a.spawn.position);
                for (auto& [point, wait] : a.spawn.patrol) follow(point);
            }
            for (auto& prop : props) follow(prop.position);
            for (Pickup& pickup : pickups) follow(pickup.position);
        };
        if (level_shift)
            each(follow_level);
        else
            each(follow_ramp);
    }
    std::erase_if(terrain, [&](const Edit& stored) { return stored.key == edit.key; });
    // An edit that gives back the original surface is not stored, so undoing a change by hand
    // leaves no entry. Otherwise it goes to the end of the list, even when it replaces an earlier
    // one.
    if (!(edit.node == edit.original)) terrain.push_back(std::move(edit));
}

}  // namespace morvek_pc::level_editor::campaign
