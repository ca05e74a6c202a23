// The second game's static stage as renderer geometry: the map pieces and
// static models drawn into a geometry builder, the far terrain kept as one
// uploaded mesh (rebuilt only when a visible static turns or the baked fog
// changes), and the scenery objects drawn as plain models.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/environment/scenery.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_pc::renderer {
struct Renderer;
struct Mesh;
}  // namespace morvek_pc::renderer

namespace morvek_pc::morvek2::native::render {
struct Builder;
}

namespace morvek_pc::morvek2::native::render::scenery {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Matrix;

// Where a map piece stands: its stored position in tens of world units,
// unturned.
Matrix piece_placement(const morvek_assets::model::Part& piece);

// The static stage of one drawing, borrowed.
struct Static {
    const morvek_assets::morvek2::level::Level& level;
    const visuals::models::Meshes& meshes;
    std::optional<std::span<const int16_t>> rotations;  // the world's, one x rotation per static
    const morvek_core::math::Math& math;

    // The map pieces, then with `with_statics` the placed statics, as stage
    // scenery. The statics' messages pass unchanged.
    Status draw(Builder& builder, bool with_statics) const;
};

// What the far terrain was built from.
struct Key {
    std::vector<int16_t> rotations;  // of the visible statics, in order
    bool baked_fog = false;

    bool operator==(const Key&) const = default;
};

struct Terrain {
    std::vector<render_effects::Surface> surfaces;  // set aside by the builder, added every frame
    std::optional<Key> key;                         // none until built and after `invalidate`

    // Rebuilds the scenery into `mesh` when the key changed; whether it did.
    Result<bool> prepare(const Static& scene, const Matrix& camera, renderer::Renderer& renderer,
                         renderer::Mesh& mesh);
    void invalidate() { key.reset(); }
};

// A scenery object drawn as a plain model.
struct DistantObject {
    size_t index = 0;
    const morvek_core::morvek2::environment::Object* object = nullptr;
};

// The environment's objects whose model is one of `models` and has
// geometry, leaving out those an animated scenery model stands for.
std::vector<DistantObject> distant_objects(std::span<const morvek_core::morvek2::environment::Object> objects,
                                           std::span<const morvek_assets::model::Part> models,
                                           std::span<const morvek_core::morvek2::environment::scenery::Model> animated);

}  // namespace morvek_pc::morvek2::native::render::scenery
