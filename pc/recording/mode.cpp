/*
 * Holds at most one open Recorder and turns its failures into a printed line and a dropped
 * recorder, so callers never handle an error. With no recorder open, calls other than begin have
 * no effect.
 */
#include "pc/recording/mode.h"

#include "assets/format.h"

namespace morvek_pc::recording {

void Controller::begin(const Start& start) {
    // Without a folder this returns before finish(), so a recorder already open stays open.
    if (!folder) return;
    finish();
    morvek_assets::Result<Recorder> created = Recorder::create(*folder, start);
    if (created.ok())
        recorder = std::move(created).value();
    else
        stopped(created.error());
}

void Controller::push(uint16_t pad) {
    if (!recorder) return;
    if (const morvek_assets::Status pushed = recorder->push(pad); !pushed.ok()) stopped(pushed.error());
}

void Controller::flush() {
    if (!recorder) return;
    if (const morvek_assets::Status flushed = recorder->flush(); !flushed.ok()) stopped(flushed.error());
}

void Controller::finish() {
    if (!recorder) return;
    if (const morvek_assets::Status finished = recorder->finish(); !finished.ok()) {
        // stopped() has already dropped the recorder.
        stopped(finished.error());
        return;
    }
    recorder.reset();
}

void Controller::close() {
    // A failed flush drops the recorder itself; the reset below is then harmless.
    flush();
    recorder.reset();
}

void Controller::stop_for_edit(std::string& notice) {
    if (!recorder) return;
    finish();
    notice = "Recording ended before gameplay edit";
    if (print) print("Recording ended before gameplay edit; the saved prefix remains replayable.");
}

void Controller::stopped(const std::string& error) {
    if (print) print(morvek_assets::format("Recording stopped: {}", error));
    recorder.reset();
}

}  // namespace morvek_pc::recording
