// Settings application: keyboard and pad commands of the settings window,
// and the re-application of whatever an edit changed, group by group, with
// the rollback of a refused player-model or renderer step.
#include <algorithm>
#include <cstdio>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/campaign/sound.h"
#include "pc/settings_rows/rows.h"
#include "pc/startup/select.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

using Kind = settings::menu::Item::Kind;
using campaign::Command;

// The front end's Options entry for the controller vibration.
constexpr uint64_t kVibrationOption = 6;

// The two rows that restore a recorded state: what they leave behind is
// not an edit.
bool restores_state(Kind kind) { return kind == Kind::LoadState || kind == Kind::Rewind; }

// A difference here makes apply_settings run play.sync_model_moveset, so a new setting that
// affects the player's model, moves, weapon or voice has to be compared here too.
bool model_choices_differ(const settings::Settings& a, const settings::Settings& b) {
    return a.model_moveset != b.model_moveset || a.moveset_model != b.moveset_model ||
           a.weapon_model != b.weapon_model || a.voice_model != b.voice_model ||
           !(a.model_moveset_options == b.model_moveset_options) || a.player_model != b.player_model;
}

}  // namespace

// The rows are rebuilt from the current settings on each call, so menu.selected may lie past their
// end and is checked before use.
void Application::settings_action(std::optional<controls::MenuInput> input) {
    const Command* command = input ? std::get_if<Command>(&*input) : nullptr;
    if (command == nullptr) return;
    const std::vector<settings::menu::Row> list = settings::menu::rows(menu.page, settings, debug, paused);
    if (menu.selected >= list.size()) {
        // A page without rows still closes on Back.
        if (*command != Command::Back || menu.subwindow_open) return;
        menu.open = false;
        release_pointer();
        sync_pause();
        update_view();
        return;
    }
    const settings::menu::Item item = list[menu.selected].item;
    // Confirm opens a text edit seeded with the current coordinate. The payload indexes
    // debug.target; one out of range opens no edit, but the command is still used up.
    if (*command == Command::Confirm && item.kind() == Kind::Teleport) {
        if (item.payload() < debug.target.size())
            menu.editing = settings::menu::Editing{item, std::to_string(debug.target[item.payload()])};
        update_view();
        return;
    }
    // An open subwindow takes all commands: Back closes it alone, and a second Back closes the
    // menu.
    if (menu.subwindow_open) {
        if (*command == Command::Back) menu.subwindow_open = false;
    } else if (*command == Command::Back) {
        menu.open = false;
    } else if (const std::optional<settings::overlay::Edit> edit = settings::overlay::navigate(menu, *command, list)) {
        const auto& apply = std::get<settings::overlay::Edit::Apply>(edit->change);
        menu.notice.clear();
        // apply_item changes settings in place, so the full copy must be taken before it;
        // apply_settings finds what changed by comparing against it.
        const settings::Settings previous = settings;
        if (auto message = host::mode::notice_text(apply_item(apply.item, apply.step)))
            menu.notice = std::move(*message);
        // This also runs after a refusal, since a row can fail with part of its change made. It
        // may replace the notice with an error of its own.
        if (!restores_state(apply.item.kind())) apply_settings(previous);
    }
    release_pointer();
    sync_pause();
    update_view();
}

// Needs a view. While models are still building, before_models is kept, so a later failure can
// still go back to the settings from before the choice.
void Application::install_built_models() {
    const Status built = view->install_built(campaign.game);
    if (built.ok()) {
        if (!view->building_models()) before_models.reset();
        return;
    }
    if (before_models) {
        // The failed settings become the "previous" of apply_settings, which then re-applies the
        // differences in reverse. before_models is emptied only after it has been copied out.
        const settings::Settings failed = std::exchange(settings, *before_models);
        before_models.reset();
        play.resync_gameplay();
        apply_settings(failed);
        // The earlier settings' own set, if it is built, reports alone.
        before_models.reset();
    }
    // Set last, because apply_settings may have written a notice of its own. With no before_models
    // the settings stay and just the error is shown.
    menu.notice = built.error();
}

