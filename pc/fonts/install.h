// The program's fonts in a GUI context.
#pragma once

struct ImGuiContext;

namespace morvek_pc::fonts {

// The text height of the GUI, in points.
inline constexpr float kPointSize = 13.0f;

// Replaces the context's font atlas with the program's fonts, rasterised
// for `pixels_per_point` so that text stays sharp at that density; sizes in
// points do not change. The atlas is built; its texture must be made again.
void install(ImGuiContext& context, float pixels_per_point);

}  // namespace morvek_pc::fonts
