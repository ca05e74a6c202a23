// Writing pack.json; its reading is the loader's, in manifest.cpp.
#include "assets/codec_json.h"
#include "pc/visuals/pack/manifest.h"

namespace morvek_pc::visuals::pack {

using morvek_assets::codec::Json;
using morvek_assets::codec::to_json;

namespace {

// Bodies and relief rules have no written form yet; the export leaves both
// tables empty, so only their keys would be written.
template <class V>
Json keys_only(const std::map<std::string, V>& table) {
    Json out = Json::object();
    for (const auto& [key, value] : table) out[key] = Json::object();
    return out;
}

}  // namespace

std::string Manifest::write() const {
    Json out = Json::object();
    out["version"] = to_json(version);
    out["textures"] = to_json(textures);
    if (!recipes.empty()) out["recipes"] = to_json(recipes);
    out["surfaces"] = keys_only(surfaces);
    out["water"] = to_json(water);
    out["vegetation"] = to_json(vegetation);
    out["motion"] = to_json(motion);
    out["models"] = to_json(models);
    out["model_patches"] = to_json(model_patches);
    out["materials"] = to_json(materials);
    out["lights"] = to_json(lights);
    out["player_models"] = keys_only(player_models);
    return morvek_assets::codec::pretty(out);
}

std::string write_material(const Material& material) { return morvek_assets::codec::pretty(to_json(material)); }

}  // namespace morvek_pc::visuals::pack
