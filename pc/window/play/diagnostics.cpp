// The diagnostic report of a running session, and its save in the
// background.
#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/game/build_profile.h"
#include "pc/program/version.h"
#include "pc/diagnostics/encode.h"
#include "pc/diagnostics/game.h"
#include "pc/diagnostics/report.h"
#include "pc/morvek2/native/diagnostics.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/supported_build.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

namespace report = ::morvek_pc::diagnostics::report;
namespace environment = ::morvek_pc::diagnostics::environment;
using nlohmann::json;

// Indexed by the numeric value of the campaign's difficulty, so the order must match that
// enumeration. A value past the end is reported as null.
constexpr std::string_view kDifficulties[] = {"easy", "normal", "hard"};
// Indexed by the language's numeric value. Unlike the difficulty, a value past the end falls back
// to the first entry.
constexpr std::string_view kLanguages[] = {"English", "French", "Italian", "Japanese"};

template <class T>
json or_null(const std::optional<T>& value) {
    // An empty optional becomes an explicit null, so the key still appears in the report. Both
    // arms are json because the conditional needs one common type.
    return value ? json(*value) : json(nullptr);
}

// A value tree of the codec's ordered form in the report's sorted form.
json sorted(const nlohmann::ordered_json& value) { return json(value); }

// The imported recording's source; text that is not strict JSON, or nests
// deeper than the reader's guard, counts as none.
json recording_source(const std::optional<std::string>& source) {
    if (!source) return nullptr;
    morvek_assets::Result<json> parsed = ::morvek_pc::diagnostics::parse_value(*source);
    return parsed.ok() ? std::move(parsed).value() : json(nullptr);
}

// The digest is read from the supported build's profile. A profile that fails to load or carries
// no digest gives null, so the report is still built.
json main_exe_digest() {
    const auto profile = startup::supported_build();
    if (!profile.ok() || !profile->main_exe.sha256) return nullptr;
    return *profile->main_exe.sha256;
}

// A bare file name such as settings.json has no parent path and yields no folder, which keeps an
// empty path from being passed on.
std::optional<std::filesystem::path> settings_folder(const std::filesystem::path& settings_path) {
    if (!settings_path.has_parent_path()) return std::nullopt;
    return settings_path.parent_path();
}

}  // namespace

// The report is built in layers: the base from settings, debug tools and controls, then the
// shell's keys, then the rewind figures inside the debug object, and last the encoding by finish.
// A hosted second-game session takes the other path at once.
Result<std::vector<uint8_t>> play::Controller::diagnostic_report() const {
    if (app_.native) return native_diagnostic_report();
    json out = report::report(app_.settings, app_.debug, app_.controls);
    const auto& game = campaign.game;
    // Null unless the screen is a death hold, the one case in which a retry seed is reported.
    const auto* dying = std::get_if<campaign::screen::DeathHold>(&campaign.screen);
    // Null without a demo player, and the player may also have no clip; both are reported as a
    // null demo.
    const auto* clip = app_.showcase.player ? app_.showcase.player->clip() : nullptr;
    json runtime = {
        {"screen", campaign::report_name(campaign.screen)},
        {"paused", app_.paused},
        {"suspended", app_.is_suspended()},
        {"simulating", simulating()},
        {"death_retry_seed", dying ? json(dying->seed) : json(nullptr)},
        {"focused", app_.focused},
        {"menu_open", app_.menu.open},
        {"faulted", app_.halted},
        {"fault", or_null(app_.pause_diagnostic)},
        {"error", or_null(app_.exit_error)},
        {"audio_active", app_.audio.has_value()},
        {"recording_inputs", app_.recording.active()},
        {"demo", clip ? json(clip->id) : json(nullptr)},
        {"benchmark_active", app_.benchmarks.running()},
    };
    const auto& options = campaign.options;
    const size_t difficulty = size_t(options.difficulty);
    // No chosen language counts as index 0 and is reported as English.
    const size_t language = options.language ? size_t(*options.language) : 0;
    json session = {
        {"mission", options.mission},
        {"stage_id", game.assets.stage.index},
        {"character", options.character},
        {"layout", options.layout},
        {"difficulty", difficulty < std::size(kDifficulties) ? json(kDifficulties[difficulty]) : json(nullptr)},
        {"language", language < std::size(kLanguages) ? kLanguages[language] : kLanguages[0]},
        {"starting_seed", campaign.starting_seed},
        {"randomizer",
         campaign.randomized ? sorted(morvek_assets::codec::to_json(campaign.randomized->run)) : json(nullptr)},
    };
    json shell = {
        {"recording_source", recording_source(app_.rewind.playback.imported)},
        {"input_encoding", "PS1 pad mask (Dravel; directional buttons in high byte)"},
        {"engine", "dravel"},
        {"disc", {{"edition", morvek_assets::game::kProductCode}, {"main_exe_sha256", main_exe_digest()}}},
        {"effective_graphics",
         app_.view ? report::widened(sorted(morvek_assets::codec::to_json(app_.view->graphics()))) : json(nullptr)},
        {"runtime", std::move(runtime)},
        {"session", std::move(session)},
        {"game", ::morvek_pc::diagnostics::game(game)},
        {"recent_inputs", sorted(app_.recent_inputs.json_write())},
        {"performance", app_.performance.diagnostic_snapshot()},
        {"renderer", app_.view ? app_.view->diagnostic_snapshot() : json(nullptr)},
    };
    // Shell entries replace base entries of the same name; other base entries stay. The values are
    // moved, so shell must not be read afterwards.
    for (auto& [key, value] : shell.items()) out[key] = std::move(value);
    // Indexing creates a null entry if the base has none. Anything but an object is replaced,
    // since setting named keys on a number or string would throw.
    json& tools = out["debug"];
    if (!tools.is_object()) tools = json::object();
    tools["rewind_ticks"] = app_.rewind.history.ticks(game.tick);
    tools["rewind_bytes"] = app_.rewind.history.used;
    // The first and last ticks of the history, such as 120 and 480. The empty case is tested first
    // because front and back need at least one entry.
    tools["rewind_range"] = app_.rewind.history.entries.empty()
                                ? json(nullptr)
                                : json::array({app_.rewind.history.entries.front().tick, app_.rewind.history.entries.back().tick});
    tools["rewind_playing"] = app_.rewind.playback.playing;
    tools["rewind_preview"] = app_.rewind.playback.preview;
    return report::finish(std::move(out), app_.settings, settings_folder(app_.settings_path));
}

