// The in-game GUI's round trip: what the GUI shows prepared, one pass, and
// its response applied in a fixed order. The GUI never changes the
// application itself.
#include <string>

#include "core/game/game.h"
#include "pc/window/application.h"
#include "pc/startup/select.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/pack/pack.h"
#include "pc/window/overlay.h"
#include "pc/window/view/update.h"

namespace morvek_pc::window {

namespace {

using settings::overlay::Edit;
using startup::print_line;

// The launcher is not among these screens; gui_pass tests for it separately.
bool front_end_screen(const campaign::Screen& screen) {
    return std::holds_alternative<campaign::screen::Frontend>(screen) ||
           std::holds_alternative<campaign::screen::Ending>(screen) ||
           std::holds_alternative<campaign::screen::Inventory>(screen) ||
           std::holds_alternative<campaign::screen::Results>(screen);
}

// The edits after which the state restore's settings are the new base, so
// the re-application does not repeat what the restore applied.
bool restores_state(const Edit& edit) {
    // Loading a state and rewinding also arrive as ordinary menu items, so an Apply edit is judged
    // by the kind of its item.
    if (const auto* apply = std::get_if<Edit::Apply>(&edit.change)) {
        const auto kind = apply->item.kind();
        return kind == settings::menu::Item::Kind::LoadState || kind == settings::menu::Item::Kind::Rewind;
    }
    return std::holds_alternative<Edit::SeekRewind>(edit.change) ||
           std::holds_alternative<Edit::ImportRewind>(edit.change);
}

}  // namespace

void Application::update_overlay() {
    // 1.1: a hosted second-game session draws its own GUI.
    if (native) return;
    // The flags are taken before the GUI runs, since apply_overlay finds what opened or closed by
    // comparing them with the state afterwards. This and the notice run even without a view, so
    // notices still get printed and expire.
    const OverlayFlags before = prepare_overlay();
    track_notice();
    if (!view) return;
    view->front_end_shown = before.frontend_shown;
    // The title names a movie as it starts and ends; the view refresh
    // would not follow a page change.
    std::optional<morvek_assets::frontend::Movie> movie;
    // frontend_shown is set only when frontend holds a value, which is what allows reading its
    // page here.
    if (before.frontend_shown && frontend->page.tag == frontend::Page::Tag::Movie) movie = frontend->page.movie;
    // The tile-mission editor covers the window; the randomizer's window
    // covers the screen it was opened from.
    const std::string_view mode = tiles.editor.open        ? morvek_pc::window::view::kTileEditorCaption
                                  : randomizer.editor.open ? morvek_pc::window::view::kRandomizerCaption
                                                           : std::string_view{};
    // Comparing with what was last shown limits this refresh to passes where the movie or the mode
    // changed.
    if (view->movie != movie || view->mode_shown != mode) {
        view->movie = movie;
        view->mode_shown = mode;
        update_view();
    }
    prepare_choices();
    apply_overlay(before, gui_pass(before));
}

// Fills the lists the menu offers. The model library is loaded only once something needs it: a
// model page, a chosen model or voice, or the randomizer. While it is needed and still unset, each
// pass tries again.
void Application::prepare_choices() {
    using settings::menu::Entry;
    using settings::menu::Page;
    const bool model_page = menu.open && (menu.page == Page::TeleportActor || menu.page == Page::PlayerModel);
    const bool needed = model_page || !settings.player_model.empty() || !settings.weapon_model.empty() ||
                        !settings.voice_model.empty() || randomizer.editor.open;
    if (!view->library && needed) {
        if (const Status loaded = view->load_model_library(assets, campaign.game, settings); !loaded.ok()) {
            // The error goes to both places because either the randomizer or the menu may have
            // asked for the library.
            randomizer.editor.notice = loaded.error();
            menu.notice = loaded.error();
        }
    }
    // The bodies are rebuilt on each pass so that they follow the view's current choices, unlike
    // the library's lists below.
    menu.bodies.clear();
    for (const auto& [key, label] : view->choices) menu.bodies.push_back(Entry{key, label});
    if (view->library) {
        const auto& library = *view->library;
        // 1.8: filled once.
        if (menu.movesets.empty()) {
            // This entry goes in whether or not any body has a moveset, so the list is never left
            // empty and the fill does not repeat.
            menu.movesets.push_back(Entry{"", "Selected player body"});
            for (const auto& body : library.bodies)
                if (body.has_moveset()) menu.movesets.push_back(Entry{body.key, body.label});
        }
        // 1.9: both together, once.
        if (menu.equipment_sets.empty()) {
            for (auto& [key, label] : library.equipment_choices()) menu.equipment_sets.push_back(Entry{key, label});
            // The voices are refilled whenever the equipment list is empty, so they are cleared
            // first to keep them from being listed twice.
            menu.voices.clear();
            for (auto& [key, label] : library.voice_choices()) menu.voices.push_back(Entry{key, label});
        }
    }
    menu.artwork_status = view->artwork_status();
}

// Compares menu.notice with the text last seen to print a new one once and time it. It runs more
// than once per pass, which is harmless to the timing because an unchanged text keeps its start
// time. The returned view points into notice_seen and lasts only until that changes.
std::string_view Application::track_notice() {
    const Instant now = clock();
    // A settings window first opened after the note's five seconds still
    // says why its look was chosen (printed once already).
    if (menu.open && !renderer_note.empty()) {
        // The note waits for the slot to be free. Marking it as seen here is what keeps the
        // comparison below from printing it a second time; if another notice holds the slot, the
        // note stays pending for a later pass.
        if (menu.notice.empty()) {
            menu.notice = renderer_note;
            notice_seen = renderer_note;
            notice_since = now;
        }
        if (menu.notice == renderer_note) renderer_note.clear();
    }
    if (menu.notice != notice_seen) {
        notice_seen = menu.notice;
        notice_since = now;
        if (!notice_seen.empty()) print_line(stdout, notice_seen);
    }
    if (notice_seen.empty()) return {};
    // The settings window's status line keeps it until an edit replaces it;
    // its five seconds over the game start when the window closes.
    if (menu.open || menu.campaign_saves.visible) notice_since = now;
    // A clock that went back keeps the notice up. One that has had its time
    // goes, so that the same text set again is shown again.
    if (now >= notice_since && now - notice_since >= kNoticeDuration) {
        menu.notice.clear();
        notice_seen.clear();
        return {};
    }
    return notice_seen;
}

// Gathers what the GUI may show and runs it once. Much of it is passed as pointers to members, and
// the picker is a local, so it must live until the update returns. Without an overlay or a window
// the outcome is empty.
overlay::Outcome Application::gui_pass(const OverlayFlags& before) {
    if (!view->overlay || !view->window()) return {};
    const bool playing = std::holds_alternative<campaign::screen::Playing>(campaign.screen);
    const bool on_launcher = std::holds_alternative<campaign::screen::Launcher>(campaign.screen);
    overlay::Extras extras;
    // The play indicator and the modal indicator.
    const uint8_t indicator = debug.free_camera ? touch::kModeFreeCamera
                              : playing         ? (paused ? touch::kModePaused : touch::kModePlay)
                                                : touch::kModeFrontEnd;
    const bool modal = showcase.player.has_value() || randomizer.editor.open || menu.open || tiles.editor.open ||
                       launcher.menu.connecting || benchmarks.running();
    // An exported video gets its time from the frame count, so 150 frames read 2.5 seconds however
    // long they took to draw. Touch controls and, further down, the notice are left out of it.
    if (video_export) {
        extras.export_time = double(video_export->frames) / 60.0;
    } else {
        extras.touch = overlay::Extras::Touch{&touch, indicator, modal, play.orbit_enabled()};
    }
    // The randomizer group: the showcase's document while one runs (and
    // only with the menu open), else the campaign's run.
    overlay::Extras::Randomizer group;
    group.editor = &randomizer.editor;
    if (showcase.player) {
        if (randomizer.editor.open && showcase.player->randomized) {
            group.run = &showcase.player->randomized->run;
            group.plan = &showcase.player->randomized->plan;
        }
    } else if (campaign.randomized) {
        group.run = &campaign.randomized->run;
        group.plan = &campaign.randomized->plan;
    }
    // The catalog is made anew on each pass with the editor open, and needs the library that
    // prepare_choices loads.
    if (randomizer.editor.open && view->library) group.catalog = randomizer::Catalog::create(*view->library, campaign.stages);
    // Not over the results sheet, whose top left the strip would cover.
    const bool results = std::holds_alternative<campaign::screen::Results>(campaign.screen);
    group.tools = !showcase.player && (on_launcher || (before.frontend_shown && !results));
    extras.randomizer = group;
    // One empty pack, made on first use, stands in when the view has no bodies. Being a const
    // object like the loaded pack, it lets the choice below pick either without a copy.
    static const visuals::pack::Pack no_bodies;
    visuals::appearance::picker::State picker{std::nullopt, view->picker, view->bodies ? *view->bodies : no_bodies,
                                              campaign.game, view->library ? &*view->library : nullptr};
    if (campaign.randomized) picker.notice = visuals::appearance::picker::kRandomizerBody;
    extras.settings_extra = &picker;
    extras.labels = view->labels;
    extras.text = view->texts;
    extras.performance = &performance;
    extras.studio = overlay::Extras::Studio{&studio.editor, &assets};
    extras.trial = overlay::Extras::Trial{&tiles.editor, &assets, &campaign.game};
    extras.benchmarks = &benchmarks.state;
    extras.presets = &presets;
    extras.controls = &controls;
    if (!showcase.player) extras.morvek2_menu = &launcher.menu;
    if (on_launcher && !tiles.editor.open && !showcase.player) extras.launcher = launcher_session.shell();
    // Asked again because prepare_choices may have set a notice since update_overlay first asked.
    // The text is copied, so the extras do not depend on notice_seen.
    if (!video_export) extras.notice = std::string(track_notice());
    if (showcase.player) extras.demo = &*showcase.player;
    if (before.frontend_shown) extras.frontend = overlay::Extras::Frontend{&*frontend, &campaign};
    const overlay::Record record{&settings, &debug, paused, view->lights.size()};
    return overlay::update(*view->overlay, view->window()->sdl(), view->renderer, menu, record, std::move(extras));
}

// Records the state before the pass, then does the work that must come ahead of drawing. The
// randomizer flag is read before a showcase opens or closes that editor below, so apply_overlay
// sees the change and refreshes the pause and the view.
Application::OverlayFlags Application::prepare_overlay() {
    OverlayFlags before;
    before.showcase = showcase.player.has_value();
    before.settings_open = menu.open;
    before.subwindow_open = menu.subwindow_open;
    before.randomizer_open = randomizer.editor.open;
    before.trial_open = tiles.editor.open;
    before.frontend_shown = !tiles.editor.open && frontend && front_end_screen(campaign.screen);
    const morvek_core::game::Game& game = campaign.game;
    const std::string equipment(game.moveset.equipment.begin(), game.moveset.equipment.end());
    // True when there may be something to apply or to undo: with the setting off, a moveset key
    // still in the game asks for a sync too, as does equipment that differs from the chosen
    // weapon.
    const bool asks = settings.model_moveset || game.moveset.key.has_value() || equipment != settings.weapon_model ||
                      !settings.voice_model.empty();
    const auto* player = game.roster.get(game.player);
    // The sync is held back during a cinematic, outside play and for a missing or dead player; the
    // condition is tested anew on the next pass.
    if (asks && !game.cinematic.active && player != nullptr && player->health > 0 &&
        std::holds_alternative<campaign::screen::Playing>(campaign.screen))
        if (auto failed = host::mode::notice_text(play.sync_model_moveset())) menu.notice = std::move(*failed);
    before.picking = showcase.picking();
    if (showcase.player) {
        if (showcase.player->randomized)
            randomizer.editor.stage_showcase(showcase.player->randomized->run, showcase.player->randomizer_tab().has_value(),
                                      showcase.player->randomizer_tab().value_or(0));
        else
            randomizer.editor.open = false;
    }
    return before;
}

// The order of the tests is the priority: studio, tile missions, launcher menu, randomizer, then
// the rest. An action that returns early also skips the open and closed comparisons further down.
void Application::apply_overlay(const OverlayFlags& before, const overlay::Outcome& outcome) {
    // 3.1 to 3.5: at most one mode action; each discards the pass's edits.
    if (outcome.studio_command && !showcase.player) {
        studio.act(studio_session, *outcome.studio_command);
        return;
    }
    // While the studio is active each pass ends here, command or not, so nothing below reaches the
    // game behind it.
    if (studio.editor.active) {
        if (const Status refreshed = studio.refresh(studio_session); !refreshed.ok())
            studio.editor.status = refreshed.error();
        return;
    }
    if (outcome.trial_action) {
        // The action comes as a plain number, so it is checked against the last accepted value
        // before the cast. A larger one does nothing but still ends the pass.
        if (*outcome.trial_action <= uint8_t(trial::Action::Title))
            tiles.act(tiles_session, static_cast<trial::Action>(*outcome.trial_action));
        return;
    }
    if (outcome.menu_action) {
        launcher.act(launcher_session, *outcome.menu_action);
        return;
    }
    if (outcome.randomizer_event) {
        randomizer.act(randomizer_session, *outcome.randomizer_event);
        return;
    }
    if (randomizer.editor.open != before.randomizer_open) {
        sync_pause();
        update_view();
    }
    if (outcome.benchmark_cancelled) {
        benchmarks.cancel(benchmarks_session, "Cancelled by user");
        return;
    }
    // Demo and front-end actions do not return, so edits made in the same pass are still applied.
    if (outcome.demo_action) showcase.act(showcase_session, *outcome.demo_action);
    if (outcome.frontend_action) {
        const campaign::Command code = *outcome.frontend_action;
        // A failed save's halt answers a clicked button as it does a key.
        if (std::holds_alternative<campaign::screen::Results>(campaign.screen) || play.save_failed())
            command(controls::MenuInput{code});
        else
            play.frontend_action(code);
    }
    if (showcase.picking() != before.picking) sync_pause();
    // Opening or closing a window counts even with no edits, because apply_edits also does the
    // clean-up that follows it.
    if (!outcome.edits.empty() || menu.open != before.settings_open || menu.subwindow_open != before.subwindow_open)
        apply_edits(before, outcome.edits);
}

// Carries out one edit and returns what to tell the player, or nothing. apply_edits turns that
// into the notice and applies changed settings afterwards, so the branches here need not do so.
host::mode::Told Application::apply_edit(const Edit& edit) {
    return std::visit(
        [&](const auto& change) -> host::mode::Told {
            using T = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<T, Edit::SeekWeather>) {
                if (view) view->seek_weather(change.seconds, campaign.game.tick, campaign.game, settings, debug);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::SelectCampaign>) {
                return host::mode::told(play.select_campaign(change.campaign));
            } else if constexpr (std::is_same_v<T, Edit::Preference>) {
                // The edit is const and applying a preference consumes it, so a copy is made to
                // move from.
                auto preference = change.preference;
                std::move(preference).apply(settings);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::Apply>) {
                return apply_item(change.item, change.step);
            } else if constexpr (std::is_same_v<T, Edit::VisualPreset>) {
                return host::mode::told(presets.library.apply(change.choice, settings));
            } else if constexpr (std::is_same_v<T, Edit::GameplayPreset>) {
                return host::mode::told(play.set_gameplay_preset(change.preset));
            } else if constexpr (std::is_same_v<T, Edit::Reset>) {
                return reset_item(change.item);
            } else if constexpr (std::is_same_v<T, Edit::TeleportAxis>) {
                // The axis comes from the GUI, and one past the end of the target is ignored
                // rather than written.
                if (change.axis < debug.target.size()) debug.target[change.axis] = change.coordinate;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::OpenBenchmarks>) {
                benchmarks.state.open = true;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::OpenPresets>) {
                presets.open = true;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::OpenControls>) {
                controls.editor.open = true;
                controls.editor.capture.reset();
                controls.clear();
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::ToggleRandomizer>) {
                randomizer.toggle(randomizer_session);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::SaveDiagnostics>) {
                return host::mode::told(play.save_diagnostics());
            } else if constexpr (std::is_same_v<T, Edit::SeekRewind>) {
                return host::mode::told(rewind.seek(rewind_session, change.tick));
            } else if constexpr (std::is_same_v<T, Edit::Resume>) {
                menu.open = false;
                set_paused(false);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::PlayRewindForward>) {
                return host::mode::told(rewind.play_forward(rewind_session));
            } else if constexpr (std::is_same_v<T, Edit::RewindRange>) {
                rewind.playback.range = std::pair{change.start, change.end};
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Edit::ExportRewind>) {
                return rewind.export_recording(rewind_session, file_jobs);
            } else if constexpr (std::is_same_v<T, Edit::ImportRewind>) {
                return rewind.import_recording(rewind_session, file_jobs);
            } else if constexpr (std::is_same_v<T, Edit::ImportMoves>) {
                return play.import_unarmed();
            } else if constexpr (std::is_same_v<T, Edit::ExportMoves>) {
                return play.export_unarmed();
            } else {
                // Makes a kind of edit added without its own branch fail to compile instead of
                // being handled as a recorded view.
                static_assert(std::is_same_v<T, Edit::RecordedView>);
                rewind.set_recorded_view(change.recorded);
                return std::nullopt;
            }
        },
        edit.change);
}

void Application::apply_edits(const OverlayFlags& before, const std::vector<Edit>& edits) {
    // The base that apply_settings compares against, copied before the first edit changes
    // anything.
    settings::Settings previous = settings;
    for (const Edit& edit : edits) {
        // Cleared before each edit, not after, so a notice an edit sets itself survives. With
        // several edits in one pass, the last one decides what is shown.
        menu.notice.clear();
        if (auto text = host::mode::notice_text(apply_edit(edit))) menu.notice = std::move(*text);
        // A restore has already applied its settings, so the base moves up to them and only edits
        // made after it count as changes.
        if (restores_state(edit)) previous = settings;
    }
    apply_settings(previous);
    // Only on the pass that closes the settings window: its drawn shapes are dropped and the
    // controls editor is closed with it.
    if (before.settings_open && !menu.open) {
        if (view && view->overlay) view->overlay->primitives = {};
        controls.close_editor();
    }
    // 4.5 to 4.7.
    release_pointer();
    if (menu.subwindow_open != before.subwindow_open) controls.clear();
    sync_pause();
    update_view();
}

}  // namespace morvek_pc::window
