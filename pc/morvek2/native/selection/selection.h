// The native mission and hero selection as a campaign content: the disc's
// screen resources, a motion player per hero over its menu model, the math
// tables, the core screen state, the menu bank and the selection music.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/selection.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/motion.h"
#include "core/morvek2/progress.h"
#include "core/morvek2/selection.h"
#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/selection/edit.h"

namespace morvek_pc::morvek2::native::selection {

inline constexpr size_t kHeroes = morvek_core::morvek2::selection::kHeroes;
// The screen opens faded out and fades in by 8 per core step.
inline constexpr int16_t kFadeIn = 240;

// The cue of a click on another mission row.
inline constexpr uint8_t kRowCue = morvek_core::morvek2::selection::kMove;

struct Selection {
    morvek_assets::morvek2::selection::Resources resources;
    std::array<morvek_core::morvek2::motion::Motion, kHeroes> motions;  // one per hero's menu model
    morvek_core::math::Math math;
    morvek_core::morvek2::selection::Selection state;  // with the progress as edited here
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    std::shared_ptr<const morvek_assets::audio::stream::Clip> music;  // none: no selection music

    // `all_missions` opens every offered mission whatever the records say.
    // Disc data the drawing could not draw (a model face of fewer than three
    // corners or with a corner past its vertices) is refused as "Invalid
    // Japanese mission layout".
    static morvek_assets::Result<Selection> load(const morvek_assets::morvek2::DiscInput& disc,
                                                 const morvek_core::morvek2::progress::Progress& progress,
                                                 bool all_missions);
    // One 30 Hz update: two core steps with the pad, a pending action
    // translated first; the sounds in the order GUI, first step, second.
    morvek_assets::Result<std::vector<morvek_core::morvek2::audio::Sound>> step(
        uint16_t pad, const std::optional<campaign::Action>& action);

    // Mission `index` of the current hero can be chosen: offered to it, and
    // recorded or all missions open.
    bool open(size_t index) const;

    bool finished() const { return state.done; }
    bool back() const { return state.cancelled; }
    size_t hero() const { return state.hero; }
    // The chosen mission of the hero (0 to 10).
    size_t mission() const { return state.cursor; }
};

// Refuses, as "Invalid Japanese mission layout", menu models the drawing
// could not read: a face of fewer than three corners or with a corner past
// its vertices, or a vertex on a joint past the parts.
morvek_assets::Status check_models(const morvek_assets::morvek2::selection::Resources& resources);

// The sound request of a screen cue.
morvek_core::morvek2::audio::Sound cue_sound(uint8_t cue);

}  // namespace morvek_pc::morvek2::native::selection
