#include "pc/visuals/appearance/library/import.h"

#include "pc/visuals/appearance/library.h"

namespace morvek_pc::visuals::appearance::library::import {

// The importer arrives with the library's actor import; until then every
// request is refused.
morvek_assets::Result<Imported> import_actor(morvek_core::game::Game&, const Library&, std::string_view,
                                             std::map<std::string, Imported>&) {
    return morvek_assets::fail("Actor import is not available in this build");
}

}  // namespace morvek_pc::visuals::appearance::library::import
