// The application modes: showcase, benchmark, level studio, tile-mission
// editor, second game, rewind and the input recording.
#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <memory>
#include <type_traits>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/campaign/sound.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2/sandbox.h"
#include "pc/rewind/exchange.h"
#include "pc/savestate/container.h"
#include "pc/sheathing/imports.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"
#include "pc/window/benchmark/saved.h"
#include "pc/window/morvek2/connect.h"
#include "pc/window/savestate/state.h"

namespace morvek_pc::window {

using morvek_assets::fail;
using startup::print_line;

namespace {

// One frame of 1/60 s in the clip player's clock (nanoseconds × 60).
constexpr unsigned __int128 kBenchmarkFrame = 1'000'000'000;

// The second game's disc images and the archives that may hold one.
startup::FileFilter second_disc_filter() {
    return {"Morvek 2 disc or archive", {"cue", "bin", "iso", "zip", "tar", "gz", "tgz", "zst", "tzst", "xz", "txz"}};
}

}  // namespace

// Runs the benchmark on a new campaign made with the current options. The player's own campaign,
// tools, settings and recording wait in a BenchmarkSaved, which finish_benchmark moves back when
// the run ends, fails or is cancelled.
Status Application::start_benchmark(benchmark::Options options) {
    if (studio_session) return fail("Return from Level Studio before starting a benchmark");
    clear_rewind();
    if (campaign.randomized) return fail("End the randomizer run before starting a benchmark");
    if (showcase || benchmarks.running()) return fail("Finish the current demo first");
    // 5 to 7. Built before anything is exchanged.
    demo::Player player = MORVEK_TRY(demo::Player::benchmark(options.seconds));
    campaign::Campaign fresh = MORVEK_TRY(campaign::Campaign::create(campaign.options, assets, std::nullopt));
    debug::Debug tools = MORVEK_TRY(debug::Debug::create(fresh.game));
    if (!view) return fail("Window is not ready");
    // 9. The faulted flag stays as it is.
    auto saved = std::make_shared<BenchmarkSaved>();
    saved->campaign = std::exchange(campaign, std::move(fresh));
    saved->debug = std::exchange(debug, std::move(tools));
    // Copied, not exchanged like its neighbours, because the run starts from the live settings.
    saved->settings = settings;
    saved->fault = std::exchange(pause_diagnostic, std::nullopt);
    // The recording is set aside unfinished, so that it can go on after the run and takes in none
    // of the benchmark's input.
    saved->recording = std::exchange(recording, std::nullopt);
    saved->paused = paused;
    saved->menu_open = menu.open;
    if (options.size) {
        if (view->window()) view->window()->request_inner_size((*options.size)[0], (*options.size)[1]);
        MORVEK_TRY(view->resize((*options.size)[0], (*options.size)[1]));
    }
    // Made after the resize, so the size handed to the run is the one the view has now, not the
    // one from before the option was applied.
    benchmarks.run = benchmark::Run::make(std::move(saved), options, settings, view->renderer, view->adapter,
                                          view->size, view->artwork_status());
    showcase = std::move(player);
    benchmarks.open = false;
    release_pointer();
    const demo::catalog::Clip* first = showcase->clip();
    benchmarks.run->start_scene(first ? first->title : std::string(), benchmarks.run->artwork);
    // A first clip that cannot start ends through finish_benchmark, since the campaign has already
    // been exchanged and has to be put back.
    if (const Status started = start_demo_clip(); !started.ok()) return finish_benchmark(started.error());
    return {};
}

// Called for each redraw. It either advances the current scene by one frame and returns, or closes
// a finished scene, starts the next one and loops, so that the new scene gets its first frame in
// the same call.
Status Application::benchmark_frame() {
    if (!benchmarks.run || !showcase) return {};
    for (;;) {
        benchmark::Run& run = *benchmarks.run;
        demo::Player& player = *showcase;
        const demo::catalog::Clip* current = player.clip();
        if (!current) return finish_benchmark("Demo has no clip to play");
        // Copied, because running the frames below may move the player on or end the showcase, and
        // the title is still needed afterwards.
        const demo::catalog::Clip clip = *current;
        // Scene length in ticks at 60 a second: a clip of 20 seconds ends once the player has
        // counted 1200.
        const uint64_t length = uint64_t(clip.seconds) * 60;
        // 3. Every rendered frame advances the scene by exactly 1/60 s.
        if (player.ticks < length) {
            // The clock counts nanoseconds times 60, which makes 1/60 s the whole number
            // 1'000'000'000 instead of a rounded 16'666'667 ns. It is assigned, not added to, so
            // the real time between redraws has no influence on the scene.
            player.clock = kBenchmarkFrame;
            run_demo_frames();
            if (halted) return finish_benchmark(pause_diagnostic);
            // The frames just run may have ended the run or the showcase, so both are checked
            // again and read afresh instead of through the references taken above.
            if (!benchmarks.run || !showcase) return {};
            benchmarks.run->frames = showcase->ticks;
            benchmarks.run->scene_index = showcase->position;
            benchmarks.run->title = clip.title;
            return {};
        }
        // A scene can reach its last tick without one measured frame; there is nothing to
        // summarise then, and the run ends with a reason.
        if (run.cpu_frames.empty()) return finish_benchmark("No frames were measured; keep the game visible");
        run.finish_scene(clip.id);
        // With three clips in the order, positions 0 and 1 lead to the next clip, and position 2
        // ends the pass.
        if (player.position + 1 < player.order.size()) {
            player.reset(player.position + 1);
        } else {
            // The pass is over, so the player is stopped first. A plain run ends here. A tuning
            // run asks for another trial and, while there is one, plays the same clips again from
            // the first, so that its trials are measured on the same scenes.
            player.halted = true;
            player.clock = 0;
            if (!run.tuner) return finish_benchmark(std::nullopt);
            if (!run.next_trial(std::cout)) return finish_benchmark(std::nullopt);
            player.reset(0);
        }
        // 5. The clip loads inside this redraw, a warm-up frame.
        const demo::catalog::Clip* next = player.clip();
        run.start_scene(next ? next->title : std::string(), run.artwork);
        if (const Status started = start_demo_clip(); !started.ok()) return finish_benchmark(started.error());
    }
}

// The single way out of a run. No reason means that it ran to its end; a text says why it stopped
// early. The saved state goes back first, then tuned graphics are adopted, then view and audio are
// loaded again from the result, and errors are reported last.
Status Application::finish_benchmark(std::optional<std::string> reason) {
    // 1 to 7.
    std::optional<benchmark::Finished> finished = benchmarks.finish(std::move(reason), std::cout);
    // There was no run to finish, so nothing is restored.
    if (!finished) return {};
    if (view) view->renderer.timing = finished->timing;
    const bool closes = finished->options.close_when_done;
    if (closes && finished->cancelled) exit_error = *finished->cancelled;
    // 9. A recording held now is the run's own: flushed and closed first.
    showcase.reset();
    if (recording) finish_recording();
    // The pointer form of any_cast gives null for an empty or different content instead of
    // throwing. The state is held through a shared_ptr because std::any accepts only copyable
    // contents.
    if (auto* held = std::any_cast<std::shared_ptr<BenchmarkSaved>>(&finished->saved); held && *held) {
        BenchmarkSaved& saved = **held;
        campaign = std::move(saved.campaign);
        settings = std::move(saved.settings);
        debug = std::move(saved.debug);
        paused = saved.paused;
        // The flag was not saved by itself: the game is halted again exactly when a fault had been
        // put aside.
        halted = saved.fault.has_value();
        pause_diagnostic = std::move(saved.fault);
        menu.open = saved.menu_open;
        recording = std::move(saved.recording);
    }
    // 10. Only an interactive run adopts what it tuned.
    std::optional<std::string> pending;
    if (!closes && finished->recommendation) {
        const settings::library::Auto recommendation = *finished->recommendation;
        // Errors from here on are kept in pending instead of returned, so that the view, audio and
        // pause state below are still brought up to date. If the tuned preset cannot be stored,
        // the restored settings stay as they are.
        if (const Status stored = presets.save_auto(recommendation); !stored.ok()) {
            pending = stored.error();
        } else {
            settings.graphics = recommendation.visual.graphics;
            settings.sharp_text = recommendation.visual.sharp_text;
            settings.retro = false;
            // If only this write fails, the tuned graphics still apply for the session, and the
            // failure is reported at the end.
            if (auto written = store.write(settings); !written.ok()) pending = written.error();
        }
    }
    exit_requested = closes;
    if (view) {
        // Must follow the restore and the adoption above, because both calls read the campaign's
        // game and the settings as they now stand.
        MORVEK_TRY(view->reload(campaign.game, settings));
        MORVEK_TRY(view->settings(settings, campaign.game));
    }
    if (audio) {
        MORVEK_TRY(audio->reload(assets, campaign));
        audio->screen(campaign::screen_number(campaign));
        // Fast forward keeps the sound muted, so the volume setting must not bring it back here.
        audio->master_volume(audio->fast_forwarding ? 0 : settings.volume);
    }
    controls.clear();
    sync_pause();
    update_view();
    // A failure to store the tuned settings is reported ahead of an error of the run itself, as
    // only one can be returned.
    if (pending) return fail(*pending);
    if (finished->error) return fail(*finished->error);
    return {};
}

// Once the window is about to close, an error pause would not be seen, so the text is kept as the
// exit error instead.
void Application::benchmark_failed(std::string text) {
    if (exit_requested)
        exit_error = std::move(text);
    else
        pause_error(std::move(text));
}

// Ignored without a message during a demo, a benchmark or a randomizer run. The editor is entered
// before anything is closed, so a failure leaves the menus and the recording as they were.
void Application::open_trial() {
    if (showcase || benchmarks.running() || campaign.randomized) return;
    if (const Status entered = trial.enter(assets); !entered.ok()) {
        // The frontend shows the error as its own notice when there is one; otherwise the game
        // pauses on it.
        if (frontend)
            frontend->notice = entered.error();
        else
            pause_error(entered.error());
        return;
    }
    menu.open = false;
    randomizer.open = false;
    finish_recording();
    sync_pause();
    update_view();
}

// Play and Preview replace the campaign's game with the built mission, Return goes from the
// mission back to the editor, and Title brings back the game that was parked at the first play.
void Application::trial_action(trial::Action action) {
    using trial::Action;
    // A failure is the editor's status line, with the editor shown.
    const auto refuse = [&](std::string text) {
        trial.status = std::move(text);
        trial.open = true;
        sync_pause();
        update_view();
    };
    switch (action) {
        case Action::Play:
        case Action::Preview: {
            // The mission is stored before it is built, so the edits are kept even when a later
            // step refuses to play it.
            if (const Status saved = trial.persist(); !saved.ok()) return refuse(saved.error());
            if (!trial.mission) return refuse("Choose a trial mission first");
            if (!trial.theme || !trial.tables) return refuse("Trial theme is not loaded");
            // Any value other than 1 counts as hero 0, so the loaders below see only 0 or 1.
            const uint16_t hero = trial.hero == 1 ? 1 : 0;
            // The seed is the same at every play, so the mission is loaded and built from the same
            // random state each time.
            morvek_core::random::Random random(1);
            auto loaded = morvek_assets::stage::MissionAssets::load_trial(assets, *trial.tables, *trial.theme,
                                                                           *trial.mission, hero, random);
            if (!loaded.ok()) return refuse(loaded.error());
            // Up to the exchange below, each step only builds local values; a refusal there leaves
            // the campaign's game untouched.
            auto main = morvek_assets::executable::Executable::create(assets.main_executable());
            if (!main.ok()) return refuse(main.error());
            auto built = morvek_core::game::Game::with_random(std::move(loaded).value(), main.value(), hero, random);
            if (!built.ok()) return refuse(built.error());
            // 5. The game from before the first play is kept to go back to.
            morvek_core::game::Game replaced = std::exchange(campaign.game, std::move(built).value());
            // Only the first play parks a game. At a second play the replaced game is itself a
            // trial mission and is dropped, or Title would go back to that one. The options are
            // parked before the next line changes the character.
            if (!parked_game)
                parked_game.emplace(std::make_unique<morvek_core::game::Game>(std::move(replaced)), campaign.options);
            campaign.options.character = int16_t(hero);
            campaign.screen = campaign::screen::Playing{};
            campaign.pending.reset();
            trial.open = false;
            trial.preview = action == Action::Preview;
            // Only a real play may set records; edit_behavior takes the permission away again when
            // a guard is changed.
            trial.records_allowed = action == Action::Play;
            menu.open = false;
            // 7. After a failure here the new game stays behind the editor.
            if (auto reloaded = reload_game_with_preview(nullptr, false); !reloaded.ok())
                return refuse(reloaded.error());
            // A mission without a track of its own leaves the music as it is.
            if (audio)
                if (const std::optional<uint8_t> track = campaign::tile_mission_track(campaign)) audio->music(*track);
            // 9. The preview shows the built map without running it: the
            // tools' pause, which keeps the game in view, not the game's.
            if (action == Action::Preview) {
                // Asked first because the call is a toggle: with the free camera already on, it
                // would turn it off.
                if (!debug.free_camera) debug.toggle_camera(campaign.game);
                debug.focus(campaign.game, false);
                paused = true;
                debug.pause_view = true;
            }
            sync_pause();
            update_view();
            return;
        }
        case Action::Return:
            // The trial reads the result from the mission's game before the screen changes. The
            // screen has to be set before audio is told of it, since the screen number is taken
            // from the campaign.
            trial.finished(campaign.game);
            campaign.screen = campaign::screen::Frontend{};
            paused = false;
            menu.open = false;
            if (audio) audio->screen(campaign::screen_number(campaign));
            // 4. The mission's game stays loaded behind the editor.
            sync_pause();
            update_view();
            return;
        case Action::Title: {
            // Refuses to leave when the mission cannot be stored, so the edits stay open in the
            // editor.
            if (const Status saved = trial.persist(); !saved.ok()) return refuse(saved.error());
            trial.open = false;
            trial.preview = false;
            if (parked_game) {
                // Moved out and reset before it is used, so that the next play finds the place
                // empty and parks a game again. Without a parked game, no mission was played and
                // the campaign's game is still the right one.
                auto [game, options] = std::move(*parked_game);
                parked_game.reset();
                campaign.game = std::move(*game);
                campaign.options = std::move(options);
                campaign.screen = campaign::screen::Frontend{};
                if (auto reloaded = reload_game_with_preview(nullptr, false); !reloaded.ok())
                    return refuse(reloaded.error());
            }
            open_title();
            sync_pause();
            update_view();
            return;
        }
    }
}

// Carries out one request of the second game's menu, chosen by the type held in request.change.
// Errors are returned, not shown: morvek2_action puts them into the menu's notice. Requests that
// do not fit the moment may end without an error.
Status Application::apply_morvek2(const morvek_pc::morvek2::menu::Action& request) {
    using Action = morvek_pc::morvek2::menu::Action;
    using morvek_assets::morvek2::edition::Edition;
    using morvek2::native::NativeEntry;
    auto& launcher = morvek2_menu;
    // Connect, which the opening, browsing and game actions end with.
    const auto connect = [&]() -> Status {
        // 1 to 11.
        MORVEK_TRY(morvek2::native::connect(launcher, morvek2_openers));
        // 12. The appearance library also holds the second game's characters.
        if (view) {
            view->library.reset();
            view->picker.clear();
            menu.movesets.clear();
            menu.equipment_sets.clear();
            menu.voices.clear();
        }
        // 13. The connection stands either way.
        if (!launcher.importing_title) return {};
        // Only the Japanese edition has a native title to start here; with another one the disc
        // stays connected and the text below says why nothing started.
        if (launcher.game == Edition::Japan) return hosted.start(NativeEntry::Title);
        return fail("This disc is connected. The native title menu currently requires the Japanese edition.");
    };
    // Compares the path in the field with the one last connected, so picking another disc makes it
    // false until that disc is connected. It is taken once, before the visit, and does not follow
    // a path changed by the action itself.
    const bool connected = launcher.path_text == launcher.connected_path;
    return std::visit(
        [&]<typename T>(const T& change) -> Status {
            if constexpr (std::is_same_v<T, Action::OpenConnection>) {
                const bool mission = campaign::on<campaign::screen::Playing>(campaign) ||
                                     campaign::on<campaign::screen::DeathHold>(campaign);
                // The window does not open over a mission or a showcase; the request is dropped
                // without a message.
                if (mission || showcase) return {};
                launcher.connecting = true;
                launcher.importing_title = false;
                randomizer.open = false;
                menu.open = false;
                // A path that is already filled in is kept and not connected again; only an empty
                // field falls back to the remembered disc.
                if (!launcher.path_text.empty()) return {};
                const std::optional<std::filesystem::path> remembered = morvek_pc::morvek2::discs::disc_path();
                if (!remembered) return {};
                launcher.path_text = morvek_assets::utf8::lossy(remembered->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Close>) {
                launcher.connecting = false;
                launcher.importing_title = false;
                controls.clear();
                return {};
            } else if constexpr (std::is_same_v<T, Action::Browse>) {
                auto chosen = startup::native_dialogs().open_file("Select your Morvek 2 disc", second_disc_filter());
                // Reset before the result is looked at, so the time in the dialog is left out
                // after a failure or a dismissal as well.
                reset_frame_clock();
                if (!chosen.ok()) return fail(chosen.error());
                if (!chosen.value()) return {};
                launcher.path_text = morvek_assets::utf8::lossy(chosen.value()->string());
                return connect();
            } else if constexpr (std::is_same_v<T, Action::Connect>) {
                return connect();
            } else if constexpr (std::is_same_v<T, Action::StartEdition>) {
                if (!connected) return fail("Load the selected disc first");
                // The Japanese edition plays its native campaign unless the scenery sandbox was
                // asked for. Everything else goes on to the sandbox below.
                if (launcher.game == Edition::Japan && !launcher.scenery_sandbox)
                    return hosted.start(NativeEntry::Campaign);
                const std::optional<int16_t> guards =
                    launcher.patrol_layout ? launcher.guards : std::optional<int16_t>{};
                const std::filesystem::path disc = std::filesystem::u8path(launcher.path_text);
                // Read in full before the campaign changes, so a disc that cannot be read leaves
                // the current game alone.
                morvek_pc::morvek2::Sandbox sandbox = MORVEK_TRY(morvek_pc::morvek2::Sandbox::read(
                    MORVEK_TRY(morvek2_openers.second_game(disc)), disc.string(), launcher.area,
                    launcher.patrol_layout, guards));
                sandbox.music.theme = launcher.music;
                sandbox.guard_models = launcher.guard_models;
                // The sandbox starts with its own character in the options; if the start fails,
                // the previous options come back.
                const session::Options kept = campaign.options;
                campaign.options.character = launcher.sandbox_character;
                if (const Status started = campaign.start_sandbox(std::move(sandbox), assets); !started.ok()) {
                    campaign.options = kept;
                    return started;
                }
                // Finished only after the sandbox has started, so a refused start does not cost
                // the player the recording.
                finish_recording();
                launcher.connecting = false;
                MORVEK_TRY(reload_game_with_preview(nullptr, false));
                return {};
            } else if constexpr (std::is_same_v<T, Action::NativeMissionSelection>) {
                // The native title leads to both the saved game and the
                // mission selection.
                if (launcher.game == Edition::Japan && !launcher.scenery_sandbox && connected)
                    return hosted.start(NativeEntry::Title);
                // Another edition, a scenery sandbox or a disc not yet connected makes this
                // request do nothing, without a message.
                return {};
            } else if constexpr (std::is_same_v<T, Action::SelectGame>) {
                // A request without an edition clears the choice and its old notice, and needs no
                // disc.
                if (!change.game) {
                    launcher.game.reset();
                    launcher.notice.clear();
                    return {};
                }
                // Each known disc is a pair of edition and path. The first one of the wanted
                // edition supplies the path for the connection.
                const auto disc = std::ranges::find_if(launcher.discs, [&](const auto& d) { return d.first == *change.game; });
                if (disc == launcher.discs.end()) return fail("Connect this edition's disc first");
                launcher.path_text = disc->second;
                return connect();
            } else if constexpr (std::is_same_v<T, Action::SetOptions>) {
                campaign.options = change.options;
                return {};
            } else if constexpr (std::is_same_v<T, Action::StartMission>) {
                if (!frontend) {
                    auto made = frontend::Frontend::create(assets, disc_path, campaign, settings.frontend);
                    if (!made.ok()) return fail(made.error());
                    frontend = std::move(made).value();
                }
                // 2. The main game's launcher, on its continue or start row.
                campaign.cursor = change.continue_saved ? campaign::kContinueRow : campaign::kStartRow;
                campaign_action(campaign::Command::Confirm);
                return {};
            } else if constexpr (std::is_same_v<T, Action::StartWithSecondGameRules>) {
                // Needs the second game's rules switched on and no edition of that game selected;
                // every other combination gets the message.
                if (!launcher.game && launcher.second_game_rules) return hosted.start(NativeEntry::Campaign);
                return fail("Select Morvek 2 gameplay rules for a Dravel stage first");
            } else if constexpr (std::is_same_v<T, Action::OpenLauncher>) {
                // The main game's half of the request: the quick launcher on
                // its start row, the windows in front of it closed, play
                // resumed.
                launcher.connecting = false;
                randomizer.open = false;
                menu.open = false;
                if (frontend) {
                    frontend->quick_launcher();
                    frontend_events();
                } else {
                    campaign.use_launcher = true;
                    campaign.screen = campaign::screen::Launcher{};
                }
                campaign.cursor = campaign::kStartRow;
                paused = false;
                controls.clear();
                return {};
            } else {
                // Makes the last branch explicit: an action type added without a branch of its own
                // stops the build here instead of being treated as a title import.
                static_assert(std::is_same_v<T, Action::TitleImport>);
                launcher.connecting = true;
                launcher.importing_title = true;
                launcher.notice.clear();
                controls.clear();
                // The list is refreshed before it is searched for a Japanese disc, so the search
                // works on current entries.
                launcher.refresh_discs();
                const std::optional<std::string> japanese = launcher.japanese_disc();
                launcher.path_text = japanese.value_or(std::string());
                // Without a known disc the window waits with an empty path. importing_title stays
                // set, so a disc that the player browses to later still goes on to the title once
                // it is connected.
                if (!japanese) return {};
                return connect();
            }
        },
        request.change);
}

// A failure opens the connection window, even if the action had just closed it, because that is
// where the notice is read.
void Application::morvek2_action(const morvek_pc::morvek2::menu::Action& action) {
    if (const Status applied = apply_morvek2(action); !applied.ok()) {
        morvek2_menu.notice = applied.error();
        morvek2_menu.connecting = true;
    }
    sync_pause();
    update_view();
}
// The settings window's status line shows the returned text.
std::optional<std::string> Application::import_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    // The import takes either the disc itself or a file of moves written by an earlier export.
    const std::array<startup::FileFilter, 2> filters = {second_disc_filter(),
                                                        startup::FileFilter{"Exported moves", {imports::kExtension}}};
    auto chosen = startup::native_dialogs().open_file("Import Brennomar moves from your Morvek 2 disc", filters);
    if (!chosen.ok()) return chosen.error();
    if (!chosen.value()) {
        reset_frame_clock();
        return std::nullopt;
    }
    // 2 to 4.
    const Status stored = [&]() -> Status {
        // The moves are read and encoded in full before the file is written, so an unreadable
        // choice does not touch moves stored earlier.
        const morvek_assets::morvek2::Moves moves = MORVEK_TRY(imports::from_path(*chosen.value()));
        const morvek_assets::Bytes bytes = MORVEK_TRY(imports::encode(moves));
        const std::filesystem::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Moves));
        return storage::atomic_write(file, bytes);
    }();
    if (!stored.ok()) return stored.error();
    // The changes are made on a copy and go through set_sheathing, whose refusal is returned
    // before the settings are written to the store.
    morvek_core::game::sheathing::Settings group = settings.sheathing;
    group.enabled = true;
    group.unarmed = true;
    group.unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Brennomar;
    if (auto refused = set_sheathing(group)) return refused;
    // In a Level Studio session the change applies, but the stored settings are left as they are.
    if (!studio_session)
        if (auto written = store.write(settings); !written.ok()) return written.error();
    // 7. The time the dialog was open is not simulated.
    reset_frame_clock();
    return std::string("Imported Brennomar punches and kicks. Sheathe your weapons to use them (H by default).");
}

