// Region meshes: the model sources of a mission turned into indexed meshes
// with one shared material list, every rule table of the enhanced visuals
// applied on the way (pack models and patches, the built-in corrections,
// lamps, snow, metal, refinement, hero preparation, smoothing, vegetation,
// water, wind, secondary motion and skin weights). A source that no rule
// touches gets no mesh unless all are asked for: it is drawn from the disc.
// Growth is bounded by three budgets shared by every source of one build.
// Meshes and side tables are keyed by the geometry identity of the source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "assets/result.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/contact/foliage.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/vegetation/botanical.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::posing {
struct Source;
}

namespace morvek_pc::visuals::models {

using morvek_assets::Result;

// Work one build may do, in vertices: a large stage cannot multiply its
// geometry without bound.
inline constexpr size_t kRefineBudget = 1'048'576;  // refinement and hero preparation
inline constexpr size_t kVegetationBudget = 524'288;
inline constexpr size_t kWaterBudget = 262'144;

struct Mesh {
    std::optional<size_t> pose_part;  // set by skinning
    std::vector<render_mesh::Vertex> vertices;  // each distinct vertex once
    std::vector<std::array<uint32_t, 3>> triangles;
    std::optional<std::vector<appearance::skin::Influence>> skin;  // one per vertex
    std::shared_ptr<const posing::Source> source;  // made on first draw
    uint32_t flags = 0;  // the union of every triangle's first vertex's flags
    std::array<float, 3> joint_offset{};
};

struct Meshes {
    std::vector<Material> materials;  // vertices name entry i as material i + 1
    std::optional<appearance::skin::Pose> pose;
    std::map<Identity, Mesh> meshes;
    std::map<Identity, vegetation::botanical::Shape> shapes;
    std::map<Identity, std::vector<contact::foliage::Canopy>> canopies;
    size_t replaced = 0;  // sources drawn from a pack model
    std::map<Identity, std::vector<motion::BoundRule>> bound_rules;

    // The meshes of the sources against their image; the first failing
    // source ends the build with a message that starts with its key.
    static Result<Meshes> build(const catalog::Vram& vram, const pack::Pack& pack, const settings::Graphics& graphics,
                                std::vector<catalog::ModelSource> sources, bool all);
    // The same with the sources' region map already made.
    static Result<Meshes> build_regions(const catalog::Vram& vram, const pack::Pack& pack,
                                        const settings::Graphics& graphics, std::vector<catalog::ModelSource> sources,
                                        bool all, const catalog::Regions& regions);
};

}  // namespace morvek_pc::visuals::models
