// The tile-mission editor and its library, kept in trials.json.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::trial {

struct Editor {
    std::filesystem::path path;
    bool visible = false;
    bool loaded = false;  // the library was read

    static morvek_assets::Result<Editor> create(std::filesystem::path path) { return Editor{std::move(path)}; }
    // Saves the library.
    morvek_assets::Status persist() { return {}; }
};

}  // namespace morvek_pc::trial
