// A built application over the mission kit for the shell's tests: the kit's
// disc, a fresh per-user folder (HOME and the XDG folders inside it, every
// MORVEK_* file variable cleared) and a manual clock.
//
//     ApplicationBuilder b;                      // the kit's mission, title front end
//     b.write_settings("{ not json");            // files go in before the build
//     b.startup.quick = true;
//     auto app = b.build();                      // Result<std::unique_ptr<Application>>
//     b.clock.advance(std::chrono::milliseconds(500));
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/window/application.h"
#include "tests/support/env.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// Starts at an arbitrary fixed instant and moves only when told.
class ManualClock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    void advance(std::chrono::nanoseconds by) { *now_ += by; }
    Instant now() const { return *now_; }
    morvek_pc::window::Clock clock() const {
        return [now = now_] { return *now; };
    }

private:
    std::shared_ptr<Instant> now_ = std::make_shared<Instant>(std::chrono::hours(1000));
};

class ApplicationBuilder {
public:
    ApplicationBuilder();

    TempDir home;
    ScopedEnv env;  // set or clear more variables through env.set
    ManualClock clock;
    MissionKit kit;
    morvek_pc::session::Options options;  // the kit's mission
    std::filesystem::path disc_path = "/kit/dravel.cue";
    std::optional<std::filesystem::path> record_path;
    std::optional<morvek_pc::demo::Player> showcase;
    morvek_pc::window::Startup startup;

    // The per-user files of this home.
    std::filesystem::path config() const { return home / "config" / "morvek-kelvash-dravel-pc"; }
    std::filesystem::path data() const { return home / "data" / "morvek-kelvash-dravel-pc"; }
    std::filesystem::path settings_file() const { return config() / "settings.json"; }
    void write_settings(std::string_view text) const;

    // The kit's assets, opened afresh for each build.
    morvek_assets::Result<std::unique_ptr<morvek_pc::window::Application>> build();
};

}  // namespace morvek_test
