/*
 * Fills a pack in memory through chained setters, each of which stores its argument in pack_ and
 * returns the builder. Setters that take a key overwrite the entry of a repeated key. No setter
 * checks that a name used by one entry exists in another, so a pack with dangling references can
 * be built too. Building copies pack_, so the same builder can be extended and built again.
 */
#include "tests/support/pack_builder.h"

#include <memory>
#include <utility>

namespace morvek_test {

namespace pack = morvek_pc::visuals::pack;
namespace obj = morvek_pc::visuals::obj;

// Vertex numbers run on from first_vertex: 3 gives corners 3, 4 and 5. Triangles made with the
// default all use 0, 1 and 2, so pass different starts where corners must count as separate
// vertices.
obj::Triangle obj_triangle(const std::array<std::array<float, 3>, 3>& positions, const std::string& material,
                           uint64_t first_vertex) {
    static constexpr std::array<std::array<float, 2>, 3> kUvs{{{0, 0}, {1, 0}, {0, 1}}};
    obj::Triangle t;
    for (size_t i = 0; i < 3; ++i) t.corners[i] = {first_vertex + i, positions[i], {}, {1, 1, 1}, kUvs[i]};
    t.material = material;
    return t;
}

PackBuilder& PackBuilder::image(const std::string& identity, morvek_pc::visuals::pixels::Image image) {
    // The pixels sit behind a shared const pointer, so packs copied out of the builder refer to
    // one image instead of duplicating it.
    pack_.images[identity] = std::make_shared<const morvek_pc::visuals::pixels::Image>(std::move(image));
    return *this;
}

PackBuilder& PackBuilder::material(const std::string& name, pack::Material material) {
    pack_.materials[name] = std::move(material);
    return *this;
}

PackBuilder& PackBuilder::model(const std::string& key, std::vector<obj::Triangle> triangles) {
    pack_.models[key] = std::move(triangles);
    return *this;
}

PackBuilder& PackBuilder::skin(const std::string& key, std::vector<morvek_pc::visuals::appearance::skin::Influence> skin) {
    pack_.skins[key] = std::move(skin);
    return *this;
}

PackBuilder& PackBuilder::patches(const std::string& key, std::vector<morvek_pc::visuals::model_patch::Patch> patches) {
    pack_.model_patches[key] = std::move(patches);
    return *this;
}

PackBuilder& PackBuilder::lights(std::vector<morvek_pc::visuals::lights::Rule> rules) {
    // The whole list is replaced; a second call drops the rules of the first.
    pack_.lights = std::move(rules);
    return *this;
}

PackBuilder& PackBuilder::water(const std::string& identity, morvek_pc::visuals::water::Kind kind) {
    pack_.water[identity] = kind;
    return *this;
}

PackBuilder& PackBuilder::vegetation(const std::string& identity, morvek_pc::visuals::vegetation::Kind kind) {
    pack_.vegetation[identity] = kind;
    return *this;
}

PackBuilder& PackBuilder::motion(const std::string& key, std::vector<morvek_pc::visuals::motion::Rule> rules) {
    pack_.motion[key] = std::move(rules);
    return *this;
}

PackBuilder& PackBuilder::surface(const std::string& identity, morvek_pc::visuals::relief::Surface surface) {
    pack_.surfaces[identity] = std::move(surface);
    return *this;
}

}  // namespace morvek_test
