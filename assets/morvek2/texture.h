// Second-game TIM textures. The game's loader treats a palette that never
// sets the semi-transparency bit on a coloured entry as blendable
// throughout: it adds bit 15 to every non-black entry. Uploads record the
// value the file held for each such texel in Vram::authored.
#pragma once

#include "assets/bytes.h"
#include "assets/frontend/image.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::texture {

// Vram::upload_tim, then the palette's blending. When the palette holds fewer
// entries than the pixel depth uses, the upload stays and this fails with
// "Incomplete Morvek 2 texture palette".
Result<morvek_assets::texture::Image> upload(morvek_assets::texture::Vram& vram, ByteSpan tim);

// A stand-alone picture: bit 15 on every non-zero pixel, unless it has no
// palette (16-bit) or its palette is authored (an entry above 0x8000).
void enable_image_blending(morvek_assets::frontend::Image& image);
// frontend::Image::parse, then enable_image_blending.
Result<morvek_assets::frontend::Image> image(ByteSpan tim);

}  // namespace morvek_assets::morvek2::texture
