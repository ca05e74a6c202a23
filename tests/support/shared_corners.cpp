/*
 * Merges vertices that agree in position and tag, by building a shorter table with an old-to-new
 * index and then rewriting the face corners through that index; the overload for whole bodies does
 * this to every geometry in a copy.
 */
#include "tests/support/shared_corners.h"

#include <map>
#include <tuple>

namespace morvek_test {

morvek_assets::model::Geometry share_corners(const morvek_assets::model::Geometry& g) {
    morvek_assets::model::Geometry out = g;
    out.vertices.clear();
    out.vertex_tags.clear();
    const bool tagged = !g.vertex_tags.empty();
    std::map<std::tuple<morvek_assets::model::Short3, uint8_t>, uint16_t> first;
    std::vector<uint16_t> to(g.vertices.size());
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        // Untagged geometry gets tag 0 throughout, so position alone decides; a tag list that is
        // too short is filled up with 0.
        const uint8_t tag = tagged && v < g.vertex_tags.size() ? g.vertex_tags[v] : 0;
        // The size is read before the push, so it is the index the new vertex will have.
        const auto [at, added] = first.try_emplace({g.vertices[v], tag}, uint16_t(out.vertices.size()));
        if (added) {
            out.vertices.push_back(g.vertices[v]);
            if (tagged) out.vertex_tags.push_back(tag);
        }
        to[v] = at->second;
    }
    // With 6 vertices merged to 4, a stray corner 7 becomes 4 + (7 - 6) = 5.
    for (auto& face : out.faces)
        for (auto& corner : face.corners)
            // A corner outside the table stays outside it.
            corner.vertex = corner.vertex < to.size() ? to[corner.vertex]
                                                      : uint16_t(out.vertices.size() + (corner.vertex - to.size()));
    return out;
}

morvek_assets::stage::CharacterModels share_corners(const morvek_assets::stage::CharacterModels& bodies) {
    morvek_assets::stage::CharacterModels out = bodies;
    for (auto& [kind, parts] : out)
        for (auto& part : parts)
            for (auto& g : part.geometry) g = share_corners(g);
    return out;
}

}  // namespace morvek_test
