#include "pc/morvek2/native/render/scenery.h"

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::morvek2::native::render::scenery {

Status Static::draw(Builder&, bool) const { return {}; }

Result<bool> Terrain::prepare(const Static&, const Matrix&, renderer::Renderer&, renderer::Mesh&) {
    return morvek_assets::fail("The Morvek 2 far terrain is not available in this build");
}

std::vector<DistantObject> distant_objects(std::span<const morvek_core::morvek2::environment::Object>,
                                           std::span<const morvek_assets::model::Part>,
                                           std::span<const morvek_core::morvek2::environment::scenery::Model>) {
    return {};
}

}  // namespace morvek_pc::morvek2::native::render::scenery
