// Input recordings written by the recorder: exact run lines, the header read
// back, a replay that retraces the live run, and every failure a message
// with the file keeping what it had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/recording/recorder.h"
#include "pc/session/replay.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::recording {
namespace {

namespace fs = std::filesystem;
using morvek_test::TempDir;


// Drives a recorder through create, push and finish inside temporary folders and compares the
// resulting file byte for byte with header text plus run lines. The start built here supplies the
// header and, in the replay test, the live game's options, seed and equipment, so both describe
// one attempt. Pushed updates gather in a run, and the thirtieth since the last write sends them
// to the file; finish writes what is left. Where creation should succeed, standard error is
// captured around it, because creation prints the file's path.
Start kit_start() {
    Start start;
    start.options.mission = morvek_test::MissionKit::kMission;
    start.options.layout = 2;
    start.seed = 0xC0FFEE;
    start.inventory = session::kDefaultEquipment;
    start.inventory[6] = 3;
    return start;
}

// The one file in a folder.
fs::path only_file(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    // An expectation rather than an assertion, since gtest's ASSERT macros return no value and
    // this function must return a path. An empty folder fails here and yields an empty path.
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files[0];
}

TEST(Recorder, WritesTheHeaderAndRunsOfAtMostThirty) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint16_t>> pushes;  // count, mask
        std::string runs;
    };
    // A run ends when the mask changes and also at every thirtieth update counted from the start,
    // not from the run's own beginning. In the fourth case 10 updates of a0f0 leave room for 20 of
    // 0008 before the flush, so the 25 pushed split into 20 and 5.
    const std::vector<Case> cases = {
        {"held 75 updates", {{75, 0x1000}}, "30 1000\n30 1000\n15 1000\n"},
        {"a single update", {{1, 0}}, "1 0000\n"},
        {"none", {}, ""},
        {"a change, then a flush inside the run", {{10, 0xA0F0}, {25, 0x0008}}, "10 a0f0\n20 0008\n5 0008\n"},
        {"alternating", {{1, 1}, {1, 2}, {2, 1}}, "1 0001\n1 0002\n2 0001\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        testing::internal::CaptureStderr();
        // Neither deep nor inputs exists yet, so create has to make the whole chain of folders.
        auto recorder = Recorder::create(dir / "deep/inputs", kit_start());
        // The capture ends before the assertion below can leave the test, because gtest allows one
        // standard error capture at a time.
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(recorder.ok()) << recorder.error();
        const fs::path file = only_file(dir / "deep/inputs");
        EXPECT_EQ(printed, "Recording: " + file.string() + "\n");
        const std::string name = file.filename().string();
        const std::string pid = "-" + std::to_string(getpid()) + ".inputs";
        EXPECT_TRUE(name.starts_with("mission" + std::to_string(morvek_test::MissionKit::kMission) + "-")) << name;
        EXPECT_TRUE(name.ends_with(pid)) << name;
        // Cuts out what lies between the first dash and the process id suffix. For
        // mission12-1700000000000000000-4321.inputs the size is 41, the dash is at 9 and the
        // suffix takes 12, leaving 41 - 9 - 1 - 12 = 19 digits.
        const std::string clock = name.substr(name.find('-') + 1, name.size() - name.find('-') - 1 - pid.size());
        EXPECT_GE(clock.size(), 19u) << "nanoseconds since 1970: " << clock;
        EXPECT_EQ(clock.find_first_not_of("0123456789"), std::string::npos) << clock;
        const std::string header = header_text(kit_start());
        EXPECT_EQ(morvek_test::read_text(file), header) << "the header is in the file at once";

        for (const auto& [count, mask] : c.pushes)
            for (uint32_t i = 0; i < count; ++i) ASSERT_TRUE(recorder->push(mask).ok());
        // Writes the run still held, such as the last 15 of 75 updates; with no pushes it must add
        // nothing after the header.
        ASSERT_TRUE(recorder->finish().ok());
        EXPECT_EQ(morvek_test::read_text(file), header + c.runs) << c.what;
    }
}

TEST(Recorder, HeaderForm) {
    Start start;
    start.options.mission = 0;
    start.options.layout = 0;
    start.options.character = 1;
    start.options.difficulty = morvek_core::ai::Difficulty::Hard;
    // The largest 32-bit value, which a signed conversion would print as -1.
    start.seed = 4294967295u;
    start.inventory = {255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 99};
    EXPECT_EQ(header_text(start),
              "# morvek-recording 1\n"
              "# options --character quira --mission training --layout random --difficulty hard --language english\n"
              "# seed 4294967295\n"
              "# inventory 255 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 99\n");

    // Read back: the same start, the unset language as English.
    for (const auto language : {std::optional<morvek_assets::script::Language>(),
                                std::optional(morvek_assets::script::Language::Italian)}) {
        start.options.language = language;
        // A run line follows the header, so parsing must accept a whole recording and not just its
        // opening lines.
        auto parsed = Start::parse(header_text(start) + "3 0001\n");
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        // Success and presence are separate: the result can be ok and still hold no start, so both
        // are checked before the double dereference.
        ASSERT_TRUE(parsed->has_value());
        Start expected = start;
        expected.options.language = language.value_or(morvek_assets::script::Language::English);
        EXPECT_EQ(**parsed, expected);
    }
}