// Expects settings to hold the new values already. Saving comes after the model and view steps,
// whose failures return early, so a refused choice is not written to the store.
void Application::apply_settings(const settings::Settings& previous) {
    morvek_core::game::Game& game = campaign.game;
    rewind.touch();
    if (!(settings.dismemberment == previous.dismemberment)) play.apply_dismemberment();
    if (!(settings.bleeding == previous.bleeding)) {
        auto group = settings.bleeding;
        play.set_bleeding(group);
    }
    // A new length drops the recorded history and records a frame at once, so rewinding starts
    // again from the present.
    if (settings.rewind_seconds != previous.rewind_seconds) {
        rewind.clear(rewind_session);
        rewind.record(rewind_session, std::nullopt);
    }
    // Orbit, navigation and held controls are reset together, so nothing gathered under one camera
    // scheme carries into the other.
    if (settings.navigation.camera_relative != previous.navigation.camera_relative) {
        orbit = {};
        game.navigation = {};
        controls.clear();
        release_pointer();
    }
    if (model_choices_differ(settings, previous)) {
        if (auto failed = host::mode::notice_text(play.sync_model_moveset())) {
            settings = previous;
            menu.notice = std::move(*failed);
            return;
        }
    }
    if (view) {
        // A rebuild's wait is no game time. A new model set is built
        // beside the window; its error comes with the frame that would
        // have put it in.
        const Instant rebuild_started = clock();
        const Status configured = view->settings(settings, campaign.game, window::view::ModelRebuild::Beside);
        // Moves the frame clock by the time spent: after a 300 ms rebuild last_frame is 300 ms
        // later, and the next frame does not count the wait.
        last_frame += clock() - rebuild_started;
        if (!configured.ok()) {
            menu.notice = configured.error();
            settings = previous;
            // The moveset step above may already have taken the new choices into the game, so
            // putting settings back is not enough.
            play.resync_gameplay();
            return;
        }
        before_models = view->building_models() ? std::optional(previous) : std::nullopt;
    }
    if (!(settings.vibration == previous.vibration) || settings.frontend.rumble != previous.frontend.rumble)
        controls.stop_rumble();
    // Compared with the front end's own value and not with previous, so the two are brought into
    // line even when this edit did not touch rumble.
    if (frontend && frontend->preferences.rumble != settings.frontend.rumble) {
        frontend->preferences.rumble = settings.frontend.rumble;
        // The vibration choice open on screen follows; the page shows it anew.
        if (frontend->page == frontend::Page::choice(kVibrationOption))
            frontend->value_cursor = settings.frontend.rumble ? 0 : 1;
        frontend->repaint = true;
    }
    // Switching the wait off during the death hold confirms that screen at once, then saves play
    // and tells the audio which screen followed.
    if (!settings.wait_after_death && std::holds_alternative<campaign::screen::DeathHold>(campaign.screen)) {
        if (auto confirmed = campaign.action(Command::Confirm, assets); !confirmed.ok()) {
            pause_error(confirmed.error());
            return;
        }
        play.save();
        if (audio) audio->screen(campaign::screen_number(campaign));
    }
    // A write can succeed and still return a path, that of an unreadable file it kept, which is
    // reported as well.
    if (!showcase.player && !studio.open() && !(settings == previous)) {
        auto written = store.write(settings);
        if (!written.ok()) {
            startup::print_line(stderr, morvek_assets::format("Settings: {}", written.error()));
            menu.notice = "Could not save settings; see terminal";
        } else if (const auto& kept = written.value()) {
            startup::print_line(stderr, morvek_assets::format("Settings: kept the unreadable file as {}",
                                                              kept->string()));
            menu.notice = morvek_assets::format("Unreadable settings kept as {}", kept->filename().string());
        }
    }
    if (audio) audio->master_volume(settings.volume);
}

}  // namespace morvek_pc::window
