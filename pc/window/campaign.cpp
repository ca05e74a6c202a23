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

// Shown both as the menu notice and on stderr when a mission starts with a recording folder set
// but modified gameplay.
constexpr std::string_view kRecordingRefused = "Recording disabled: gameplay modified";
// The menu sounds: confirming and leaving, and moving the cursor.
constexpr uint16_t kConfirmSound = 10;
constexpr uint16_t kMoveSound = 11;
constexpr uint8_t kMenuSoundVolume = 126;
constexpr uint8_t kMenuSoundPan = 64;

// Selects the cursor sound in campaign_action; every other command gets the confirming one.
bool direction(Command code) {
    return code == Command::Up || code == Command::Down || code == Command::Left || code == Command::Right;
}

}  // namespace

// Decides whether a mission may be recorded: one changed option is enough to refuse. The sight
// percentage is read from the running game, not from the settings, so a value that did not come
// from the settings counts too.
bool Application::gameplay_modified() const {
    const settings::Settings& s = settings;
    const bool flags = s.keep_enemies_active || s.independent_attacks || s.quick_shuriken_dodge ||
                       s.strict_corpse_sight || s.guard_controls || s.multi_target_attacks || s.attack_assist ||
                       s.model_moveset;
    const bool groups = s.walking.enabled || s.sheathing.enabled || s.bleeding.enabled || s.behavior_profiles.enabled;
    const bool dismembering = s.dismemberment.enabled || s.dismemberment.player || s.dismemberment.execution_scene;
    // Escalation needs both numbers: an increment of 10 with a maximum of 0 counts as unmodified.
    const bool escalating = s.damage_escalation.increment != 0 && s.damage_escalation.maximum != 0;
    return campaign.game.intelligence.sight_percent != 100 || flags ||
           s.circle_action == morvek_core::input::CircleAction::Guard || groups || dismembering || escalating;
}

// Offers the command to each mode in turn: editor, studio, launcher connection, trial, randomizer,
// and last the campaign itself. Each of those modes returns when it is active, so the order
// decides who gets the command.
void Application::campaign_action(Command code) {
    if (studio.editor.active) return;
    if (studio.open()) {
        // A playtest's Esc returns to editing, its F5 starts it again.
        using level_editor::Command;
        // The local using declaration hides the campaign's Command, which is why the codes are
        // spelled out in full here.
        if (code == campaign::Command::Back) studio.act(studio_session, Command{Command::Return{}});
        if (code == campaign::Command::Retry) studio.act(studio_session, Command{Command::Playtest{}});
        return;
    }
    if (launcher.menu.connecting) return;
    // Start is translated before any other test, so on the results screen it counts as Retry and
    // also clears the rewind history below.
    if (code == Command::Start) code = campaign::on<screen::Results>(campaign) ? Command::Retry : Command::Confirm;
    if (code == Command::Retry) rewind.clear(rewind_session);
    const bool held = campaign::on<screen::DeathHold>(campaign);
    // During the death hold cursor moves are dropped, while Confirm, Back and Retry go on.
    if (held && code != Command::Confirm && code != Command::Back && code != Command::Retry) return;
    if (campaign.game.trial) {
        if (code == Command::Back) tiles.act(tiles_session, trial::Action::Return);
        if (code == Command::Retry) tiles.act(tiles_session, trial::Action::Play);
        return;
    }
    // A death hold is left to the campaign even in a randomizer run; on other screens the run
    // handles the command and the campaign never sees it.
    if (campaign.randomized && !held) {
        const randomizer::generate::Run run = campaign.randomized->run;
        if (code == Command::Back) {
            randomizer.toggle(randomizer_session);
        } else if (code == Command::Retry || (code == Command::Confirm && campaign::on<screen::GameOver>(campaign))) {
            randomizer.act(randomizer_session, randomizer::menu::Event::start(run));
        } else if (code == Command::Confirm && campaign::on<screen::Results>(campaign)) {
            // Confirming the results moves on to the following run. When there is none to give,
            // the reason becomes the editor's notice and the randomizer is toggled instead.
            Result<randomizer::generate::Run> next = run.next();
            if (next.ok()) {
                randomizer.act(randomizer_session, randomizer::menu::Event::start(std::move(next).value()));
            } else {
                randomizer.editor.notice = next.error();
                randomizer.toggle(randomizer_session);
            }
        }
        return;
    }
    // 6. The start record is taken from the shop before the campaign
    // replaces it with the mission.
    std::optional<recording::Start> start;
    if (recording.folder && !gameplay_modified() && code == Command::Confirm) {
        if (const auto* shop = std::get_if<screen::Inventory>(&campaign.screen)) {
            start = recording::Start{campaign.options, campaign.starting_seed, shop->loadout.finish().carried};
        }
    }
    // Worked out before the action, which may replace the results screen this depends on.
    const bool narrated = code == Command::Confirm && campaign::on<screen::Results>(campaign) && !campaign.use_launcher;
    // The screen's index before the action, compared afterwards to tell a screen change from a
    // mere cursor move.
    const size_t shown = campaign.screen.index();
    const Result<bool> acted = campaign.action(code, assets);
    if (!acted.ok()) {
        pause_error(acted.error());
        return;
    }
    if (frontend && (campaign::on<screen::Complete>(campaign) ||
                     (campaign::on<screen::Launcher>(campaign) && !campaign.use_launcher)))
        open_title();
    // A true result means the game needs reloading. No studio terrain is passed and options are
    // not kept, so the settings are applied again and the view is rebuilt in full.
    if (acted.value()) {
        if (const Result<bool> reloaded = reload_game_with_preview(nullptr, false); !reloaded.ok()) {
            pause_error(reloaded.error());
            return;
        }
        // Recording begins only after the reload has succeeded, so a mission that failed to load
        // leaves no recording started.
        if (start) {
            recording.begin(*start);
        } else if (campaign::on<screen::Playing>(campaign) && recording.folder && gameplay_modified()) {
            menu.notice = kRecordingRefused;
            startup::print_line(stderr, kRecordingRefused);
        }
    }
    // Any screen other than play ends the recording, whichever command led there.
    if (!campaign::on<screen::Playing>(campaign)) recording.finish();
    if (audio) {
        audio->screen(campaign::screen_number(campaign));
        const uint16_t sound = direction(code) ? kMoveSound : kConfirmSound;
        audio->output.send(audio::output::Play{nullptr, sound, kMenuSoundVolume, kMenuSoundPan});
    }
    if (frontend && campaign::on<screen::Inventory>(campaign)) {
        if (const Status prepared = frontend->prepare(campaign, assets, narrated); !prepared.ok()) {
            pause_error(prepared.error());
            return;
        }
    }
    // 13. A halt stays until the game or its screen changes: a cursor
    // move does not resume a game stopped by an error.
    reset_frame_clock();
    // With a halted game, moving the cursor on the same screen leaves all three fields alone;
    // reaching another screen, or a newly built game, clears them together.
    if (acted.value() || campaign.screen.index() != shown) {
        paused = false;
        halted = false;
        pause_diagnostic.reset();
    }
    controls.clear();
    save();
    update_view();
}

