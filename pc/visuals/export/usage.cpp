/*
 * Writes the texture usage records as JSON objects whose keys keep the order of the assignments
 * here, with sets turned into ascending arrays by list().
 */
#include "pc/visuals/export/usage.h"

#include "assets/codec_json.h"

namespace morvek_pc::visuals::exports::usage {

using morvek_assets::codec::Json;
using morvek_assets::codec::to_json;

namespace {

template <class T>
Json list(const std::set<T>& values) {
    // Starting from an array makes an empty set come out as []; a default Json would stay null.
    Json out = Json::array();
    for (const T& value : values) out.push_back(to_json(value));
    return out;
}

}  // namespace

Json Usage::json_write() const {
    Json out = Json::object();
    out["triangles"] = to_json(triangles);
    out["blends"] = list(blends);
    return out;
}

Json Detail::json_write() const {
    Json out = Json::object();
    out["size"] = to_json(size);
    out["alpha"] = to_json(alpha);
    out["scrolling"] = to_json(scrolling);
    out["models"] = to_json(models);
    out["sprites"] = list(sprites);
    out["terrain_attributes"] = list(terrain_attributes);
    out["map_samples"] = to_json(map_samples);
    return out;
}

}  // namespace morvek_pc::visuals::exports::usage
