// The main game as Level Studio's session: what the window puts aside while
// the studio is open, and the window's parts the studio's builds are shown in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/audio/state.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/frontend/frontend.h"
#include "pc/level_editor/mode.h"
#include "pc/settings/settings.h"
#include "pc/window/mode_side.h"
#include "pc/window/morvek2/native.h"
#include "pc/window/view/state.h"

namespace morvek_pc::window {

class Application;

class StudioSession final : public ModeSide<level_editor::mode::Session> {
public:
    using ModeSide::ModeSide;

    // From Open to Exit: the main game as it was.
    struct Aside {
        campaign::Campaign campaign;
        std::optional<morvek2::native::Native> native;
        debug::Debug debug;
        std::optional<frontend::Frontend> frontend;
        std::optional<view::state::State> view_state;
        settings::Settings settings;
        std::optional<std::string> pause_diagnostic;
        std::optional<::morvek_pc::audio::State> audio_state;
        bool paused = false;
    };
    std::optional<Aside> aside;

    // A Level Studio clip's start: the studio opened once on the showcase
    // workspace (later clips find it open) and the workspace's example
    // loaded.
    morvek_assets::Status open_for_showcase();

    const morvek_assets::game::GameAssets& disc() const override;
    bool may_open() const override;
    void refuse(std::string text) override;
    morvek_core::game::Game& game() override;
    settings::Settings& settings() override;
    debug::Debug& debug() override;
    ::morvek_pc::audio::Audio* audio() override;
    morvek_assets::Status load_library() override;
    const visuals::appearance::library::Library* library() const override;
    void set_scenery(std::vector<visuals::models::Scenery> materials) override;
    morvek_assets::Result<morvek_assets::morvek2::DiscInput> open_second_game(
        const std::filesystem::path& disc) override;
    morvek_assets::Status put_aside(morvek_core::game::Game preview, int16_t character) override;
    morvek_assets::Status bring_back() override;
    const settings::Settings* main_settings() const override;
    void playing(int16_t character) override;
    void close_menus() override;
    morvek_assets::Result<bool> reload(const morvek_core::game::Game* previous, bool keep_options) override;
    void hold(bool on) override;
    morvek_assets::Status show(bool playtest, bool fresh) override;
    void preview_tick(uint64_t tick) override;
    void preview_time(float seconds) override;
    void seek_weather(uint16_t seconds, uint64_t tick) override;
    bool records_eligible() const override;
};

}  // namespace morvek_pc::window
