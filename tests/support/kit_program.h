// The built program over the kit disc, each run in a home of its own under
// the test's folder, with the built-in settings, no artwork pack and Mesa's
// software rasterizer: what the headless sub-command tests run.
//
//     const KitProgram kit(dir.path());
//     const auto r = kit.run({"preview-sprites", kit.cue(), out, "1"});
#pragma once

#include <filesystem>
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

}  // namespace morvek_test
