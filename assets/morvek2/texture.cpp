/*
 * Places TIM textures in video memory or decodes them as stand-alone pictures, and sets bit 15 on
 * colours when the palette has none with it. upload and enable_image_blending share the
 * authored_entry test; upload edits the palette words in video memory and records the file's
 * values, while enable_image_blending edits decoded pixels and keeps no record. upload_archive
 * passes each ARC entry to a placement function, upload by default.
 */
#include "assets/morvek2/texture.h"

#include <algorithm>
#include <iterator>

#include "assets/model/arc.h"
#include "assets/texture/tim.h"

namespace morvek_assets::morvek2::texture {

namespace vram = morvek_assets::texture;

namespace {

// Byte offsets in a TIM with a palette: the 8-byte header and the palette block's 4-byte length
// precede x, y, width and height.
constexpr uint64_t kClutX = 12;
constexpr uint64_t kClutEntries = 20;

// An entry above 0x8000 carries bit 15 with a colour: the file chose its
// blending itself.
bool authored_entry(uint16_t entry) { return entry > 0x8000; }

}  // namespace

Result<vram::Image> upload(vram::Vram& target, ByteSpan tim) {
    const vram::Image placed = MORVEK_TRY(target.upload_tim(tim));
    const uint32_t flags = MORVEK_TRY(u32_le(tim, 4));
    // Bit 3 marks a palette block; without it, offset 12 lies in the pixel block and must not be
    // read as a palette.
    if ((flags & 8) == 0) return placed;
    const uint32_t entries_used = (flags & 1) ? 256 : 16;
    const uint16_t x = MORVEK_TRY(u16_le(tim, kClutX));
    const uint16_t y = MORVEK_TRY(u16_le(tim, kClutX + 2));
    const uint16_t width = MORVEK_TRY(u16_le(tim, kClutX + 4));
    const uint16_t height = MORVEK_TRY(u16_le(tim, kClutX + 6));
    const uint32_t count = uint32_t(width) * height;
    if (count < entries_used) return fail("Incomplete Morvek 2 texture palette");

    bool authored = false;
    for (uint32_t k = 0; k < entries_used && !authored; ++k)
        authored = authored_entry(MORVEK_TRY(u16_le(tim, kClutEntries + 2 * uint64_t(k))));
    // upload_tim has just written every palette texel and dropped its record,
    // so the records made here are new; entries come in row order, which the
    // hint follows.
    auto hint = target.authored.end();
    // Before the writes, so that a failure part way still leaves them seen.
    const std::span<uint16_t> words = target.pixels.all();
    // Rewrites the whole rectangle, though only the first entries_used can gain bit 15. With width
    // 16, k = 20 is column 4 of the second row.
    for (uint32_t k = 0; k < count; ++k) {
        const uint16_t entry = MORVEK_TRY(u16_le(tim, kClutEntries + 2 * uint64_t(k)));
        const size_t tx = (size_t(x) + k % width) % vram::kVramWidth;
        const size_t ty = (size_t(y) + k / width) % vram::kVramHeight;
        const size_t index = ty * vram::kVramWidth + tx;
        words[index] = entry;
        // 0 and 0x8000 stay as stored: neither has a colour, so neither counts as authored nor
        // gains the bit.
        if (!authored && k < entries_used && entry >= 1 && entry <= 0x7FFF) {
            hint = std::next(target.authored.insert_or_assign(hint, index, entry));
            words[index] = uint16_t(entry | 0x8000);
        }
    }
    return placed;
}

Status upload_archive(vram::Vram& target, ByteSpan archive, std::string_view excessive, Placement place) {
    const uint16_t count = MORVEK_TRY(u16_le(archive, 0));
    // Checked before any placement, so an excessive archive leaves the target untouched.
    if (count > kMaxArchiveTextures) return fail(std::string(excessive));
    for (uint16_t index = 0; index < count; ++index) {
        MORVEK_TRY(place(target, MORVEK_TRY(morvek_assets::model::arc_entry(archive, index))));
    }
    return {};
}

void enable_image_blending(morvek_assets::frontend::Image& picture) {
    if (picture.palette.empty()) return;
    const size_t considered = std::min<size_t>(picture.palette.size(), 256);
    if (std::any_of(picture.palette.begin(), picture.palette.begin() + int64_t(considered), authored_entry)) return;
    for (uint16_t& pixel : picture.pixels)
        if (pixel != 0) pixel |= 0x8000;
}

Result<morvek_assets::frontend::Image> image(ByteSpan tim) {
    morvek_assets::frontend::Image picture = MORVEK_TRY(morvek_assets::frontend::Image::parse(tim));
    enable_image_blending(picture);
    return picture;
}

}  // namespace morvek_assets::morvek2::texture