// Copies the settings into the current game. Being part of the game's state, they have to be
// applied again whenever the campaign builds a new one.
Status Application::apply_gameplay() {
    morvek_core::game::Game& game = campaign.game;
    auto& ai = game.intelligence;
    // A randomizer run plays with its own sight and enemy options.
    if (!campaign.randomized) {
        ai.sight_percent = settings.sight_percent;
        game.roster.keep_all_active = settings.keep_enemies_active;
        // Zero in the settings means no limit and becomes an empty optional; 4 becomes a limit of
        // 4.
        game.roster.reinforcement_limit = settings.reinforcement_limit == 0
                                              ? std::nullopt
                                              : std::optional<size_t>(settings.reinforcement_limit);
        game.roster.reinforcement_call = settings.reinforcement_call;
    }
    // Taken from the game rather than the settings, so in a randomizer run the tools show the
    // run's own value.
    debug.sight_percent = ai.sight_percent;
    ai.independent_attacks = settings.independent_attacks;
    ai.quick_shuriken_dodge = settings.quick_shuriken_dodge;
    ai.strict_corpse_sight = settings.strict_corpse_sight;
    ai.guard_controls = settings.guard_controls;
    ai.guard_draw = settings.guard_draw;
    ai.circle_action = settings.circle_action;
    MORVEK_TRY(walking::configure(game, assets, settings.walking.enabled));
    MORVEK_TRY(sheathing::configure(game, assets, settings.sheathing));
    showcase::combat_into_game(game, settings);
    return {};
}

// Brings everything that depends on the game in step with it. The result is true only when studio
// terrain was refreshed in place; a full view reload, or no view at all, gives false.
Result<bool> Application::reload_game_with_preview(const morvek_core::game::Game* studio_terrain, bool keep_options) {
    rewind.clear(rewind_session);
    release_pointer();
    if (frontend) frontend->leave();
    // Applied before the tools and the view reload, so both see the game with its options in
    // place. Callers that keep options leave the game's values untouched.
    if (!keep_options) MORVEK_TRY(apply_gameplay());
    MORVEK_TRY(debug.reload(campaign.game));
    // 4. A sound bank that does not load leaves the mission silent, not unplayable.
    if (!studio_terrain && audio) {
        if (const Status reloaded = audio->reload(assets, campaign); !reloaded.ok())
            startup::print_line(stderr, morvek_assets::format("Audio: {}", reloaded.error()));
        audio->screen(campaign::screen_number(campaign));
    }
    // 5. A run forces its plan's body, the default one when it has none.
    bool refreshed = false;
    if (view) {
        // Three cases are told apart: no value outside a randomizer run, an empty string for a
        // plan without a model, and otherwise the plan's model name.
        view->forced_model = campaign.randomized
                                 ? std::optional<std::string>(campaign.randomized->plan.player_model.value_or(""))
                                 : std::nullopt;
        if (studio_terrain) {
            const Result<bool> in_place = view->refresh_studio_terrain(*studio_terrain, campaign.game, settings);
            // An error from the in-place refresh is not reported: like a plain false, it leads to
            // the full reload, whose own error is returned.
            refreshed = in_place.ok() && in_place.value();
        }
        if (!refreshed) MORVEK_TRY(view->reload(campaign.game, settings));
    }
    reset_frame_clock();
    // Reached only when every fallible step above has succeeded, so a failed reload does not lift
    // an existing halt.
    paused = false;
    halted = false;
    pause_diagnostic.reset();
    controls.clear();
    return refreshed;
}

}  // namespace morvek_pc::window
