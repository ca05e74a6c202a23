// The background save of a report: the save dialog (a fake zenity, and
// once the real one under Xvfb driven by xdotool), the atomic write, the
// outcomes and the one pending task.
#include "pc/diagnostics/environment/save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "pc/startup/dialogs.h"
#include "tests/support/env.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"

namespace morvek_pc::diagnostics::environment {
namespace {

using morvek_assets::Bytes;
using morvek_test::FakeZenity;
namespace fs = std::filesystem;

const Bytes kReport = {'{', '}', '\n'};

// Polls until the task finishes (or 30 s pass: nothing).
std::optional<Outcome> finish(std::optional<Save>& slot) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto outcome = Save::poll(slot)) return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(ReportSave, TheChosenPathReceivesTheBytes) {
    morvek_test::TempDir out;
    const fs::path target = out / "my report.json";
    FakeZenity zenity("printf '%s\\n' '" + target.string() + "'");
    std::optional<Save> slot;
    Save::start(slot, "morvek-report-x.json", kReport, startup::native_dialogs());
    ASSERT_TRUE(slot);
    const auto outcome = finish(slot);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(slot);
    const auto* saved = std::get_if<Saved>(&*outcome);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->path, target);
    EXPECT_EQ(saved->message(), "Diagnostic report saved to " + target.string());
    EXPECT_EQ(morvek_test::read_bytes(target), kReport);
    // Nothing but the report beside it: the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(Save::poll(slot));
}

TEST(ReportSave, ArgumentsAreSeparateAndUnchanged) {
    FakeZenity zenity("exit 1");
    std::optional<Save> slot;
    const std::string name = "it's $HOME \"quoted\".json";
    Save::start(slot, name, kReport, startup::native_dialogs());
    ASSERT_TRUE(finish(slot));
    EXPECT_EQ(zenity.args(),
              "--file-selection\n--save\n--confirm-overwrite\n--title=Save diagnostic report\n"
              "--file-filter=Diagnostic report (JSON) | *.[jJ][sS][oO][nN]\n--filename=" +
                  name + "\n");
}

TEST(ReportSave, Outcomes) {
    morvek_test::TempDir out;
    ASSERT_TRUE(morvek_test::write_text(out / "file", "x"));
    const struct {
        const char* name;
        std::string body;
        bool zenity = true;
        bool display = true;
        std::string failure;  // empty: cancelled
    } cases[] = {
        {"cancelled", "exit 1", true, true, ""},
        {"nothing chosen", "exit 0", true, true, ""},
        {"a folder under a file", "printf '%s\\n' '" + (out / "file" / "r.json").string() + "'", true, true,
         "Not a directory"},
        {"zenity fails", "printf 'Gtk: no\\n' >&2; exit 3", true, true, "The file picker failed: Gtk: no"},
        {"no zenity", "", false, true, "No file picker is available: zenity was not found"},
        {"no display", "exit 1", true, false, "No display is available for the file picker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeZenity zenity(c.body);
        if (!c.zenity) fs::remove(zenity.dir() / "zenity");
        morvek_test::ScopedEnv env({});
        if (!c.display) env.set("DISPLAY", std::nullopt);
        std::optional<Save> slot;
        Save::start(slot, "r.json", kReport, startup::native_dialogs());
        const auto outcome = finish(slot);
        ASSERT_TRUE(outcome);
        if (c.failure.empty()) {
            EXPECT_TRUE(std::holds_alternative<Cancelled>(*outcome));
        } else {
            const auto* failed = std::get_if<Failed>(&*outcome);
            ASSERT_TRUE(failed);
            EXPECT_NE(failed->error.find(c.failure), std::string::npos) << failed->error;
        }
    }
}

// A second request while the dialog is open is dropped: one dialog, the
// first report's bytes.
TEST(ReportSave, ASecondRequestIsDropped) {
    morvek_test::TempDir out;
    const fs::path target = out / "r.json";
    const fs::path release = out / "release";
    FakeZenity zenity("while [ ! -e '" + release.string() + "' ]; do /bin/sleep 0.02; done; printf '%s\\n' '" +
                      target.string() + "'; echo run >> '" + (out / "runs").string() + "'");
    std::optional<Save> slot;
    Save::start(slot, "first.json", kReport, startup::native_dialogs());
    EXPECT_FALSE(Save::poll(slot));  // the dialog opens
    Save::start(slot, "second.json", Bytes{'x'}, startup::native_dialogs());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Save::poll(slot));
    ASSERT_TRUE(morvek_test::write_text(release, ""));
    const auto outcome = finish(slot);
    ASSERT_TRUE(outcome && std::holds_alternative<Saved>(*outcome));
    EXPECT_EQ(morvek_test::read_bytes(target), kReport);
    EXPECT_EQ(morvek_test::read_text(out / "runs"), "run\n");
    EXPECT_NE(zenity.args().find("--filename=first.json\n"), std::string::npos);
}

