/*
 * Turns the fixed parts of a level into builder geometry and decides when that geometry has to be
 * made again. `Terrain::prepare` condenses its inputs into a key, compares it with the stored one,
 * and on a difference runs `Static::draw` into a fresh builder whose results replace the mesh, the
 * surfaces and the key. The placed statics come from `static_models`, whose errors pass up through
 * both. Scenery objects take a separate path: `distant_objects` only selects them and leaves the
 * drawing to its caller.
 */
#include "pc/morvek2/native/render/scenery.h"

#include <algorithm>
#include <set>
#include <variant>

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::morvek2::native::render::scenery {

namespace {

namespace objects = morvek_assets::morvek2::level::objects;

// Map pieces stand at their stored position in tens of world units.
constexpr int32_t kPieceScale = 10;

// A static carrying a code shows no model.
bool visible(const objects::Static& placed) { return std::holds_alternative<objects::Model>(placed.source); }

// Hidden statics are left out, so their turning causes no rebuild. A rotation list shorter than
// the statics is tolerated here; `static_models` rejects it once a build is attempted. Neither the
// level nor the camera is part of the key, so a change of either needs `invalidate` to force a
// rebuild.
Key key_of(const Static& scene, bool baked_fog) {
    Key key;
    key.baked_fog = baked_fog;
    if (!scene.rotations) return key;
    const auto& statics = scene.level.objects.statics;
    const size_t paired = std::min(statics.size(), scene.rotations->size());
    for (size_t i = 0; i < paired; ++i)
        if (visible(statics[i])) key.rotations.push_back((*scene.rotations)[i]);
    return key;
}

}  // namespace

// The offsets are widened to 32 bits before the multiplication: a stored 5000 becomes 50000, more
// than a signed 16-bit value holds.
Matrix piece_placement(const morvek_assets::model::Part& piece) {
    return Matrix{morvek_core::math::kIdentityRotation,
                  {int32_t(piece.offset[0]) * kPieceScale, int32_t(piece.offset[1]) * kPieceScale,
                   int32_t(piece.offset[2]) * kPieceScale}};
}

Status Static::draw(Builder& builder, bool with_statics) const {
    for (const auto& piece : *level.scenery) builder.model(meshes, piece, piece_placement(piece), kSceneryStyle);
    if (!with_statics) return {};
    // The pieces are already in the builder when this can fail, so after an error the builder
    // holds a partial stage.
    for (const StaticModel& placed : MORVEK_TRY(static_models(level, math, rotations)))
        builder.model(meshes, *placed.model, Matrix{placed.rotation, placed.position}, kSceneryStyle);
    return {};
}

Result<bool> Terrain::prepare(const Static& scene, const Matrix& camera, renderer::Renderer& renderer,
                              renderer::Mesh& mesh) {
    const FogSettings fog = fog_settings(renderer.graphics, scene.level.draw_distance);
    Key next = key_of(scene, fog.fog);
    // An equal key leaves `mesh` and `surfaces` from the last build in place, so the caller must
    // pass the same mesh each time.
    if (key && *key == next) return false;

    Builder builder;
    builder.camera = camera;
    builder.shading = scene.level.shading;
    builder.projection = kGameProjection;
    builder.imported_stage = scene.level.stage.has_value();
    builder.depth_cue = fog.depth_cue;
    builder.fog = fog.fog;
    // Everything so far went into the local builder, so an error here leaves the old mesh,
    // surfaces and key untouched.
    MORVEK_TRY(scene.draw(builder, true));
    mesh = renderer.upload(builder.scenery);
    surfaces = std::move(builder.surfaces);
    key = std::move(next);
    return true;
}

std::vector<DistantObject> distant_objects(std::span<const morvek_core::morvek2::environment::Object> objects,
                                           std::span<const morvek_assets::model::Part> models,
                                           std::span<const morvek_core::morvek2::environment::scenery::Model> animated) {
    namespace source = morvek_core::morvek2::environment::scenery::source;
    // Indices of the objects that an animated model already stands for; without this set they
    // would be drawn twice.
    std::set<size_t> posed;
    for (const auto& model : animated)
        if (const auto* dynamic = std::get_if<source::Dynamic>(&model.source)) posed.insert(dynamic->index);
    std::vector<DistantObject> out;
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        // The object's model is its shape: the index into the level's object tables.
        if (!object.bounds || *object.bounds >= models.size() || models[*object.bounds].geometry.empty()) continue;
        if (posed.contains(i)) continue;
        // The index is the position in `objects`, not in the result, and the pointer borrows from
        // the span, so the objects must outlive the list.
        out.push_back({i, &object});
    }
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::scenery
