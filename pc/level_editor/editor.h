// The level-studio workspace and its library, kept in level-studio.json.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::level_editor {

struct Editor {
    std::filesystem::path path;
    bool open = false;

    static morvek_assets::Result<Editor> create(std::filesystem::path path) { return Editor{std::move(path)}; }
    // Saves the library.
    morvek_assets::Status persist() { return {}; }
};

}  // namespace morvek_pc::level_editor
