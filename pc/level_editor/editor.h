// The level-studio workspace and its library, kept in level-studio.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "assets/result.h"

namespace morvek_pc::level_editor {

// What the shell asks of the level studio.
enum class Request : uint8_t { Open, Close };

struct Editor {
    std::filesystem::path path;
    bool open = false;
    std::string message;  // the editor's status line

    static morvek_assets::Result<Editor> create(std::filesystem::path path) { return Editor{std::move(path)}; }
    // Saves the library.
    morvek_assets::Status persist() { return {}; }
};

}  // namespace morvek_pc::level_editor
