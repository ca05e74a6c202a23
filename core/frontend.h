// The main game's title screen and movie captions as the console runs them:
// tick by tick state machines that report this tick's sounds and captions and
// leave drawing and playback to the application's front end.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/frontend/movie.h"

namespace morvek_core::frontend {

using morvek_assets::frontend::CaptionCommand;

// The title: an intro timeline of animation timers that ends in a menu of
// four entries, which fades out after 100 seconds without a press.
struct Title {
    static constexpr uint32_t kNotStarted = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t kEntries = 4;
    enum Timer : size_t { A, B, C, D, E, F, G, kTimers };
    static constexpr int16_t kMenu = -1;
    static constexpr int16_t kFadingOut = -2;

    bool menu = false;  // intro finished or skipped
    uint32_t cursor = 0;
    uint32_t frame = 0;  // ticks since the start or the last navigation
    std::array<uint32_t, kTimers> timers = {kNotStarted, kNotStarted, kNotStarted, kNotStarted,
                                            kNotStarted, kNotStarted, kNotStarted};
    uint32_t angle = 0;  // the turning element, 4096ths of a turn
    int32_t speed = 50;
    int32_t fade = 128;  // 128 fully faded out, below 0 darker
    int16_t state = 0;   // timeline 0 to 10, kMenu, kFadingOut
    bool faded = false;  // a fade-out has reached its end

    bool operator==(const Title&) const = default;
    MORVEK_FIELDS(menu, cursor, frame, timers, angle, speed, fade, state, faded)

    // A title started at its menu, as if the intro had been skipped.
    static Title at_menu();
    // One tick; the sounds it starts.
    std::vector<int16_t> tick();
    // A direction press: moves the cursor in the menu, skips the intro.
    // Whether anything changed (always true outside the menu).
    bool navigate(int32_t step);

private:
    void skip_intro();
};

// A movie's captions, followed in step with its frame number.
struct Captions {
    morvek_assets::Bytes text;  // the caption text now shown
    std::vector<CaptionCommand> commands;
    uint64_t position = 0;  // the next command

    bool operator==(const Captions&) const = default;
    MORVEK_FIELDS(text, commands, position)

    static Captions make(std::vector<CaptionCommand> commands);
    // Runs the commands up to this movie frame's wait and returns the
    // effect cues met on the way, in order.
    std::vector<uint16_t> frame(uint32_t movie_frame);
};

}  // namespace morvek_core::frontend
