/*
 * Decodes TIM pictures into the word image, copies rectangles within it and hands the whole state
 * to a capture. An upload turns a block's position into the page, palette and u/v fields of an
 * Image, which texel lookups and copy_rect later turn back into word positions. Writers obtain
 * their words through pixels.rows, which stamps the touched rows and bands; capture passes those
 * stamps along with the words. Uploads also discard authored entries for the words they overwrite.
 */
#include "assets/texture/vram.h"

#include <atomic>
#include <cstring>

#include "assets/checkpoint.h"
#include "assets/format.h"
#include "assets/texture/tim.h"

namespace morvek_assets::texture {

namespace {

// Texels per video-memory word at a colour depth; 0 for 24-bit, which no
// picture here has.
constexpr uint16_t texels_per_word(unsigned depth) { return depth == 0 ? 4 : depth == 1 ? 2 : depth == 2 ? 1 : 0; }

// Remainder toward negative infinity, in 0..m-1.
int64_t floor_mod(int64_t a, int64_t m) {
    // C++ division truncates toward zero, so a negative a can leave a negative remainder: -15 % 64
    // is -15, which becomes 49.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Stamps are never reused in a process: two images that show one stamp hold
// the same words there.
uint64_t fresh_stamp() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void VramStamps::renew() {
    // One stamp serves them all: each is only ever compared with its own
    // band's or row's earlier stamps.
    const uint64_t stamp = fresh_stamp();
    bands_.fill(stamp);
    rows_.fill(stamp);
}

void VramStamps::renew_rows(size_t y, size_t height) {
    if (height == 0) return;
    if (height >= kVramHeight) return renew();
    const uint64_t stamp = fresh_stamp();
    for (size_t r = 0; r < height; r += kRows) bands_[((y + r) % kVramHeight) / kRows] = stamp;
    // The stride of 16 can step over the last band when y is not band-aligned: y 10, height 10
    // visits only row 10 in band 0, while row 19 lies in band 1.
    bands_[((y + height - 1) % kVramHeight) / kRows] = stamp;
    for (size_t r = 0; r < height; ++r) rows_[(y + r) % kVramHeight] = stamp;
}

std::array<uint16_t, 2> TextureScroll::offset(uint32_t count) const {
    const int64_t elapsed = count < start ? 0 : int64_t(count) - int64_t(start);
    // A zero size is never produced; it simply stays unscrolled.
    const auto axis = [&](int16_t speed, uint16_t size) -> uint16_t {
        return size == 0 ? 0 : static_cast<uint16_t>(floor_mod(int64_t(speed) * elapsed, size));
    };
    return {axis(speed[0], image.width), axis(speed[1], image.height)};
}

Status Vram::validate() const {
    if (pixels.size() != kVramWords) return fail(format("Invalid VRAM pixel count {}", pixels.size()));
    return {};
}

Result<Image> Vram::upload_tim(ByteSpan file) {
    const tim::Header header = MORVEK_TRY(tim::header(file));
    if (header.id != tim::kId) return fail("Invalid TIM signature");
    const unsigned depth = header.depth();
    if (depth == 3) return fail("24-bit TIM textures are not supported");

    uint64_t start = tim::kFirstBlock;
    uint16_t clut = 0;
    for (int block_index = 0;; ++block_index) {
        const tim::Block block = MORVEK_TRY(tim::block(file, start));
        const uint16_t x = block.x & 0x3FF;
        const uint16_t y = block.y;
        const uint16_t width = block.width;
        const uint16_t height = block.height;
        // With these limits a block that wraps round an edge still writes each word at most once.
        if (width > kVramWidth || height > kVramHeight) return fail("TIM block exceeds VRAM dimensions");
        const ByteSpan data = MORVEK_TRY(slice(file, start + tim::kBlockHeader, 2 * uint64_t(width) * height));

        const uint8_t* p = data.data();
        const std::span<uint16_t> words = pixels.rows(y, height);
        for (size_t r = 0; r < height; ++r) {
            const size_t row = ((y + r) % kVramHeight) * kVramWidth;
            for (size_t c = 0; c < width; ++c, p += 2) {
                const size_t index = row + (x + c) % kVramWidth;
                // The new word replaces what a loader had changed, so an authored value kept here
                // would make authored_texel answer with a stale colour.
                if (!authored.empty()) authored.erase(index);
                words[index] = load_u16_le(p);
            }
        }

        if (header.has_palette() && block_index == 0) {
            // Packs the palette position as texel_address unpacks it: x 320, y 480 gives 480 * 64
            // + 20 = 30740.
            clut = static_cast<uint16_t>((y % kVramHeight) * 64 + x / 16);
            start += block.bytes.size();
            continue;
        }

        Image image;
        // An 8-bit picture at x 650, y 256 gets 128 + 16 + 10 = 154: depth, lower half, and the
        // 64-word column.
        image.page = static_cast<uint16_t>(depth * 128 + (((y / 256) & 1) ? 16 : 0) + x / 64);
        image.clut = clut;
        // Texels from the page's left edge: x 650 lies 10 words into its page, which is u 20 at 8
        // bits.
        const unsigned u = depth == 0 ? (x * 4) % 256 : depth == 1 ? (x * 2) % 128 : x % 64;
        image.uv = {static_cast<uint8_t>(u), static_cast<uint8_t>(y % 256)};
        image.width = static_cast<uint16_t>(width * texels_per_word(depth));
        image.height = height;
        images.edit().push_back(image);
        ++revision;
        return image;
    }
}

Result<std::vector<Image>> Vram::upload_tpd_images(ByteSpan pack) {
    const uint32_t signature = MORVEK_TRY(u32_le(pack, 0));
    if (signature != kTpdSignature) return fail("Invalid TPD signature");
    const uint32_t count = MORVEK_TRY(u32_le(pack, 4));
    if (count > kMaxTpdImages) return fail("Excessive TPD image count");
    // Proves the whole offset table is present before any picture is uploaded or memory reserved
    // for count.
    MORVEK_TRY(slice(pack, 8, 4 * uint64_t(count)));

    std::vector<Image> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t start = MORVEK_TRY(relative(pack, 8, 8 + 4 * uint64_t(i)));
        out.push_back(MORVEK_TRY(upload_tim(pack.subspan(static_cast<size_t>(start)))));
    }
    return out;
}

Status Vram::upload_tpd(ByteSpan pack) {
    MORVEK_TRY(upload_tpd_images(pack));
    return {};
}

uint16_t Vram::authored_texel(uint16_t page, uint16_t clut, uint16_t u, uint16_t v) const {
    // For palette pages the index comes from the current words; only the final colour word is
    // swapped for its authored value.
    const size_t index = texel_address(pixels, page, clut, u, v);
    if (auto it = authored.find(index); it != authored.end()) return it->second;
    return word_at(pixels, index);
}

Status Vram::copy_rect(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t to_x, uint16_t to_y) {
    if (size_t(x) + width > kVramWidth || size_t(y) + height > kVramHeight || size_t(to_x) + width > kVramWidth ||
        size_t(to_y) + height > kVramHeight)
        return fail("Texture copy outside VRAM");

    // In place, as through a copy of the source: rows go in the order that
    // reads each source row before a destination row overwrites it, and
    // each row's words as one move.
    const std::span<uint16_t> words = pixels.rows(to_y, height);
    const auto row = [&](size_t r) {
        std::memmove(words.data() + (to_y + r) * kVramWidth + to_x, words.data() + (y + r) * kVramWidth + x,
                     sizeof(uint16_t) * width);
    };
    // Moving one row down with height 3 copies row 2 first; starting at row 0 would overwrite row
    // 1 unread. On equal rows memmove handles the overlap.
    if (to_y > y)
        for (size_t r = height; r-- > 0;) row(r);
    else
        for (size_t r = 0; r < height; ++r) row(r);

    if (width != 0 && height != 0) {
        for (ScrollingImage& shown : scrolling) {
            const Image& image = shown.image;
            const uint16_t per_word = texels_per_word((image.page >> 7) & 3);
            if (per_word == 0) continue;
            const size_t rect_x = size_t(image.page & 0xF) * 64 + image.uv[0] / per_word;
            const size_t rect_y = ((image.page & 0x10) ? 256 : 0) + size_t(image.uv[1]);
            const size_t rect_width = image.width / per_word;
            // Only an exact match of position and size moves an offset; equality with the nonzero
            // width and height also keeps the remainders below defined.
            if (rect_x != to_x || rect_y != to_y || rect_width != width || image.height != height) continue;
            const uint16_t du = static_cast<uint16_t>(x - shown.origin[0]);
            const uint16_t dv = static_cast<uint16_t>(y - shown.origin[1]);
            // Words become texels again here: origin x 700 and a source at x 710 give u 40 for a
            // 4-bit picture 16 words wide.
            shown.offset = {static_cast<uint16_t>((du % rect_width) * per_word), static_cast<uint16_t>(dv % height)};
        }
    }
    ++revision;
    return {};
}

// Band and row stamps describe the 1024 × 512 layout, so a list of another length is captured
// without them.
Status Vram::capture(checkpoint::Capture& capture) const {
    // A decoded image holds every word; a list handed in by a caller may not.
    if (pixels.size() == kVramWords)
        MORVEK_TRY(capture.stamped_words(pixels, {VramStamps::kBandWords, pixels.stamps().bands(), kVramWidth,
                                                  pixels.stamps().rows()}));
    else
        MORVEK_TRY(capture.words(pixels));
    MORVEK_TRY(capture.value(revision));
    MORVEK_TRY(capture.shared(images));
    MORVEK_TRY(capture.value(scrolling));
    MORVEK_TRY(capture.shared(scrolls));
    MORVEK_TRY(capture.shared(authored));
    return {};
}

}  // namespace morvek_assets::texture