// The recording of a live attempt replays to the live run's trace.
TEST(Recorder, ReplaysToTheLiveRun) {
    const auto assets = morvek_test::MissionKit().game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    const Start start = kit_start();
    // A separate copy goes to the load, so the inventory the recorder writes from start stays as
    // it was whatever the load does to its argument.
    session::Equipment equipment = start.inventory;
    auto live = start.options.load_equipped(*assets, start.seed, equipment);
    ASSERT_TRUE(live.ok()) << live.error();

    TempDir dir;
    testing::internal::CaptureStderr();
    auto recorder = Recorder::create(dir.path(), start);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(recorder.ok()) << recorder.error();
    std::string trace = std::string(session::kTraceHeader) + "\n";
    for (uint32_t tick = 0; tick < 600; ++tick) {
        // Walk forward, turn, attack now and then, stand still.
        const uint16_t mask = tick < 100 ? 0x1000 : tick < 160 ? 0x9000 : tick % 47 < 3 ? 0x0080 : tick < 400 ? 0x1000 : 0;
        ASSERT_TRUE(live->step(mask).ok()) << tick;
        trace += session::trace_row(*live, mask);
        ASSERT_TRUE(recorder->push(mask).ok());
    }
    ASSERT_TRUE(recorder->finish().ok());

    std::ostringstream replayed;
    session::Options command_line;  // not used: the recording supplies its own
    command_line.mission = 0;
    auto game = session::replay(*assets, command_line, only_file(dir.path()), false, replayed);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(replayed.str(), trace);
    // One header line and 600 rows; this guards against two equally short traces passing the
    // comparison.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 601);
}

TEST(Recorder, NeverReplacesAFile) {
    TempDir dir;
    const Start start = kit_start();
    testing::internal::CaptureStderr();
    // Passing the clock value directly makes the name predictable. The second call repeats
    // mission, clock and process id, so it must collide with this file.
    auto first = detail::create_at(dir.path(), start, 5);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first->push(0x40).ok());
    ASSERT_TRUE(first->finish().ok());
    const fs::path file = dir / ("mission" + std::to_string(start.options.mission) + "-5-" +
                                 std::to_string(getpid()) + ".inputs");
    const std::string kept = morvek_test::read_text(file);
    auto second = detail::create_at(dir.path(), start, 5);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), file.string() + ": File exists");
    EXPECT_EQ(morvek_test::read_text(file), kept);
    EXPECT_EQ(kept, header_text(start) + "1 0040\n");
}

TEST(Recorder, FolderThatCannotBeMade) {
    TempDir dir;
    morvek_test::write_text(dir / "plain", "not a folder");
    // A regular file stands where a parent folder is needed, so creation fails, and the message
    // names the folder asked for rather than the file in the way.
    const auto made = Recorder::create(dir / "plain/inputs", kit_start());
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), (dir / "plain/inputs").string() + ": Not a directory");
    if (geteuid() != 0) {  // the superuser writes anywhere
        fs::create_directories(dir / "locked");
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
        const auto refused = Recorder::create(dir / "locked/inputs", kit_start());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), (dir / "locked/inputs").string() + ": Permission denied");
        chmod((dir / "locked").c_str(), 0755);
    }
}

// A full device under the open file: the failure is returned at the flush
// and the file keeps its earlier lines.
TEST(Recorder, WriteFailureKeepsTheEarlierLines) {
    TempDir dir;
    testing::internal::CaptureStderr();
    auto recorder = Recorder::create(dir.path(), kit_start());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(recorder.ok()) << recorder.error();
    const fs::path file = only_file(dir.path());
    // Thirty updates complete a flush, so this run is in the real file before the descriptor is
    // swapped.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(recorder->push(0x0001).ok());
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // The recorder keeps its descriptor number, but that number now refers to a device whose
    // writes fail with a no-space error.
    ASSERT_GE(dup2(full, recorder->writer.descriptor()), 0);
    ::close(full);
    for (int i = 0; i < 29; ++i) ASSERT_TRUE(recorder->push(0x0002).ok()) << "buffered";
    const auto pushed = recorder->push(0x0002);
    ASSERT_FALSE(pushed.ok());
    EXPECT_EQ(pushed.error(), "No space left on device");
    // Sixty pushes have been made by now, so this value is not a running total of them.
    EXPECT_EQ(recorder->ticks, 30u) << "kept at a failed flush";
    EXPECT_FALSE(recorder->run.has_value()) << "the run left the recorder before the write";
    EXPECT_EQ(recorder->finish().error(), "No space left on device");
    // Reading by path still reaches the original file, because dup2 changed just the descriptor.
    EXPECT_EQ(morvek_test::read_text(file), header_text(kit_start()) + "30 0001\n");
}

}  // namespace
}  // namespace morvek_pc::recording
