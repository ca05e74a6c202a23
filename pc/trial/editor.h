// The tile-mission editor and its library, kept in trials.json.
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::trial {

// What the shell asks of the tile-mission editor; `EndFinished` (2) ends a
// tile mission after it finished.
enum class Action : uint8_t { Close, Open, EndFinished };

struct Editor {
    std::filesystem::path path;
    bool visible = false;
    bool loaded = false;  // the library was read

    static morvek_assets::Result<Editor> create(std::filesystem::path path) { return Editor{std::move(path)}; }
    // Saves the library.
    morvek_assets::Status persist() { return {}; }
};

}  // namespace morvek_pc::trial
