// kit_disc OUT_DIR: writes the mission kit's disc as dravel.cue and
// dravel.bin, the supported-build.json that verifies it, a sample input file
// run.txt and the trace-digest input trace.txt, for replays from a shell:
//
//     kit_disc /tmp/kit
//     mkdir -p data && cp /tmp/kit/supported-build.json data/   # beside morvek-pc
//     morvek-pc replay /tmp/kit/dravel.cue /tmp/kit/run.txt --mission 3
//     morvek-pc replay /tmp/kit/dravel.cue /tmp/kit/trace.txt --mission 3 | sha256sum
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/support/kit_replay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_disc OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }
    const auto files = morvek_test::write_kit_replay(folder);
    std::printf("%s\n%s\n%s\n%s\n", files.cue.string().c_str(), files.profile.string().c_str(),
                files.inputs.string().c_str(), files.trace_inputs.string().c_str());
    return 0;
}
