/*
 * Loads caption tracks, steps them with the movie's pictures and draws the current text. The main
 * track supplies the cues throughout, while an optional second track only replaces the text shown.
 * Painting takes one of two routes: a Japanese line is prepared as a single image in VRAM, other
 * text is drawn glyph by glyph from the font's page.
 */
#include "pc/frontend/captions.h"

#include "assets/asset_reader.h"
#include "assets/font/font.h"
#include "assets/font/glyphs.h"
#include "assets/frontend/image.h"
#include "assets/texture/vram.h"
#include "pc/frontend/raster.h"

namespace morvek_pc::frontend::captions {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::Result;

namespace {

constexpr uint8_t kLineBreak = 10;
constexpr float kFirstLine = 92;
constexpr float kLineHeight = 16;
constexpr uint16_t kCellUnits = 3;  // VRAM words per cell, at any depth
constexpr uint16_t kCellRows = 16;
constexpr std::array<float, 2> kJapaneseLine = {0, 99.5f};

using morvek_assets::font::glyph_index;
// Every byte's glyph has a width: no caption byte can reach past the table.
static_assert(glyph_index(191) < morvek_assets::font::kWidthCount);
static_assert(glyph_index(255) < morvek_assets::font::kWidthCount);
static_assert(glyph_index(31) < morvek_assets::font::kWidthCount);

// Accented capitals are drawn higher, ç lower.
constexpr float lift(uint8_t c) {
    // Negative is up. 199 lies among the capitals but keeps its place, and 231 has to be tested
    // before the range starting at 224.
    if (c >= 192 && c <= 223) return c == 199 ? 0 : -4;
    if (c == 231) return 3;
    if (c >= 224) return -2;
    return 0;
}

// Texels per VRAM word at the page's depth: 4, 2 or 1.
constexpr uint16_t texels_per_word(uint16_t page) {
    switch ((page >> 7) & 3) {
        case 0: return 4;
        case 1: return 2;
        default: return 1;
    }
}

void draw(raster::Canvas& canvas, const morvek_assets::frontend::Image& image, std::array<float, 2> at) {
    raster::Sprite sprite;
    sprite.width = uint32_t(image.width);
    sprite.height = uint32_t(image.height);
    sprite.position = at;
    sprite.image = &image;
    sprite.blend = raster::Blend::Opaque;
    canvas.sprite(sprite);
}

}  // namespace

Result<Track> Playback::track(const morvek_assets::AssetReader& assets, Movie movie, Language language) {
    const auto name = morvek_assets::frontend::subtitles(movie, language);
    // A movie with no subtitle asset gets an empty track, not an error.
    if (!name) return Track::make({});
    const Bytes bytes = MORVEK_TRY(assets.asset(*name));
    return Track::make(MORVEK_TRY(morvek_assets::frontend::movie_commands(bytes)));
}

Result<Playback> Playback::load(const morvek_assets::AssetReader& assets, Movie movie, Language language) {
    Playback playback;
    playback.main = MORVEK_TRY(track(assets, movie, language));
    playback.language = language;
    return playback;
}

std::vector<int16_t> Playback::frame(uint32_t picture) {
    // Stepped only to keep its text current; its cues are dropped.
    if (second) (void)second->frame(picture);
    std::vector<int16_t> cues;
    for (const uint16_t cue : main.frame(picture)) cues.push_back(int16_t(cue));
    return cues;
}

// `fallback` must be the language `main` was loaded in, because choosing it drops the second track
// and shows `main` again.
Result<bool> Playback::select(const morvek_assets::AssetReader& assets, Movie movie, Language fallback,
                              std::optional<Language> requested, uint32_t shown) {
    const Language wanted = requested.value_or(fallback);
    if (wanted == language) return false;
    if (wanted == fallback) {
        second.reset();
    } else {
        // A failure returns here, before `second` or `language` is touched.
        Track other = MORVEK_TRY(track(assets, movie, wanted));
        // The new track is caught up by stepping through the pictures one at a time: with `shown`
        // at 5 it takes pictures 2 to 6.
        for (uint32_t n = 2; n <= shown + 1; ++n) (void)other.frame(n);
        second = std::move(other);
    }
    language = wanted;
    return true;
}

void paint(raster::Canvas& canvas, ByteSpan text, const morvek_assets::font::Font& font,
           morvek_assets::texture::Vram& vram) {
    if (text.empty()) return;
    if (morvek_assets::font::japanese::is_japanese_line(text)) {
        const auto strip = font.prepare_caption(text, vram);
        if (!strip) return;
        const auto image = morvek_assets::frontend::Image::from_vram(
            vram, {strip->width, strip->height, strip->page, strip->clut, strip->uv[0], strip->uv[1]});
        if (image.ok()) draw(canvas, *image, kJapaneseLine);
        return;
    }
    const auto glyph_of = [](uint8_t c) { return glyph_index(morvek_assets::font::drawn_code(c)); };
    // Half the advance to the left of x = 0 centres the text. Every line of a block starts here,
    // so lines share a left edge and are not centred one by one.
    float start = -morvek_assets::font::advance(font.widths, text) / 2;
    // Three words hold 12 texels at four texels per word, 6 at two.
    const uint16_t cell_width = uint16_t(kCellUnits * texels_per_word(font.image.page));
    float x = start, y = kFirstLine;
    for (const uint8_t c : text) {
        if (c == kLineBreak) {
            x = start;
            y += kLineHeight;
            continue;
        }
        // The same mapping must choose both the cell and the width below.
        const size_t index = glyph_of(c);
        // Cells lie 16 to a row: index 35 is column 3, row 2, so at 12 texels per cell it starts
        // 36 right of and 32 below the font's origin.
        const morvek_assets::frontend::SpriteRect cell{
            cell_width,
            kCellRows,
            font.image.page,
            font.image.clut,
            uint8_t(font.image.uv[0] + (index % 16) * cell_width),
            uint8_t(font.image.uv[1] + (index / 16) * kCellRows),
        };
        const auto image = morvek_assets::frontend::Image::from_vram(vram, cell);
        // The position passed is the sprite's centre, hence half the width and half of the 16
        // rows.
        if (image.ok()) draw(canvas, *image, {x + float(image->width) / 2, y + 8 + lift(c)});
        // Advances even when the cell gave no image, so later letters keep their places.
        x += font.widths[index];
    }
}

}  // namespace morvek_pc::frontend::captions
