// The native mission and hero selection as a campaign content: the core
// screen state, the menu bank and the selection music.
//
// Not built yet: the screen's resources, models and step. `load` reads
// nothing and opens on the first hero; the first `step` finishes the screen
// with the mission under the cursor chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/progress.h"
#include "core/morvek2/selection.h"
#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/selection/edit.h"

namespace morvek_pc::morvek2::native::selection {

struct Selection {
    morvek_core::morvek2::selection::Selection state;  // with the progress as edited here
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    std::shared_ptr<const morvek_assets::audio::stream::Clip> music;  // none: no selection music
    bool from_menu = false;  // entered from the menu rather than after the title

    // `progress` with the heroes' remembered equipment (their stock).
    static morvek_assets::Result<Selection> load(const morvek_assets::morvek2::DiscInput& disc,
                                                 const morvek_core::morvek2::progress::Progress& progress,
                                                 bool from_menu);
    morvek_assets::Result<std::vector<morvek_core::morvek2::audio::Sound>> step(
        uint16_t pad, const std::optional<campaign::Action>& action);

    bool finished() const { return state.done; }
    bool back() const { return state.cancelled; }
    size_t hero() const { return state.hero; }
    // The chosen mission of the hero (0 to 10).
    size_t mission() const { return state.cursor; }
};

}  // namespace morvek_pc::morvek2::native::selection
