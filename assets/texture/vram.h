// The console's video memory as one image: 1024 words wide, 512 rows high,
// one 16-bit texel per word (red, green, blue in 5 bits each from the low
// bits up, semi-transparency in bit 15). Every TIM and palette is written
// into it; faces address texels only through a texture-page word, a palette
// word and u/v, exactly as on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/tracked.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_assets::texture {

inline constexpr size_t kVramWidth = 1024;
inline constexpr size_t kVramHeight = 512;
inline constexpr size_t kVramWords = kVramWidth * kVramHeight;

inline constexpr uint32_t kTpdSignature = 0x96082100;
inline constexpr uint32_t kMaxTpdImages = 65536;

// Where one uploaded picture sits and how faces address it.
struct Image {
    uint16_t page = 0;  // page X ÷ 64 in bits 0-3, page Y in bit 4, depth in bits 7-8
    uint16_t clut = 0;  // palette X ÷ 16 in bits 0-5, palette row in bits 6-14
    std::array<uint8_t, 2> uv{};  // top-left texel inside the page
    uint16_t width = 0;   // in texels of the picture's depth
    uint16_t height = 0;  // in rows

    MORVEK_FIELDS(page, clut, uv, width, height)
    bool operator==(const Image&) const = default;
};

// A displayed picture whose rectangle is refreshed by copies from an area
// beside it; the offset tells which part of that area is showing.
struct ScrollingImage {
    Image image;
    std::array<uint16_t, 2> origin{};  // x in words, y in rows
    std::array<uint16_t, 2> offset{};  // u in texels, v in rows

    MORVEK_FIELDS(image, origin, offset)
    bool operator==(const ScrollingImage&) const = default;
};

struct TextureScroll {
    Image image;
    std::array<int16_t, 2> speed{};  // texels per update
    uint32_t start = 0;              // update count at which scrolling begins
    bool flag = false;

    MORVEK_FIELDS(image, speed, start, flag)
    bool operator==(const TextureScroll&) const = default;

    // The scroll offset (u, v) at an update count, each inside the picture.
    std::array<uint16_t, 2> offset(uint32_t count) const;
};

// Which words each band of rows, and each row, of an image holds, within
// this process: a writer gives the rows it changes and their bands new
// stamps, so a band or row showing a stamp a capture met before holds the
// words it held then. Never saved and no part of the value: a copy holds the
// same words under the same stamps, and what a move leaves behind takes new
// ones.
class VramStamps {
public:
    static constexpr size_t kRows = 16;
    static constexpr size_t kBands = kVramHeight / kRows;
    static constexpr size_t kBandWords = kRows * kVramWidth;

    VramStamps() { renew(); }
    VramStamps(const VramStamps&) = default;
    VramStamps& operator=(const VramStamps&) = default;
    VramStamps(VramStamps&& other) noexcept : bands_(other.bands_), rows_(other.rows_) { other.renew(); }
    VramStamps& operator=(VramStamps&& other) noexcept {
        bands_ = other.bands_;
        rows_ = other.rows_;
        if (this != &other) other.renew();
        return *this;
    }
    bool operator==(const VramStamps&) const { return true; }

    // Every band, after a write anywhere.
    void renew();
    // Rows [y, y + height) and their bands, wrapping at the image's foot.
    void renew_rows(size_t y, size_t height);
    std::span<const uint64_t> bands() const { return bands_; }
    std::span<const uint64_t> rows() const { return rows_; }

private:
    std::array<uint64_t, kBands> bands_;
    std::array<uint64_t, kVramHeight> rows_;
};

// The image's words. Reading them is open to all; every write goes through
// one of the operations below, each of which renews the stamps of the rows it
// may change, so that no writer can leave a band under a stamp a capture
// met before with other words in it.
class VramWords {
public:
    VramWords() : words_(kVramWords) {}

    size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    const uint16_t* data() const { return words_.data(); }
    const uint16_t* begin() const { return words_.data(); }
    const uint16_t* end() const { return words_.data() + words_.size(); }
    const uint16_t& operator[](size_t index) const { return words_[index]; }
    operator const std::vector<uint16_t>&() const { return words_; }
    const std::vector<uint16_t>& vector() const { return words_; }
    bool operator==(const VramWords& other) const { return words_ == other.words_; }
    bool operator==(const std::vector<uint16_t>& other) const { return words_ == other; }

    const VramStamps& stamps() const { return stamps_; }

    // One word, inside the list.
    void set(size_t index, uint16_t word) {
        words_[index] = word;
        stamps_.renew_rows(index / kVramWidth, 1);
    }
    // The words to write rows [y, y + height) of (wrapping at the image's
    // foot) into, and nothing else: those rows' bands are renewed.
    std::span<uint16_t> rows(size_t y, size_t height) {
        stamps_.renew_rows(y, height);
        return words_;
    }
    // The words to write anywhere into: every band is renewed.
    std::span<uint16_t> all() {
        stamps_.renew();
        return words_;
    }
    void assign(size_t count, uint16_t word) {
        words_.assign(count, word);
        stamps_.renew();
    }
    void assign(std::vector<uint16_t> words) {
        words_ = std::move(words);
        stamps_.renew();
    }
    // A list of another length is only ever a decoded or handed-in one that
    // validation refuses.
    void resize(size_t count) {
        words_.resize(count);
        stamps_.renew();
    }

private:
    friend struct Vram;
    std::vector<uint16_t> words_;  // index = y × 1024 + x
    VramStamps stamps_;
};

