/*
 * Hands the tile-mission controller the main game through app_, whose campaign, menus, sound and
 * camera these methods read and set directly. A mission runs from start_mission, which shows the
 * playing screen and reloads the game, to end_mission, which returns to the frontend screen and
 * its sound.
 */
#include "pc/window/tile_missions.h"

#include "pc/campaign/sound.h"
#include "pc/window/application.h"

namespace morvek_pc::window {


const morvek_assets::game::GameAssets& TileMissionSession::disc() const { return app_.assets; }

bool TileMissionSession::may_open() const {
    // A showcase, a running benchmark and a randomized campaign each rule a tile mission out.
    return !app_.showcase.player && !app_.benchmarks.running() && !app_.campaign.randomized;
}

void TileMissionSession::refuse_open(std::string text) {
    if (app_.frontend)
        app_.frontend->notice = std::move(text);
    else
        app_.pause_error(std::move(text));
}

void TileMissionSession::close_menus() {
    app_.menu.open = false;
    app_.randomizer.editor.open = false;
    app_.recording.finish();
}

morvek_core::game::Game& TileMissionSession::game() { return app_.campaign.game; }

session::Options& TileMissionSession::options() { return app_.campaign.options; }

morvek_assets::Status TileMissionSession::start_mission() {
    app_.campaign.screen = campaign::screen::Playing{};
    // Cleared before the reload, so that nothing left pending carries over into the mission.
    app_.campaign.pending.reset();
    app_.menu.open = false;
    MORVEK_TRY(main_game().reload_game_with_preview(nullptr, false));
    if (app_.audio)
        if (const std::optional<uint8_t> track = campaign::tile_mission_track(app_.campaign)) app_.audio->music(*track);
    return {};
}

void TileMissionSession::hold_preview() {
    debug::Debug& debug = app_.debug;
    // The call is a toggle: made with the free camera already on, it would switch it off.
    if (!debug.free_camera) debug.toggle_camera(app_.campaign.game);
    debug.focus(app_.campaign.game, false);
    app_.paused = true;
    debug.pause_view = true;
}

void TileMissionSession::end_mission() {
    app_.campaign.screen = campaign::screen::Frontend{};
    app_.paused = false;
    app_.menu.open = false;
    if (app_.audio) app_.audio->screen(campaign::screen_number(app_.campaign));
}

morvek_assets::Status TileMissionSession::reinstall() {
    // Same reload as start_mission, but under the frontend screen and with no music chosen.
    app_.campaign.screen = campaign::screen::Frontend{};
    MORVEK_TRY(main_game().reload_game_with_preview(nullptr, false));
    return {};
}

void TileMissionSession::open_title() { main_game().open_title(); }

}  // namespace morvek_pc::window
