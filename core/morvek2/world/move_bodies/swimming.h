// Swimming: the codes the swimming body hands to its action handler, and the
// handler. The body itself and the actor's water operations use the terrain
// constants' probe and push directions.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/wall.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

// A code of the swimming action handler: the variant, its argument, and for
// SwapSlots the two attachment slots.
struct SwimCue {
    enum Variant : uint8_t {
        Recover = 0,
        RootXZ = 1,       // x and z from the rig's root
        Root = 2,         // x, y and z from the rig's root
        Place = 3,        // the scene node, as the wall's
        Jump = 4,         // out of the water
        Attack = 5,
        Voice = 6,
        Splash = 7,
        SetWeapon = 8,    // the argument is the mode
        SwapSlots = 9,    // the argument is the mode: 0 plain, 1 alternate grip, 2 normal grip
        Sound = 10,       // sound 6
        Grapple = 11,     // fired toward the body's aim point
        GrappleQuery = 12,
        HeldItem = 13,    // item 23 shown (argument 1) or hidden (0)
        Bubbles = 14,
    };

    Variant variant = Recover;
    uint8_t argument = 0;
    uint64_t first = 0;
    uint64_t second = 0;

    constexpr bool operator==(const SwimCue&) const = default;
};

// What the swimming body and its handler share for one frame.
struct SwimFrame {
    math::Vector3<int32_t> aim{};  // where a hook from the water goes
    uint8_t grapple = 0;           // 1 + the first hook's state, 0 without one
};

namespace swimming {

inline constexpr uint8_t kWaterSound = 6;
inline constexpr uint8_t kHook = 23;  // the grappling hook's held model

}  // namespace swimming

// The swimming action handler: carries out one code of the swimming body
// with the update's `held` word.
template <class Sink>
Status swim_action(Context<Sink>& context, const actor::Resources& tables, uint16_t held, actor::Actor& actor,
                   control::Request& request, random::Random& random, const SwimCue& cue, SwimFrame& frame) {
    switch (cue.variant) {
        case SwimCue::Recover: return context.recover(actor, request, held);
        case SwimCue::RootXZ:
        case SwimCue::Root: {
            const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
            const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(actor, context.scene));
            actor.position.x = root.x;
            if (cue.variant == SwimCue::Root) actor.position.y = root.y;
            actor.position.z = root.z;
            return {};
        }
        case SwimCue::Place: return place_node(context, actor);
        case SwimCue::Jump: return context.jump(actor, request, held, tables, random);
        case SwimCue::Attack: return context.start_attack(actor, request, held, tables, random);
        case SwimCue::Voice: return context.emit(actor, event::Voice{cue.argument}, random);
        case SwimCue::Splash: return context.emit(actor, event::Splash{cue.argument}, random);
        case SwimCue::SetWeapon: {
            rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
            return actor.set_weapon(*rig, context.index, context.collision, tables, cue.argument);
        }
        case SwimCue::SwapSlots: {
            rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
            if (cue.first >= rig::kAttachments || cue.second >= rig::kAttachments)
                return morvek_assets::fail("Invalid Morvek 2 weapon slot");
            const auto swapped =
                MORVEK_TRY(actor.swap_attachments(*rig, size_t(cue.first), size_t(cue.second), cue.argument));
            if (swapped) return context.emit(actor, event::Voice{uint8_t(*swapped ? 1 : 0)}, random);
            return {};
        }
        case SwimCue::Sound: return context.emit(actor, event::Sound{swimming::kWaterSound}, random);
        case SwimCue::Grapple: return context.launch_grapple(actor, frame.aim, random);
        case SwimCue::GrappleQuery: {
            const auto* hook = context.items.grapple_mut();
            frame.grapple = hook ? uint8_t(1 + uint8_t(hook->state)) : uint8_t(0);
            return {};
        }
        case SwimCue::HeldItem:
            return context.emit(actor,
                                event::HeldItem{cue.argument == 1 ? std::optional<uint8_t>(swimming::kHook) : std::nullopt},
                                random);
        case SwimCue::Bubbles: return context.emit(actor, event::Bubbles{}, random);
    }
    return morvek_assets::fail("Unknown Morvek 2 swimming cue");
}

}  // namespace morvek_core::morvek2::world::controls
