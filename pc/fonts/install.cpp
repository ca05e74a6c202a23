/*
 * Fills an ImGui font atlas with two fonts, the GUI's and the one for game text, both drawing on
 * the embedded program font. The characters to request come from the font itself: code_points()
 * reads its character map, and glyph_ranges() packs the result into ImGui's range list once per
 * run. install() then adds the fonts, builds the atlas and detaches the embedded bytes, strictly
 * in that order. Later lookups find the game font by the name given to it there.
 */
#include "pc/fonts/install.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "assets/bytes.h"
#include "pc/fonts/embedded.h"

namespace morvek_pc::fonts {

using morvek_assets::fail;
using morvek_assets::load_u16_be;
using morvek_assets::load_u32_be;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// Unicode ends here; a group reaching past it is refused.
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// A bounds-checked view of part of the font.
struct Span {
    std::span<const uint8_t> bytes;
    // Subtracting instead of adding keeps huge offsets from overflowing. With 10 bytes, 2 at
    // offset 8 pass and 3 do not.
    bool has(size_t at, size_t size) const { return at <= bytes.size() && size <= bytes.size() - at; }
    // Neither reader checks its bounds, so has() must have covered the place first. Font files
    // store numbers high byte first.
    uint16_t u16(size_t at) const { return load_u16_be(bytes.data() + at); }
    uint32_t u32(size_t at) const { return load_u32_be(bytes.data() + at); }
};

// Lists the characters that lead to a real glyph in a segmented 16-bit map. Field 6 holds twice
// the segment count, and four parallel arrays follow, with 2 spare bytes after the first. Two
// segments put them at 14, 20, 24 and 28.
Result<std::vector<uint32_t>> format4(const Span& t) {
    if (!t.has(0, 14)) return fail("The font's character map is cut short");
    const size_t segments = t.u16(6) / 2;
    const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 offsets = deltas + 2 * segments;
    // The offsets are the last array, so this one check covers the three before it.
    if (!t.has(offsets, 2 * segments)) return fail("The font's character map is cut short");
    std::vector<uint32_t> out;
    for (size_t s = 0; s < segments; ++s) {
        const uint32_t start = t.u16(starts + 2 * s), end = t.u16(ends + 2 * s);
        const uint16_t delta = t.u16(deltas + 2 * s), range = t.u16(offsets + 2 * s);
        // 0xFFFF marks the closing segment and is not a character. A segment whose start lies past
        // its end adds nothing.
        for (uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
            uint16_t glyph = 0;
            if (range == 0) {
                // The sum is meant to wrap at 16 bits: 0x41 + 0xFFE0 gives glyph 0x21.
                glyph = uint16_t(c + delta);
            } else {
                // The range value counts bytes from its own place in the offsets array, which is
                // why that place is part of the sum.
                const size_t at = offsets + 2 * s + range + 2 * size_t(c - start);
                if (!t.has(at, 2)) return fail("The font's character map points outside itself");
                const uint16_t raw = t.u16(at);
                // A stored 0 means no glyph and must stay 0; adding the delta would make it look
                // like a real one.
                glyph = raw == 0 ? 0 : uint16_t(raw + delta);
            }
            if (glyph != 0) out.push_back(c);
        }
    }
    return out;
}

Result<std::vector<uint32_t>> format12(const Span& t) {
    if (!t.has(0, 16)) return fail("The font's character map is cut short");
    const uint32_t groups = t.u32(12);
    if (!t.has(16, size_t(groups) * 12)) return fail("The font's character map is cut short");
    std::vector<uint32_t> out;
    for (uint32_t g = 0; g < groups; ++g) {
        const size_t at = 16 + size_t(g) * 12;
        const uint32_t start = t.u32(at), end = t.u32(at + 4), first = t.u32(at + 8);
        // The upper limit also ends the loop below: with an end of 0xFFFFFFFF the counter would
        // wrap and never pass it.
        if (end < start || end > kLastCodePoint) return fail("The font's character map has a bad range");
        for (uint32_t c = start; c <= end; ++c)
            if (first + (c - start) != 0) out.push_back(c);
    }
    return out;
}

// ImGui's ranges from the embedded font's own map: pairs of first and last,
// ending in 0. Its characters are 16 bits wide.
const std::vector<ImWchar>& glyph_ranges() {
    // ImGui keeps the pointer to this list and does not copy it, so the list has to outlive the
    // atlases; a static does.
    static const std::vector<ImWchar> ranges = [] {
        std::vector<ImWchar> out;
        const auto points = code_points(embedded());
        if (points.ok()) {
            for (const uint32_t c : *points) {
                // A 0 inside the list would end it early.
                if (c == 0 || c > 0xFFFF) continue;
                // Relies on code_points() being sorted and free of duplicates: 0x41, 0x42, 0x43,
                // 0x61 become the pairs 0x41-0x43 and 0x61-0x61.
                if (!out.empty() && uint32_t(out.back()) + 1 == c)
                    out.back() = ImWchar(c);
                else
                    out.insert(out.end(), {ImWchar(c), ImWchar(c)});
            }
        }
        out.push_back(0);
        return out;
    }();
    return ranges;
}

// ImGui copies font data that its atlas does not own, and frees what it
// owns with the atlas: the bytes are lent as owned for the build and taken
// back after it (`detach`), so they are neither copied nor freed.
ImFontConfig embedded_config(float pixels) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = true;
    config.FontNo = 0;
    config.SizePixels = pixels;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.GlyphRanges = glyph_ranges().data();
    return config;
}

