// Snow footprints' helpers: the textures whose surfaces count as snow, so
// that the stages' own snowy ground takes footprints without modern snow.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::footprints {

// The built-in snow textures; with `use_pack`, each pack surface whose
// `snow` is given adds (true) or removes (false) its texture.
std::set<std::string> snow_materials(const pack::Pack& pack, bool use_pack);

// The built-in list's text: a sorted array of texture identities.
extern const std::string_view kSnowMaterials;

}  // namespace morvek_pc::visuals::footprints
