// What a window gives every mode it hosts. A mode (rewind, the tile-mission
// editor and its playtests, Level Studio, the showcase, the benchmark, the
// hosted second game) keeps its own state in its own controller and reaches
// the window only through this: the notice line, the pause, audio and view
// brought in line with the mode's state, the pointer, the frame clock after a
// blocking dialog, the input recording, and which mode holds the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/result.h"

namespace morvek_pc::host::mode {

// The window's modes in the order they take the keyboard: the first active
// one gets every key; `Play` is the game with no other mode over it.
enum class Kind : uint8_t {
    Morvek2,
    Benchmark,
    TileMissions,
    Studio,
    Launcher,
    Randomizer,
    Rewind,
    Showcase,
    Play,
};

// A command's success worth telling the player: the text of the notice line
// ("Rewind paused · F3: resume"), as opposed to the error of a refusal.
struct Notice {
    std::string text;

    bool operator==(const Notice&) const = default;
};

// What a command that may refuse, or succeed with something to say, returns.
using Told = morvek_assets::Result<std::optional<Notice>>;

// The notice line's text of an outcome: the refusal, the success's notice,
// or none.
inline std::optional<std::string> notice_text(const morvek_assets::Status& outcome) {
    if (!outcome.ok()) return outcome.error();
    return std::nullopt;
}
inline std::optional<std::string> notice_text(const Told& outcome) {
    if (!outcome.ok()) return outcome.error();
    if (!outcome.value()) return std::nullopt;
    return outcome.value()->text;
}

// A command that only refuses, as one that may also tell.
inline Told told(morvek_assets::Status outcome) {
    if (!outcome.ok()) return std::move(outcome).take_error();
    return std::nullopt;
}

class Window {
public:
    // The notice line: shown over the game for a while, printed once.
    virtual void notice(std::string text) = 0;
    // Play halted with a diagnostic the player sees until F5 retries.
    virtual void halt(std::string text) = 0;
    // Pause, audio and the pointer's grab brought in line with every mode's
    // state (a mode calls it after changing what it holds).
    virtual void sync_pause() = 0;
    // The view refreshed from the current state.
    virtual void update_view() = 0;
    virtual void release_pointer() = 0;
    // After a blocking dialog: the time it stood open is no game time.
    virtual void reset_frame_clock() = 0;
    // The input recording flushed and closed, before a mode plays what a
    // replay of the recorded input could not reproduce.
    virtual void end_recording() = 0;
    // The mode that holds keys and frames now.
    virtual Kind active() const = 0;

protected:
    ~Window() = default;
};

}  // namespace morvek_pc::host::mode
