// What the hosted second-game session puts into a diagnostic report.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "pc/diagnostics/recent/recent.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::controls {
class Controls;
}
namespace morvek_pc::window::morvek2::native {
struct Native;
}

namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}

namespace morvek_pc::morvek2::native::diagnostics {

// The second game's own report of the session. Until its members are
// written, only those that make the report readable back.
nlohmann::json report(const ::morvek_pc::window::morvek2::native::Native& session, const settings::Settings& settings,
                      const ::morvek_pc::controls::Controls& controls);

// One update's input as the report lists it: the content's tick before the
// update and the pad mask it was given. Not built yet: the generator, the
// navigation, the player and the radar of the update.
struct Input {
    int64_t tick_before = 0;
    uint16_t buttons = 0;

    bool operator==(const Input&) const = default;
};
// The recent inputs of the playing content, keyed by its generation.
using Recent = morvek_pc::diagnostics::recent::Recent<Input>;

// Before each fixed update: the update's input, while a gameplay session or
// a 3-D cutscene plays, keyed by the playback's generation.
void record(Recent& history, const campaign::Playback& playback, uint16_t pad);

// The dynamic lights of the session's world scene.
struct Lighting {
    // The number while a world is shown (none are built yet), 0 for other
    // content, none without content.
    static std::optional<uint64_t> count(const ::morvek_pc::window::morvek2::native::Native& session);
};

}  // namespace morvek_pc::morvek2::native::diagnostics
