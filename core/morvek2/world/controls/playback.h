// What attack playback and item use launch from an actor's rig: the world
// position of a joint, and the fire arrow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/arrow.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/controls/context.h"

namespace morvek_core::morvek2::world::controls {

namespace playback {

inline constexpr size_t kBowHand = 11;
inline constexpr size_t kAimJoint = 1;
inline constexpr uint8_t kFireArrowSmoke = 4;
inline constexpr uint8_t kFireArrowSound = 52;
// The player's aimed fire arrow lands this far short of its target.
inline constexpr int32_t kShortOfTarget = 500;

}  // namespace playback

template <class Sink>
Result<math::Vector3<int32_t>> Context<Sink>::item_origin(size_t joint) {
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    if (joint >= rig->joints.size()) return morvek_assets::fail("Missing Morvek 2 projectile joint");
    return MORVEK_TRY(scene.world(rig->joints[joint])).translation;
}

template <class Sink>
Status Context<Sink>::fire_arrow(const actor::Actor& actor, const math::Vector3<int32_t>& direction,
                                 int32_t distance, const morvek_assets::morvek2::collision::Collision& level,
                                 terrain::Cursor& cursor, random::Random& random) {
    namespace p = playback;
    namespace arrow = morvek2::items::arrow;
    const math::Vector3<int32_t> hand = MORVEK_TRY(item_origin(p::kBowHand));
    const auto ground = MORVEK_TRY(terrain::level(level, cursor, hand, terrain::Lookup::Cached));
    uint8_t mode = arrow::kUnlaunched;
    if (ground && index != player) {
        mode = arrow::kAimedWithSpread;
    } else if (ground) {
        mode = arrow::kAimed;
        const math::Vector3<int32_t> start = MORVEK_TRY(item_origin(p::kAimJoint));
        const math::Vector3<int32_t> unit = math.normalize_vector(direction);
        std::vector<const actor::Actor*> candidates(actors());
        for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = find(actor, i);
        if (const auto aimed = morvek2::items::aim::target(start, unit.x, unit.z, index, candidates, math)) {
            const int32_t across = activation::horizontal_distance(math, actor.position, candidates[*aimed]->position);
            distance = std::max(0, across - p::kShortOfTarget);
        }
    }
    MORVEK_TRY(items.insert(arrow::Arrow::fire(index, hand, direction, distance, mode, math, random), scene.models,
                            collision));
    MORVEK_TRY(effects.smoke(hand, p::kFireArrowSmoke, hidden_scene, math, random));
    return emit(actor, event::SoundPosition{p::kFireArrowSound, hand}, random);
}

}  // namespace morvek_core::morvek2::world::controls