void add_embedded(ImFontAtlas& atlas, ImFontConfig config) {
    const auto bytes = embedded();
    atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), config.SizePixels, &config);
}

// A built atlas needs no font data until it is built again.
void detach(ImFontAtlas& atlas) {
    for (ImFontConfig& config : atlas.ConfigData) {
        // The default font's data was allocated by ImGui and must stay with the atlas, which frees
        // it.
        if (config.FontData != embedded().data()) continue;
        config.FontData = nullptr;
        config.FontDataSize = 0;
        config.FontDataOwnedByAtlas = false;
    }
}

}  // namespace

// The result is in ascending order without repeats. Every offset read from the file is checked
// before use, and a bad one ends in an error.
Result<std::vector<uint32_t>> code_points(std::span<const uint8_t> font) {
    const Span f{font};
    if (!f.has(0, 12)) return fail("The font file is cut short");
    const size_t tables = f.u16(4);
    if (!f.has(12, tables * 16)) return fail("The font file is cut short");
    std::optional<Span> cmap;
    for (size_t t = 0; t < tables; ++t) {
        const size_t at = 12 + t * 16;
        if (std::memcmp(font.data() + at, "cmap", 4) != 0) continue;
        const uint32_t offset = f.u32(at + 8), length = f.u32(at + 12);
        if (!f.has(offset, length)) return fail("The font's character map lies outside the file");
        cmap = Span{font.subspan(offset, length)};
    }
    if (!cmap) return fail("The font has no character map");
    if (!cmap->has(0, 4)) return fail("The font's character map is cut short");
    const size_t records = cmap->u16(2);
    if (!cmap->has(4, records * 8)) return fail("The font's character map is cut short");
    // The full map of Unicode first, then the basic plane's.
    std::optional<Span> best;
    int best_rank = 0;
    for (size_t r = 0; r < records; ++r) {
        const size_t at = 4 + r * 8;
        const uint16_t platform = cmap->u16(at), encoding = cmap->u16(at + 2);
        const uint32_t offset = cmap->u32(at + 4);
        if (!cmap->has(offset, 2)) return fail("The font's character map points outside itself");
        // The view runs to the end of the whole character map, so the format readers check against
        // that end and not the subtable's own length.
        const Span table{cmap->bytes.subspan(offset)};
        const uint16_t format = table.u16(0);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // Other encodings and formats rank 0 and can never be chosen. Between equals the first one
        // stays, since only a higher rank replaces it.
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > best_rank) best = table, best_rank = rank;
    }
    if (!best) return fail("The font has no Unicode character map");
    auto points = MORVEK_TRY(best_rank == 2 ? format12(*best) : format4(*best));
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

void install(ImGuiContext& context, float pixels_per_point) {
    // Written as a negated test so that NaN falls back to 1 along with zero and negative values.
    if (!(pixels_per_point > 0)) pixels_per_point = 1.0f;
    ImFontAtlas& atlas = *context.IO.Fonts;
    // Starting empty lets install() run again for a new scale without piling up fonts.
    atlas.Clear();
    const float gui_pixels = kPointSize * pixels_per_point;
    // ImGui's own font first; the program font fills in what it lacks.
    ImFontConfig standard;
    standard.SizePixels = gui_pixels;
    atlas.AddFontDefault(&standard);
    ImFontConfig fallback = embedded_config(gui_pixels);
    // Merging goes into the font added last, so this has to follow the default font directly.
    fallback.MergeMode = true;
    add_embedded(atlas, fallback);
    // Game text always in the program font, scaled from one size.
    ImFontConfig game = embedded_config(kGameTextPixels);
    // game_text_font() compares this name in full, so kGameText must fit into the Name field
    // uncut.
    std::snprintf(game.Name, sizeof game.Name, "%s", kGameText);
    add_embedded(atlas, game);
    atlas.Build();
    // Only after the build, which reads the bytes. Building this atlas again takes another
    // install().
    detach(atlas);
    // Undoes the larger glyphs in layout: at 2 pixels per point they are made twice as big and
    // shown at half scale, so sizes in points stay the same.
    context.IO.FontGlobalScale = 1.0f / pixels_per_point;
}

ImFont* game_text_font(const ImFontAtlas& atlas) {
    for (ImFont* font : atlas.Fonts)
        if (font->ConfigData && std::strcmp(font->ConfigData->Name, kGameText) == 0) return font;
    return nullptr;
}

// The font is null when no context is current or the atlas has no game font.
Id id(float size) {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return {context ? game_text_font(*context->IO.Fonts) : nullptr, size};
}

Status fits(const ImFontAtlas& atlas, int max_side) {
    if (atlas.TexWidth <= max_side && atlas.TexHeight <= max_side) return {};
    return fail("The GUI's font atlas (" + std::to_string(atlas.TexWidth) + " x " + std::to_string(atlas.TexHeight) +
                ") is larger than the GPU's largest texture (" + std::to_string(max_side) + ")");
}

}  // namespace morvek_pc::fonts
