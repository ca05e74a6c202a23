#include "pc/diagnostics/report.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assets/utf8.h"
#include "pc/diagnostics/encode.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/location.h"

namespace morvek_pc::diagnostics::report {

namespace {

constexpr std::string_view kRootVariables[] = {"HOME", "USERPROFILE", "APPDATA", "LOCALAPPDATA",
                                               "TEMP", "TMP",          "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

std::string text_of(const std::filesystem::path& path) { return morvek_assets::utf8::lossy(path.native()); }

}  // namespace

nlohmann::json report(const settings::Settings&, const debug::Debug&, const controls::Controls&) {
    return nlohmann::json{{"format", kReportFormat}, {"schema_version", kSchemaVersion}};
}

std::vector<std::string> roots(const settings::Settings& settings,
                               const std::optional<std::filesystem::path>& settings_folder) {
    std::vector<std::string> out;
    // 1 to 5.
    out.push_back(morvek_assets::utf8::lossy(settings.model_directory));
    if (settings_folder) out.push_back(text_of(*settings_folder));
    for (const std::string_view name : kRootVariables)
        if (const char* value = std::getenv(std::string(name).c_str())) out.push_back(morvek_assets::utf8::lossy(value));
    std::error_code ec;
    if (const std::filesystem::path here = std::filesystem::current_path(ec); !ec) out.push_back(text_of(here));
    if (const auto pack = visuals::pack::location::configured(false)) out.push_back(text_of(*pack));
    std::ranges::stable_sort(out, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

morvek_assets::Result<std::vector<uint8_t>> finish(nlohmann::json report, const settings::Settings& settings,
                                                   const std::optional<std::filesystem::path>& settings_folder) {
    return encode(std::move(report), roots(settings, settings_folder));
}

}  // namespace morvek_pc::diagnostics::report
