// The program's fonts in a GUI context: Dear ImGui's default font with the
// program font merged in for every character it lacks (kana, kanji), and
// the program font alone as the font "Game text", which game texts are
// drawn with at any size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/result.h"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;

namespace morvek_pc::fonts {

// The text height of the GUI, in points.
inline constexpr float kPointSize = 13.0f;
// The name of the game text font in the atlas.
inline constexpr const char* kGameText = "Game text";
// Game text is rasterised once at this pixel size and scaled when drawn.
inline constexpr float kGameTextPixels = 32.0f;

// Replaces the context's font atlas with the program's fonts, rasterised
// for `pixels_per_point` so that text stays sharp at that density; sizes in
// points do not change. The atlas is built; its texture must be made again.
// It keeps no font data, so only another install builds it again.
void install(ImGuiContext& context, float pixels_per_point);

// The game text font at a size in points; `font` is null in a context
// without the program's fonts.
struct Id {
    ImFont* font = nullptr;
    float size = 0;
};
// Of the current context.
Id id(float size);
// The game text font of an atlas; null when it has none.
ImFont* game_text_font(const ImFontAtlas& atlas);

// The code points a TrueType font's character map gives a glyph, in order.
morvek_assets::Result<std::vector<uint32_t>> code_points(std::span<const uint8_t> font);

// Whether a built atlas fits in a texture no side of which exceeds
// `max_side` pixels.
morvek_assets::Status fits(const ImFontAtlas& atlas, int max_side);

}  // namespace morvek_pc::fonts
