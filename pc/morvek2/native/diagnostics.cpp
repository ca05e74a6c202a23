#include "pc/morvek2/native/diagnostics.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "pc/diagnostics/encode.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::morvek2::native::diagnostics {

nlohmann::json report(const ::morvek_pc::window::morvek2::native::Native&, const settings::Settings&, const controls::Controls&) {
    return nlohmann::json{{"format", morvek_pc::diagnostics::kReportFormat},
                          {"schema_version", morvek_pc::diagnostics::kSchemaVersion}};
}

void record(Recent& history, const campaign::Playback& playback, uint16_t pad) {
    int64_t tick = 0;
    if (const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value))
        tick = gameplay->session.world.tick;
    else if (!std::holds_alternative<campaign::content::Story>(playback.content.value))
        return;
    history.push(playback.generation, uint64_t(std::max<int64_t>(tick, 0)), Input{tick, pad});
}

std::optional<uint64_t> Lighting::count(const ::morvek_pc::window::morvek2::native::Native& session) {
    if (session.content == 0) return std::nullopt;
    return uint64_t(0);
}

}  // namespace morvek_pc::morvek2::native::diagnostics