struct Vram {
    VramWords pixels;
    uint64_t revision = 0;  // one more after every upload and copy
    // Written by the uploads alone: its stamp lets a rewind frame take it
    // unread while they leave it.
    Tracked<std::vector<Image>> images;
    std::vector<ScrollingImage> scrolling;
    std::vector<TextureScroll> scrolls;
    // Word index → the value as authored on the disc, for texels a loader
    // changed after uploading them.
    std::map<size_t, uint16_t> authored;

    // The fields of MORVEK_FIELDS, the words as their plain list; a reader
    // (which holds the record writable) may change any word, so every band
    // is renewed.
    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        if constexpr (!std::is_const_v<Self>) self.pixels.stamps_.renew();
        v("pixels", self.pixels.words_);
        v("revision", self.revision);
        v("images", self.images);
        v("scrolling", self.scrolling);
        v("scrolls", self.scrolls);
        v("authored", self.authored);
    }

    // The revision first: two images of one history differ there.
    bool operator==(const Vram& other) const {
        return revision == other.revision && pixels == other.pixels && images == other.images &&
               scrolling == other.scrolling && scrolls == other.scrolls && authored == other.authored;
    }
    // A decoded image must hold exactly the 1024 × 512 words it is sampled in.
    Status validate() const;

    // Writes one TIM (its palette block first when it has one) and returns
    // where the picture sits. On failure the words already written stay.
    Result<Image> upload_tim(ByteSpan tim);
    // Every TIM of a TPD pack in table order; stops at the first failure,
    // keeping what was uploaded before it.
    Result<std::vector<Image>> upload_tpd_images(ByteSpan pack);
    Status upload_tpd(ByteSpan pack);

    // The word index of the colour that textured drawing fetches for (u, v)
    // of a page, through the palette for 4- and 8-bit pages. Only the low
    // 8 bits of u and v count; the result always lies inside the image.
    static size_t texel_address(std::span<const uint16_t> pixels, uint16_t page, uint16_t clut, uint16_t u,
                                uint16_t v) {
        u &= 0xFF;
        v &= 0xFF;
        const size_t page_x = size_t(page & 0xF) * 64;
        const size_t row = ((page & 0x10) ? 256 : 0) + size_t(v);
        const size_t palette_row = size_t((clut >> 6) & 0x1FF) * kVramWidth;
        const size_t palette_x = size_t(clut & 0x3F) * 16;
        switch ((page >> 7) & 3) {
            case 0: {
                const uint16_t word = word_at(pixels, row * kVramWidth + page_x + u / 4);
                return palette_row + palette_x + ((word >> ((u % 4) * 4)) & 0xF);
            }
            case 1: {
                const uint16_t word = word_at(pixels, row * kVramWidth + (page_x + u / 2) % kVramWidth);
                const size_t index = (u & 1) ? (word >> 8) : (word & 0xFF);
                return palette_row + (palette_x + index) % kVramWidth;
            }
            default:
                return row * kVramWidth + (page_x + u) % kVramWidth;
        }
    }
    uint16_t texel(uint16_t page, uint16_t clut, uint16_t u, uint16_t v) const {
        return word_at(pixels, texel_address(pixels, page, clut, u, v));
    }
    // The texel as authored on the disc, where a loader has changed it since.
    uint16_t authored_texel(uint16_t page, uint16_t clut, uint16_t u, uint16_t v) const;

    // Copies a rectangle (words, rows) as from a snapshot, overlapping or not,
    // and moves the offset of every scrolling picture shown in the
    // destination.
    Status copy_rect(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t to_x, uint16_t to_y);

    // Writes the image into a rewind frame or save state: the words with
    // their bands' stamps, the lists that rarely change as shared parts.
    Status capture(checkpoint::Capture& capture) const;

private:
    // A word of a pixel list that may be short (a list handed in by a caller);
    // a decoded Vram always holds every word.
    static uint16_t word_at(std::span<const uint16_t> pixels, size_t index) {
        return index < pixels.size() ? pixels[index] : 0;
    }
};

// A texel as red, green, blue and alpha bytes. Only 0x0000 is fully
// transparent; bit 15 gives half opacity.
constexpr std::array<uint8_t, 4> rgba8(uint16_t texel) {
    const auto channel = [](uint32_t c) { return static_cast<uint8_t>(c * 255 / 31); };
    const uint8_t alpha = texel == 0 ? 0 : (texel & 0x8000) ? 128 : 255;
    return {channel(texel & 0x1F), channel((texel >> 5) & 0x1F), channel((texel >> 10) & 0x1F), alpha};
}

}  // namespace morvek_assets::texture
