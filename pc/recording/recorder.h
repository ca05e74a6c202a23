// An open input recording: the header of a campaign attempt and its run
// lines, written through a buffered file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/result.h"
#include "pc/recording/recording.h"

namespace morvek_pc::recording {

class Recorder {
public:
    // A new recording file in `folder` for the attempt.
    static morvek_assets::Result<Recorder> create(const std::filesystem::path& folder, const Start& start);
    // One update's pad: extends the current run or writes it and starts
    // another; flushes every 30 updates.
    morvek_assets::Status push(uint16_t pad);
    // Writes what is buffered.
    morvek_assets::Status flush();
    // Flushes and closes the file.
    morvek_assets::Status finish();

private:
    Recorder() = default;
};

}  // namespace morvek_pc::recording