// Exports the moves stored by an earlier import, so it fails with the load error when they cannot
// be read.
std::optional<std::string> Application::export_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    const Result<morvek_assets::morvek2::Moves> moves = imports::load();
    if (!moves.ok()) return moves.error();
    const Result<bool> written = imports::export_moves(*moves, startup::native_dialogs());
    reset_frame_clock();
    if (!written.ok()) return written.error();
    // False without an error means that nothing was written; it ends without a message.
    if (!*written) return std::nullopt;
    return std::string("Exported imported game data for personal use on your other devices.");
}
// Answers from the settings, game and tools as they are at the call: the first one that departs
// from the rules makes the answer false.
bool Application::trial_records_eligible() const {
    const settings::Settings& s = settings;
    // 1 to 7: the rules the records were set under.
    if (s.keep_enemies_active || s.independent_attacks || s.quick_shuriken_dodge || s.strict_corpse_sight ||
        s.guard_controls)
        return false;
    if (s.circle_action == morvek_core::input::CircleAction::Guard) return false;
    if (s.walking.enabled || s.sheathing.enabled || s.bleeding.enabled) return false;
    if (s.dismemberment.enabled || s.dismemberment.player || s.dismemberment.execution_scene) return false;
    // Escalation counts only when both numbers are set: an increment of 5 with a maximum of 0 does
    // not rule out a record.
    if (s.damage_escalation.increment != 0 && s.damage_escalation.maximum != 0) return false;
    if (s.attack_assist || s.behavior_profiles.enabled || s.multi_target_attacks) return false;
    if (s.sight_percent != 100 || s.model_moveset) return false;
    // 8. No god mode, no unseen player.
    const morvek_core::game::Game& game = campaign.game;
    // A player missing from the roster is not a reason to refuse; only one found to be
    // invulnerable is.
    if (const auto* player = game.roster.get(game.player); player && player->invulnerable) return false;
    if (game.intelligence.ignore_player) return false;
    // 9, 10. The tools' speed and cameras.
    if (debug.simulation_speed_percent != 100) return false;
    return !debug.free_camera && debug.followed_actor(game) == nullptr;
}

