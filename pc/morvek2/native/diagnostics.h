// What the second game puts into a diagnostic report: the campaign playback,
// the live world or cutscene, the recent inputs and the native window's
// runtime flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/status.h"
#include "core/random.h"
#include "pc/diagnostics/recent/recent.h"
#include "pc/navigation/navigation.h"

namespace morvek_core::morvek2::world {
struct World;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::controls {
class Controls;
}

namespace morvek_pc::morvek2::native::campaign {
struct Playback;
struct Content;
}  // namespace morvek_pc::morvek2::native::campaign
namespace morvek_pc::morvek2::native::preferences {
struct Menu;
}

namespace morvek_pc::morvek2::native::diagnostics {

// The player inside one recorded input.
struct Player {
    morvek_core::math::Vector3<int32_t> position{};
    int16_t health = 0;
    morvek_core::morvek2::actor::State state;
    morvek_core::morvek2::ai::status::Ki radar;
    uint8_t detections = 0;

    MORVEK_FIELDS(position, health, state, radar, detections)
    bool operator==(const Player&) const = default;
};

// One fixed update as the transport saw it just before stepping. A 3-D
// cutscene has no navigation and no player.
struct Input {
    int64_t tick_before = 0;
    morvek_core::random::Random random;
    uint16_t buttons = 0;
    std::optional<::morvek_pc::navigation::NativeInput> navigation;
    std::optional<Player> player;
    bool observing_death = false;

    MORVEK_FIELDS(tick_before, random, buttons, navigation, player, observing_death)
    bool operator==(const Input&) const = default;
};
// The recent inputs of the playing content, keyed by its generation.
using Recent = morvek_pc::diagnostics::recent::Recent<Input>;

// The tick of the current content: the one counter the file name, the
// runtime section and each recorded input use. Results, the failure and
// completion panels have 0; a cutscene's frame is sign-extended.
int64_t content_tick(const campaign::Content& content);

// Before each fixed update: the update's input, while a gameplay session or
// a 3-D cutscene plays, keyed by the playback's generation.
void record(Recent& history, const campaign::Playback& playback, uint16_t pad);

// The report tree of the playing campaign. Objects keep sorted keys.
nlohmann::json report(const campaign::Playback& playback, const Recent& history, const preferences::Menu& menu,
                      const settings::Settings& settings, const ::morvek_pc::controls::Controls& controls);

// "morvek-report-{version}-m2jp-s{sequence}-tick{tick}.json".
std::string filename(const campaign::Playback& playback);

// The world section of a gameplay report.
nlohmann::json world(const morvek_core::morvek2::world::World& world);


}  // namespace morvek_pc::morvek2::native::diagnostics
