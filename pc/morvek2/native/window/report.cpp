// The diagnostic report of the native window: its bytes and their save.
#include <cmath>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/diagnostics/environment/renderer.h"
#include "pc/diagnostics/report.h"
#include "pc/morvek2/native/diagnostics.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/startup/dialogs.h"

namespace morvek_pc::morvek2::native::window {

namespace {

// A bare file name such as settings.json has no parent; nullopt says so, instead of an empty path.
std::optional<std::filesystem::path> settings_folder(const std::filesystem::path& settings_path) {
    if (!settings_path.has_parent_path()) return std::nullopt;
    return settings_path.parent_path();
}

}  // namespace

// Starts from the general report, adds the window's runtime state and, if there is a view, the
// renderer's, then has finish() turn it all into bytes.
Result<std::string> Application::diagnostic_report(bool suspended) {
    using nlohmann::json;
    json out = diagnostics::report(playback, transport.recent, menu, settings, controls);
    // Refers into out, so out must not be moved or replaced before the last write through it.
    json& runtime = out["runtime"];
    runtime["paused"] = paused;
    runtime["suspended"] = suspended;
    runtime["focused"] = focused;
    runtime["error"] = failure ? json(*failure) : json(nullptr);
    runtime["audio_active"] = audio.has_value();
    // Without a view this step adds no renderer, performance or graphics entries.
    if (view) {
        json renderer = ::morvek_pc::diagnostics::environment::renderer(view->adapter, *view->window,
                                                                         view->configuration, view->renderer);
        renderer["lights"] = view->drawing.gameplay() ? view->drawing.light_count(host::frame_graphics(settings).lighting) : 0;
        // JSON has no number for NaN or infinity, so such a value is stored as null.
        renderer["fps"] = std::isfinite(fps) ? json(double(fps)) : json(nullptr);
        runtime["performance"] = view->performance.diagnostic_snapshot();
        out["renderer"] = std::move(renderer);
        out["effective_graphics"] = json(morvek_assets::codec::to_json(view->built.graphics));
    }
    Result<std::vector<uint8_t>> bytes =
        ::morvek_pc::diagnostics::report::finish(std::move(out), settings, settings_folder(settings_path));
    if (!bytes.ok()) return std::move(bytes).take_error();
    return std::string(bytes->begin(), bytes->end());
}

// An empty result means the save was started, not that it is done: the outcome comes through
// poll() in frame(), and a pending report_save holds back the ticks until then.
std::optional<std::string> Application::save_diagnostics(bool suspended) {
    Result<std::string> bytes = diagnostic_report(suspended);
    if (!bytes.ok()) return bytes.error();
    std::vector<uint8_t> data(bytes->begin(), bytes->end());
    ::morvek_pc::diagnostics::environment::Save::start(report_save, diagnostics::filename(playback), std::move(data),
                                                       startup::native_dialogs());
    controls.clear();
    transport.accumulator = 0;
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::window
