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

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::tutorial {

// What the world tells one training step.
struct Input {
    const actor::Actor& player;
    size_t targets_dead = 0;          // actors of kind 95 (training targets) in state Dead
    int16_t clip_length = 0;          // frames of the player's current clip; 0 when none
    int16_t command = 0;              // the world's command code: the camera mode
    bool narration_finished = true;   // true when no narration plays
};

// What one training step asks of the world.
struct Output {
    std::optional<size_t> entered{};   // a course entered this frame
    std::optional<uint16_t> narration{};  // a cue to start
    bool fresh = false;                // the cue belongs to a lesson just begun
    bool targets_down = false;         // enough training targets are down

    MORVEK_FIELDS(entered, narration, fresh, targets_down)
    bool operator==(const Output&) const = default;
};

using Tutorial = morvek_assets::morvek2::tutorial::Tutorial;

struct State {
    size_t zone = 0;                   // course the player is in, 0 to 3
    std::optional<size_t> lesson{};    // none outside a course
    std::optional<uint16_t> narration{};  // cue already requested for the lesson
    int16_t count = 0;                 // repetitions of the current rule; -1 armed
    int16_t previous = 0;              // last world command code seen

    MORVEK_FIELDS(zone, lesson, narration, count, previous)
    bool operator==(const State&) const = default;

    // One frame of the lessons: entering a course, leaving its rectangle,
    // requesting a lesson's narration and advancing when its rule is met.
    // Never fails on validated course data.
    Output step(const Tutorial& tutorial, const Input& input);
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