// Requires app_.native to be set, since it is dereferenced at once; diagnostic_report tests it
// before calling.
Result<std::vector<uint8_t>> play::Controller::native_diagnostic_report() const {
    const auto& session = *app_.native;
    json out = morvek_pc::morvek2::native::diagnostics::report(session.playback, session.transport.recent,
                                                                session.menu, app_.settings, app_.controls);
    // The runtime keys are added to whatever the session's report already holds; an entry that is
    // not an object is replaced first.
    json& runtime = out["runtime"];
    if (!runtime.is_object()) runtime = json::object();
    runtime["paused"] = app_.paused;
    runtime["suspended"] = app_.is_suspended();
    runtime["focused"] = app_.focused;
    // The hosted session's own error is used here, where the main game's report takes the
    // application's exit error.
    runtime["error"] = or_null(session.error);
    runtime["audio_active"] = app_.audio.has_value();
    runtime["performance"] = app_.performance.diagnostic_snapshot();
    // Without a view, the renderer and graphics entries are left as the session's report made
    // them.
    if (app_.view) {
        json renderer = app_.view->diagnostic_snapshot();
        renderer["lights"] =
            or_null(session.light_count(morvek_pc::morvek2::native::host::frame_graphics(app_.settings).lighting));
        // JSON has no NaN or infinity, so a frame rate that is not finite is written as null.
        renderer["fps"] = std::isfinite(app_.fps) ? json(double(app_.fps)) : json(nullptr);
        out["renderer"] = std::move(renderer);
        out["effective_graphics"] = report::widened(sorted(morvek_assets::codec::to_json(app_.view->graphics())));
    }
    return report::finish(std::move(out), app_.settings, settings_folder(app_.settings_path));
}

// Mission 3 at tick 1200 gives a name ending in -m3-tick1200.json, so reports from different
// moments of a mission get different names.
std::string play::Controller::report_file_name() const {
    if (app_.native) return morvek_pc::morvek2::native::diagnostics::filename(app_.native->playback);
    return morvek_assets::format("morvek-report-{}-m{}-tick{}.json", program_version(), campaign.options.mission,
                                 campaign.game.tick);
}

// The bytes are complete before the save starts, so the file shows the session as it was at the
// request, however long the saving takes. An encoding error returns before any save begins.
Status play::Controller::save_diagnostics() {
    Result<std::vector<uint8_t>> bytes = diagnostic_report();
    if (!bytes.ok()) return fail(bytes.error());
    environment::Save::start(app_.report_save, report_file_name(), std::move(bytes).value(), startup::native_dialogs());
    app_.sync_pause();
    return {};
}

// Without an outcome it returns at once and changes nothing. An outcome that is neither saved nor
// failed sets no notice, but the pause state is still synchronised.
void play::Controller::poll_diagnostics() {
    const std::optional<environment::Outcome> outcome = environment::Save::poll(app_.report_save);
    if (!outcome) return;
    std::optional<std::string> text;
    if (const auto* saved = std::get_if<environment::Saved>(&*outcome)) text = saved->message();
    if (const auto* failed = std::get_if<environment::Failed>(&*outcome))
        text = "Could not save diagnostic report: " + failed->error;
    if (text) {
        app_.menu.notice = *text;
        // While a second game is hosted, its own menu gets the text as well as the main menu.
        if (app_.native) app_.native->menu.notice(*text);
    }
    app_.sync_pause();
}

}  // namespace morvek_pc::window
