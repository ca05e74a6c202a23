// Every user file that matters, written by its own writer in a child
// process that is killed with SIGKILL at many points of its writes: what
// the file's own reader then gives is the old content or the new, never a
// third. MORVEK_KILL_ROUNDS sets the kills per file (bench/crash_consistency
// runs many); the suite runs a few.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/sha256.h"
#include "assets/trial/mission.h"
#include "core/morvek2/progress.h"
#include "core/progress/save.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/campaign_saves/main_progress.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/level_editor/store.h"
#include "pc/recording/recorder.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/session/replay.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"
#include "pc/trial/library.h"
#include "pc/window/savestate/state.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/rewind_frames.h"
#include "tests/support/studio_project.h"
#include "tests/support/test_paths.h"

namespace morvek_pc {
namespace {

namespace fs = std::filesystem;
namespace codec = morvek_assets::codec;
using morvek_assets::Status;

int rounds() {
    // Unset, zero, negative and non-numeric values all give the default, because atoi returns 0
    // for text that holds no number.
    const char* value = std::getenv("MORVEK_KILL_ROUNDS");
    const int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : 8;
}

// Turns a reader's result into one text that can be compared. Failures start with "error: ", which
// the test looks for, so a form should not produce that prefix itself. The second parameter plays
// no part in deducing R, which lets callers pass generic lambdas.
template <class R>
std::string answer(const R& read, const std::function<std::string(const typename R::value_type&)>& form) {
    return read.ok() ? form(read.value()) : "error: " + read.error();
}

std::string digest(morvek_assets::ByteSpan bytes) { return morvek_assets::sha256::hex_digest(bytes); }

// Runs `work` in a child that writes until it is killed, at a later point
// of its writes each round; calls `check` after each kill.
void kill_while(const std::function<void(int)>& work, const std::function<void(int)>& check) {
    const int n = rounds();
    for (int round = 0; round < n; ++round) {
        // The child writes one byte here once it is set up, so the delay before the kill counts
        // from that moment and not from the fork.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child loops without end; should the test process die first, the kernel kills the
            // child too instead of leaving it writing.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The progress writer names each file it saves.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            close(ready[0]);
            (void)!::write(ready[1], "x", 1);
            close(ready[1]);
            // Work is called again and again, so a kill can also fall between two writes or at the
            // start of one. The loop has no exit of its own: a child that stops by itself has
            // called _exit inside its work.
            for (;;) work(round);
        }
        // The parent must drop its own writing end. Otherwise the read below would wait forever if
        // the child died before sending its byte, as the pipe would never reach its end.
        close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        close(ready[0]);
        // From at once to about 9 ms in, in steps that do not repeat a
        // write's period.
        usleep(useconds_t((round * 1237) % 9000));
        // The delays of the first eight rounds run from 0 to 8,659 microseconds in steps of 1,237;
        // round 8 wraps round to 896, so longer runs fill in the points between.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so nothing is still writing when the check reads the
        // file, and no zombie is left behind.
        waitpid(child, &status, 0);
        // A child that left through _exit or crashed would have tested nothing, so anything but
        // death by this signal fails. The assertion returns from this function alone: the
        // remaining rounds are dropped, and the caller goes on.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
        check(round);
    }
}

// A file written whole: its writer of two versions and its reader's answer.
struct Whole {
    const char* what;
    const char* name;
    // Version 0 is the old content and version 1 the new. The two must read back differently, or
    // no check could tell them apart.
    std::function<Status(const fs::path&, int version)> write;
    // Gives the content as text, or a text starting with "error: " when the file's reader refuses
    // it.
    std::function<std::string(const fs::path&)> read;
};

morvek_core::progress::save::Save progress_save(int version) {
    morvek_core::progress::save::Save save;
    // Version 0 gives 1 and version 1 gives 99,992. The mission and its progress change along with
    // it, so a mixture of the two saves would match neither digest.
    save.rng = 1 + uint32_t(version) * 99991;
    save.mission = uint8_t(version * 4);
    save.progress.mission_progress[0] = int16_t(version * 7);
    return save;
}

morvek_core::morvek2::progress::Progress second_progress(int version) {
    morvek_core::morvek2::progress::Progress p;
    // Version 0 is locked with a score of 0, version 1 is unlocked with 12,345.
    p.brennomar_unlocked = version == 1;
    p.records[1][0].score = uint32_t(version * 12345);
    return p;
}

level_editor::store::Library studio_library(int version) {
    level_editor::store::Library library;
    // Both versions hold the same two projects; they differ in the draft's title and in the record
    // name.
    library.projects = {morvek_test::studio::tile_project(), morvek_test::studio::full_tile_project()};
    library.draft = morvek_test::studio::tile_project();
    library.draft->mission.title = version == 0 ? "Old keep" : "New keep";
    library.record_name = version == 0 ? "Player" : "Ildra";
    return library;
}

trial::library::Library tile_library(int version) {
    namespace mission = morvek_assets::trial::mission;
    trial::library::Library library;
    // Version 0 holds one mission and version 1 two copies of it, so the file's length changes as
    // well as the record name.
    for (int i = 0; i <= version; ++i)
        library.missions.push_back(mission::Mission::create(0, mission::Objective::ReachLord, 140).value().encode().value());
    library.draft = library.missions.back();
    library.record_name = version == 0 ? "Player" : "Ildra";
    return library;
}

window::savestate::LiveState kit_state(int version) {
    // The state refers to the shared kit instead of owning one, so the kit has to outlive it. The
    // other values are given by position and must follow the order of the struct's fields.
    window::savestate::LiveState s{
        std::cref(morvek_test::MissionKit::shared()), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    s.options.mission = 3;
    // Seed and volume are the two values read back: 77 and 40 for version 0, 78 and 41 for version
    // 1.
    s.starting_seed = 77 + uint32_t(version);
    s.settings.volume = uint16_t(40 + version);
    return s;
}

rewind::History rewind_history(int version) {
    rewind::History h;
    // The same eight frames in both versions, with a size argument of 4,096 or 4,608.
    morvek_test::push_frames(h, {1, 2, 3, 4, 5, 6, 7, 8}, 4096 + size_t(version) * 512);
    return h;
}

// One row for each file: its label, its name in the temporary folder, a writer and a reader. A new
// row needs two versions that read back differently and a reader that reports failure through the
// "error: " prefix.
std::vector<Whole> whole_files() {
    using storage::atomic_write;
    return {
        {"main-game progress", "progress.sav",
         [](const fs::path& p, int v) { return storage::Storage{p}.write(progress_save(v)); },
         [](const fs::path& p) {
             return answer(storage::Storage{p}.load(), [](const auto& save) {
                 // A load can succeed and still hold no save. That gives "none", which is neither
                 // version's digest and so counts as a failure after a kill.
                 return save ? digest(save->encode()) : std::string("none");
             });
         }},
        {"second-game progress", "morvek2.json",
         [](const fs::path& p, int v) { return morvek2::native::save::SaveFile{p}.write(second_progress(v)); },
         [](const fs::path& p) {
             return answer(morvek2::native::save::SaveFile{p}.load(),
                           [](const auto& progress) { return codec::to_json_text(progress); });
         }},
        {"campaign slots", "progress.sav",
         [](const fs::path& p, int v) -> Status {
             // This writer reads the file before it stores, so each write also needs whatever the
             // last kill left to be loadable. On the very first write there is no file yet, and
             // the load has to succeed all the same.
             campaign_saves::Catalog catalog = MORVEK_TRY(campaign_saves::Catalog::load(p));
             campaign_saves::Index index;
             // Above both slot numbers in use, 1 and 2, and the same in either version.
             index.next = 3;
             index.slots.push_back({1, v == 0 ? "Dawn" : "Dusk"});
             if (v == 1) index.slots.push_back({2, "Second"});
             index.active = uint64_t(v);
             return catalog.store(index);
         },
         [](const fs::path& p) {
             return answer(campaign_saves::Catalog::load(p),
                           [](const auto& catalog) { return codec::to_json_text(catalog.index); });
         }},
        {"settings", "settings.json",
         [](const fs::path& p, int v) -> Status {
             settings::Settings s;
             s.volume = uint16_t(v == 0 ? 100 : 35);
             s.show_fps = v == 1;
             (void)MORVEK_TRY(settings::store::Store(p).write(s));
             return {};
         },
         [](const fs::path& p) {
             settings::store::Store store(p);
             return answer(store.load(), [](const auto& s) { return codec::to_json_text(s); });
         }},
        {"studio library and draft", "level-studio.json",
         [libraries = std::make_shared<std::array<level_editor::store::Library, 2>>(
              std::array{studio_library(0), studio_library(1)})](const fs::path& p, int v) {
             // Both libraries are built once, when the table is made, and shared by pointer, so a
             // child goes straight to writing instead of building projects first.
             return (*libraries)[size_t(v)].write(p);
         },
         [](const fs::path& p) {
             return answer(level_editor::store::Library::load(p),
                           [](const auto& l) { return codec::compact(codec::to_json(l)); });
         }},
        {"tile-mission library", "trials.json", [](const fs::path& p, int v) { return tile_library(v).write(p); },
         [](const fs::path& p) {
             return answer(trial::library::Library::load(p), [](const auto& l) { return codec::to_json_text(l); });
         }},
        {"save state", "slot-1.mstate",
         [](const fs::path& p, int v) -> Status {
             const auto bytes = MORVEK_TRY(savestate::encode(kit_state(v)));
             return atomic_write(p, bytes);
         },
         [](const fs::path& p) -> std::string {
             const auto bytes = savestate::read(p);
             if (!bytes.ok()) return "error: " + bytes.error();
             return answer(savestate::decode<window::savestate::State>(*bytes), [](const auto& state) {
                 // Gives "77 40" or "78 41". Decoding has to get through the whole state before
                 // these two can be read.
                 return std::to_string(state.starting_seed) + " " + std::to_string(state.settings.volume);
             });
         }},
        {"rewind export", "export.mreplay",
         [](const fs::path& p, int v) -> Status {
             rewind::History h = rewind_history(v);
             // The middle text travels with the export and comes back on import, which tells the
             // versions apart. The "kit" given here is the same one the reader passes to
             // import_for.
             const auto bytes = MORVEK_TRY(h.export_for({2, 8}, v == 0 ? "{\"v\":0}" : "{\"v\":1}", "kit"));
             return atomic_write(p, bytes);
         },
         [](const fs::path& p) -> std::string {
             // Reads with a limit of 64 MiB, far above what eight such small frames need.
             const auto bytes = storage::read(p, 64 << 20);
             if (!bytes.ok()) return "error: " + bytes.error();
             return answer(rewind::History::import_for(*bytes, "kit"), [](const auto& imported) {
                 return imported.second + " " + std::to_string(imported.first.entries.size());
             });
         }},
    };
}

TEST(CrashConsistency, AKilledWriterLeavesEachWholeUserFileOldOrNew) {
    for (const Whole& file : whole_files()) {
        SCOPED_TRACE(file.what);
        morvek_test::TempDir dir;
        const fs::path target = dir / file.name;
        // The new version goes first and the old one second, so both answers are known and the
        // file holds the old content when the first child starts.
        ASSERT_TRUE(file.write(target, 1).ok());
        const std::string fresh = file.read(target);
        ASSERT_TRUE(file.write(target, 0).ok());
        const std::string old = file.read(target);
        ASSERT_FALSE(old.starts_with("error: ")) << old;
        ASSERT_FALSE(fresh.starts_with("error: ")) << fresh;
        // Equal answers would let the check below pass whatever the writer did.
        ASSERT_NE(old, fresh);
        // Flipped before use, so a child writes 0, 1, 0 and so on. After the fork it flips its own
        // copy; the parent's stays 1, and every round begins with version 0 again.
        int version = 1;
        kill_while([&](int) { (void)file.write(target, version ^= 1); },
                   [&](int round) {
                       // The folder is kept between rounds, so the next child starts from
                       // whichever version this kill left, along with anything else the writer had
                       // put there.
                       const std::string got = file.read(target);
                       EXPECT_TRUE(got == old || got == fresh) << "round " << round << ": " << got.substr(0, 300);
                   });
    }
}

// A recording grows while it is played: after a kill it reads as the runs
// written so far, each whole, never a cut run.
TEST(CrashConsistency, AKilledRecorderLeavesWholeRunsOfItsInputs) {
    recording::Start start;
    start.options.mission = 2;
    start.seed = 4321;
    // Runs of two updates, so each flush of 30 updates writes 15 lines.
    const auto pad = [](uint64_t update) { return uint16_t(((update / 2) * 0x1111) & 0xFFFF); };
    morvek_test::TempDir dir;
    kill_while(
        [&](int round) {
            // A folder for each round, so the check finds this child's recording and none from
            // earlier kills.
            auto recorder = recording::Recorder::create(dir / std::to_string(round), start);
            // _exit ends the child without running the test program's own exit handlers. The codes
            // are never read as such: the parent fails the round because no signal ended the
            // child.
            if (!recorder.ok()) _exit(3);
            for (uint64_t u = 0;; ++u)
                if (!recorder->push(pad(u)).ok()) _exit(4);
        },
        [&](int round) {
            const std::vector<std::string> names = morvek_test::folder_names(dir / std::to_string(round));
            // Killed before the file was made: nothing was recorded.
            if (names.empty()) return;
            ASSERT_EQ(names.size(), 1u);
            const std::string text = morvek_test::read_text(dir / std::to_string(round) / names[0]);
            // Killed before its header reached it: an empty file.
            if (text.empty()) return;
            const auto read = recording::Start::parse(text);
            ASSERT_TRUE(read.ok()) << read.error();
            // The header is whole: the recorder writes its options resolved,
            // so the mission and the seed are what it was given.
            ASSERT_TRUE(read->has_value()) << text.substr(0, 200);
            EXPECT_EQ((*read)->options.mission, start.options.mission);
            EXPECT_EQ((*read)->seed, start.seed);
            // The kill may have cut the last line in the middle. It is taken off first, so any
            // error in parsing means damage inside the finished lines.
            const auto runs = session::parse_inputs(recording::whole_lines(text));
            ASSERT_TRUE(runs.ok()) << "round " << round << ": " << runs.error();
            for (size_t i = 0; i < runs->size(); ++i) {
                EXPECT_EQ((*runs)[i].ticks, 2u) << "round " << round << ", run " << i;
                // Run i covers updates 2i and 2i + 1, so run 3 must hold 0x3333, and run 16 wraps
                // to 0x1110. Neighbouring masks differ, so runs never merge, and a lost or
                // repeated run shows as a wrong mask from there on.
                EXPECT_EQ((*runs)[i].buttons, pad(i * 2)) << "round " << round << ", run " << i;
            }
        });
}

// What the replay reads of a recording: its lines up to the last line feed.
TEST(CrashConsistency, ARecordingsCutLastLineIsNotPlayed) {
    const std::string header = recording::header_text(recording::Start{});
    struct Case {
        const char* what;
        std::string text;
        std::string whole;
    };
    // A cut count such as "3" could pass for the start of a valid run, so the line feed decides
    // and not the look of the text. The last row also needs the header to end with a line feed of
    // its own.
    const Case cases[] = {
        {"whole lines", header + "12 00f0\n", header + "12 00f0\n"},
        {"a cut mask", header + "12 00f0\n3 00", header + "12 00f0\n"},
        {"a cut count", header + "12 00f0\n3", header + "12 00f0\n"},
        {"nothing after the header", header, header},
    };
    for (const Case& c : cases) EXPECT_EQ(recording::whole_lines(c.text), c.whole) << c.what;
}

}  // namespace
}  // namespace morvek_pc
