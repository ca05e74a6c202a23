#include "pc/visuals/appearance/library.h"

namespace morvek_pc::visuals::appearance::library {

morvek_assets::Result<Library> Library::load(const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Player bodies are not available in this build");
}

const Body* Library::get(std::string_view key) const {
    const auto found = index.find(key);
    if (found == index.end() || found->second >= bodies.size()) return nullptr;
    return &bodies[found->second];
}

}  // namespace morvek_pc::visuals::appearance::library