void Application::flush_recording() {
    if (!recording) return;
    if (const Status flushed = recording->flush(); !flushed.ok()) recording_error(flushed.error());
}

// Leaves no recording behind in either case: a success resets it here, a failure resets it in
// recording_error.
void Application::finish_recording() {
    if (!recording) return;
    if (const Status finished = recording->finish(); !finished.ok()) {
        recording_error(finished.error());
        return;
    }
    recording.reset();
}

// Drops the recording after reporting the error, so that later flushes find none and the same
// error is not printed again.
void Application::recording_error(const std::string& error) {
    print_line(stderr, morvek_assets::format("Recording stopped: {}", error));
    recording.reset();
}

// A recording replays input, and an edit made through the tools is not input; frames recorded
// after it would replay differently. The recording therefore ends here, and without one no notice
// is shown.
void Application::stop_edited_recording() {
    if (!recording) return;
    finish_recording();
    menu.notice = "Recording ended before gameplay edit";
    print_line(stderr, "Recording ended before gameplay edit; the saved prefix remains replayable.");
}

namespace {

namespace exchange = morvek_pc::rewind::exchange;

constexpr const char* kEnableFirst = "Enable Rewind history (seconds) under F1 \u2192 Simulation first";
constexpr const char* kNoEarlier = "No earlier rewind state available";
constexpr const char* kAtLatest = "Already at the latest recorded frame";
constexpr const char* kPlaybackPaused = "Rewind paused \u00b7 F3: resume \u00b7 Ctrl+F12: continue back";
constexpr const char* kImportTitle = "Import rewind recording";

// The timeline offers the recorded-view choice only once it is set.
void set_recorded_view(rewind::Playback& playback, std::optional<bool> recorded) {
    // The option holds the same choice as a number: 1 for the recorded view, 0 for the live one
    // and 2 while no choice is set.
    playback.recorded_graphics = recorded;
    playback.option = recorded ? uint8_t(*recorded) : uint8_t(2);
}

// The disc identity recordings carry: the main executable's SHA-256, which
// start-up verified against the supported build's.
std::string disc_identity(const morvek_assets::game::GameAssets& assets) {
    return morvek_assets::sha256::hex_digest(assets.main_executable());
}

uint64_t nanoseconds_since(std::chrono::steady_clock::time_point start) {
    // The steady clock does not go backwards, so the difference is not negative and fits the
    // unsigned result.
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                        .count());
}

}  // namespace

