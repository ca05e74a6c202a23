/*
 * Builds the graphical application, hands it to the event loop and takes it down again. `run_with`
 * checks for a display, constructs through `create` and `build`, prints the help and runs the loop
 * with the application as its handler. The view is not part of construction: `resumed` makes it
 * once the loop can supply a window. A handler that fails leaves its text in `exit_error` and asks
 * the loop to end, and `run_with` returns that text after the recording is finished. `exiting` and
 * `teardown` both release resources, which works because resetting an empty member does nothing.
 */
#include "pc/window/application.h"

#include <cstdio>
#include <cstdlib>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/online/updates.h"
#include "pc/startup/select.h"
#include "pc/sheathing/imports.h"
#include "pc/sheathing/sheathing.h"
#include "pc/walking/walking.h"
#include "pc/window/morvek2/connect.h"

namespace morvek_pc::window {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using storage::UserFile;

namespace {

constexpr std::string_view kSettingsUnreadable = "Settings file unreadable; using defaults";
constexpr std::string_view kMsaaUnavailable = "Saved MSAA mode unavailable; using Off";

// Adjacent literals join, so only the commas separate the four printed lines. Dropping one would
// merge two lines and leave the last array entry empty, which still compiles.
constexpr std::array<std::string_view, 4> kHelp = {
    "Default keyboard: WASD/arrows move, Space jump, Shift crouch, J attack, E item, Q look, Z/C item selection, "
    "M/Tab map. P pause, F5 retry, Esc inventory.",
    "Default controller: D-pad/left stick move, south jump, west attack, east/R1 crouch, north item, L1 look, "
    "L2/R2 items, Select map, Start pause. Menus: south confirm, east back, west retry.",
    "Remap keyboard/controller inputs in F1 > General > Controls. Saved bindings override these defaults.",
    "Gameplay is still in development; an unsupported action pauses with a diagnostic.",
};
constexpr std::string_view kShowcaseHelp =
    "Showcase: Space pauses, Left/Right change clip, Home restarts, Tab opens the picker, H toggles captions, V "
    "toggles controls, F1 inspects temporary settings, F9 saves a PNG, Esc exits. Saves and preferences are "
    "unchanged.";
constexpr std::string_view kExportHelp =
    "Offline 4K/60 export. Every frame is rendered; host speed only affects completion time. Esc cancels.";

using startup::print_line;

}  // namespace

// `store` starts on an empty path and is replaced in `build`. The body calls the member `clock`,
// since `clock_in` has already been moved from.
Application::Application(morvek_assets::game::GameAssets assets_in, Clock clock_in)
    : assets(std::move(assets_in)), store(fs::path()), clock(std::move(clock_in)) {
    last_frame = clock();
}

// After a failed `build` this is the second teardown of the same object. The members are empty by
// then, so C++'s reverse destruction order no longer matters for them.
Application::~Application() { teardown(); }

void Application::teardown() {
    // Plain data needs no order; what holds a resource goes in declaration order.
    view.reset();
    audio.reset();
    recording.recorder.reset();
    report_save.reset();
    studio_session.aside.reset();
    // `native` and `video_export` are references to `hosted.session` and `exporter.file`, so these
    // resets empty the optionals inside those controllers.
    native.reset();
    tiles.parked.reset();
    showcase.player.reset();
    video_export.reset();
    frontend.reset();
}

Result<std::unique_ptr<Application>> Application::create(morvek_assets::game::GameAssets assets,
                                                         session::Options options, const fs::path& disc_path,
                                                         std::optional<fs::path> record_path,
                                                         std::optional<demo::Player> showcase, Startup startup,
                                                         Clock clock) {
    // The constructor is private, so `std::make_unique` could not call it.
    std::unique_ptr<Application> app(new Application(std::move(assets), std::move(clock)));
    const Status built = app->build(std::move(options), disc_path, std::move(record_path), std::move(showcase),
                                    std::move(startup));
    if (!built.ok()) {
        app->teardown();
        return fail(built.error());
    }
    return app;
}

// Fills the members step by step, and `MORVEK_TRY` returns the first failure to `create`, which
// then tears down whatever exists. Later steps read earlier ones: the settings come before the
// campaign, and the campaign before the front end, debug tools and audio.
Status Application::build(session::Options options, const fs::path& disc_path_in, std::optional<fs::path> record,
                          std::optional<demo::Player> showcase_in, Startup startup) {
    // The progress store.
    storage = MORVEK_TRY(storage::Storage::make());
    // The paths of settings.json and presets.json.
    settings_path = MORVEK_TRY(UserFile::path(UserFile::Settings));
    const fs::path presets_path = MORVEK_TRY(UserFile::path(UserFile::Presets));
    // The visual preset library; never fails.
    presets = settings::library::Manager::make(presets_path);
    // The settings; an unreadable file gives the plain defaults.
    store = MORVEK_TRY(settings::store::Store::make());
    // Holds one text at a time, so a later step replaces an earlier one. With an unreadable
    // settings file and a sandbox start, the menu gets the sandbox text and the settings error
    // appears on stderr only.
    std::string notice;
    auto loaded = store.load();
    if (loaded.ok()) {
        settings = std::move(loaded).value();
    } else {
        print_line(stderr, format("Settings: {}. Using defaults.", loaded.error()));
        settings = settings::Settings{};
        notice = kSettingsUnreadable;
    }
    // The imported moves, tried once when the style asks for them.
    using morvek_core::game::sheathing::UnarmedStyle;
    // A failed import does not end construction: the style falls back to `Murreth` for this run
    // and the error becomes the notice.
    if (settings.sheathing.unarmed_style == UnarmedStyle::Brennomar) {
        const auto moves = sheathing::imports::load();
        if (!moves.ok()) {
            store.override_unarmed_style(settings, UnarmedStyle::Murreth);
            notice = moves.error();
        }
    }
    // The model folder of this run.
    if (const char* directory = std::getenv("MORVEK_MODEL_DIR"))
        store.override_model_directory(settings, morvek_assets::utf8::lossy(directory));
    // Read after the environment override, so the menu is given the folder this run uses.
    const std::string model_folder = settings.model_directory;
    // Saved progress and difficulty; a showcase never touches saves.
    std::optional<morvek_core::progress::save::Save> saved;
    // In a showcase `saved` stays empty, so the campaign below resumes from no progress. The
    // volume is set to 0 here because audio reads it further down.
    if (showcase_in) {
        if (showcase_in->muted) settings.volume = 0;
    } else {
        // Unlike unreadable settings, a failed load of the progress ends construction. For the
        // difficulty, the command line wins over the save, and a saved value above `Hard` is
        // ignored, leaving the one in `options`.
        saved = MORVEK_TRY(storage.load());
        if (startup.difficulty) {
            options.difficulty = *startup.difficulty;
        } else if (saved && saved->difficulty <= uint8_t(morvek_core::ai::Difficulty::Hard)) {
            options.difficulty = morvek_core::ai::Difficulty(saved->difficulty);
        }
    }
    // The campaign, carried on from the active slot's progress: a fresh one
    // here would be stored over it at the first save point.
    campaign = MORVEK_TRY(campaign::Campaign::resume(options, assets, std::move(saved)));
    // A second-game map at once.
    if (startup.sandbox) {
        MORVEK_TRY(campaign.start_sandbox(*startup.sandbox, assets));
        notice = "Sandbox: Morvek 1 gameplay; F5 restarts, Esc leaves";
    }
    // `campaign` names `play.campaign`, so the assignment above has already filled the controller
    // whose `apply_gameplay` runs next.
    morvek_core::game::Game& game = campaign.game;
    // 10 to 13. The gameplay settings, walking, sheathing, bleeding,
    // dismemberment, escalation, attack flags and profiles.
    MORVEK_TRY(play.apply_gameplay());
    // The front end.
    if (showcase_in) {
        if (showcase_in->front_end_scene)
            frontend = MORVEK_TRY(frontend::Frontend::create(assets, disc_path_in, campaign, settings.frontend));
    } else if (!startup.sandbox && !startup.morvek2 && !startup.benchmark) {
        campaign.screen = campaign::screen::Frontend{};
        campaign.ending_available = true;
        campaign.use_launcher = false;
        frontend = MORVEK_TRY(frontend::Frontend::create(assets, disc_path_in, campaign, settings.frontend));
        // Copied back so that the settings agree with the created front end before audio takes its
        // preferences from them.
        settings.frontend = frontend->preferences;
        if (startup.quick) {
            campaign.use_launcher = true;
            // The difficulty may be the saved one; only the command line's counts.
            session::Options chosen = options;
            // Example: a plain quick start with a save on `Hard` has `options.difficulty` set to
            // `Hard` above. Resetting it in the copy makes `chosen` equal to the defaults, so the
            // launcher keeps its first row. A difficulty named on the command line is caught by
            // the separate `startup.difficulty` test.
            chosen.difficulty = session::Options{}.difficulty;
            if (startup.options_named || !(chosen == session::Options{}) || startup.difficulty)
                launcher.first_row = campaign::kStartRow;
            frontend->quick_launcher();
        } else {
            MORVEK_TRY(frontend->play_movie(morvek_assets::frontend::Movie::Opening, assets));
        }
    }
    // The debug tools.
    debug = MORVEK_TRY(debug::Debug::create(game));
    // Audio; an offline export mixes its own sound.
    if (!(showcase_in && showcase_in->exports())) {
        // Failure is printed and `audio` stays empty, so code using it must check first.
        auto started = audio::Audio::create(disc_path_in, assets, campaign);
        if (started.ok()) {
            audio = std::move(started).value();
            audio->master_volume(settings.volume);
            audio->preferences(settings.frontend);
        } else {
            print_line(stderr, format("Audio unavailable: {}", started.error()));
        }
    }
    // The release check; benchmark and showcase runs stay offline.
    if (!startup.benchmark && !showcase_in) online::updates::Updates::instance().start(settings.check_for_updates);
    // The disc path, the frame clock and the controls.
    disc_path = disc_path_in;
    // Read again because the constructor's value dates from before all the loading above.
    last_frame = clock();
    controls = controls::Controls::create();
    // The remaining members' start values.
    recording.folder = std::move(record);
    recording.print = [](std::string_view line) { print_line(stderr, line); };
    menu.notice = std::move(notice);
    menu.model_folder = model_folder;
    benchmarks.state.queued = startup.benchmark;
    benchmarks.state.description = kBenchmarkDescription;
    // Moved only here, since the front end, audio and update steps above still test `showcase_in`.
    // `print_help` and `resumed` use the member from now on.
    showcase.player = std::move(showcase_in);
    // 20, 21. The randomizer and tile-mission editors.
    randomizer.editor = randomizer::menu::Editor::for_source(MORVEK_TRY(UserFile::path(UserFile::Randomizer)),
                                                             randomizer::Source::main_game());
    tiles.editor = MORVEK_TRY(trial::Editor::create(MORVEK_TRY(UserFile::path(UserFile::Trials))));
    // The second-game launcher in its initial state, no session.
    launcher.menu = {};
    native.reset();
    // The level studio.
    studio.editor = level_editor::Editor::create(MORVEK_TRY(UserFile::path(UserFile::Studio)));
    // A second-game disc connected and its session started at once.
    if (startup.morvek2) {
        // The order matters: `Connect` carries no path of its own, so the menu's text is set
        // first. The selection and its preselection follow the connection, and the session starts
        // last.
        launcher.menu.path_text = morvek_assets::utf8::lossy(startup.morvek2->first.string());
        using morvek_pc::morvek2::menu::Action;
        MORVEK_TRY(launcher.apply(launcher_session, Action{Action::Connect{}}));
        launcher.launch.selection = startup.morvek2->second;
        launcher.launch.preselected = morvek2::native::preselect(launcher.menu, size_t(launcher.launch.selection));
        MORVEK_TRY(hosted.start(morvek2::native::NativeEntry::Campaign));
    }
    // Kept for last because the steps above read its fields.
    startup_ = std::move(startup);
    return {};
}

void Application::print_help() const {
    if (!showcase.player) {
        for (std::string_view text : kHelp) print_line(stdout, text);
    } else if (showcase.player->exports()) {
        print_line(stdout, kExportHelp);
    } else {
        print_line(stdout, kShowcaseHelp);
    }
}

// --- Handlers --------------------------------------------------------------------

void Application::end_loop(platform::ActiveEventLoop& loop, std::string text) {
    // Only stores the text and requests the exit; callers must still return, as the rest of the
    // handler would otherwise run on.
    exit_error = std::move(text);
    loop.exit();
}

// Call after any long gap. Without it, ten seconds spent creating a view would count as one
// ten-second frame, and the fraction of a step left in the accumulator would carry over.
void Application::reset_frame_clock() {
    last_frame = clock();
    step_accumulator = 0;
}

// May run more than once. With a view in place it only refreshes it and restarts the clock; the
// first-run choice, sample check and showcase start belong to a new view.
void Application::resumed(platform::ActiveEventLoop& loop) {
    if (view) {
        update_view();
        reset_frame_clock();
        return;
    }
    auto created = view::View::create(loop, assets, campaign.game, settings);
    if (!created.ok()) {
        end_loop(loop, created.error());
        update_view();
        reset_frame_clock();
        return;
    }
    // Stays local until the settings are applied, so a failure there leaves `view` empty.
    view::View fresh = std::move(created).value();
    // A new installation's look follows the renderer the view found.
    const auto& asked = benchmarks.state.queued;
    // `take_first_run` stands first in the test, so it is called even when a queued benchmark
    // names its own look and the settings are left as they are.
    if (store.take_first_run() && !(asked && asked->names_its_look())) {
        const gpu::AdapterInfo& found = fresh.renderer.device.info();
        if (auto chosen = settings::store::choose_for_renderer(settings, found.name,
                                                               found.device_type == gpu::DeviceType::Cpu)) {
            menu.notice = std::move(*chosen);
            renderer_note = menu.notice;
        }
    }
    // Comes after the renderer's choice, which may change the settings, and before they are
    // applied to the view. One sample means MSAA is off.
    if (!fresh.supports_samples(settings.graphics.samples)) {
        settings.graphics.samples = 1;
        menu.notice = kMsaaUnavailable;
    }
    if (const Status applied = fresh.settings(settings, campaign.game); !applied.ok()) {
        end_loop(loop, applied.error());
        return;
    }
    view.reset();
    view.emplace(std::move(fresh));
    // The export is opened before the showcase starts, and both need the view installed above.
    if (showcase.player && showcase.player->exports()) {
        if (const Status opened = exporter.open(loop); !opened.ok()) {
            end_loop(loop, opened.error());
            return;
        }
    }
    if (showcase.player) {
        if (const Status started = showcase.start(showcase_session); !started.ok()) {
            end_loop(loop, started.error());
            return;
        }
    }
    update_view();
    reset_frame_clock();
}

// Editor work is written first, and a failed write is only printed so that the release still goes
// on. The view goes last here, after the GPU has been waited on.
void Application::exiting(platform::ActiveEventLoop&) {
    if (const Status saved = studio.editor.persist(true); !saved.ok())
        print_line(stderr, format("Level Studio save: {}", saved.error()));
    if (const Status saved = tiles.editor.persist(true); !saved.ok()) print_line(stderr, format("Trial save: {}", saved.error()));
    recording.close();
    controls.clear();
    audio.reset();
    native.reset();
    video_export.reset();
    frontend.reset();
    if (view) {
        // A GPU that cannot be waited on ends the run with its text.
        if (const Status idle = view->finish(); !idle.ok()) exit_error = idle.error();
        // Released even when the wait failed. That failure's text replaces any earlier
        // `exit_error`.
        view.reset();
    }
}

// --- The run ----------------------------------------------------------------------

Status run_with(morvek_assets::game::GameAssets assets, session::Options options, const fs::path& disc_path,
                std::optional<fs::path> record_path, std::optional<demo::Player> showcase, Startup startup,
                Clock clock) {
    // A run without a display ends at once, before the mission, the movie
    // and the sound are prepared.
    if (auto refused = platform::display_refusal()) return fail(std::move(*refused));
    auto app = MORVEK_TRY(Application::create(std::move(assets), std::move(options), disc_path,
                                              std::move(record_path), std::move(showcase), std::move(startup),
                                              std::move(clock)));
    app->print_help();
    auto loop = platform::EventLoop::create();
    if (!loop.ok()) {
        // The loop never ran, so `exiting` was not called, and the recording must be finished
        // here.
        app->recording.finish();
        return fail(loop.error());
    }
    const Status ran = loop.value().run(*app);
    // Done before either result is looked at, so a failed run finishes its recording too. The
    // loop's own error is returned ahead of `exit_error`.
    app->recording.finish();
    if (!ran.ok()) return ran;
    if (app->exit_error) return fail(*app->exit_error);
    return {};
}

}  // namespace morvek_pc::window
