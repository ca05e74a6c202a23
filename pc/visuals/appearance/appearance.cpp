#include "pc/visuals/appearance/appearance.h"

namespace morvek_pc::visuals::appearance {

morvek_assets::Result<std::optional<Appearance>> Appearance::build(const morvek_core::game::Game&, const std::string&,
                                                                   const pack::Pack&, const pack::Pack&,
                                                                   const settings::Graphics&,
                                                                   const library::Library*) {
    return std::optional<Appearance>();
}

std::map<std::string, Body> exported(const morvek_core::game::Game&) { return {}; }

}  // namespace morvek_pc::visuals::appearance
