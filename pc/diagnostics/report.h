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

// The members every report has: "format", "schema_version",
// "created_unix_ms", "build", "platform", "notes", "settings" (a non-empty
// model folder hidden), "debug" (the tools' 31 members) and "controls".
// Floats are written widened, non-finite ones as null.
nlohmann::json report(const settings::Settings& settings, const debug::Debug& debug,
                      const controls::Controls& controls);

// A value tree of the record codec (whose floats are single precision
// written in their shortest form) with each float widened as a report
// writes it: 0.1 becomes 0.10000000149011612.
nlohmann::json widened(nlohmann::json value);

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
