// Menu commands into the campaign, and what a newly built game needs of the
// rest of the application: its reload, its input recording, the title, the
// menu sound and the mission preparation.
#include <cstdio>

#include "assets/format.h"
#include "pc/campaign/sound.h"
#include "pc/sheathing/sheathing.h"
#include "pc/startup/select.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"
#include "pc/window/showcase.h"

namespace morvek_pc::window {

namespace {

using campaign::Command;
namespace screen = campaign::screen;

// Shown as the menu notice and printed to stderr when a command leads into play with a recording
// folder set and gameplay modified.
constexpr std::string_view kRecordingRefused = "Recording disabled: gameplay modified";
// The menu sounds: confirming and leaving, and moving the cursor.
constexpr uint16_t kConfirmSound = 10;
constexpr uint16_t kMoveSound = 11;
constexpr uint8_t kMenuSoundVolume = 126;
constexpr uint8_t kMenuSoundPan = 64;

// Picks the menu sound in campaign_action: the four directions give kMoveSound, every other
// command kConfirmSound.
bool direction(Command code) {
    return code == Command::Up || code == Command::Down || code == Command::Left || code == Command::Right;
}

}  // namespace

// One differing value is enough for true. Sight is read from the campaign's game and not from the
// settings, so a randomizer run, which keeps its own sight, is judged by the value it plays with.
// The other tests read the settings.
bool play::Controller::gameplay_modified() const {
    const settings::Settings& s = app_.settings;
    const bool flags = s.keep_enemies_active || s.independent_attacks || s.quick_shuriken_dodge ||
                       s.strict_corpse_sight || s.guard_controls || s.multi_target_attacks || s.attack_assist ||
                       s.model_moveset;
    const bool groups = s.walking.enabled || s.sheathing.enabled || s.bleeding.enabled || s.behavior_profiles.enabled;
    // Each of the three switches counts by itself, so the player or execution scene option marks
    // the game as modified even while the group's enabled flag is off.
    const bool dismembering = s.dismemberment.enabled || s.dismemberment.player || s.dismemberment.execution_scene;
    // Escalation needs both numbers: an increment of 5 with a maximum of 0 counts as unmodified.
    const bool escalating = s.damage_escalation.increment != 0 && s.damage_escalation.maximum != 0;
    return campaign.game.intelligence.sight_percent != 100 || flags ||
           s.circle_action == morvek_core::input::CircleAction::Guard || groups || dismembering || escalating;
}

// The order of the guards decides who gets the command. An active editor swallows it; then an open
// studio, a connecting launcher, a trial and a randomizer run outside a death hold each keep it
// from the campaign. Only what passes them all reaches campaign.action, and only that path goes on
// to the reload, sound and save steps.
void play::Controller::campaign_action(Command code) {
    if (app_.studio.editor.active) return;
    if (app_.studio.open()) {
        // A playtest's Esc returns to editing, its F5 starts it again.
        using level_editor::Command;
        // The using-declaration above hides the file's own Command in this block, so menu codes
        // are written campaign::Command here and the bare name means the editor's command.
        if (code == campaign::Command::Back) {
            // The playtest's Escape stays out of the editor's first frame.
            if (app_.view) app_.view->hand_over_keys();
            app_.studio.act(app_.studio_session, Command{Command::Return{}});
        }
        if (code == campaign::Command::Retry) app_.studio.act(app_.studio_session, Command{Command::Playtest{}});
        return;
    }
    if (app_.launcher.menu.connecting) return;
    // Start is translated before the tests below, so they never see it: on the results screen it
    // acts as Retry, elsewhere as Confirm. In a death hold it therefore passes the next filter.
    if (code == Command::Start) code = campaign::on<screen::Results>(campaign) ? Command::Retry : Command::Confirm;
    // This stands before the trial and randomizer branches, so their retries drop the rewind
    // history too.
    if (code == Command::Retry) app_.rewind.clear(app_.rewind_session);
    const bool held = campaign::on<screen::DeathHold>(campaign);
    if (held && code != Command::Confirm && code != Command::Back && code != Command::Retry) return;
    // A trial answers only Back and Retry; every other command ends here without effect.
    if (campaign.game.trial) {
        if (code == Command::Back) app_.tiles.act(app_.tiles_session, trial::Action::Return);
        if (code == Command::Retry) app_.tiles.act(app_.tiles_session, trial::Action::Play);
        return;
    }
    // A run in a death hold skips this branch, so its Confirm, Back and Retry go to
    // campaign.action as in a plain mission.
    if (campaign.randomized && !held) {
        // A copy, so the start event does not depend on campaign.randomized staying in place while
        // the run is replaced.
        const randomizer::generate::Run run = campaign.randomized->run;
        if (code == Command::Back) {
            app_.randomizer.toggle(app_.randomizer_session);
        } else if (code == Command::Retry || (code == Command::Confirm && campaign::on<screen::GameOver>(campaign))) {
            app_.randomizer.act(app_.randomizer_session, randomizer::menu::Event::start(run));
        } else if (code == Command::Confirm && campaign::on<screen::Results>(campaign)) {
            // Confirm on the results moves on to the following run, while Retry, or Confirm after
            // a game over, starts the same run again. If there is no next run, the error becomes
            // the editor's notice.
            Result<randomizer::generate::Run> next = run.next();
            if (next.ok()) {
                app_.randomizer.act(app_.randomizer_session, randomizer::menu::Event::start(std::move(next).value()));
            } else {
                app_.randomizer.editor.notice = next.error();
                app_.randomizer.toggle(app_.randomizer_session);
            }
        }
        return;
    }
    // The start record is taken from the shop before the campaign
    // replaces it with the mission.
    std::optional<recording::Start> start;
    if (app_.recording.folder && !gameplay_modified() && code == Command::Confirm) {
        if (const auto* shop = std::get_if<screen::Inventory>(&campaign.screen)) {
            start = recording::Start{campaign.options, campaign.starting_seed, shop->loadout.finish().carried};
        }
    }
    // Worked out before the action, which may replace the results screen; prepare receives it
    // further down if the inventory comes up.
    const bool narrated = code == Command::Confirm && campaign::on<screen::Results>(campaign) && !campaign.use_launcher;
    // The index tells which kind of screen is up, so it can be compared after the action.
    const size_t shown = campaign.screen.index();
    // An error pauses the game and ends the command; true asks for the reload below, false means
    // no new game has to be loaded.
    const Result<bool> acted = campaign.action(code, app_.assets);
    if (!acted.ok()) {
        app_.pause_error(acted.error());
        return;
    }
    if (app_.frontend && (campaign::on<screen::Complete>(campaign) ||
                     (campaign::on<screen::Launcher>(campaign) && !campaign.use_launcher)))
        open_title();
    if (acted.value()) {
        if (const Result<bool> reloaded = reload_game_with_preview(nullptr, false); !reloaded.ok()) {
            app_.pause_error(reloaded.error());
            return;
        }
        // Recording begins only after the reload succeeded, so a mission that could not be loaded
        // starts no recording.
        if (start) {
            app_.recording.begin(*start);
        } else if (campaign::on<screen::Playing>(campaign) && app_.recording.folder && gameplay_modified()) {
            app_.menu.notice = kRecordingRefused;
            startup::print_line(stderr, kRecordingRefused);
        }
    }
    // Any command that ends outside play closes the recording, whether or not it built a game.
    if (!campaign::on<screen::Playing>(campaign)) app_.recording.finish();
    if (app_.audio) {
        app_.audio->screen(campaign::screen_number(campaign));
        const uint16_t sound = direction(code) ? kMoveSound : kConfirmSound;
        app_.audio->output.send(audio::output::Play{nullptr, sound, kMenuSoundVolume, kMenuSoundPan});
    }
    if (app_.frontend && campaign::on<screen::Inventory>(campaign)) {
        // A failed preparation returns before the code below, which could lift the halt and would
        // go on to save.
        if (const Status prepared = app_.frontend->prepare(campaign, app_.assets, narrated); !prepared.ok()) {
            app_.pause_error(prepared.error());
            return;
        }
    }
    // A halt stays until the game or its screen changes: a cursor
    // move does not resume a game stopped by an error.
    app_.reset_frame_clock();
    // A successful reload has already lowered these flags; the screen test covers commands that
    // change the screen without building a game.
    if (acted.value() || campaign.screen.index() != shown) {
        app_.paused = false;
        app_.halted = false;
        app_.pause_diagnostic.reset();
    }
    app_.controls.clear();
    // Saving comes after the flags are cleared, because a failed write halts with the file's error
    // and clearing afterwards would wipe that halt.
    save();
    app_.update_view();
}

// Copies the settings field by field and stops at the first step that fails. The fields set before
// it keep their new values, so an error can leave the game partly updated.
Status play::Controller::apply_gameplay() {
    morvek_core::game::Game& game = campaign.game;
    auto& ai = game.intelligence;
    // A randomizer run plays with its own sight and enemy options.
    if (!campaign.randomized) {
        ai.sight_percent = app_.settings.sight_percent;
        game.roster.keep_all_active = app_.settings.keep_enemies_active;
        // Zero in the settings stands for no limit and becomes an empty optional; 4 becomes a
        // limit of 4.
        game.roster.reinforcement_limit = app_.settings.reinforcement_limit == 0
                                              ? std::nullopt
                                              : std::optional<size_t>(app_.settings.reinforcement_limit);
        game.roster.reinforcement_call = app_.settings.reinforcement_call;
    }
    // Taken from the game and not from the settings, so during a randomizer run the debug tools
    // hold the run's own sight.
    app_.debug.sight_percent = ai.sight_percent;
    ai.independent_attacks = app_.settings.independent_attacks;
    ai.quick_shuriken_dodge = app_.settings.quick_shuriken_dodge;
    ai.strict_corpse_sight = app_.settings.strict_corpse_sight;
    ai.guard_controls = app_.settings.guard_controls;
    ai.guard_draw = app_.settings.guard_draw;
    ai.circle_action = app_.settings.circle_action;
    MORVEK_TRY(walking::configure(game, app_.assets, app_.settings.walking.enabled));
    MORVEK_TRY(sheathing::configure(game, app_.assets, app_.settings.sheathing));
    showcase::combat_into_game(game, app_.settings);
    return {};
}

// Returns true only when the view was refreshed in place. The rewind history, the pointer and the
// front end are dealt with first, so they stay changed even if a later step fails.
Result<bool> play::Controller::reload_game_with_preview(const morvek_core::game::Game* studio_terrain, bool keep_options) {
    app_.rewind.clear(app_.rewind_session);
    app_.release_pointer();
    if (app_.frontend) app_.frontend->leave();
    // The options go in before the debug tools and the view are given the game, so both load from
    // its final state.
    if (!keep_options) MORVEK_TRY(apply_gameplay());
    MORVEK_TRY(app_.debug.reload(campaign.game));
    // A sound bank that does not load leaves the mission silent, not unplayable.
    if (!studio_terrain && app_.audio) {
        if (const Status reloaded = app_.audio->reload(app_.assets, campaign); !reloaded.ok())
            startup::print_line(stderr, morvek_assets::format("Audio: {}", reloaded.error()));
        app_.audio->screen(campaign::screen_number(campaign));
    }
    // A run forces its plan's body, the default one when it has none.
    bool refreshed = false;
    if (app_.view) {
        // Three cases: a plan with a model forces that name, a plan without one forces the empty
        // name, and a game outside a run forces nothing.
        app_.view->forced_model = campaign.randomized
                                 ? std::optional<std::string>(campaign.randomized->plan.player_model.value_or(""))
                                 : std::nullopt;
        if (studio_terrain) {
            const Result<bool> in_place = app_.view->refresh_studio_terrain(*studio_terrain, campaign.game, app_.settings);
            // An error from the in-place refresh is not passed on; it counts as not refreshed and
            // leads to the full reload.
            refreshed = in_place.ok() && in_place.value();
        }
        if (!refreshed) MORVEK_TRY(app_.view->reload(campaign.game, app_.settings));
    }
    app_.reset_frame_clock();
    // Reached only when every required step succeeded, so a failed reload does not lift an earlier
    // halt.
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.controls.clear();
    return refreshed;
}

void play::Controller::action(campaign::Command code) {
    if (app_.launcher.navigate(app_.launcher_session, code)) return;
    campaign_action(code);
}

bool play::Controller::in_play() const { return std::holds_alternative<campaign::screen::Playing>(campaign.screen); }

// The launcher, play, death hold, game over and complete screens all give false.
bool play::Controller::frontend_screen() const {
    return std::holds_alternative<campaign::screen::Frontend>(campaign.screen) ||
           std::holds_alternative<campaign::screen::Ending>(campaign.screen) ||
           std::holds_alternative<campaign::screen::Inventory>(campaign.screen) ||
           std::holds_alternative<campaign::screen::Results>(campaign.screen);
}

}  // namespace morvek_pc::window
