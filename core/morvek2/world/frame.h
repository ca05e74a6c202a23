// What one world step hands its host besides the events it reported: the
// training outcome, the scenery and effects to draw, the aim and item state,
// the mission's fade and the step's ambient sound. Its binary form is the
// fields in declaration order, as rewind frames and the native session keep
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/scenery.h"

namespace morvek_core::morvek2::world::frame {

struct Frame {
    std::optional<uint16_t> lesson_cue;     // narration cue of a lesson item begun this step
    std::optional<size_t> course_entered;   // training course (0 to 3) whose start the player entered
    bool new_lesson = false;                // the lesson item changed this step
    bool lesson_flag = false;               // some lesson kinds; resets the global alert timer
    environment::scenery::Frame scenery;
    effects::Frame effects;                 // item quads ahead of the effect quads
    std::optional<std::pair<int16_t, bool>> reticle;  // none when the items did not run
    std::optional<uint8_t> item_byte;       // none when the items did not run
    std::optional<uint8_t> fade;            // the mission's fade request
    std::array<std::optional<audio::Sound>, 1> sounds{};  // the ambient request of the step's start

    MORVEK_FIELDS(lesson_cue, course_entered, new_lesson, lesson_flag, scenery, effects, reticle, item_byte, fade,
                  sounds)
    bool operator==(const Frame&) const = default;

    // The binary form after what `out` holds already.
    void append_to(std::vector<uint8_t>& out) const;
    // The binary form on its own; the same bytes as `append_to` an empty vector.
    std::vector<uint8_t> encode() const;
    // Reads a frame that takes all of `bytes`.
    static morvek_assets::Result<Frame> decode(std::span<const uint8_t> bytes);
};

}  // namespace morvek_core::morvek2::world::frame
