// Second-game TIM textures. The game's loader treats a palette that never
// sets the semi-transparency bit on a coloured entry as blendable
// throughout: it adds bit 15 to every non-black entry. Uploads record the
// value the file held for each such texel in Vram::authored.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/bytes.h"
#include "assets/frontend/image.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::texture {

// Vram::upload_tim, then the palette's blending. When the palette holds fewer
// entries than the pixel depth uses, the upload stays and this fails with
// "Incomplete Morvek 2 texture palette".
Result<morvek_assets::texture::Image> upload(morvek_assets::texture::Vram& vram, ByteSpan tim);

// An archive's textures share one image; more would overwrite it.
inline constexpr uint16_t kMaxArchiveTextures = 256;

using Placement = Result<morvek_assets::texture::Image> (*)(morvek_assets::texture::Vram&, ByteSpan);

// Entries 0 to count − 1 of an ARC whose first 16-bit word is the texture
// count, each placed by `place` in order: `excessive` above 256 textures,
// the first failure ending it (the textures placed before it stay).
Status upload_archive(morvek_assets::texture::Vram& vram, ByteSpan archive, std::string_view excessive,
                      Placement place = upload);

// A stand-alone picture: bit 15 on every non-zero pixel, unless it has no
// palette (16-bit) or its palette is authored (an entry above 0x8000).
void enable_image_blending(morvek_assets::frontend::Image& image);
// frontend::Image::parse, then enable_image_blending.
Result<morvek_assets::frontend::Image> image(ByteSpan tim);

}  // namespace morvek_assets::morvek2::texture
