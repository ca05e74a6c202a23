// The hosted second game's save-state slots: the checks before a save, and
// what a load resets in the hosted state and the main window.
#include <string>
#include <utility>
#include <vector>

#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/savestate/container.h"
#include "pc/storage.h"
#include "pc/window/application.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::window {

namespace {

namespace m2 = ::morvek_pc::morvek2::native;
using morvek_assets::fail;

constexpr const char* kNoWindowStates = "Wait for the game window before using savestates";
constexpr const char* kWaitForScene = "Wait for the current scene before saving a state";

}  // namespace

std::optional<std::string> Application::native_state_action(bool load) {
    // 1.
    if (!native) return std::string("Open native M2 before using its savestates");
    morvek2::native::Native& n = *native;
    const Status result = [&]() -> Status {
        // 2.
        const std::filesystem::path file = MORVEK_TRY(m2::savestate::path(n.menu.tools.debug.savestate_slot));
        // 3.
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
        // 5.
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
        n.rewind.clear();
        n.playback.action.reset();
        paused = true;
        release_pointer();
        sync_pause();
        return {};
    }();
    // 6.
    last_frame = clock();
    n.menu.state_result(!load, result);
    if (!result.ok()) return result.error();
    return std::nullopt;
}

}  // namespace morvek_pc::window