// Playback leaves the game paused on its frames: nothing that a replay of the
// input could not reproduce may reach the recording, the pad or the pointer.
void Application::enter_rewind_playback(bool forward) {
    rewind_playback.playing = true;
    rewind_playback.backward = !forward;
    debug.pause_view = true;
    flush_recording();
    // The recording ends here for good; resuming from playback does not start it again.
    finish_recording();
    controls.stop_rumble();
    release_pointer();
    sync_pause();
    update_view();
}

// Shows one stored frame by decoding its snapshot into a state and restoring the game from it. The
// other playback functions reach a frame through seek_rewind, which ends up here.
Status Application::rewind_to(size_t position) {
    const auto start = std::chrono::steady_clock::now();
    // The history is moved out for the time of the restore, so that restoring the application's
    // state cannot touch the frames it is read from. It is moved back below whether or not the
    // restore worked.
    morvek_pc::rewind::History history = std::move(rewind);
    std::optional<morvek_pc::rewind::recording::Input> view_record;
    // A position past the end leaves no view record instead of reading outside the entries.
    if (position < history.entries.size()) view_record = history.entries[position].input;
    const Status restored = [&]() -> Status {
        const morvek_pc::rewind::Snapshot* frame = MORVEK_TRY(history.snapshot(position));
        savestate::State state = MORVEK_TRY(frame->decode<savestate::State>());
        return restore_snapshot(std::move(state), true);
    }();
    rewind = std::move(history);
    if (restored.ok()) {
        // Set only after a successful restore. It stops record_rewind from adding frames and tells
        // resume_rewind to branch the history at the frame shown.
        rewind_playback.preview = true;
        // The tools' pause: the frame in view, not the game's pause screen.
        debug.pause_view = true;
        // The shown frame is no step after the one drawn before it.
        if (view) view->reset_interpolation(campaign.game);
        // Only an explicit choice of the recorded view takes over its camera, subject and light. A
        // frame stored without input clears all three.
        if (rewind_playback.recorded_graphics.value_or(false)) {
            debug.free_camera = view_record ? view_record->camera : std::nullopt;
            debug.camera_actor = view_record ? view_record->subject : std::nullopt;
            debug.light = view_record ? view_record->light : std::nullopt;
        }
    }
    // Counted for a failed restore as well, since the time was spent either way.
    rewind_playback.busy_nanoseconds += nanoseconds_since(start);
    return restored;
}

