// A second-game stage map's folder in the volume, and its texture archives:
// unrelocated ARC archives of TIM images uploaded into the stage's Vram.
#pragma once

#include <cstdint>
#include <string>

#include "assets/bytes.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::level {

// More than any archive of the game holds; refused before anything is
// uploaded.
inline constexpr uint32_t kMaxTextures = 4096;

// "o:\cdimage\game\stage\map" and the index in decimal.
std::string directory(uint32_t index);

// Every TIM of the archive in entry order; the first failure ends the call,
// keeping what was uploaded before it.
Status upload_textures(ByteSpan archive, morvek_assets::texture::Vram& vram);

}  // namespace morvek_assets::morvek2::level
