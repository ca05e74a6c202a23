#include "pc/visuals/appearance/library.h"

namespace morvek_pc::visuals::appearance::library {

morvek_assets::Result<Library> Library::load(const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Player bodies are not available in this build");
}

}  // namespace morvek_pc::visuals::appearance::library