// Runs only as the child of the test below, inside a virtual X server: the real
// zenity save dialog, answered by xdotool typing a name.
TEST(ReportSave, DISABLED_TheRealDialogInsideXvfb) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run by ReportSave.TheRealDialogUnderX inside a virtual X server";
    morvek_test::TempDir out;
    const fs::path target = out / "typed.json";
    std::optional<Save> slot;
    // The suggestion names the folder, so only a bare name is typed: a
    // typed path is completed folder by folder while it is typed, and on a
    // loaded machine a late completion lands in the middle of the later
    // keys (with many test folders in /tmp the path came out garbled and
    // the dialog stayed open).
    Save::start(slot, (out / "suggested.json").string(), kReport, startup::native_dialogs());
    EXPECT_FALSE(Save::poll(slot));
    // Wait for the dialog's window, then type the name over the name field
    // (it has the focus, the suggested name selected).
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        const auto found = morvek_test::run({"xdotool", "search", "--onlyvisible", "--name", std::string(kSaveTitle)});
        if (found.status == 0) id = found.out.substr(0, found.out.find('\n'));
        if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(id.empty()) << "the dialog's window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the field takes keys once drawn
    EXPECT_EQ(morvek_test::run({"xdotool", "windowfocus", "--sync", id}).status, 0);
    // Real key events (a key sent to a window is synthetic, which the
    // toolkit ignores): the whole name is replaced even where the suggested
    // name was not selected yet, which left a name after it and the
    // dialog open.
    EXPECT_EQ(morvek_test::run({"xdotool", "key", "ctrl+a"}).status, 0);
    EXPECT_EQ(morvek_test::run({"xdotool", "type", "--delay", "20", target.filename().string()}).status, 0);
    // On a loaded machine the dialog can take tens of seconds to answer
    // (the first Return may also land on the location field's completion
    // popup, which takes it): Return again while the dialog is open.
    std::optional<Outcome> outcome;
    for (int attempt = 0; attempt < 4 && !outcome; ++attempt) {
        EXPECT_EQ(morvek_test::run({"xdotool", "key", "Return"}).status, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!outcome && std::chrono::steady_clock::now() < deadline) {
            outcome = Save::poll(slot);
            if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (!outcome) {
        // What was on the screen, for the log: a second dialog (an error,
        // an overwrite question) says why the first stayed.
        std::string titles;
        const auto ids = morvek_test::run({"xdotool", "search", "--onlyvisible", "--name", "."});
        for (size_t at = 0; at < ids.out.size();) {
            const size_t end = std::min(ids.out.find('\n', at), ids.out.size());
            titles += morvek_test::run({"xdotool", "getwindowname", ids.out.substr(at, end - at)}).out;
            at = end + 1;
        }
        FAIL() << "the dialog stayed open after four Returns, 80 s; windows:\n" << titles;
    }
    const auto* saved = std::get_if<Saved>(&*outcome);
    ASSERT_TRUE(saved) << (std::holds_alternative<Failed>(*outcome) ? std::get<Failed>(*outcome).error : "cancelled");
    EXPECT_EQ(saved->path, target);
    EXPECT_EQ(morvek_test::read_bytes(target), kReport);
}

TEST(ReportSave, TheRealDialogUnderX) {
    for (const char* tool : {"Xvfb", "zenity", "xdotool"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    morvek_test::RunOptions o;
    // The child runs its one test whatever shard this program is.
    o.env = {{"GTEST_TOTAL_SHARDS", std::nullopt},
             {"GTEST_SHARD_INDEX", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt}};
    o.timeout_seconds = 180;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::under_xvfb({fs::read_symlink("/proc/self/exe").string(),
                          "--gtest_also_run_disabled_tests", "--gtest_filter=ReportSave.DISABLED_TheRealDialogInsideXvfb"}),
                         o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace morvek_pc::diagnostics::environment
