// The built program's `benchmark` on the second game's kit disc under a
// real X server: the four scenes measured offscreen, one line each, and the
// report they leave.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"

namespace morvek2_benchmark_run {
namespace {

TEST(Morvek2NativeBenchmarkProgram, TheKitDiscsFourScenesAreMeasuredAndReported) {
    for (const char* tool : {"Xvfb"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    const morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    const morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    const std::filesystem::path report = home / "report.json";
    morvek_test::RunOptions o;
    // The GL driver keeps allocations past the leak check.
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"MORVEK_SETTINGS", std::nullopt},
             {"MORVEK_PRESETS", std::nullopt},
             {"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"SDL_AUDIODRIVER", "none"},
             {"SDL_VIDEODRIVER", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt}};
    o.timeout_seconds = 600;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::under_xvfb({program.path().string(), "benchmark",
                          kit.cue.string(), "--seconds", "2", "--size", "320x320", "--output", report.string(),
                          "--offscreen"}),
                         o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // One line per scene, in the list's order.
    const std::vector<std::string> ids = {"m2-vendaryo-close", "m2-vendaryo-wide", "m2-quira-wide",
                                          "m2-brennomar-close"};
    // Its notices are printed too: the run ends with "Benchmark finished".
    std::vector<std::string> lines;
    std::vector<std::string> notices;
    for (size_t start = 0; start < r.out.size();) {
        const size_t end = r.out.find('\n', start);
        const std::string line = r.out.substr(start, end - start);
        (line.starts_with("Benchmark Current graphics / ") ? lines : notices).push_back(line);
        start = end == std::string::npos ? r.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), ids.size()) << r.out << r.err;
    // Without a settings file the software renderer's first run takes the
    // retail look, as the main game's benchmark does, and says why first.
    ASSERT_EQ(notices.size(), 2u) << r.out;
    EXPECT_TRUE(notices[0].starts_with("Graphics preset Original: llvmpipe")) << notices[0];
    EXPECT_TRUE(notices[0].ends_with(" is a software renderer, which draws the modern presets too slowly")) << notices[0];
    EXPECT_EQ(notices[1], "Benchmark finished") << r.out;
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(lines[i].find("Benchmark Current graphics / " + ids[i] + ": "), 0u) << lines[i];
    ASSERT_TRUE(std::filesystem::exists(report)) << r.err;
    const nlohmann::json document = nlohmann::json::parse(morvek_test::read_text(report));
    ASSERT_EQ(document["scenes"].size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(document["scenes"][i]["id"], ids[i]);
        // Two seconds: 120 frames, 60 of them after the warm-up.
        EXPECT_EQ(document["scenes"][i]["frame"]["samples"], 60);
        EXPECT_EQ(document["scenes"][i]["artwork"], "Native M2 JP \xC2\xB7 replacement artwork enabled, disc fallback");
    }
    EXPECT_EQ(document["scenes"][2]["title"], "Quira \xC2\xB7 wide view");
    EXPECT_EQ(document["frames_per_scene"], 120);
    EXPECT_EQ(document["offscreen"], true);
    EXPECT_EQ(document["size"], nlohmann::json::array({320, 320}));
    EXPECT_TRUE(document["cancelled"].is_null());
    // The command line keeps the settings and the presets as they were.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "settings.json") << entry.path();
        EXPECT_NE(name, "presets.json") << entry.path();
    }
}

}  // namespace
}  // namespace morvek2_benchmark_run