std::optional<std::string> Application::seek_rewind(uint64_t tick) {
    if (rewind.entries.empty()) return std::string(exchange::kNoHistory);
    // A tick before the first stored frame falls back to position 0, the oldest frame.
    if (const Status shown = rewind_to(rewind.at_or_below(tick).value_or(0)); !shown.ok()) return shown.error();
    // Playback stops only once the frame is shown; after a failure it keeps its state.
    rewind_playback.playing = false;
    rewind_playback.accumulator = 0;
    debug.step_requested = false;
    sync_pause();
    update_view();
    return std::nullopt;
}

// Starts playing backwards, or pauses a playback that is running. The pause comes before the check
// of the state tools, so it cannot be refused.
std::optional<std::string> Application::toggle_rewind() {
    if (rewind_playback.playing) {
        stop_rewind_playback();
        update_view();
        return std::string(kPlaybackPaused);
    }
    if (auto refused = state_tools_available()) return refused;
    // Frames already held, such as those of an imported recording, can be played even with the
    // history length set to 0.
    if (settings.rewind_seconds == 0 && rewind.entries.empty()) return std::string(kEnableFirst);
    // Checked before anything is paused: on the oldest frame the request is refused and the game
    // is left as it was.
    if (!rewind.previous(campaign.game.tick)) return std::string(kNoEarlier);
    debug.step_requested = false;
    rewind_playback.accumulator = 0;
    paused = true;
    enter_rewind_playback(false);
    return std::nullopt;
}

