// The native equipment selection as a campaign content: the core menu
// state, the hero's remembered equipment record and the bank.
//
// Not built yet: the screen's rules, images and step. `load` reads nothing
// and packs the one grappling hook; the first `step` confirms that loadout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/equipment.h"
#include "core/morvek2/progress.h"
#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/equipment/edit.h"

namespace morvek_pc::morvek2::native::equipment {

struct Selection {
    morvek_core::morvek2::equipment::Equipment state;
    morvek_core::morvek2::progress::Stock record;  // the hero's remembered equipment, as edited here
    uint16_t parameter = 0;                         // the sequence's equipment level
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();

    static morvek_assets::Result<Selection> load(const morvek_assets::morvek2::DiscInput& disc, size_t hero,
                                                 uint16_t parameter,
                                                 const morvek_core::morvek2::progress::Stock& record);
    std::vector<morvek_core::morvek2::audio::Sound> step(uint16_t pad,
                                                         const std::optional<campaign::Action>& action);

    bool done() const { return state.done; }
    bool cancelled() const { return state.outcome == morvek_core::morvek2::equipment::kLeft; }
    // Confirmed with the ninja armour (item 19) packed.
    bool armour() const;
    // 21 counts by item, item 19 never counted; all zero unless confirmed.
    std::array<uint8_t, morvek_core::morvek2::equipment::kItems> inventory() const;
};

}  // namespace morvek_pc::morvek2::native::equipment
