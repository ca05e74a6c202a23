/*
 * Moves the window between the main game, the editor and playtests. A request from the editor
 * arrives in act, which runs it, shows a failure in the editor and then brings pause and view up
 * to date. The first play parks the main game with its options, later plays replace just the
 * playtest, and leaving for the title puts the parked pair back. A separate check decides whether
 * settings, tools and game state still allow records.
 */
#include "pc/trial/mode.h"

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"

namespace morvek_pc::trial {

using morvek_assets::fail;
using morvek_assets::Status;

void Controller::open(Session& session) {
    if (editor.open || !session.may_open()) return;
    // Entering the editor comes first because it can fail; until it succeeds the menus, pause and
    // view are untouched.
    if (const Status entered = editor.enter(session.disc()); !entered.ok()) {
        session.refuse_open(entered.error());
        return;
    }
    session.close_menus();
    session.sync_pause();
    session.update_view();
}

void Controller::park(morvek_core::game::Game game, const session::Options& options) {
    // On a second play the game handed in is the previous playtest, which is dropped here so that
    // the main game stays parked.
    if (!parked) parked.emplace(std::make_unique<morvek_core::game::Game>(std::move(game)), options);
}

Status Controller::play(Session& session, bool preview) {
    // Edits are saved before anything else, so a play that fails later does not lose them.
    MORVEK_TRY(editor.persist());
    if (!editor.mission) return fail("Choose a trial mission first");
    if (!editor.theme || !editor.tables) return fail("Trial theme is not loaded");
    const morvek_assets::game::GameAssets& disc = session.disc();
    const uint16_t hero = editor.hero == 1 ? 1 : 0;
    // The fixed seed gives each play the same random starting state.
    morvek_core::random::Random random(1);
    morvek_assets::stage::MissionAssets loaded = MORVEK_TRY(
        morvek_assets::stage::MissionAssets::load_trial(disc, *editor.tables, *editor.theme, *editor.mission, hero, random));
    const morvek_assets::executable::Executable main =
        MORVEK_TRY(morvek_assets::executable::Executable::create(disc.main_executable()));
    // The last step that can fail before the running game is exchanged; an error up to here leaves
    // that game and its options in place.
    morvek_core::game::Game built =
        MORVEK_TRY(morvek_core::game::Game::with_random(std::move(loaded), main, hero, random));
    // The game from before the first play is kept to go back to.
    morvek_core::game::Game replaced = std::exchange(session.game(), std::move(built));
    // The options must be copied before the next line sets the playtest's hero, or the title would
    // get that hero back with the main game.
    park(std::move(replaced), session.options());
    session.options().character = int16_t(hero);
    editor.open = false;
    editor.preview = preview;
    editor.records_allowed = !preview;
    // After a failure here the new game stays behind the editor.
    MORVEK_TRY(session.start_mission());
    // The preview shows the built map without running it: the tools'
    // pause, which keeps the game in view, not the game's.
    if (preview) session.hold_preview();
    return {};
}

Status Controller::title(Session& session) {
    MORVEK_TRY(editor.persist());
    editor.open = false;
    editor.preview = false;
    if (parked) {
        Parked back = std::move(*parked);
        // Emptied before the reinstall that may fail: the main game is already back in the session
        // by then, so a second try goes straight to the title, and a later play parks it afresh.
        parked.reset();
        session.game() = std::move(*back.first);
        session.options() = std::move(back.second);
        MORVEK_TRY(session.reinstall());
    }
    session.open_title();
    return {};
}

void Controller::act(Session& session, Action action) {
    Status done;
    switch (action) {
        case Action::Play:
        case Action::Preview: done = play(session, action == Action::Preview); break;
        case Action::Return:
            // The editor gets the playtest's game before the session ends the mission.
            editor.finished(session.game());
            session.end_mission();
            break;
        case Action::Title: done = title(session); break;
    }
    if (!done.ok()) {
        editor.status = done.error();
        // play and title may have closed the editor before they failed, so it is opened again to
        // show the message. Pause and view are synchronised after this, once it is settled whether
        // the editor is open.
        editor.open = true;
    }
    session.sync_pause();
    session.update_view();
}

bool records_eligible(const settings::Settings& s, const debug::Debug& debug, const morvek_core::game::Game& game) {
    // The rules the records were set under.
    if (s.keep_enemies_active || s.independent_attacks || s.quick_shuriken_dodge || s.strict_corpse_sight ||
        s.guard_controls)
        return false;
    if (s.circle_action == morvek_core::input::CircleAction::Guard) return false;
    if (s.walking.enabled || s.sheathing.enabled || s.bleeding.enabled) return false;
    if (s.dismemberment.enabled || s.dismemberment.player || s.dismemberment.execution_scene) return false;
    // Escalation counts against records when both numbers are nonzero; with either at 0 the
    // mission stays eligible.
    if (s.damage_escalation.increment != 0 && s.damage_escalation.maximum != 0) return false;
    if (s.attack_assist || s.behavior_profiles.enabled || s.multi_target_attacks) return false;
    if (s.sight_percent != 100 || s.model_moveset) return false;
    // No god mode, no unseen player.
    if (const auto* player = game.roster.get(game.player); player && player->invulnerable) return false;
    if (game.intelligence.ignore_player) return false;
    // The tools' speed and cameras.
    if (debug.simulation_speed_percent != 100) return false;
    return !debug.free_camera && debug.followed_actor(game) == nullptr;
}

}  // namespace morvek_pc::trial