std::optional<std::string> Application::play_rewind_forward() {
    if (auto refused = state_tools_available()) return refused;
    // The last entry is the newest, so playing forward needs it to be later than the tick shown.
    if (rewind.entries.empty() || rewind.entries.back().tick <= campaign.game.tick) return std::string(kAtLatest);
    // The seek has to come first, because it switches playing off; enter_rewind_playback then
    // switches it on again.
    if (auto failed = seek_rewind(campaign.game.tick)) return failed;
    enter_rewind_playback(true);
    return std::nullopt;
}

// Goes on playing from the frame shown. While a preview is up, the history is branched at that
// frame's tick, and a tick no longer in the history gives an error, which is returned only after
// playback has been closed.
Status Application::resume_rewind() {
    Status branched;
    if (rewind_playback.preview && !rewind.entries.empty()) {
        const auto start = std::chrono::steady_clock::now();
        if (const std::optional<size_t> at = rewind.find(campaign.game.tick))
            branched = rewind.branch(*at);
        else
            branched = fail(morvek_pc::rewind::kGone);
        rewind_playback.busy_nanoseconds += nanoseconds_since(start);
    }
    // Whatever the branch did, the game goes on from the frame shown.
    rewind_playback.preview = false;
    set_recorded_view(rewind_playback, std::nullopt);
    rewind_playback.imported.reset();
    stop_rewind_playback();
    return branched;
}

