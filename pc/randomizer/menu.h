// The randomizer menu of the main game: its setup, kept in randomizer.json.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::randomizer::menu {

struct Editor {
    std::filesystem::path path;
    bool open = false;

    // The setup saved at `path`, for the main game as source.
    static morvek_assets::Result<Editor> for_source(std::filesystem::path path,
                                                    const morvek_assets::game::GameAssets& source) {
        (void)source;
        return Editor{std::move(path)};
    }
};

}  // namespace morvek_pc::randomizer::menu
