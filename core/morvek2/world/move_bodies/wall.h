// Pressing against walls: the wall table of the terrain constants, the codes
// the wall body hands to its action handler, and the handler.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/item.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls::wall {

inline constexpr uint16_t kAgainst = 0x0300;
inline constexpr uint16_t kStepRight = 0x0301;  // the step whose wall quadrant is the pressed direction + 1
inline constexpr uint16_t kStepLeft = 0x0302;
inline constexpr uint16_t kThrowLeft = 0x0310;  // corner throws of modes 9 and 11
inline constexpr uint16_t kThrowRight = 0x0311;  // of modes 10 and 12
inline constexpr int32_t kReach = 100;           // probed beyond the body's width
inline constexpr int32_t kRootReach = 300;       // the wall clip's root offset from the wall
inline constexpr int16_t kLeaveLeadIn = -5;
inline constexpr uint16_t kKeepOnly = 0x0200;    // an angle that can be kept but not entered
inline constexpr uint16_t kDirections = 16;      // wall direction indices: sets of the four probe directions
inline constexpr uint16_t kCornerIndex = 12;     // the one index a full quarter turn faces by half a turn
inline constexpr int32_t kHalfTurn = 2048;
inline constexpr int32_t kFullTurn = 4096;

// The wall-table angle of a wall direction index, none for an absent entry;
// "Invalid Morvek 2 wall direction" past the table, as a save state's probe
// may name.
inline Result<std::optional<int16_t>> angle(const morvek_assets::morvek2::collision::Rules& constants, uint16_t index) {
    if (index >= kDirections) return morvek_assets::fail("Invalid Morvek 2 wall direction");
    return constants.optional_values[index];
}

// The quadrant of the pose root's yaw, and the pressed direction (0 up, 1
// right, 2 down, 3 left; none without one).
inline int32_t quadrant(const actor::Actor& actor) {
    const auto& rotations = actor.motion.pose.rotations;
    return rotations.empty() ? 0 : (rotations[0].y >> 10) & 3;
}
inline std::optional<int32_t> pressed_direction(uint16_t held) {
    const uint16_t directions = (held >> 4) & 0xF;
    for (int32_t d = 0; d < 4; ++d)
        if (directions & (1u << d)) return d;
    return std::nullopt;
}

}  // namespace morvek_core::morvek2::world::controls::wall

namespace morvek_core::morvek2::world::controls {

// A code of the wall action handler: the variant, its argument, and for
// UseItem the direction the item goes.
struct WallCue {
    enum Variant : uint8_t {
        Place = 0,      // the actor's scene node from its rotation and position
        Recover = 1,
        Voice = 2,
        ItemSound = 3,
        UseItem = 4,    // kept as the frame's item use
    };

    Variant variant = Place;
    uint8_t argument = 0;
    math::Vector3<int32_t> direction{};

    constexpr bool operator==(const WallCue&) const = default;
};

// An item use a wall frame keeps for its end.
struct WallUse {
    uint8_t item = 0;
    math::Vector3<int32_t> direction{};

    bool operator==(const WallUse&) const = default;
};

// The actor's scene node placed where the actor stands, facing its rotation.
template <class Sink>
Status place_node(Context<Sink>& context, const actor::Actor& actor) {
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    if (rig->root >= context.scene.models.size()) return morvek_assets::fail("Missing coordinate");
    context.scene.models[rig->root].set_local(math::Matrix{context.math.rotate_yxz(actor.rotation), actor.position});
    return {};
}

// The wall action handler: carries out one code of the wall body with the
// update's `held` word; UseItem goes into `kept`.
template <class Sink>
Status wall_action(Context<Sink>& context, uint16_t held, actor::Actor& actor, control::Request& request,
                   random::Random& random, const WallCue& cue, std::optional<WallUse>& kept) {
    switch (cue.variant) {
        case WallCue::Place: return place_node(context, actor);
        case WallCue::Recover: return context.recover(actor, request, held);
        case WallCue::Voice: return context.emit(actor, event::Voice{cue.argument}, random);
        case WallCue::ItemSound:
            return context.emit(actor, event::ItemSound{control::item::ItemSound(cue.argument)}, random);
        case WallCue::UseItem: kept = WallUse{cue.argument, cue.direction}; return {};
    }
    return morvek_assets::fail("Unknown Morvek 2 wall cue");
}

}  // namespace morvek_core::morvek2::world::controls
