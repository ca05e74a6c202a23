// The selectable player appearances and the picker that previews them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance {

// (key, label) pairs, led by the entry after the game's own model; keys of
// bodies from a folder begin with "pack:". Not in this build: none.
inline std::vector<std::pair<std::string, std::string>> choices(const morvek_core::game::Game&, const pack::Pack&,
                                                                const library::Library*) {
    return {};
}

// The previews of the selectable appearances by key. Not in this build:
// the cache stays empty.
struct Picker {
    std::map<std::string, int> previews;

    void clear() { previews.clear(); }
};

}  // namespace morvek_pc::visuals::appearance
