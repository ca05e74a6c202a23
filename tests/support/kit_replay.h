// The mission kit as a disc on the file system, for runs of the built
// program: the image with its CUE sheet, the supported-build profile that
// verifies it and a sample input file. The kit_disc tool writes the same
// files for runs from a shell.
//
//     const KitReplayFiles files = write_kit_replay(temp.path());
//     ProfiledProgram program(files.profile_json);
//     run({program.path(), "replay", files.cue, files.inputs, "--mission", "3"});
#pragma once

#include <filesystem>
#include <string>

namespace morvek_test {

// Pad runs of a short walk through the full-cast mission: forward, a turn,
// a jump, an attack, a rest.
extern const char* const kKitSampleInputs;

// Pad runs of 3,000 updates through the full-cast mission, every button
// family in turn: the fixed input of the trace-digest check.
extern const char* const kKitTraceInputs;

struct KitReplayFiles {
    std::filesystem::path cue;      // "dravel.cue", naming "dravel.bin"
    std::filesystem::path profile;  // "supported-build.json"
    std::filesystem::path inputs;   // "run.txt"
    std::filesystem::path trace_inputs;  // "trace.txt", kKitTraceInputs
    std::string profile_json;
};

// Writes the full-cast kit's disc (Mode 2), its profile and both input
// files into the folder. With `movies` the disc also holds the opening and
// the training introduction, three short endings (flat pictures over XA
// tunes, the first hero's ending silent with `silent_ending`) and the
// training's English captions.
KitReplayFiles write_kit_replay(const std::filesystem::path& folder, bool movies = false, bool silent_ending = false);

}  // namespace morvek_test
