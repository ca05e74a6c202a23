// A second-game map opened for the main game's engine: its scenery, objects
// and guards converted into a main-game mission.
#pragma once

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/morvek2/music.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::session {
struct Options;
}

namespace morvek_pc::morvek2 {

struct Sandbox {
    Music music;  // what the main window plays while the map runs

    MORVEK_FIELDS(music)
    bool operator==(const Sandbox&) const = default;

    // A ready game of the map for the options' hero, language and
    // difficulty; the sandbox is left as it was, so it can be loaded again.
    morvek_assets::Result<morvek_core::game::Game> load(const morvek_assets::game::GameAssets& assets,
                                                        const session::Options& options) const;
};

}  // namespace morvek_pc::morvek2
