// Progress through the training ground's four courses, with the narration
// cue being played. The course data is shared by reference: a world's clone
// and its rewind frames keep one copy, while a save state writes it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/tutorial.h"
#include "assets/result.h"

namespace morvek_core::morvek2::tutorial {

using Tutorial = morvek_assets::morvek2::tutorial::Tutorial;

struct State {
    size_t zone = 0;                   // course the player is in, 0 to 3
    std::optional<size_t> lesson;      // none outside a course
    std::optional<uint16_t> narration; // cue already requested for the lesson
    int16_t count = 0;                 // repetitions of the current rule; -1 armed
    int16_t previous = 0;              // last world command code seen

    MORVEK_FIELDS(zone, lesson, narration, count, previous)
    bool operator==(const State&) const = default;
};

// A narration cue and the world frame it started at.
struct Playing {
    uint16_t cue = 0;
    uint32_t start = 0;

    MORVEK_FIELDS(cue, start)
    bool operator==(const Playing&) const = default;
};

struct Training {
    std::shared_ptr<const Tutorial> tutorial = std::make_shared<const Tutorial>();
    State state;
    std::optional<Playing> playing;

    MORVEK_FIELDS(tutorial, state, playing)
    // Equal course data, shared or not.
    bool operator==(const Training& other) const;

    // Zone 0, no lesson, nothing narrated or playing.
    static Training make(std::shared_ptr<const Tutorial> tutorial);
    // A restored state against its course data: "Invalid training lesson or
    // narration state" for anything the rules could not run on.
    morvek_assets::Status validate() const;
};

}  // namespace morvek_core::morvek2::tutorial
