#include "assets/morvek2/level.h"

#include "assets/model/arc.h"
#include "assets/morvek2/texture.h"

namespace morvek_assets::morvek2::level {

std::string directory(uint32_t index) { return "o:\\cdimage\\game\\stage\\map" + std::to_string(index); }

Status upload_textures(ByteSpan archive, morvek_assets::texture::Vram& vram) {
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    if (count > kMaxTextures) return fail("Excessive Morvek 2 texture count");
    for (uint32_t i = 0; i < count; ++i) {
        const ByteSpan tim = MORVEK_TRY(morvek_assets::model::arc_entry(archive, i));
        MORVEK_TRY(texture::upload(vram, tim));
    }
    return {};
}

}  // namespace morvek_assets::morvek2::level
