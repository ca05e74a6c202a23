/*
 * Reads TIM headers and blocks field by field, handing the first failed read back to the caller.
 */
#include "assets/texture/tim.h"

namespace morvek_assets::texture::tim {

Result<Header> header(ByteSpan tim) {
    Header h;
    h.id = MORVEK_TRY(u32_le(tim, 0));
    h.flags = MORVEK_TRY(u32_le(tim, 4));
    return h;
}

Result<Block> block(ByteSpan tim, uint64_t offset) {
    const uint32_t length = MORVEK_TRY(u32_le(tim, offset));
    Block b;
    // The fields below are read from this slice, so none can come from beyond the declared length.
    b.bytes = MORVEK_TRY(slice(tim, offset, length));
    b.x = MORVEK_TRY(u16_le(b.bytes, 4));
    b.y = MORVEK_TRY(u16_le(b.bytes, 6));
    b.width = MORVEK_TRY(u16_le(b.bytes, 8));
    b.height = MORVEK_TRY(u16_le(b.bytes, 10));
    return b;
}

}  // namespace morvek_assets::texture::tim
