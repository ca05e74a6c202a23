// The offline campaign recorder: a verified retail replay tape replayed in
// recorded time in a window of its own and every 60 fps video frame drawn
// through the game view and the overlay into the video export. Each replayed
// update is checked against the tape's clock and seed, so a video only comes
// from a simulation that matches the retail game.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/game/game_assets.h"
#include "assets/result.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/frontend/frontend.h"
#include "pc/performance/performance.h"
#include "pc/retail/tape.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/video/export.h"
#include "pc/window/host.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::retail {

using morvek_assets::Result;
using morvek_assets::Status;

// 60 video frames show 125703417 / 125829120 × 60 retail fields.
inline constexpr uint64_t kFrameUnits = 125829120;
inline constexpr uint64_t kFieldUnits = 125703417;
// Video frames simulated per wake-up before the start frame.
inline constexpr int kPassesPerWake = 120;
inline constexpr std::string_view kTitle = "Morvek \u2014 offline verified campaign recording";
inline constexpr std::string_view kProgramme = "Morvek: Kelvash Dravel \u2014 Quira full campaign / Native PC";

// The video frame on which a recorded field falls: ⌈f × 125829120 ÷ 125703417⌉.
uint64_t frame_of_field(uint64_t field);
// The recorded time, in fields, that frame n shows.
double field_at(uint64_t frame);
// The tape's frames in all.
uint64_t total_frames(const morvek_pc::retail::tape::Tape& tape);
// The settings file beside the video: "VIDEO.mp4" gives "VIDEO.settings.json".
std::filesystem::path settings_path(const std::filesystem::path& video);
// The recording's settings: the default ones with the showcase graphics
// unless MORVEK_SETTINGS names a file, which is then loaded.
Result<settings::Settings> recording_settings();

struct Recorder : platform::Handler {
    campaign::Campaign campaign;
    std::optional<uint64_t> menu_staged;  // 0 the title page
    std::optional<view::View> view;
    std::optional<video::Export> video_export;  // `export` is a keyword
    std::optional<frontend::Frontend> frontend;
    const morvek_assets::game::GameAssets* assets = nullptr;
    settings::Settings settings;
    settings::menu::Menu settings_state;
    debug::Debug debug;
    performance::Performance performance;
    morvek_pc::retail::tape::Tape tape;
    std::filesystem::path output;
    std::optional<std::string> error;
    uint64_t start_frame = 0;
    uint64_t end_frame = 0;
    uint64_t frame = 0;   // the next video frame
    size_t mission = 0;   // into `tape.missions`
    size_t updates_done = 0;
    uint32_t previous_field = 0;
    uint32_t current_field = 0;
    bool mission_active = false;
    bool results_shown = false;
    // The output size; the tests draw smaller.
    std::array<uint32_t, 2> size{video::kWidth, video::kHeight};

    // The first four steps of the recording: the frame range, the settings,
    // the campaign, front end and debug tools. The assets must outlive it.
    static Result<std::unique_ptr<Recorder>> create(const morvek_assets::game::GameAssets& assets,
                                                    const std::filesystem::path& disc_path,
                                                    morvek_pc::retail::tape::Tape tape,
                                                    const std::filesystem::path& video, uint64_t start,
                                                    std::optional<uint64_t> end);

    Status menu(uint64_t mission_number);

    void resumed(platform::ActiveEventLoop& loop) override;
    void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                      const platform::WindowEvent& event) override;
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop& loop) override;
    void exiting(platform::ActiveEventLoop& loop) override;

private:
    Recorder(campaign::Campaign campaign, debug::Debug debug)
        : campaign(std::move(campaign)), debug(std::move(debug)) {}
    void stop(platform::ActiveEventLoop& loop, std::string text);
    Status open(platform::ActiveEventLoop& loop);
    // One pass of the wake-up: whether the wake-up goes on.
    Result<bool> pass(platform::ActiveEventLoop& loop);
    Status start_mission();
    Status apply_updates(double t);
    Status show_results();
    Status next_mission();
    Status draw(double t);
    // The game's own updates while its closing tail lasts, on an empty pad.
    Status run_tail();
    uint64_t mission_number() const;
};

// Runs the recorder as the handler of an event loop of its own; its error,
// else the loop's.
Status run(Recorder& recorder);

// A tape rendered to a video, with the settings written beside it.
Status record(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& disc_path,
              const morvek_pc::retail::tape::Tape& tape, const std::filesystem::path& video, uint64_t start,
              std::optional<uint64_t> end);

}  // namespace morvek_pc::window::retail
