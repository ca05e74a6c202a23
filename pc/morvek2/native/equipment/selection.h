// The native equipment selection as a campaign content: the core menu state
// over the chosen hero's stock, the disc's item grid and texts, the screen's
// pictures and the hero's bank of the area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/equipment.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/equipment.h"
#include "core/morvek2/progress.h"
#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/equipment/edit.h"

namespace morvek_pc::morvek2::native::equipment {

struct Selection {
    morvek_core::morvek2::equipment::Equipment state;  // its stock is the hero's, as edited here
    morvek_assets::morvek2::equipment::Rules rules;
    morvek_assets::morvek2::equipment::Images images;
    // The hero's sound bank of the area.
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    uint16_t area = 0;  // the area whose bank was loaded

    // `area` chooses the hero's bank; `stock` is the hero's from the
    // progress. The screen opens with the small bag.
    static morvek_assets::Result<Selection> load(const morvek_assets::morvek2::DiscInput& disc, size_t hero,
                                                 uint16_t area, const morvek_core::morvek2::progress::Stock& stock);
    // One 30 Hz update: two core steps with the pad, a pending action
    // translated first; the sounds in the order GUI, first step, second.
    std::vector<morvek_core::morvek2::audio::Sound> step(uint16_t pad,
                                                         const std::optional<campaign::Action>& action);

    bool done() const { return state.done; }
    bool cancelled() const { return state.outcome == morvek_core::morvek2::equipment::kLeft; }
    // The hero's stock after the screen: less what a ready screen packed.
    morvek_core::morvek2::progress::Stock stock() const { return {state.stock}; }
    // Confirmed with the ninja armour (item 19) packed.
    bool armour() const;
    // 21 counts by item, item 19 never counted; all zero unless confirmed.
    std::array<uint8_t, morvek_core::morvek2::equipment::kItems> inventory() const;
};

}  // namespace morvek_pc::morvek2::native::equipment
