// The diagnostic report's common members, and its last step before it
// leaves the program: the user's folders collected and hidden.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/result.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::controls {
class Controls;
}

namespace morvek_pc::diagnostics::report {

// The members every report has. Only the two that make a report readable
// back ("format", "schema_version") exist yet; the build, platform, notes,
// settings, debug and controls members come with the report document.
nlohmann::json report(const settings::Settings& settings, const debug::Debug& debug,
                      const controls::Controls& controls);

// The folders to hide, longest first (a folder inside another goes first):
// the model folder, `settings_folder`, HOME, USERPROFILE, APPDATA,
// LOCALAPPDATA, TEMP, TMP, XDG_CONFIG_HOME, XDG_DATA_HOME (each when set),
// the working folder, the artwork pack's folder when there is one.
std::vector<std::string> roots(const settings::Settings& settings,
                               const std::optional<std::filesystem::path>& settings_folder);
// The report redacted against those roots and encoded.
morvek_assets::Result<std::vector<uint8_t>> finish(nlohmann::json report, const settings::Settings& settings,
                                                   const std::optional<std::filesystem::path>& settings_folder);

}  // namespace morvek_pc::diagnostics::report
