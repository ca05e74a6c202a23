// The built program over the kit disc, each run in a home of its own under
// the test's folder, with the built-in settings, no artwork pack and Mesa's
// software rasterizer: what the headless sub-command tests run.
//
//     const KitProgram kit(dir.path());
//     const auto r = kit.run({"preview-sprites", kit.cue(), out, "1"});
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/kit_replay.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"

namespace morvek_test {

class KitProgram {
public:
    explicit KitProgram(const std::filesystem::path& folder)
        : folder_(folder), files_(write_kit_replay(folder)), program_(files_.profile_json) {}

    std::string cue() const { return files_.cue.string(); }

    RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), program_.path().string());
        RunOptions o;
        o.env = {{"HOME", (folder_ / "home").string()},
                 {"XDG_CONFIG_HOME", (folder_ / "home" / "config").string()},
                 {"XDG_DATA_HOME", (folder_ / "home" / "data").string()},
                 {"MORVEK_DISC_CACHE", (folder_ / "home" / "cache").string()},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"MORVEK_ASSET_PACK", std::nullopt},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"}};
        o.timeout_seconds = 240;
        return morvek_test::run(args, o);
    }

private:
    std::filesystem::path folder_;
    KitReplayFiles files_;
    ProfiledProgram program_;
};

// A sub-command run the program refuses: it exits with 1, its standard
// error starts with `error` (any text for ""), and it writes no output.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string error;
};

inline void expect_refusals(const KitProgram& kit, std::span<const Refusal> refusals,
                            const std::filesystem::path& out) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        const RunResult r = kit.run(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.starts_with(c.error)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// How many PNG pictures a preview command wrote into `out`.
inline size_t pictures_in(const std::filesystem::path& out) {
    size_t pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(out)) pictures += e.path().extension() == ".png";
    return pictures;
}

}  // namespace morvek_test
