// The appearance library: every character body a player can wear, borrow
// moves, a voice or a weapon from, gathered from the main disc and any
// connected second-game discs.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::visuals::appearance::library {

// One selectable body. Not in this build: only its key.
struct Body {
    std::string key;  // "disc:", "resource:", "morvek2:" or "morvek2-jp:" and the body's name
};

class Library {
public:
    std::vector<Body> bodies;
    std::map<std::string, size_t, std::less<>> index;  // keys and aliases → position in bodies

    // Not in this build: refused with its text.
    static morvek_assets::Result<Library> load(const morvek_assets::game::GameAssets& assets);
    // The body a key or alias names; none when the index lacks it.
    const Body* get(std::string_view key) const;
};

}  // namespace morvek_pc::visuals::appearance::library
