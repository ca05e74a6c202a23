#include "pc/morvek2/native/render/dravel/cast.h"

namespace morvek_pc::morvek2::native::render::dravel::cast {

morvek_assets::Result<visuals::appearance::cast::Cast> prepare(const Session&, const settings::Graphics&) {
    return morvek_assets::Error{"The cinematic cast is not available in this build"};
}

}  // namespace morvek_pc::morvek2::native::render::dravel::cast
