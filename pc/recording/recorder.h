// An open input recording: the header of a campaign attempt and its run
// lines, written through a buffered file.
#pragma once

#include <filesystem>

#include "assets/result.h"
#include "pc/recording/recording.h"

namespace morvek_pc::recording {

class Recorder {
public:
    // A new recording file in `folder` for the attempt.
    static morvek_assets::Result<Recorder> create(const std::filesystem::path& folder, const Start& start);
    // Writes what is buffered.
    morvek_assets::Status flush();
    // Flushes and closes the file.
    morvek_assets::Status finish();

private:
    Recorder() = default;
};

}  // namespace morvek_pc::recording
