// The ledge grab: a headroom test, three probes ahead for an edge about a
// reach above the feet, and the approach that finds the ledge's face and
// hangs the actor from its top.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/ledge.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/context.h"

namespace morvek_core::morvek2::world::controls::ledge {

namespace w = morvek_assets::wrap;
using control::ledge::LedgeProbe;

inline constexpr int32_t kHeadroom = 2300;  // probes look down from this far above the feet
inline constexpr int32_t kEdgeWindow = 400;
inline constexpr int16_t kSideAngle = 0x1C0;
inline constexpr uint16_t kHang = 0x0400;
inline constexpr uint16_t kWallKick = 0x0605;
inline constexpr uint16_t kJumpBack = 0x0602;
inline constexpr uint8_t kGrabVoice = 20;
inline constexpr size_t kHiddenArea = 23;

// The point `distance` ahead of `from` along `angle`, at height `y`.
inline math::Vector3<int32_t> ahead(const math::Math& math, const math::Vector3<int32_t>& from, int16_t angle,
                                    int32_t distance, int32_t y) {
    const auto [s, c] = math.pair(angle);
    return {w::add32(from.x, w::mul32(-s, distance) >> 12), y, w::add32(from.z, w::mul32(-c, distance) >> 12)};
}

// Whether a found level is an edge the actor may take hold of: plain ground
// about `reach` above the feet, reachable from the floor the actor is on.
inline bool edge(const Parts& parts, const actor::Actor& actor, int32_t level, int32_t reach) {
    const uint16_t attributes = parts.cursor.attributes;
    if (attributes & 0x0F00) return false;
    const int64_t off = int64_t(level) - actor.position.y + reach;
    if (off > kEdgeWindow || off < -kEdgeWindow) return false;
    return parts.constants.flags[(actor.terrain.material >> 12) & 3][(attributes >> 12) & 3] == 0;
}

// The level below the point, through the step's cursor.
inline Result<std::optional<int32_t>> level_at(Parts& parts, const math::Vector3<int32_t>& point) {
    return terrain::level(parts.level, parts.cursor, point, terrain::Lookup::Fresh);
}

// Left, centre and right samples along `dir`.
inline Result<LedgeProbe> probe(Parts& parts, const actor::Actor& actor, const math::Math& math, int16_t dir,
                                int32_t step, int32_t reach) {
    LedgeProbe result;
    const int32_t y = w::sub32(actor.position.y, kHeadroom);
    const std::pair<int16_t, int32_t> samples[3] = {
        {w::sub16(dir, kSideAngle), 9 * step}, {dir, 7 * step}, {w::add16(dir, kSideAngle), 9 * step}};
    for (size_t i = 0; i < 3; ++i) {
        const auto found =
            MORVEK_TRY(level_at(parts, ahead(math, actor.position, samples[i].first, samples[i].second, y)));
        if (i == 1) result.cursor = parts.cursor.current;
        if (!found) continue;
        result.found[i] = 1;
        result.level[i] = *found;
        if (edge(parts, actor, *found, reach)) ++result.edges;
    }
    return result;
}

// The centre surface a probe's cursor names.
inline Result<const terrain::Node*> centre(const Parts& parts, const terrain::Surface& at) {
    const terrain::Node* node = terrain::surface(parts.level, at);
    if (!node) return morvek_assets::fail("Invalid Morvek 2 surface index");
    return node;
}

}  // namespace morvek_core::morvek2::world::controls::ledge

