// kit_disc OUT_DIR: writes the mission kit's disc (with the opening and the
// training introduction) as dravel.cue and dravel.bin, the
// supported-build.json that verifies it, a sample input file run.txt and the
// trace-digest input trace.txt, for replays from a shell:
//
//     kit_disc /tmp/kit
//     mkdir -p build/release/bin/data && cp /tmp/kit/supported-build.json build/release/bin/data/
//     build/release/bin/morvek-pc replay /tmp/kit/dravel.cue /tmp/kit/run.txt --mission 3
//     build/release/bin/morvek-pc replay /tmp/kit/dravel.cue /tmp/kit/trace.txt --mission 3 | sha256sum
//
// OUT_DIR is made when missing; an existing folder must be empty or hold
// only what an earlier run wrote.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/kit_replay.h"

namespace {

constexpr const char* kUsage =
    "usage: kit_disc OUT_DIR\n"
    "Writes the synthetic mission kit's disc (dravel.cue, dravel.bin), the supported-build.json that verifies\n"
    "it, a sample input file (run.txt) and the trace-digest input (trace.txt) into OUT_DIR, made when\n"
    "missing. An existing OUT_DIR must be empty or hold only these files.\n";

const std::set<std::string> kWritten = {"dravel.cue", "dravel.bin", "supported-build.json", "run.txt", "trace.txt"};

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc == 2 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || first.empty() || first.starts_with('-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        if (!std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "%s: not a folder\n", folder.string().c_str());
            return 1;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (!kWritten.contains(entry.path().filename().string())) {
                std::fprintf(stderr, "%s: the folder holds other files (%s); give an empty or new folder\n",
                             folder.string().c_str(), entry.path().filename().string().c_str());
                return 1;
            }
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }
    const auto files = morvek_test::write_kit_replay(folder, true);
    std::printf("%s\n%s\n%s\n%s\n", files.cue.string().c_str(), files.profile.string().c_str(),
                files.inputs.string().c_str(), files.trace_inputs.string().c_str());
    return 0;
}
