// The diagnostic report of the native window, in its smallest form until
// the report's sections come.
#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

Result<std::string> Application::diagnostic_report(bool) {
    return morvek_assets::fail("The native diagnostic report is not available in this build");
}

std::optional<std::string> Application::save_diagnostics(bool suspended) {
    Result<std::string> bytes = diagnostic_report(suspended);
    if (!bytes.ok()) return bytes.error();
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::window
