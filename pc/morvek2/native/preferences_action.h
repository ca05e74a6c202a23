// What one frame of the native settings menu asks its window to do after
// the frame. Every field starts empty or false.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/rewind.h"
#include "pc/morvek2/native/spawning.h"
#include "pc/randomizer/menu.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::morvek2::native::preferences {

struct Action {
    std::optional<uint64_t> campaign;  // a campaign slot to switch to
    std::optional<::morvek_pc::randomizer::menu::Event> randomizer;
    std::optional<spawning::Request> spawn;
    std::optional<rewind::Action> rewind;
    std::optional<std::shared_ptr<const visuals::pack::Pack>> pack;  // a new artwork pack
    std::optional<uint16_t> weather;
    bool quick_launcher = false;
    bool mission_selection = false;
    bool advance = false;
    bool clear_weather = false;
    bool clear_blood = false;
    bool clear_footprints = false;
    bool reload_artwork = false;
    bool save_diagnostics = false;
    bool export_unarmed = false;
    bool toggle_randomizer = false;
    std::optional<bool> state;  // true save, false load
};

}  // namespace morvek_pc::morvek2::native::preferences
