// What the native campaign's on-screen panels show and answer: the
// inspection readout, the prologue's skip button, the results notes and
// the death hold's continue button. Where a panel stands and which window
// holds it is the playback's; these draw into the current window at its
// cursor. The texts are functions of the playback, so they can be read
// without drawing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/morvek2/progress.h"
#include "pc/morvek2/native/campaign/action.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}

namespace morvek_pc::morvek2::native::campaign::panels {

inline constexpr std::string_view kKeys = "F1: settings · F3: pause · F4: step · Backspace: fast-forward cutscenes";
inline constexpr std::string_view kPaused = "PAUSED";
inline constexpr std::string_view kSkip = "Skip · Start / Circle";
inline constexpr std::string_view kContinue = "Continue · Enter / Confirm / Start";
inline constexpr std::string_view kNewBest = "New personal best";
// The host's message: red 255, green 128, blue 128, opaque.
inline constexpr std::array<uint8_t, 4> kMessageColour{255, 128, 128, 255};
// The readout's and the notes' frame: black at this alpha, this margin
// between the frame and its lines, in points.
inline constexpr uint8_t kFrameAlpha = 250;
inline constexpr float kFrameMargin = 2.0f;

// One label of a panel; no colour is the style's text colour.
struct Line {
    std::string text;
    std::optional<std::array<uint8_t, 4>> colour;

    Line(std::string text, std::optional<std::array<uint8_t, 4>> colour = std::nullopt)
        : text(std::move(text)), colour(colour) {}

    bool operator==(const Line&) const = default;
};

// The inspection readout, top to bottom: the current content's lines, the
// keys, "PAUSED" when `paused`, and `message` in kMessageColour when it is
// not empty.
std::vector<Line> readout(const Playback& playback, bool paused, std::string_view message);
// The notes before the results panel's buttons.
std::vector<Line> results_notes(const morvek_core::morvek2::progress::Results& results);
// What the continue button queues: `Continue` while a death hold waits,
// else by content: `Continue` on the title, the mission selection, the
// prologue, the equipment screen and the results, `Retry` on the two end
// panels, nothing on films, gameplay and the cutscene.
std::optional<Action> continue_action(const Playback& playback);

// How a framed panel's lines follow each other: one under another, or side
// by side on one row (as tall as a button, so a row beside the buttons
// adds nothing to their area's height).
enum class Flow { Down, Across };

// Drawn into the current window of `gui` at its cursor. `lines` in the
// framed panel (black at kFrameAlpha, kFrameMargin inside).
void framed(ImGuiContext& gui, const std::vector<Line>& lines, Flow flow = Flow::Down);
// The prologue's large skip button: `Continue` when clicked or activated
// from the keyboard.
std::optional<Action> skip(ImGuiContext& gui);
// The death hold's large continue button; when clicked or activated,
// `playback.action` becomes `continue_action(playback)`.
void continue_button(ImGuiContext& gui, Playback& playback);

}  // namespace morvek_pc::morvek2::native::campaign::panels
