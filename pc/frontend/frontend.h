// The title and menu screens rebuilt from the disc's artwork: the choices
// the retail Options page lets the player change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

struct ImGuiContext;

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::campaign {
struct Campaign;
}
namespace morvek_pc::audio {
class Audio;
}
namespace morvek_pc::window {
class Application;
}

namespace morvek_pc::frontend {

// Kept in settings.json under "frontend". When that member is present every
// key must be given; the defaults hold only when it is absent. The option
// pages keep the values in the ranges they use.
struct Preferences {
    static constexpr std::string_view json_name = "Preferences";

    uint64_t control_scheme = 0;  // controller layout 0-3
    bool stereo = true;
    bool rumble = true;
    bool auto_save = true;
    uint8_t music = 96;    // volume 0-127
    uint8_t effects = 96;  // volume 0-127

    MORVEK_FIELDS(control_scheme, stereo, rumble, auto_save, music, effects)
    bool operator==(const Preferences&) const = default;
};

// What the front end reports to the shell, in the order it happened.
struct Event {
    enum class Kind : uint8_t {
        CampaignSaves,
        Bank,
        Music,
        Clip,
        Track,
        Effect,
        HighEffect,
        MissionChosen,
        Begin,
        Back,
        QuickLauncher,
        SecondGameLauncher,
        MissionEditor,
        SaveCampaign,
        LoadCampaign,
        PreferencesChanged,
        EndingFinished,
        Quit,
    };
    Kind kind = Kind::Back;
    bool operator==(const Event&) const = default;
};

// The title and menu screens of the main game.
class Frontend {
public:
    // With the preferences normalised into `preferences`.
    static morvek_assets::Result<Frontend> create(const morvek_assets::game::GameAssets& assets,
                                                  const std::filesystem::path& disc_path,
                                                  const campaign::Campaign& campaign, const Preferences& preferences);

    // Opens the quick launcher page.
    void quick_launcher();
    // Starts the title movie.
    morvek_assets::Status play_movie();
    // Leaves the front end for the launcher screen.
    void leave();
    // Whether narration audio is ready; none without an engine.
    void narration_ready(const audio::Audio* audio);
    // One step of the pages shown.
    morvek_assets::Status advance(double seconds, bool suspended, window::Application& app,
                                  const morvek_assets::game::GameAssets& assets);
    // The page on screen for one GUI pass, fitted at 4:3, with its caption,
    // key help, clicks and buttons; `interactive` is false while another
    // window has the input, `compact` asks for the picture alone. The menu
    // command (0-7) a click or button gave.
    std::optional<uint8_t> show(ImGuiContext& context, const campaign::Campaign& campaign, bool interactive,
                                bool compact, const settings::Settings& settings);

    std::vector<Event> events;  // taken whole by the shell
    std::string notice;
    Preferences preferences;

private:
    Frontend() = default;
};

}  // namespace morvek_pc::frontend
