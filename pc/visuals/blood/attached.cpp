// The blood drawn every frame: what follows moving parts, the growing
// pools, weapon coats, drops and the kept retail billboards.
#include <algorithm>
#include <cmath>
#include <variant>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "core/game/game.h"
#include "pc/render_mesh/culling.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/effects/retained_blood.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::visuals::blood {

namespace {

using Vertex = render_mesh::Vertex;

// Tag of the one batch that holds pools, weapon coats, marks on moving parts and drops; the kept
// billboards bring their own batches.
constexpr uint8_t kAnimatedBatch = 5;
// Sprite entries by the image number of a blood graphic. Image 3 stands at entry 56, so it needs a
// game with at least 57 images, while image 0 needs just one.
constexpr std::array<size_t, 4> kBillboardSprites = {0, 2, 4, 56};

// Half the edge of the cube a kept billboard fits in; none for one this
// layer never keeps (another graphic, or a sprite the game lacks).
std::optional<float> billboard_reach(const morvek_core::effects::Billboard& b,
                                     std::span<const morvek_assets::texture::Image> sprites) {
    // The pointer is null when the billboard shows another kind of graphic. Both this and the
    // table bound must be tested before the number is used as an index.
    const auto* image = std::get_if<morvek_core::effects::BloodImage>(&b.graphic);
    if (!image || image->image >= kBillboardSprites.size()) return std::nullopt;
    const size_t entry = kBillboardSprites[image->image];
    if (entry >= sprites.size()) return std::nullopt;
    // The scale counts by magnitude, so a mirrored sprite with a negative scale still gets a
    // positive reach.
    const float size = std::max(std::fabs(float(b.scale[0])), std::fabs(float(b.scale[1])));
    // The larger scale times the longer side, divided by 1024. A scale of 4096 on a 32 by 16
    // sprite gives 4096 * 32 / 1024 = 128 units to each side.
    return size * float(std::max(sprites[entry].width, sprites[entry].height)) * 0.0009765625f;
}

}  // namespace

// Entry i is image i of the game, with no gaps, because callers pick sprites by fixed entry
// number.
std::vector<OriginalTexture> retail_sprites(const morvek_core::game::Game& game) {
    std::vector<OriginalTexture> out;
    out.reserve(game.assets.images.size());
    for (const auto& image : game.assets.images) out.push_back(render_effects::QuadTexture::of(image));
    return out;
}

std::vector<interpolation::Part> Blood::attached_parts() const {
    std::vector<interpolation::Part> parts;
    for (const storage::Attached& a : marks.attached)
        for (const Patch& patch : a.mark->patches)
            if (patch.part) parts.push_back(*patch.part);
    return parts;
}

// One rejected part removes the whole mark: a mark with patches on A and B goes when `keep`
// refuses B, even if A is still wanted. A mark with no patches, or with none bound to a part,
// stays.
void Blood::retain_attached_parts(const std::function<bool(const interpolation::Part&)>& keep) {
    log.add("retain_attached_parts");
    marks.retain_attached([&](const Mark& m) {
        return std::none_of(m.patches.begin(), m.patches.end(), [&](const Patch& p) { return p.part && !keep(*p.part); });
    });
}

// Patches are stored in the frame of their part, so each one is placed, culled as a whole, then
// copied vertex by vertex with its position and normal moved and the pose bend applied last.
void Blood::append_attached(const std::optional<glm::mat4>& view_projection,
                            const std::map<interpolation::Part, Attached>& parts,
                            const std::map<interpolation::Part, motion::Pose>* deformations,
                            std::vector<Vertex>& vertices, float wind) const {
    log.add("append_attached", parts.size());
    std::optional<renderer::culling::Frustum> frustum;
    if (view_projection) frustum = renderer::culling::Frustum::create(*view_projection);
    // Used for patches without a part, whose vertices already lie where they are drawn. The
    // inverse has to be filled in too, as the normals below are taken through it.
    const FloatMatrix identity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
    for (const storage::Attached& a : marks.attached)
        for (const Patch& patch : a.mark->patches) {
            std::optional<FloatMatrix> placed = identity;
            std::optional<motion::Deformation> deformation;
            if (patch.part) {
                const auto found = parts.find(*patch.part);
                if (found == parts.end()) continue;
                const Attached& at = found->second;
                if (deformations && at.meshes)
                    deformation = at.meshes->deformation(*deformations, *patch.part, at.identity, at.matrix);
                // Gives nothing for a matrix that is nearly flat. Such a patch is skipped, since
                // there is no usable inverse for its normals.
                placed = FloatMatrix::of(at.matrix);
                if (!placed) continue;
            }
            const FloatMatrix& m = *placed;
            if (frustum) {
                glm::mat3 rotation;
                // The stored rotation is in rows while glm indexes columns first, hence the
                // swapped indices; without the swap the patch would be culled as if turned the
                // opposite way.
                for (int col = 0; col < 3; ++col)
                    for (int row = 0; row < 3; ++row) rotation[col][row] = m.rotation[size_t(row)][size_t(col)];
                const glm::vec3 translation(m.translation[0], m.translation[1], m.translation[2]);
                if (!patch.visible(*frustum, rotation, translation, deformation ? &*deformation : nullptr, wind))
                    continue;
            }
            // Normals go through the transposed inverse, so they stay perpendicular under uneven
            // scaling. With x doubled, normal (1, 1, 0) becomes (0.5, 1, 0) and the edge (1, -1,
            // 0) becomes (2, -1, 0): their dot product is still 0. The length is not restored
            // here.
            const auto& i = m.inverse;
            // A copy of each vertex, so the mark keeps its local coordinates and can be placed
            // again next frame.
            for (Vertex v : patch.vertices) {
                v.position = m.to_world(v.position);
                const Point n = v.normal;
                v.normal = {i[0][0] * n[0] + i[1][0] * n[1] + i[2][0] * n[2],
                            i[0][1] * n[0] + i[1][1] * n[1] + i[2][1] * n[2],
                            i[0][2] * n[0] + i[1][2] * n[1] + i[2][2] * n[2]};
                // The bend works on the vertex already placed by the matrix, so it must follow the
                // position and normal.
                if (deformation) deformation->vertex(v);
                vertices.push_back(v);
            }
        }
}