namespace morvek_core::morvek2::actor {

template <class Cue>
Result<bool> Actor::enter_ledge(control::Request& request, world::controls::Standing& record,
                                world::controls::Parts& parts, const Resources& resources, Cue&& cue) {
    namespace l = world::controls::ledge;
    namespace w = morvek_assets::wrap;
    using control::ledge::LedgeCue;
    const math::Math& math = resources.math;

    // Who never grabs.
    const int32_t body = dimensions[1];
    if (health <= 0 || state == State::Hurt || request.action == l::kWallKick || request.action == l::kJumpBack ||
        terrain.height < body || (kind & 0xF0) == 0x70 || kind == 17 || kind == 26)
        return false;

    // Nothing overhead within the headroom.
    const int32_t y = position.y;
    const int32_t above = w::sub32(y, l::kHeadroom);
    const auto headroom = MORVEK_TRY(l::level_at(parts, {position.x, above, position.z}));
    if (!headroom || *headroom <= y) return false;

    // The approach's measures.
    const int32_t step = dimensions[0] / 4;
    int16_t dir = int16_t(w::add16(rotation.y, 0x100) & 0x0E00);
    const int32_t reach = body < 1600 ? 1800 : 2000;

    // Already hanging: hold on to the edge ahead.
    if (state == State::Ledge) {
        const auto level = MORVEK_TRY(l::level_at(parts, l::ahead(math, position, dir, 5 * step, above)));
        if (!level || !l::edge(parts, *this, *level, reach)) return false;
        position.y = w::add32(*level, body);
        return true;
    }

    // The probe, again along the nearest axis from a diagonal.
    auto probe = MORVEK_TRY(l::probe(parts, *this, math, dir, step, reach));
    bool second = false;
    if (probe.edges != 3 && (dir & 0x200)) {
        dir = int16_t(w::add16(rotation.y, 0x200) & 0x0C00);
        probe = MORVEK_TRY(l::probe(parts, *this, math, dir, step, reach));
        second = true;
    }

    // A wide flat centre surface stands in for a missing edge.
    if (!(dir & 0x200) && probe.edges == 2 && probe.cursor) {
        const bool below = (probe.found[0] && probe.level[0] > y) || (probe.found[2] && probe.level[2] > y);
        if (below) {
            const terrain::Node* node = MORVEK_TRY(l::centre(parts, *probe.cursor));
            if (w::sub32(node->bounds[2], node->bounds[0]) >= 200 && w::sub32(node->bounds[3], node->bounds[1]) >= 200 &&
                node->division == 0xFFFF)
                probe.edges = 3;
        }
    }

    // The edge must run across the approach.
    if (!probe.found[1] || probe.edges != 3) return false;
    if (probe.cursor && !second) {
        const terrain::Node* node = MORVEK_TRY(l::centre(parts, *probe.cursor));
        const uint16_t slope = node->attributes & 0xC000;
        if (slope == 0x8000 && !(dir & 0x400)) return false;
        if (slope == 0xC000 && (dir & 0x400)) return false;
    } else {
        const bool same = probe.found[0] && probe.found[2] && probe.level[0] == probe.level[2];
        if (!same && (probe.found[0] || probe.found[2])) return false;
    }

    // Up to the ledge's face.
    for (int32_t i = -2; i <= 12; ++i) {
        const auto level = MORVEK_TRY(l::level_at(parts, l::ahead(math, position, dir, (i + 4) * step, above)));
        if (!level) return false;
        if (*level >= y) continue;
        if (w::add32(*level, body) >= y) return false;
        rotation.y = dir;
        const auto at = l::ahead(math, position, dir, i * step, y);
        position.x = at.x;
        position.z = at.z;
        position.y = w::add32(*level, body);
        request = control::Request{l::kHang, 0};
        MORVEK_TRY(change_motion(int16_t(l::kHang), 0, resources));
        MORVEK_TRY(cue(*this, request, uint16_t(0), LedgeCue::of(LedgeCue::Voice, l::kGrabVoice)));
        MORVEK_TRY(cue(*this, request, uint16_t(0), LedgeCue::of(LedgeCue::Rumble)));
        if (record.area == l::kHiddenArea && !record.story_triggered && position.x >= -999 && position.x <= 999 &&
            position.z >= -112999 && position.z <= -112000) {
            record.story_triggered = true;
            MORVEK_TRY(cue(*this, request, uint16_t(0), LedgeCue::of(LedgeCue::HiddenMission)));
        }
        return true;
    }
    return false;
}

}  // namespace morvek_core::morvek2::actor
