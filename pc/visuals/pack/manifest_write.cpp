// Writing pack.json; its reading is the loader's, in manifest.cpp.
#include "assets/codec_json.h"
#include "pc/visuals/pack/manifest.h"

namespace morvek_pc::visuals::pack {

std::string Manifest::write() const { return morvek_assets::codec::pretty(morvek_assets::codec::to_json(*this)); }

std::string write_material(const Material& material) {
    return morvek_assets::codec::pretty(morvek_assets::codec::to_json(material));
}

}  // namespace morvek_pc::visuals::pack
