/*
 * Steps scrolling textures in two phases. Each update advances a scroll's offset and only queues a
 * copy in `texture_moves`; `apply_texture_moves` later carries the queued copies out in video
 * memory and empties the list. Keeping offsets below one tile is what keeps the copied window
 * inside the 2 x 2 tiling that `validate` checks.
 */
#include "core/effects/texture.h"

#include "assets/format.h"
#include "assets/misc/misc.h"
#include "assets/texture/vram.h"
#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;

texture::TextureScroll texture::TextureScroll::from_spawn(const morvek_assets::misc::kind::ScrollingTexture& spawn) {
    return {{0, 0}, spawn.values, spawn.source, {spawn.target_x, spawn.target_y}};
}

Status texture::TextureScroll::validate() const {
    const uint32_t x = texture[0], y = texture[1], width = texture[2], height = texture[3];
    if (width == 0 || height == 0) return fail("Scrolling texture has a zero width or height");
    // The sums are 32-bit, so large 16-bit fields cannot wrap past the test. Touching the edge is
    // allowed: width 64 at x 960 ends at exactly 1024.
    if (x + width > kVramWidth || y + height > kVramHeight)
        return fail(format("Scrolling texture {}x{} at ({}, {}) lies outside video memory", width, height, x, y));
    // The step copies from anywhere in the 2 x 2 tiling.
    if (source[0] + 2 * width > kVramWidth || source[1] + 2 * height > kVramHeight)
        return fail(format("Scrolling texture tiling at ({}, {}) lies outside video memory", source[0], source[1]));
    return {};
}

namespace {

// For size 64 the modulus is 1024: offset 1000 with speed 50 gives 26, and offset 10 with speed
// -20 gives 1014. For size 48 the latter gives 246, since 2^32 is no multiple of 768.
int16_t scrolled(int16_t offset, int16_t speed, uint16_t size) {
    const uint32_t sum = uint32_t(int32_t(offset) + int32_t(speed));
    return w::to_i16(sum % (16u * size));
}

}  // namespace

void texture::TextureScroll::advance() {
    const uint16_t width = texture[2], height = texture[3];
    if (width == 0 || height == 0) return;
    offset[0] = scrolled(offset[0], speed[0], width);
    offset[1] = scrolled(offset[1], speed[1], height);
}

Outcome Effects::update_scroll(texture::TextureScroll& scroll) {
    const uint16_t width = scroll.texture[2], height = scroll.texture[3];
    scroll.advance();
    texture::TextureMove& move = texture_moves.emplace_back();
    // Whole texels only: an offset of 26 sixteenths moves the window by 1.
    move.rect = {w::to_u16(scroll.source[0] + scroll.offset[0] / 16), w::to_u16(scroll.source[1] + scroll.offset[1] / 16),
                 width, height};
    move.destination = {scroll.texture[0], scroll.texture[1]};
    return Outcome::Keep;
}

// Copies run from the last queued to the first, so where destinations overlap the earliest queued
// one stays on top. The first failure skips the remaining copies, and the list ends up empty
// either way.
Status Effects::apply_texture_moves(morvek_assets::texture::Vram& vram) {
    std::vector<texture::TextureMove> moves = std::move(texture_moves);
    texture_moves.clear();
    Status status;
    for (auto it = moves.rbegin(); it != moves.rend() && status.ok(); ++it)
        status = vram.copy_rect(it->rect[0], it->rect[1], it->rect[2], it->rect[3], it->destination[0],
                                it->destination[1]);
    // The storage goes back to the list, so a steady update allocates nothing.
    moves.clear();
    texture_moves = std::move(moves);
    return status;
}

}  // namespace morvek_core::effects