// Playback is stopped and its marks are taken away together with the frames, since a range, a
// recorded view or an imported report means nothing without the history it belongs to.
void Application::clear_rewind() {
    stop_rewind_playback();
    rewind_playback.preview = false;
    rewind_playback.range.reset();
    set_recorded_view(rewind_playback, std::nullopt);
    rewind_playback.imported.reset();
    rewind.clear();
}

std::optional<std::string> Application::export_rewind() {
    if (auto refused = state_tools_available()) return refused;
    stop_rewind_playback();
    // The range chosen on the timeline, if there is one, limits the export; no interval at all
    // means that there is nothing to write.
    const std::optional<exchange::Interval> ticks = exchange::interval(rewind, rewind_playback.range);
    if (!ticks) return std::string(exchange::kNoHistory);
    exchange::Export request;
    request.stem = "morvek-rewind";
    request.mission = campaign.options.mission;
    const std::string identity = disc_identity(assets);
    request.identity = identity;
    // An imported recording goes out again with its own report.
    request.report = [&]() -> Result<std::string> {
        if (rewind_playback.imported) return *rewind_playback.imported;
        const std::vector<uint8_t> fresh = MORVEK_TRY(diagnostic_report());
        return std::string(fresh.begin(), fresh.end());
    };
    // Emptied before the job starts, so that file_job_notice can only find a text that this job
    // has left.
    menu.notice.clear();
    const Status started = exchange::start_export(
        file_jobs, rewind, *ticks, request, startup::native_dialogs(),
        [this](Result<std::string> exported) { menu.notice = exported.ok() ? exported.value() : exported.error(); });
    reset_frame_clock();
    if (!started.ok()) return started.error();
    return file_job_notice();
}

// A running job answers with its progress line. A finished one answers with the notice its
// callback left, or with nothing if that is empty.
std::optional<std::string> Application::file_job_notice() const {
    if (file_jobs.busy()) return file_jobs.line();
    // Answered at once (a dismissed dialog).
    return menu.notice.empty() ? std::nullopt : std::optional<std::string>(menu.notice);
}

// Restores the first frame of a history that is not yet the application's own, which shows that
// the recording can be loaded before it replaces anything.
Status Application::load_recording(morvek_pc::rewind::History& history) {
    const morvek_pc::rewind::Snapshot* frame = MORVEK_TRY(history.snapshot(0));
    savestate::State state = MORVEK_TRY(frame->decode<savestate::State>());
    return restore_snapshot(std::move(state), true);
}

std::optional<std::string> Application::import_rewind() {
    if (auto refused = state_tools_available()) return refused;
    stop_rewind_playback();
    // The game is paused before the dialog opens and stays paused while the file is read in the
    // background.
    paused = true;
    sync_pause();
    menu.notice.clear();
    const Status started = exchange::start_import(
        file_jobs, kImportTitle, disc_identity(assets), startup::native_dialogs(),
        [this](Result<std::optional<exchange::Imported>> read) {
            // No text to show leaves the notice empty, as cleared above.
            if (auto notice = show_imported(std::move(read))) menu.notice = std::move(*notice);
        });
    reset_frame_clock();
    if (!started.ok()) return started.error();
    return file_job_notice();
}

// Takes over a recording once the import job has read it. The current history is replaced only
// after the first frame has loaded; then the view goes to the oldest frame and waits there,
// paused.
std::optional<std::string> Application::show_imported(Result<std::optional<exchange::Imported>> read) {
    if (!read.ok()) return read.error();
    if (!read.value()) return std::nullopt;
    // Asked again, because the job may end long after import_rewind asked, and the player may have
    // moved on to another mode by then.
    if (auto refused = state_tools_available()) return refused;
    exchange::Imported& imported = *read.value();
    const std::string notice = exchange::loaded_notice(imported);
    // Loading a frame can change the settings, so they are kept together with the view choice and
    // both are put back when the load fails.
    const settings::Settings kept_settings = settings;
    const std::optional<bool> kept_view = rewind_playback.recorded_graphics;
    set_recorded_view(rewind_playback, true);
    if (const Status loaded = load_recording(imported.history); !loaded.ok()) {
        settings = kept_settings;
        set_recorded_view(rewind_playback, kept_view);
        return loaded.error();
    }
    // Taken before the history is moved away on the next line.
    const uint64_t oldest = imported.history.entries.front().tick;
    rewind = std::move(imported.history);
    rewind_playback.playing = false;
    rewind_playback.preview = true;
    rewind_playback.accumulator = 0;
    // The old range was chosen on the history that has just been replaced.
    rewind_playback.range.reset();
    // Kept so that an export of this history carries the report it came with.
    rewind_playback.imported = std::move(imported.report);
    if (auto failed = seek_rewind(oldest)) return failed;
    return notice;
}

