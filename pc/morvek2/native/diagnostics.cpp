#include "pc/morvek2/native/diagnostics.h"

#include <nlohmann/json.hpp>

#include "pc/diagnostics/encode.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::morvek2::native::diagnostics {

nlohmann::json report(const window::morvek2::native::Native&, const settings::Settings&, const controls::Controls&) {
    return nlohmann::json{{"format", morvek_pc::diagnostics::kReportFormat},
                          {"schema_version", morvek_pc::diagnostics::kSchemaVersion}};
}

std::optional<uint64_t> Lighting::count(const window::morvek2::native::Native& session) {
    if (session.content == 0) return std::nullopt;
    return uint64_t(0);
}

}  // namespace morvek_pc::morvek2::native::diagnostics
