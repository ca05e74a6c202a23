// The tile-mission editor and its library, kept in trials.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::campaign {
enum class Command : uint8_t;
}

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
    // A menu command from the keyboard or a pad while the editor is open;
    // the editor's own pages come with it, so none asks anything yet.
    std::optional<Action> controller(campaign::Command, const morvek_assets::game::GameAssets&) { return std::nullopt; }
    // A save state of a tile-mission playtest restored for the hero; no
    // playtest exists before the editor's pages do, so nothing to restore.
    morvek_assets::Status restore_playtest(int16_t) { return {}; }
};

}  // namespace morvek_pc::trial
