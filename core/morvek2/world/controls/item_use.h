// Item use by actors: the press that takes an item and starts its use
// motion, what using each item does, and the item handler that carries out
// the item body's actions.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/control/item.h"
#include "core/morvek2/control/request.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/world/controls/context.h"

namespace morvek_core::morvek2::world::controls {

namespace item_use {

inline constexpr uint16_t kWalk = 0x0003;
inline constexpr uint16_t kReadyWalk = 0x0103;
inline constexpr uint16_t kShurikenOverlay = 0x0803;
inline constexpr uint16_t kCaltropOverlay = 0x0806;
inline constexpr int16_t kAimView = 20;
inline constexpr int16_t kAimMode = 6;
inline constexpr uint8_t kBandageSound = 5;

}  // namespace item_use

template <class Sink>
Status Context<Sink>::item(actor::Actor& actor, control::Request& request, uint16_t held, bool phase,
                           const actor::Resources& tables, random::Random& random) {
    namespace u = item_use;
    using control::item::ItemSound;
    namespace inv = morvek_core::morvek2::inventory;
    const bool is_player = index == player;
    const bool pressed = (held & ~actor.pad.previous & input::kTriangle) != 0;
    const auto sound = [&](ItemSound s) { return emit(actor, event::ItemSound{s}, random); };
    inv::Inventory& inventory = actor.inventory;

    // 1. The bandage.
    if (is_player && controls.hud.bandage_selected) {
        if (!pressed) return {};
        if (phase || camera.mode == u::kAimView || camera.mode == u::kAimMode) return sound(ItemSound::Unavailable);
        if (actor.use_bandage()) return emit(actor, event::Sound{u::kBandageSound}, random);
        return sound(ItemSound::Unavailable);
    }
    // 2. While the phase flag is set only the grappling hook is used.
    const std::optional<inv::Item> selected = inventory.selected;
    if (phase && (!selected || selected->number != 0)) {
        if (pressed) return sound(ItemSound::Unavailable);
        return {};
    }
    // 3. Walking with shuriken or caltrops: the overlay, press or not.
    if ((request.action == u::kWalk || request.action == u::kReadyWalk) && selected &&
        (selected->number == 4 || selected->number == 5) && inventory.count(*selected) > 0) {
        const uint16_t overlay = selected->number == 4 ? u::kShurikenOverlay : u::kCaltropOverlay;
        if (!MORVEK_TRY(actor.overlay_motion(int16_t(overlay), tables))) return {};
        request.action = overlay;
        inventory.take();
        return {};
    }
    // 4.
    if (!pressed) return {};
    // 5.
    const inv::Taken taken = inventory.take();
    if (const auto* refusal = std::get_if<inv::Refusal>(&taken)) {
        if (*refusal == inv::Refusal::Empty && is_player) return sound(ItemSound::EmptyInventory);
        return {};
    }
    const uint8_t number = std::get<inv::Item>(taken).number;
    if (number >= control::item::kUseMotions.size()) return morvek_assets::fail("Invalid Morvek 2 item");
    // 6. Items without a use motion are only made active.
    const std::optional<uint16_t> motion = control::item::kUseMotions[number];
    if (!motion) {
        inventory.refund();
        return {};
    }
    // 7.
    request = control::Request{*motion, 2};
    MORVEK_TRY(actor.change_motion(int16_t(*motion), 2, tables));
    return {};
}

template <class Sink>
Status Context<Sink>::use_item(actor::Actor&, uint8_t, const std::optional<math::Vector3<int32_t>>&, Parts&,
                               random::Random&) {
    return morvek_assets::fail("Morvek 2 item use is not available in this build");
}

}  // namespace morvek_core::morvek2::world::controls
