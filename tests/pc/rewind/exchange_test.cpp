// A rewind recording to a file and back, the part both games share: the
// interval, the proposed name, a cancelled dialog, the written file read
// again, and refused files; the same as jobs beside the window, cancelled
// or not.
#include "pc/rewind/exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/cli.h"
#include "pc/startup/dialogs.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::rewind::exchange {
namespace {

// Carries the two things build_label() reads, the format name and a string build.revision, so a
// recording holding it is accepted and shown as build abc123.
constexpr const char* kReport = R"({"format":"morvek-diagnostic-report","build":{"revision":"abc123"}})";
constexpr std::string_view kIdentity = "disc-a";

// Builds the export request the tests share. The report is a callback, so a test can count through
// asked how often it is fetched; the pointer is copied into the lambda, so the int must outlive
// the Export.
Export request(int* asked = nullptr) {
    Export made;
    made.stem = "game-rewind";
    made.identity = kIdentity;
    made.report = [asked]() -> morvek_assets::Result<std::string> {
        if (asked) ++*asked;
        return std::string(kReport);
    };
    return made;
}

// The history holds ticks 3 to 6. A mark of {4, 5} is kept as it is, {0, 99} is clamped to {3, 6},
// and an empty history gives no interval at all instead of an empty one.
TEST(RewindExchange, TheIntervalIsTheHistoryOrTheMarkHeldInsideIt) {
    History empty;
    EXPECT_EQ(interval(empty, std::nullopt), std::nullopt);
    History history;
    morvek_test::push_frames(history, {3, 4, 5, 6});
    const struct {
        const char* name;
        std::optional<Interval> marked;
        Interval ticks;
    } cases[] = {
        {"nothing marked", std::nullopt, {3, 6}},
        {"inside", Interval{4, 5}, {4, 5}},
        {"past both ends", Interval{0, 99}, {3, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(interval(history, c.marked), std::optional<Interval>(c.ticks)) << c.name;
}

TEST(RewindExchange, TheProposedNameCarriesTheProgramsVersion) {
    const std::string version = program_version();
    EXPECT_EQ(file_name("morvek2-jp-rewind", std::nullopt, {1, 5}), "morvek2-jp-rewind-" + version + "-1-5.mreplay");
    // A given number goes between the version and the ticks as -m3; without one, as above, that
    // part is left out entirely.
    EXPECT_EQ(file_name("morvek-rewind", 3, {10, 40}), "morvek-rewind-" + version + "-m3-10-40.mreplay");
}

TEST(RewindExchange, ACancelledExportSaysSoAndAsksForNoReport) {
    // The fake runs this text in place of the real dialog program; a failing exit status is how a
    // cancelled dialog answers.
    morvek_test::FakeZenity zenity("exit 1");
    History history;
    morvek_test::push_frames(history, {1, 2});
    int asked = 0;
    // Cancelling is a successful result with its own notice, so callers must not take ok() to mean
    // that a file was written.
    const auto exported = export_recording(history, {1, 2}, request(&asked), startup::native_dialogs());
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported.value(), "Export cancelled");
    // The report is fetched after a file has been chosen, so a cancelled dialog costs no report.
    EXPECT_EQ(asked, 0);
    EXPECT_NE(zenity.args().find(std::string("game-rewind-") + program_version() + "-1-2.mreplay"), std::string::npos)
        << zenity.args();
}

TEST(RewindExchange, AnExportReadsBackForTheSameGameOnly) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "take.mreplay";
    // The script prints the same path whatever it is asked, so one fake answers both the save
    // dialog and the later open dialogs.
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    History history;
    morvek_test::push_frames(history, {1, 2, 3, 4});
    const auto exported = export_recording(history, {2, 3}, request(), startup::native_dialogs());
    ASSERT_TRUE(exported.ok()) << exported.error();
    // rfind with position 0 tests the start of the text; what follows the separator is left open.
    EXPECT_EQ(exported.value().rfind("Exported ticks 2\u20133 \u00b7 ", 0), 0u) << exported.value();

    const auto imported = import_recording("Import", kIdentity, startup::native_dialogs());
    ASSERT_TRUE(imported.ok()) << imported.error();
    ASSERT_TRUE(imported.value());
    // Both ends of the interval are included: {2, 3} out of ticks 1 to 4 gives two entries, the
    // first at tick 2.
    EXPECT_EQ(imported.value()->history.entries.size(), 2u);
    EXPECT_EQ(imported.value()->history.entries.front().tick, 2u);
    EXPECT_EQ(imported.value()->report, kReport);
    EXPECT_EQ(loaded_notice(*imported.value()),
              "Loaded 2 recorded frames \u00b7 build abc123 \u00b7 inspect timeline or F3 to resume");

    // The file is still the valid one just read, so the identity alone causes this refusal.
    EXPECT_FALSE(import_recording("Import", "disc-b", startup::native_dialogs()).ok());
    // Overwrites the path the fake dialog keeps answering with, so the next import reads this
    // text.
    morvek_test::write_text(path, "not a recording");
    const auto junk = import_recording("Import", kIdentity, startup::native_dialogs());
    EXPECT_FALSE(junk.ok());
}

TEST(RewindExchange, ADismissedImportIsNoError) {
    morvek_test::FakeZenity zenity("exit 1");
    const auto imported = import_recording("Import native M2 rewind recording", kIdentity, startup::native_dialogs());
    ASSERT_TRUE(imported.ok()) << imported.error();
    // An import has three outcomes: an error, a recording, or success with an empty optional,
    // which means that nothing was chosen.
    EXPECT_FALSE(imported.value());
    EXPECT_NE(zenity.args().find("Import native M2 rewind recording"), std::string::npos);
}

TEST(RewindExchange, AnExportJobWritesTheIntervalAsItWasWhenTheFileWasChosen) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "take.mreplay";
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    History history;
    morvek_test::push_frames(history, {1, 2, 3, 4});
    jobs::Runner runner;
    std::vector<std::string> notices;
    const auto started = start_export(runner, history, {2, 4}, request(), startup::native_dialogs(),
                                      [&](morvek_assets::Result<std::string> r) {
                                          notices.push_back(r.ok() ? r.value() : "error: " + r.error());
                                      });
    ASSERT_TRUE(started.ok()) << started.error();
    // The game goes on while the job runs: its history is no longer the one chosen.
    history.clear();
    morvek_test::push_frames(history, {9, 10});
    // The interval is valid for the refilled history, so the refusal comes from the runner, which
    // still has the first job.
    EXPECT_FALSE(start_export(runner, history, {9, 10}, request(), startup::native_dialogs(), [](auto) {}).ok());
    // Waits for the job and delivers its result: the callback has run exactly once when this
    // returns.
    runner.finish();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Exported ticks 2\u20134 \u00b7 ", 0), 0u) << notices[0];

    std::vector<morvek_assets::Result<std::optional<Imported>>> read;
    ASSERT_TRUE(start_import(runner, "Import", kIdentity, startup::native_dialogs(), [&](auto r) {
        read.push_back(std::move(r));
    }).ok());
    runner.finish();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok()) << read[0].error();
    ASSERT_TRUE(read[0].value());
    // Three entries starting at tick 2 show that the file holds the frames from before the history
    // was cleared.
    EXPECT_EQ(read[0].value()->history.entries.size(), 3u);
    EXPECT_EQ(read[0].value()->history.entries.front().tick, 2u);
}

