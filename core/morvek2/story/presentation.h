// The screen layer of a story scene: fades, a colour overlay, the warp
// setting, seven timed portraits, a still picture, a caption and the camera
// roll. It runs the scene's timed commands as their frames come up and
// says each frame what to show and which effect commands to dispatch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/story/resources.h"

namespace morvek_core::morvek2::story::presentation {

inline constexpr size_t kPortraits = 7;
// A new scene opens behind an 8-frame fade-in.
inline constexpr int16_t kOpeningFade = 8;
// Where a hidden portrait jumps to: the start of its fade-out.
inline constexpr uint8_t kHiddenAge = 82;
inline constexpr uint8_t kPortraitLife = 90;

struct Fade {
    bool swap_blend = false;
    bool out = false;  // set: rises then holds; clear: falls then ends
    int16_t length = 1;
    int16_t age = 0;
    MORVEK_FIELDS(swap_blend, out, length, age)
    bool operator==(const Fade&) const = default;
};

struct Overlay {
    std::array<int16_t, 3> colour{};  // red, green, blue
    bool blend = false;
    uint8_t layer = 0;  // drawn at depth layer × 16
    MORVEK_FIELDS(colour, blend, layer)
    bool operator==(const Overlay&) const = default;
};

struct Warp {
    bool active = false;
    int32_t value = 0;
    MORVEK_FIELDS(active, value)
    bool operator==(const Warp&) const = default;
};

struct Portrait {
    std::array<int16_t, 2> position{};
    uint8_t age = 0;  // 0 hidden, 1 to 90 shown
    MORVEK_FIELDS(position, age)
    bool operator==(const Portrait&) const = default;
};

struct Picture {
    size_t index = 0;  // among the scene's pictures
    int16_t length = 0;
    int16_t remaining = 0;
    MORVEK_FIELDS(index, length, remaining)
    bool operator==(const Picture&) const = default;
};

struct Caption {
    size_t command = 0;  // the caption command whose text shows
    int16_t remaining = 0;
    MORVEK_FIELDS(command, remaining)
    bool operator==(const Caption&) const = default;
};

// A portrait as shown this frame.
struct ShownPortrait {
    size_t slot = 0;
    Portrait portrait{};
    uint8_t opacity = 0;
    MORVEK_FIELDS(slot, portrait, opacity)
    bool operator==(const ShownPortrait&) const = default;
};

struct ShownPicture {
    size_t picture = 0;
    int16_t opacity = 0;  // 0 to 128
    MORVEK_FIELDS(picture, opacity)
    bool operator==(const ShownPicture&) const = default;
};

struct PresentationFrame {
    std::vector<Overlay> overlays{};  // in drawing order
    std::vector<ShownPortrait> portraits{};
    std::optional<ShownPicture> picture{};
    std::optional<size_t> caption{};
    std::vector<size_t> effects{};  // effect commands that ran, in command order
    int16_t letterbox = 0;          // set by the scene's ending

    MORVEK_FIELDS(overlays, portraits, picture, caption, effects, letterbox)
    bool operator==(const PresentationFrame&) const = default;
};

struct Presentation {
    size_t cursor = 0;  // next timed command
    std::optional<Fade> fade{Fade{false, false, kOpeningFade, 0}};
    std::optional<Overlay> overlay{};
    std::optional<Warp> warp{};
    std::array<Portrait, kPortraits> portraits{};
    std::optional<Picture> picture{};
    std::optional<Caption> caption{};
    int16_t roll = 0;
    uint8_t style = 1;

    MORVEK_FIELDS(cursor, fade, overlay, warp, portraits, picture, caption, roll, style)
    bool operator==(const Presentation&) const = default;

    // A new scene's: covered, fading in over 8 frames, style 1.
    static Presentation create() { return {}; }

    // Runs this frame's commands and advances every timer; without
    // `animate` the timers move but nothing is shown.
    PresentationFrame update(const morvek_assets::morvek2::story::resources::Resources& resources, int16_t frame,
                             bool animate);
};

}  // namespace morvek_core::morvek2::story::presentation
