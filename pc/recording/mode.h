// The input recording of a graphical run (--record) as a mode of its window:
// begun when a campaign mission starts from its shop, flushed at pauses,
// finished when play changes into something a replay of the recorded input
// could not reproduce. A write error ends the recording, never the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/recording/recorder.h"

namespace morvek_pc::recording {

class Controller {
public:
    // Where a mission's recording is made; none records nothing.
    std::optional<std::filesystem::path> folder;
    std::optional<Recorder> recorder;
    // Where an ended recording's line goes (standard error in the program).
    std::function<void(std::string_view)> print;

    bool active() const { return recorder.has_value(); }
    // A new recording from `start`, the one before it finished first.
    void begin(const Start& start);
    // The coming update's pad.
    void push(uint16_t pad);
    void flush();
    // Flushed and closed with its pending run written.
    void finish();
    // Flushed and put down where it stands (the second game, the quick
    // launcher and the program's end take the window from it).
    void close();
    // A gameplay edit ends the recording; the saved prefix stays
    // replayable. `notice` (the status line) says so when one ended.
    void stop_for_edit(std::string& notice);

private:
    void stopped(const std::string& error);
};

}  // namespace morvek_pc::recording
