// The second game's introduction (a title card, then narration lines that
// scroll up the screen) and its prologue (scrolling text columns), frame by
// frame. The native front end draws the lines and fade levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"

namespace morvek_core::morvek2::introduction {

inline constexpr size_t kNarrationLines = 16;
inline constexpr size_t kPrologueLines = 20;
// A prologue line's counter while the line is not shown.
inline constexpr int16_t kHidden = -32768;
// Select together with Start: skips the whole introduction.
inline constexpr uint16_t kSkipPad = 0x0009;

// One line on screen this frame.
struct Line {
    size_t line = 0;
    int16_t offset = 0;  // vertical
    uint8_t alpha = 0;

    MORVEK_FIELDS(line, offset, alpha)
    bool operator==(const Line&) const = default;
};

enum class Phase : uint8_t { Title, Narration, Finished };
MORVEK_ENUM_NAMES(Phase, "Title", "Narration", "Finished")

struct Introduction {
    std::vector<Line> lines;
    int16_t fade_level = 0;
    bool title_visible = false;
    std::array<int16_t, kNarrationLines> counters{};  // 0 = not running
    int32_t frames = 0;     // narration frames
    int16_t countdown = 0;  // the title card's time; negative once it fades out
    int16_t fade = 0;       // > 0 fading in, < 0 fading out
    uint16_t previous = 0;
    bool skipped = false;   // left with Select and Start
    bool has_narration = false;
    bool interrupted = false;  // the title card was cut short
    Phase phase = Phase::Title;

    MORVEK_FIELDS(lines, fade_level, title_visible, counters, frames, countdown, fade, previous, skipped,
                  has_narration, interrupted, phase)
    bool operator==(const Introduction&) const = default;

    // The screen as it opens: the title card's time and the narration's
    // fade-in as the screen sets them.
    static Introduction make(int16_t countdown, int16_t fade, bool has_narration);

    void step(uint16_t pad, bool narration_done);
};

struct Prologue {
    std::vector<Line> lines;
    int16_t fade_level = 0;
    std::array<int16_t, kPrologueLines> counters = hidden();
    uint32_t frames = 0;
    int16_t fade = 0;  // 0, or the running fade-out
    uint16_t previous = 0;
    bool done = false;

    MORVEK_FIELDS(lines, fade_level, counters, frames, fade, previous, done)
    bool operator==(const Prologue&) const = default;

    void step(uint16_t pad, bool skip);

    static constexpr std::array<int16_t, kPrologueLines> hidden() {
        std::array<int16_t, kPrologueLines> counters{};
        counters.fill(kHidden);
        return counters;
    }
};

}  // namespace morvek_core::morvek2::introduction
