#include "pc/morvek2/native/render/dravel/drawing.h"

namespace morvek_pc::morvek2::native::render::dravel {

morvek_assets::Result<Drawing> Drawing::create(const morvek_assets::stage::MissionAssets&, const visuals::pack::Pack*,
                                               const Session&, const settings::Graphics&, renderer::Renderer&) {
    return morvek_assets::Error{"The cinematic cast drawing is not available in this build"};
}

}  // namespace morvek_pc::morvek2::native::render::dravel