// One frame per update: two calls in one update add one frame.
void Application::record_rewind(const std::optional<morvek_pc::rewind::recording::Input>& input) {
    // Frames are stored only while a mission runs or holds on a death; menus and other screens add
    // none.
    const bool running = std::holds_alternative<campaign::screen::Playing>(campaign.screen) ||
                         std::holds_alternative<campaign::screen::DeathHold>(campaign.screen);
    if (rewind_playback.playing || rewind_playback.preview || settings.rewind_seconds == 0 || !running || halted ||
        showcase || benchmarks.running() || studio_session || trial.open || randomizer.open)
        return;
    const uint64_t tick = campaign.game.tick;
    // Keeps the ticks strictly rising, so each tick has at most one frame. A paused game, whose
    // tick stands still, adds nothing.
    if (!rewind.entries.empty() && rewind.entries.back().tick >= tick) return;
    const auto start = std::chrono::steady_clock::now();
    const Status recorded = [&]() -> Status {
        // The live state is written into the recorder between begin and finish, and the finished
        // frame goes into the history with its tick, its input and the length to keep.
        const savestate::LiveState state = MORVEK_TRY(snapshot());
        rewind.recorder.begin();
        MORVEK_TRY(state.capture(rewind.recorder));
        morvek_pc::rewind::Snapshot frame = MORVEK_TRY(rewind.recorder.finish());
        return rewind.push(tick, settings.rewind_seconds, std::move(frame), input);
    }();
    rewind_playback.busy_nanoseconds += nanoseconds_since(start);
    if (recorded.ok()) return;
    // A failed frame switches the history off by setting its length to 0. The check at the top
    // then returns at each later update, so the notice comes once and not with every frame.
    clear_rewind();
    settings.rewind_seconds = 0;
    state_notice(morvek_assets::format("Rewind disabled: {}", recorded.error()));
}

// Changes one behavior setting by a step or resets it. Most items belong to the global profiles;
// the two guard overrides apply only to the actor selected in the tools. A returned text is a
// refusal, and nothing returned means done or not a behavior item.
std::optional<std::string> Application::edit_behavior(settings::menu::Item::Kind item, int32_t step, bool reset) {
    using Kind = settings::menu::Item::Kind;
    namespace profiles = morvek_core::ai::profiles;
    morvek_core::game::Game& game = campaign.game;
    // (value + step) modulo the count, taken non-negative.
    const auto cycle = [&](int64_t value, int64_t count) { return ((value + step) % count + count) % count; };
    if (item != Kind::GuardCombatOverride && item != Kind::GuardIdleOverride) {
        profiles::Settings next = settings.behavior_profiles;
        switch (item) {
            case Kind::BehaviorProfiles: next.enabled = !reset && !next.enabled; break;
            case Kind::LaterMissionProgression: next.progression = !reset && !next.progression; break;
            // Quick turns go on at a reset, while the two switches above go off.
            case Kind::PatrolQuickTurns: next.quick_turns = reset || !next.quick_turns; break;
            case Kind::CombatProfile:
                // The remainder in C++ keeps the sign, which cycle corrects: one step back from 0
                // of 7 gives -1, plus 7 is 6, the last profile.
                next.combat = reset ? profiles::Combat::Mixed : profiles::Combat(cycle(int64_t(next.combat), 7));
                break;
            case Kind::UndetectedBehavior:
                next.idle = reset ? profiles::Idle::Original : profiles::Idle(cycle(int64_t(next.idle), 4));
                break;
            case Kind::AssignmentSeed:
                // Clamped instead of cycled: a step up from 65535 stays there. The sum is taken in
                // 64 bits, so it cannot wrap before the clamp.
                next.seed = reset ? uint16_t(1) : uint16_t(std::clamp<int64_t>(int64_t(next.seed) + step, 0, 65535));
                break;
            default: return std::nullopt;
        }
        // 2 to 4.
        if (!(game.intelligence.behavior_profiles == next)) stop_edited_recording();
        settings.behavior_profiles = next;
        game.set_behavior_profiles(next);
        (void)debug.update(game);
        return std::nullopt;
    }
    const bool mission = campaign::on<campaign::screen::Playing>(campaign) ||
                         campaign::on<campaign::screen::DeathHold>(campaign);
    if (!mission || showcase || benchmarks.running()) return std::string("Start a mission before editing guard behavior");
    (void)debug.update(game);
    const morvek_core::actor::Actor* actor = game.roster.get(debug.selected_actor);
    // The tools were updated just above, so the selection and its protection mark match the game
    // as it is now.
    if (debug.combat_override == debug::Debug::kNotOverridable || !actor)
        return std::string("Select an ordinary living guard; story actors, bosses, civilians and animals are protected");
    // 3. The cycle: none ("Follow global"), then every value in order.
    profiles::Overrides overrides = actor->behavior_overrides;
    if (item == Kind::GuardCombatOverride) {
        // The cycle has 8 places, none at 0 and the seven profiles after it, so a profile sits one
        // place above its value. Profile 6 is at place 7; one step up gives 8 % 8 = 0, back to
        // none.
        const int64_t at = overrides.combat ? int64_t(*overrides.combat) + 1 : 0;
        const int64_t next = reset ? 0 : cycle(at, 8);
        overrides.combat = next == 0 ? std::nullopt : std::optional(profiles::Combat(next - 1));
    } else {
        // The same with 5 places: none and four idle values.
        const int64_t at = overrides.idle ? int64_t(*overrides.idle) + 1 : 0;
        const int64_t next = reset ? 0 : cycle(at, 5);
        overrides.idle = next == 0 ? std::nullopt : std::optional(profiles::Idle(next - 1));
    }
    // The game may refuse the override; the recording, the edit mark and the record permission are
    // then left alone.
    if (const Status applied = game.set_actor_behavior(debug.selected_actor, overrides); !applied.ok())
        return applied.error();
    stop_edited_recording();
    debug.actors_edited = true;
    // A mission with an edited guard no longer counts for records.
    trial.records_allowed = false;
    (void)debug.update(game);
    return std::nullopt;
}

// Applies a whole group of profiles at once, to the settings and to the game. The recording ends
// only if the group differs from the one the game already uses, so setting the same values again
// costs nothing.
void Application::set_behavior_profiles(const morvek_core::ai::profiles::Settings& profiles) {
    morvek_core::game::Game& game = campaign.game;
    if (!(game.intelligence.behavior_profiles == profiles)) stop_edited_recording();
    settings.behavior_profiles = profiles;
    game.set_behavior_profiles(profiles);
    (void)debug.update(game);
}

}  // namespace morvek_pc::window
