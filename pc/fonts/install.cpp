#include "pc/fonts/install.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace morvek_pc::fonts {

void install(ImGuiContext& context, float pixels_per_point) {
    if (!(pixels_per_point > 0)) pixels_per_point = 1.0f;
    ImFontAtlas& atlas = *context.IO.Fonts;
    atlas.Clear();
    ImFontConfig config;
    config.SizePixels = kPointSize * pixels_per_point;
    atlas.AddFontDefault(&config);
    atlas.Build();
    context.IO.FontGlobalScale = 1.0f / pixels_per_point;
}

}  // namespace morvek_pc::fonts