TEST(RewindExchange, ACancelledJobSaysExportCancelledAndLeavesNoFile) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "take.mreplay";
    History history;
    morvek_test::push_frames(history, {1, 2, 3});
    const recording::Recording gathered = history.gather({1, 3}, kReport, kIdentity).value();
    jobs::Progress progress;
    // Cancelling before the write begins makes the outcome independent of timing.
    progress.cancel();
    const auto written = write_recording(gathered, {1, 3}, path, progress);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(written.value(), "Export cancelled");
    EXPECT_FALSE(std::filesystem::exists(path));
    // Stricter than the check on the path: no partial file under another name may stay behind
    // either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // An import cancelled reads as a dismissed dialog.
    jobs::Progress fresh;
    // Writes a real file with an uncancelled progress, so the empty answer below comes from the
    // cancel and not from a missing file.
    ASSERT_TRUE(write_recording(gathered, {1, 3}, path, fresh).ok());
    const auto imported = read_recording(path, kIdentity, progress);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_FALSE(imported.value());
}

// A refused file is named in front of the reader's own text, once.
TEST(RewindExchange, ARefusedFileIsNamedInFrontOfItsReason) {
    morvek_test::TempDir dir;
    History history;
    morvek_test::push_frames(history, {1, 2, 3});
    const std::vector<uint8_t> good = history.export_for({1, 3}, kReport, kIdentity).value();
    std::vector<uint8_t> truncated = good;
    // Half the bytes keep the start of the file intact, so reading gets as far as the compressed
    // data and fails there.
    truncated.resize(good.size() / 2);
    const struct {
        const char* name;
        std::optional<std::vector<uint8_t>> file;  // none: a folder stands there
        std::string reason;
    } cases[] = {
        {"not a recording", std::vector<uint8_t>{'n', 'o', 't'}, "Not a Morvek rewind recording"},
        {"truncated", truncated, "Cannot read this rewind recording: Damaged savestate: unexpected end of gzip data"},
        {"another game", history.export_for({1, 3}, kReport, "disc-b").value(),
         "Recording requires a different format or game disc"},
        {"no report", history.export_for({1, 3}, "{}", kIdentity).value(),
         "Recording has no supported diagnostic report"},
        {"a folder", std::nullopt, "Is a directory"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = dir / (std::string(c.name) + ".mreplay");
        // The assertion macro expands to an if that already has its own else, so the else below
        // pairs with c.file.
        if (c.file) ASSERT_TRUE(morvek_test::write_bytes(path, *c.file)) << c.name;
        else std::filesystem::create_directory(path);
        jobs::Progress progress;
        const auto read = read_recording(path, kIdentity, progress);
        ASSERT_FALSE(read.ok()) << c.name;
        const std::string& message = read.error();
        EXPECT_TRUE(message.ends_with(c.reason)) << c.name << ": " << message;
        const size_t named = message.find(path.string());
        // At most five characters may stand before the path. A message without the path fails too,
        // since npos is far larger than 6.
        EXPECT_LT(named, 6u) << c.name << ": " << message;
        EXPECT_EQ(message.find(path.string(), named + 1), std::string::npos) << c.name << ": " << message;
    }
}

// Both callbacks run before start_export() and start_import() return, which is why the results are
// checked without a call to finish().
TEST(RewindExchange, ADismissedDialogAnswersAtOnceAndStartsNoJob) {
    morvek_test::FakeZenity zenity("exit 1");
    History history;
    morvek_test::push_frames(history, {1, 2});
    jobs::Runner runner;
    std::vector<std::string> notices;
    ASSERT_TRUE(start_export(runner, history, {1, 2}, request(), startup::native_dialogs(), [&](auto r) {
        notices.push_back(r.value());
    }).ok());
    EXPECT_EQ(notices, std::vector<std::string>{"Export cancelled"});
    int dismissed = 0;
    ASSERT_TRUE(start_import(runner, "Import", kIdentity, startup::native_dialogs(), [&](auto r) {
        // Adds one for a successful empty result and nothing for an error or a recording, so 1
        // also proves a single call.
        dismissed += r.ok() && !r.value();
    }).ok());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(runner.busy());
}

// A missing or non-string revision still gives a label, "unknown", while a wrong format or a top
// level that is not an object is an error.
TEST(RewindExchange, TheReportsBuildLabel) {
    struct Case {
        const char* report;
        std::string result;
    };
    const Case cases[] = {
        {R"({"format":"morvek-diagnostic-report","build":{"revision":"abc123"}})", "abc123"},
        {R"({"format":"morvek-diagnostic-report","build":{"revision":7}})", "unknown"},
        {R"({"format":"morvek-diagnostic-report"})", "unknown"},
        {R"({"format":"other"})", "Recording has no supported diagnostic report"},
        {R"(["morvek-diagnostic-report"])", "Recording has no supported diagnostic report"},
    };
    for (const auto& c : cases) {
        const auto label = build_label(c.report);
        // Folds label and error text into one string, so a single column of the table covers both
        // outcomes.
        EXPECT_EQ(label.ok() ? label.value() : label.error(), c.result) << c.report;
    }
    // The text ends right after the colon, so parsing itself fails; just the prefix is compared,
    // leaving the parser's own wording free.
    const auto broken = build_label("{\"format\":");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind("Invalid recording report: ", 0), 0u) << broken.error();
}

}  // namespace
}  // namespace morvek_pc::rewind::exchange
