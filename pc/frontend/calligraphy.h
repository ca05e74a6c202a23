// Brush-written text from the menu artwork made sharper for text mode:
// column strips four times larger, thresholded with a smooth edge.
#pragma once

#include <vector>

#include "assets/frontend/image.h"

namespace morvek_pc::frontend::calligraphy {

// One strip per 16 columns, left to right, each 4 × its columns wide and
// 4 × the height high; only the red field is read, as a grey level. Each
// pixel is transparent or a grey word with the semi-transparency flag.
std::vector<morvek_assets::frontend::Image> sharpen(const morvek_assets::frontend::Image& image);

}  // namespace morvek_pc::frontend::calligraphy
