/*
 * Draws the editor's two choice boxes and turns a theme's tiles into pictures for the GUI. The
 * boxes share one combo helper and run in the ImGui context they are given, putting the earlier
 * one back before they return. For the palette, each tile leads to an image record, the record to
 * RGBA pixels read from the theme's video memory, and the tile's name to the id under which the
 * picture is queued for the renderer.
 */
#include "pc/trial/menu.h"

#include <imgui.h>

#include <cassert>

#include "assets/format.h"
#include "assets/texture/vram.h"
#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "core/actor/kinds.h"
#include "pc/trial/status.h"

namespace morvek_pc::trial {

namespace {

using morvek_assets::trial::mission::Objective;

// A combo over a label table; returns the chosen index, if any.
template <size_t N>
std::optional<size_t> choose(const char* id, const std::array<std::string_view, N>& labels, size_t current) {
    // Stays empty until an entry is clicked. Clicking the current entry sets it as well, so the
    // callers compare values to tell a change. `current` must be below N, since the label is
    // looked up unchecked.
    std::optional<size_t> chosen;
    // ImGui wants null-terminated text, which a string_view does not promise, hence the copies
    // here and in the loop.
    const std::string shown(labels[current]);
    if (ImGui::BeginCombo(id, shown.c_str())) {
        for (size_t i = 0; i < N; ++i) {
            const std::string label(labels[i]);
            // The index as id keeps entries apart even if two labels were the same.
            ImGui::PushID(int(i));
            if (ImGui::Selectable(label.c_str(), i == current)) chosen = i;
            if (i == current) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        // ImGui allows EndCombo only after a BeginCombo that returned true.
        ImGui::EndCombo();
    }
    return chosen;
}

// 5-bit channel to 8 bits, as the palette shows it.
uint8_t channel(uint16_t k) { return uint8_t((uint32_t(k) * 2156535u) >> 18); }

}  // namespace

namespace menu {

bool objective_box(ImGuiContext& context, Objective& objective) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    size_t current = size_t(objective);
    // Clamps what is shown, not what is stored: an objective of 9 shows the last label and stays 9
    // until the user chooses. Choosing that same last label then stores 4 and counts as a change,
    // because the comparison is with the stored value.
    if (current >= kObjectiveLabels.size()) current = kObjectiveLabels.size() - 1;
    const auto chosen = choose("##trial-objective", kObjectiveLabels, current);
    const bool changed = chosen && Objective(*chosen) != objective;
    if (chosen) objective = Objective(*chosen);
    ImGui::SetCurrentContext(before);
    return changed;
}

bool theme_box(ImGuiContext& context, uint64_t& theme) {
    assert(theme < kThemeNames.size());
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // Where asserts are compiled out, a number past the table shows the last name and is left as
    // it is until an entry is chosen.
    const size_t current = theme < kThemeNames.size() ? size_t(theme) : kThemeNames.size() - 1;
    const auto chosen = choose("##trial-theme", kThemeNames, current);
    const bool changed = chosen && *chosen != theme;
    if (chosen) theme = *chosen;
    ImGui::SetCurrentContext(before);
    return changed;
}

std::vector<int16_t> character_kinds(const morvek_assets::trial::Tables& tables, uint64_t theme) {
    std::vector<int16_t> kinds;
    // A theme past the table offers no kinds, so callers must cope with an empty list.
    if (theme >= tables.theme_characters.size()) return kinds;
    for (int16_t kind : tables.theme_characters[theme])
        if (kind > 6 && kind != morvek_core::actor::kHerbKind) kinds.push_back(kind);
    return kinds;
}

}  // namespace menu

namespace palette {

std::optional<renderer::overlay::Image> pixels(const morvek_assets::trial::Theme& theme, size_t tile) {
    if (tile >= theme.tiles.size()) return std::nullopt;
    // The first slot that names a texture.
    std::optional<size_t> number;
    for (int16_t slot : theme.tiles[tile].textures)
        if (slot != -1) {
            // Going through uint16_t turns a negative slot other than -1 into a number of 32768 or
            // more, which is left to the range check in record_pixels.
            number = size_t(uint16_t(slot));
            break;
        }
    if (!number) return std::nullopt;
    return record_pixels(theme, *number);
}

std::optional<renderer::overlay::Image> record_pixels(const morvek_assets::trial::Theme& theme, size_t number) {
    if (number >= theme.images.size()) return std::nullopt;
    // Each texel through the page and palette of the image record.
    const morvek_assets::texture::Image& record = theme.images[number];
    renderer::overlay::Image image;
    image.width = record.width;
    image.height = record.height;
    image.filter = renderer::overlay::Image::Filter::Nearest;
    // Four bytes per pixel, rows from the top without padding; the loop below writes exactly this
    // many through `out`.
    image.rgba.resize(size_t(record.width) * record.height * 4);
    const std::vector<uint16_t>& words = theme.vram.pixels;
    uint8_t* out = image.rgba.data();
    for (uint32_t r = 0; r < record.height; ++r)
        for (uint32_t c = 0; c < record.width; ++c) {
            // The record's uv is its top-left texel, and column and row are added to it. The page
            // and palette settle which word of video memory holds the colour.
            const size_t at = morvek_assets::texture::Vram::texel_address(
                words, record.page, record.clut, uint16_t(record.uv[0] + c), uint16_t(record.uv[1] + r));
            // An address past the memory reads as 0 and so comes out transparent. Red sits in the
            // lowest five bits, then green, then blue; a full channel of 31 gives 31 * 2156535 >>
            // 18 = 255. The top bit adds no colour but makes the word nonzero, so 0x8000 is opaque
            // black while 0 is clear.
            const uint16_t value = at < words.size() ? words[at] : 0;
            *out++ = channel(value & 0x1F);
            *out++ = channel((value >> 5) & 0x1F);
            *out++ = channel((value >> 10) & 0x1F);
            *out++ = value == 0 ? 0 : 255;
        }
    return image;
}

std::string image_name(size_t tile) { return morvek_assets::format("trial-tile-{}", tile); }

// FNV-1a of the name: stable across frames and runs, distinct for the 64
// tile names.
renderer::overlay::TextureId texture_id(size_t tile) { return texture_id(image_name(tile)); }

renderer::overlay::TextureId texture_id(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325ull;
    // Unsigned, so that bytes of 0x80 and above are not sign-extended into the upper bits of the
    // hash. The product wraps modulo 2^64, as the hash intends.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::vector<std::optional<renderer::overlay::TextureId>> register_images(
    const morvek_assets::trial::Theme& theme, renderer::overlay::TextureChanges& changes) {
    // One entry per tile, so the result is indexed by tile number; a tile without a picture keeps
    // an empty entry instead of shifting those after it.
    std::vector<std::optional<renderer::overlay::TextureId>> ids(theme.tiles.size());
    for (size_t tile = 0; tile < theme.tiles.size(); ++tile) {
        auto image = pixels(theme, tile);
        if (!image) continue;
        ids[tile] = texture_id(tile);
        changes.set.emplace_back(*ids[tile], std::move(*image));
    }
    return ids;
}

std::vector<uint8_t> tiles(const morvek_assets::trial::Theme& theme, bool ornament_layer) {
    std::vector<uint8_t> numbers;
    // Numbers stop at 63 even if the theme holds more tiles.
    for (size_t tile = 0; tile < theme.tiles.size() && tile < 64; ++tile)
        if (theme.tiles[tile].ornament() == ornament_layer) numbers.push_back(uint8_t(tile));
    return numbers;
}

}  // namespace palette

}  // namespace morvek_pc::trial
