/*
 * Gathers the JSON members that diagnostic reports share, then turns a finished report into
 * redacted bytes. report() builds the tree from settings, tool state and controls; finish() takes
 * that tree back, collects the user's folders with roots() and gives both to the encoder. Floats
 * arrive by two routes that must agree: the settings tree comes from the codec and goes through
 * widened(), while tool values are read straight from their members by number() and numbers().
 * Nothing is kept between calls.
 */
#include "pc/diagnostics/report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "assets/utf8.h"
#include "pc/controls/controls.h"
#include "pc/debug/debug.h"
#include "pc/diagnostics/build.h"
#include "pc/diagnostics/encode.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/location.h"

namespace morvek_pc::diagnostics::report {

namespace {

// Windows and Unix names stand in one list for every platform; roots() skips those that are not
// set.
constexpr std::string_view kRootVariables[] = {"HOME", "USERPROFILE", "APPDATA", "LOCALAPPDATA",
                                               "TEMP", "TMP",          "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

constexpr std::string_view kNotes[] = {
    "No disc assets, raw process memory, saved campaign or filesystem paths are required to read this report.",
    "Snapshot and recent inputs are diagnostic context, not a restorable savestate or complete replay.",
    "Game positions use original integer coordinates. See input_encoding for pad bitmasks. Timings are milliseconds.",
    "Personal path roots are redacted. Review custom names and errors before sharing. Nothing is uploaded "
    "automatically.",
};

// A path's native text is wide on Windows and narrow elsewhere, so the conversion has to accept
// both forms.
std::string text_of(const std::filesystem::path& path) { return morvek_assets::utf8::lossy(path.native()); }

// JSON has no way to write infinity or NaN, so these become null here.
nlohmann::json number(float value) { return std::isfinite(value) ? nlohmann::json(double(value)) : nullptr; }

nlohmann::json numbers(const std::array<float, 3>& v) { return nlohmann::json::array({number(v[0]), number(v[1]), number(v[2])}); }

// The key strings are part of the report's format: renaming a member of Debug must leave its key
// alone.
nlohmann::json tools(const debug::Debug& d) {
    nlohmann::json out = nlohmann::json::object();
    out["simulation_speed_percent"] = d.simulation_speed_percent;
    out["sight_percent"] = d.sight_percent;
    out["flight_speed"] = d.flight_speed;
    out["sight_stance"] = d.sight_stance;
    const std::pair<const char*, bool> flags[] = {
        {"god_mode", d.god_mode},           {"stealth", d.stealth},
        {"armor", d.armor},                 {"click_teleport", d.click_teleport},
        {"click_kill", d.click_kill},       {"photo_mode", d.photo_mode},
        {"hitboxes", d.hitboxes},           {"sight", d.sight},
        {"collision", d.collision},         {"collision_only", d.collision_only},
        {"patrols", d.patrols},             {"events", d.events},
        {"labels", d.labels},               {"xray", d.xray},
        {"show_trail", d.show_trail},       {"inspect_actor", d.inspect_actor},
        {"actors_edited", d.actors_edited}, {"snap_to_floor", d.snap_to_floor},
        {"teleport_armed", d.teleport_armed}, {"pause_view", d.pause_view},
        {"light_follow", d.light_follow},
    };
    for (const auto& [key, value] : flags) out[key] = value;
    nlohmann::json models = nlohmann::json::array();
    // Only the map's keys are listed; what each one maps to stays out of the report.
    for (const auto& entry : d.imported_actor_models) models.push_back(entry.first);
    out["imported_actor_models"] = std::move(models);
    out["camera_actor"] = d.camera_actor ? nlohmann::json(d.camera_actor->index) : nullptr;
    out["selected_actor"] = d.selected_actor;
    out["target"] = nlohmann::json::array({d.target[0], d.target[1], d.target[2]});
    out["light"] = d.light ? numbers(*d.light) : nullptr;
    if (d.free_camera) {
        out["free_camera"] = {
            {"position", numbers(d.free_camera->position)},
            {"yaw_radians", number(d.free_camera->yaw)},
            {"pitch_radians", number(d.free_camera->pitch)},
            {"fov_degrees", number(d.free_camera->fov)},
        };
    } else {
        out["free_camera"] = nullptr;
    }
    return out;
}

}  // namespace

// Works from the leaves up, moving each element out and back so that subtrees are not copied.
// Integers, strings and booleans pass through unchanged, because only numbers held as floating
// point are touched.
nlohmann::json widened(nlohmann::json value) {
    // The step down to float matters: a short decimal read as a double is not yet the
    // single-precision number it stands for, and the float cast finds that number again.
    if (value.is_number_float()) return double(float(value.get<double>()));
    if (value.is_array() || value.is_object())
        for (auto& element : value) element = widened(std::move(element));
    return value;
}

nlohmann::json report(const settings::Settings& settings, const debug::Debug& debug,
                      const controls::Controls& controls) {
    nlohmann::json document = widened(nlohmann::json(morvek_assets::codec::to_json(settings)));
    if (document.is_object() && document.contains("model_directory")) {
        nlohmann::json& folder = document["model_directory"];
        // The type test has to come first, since get_ref throws on a value that is not a string.
        // An empty folder stays visible as empty, which tells a reader that none was set.
        if (folder.is_string() && !folder.get_ref<const std::string&>().empty()) folder = kRedacted;
    }
    nlohmann::json out = nlohmann::json{{"format", kReportFormat}, {"schema_version", kSchemaVersion}};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The cast fixes the unit at nanoseconds whatever tick the system clock uses. A conversion
    // without a result is written as null.
    const auto ms = unix_milliseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    out["created_unix_ms"] = ms ? nlohmann::json(*ms) : nullptr;
    // 4 to 9.
    out["build"] = build();
    out["platform"] = platform();
    out["notes"] = nlohmann::json::array();
    for (const std::string_view note : kNotes) out["notes"].push_back(note);
    out["settings"] = std::move(document);
    out["debug"] = tools(debug);
    out["controls"] = controls.diagnostic_settings();
    return out;
}

std::vector<std::string> roots(const settings::Settings& settings,
                               const std::optional<std::filesystem::path>& settings_folder) {
    std::vector<std::string> out;
    // 1 to 5.
    out.push_back(morvek_assets::utf8::lossy(settings.model_directory));
    if (settings_folder) out.push_back(text_of(*settings_folder));
    // getenv needs a terminated string, which a string_view does not promise, hence the temporary
    // copy.
    for (const std::string_view name : kRootVariables)
        if (const char* value = std::getenv(std::string(name).c_str())) out.push_back(morvek_assets::utf8::lossy(value));
    std::error_code ec;
    // The error_code form does not throw when the working folder was deleted or cannot be read;
    // that entry is then left out.
    if (const std::filesystem::path here = std::filesystem::current_path(ec); !ec) out.push_back(text_of(here));
    if (const auto pack = visuals::pack::location::configured(false)) out.push_back(text_of(*pack));
    // A folder inside another has the longer path, so sorting by length puts it first:
    // "/home/a/models" (14) comes before "/home/a" (7). Entries of equal length keep the order
    // they were collected in, and duplicates stay.
    std::ranges::stable_sort(out, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

// The environment and working folder are read during this call, not when the report was built.
// Members added to the tree before it are redacted with the rest.
morvek_assets::Result<std::vector<uint8_t>> finish(nlohmann::json report, const settings::Settings& settings,
                                                   const std::optional<std::filesystem::path>& settings_folder) {
    return encode(std::move(report), roots(settings, settings_folder));
}

}  // namespace morvek_pc::diagnostics::report
