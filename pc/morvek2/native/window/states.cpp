// The native window's five save-state slots and its side of rewind: the
// checks before a save, the state a load or a rewind restore resets, and
// the audio kept in step while rewind play-back moves.
#include <string>
#include <utility>
#include <vector>

#include "assets/utf8.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/savestate/container.h"
#include "pc/startup/dialogs.h"
#include "pc/storage.h"

namespace morvek_pc::morvek2::native::window {

namespace {

inline constexpr const char* kNoWindowStates = "Wait for the game window before using savestates";
inline constexpr const char* kWaitForScene = "Wait for the current scene before saving a state";
inline constexpr const char* kNoWindowRewind = "Wait for the game window before using rewind";

// The rewind requests by their place in `rewind::Action`.
inline constexpr size_t kPlayBackward = 0, kResume = 2, kPlayForward = 3, kSelect = 4, kExport = 6, kImport = 7;

uint8_t selected_slot(const preferences::Menu& menu) { return menu.tools.debug.savestate_slot; }

Status save_state(Application& app) {
    const std::filesystem::path file = MORVEK_TRY(savestate::path(selected_slot(app.menu)));
    if (!app.view) return fail(kNoWindowStates);
    // A drawing of another generation, or actors the tools placed, would
    // save a scene the game never reached.
    if (app.failure || app.view->generation != app.playback.generation || app.menu.changed) return fail(kWaitForScene);
    const std::vector<uint8_t> bytes =
        MORVEK_TRY(savestate::capture(app.playback, app.view->drawing, app.settings, app.menu.tools));
    return storage::atomic_write(file, bytes);
}

// A restored content that carries its own bodies hands them to the
// gallery, whose cards were made from the bodies before.
void take_bodies(Application& app) {
    if (!app.gallery) return;
    if (std::optional<std::shared_ptr<const visuals::pack::Pack>> own = app.playback.content.embedded_bodies()) {
        app.gallery->bodies = std::move(*own);
        app.gallery->picker.clear();
    }
}

Status load_state(Application& app) {
    const std::filesystem::path file = MORVEK_TRY(savestate::path(selected_slot(app.menu)));
    if (!app.view) return fail(kNoWindowStates);
    View& view = *app.view;
    const std::vector<uint8_t> bytes = MORVEK_TRY(::morvek_pc::savestate::read(file));
    savestate::Outcome<presentation::ContentDrawing> restored =
        savestate::restore(app.playback, bytes, app.settings, app.menu.tools, view.renderer);
    if (!restored.ok()) {
        // The content changed under the drawing: the next frame rebuilds it.
        if (restored.rebuild()) view.generation = app.playback.generation - 1;
        return fail(restored.error());
    }
    view.drawing = std::move(restored.value());
    view.generation = app.playback.generation;
    view.graphics = preferences::graphics(app.settings);
    take_bodies(app);
    app.menu.loaded_state(app.controls, app.presets);
    audio::output::Output* output = app.audio ? &*app.audio : nullptr;
    transport::Campaign steppable{app.playback, app.settings.graphics};
    app.transport.restored(steppable, output);
    app.rewind.clear();
    app.paused = true;
    app.failure.reset();
    app.exit_requested = false;
    if (output != nullptr)
        output->send(audio::output::Pause{true, app.settings.music_while_paused && !app.film()});
    return {};
}

}  // namespace

void Application::state_action(bool save) {
    const Status result = save ? save_state(*this) : load_state(*this);
    last_frame = clock();
    menu.state_result(save, result);
}

void Application::rewind_action(const rewind::Action& request) {
    const size_t kind = request.index();
    std::optional<std::string> payload;
    if (kind == kExport) {
        Result<std::string> report = diagnostic_report(true);
        if (!report.ok()) {
            menu.notice(report.error());
            return;
        }
        if (const std::optional<morvek_assets::utf8::Fault> fault = morvek_assets::utf8::validate(report.value())) {
            menu.notice(fault->description());
            return;
        }
        payload = std::move(report).value();
    }
    if (kind != kSelect) {
        paused = true;
        controls.clear();
        controls.stop_rumble();
        if (audio) audio->send(audio::output::Pause{true, false});
    }
    savestate::Outcome<std::optional<std::string>> result = savestate::Failure{kNoWindowRewind, false};
    if (view) {
        rewind::Context context{playback, view->drawing, settings, menu, startup::native_dialogs(), &view->renderer};
        result = rewind.apply(request, context, payload);
        if (result.ok()) {
            if (kind == kPlayBackward || kind == kPlayForward || kind == kImport) menu.settings.open = false;
            if (kind == kResume) {
                paused = false;
                menu.settings.open = false;
            }
        }
    }
    rewind_result(result);
    last_frame = clock();
}

void Application::rewind_result(const savestate::Outcome<std::optional<std::string>>& result) {
    if (!result.ok()) {
        if (result.rebuild() && view) view->generation = playback.generation - 1;
        // The play-back stays on the frame it reached.
        rewind.playing = false;
        menu.notice(result.error());
    } else {
        if (view && view->generation != playback.generation) {
            view->generation = playback.generation;
            view->graphics = preferences::graphics(settings);
            take_bodies(*this);
            const bool open = menu.settings.open;
            menu.loaded_state(controls, presets);
            menu.settings.open = open;
            failure.reset();
            exit_requested = false;
        }
        if (result.value()) menu.notice(*result.value());
    }
    rewind.sync(menu);
    if (rewind.reviewing) {
        transport.accumulator = 0;
        if (transport.audio_sync != playback.generation) {
            audio::output::Output* output = audio ? &*audio : nullptr;
            if (output != nullptr) {
                output->send(audio::output::ClearEffects{});
                output->send(audio::output::SetMusic{});
            }
            transport::Campaign steppable{playback, settings.graphics};
            steppable.synchronize(output, false, true);
            transport.audio_sync = playback.generation;
        }
    }
}

}  // namespace morvek_pc::morvek2::native::window
