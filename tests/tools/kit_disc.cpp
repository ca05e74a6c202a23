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
// kit_disc --morvek2 OUT_DIR writes the second game's kit instead: its disc
// as morvek2.cue and morvek2.bin, the morvek2-supported-build.json that
// verifies it and fight.txt, an input that wins sequence 28 by a fight:
//
//     kit_disc --morvek2 /tmp/kit2
//     mkdir -p build/release/bin/data && cp /tmp/kit2/morvek2-supported-build.json build/release/bin/data/
//     xvfb-run -a scripts/run play-m2-jp /tmp/kit2/morvek2.cue --sequence 28
//     build/release/bin/morvek-pc replay-m2 /tmp/kit2/morvek2.cue /tmp/kit2/fight.txt --sequence 28
//     build/release/bin/morvek-pc render-m2-jp /tmp/kit2/morvek2.cue /tmp/kit2/frame.png --sequence 9
//
// OUT_DIR is made when missing; an existing folder must be empty or hold
// only what earlier runs wrote: the two kits' files have names of their
// own, so both kits may share one folder, as scripts/play-kit2 reads them.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/kit_replay.h"
#include "tests/support/morvek2_kit.h"

namespace {

constexpr const char* kUsage =
    "usage: kit_disc [--morvek2 | --morvek2-sandbox] OUT_DIR\n"
    "Writes the synthetic mission kit's disc (dravel.cue, dravel.bin), the supported-build.json that verifies\n"
    "it, a sample input file (run.txt) and the trace-digest input (trace.txt) into OUT_DIR, made when\n"
    "missing. An existing OUT_DIR must be empty or hold only the kits' files: both kits may share one.\n"
    "With --morvek2 it writes the second game's kit instead: morvek2.cue, morvek2.bin, the\n"
    "morvek2-supported-build.json that verifies them and fight.txt, an input that wins sequence 28 by a\n"
    "fight. To play it:\n"
    "    mkdir -p build/release/bin/data && cp OUT_DIR/morvek2-supported-build.json build/release/bin/data/\n"
    "    xvfb-run -a scripts/run play-m2-jp OUT_DIR/morvek2.cue --sequence 28\n"
    "    build/release/bin/morvek-pc replay-m2 OUT_DIR/morvek2.cue OUT_DIR/fight.txt --sequence 28\n"
    "    build/release/bin/morvek-pc render-m2-jp OUT_DIR/morvek2.cue frame.png --sequence 9\n"
    "With --morvek2-sandbox it writes, under the same names, a second-game disc of two maps for the\n"
    "main game's sandbox (map 4 bare, map 5 with sequence 12 and four actors):\n"
    "    build/release/bin/morvek-pc render-m2 dravel.cue OUT_DIR/morvek2.cue frame.png --sequence 12\n";

const std::set<std::string> kWritten = {"dravel.cue", "dravel.bin", "supported-build.json", "run.txt", "trace.txt"};
const std::set<std::string> kMorvek2Written = {"morvek2.cue", "morvek2.bin", "morvek2-supported-build.json",
                                                 "fight.txt"};

}  // namespace

int main(int argc, char** argv) {
    const bool sandbox = argc == 3 && std::string_view(argv[1]) == "--morvek2-sandbox";
    const bool morvek2 = sandbox || (argc == 3 && std::string_view(argv[1]) == "--morvek2");
    const int expected = morvek2 ? 3 : 2;
    const std::string_view first = argc == expected ? argv[expected - 1] : "";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != expected || first.empty() || first.starts_with('-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[expected - 1];
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        if (!std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "%s: not a folder\n", folder.string().c_str());
            return 1;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (const std::string name = entry.path().filename().string();
                !kWritten.contains(name) && !kMorvek2Written.contains(name)) {
                std::fprintf(stderr, "%s: the folder holds other files (%s); give an empty or new folder\n",
                             folder.string().c_str(), name.c_str());
                return 1;
            }
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }
    if (morvek2) {
        const auto files = sandbox ? morvek_test::write_morvek2_sandbox(folder) : morvek_test::write_morvek2_kit(folder);
        std::printf("%s\n%s\n", files.cue.string().c_str(), files.profile.string().c_str());
        if (!files.fight.empty()) std::printf("%s\n", files.fight.string().c_str());
        return 0;
    }
    const auto files = morvek_test::write_kit_replay(folder, true);
    std::printf("%s\n%s\n%s\n%s\n", files.cue.string().c_str(), files.profile.string().c_str(),
                files.inputs.string().c_str(), files.trace_inputs.string().c_str());
    return 0;
}
