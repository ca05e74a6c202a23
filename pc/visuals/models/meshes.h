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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "assets/result.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/contact/foliage.h"
#include "pc/visuals/interpolation/interpolation.h"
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
namespace morvek_pc::render_mesh {
struct Indexed;
}

namespace morvek_pc::visuals::models {

using morvek_assets::Result;
using morvek_core::math::Matrix;

// Registers one material with a renderer and gives its slot.
using Bind = std::function<uint32_t(const Material& material)>;
// Receives the three transformed corners of one visited triangle.
using Visitor = std::function<void(const render_mesh::Vertex&, const render_mesh::Vertex&, const render_mesh::Vertex&)>;

// The secondary-motion poses of a displayed frame.
using Poses = std::map<interpolation::Part, motion::Pose>;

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
    // Made on first draw through a posing frame, then shared with every
    // frame that draws the mesh.
    mutable std::shared_ptr<const posing::Source> source;
    uint32_t flags = 0;  // the union of every triangle's first vertex's flags
    std::array<float, 3> joint_offset{};
};

struct Meshes {
    std::vector<Material> materials;  // vertices name entry i as material i + 1
    // Rewritten for each drawn frame by the frame's builders, which hold the
    // set read-only otherwise.
    mutable std::optional<appearance::skin::Pose> pose;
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

    // Places the identity's mesh into `out` with its instance matrix, the
    // pose when it applies and the deformation: through the output's posing
    // frame when that takes it, else transformed here. Triangles whose first
    // vertex is blended are left out of a mesh that has any (another path
    // draws them). False when no mesh serves the identity.
    bool append_indexed(render_mesh::Indexed& out, Identity identity, const Matrix& matrix, bool instance,
                        const motion::Deformation* deformation, std::span<const motion::BoundRule> rules) const;
    // Poses vertices copied from `mesh` in place: a plant's per-placement
    // variation first, then the skin pose or the rigid matrix, the instance
    // flag as FOG, the deformation last.
    void transform(Identity identity, const Mesh& mesh, const Matrix& matrix, bool instance,
                   const motion::Deformation* deformation, std::span<render_mesh::Vertex> vertices) const;
    // Attaches a skin pose of the model's parts when any mesh is skinned.
    void skin(std::span<const morvek_assets::model::Part> parts);
    // Sets the attached pose, if any, from the parts' matrices; the excluded
    // part and its descendants are drawn rigidly.
    void pose_skin(std::span<const Matrix> matrices, std::optional<size_t> excluded);
    // Whether the pose applies to a mesh: there is one and the mesh's part
    // is not excluded.
    bool pose_applies(const Mesh& mesh) const;
    std::span<const motion::BoundRule> motion_rules(Identity identity) const;
    // The frame's deformation of the part, when its pose was simulated for
    // this identity and the identity has bound rules.
    std::optional<motion::Deformation> deformation(const Poses& poses, const interpolation::Part& part,
                                                   Identity identity, const Matrix& matrix) const;
    // Hands `visit` the identity's triangles posed as `transform` poses
    // them, each whose untransformed first vertex has every `required`
    // flag. False when no mesh serves the identity; true without a call
    // when the mesh lacks a required flag altogether.
    bool visit(Identity identity, const Matrix& matrix, bool instance, uint32_t required,
               const motion::Deformation* deformation, const Visitor& visit) const;
    // Each canopy of the identity placed by the matrix, with the plant's
    // variation when it has a shape.
    void visit_canopies(Identity identity, const Matrix& matrix,
                        const std::function<void(const contact::foliage::Canopy&)>& visit) const;
    // Registers every material once, in order, then rewrites the material
    // numbers of rules and vertices to the returned slots (0 stays 0) and
    // drops cached posing sources. Done once, right after building.
    void bind(const Bind& bind);

    // Texture coordinates into each material's own image space, and every
    // material let go of its texture-memory region.
    void detach_textures();
    // Material images replaced by the pack's images of the same identity,
    // shared.
    void replace_textures(const pack::Pack& pack);
    // Where the game has turned a region's palette semi-transparent since
    // loading, the material's image becomes semi-transparent too.
    void inherit_palette_blending(const catalog::Vram& vram);
};

// The variation of the plant placed at the matrix's translation, its words
// read unsigned: the same place always grows the same plant.
vegetation::botanical::Variant variant(const vegetation::botanical::Shape& shape, const Matrix& matrix);

// A 4.12 rotation as nine floats, row by row.
std::array<float, 9> rotation(const Matrix& matrix);

}  // namespace morvek_pc::visuals::models
