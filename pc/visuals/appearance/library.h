// The appearance library: every character body a player can wear, borrow
// moves, a voice or a weapon from, gathered from the main disc and any
// connected second-game discs.
#pragma once

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::visuals::appearance::library {

class Library {
public:
    static morvek_assets::Result<Library> load(const morvek_assets::game::GameAssets& assets);
};

}  // namespace morvek_pc::visuals::appearance::library