// Gathers the matrices of just the parts that carry blood, then appends each kind of blood to one
// vertex list. Kept billboards are culled one by one and added after it.
render_effects::Geometry Blood::animated_geometry(const morvek_core::game::Game& game, const models::Models& models,
                                                  const interpolation::Frame* presented, const FrameView& view,
                                                  std::vector<Vertex> vertices) const {
    vertices.clear();
    // Room is reserved for the attached marks alone; pools, coats and drops may still make the
    // buffer grow.
    size_t attached = 0;
    for (const storage::Attached& a : marks.attached) attached += a.mark->len();
    vertices.reserve(attached);
    // Pool vertices are copied unchanged: they are already in world space and follow no part.
    for (const auto& [body, pool] : pools)
        for (const Patch& patch : pool.patches) vertices.insert(vertices.end(), patch.vertices.begin(), patch.vertices.end());
    if (!marks.attached.empty() || !weapons.coatings.empty() || !drops.empty()) {
        Matrices matrices;
        std::map<interpolation::Part, Attached> parts;
        motion::Poses poses;
        // Drops fly free of any part, so when they are the only blood the walk over the drawn
        // parts is skipped.
        if (!marks.attached.empty() || !weapons.coatings.empty()) {
            std::set<interpolation::Part> wanted;
            for (const storage::Attached& a : marks.attached)
                for (const Patch& patch : a.mark->patches)
                    if (patch.part) wanted.insert(*patch.part);
            for (const auto& [part, coating] : weapons.coatings) wanted.insert(part);
            const bool posing = view.camera.has_value() || game.roster.keep_all_active;
            // A table that disagrees with the game (a restored state) leaves
            // the stage objects undrawn this frame, as the stage does.
            (void)body::visit_wanted(game, &models, presented, posing, wanted,
                                     [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                                         const morvek_core::math::Matrix& matrix) {
                                         // Marks and coats name their parts in this form, so the
                                         // maps must be filled under it or the lookups would miss.
                                         const interpolation::Part stored = body::normalised(key);
                                         const models::Identity identity = models::identity(geometries);
                                         matrices.insert_or_assign(stored, matrix);
                                         parts.insert_or_assign(stored, Attached{&models.source(identity), identity, matrix});
                                         // The model set files its poses under the key as visited,
                                         // so the search uses that key and the result is stored
                                         // under the normalised one, where the attached marks look
                                         // it up.
                                         if (const auto pose = models.poses.find(key); pose != models.poses.end())
                                             poses.insert_or_assign(stored, pose->second);
                                     });
        }
        weapons.append(vertices, matrices, settings, view.blend);
        append_attached(view.view_projection, parts, &poses, vertices, view.wind);
        // Without the game's first sprite the textured drops keep the modern look.
        const morvek_core::math::Matrix& camera = view.camera ? *view.camera : presented ? presented->view : game.view;
        std::optional<OriginalTexture> sprite;
        if (!game.assets.images.empty()) sprite = render_effects::QuadTexture::of(game.assets.images->front());
        append_drops(camera, view.blend, sprite, vertices);
    }
    render_effects::Geometry out;
    // Counted before the move below empties the list. The batch starts at vertex 0, so this
    // geometry must be the first put into the result.
    const uint32_t count = uint32_t(vertices.size());
    out.vertices = std::move(vertices);
    out.batches.push_back({{0, count}, kAnimatedBatch});
    if (!billboards.empty()) {
        std::optional<renderer::culling::Frustum> frustum;
        if (view.view_projection) frustum = renderer::culling::Frustum::create(*view.view_projection);
        std::vector<morvek_core::effects::Billboard> selected;
        for (const morvek_core::effects::Billboard& b : billboards) {
            const std::optional<float> reach = billboard_reach(b, game.assets.images);
            if (!reach) continue;
            if (frustum) {
                const std::array<float, 3> p{float(b.position.x), float(b.position.y), float(b.position.z)};
                renderer::culling::Aabb box;
                // The cube around the sprite's position: at x = 1000 with a reach of 128 it spans
                // 872 to 1128.
                for (size_t k = 0; k < 3; ++k) {
                    box.min[k] = p[k] - *reach;
                    box.max[k] = p[k] + *reach;
                }
                if (!frustum->contains(box, 0.0f)) continue;
            }
            selected.push_back(b);
        }
        render_effects::style::Style style;
        style.blood = settings;
        out.append(render_effects::retained_blood(game, view.camera ? *view.camera : game.view, style, selected));
    }
    return out;
}

}  // namespace morvek_pc::visuals::blood
