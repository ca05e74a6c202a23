#include "pc/morvek2/native/render/lamps.h"

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::lamps {

std::string prop_key(uint32_t map, size_t index) {
    return "morvek2/map" + std::to_string(map) + "/props/" + std::to_string(index);
}

std::string terrain_key(uint32_t map, size_t index) {
    return "morvek2/map" + std::to_string(map) + "/terrain/" + std::to_string(index);
}

Result<visuals::pack::Pack> pack(const morvek_assets::texture::Vram&, std::span<const visuals::catalog::ModelSource>,
                                 const settings::Graphics&) {
    return visuals::pack::Pack{};
}

Result<Prepared> prepare(const morvek_assets::texture::Vram&, std::vector<visuals::catalog::ModelSource>,
                         const settings::Graphics&) {
    return morvek_assets::fail("Morvek 2 lamps are not available in this build");
}

Result<std::vector<lighting::Source>> sources(const Emitters&, const morvek_assets::morvek2::level::Level&,
                                              const morvek_core::math::Math&, const Live*) {
    return std::vector<lighting::Source>{};
}

Result<std::vector<lighting::Source>> defaults(const morvek_assets::morvek2::level::Level&,
                                               const morvek_core::math::Math&) {
    return std::vector<lighting::Source>{};
}

}  // namespace morvek_pc::morvek2::native::render::lamps
