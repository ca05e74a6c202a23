// The hosted second game's save-state slots and rewind: the checks before a
// save or a rewind command, and what a load or a rewind restore resets in the
// hosted state and the main window.
#include <string>
#include <utility>
#include <vector>

#include "assets/utf8.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/savestate/container.h"
#include "pc/startup/dialogs.h"
#include "pc/storage.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::window {

namespace {

namespace m2 = ::morvek_pc::morvek2::native;
using morvek_assets::fail;

constexpr const char* kNoWindowStates = "Wait for the game window before using savestates";
constexpr const char* kWaitForScene = "Wait for the current scene before saving a state";
constexpr const char* kNoWindowRewind = "Wait for the game window before using rewind";
constexpr const char* kNoSceneRewind = "Wait for the current scene before using rewind";

}  // namespace

std::optional<std::string> Application::native_state_action(bool load) {
    if (!native) return std::string("Open native M2 before using its savestates");
    morvek2::native::Native& n = *native;
    const Status result = [&]() -> Status {
        const std::filesystem::path file = MORVEK_TRY(m2::savestate::path(n.menu.tools.debug.savestate_slot));
        if (!view) return fail(kNoWindowStates);
        if (!load) {
            // 4. A scene change under way, a suspended session or a drawing
            // of other content would save a scene the game never reached.
            if (n.playback.action || n.error || !n.drawing || n.drawing_mark != n.playback.generation ||
                n.menu.changed)
                return fail(kWaitForScene);
            const std::vector<uint8_t> bytes =
                MORVEK_TRY(m2::savestate::capture(n.playback, *n.drawing, settings, n.menu.tools));
            MORVEK_TRY(storage::atomic_write(file, bytes));
            n.transport.accumulator = 0;
            return {};
        }
        const std::vector<uint8_t> bytes = MORVEK_TRY(::morvek_pc::savestate::read(file));
        m2::savestate::Outcome<m2::presentation::ContentDrawing> restored =
            m2::savestate::restore(n.playback, bytes, settings, n.menu.tools, view->renderer);
        if (!restored.ok()) {
            // The content changed under the drawing: the next frame rebuilds it.
            if (restored.rebuild()) n.drawing_mark.reset();
            return fail(restored.error());
        }
        n.drawing = std::move(restored.value());
        n.drawing_mark = n.playback.generation;
        n.graphics = m2::preferences::graphics(settings);
        if (view->library) view->picker.clear();
        n.menu.loaded_state(controls, presets);
        controls.clear();
        controls.stop_rumble();
        controls.clear();
        audio::output::Output* output = audio ? &audio->output : nullptr;
        m2::transport::Campaign steppable{n.playback, settings.graphics};
        n.transport.restored(steppable, output);
        n.audio_marker = morvek2::native::AudioMarker{n.playback.generation, false};
        n.rewind.clear();
        n.playback.action.reset();
        paused = true;
        release_pointer();
        sync_pause();
        return {};
    }();
    last_frame = clock();
    n.menu.state_result(!load, result);
    if (!result.ok()) return result.error();
    return std::nullopt;
}

void Application::native_rewind_action(const m2::rewind::Action& command) {
    if (!native) return;
    morvek2::native::Native& n = *native;
    // 1. An export carries the hosted report.
    std::optional<std::string> report;
    if (std::holds_alternative<m2::rewind::Export>(command)) {
        Result<std::vector<uint8_t>> built = native_diagnostic_report();
        if (!built.ok()) {
            n.menu.notice(built.error());
            return;
        }
        std::string text(built.value().begin(), built.value().end());
        if (const std::optional<morvek_assets::utf8::Fault> fault = morvek_assets::utf8::validate(text)) {
            n.menu.notice(fault->description());
            return;
        }
        report = std::move(text);
    }
    // 2. Marking a range leaves play running.
    if (!std::holds_alternative<m2::rewind::Select>(command)) {
        paused = true;
        controls.stop_rumble();
        sync_pause();
    }
    m2::savestate::Outcome<std::optional<std::string>> result = m2::savestate::Failure{kNoWindowRewind, false};
    if (view && !n.drawing) {
        result = m2::savestate::Failure{kNoSceneRewind, false};
    } else if (view) {
        m2::rewind::Context context{n.playback, *n.drawing, settings, n.menu, startup::native_dialogs(),
                                    &view->renderer};
        result = n.rewind.apply(command, context, report);
        if (result.ok()) {
            const bool resume = std::holds_alternative<m2::rewind::Resume>(command);
            if (resume) paused = false;
            if (resume || std::holds_alternative<m2::rewind::PlayBackward>(command) ||
                std::holds_alternative<m2::rewind::PlayForward>(command) ||
                std::holds_alternative<m2::rewind::Import>(command))
                n.menu.settings.open = false;
        }
    }
    native_rewind_result(result);
    release_pointer();
    sync_pause();
}

void Application::native_rewind_result(const m2::savestate::Outcome<std::optional<std::string>>& result) {
    if (!native) return;
    morvek2::native::Native& n = *native;
    m2::campaign::Playback& playback = n.playback;
    audio::output::Output* output = audio ? &audio->output : nullptr;
    if (result.ok()) {
        // 1. A state of another content was restored.
        if (n.drawing_mark != playback.generation) {
            n.drawing_mark = playback.generation;
            n.graphics = m2::preferences::graphics(settings);
            const uint8_t kind = n.content();
            if (view && (kind == morvek2::native::kGameplayContent || kind == morvek2::native::kStoryContent))
                if (auto own = playback.content.embedded_bodies()) {
                    view->bodies = std::move(*own);
                    view->picker.clear();
                }
            const bool open = n.menu.settings.open;
            n.menu.loaded_state(controls, presets);
            n.menu.settings.open = open;
            controls.clear();
            controls.stop_rumble();
            controls.close_editor();
            controls.clear();
            menu.subwindow_open = false;
            n.error.reset();
            touch.fingers.clear();
        }
        if (result.value()) n.menu.notice(*result.value());
    } else {
        if (result.rebuild()) n.drawing_mark.reset();
        n.rewind.playing = false;
        n.menu.notice(result.error());
    }
    n.rewind.sync(n.menu);
    // 4. Review plays silent; the marker makes play start the audio again.
    if (n.rewind.reviewing) {
        n.frame_samples = {};
        const bool silenced = n.audio_marker && n.audio_marker->content == playback.generation &&
                              n.audio_marker->silenced;
        if (!silenced && output) {
            output->send(audio::output::ClearEffects{});
            output->send(audio::output::SetMusic{});
        }
        m2::transport::Campaign steppable{playback, n.graphics};
        steppable.synchronize(output, true, !silenced);
        n.audio_marker = morvek2::native::AudioMarker{playback.generation, true};
    }
    sync_audio_pause();
}

}  // namespace morvek_pc::window
