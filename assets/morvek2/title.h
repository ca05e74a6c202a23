// The second game's title screen data: the four images of title.arc in the
// menu folder of the volume, and the title's sprite layout in the menu
// executable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/selection.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::title {

inline constexpr size_t kImages = 4;
// MENU.EXE address of the title's sprite records.
inline constexpr uint32_t kLayoutAddress = 0x80130E0C;

struct Resources {
    std::array<morvek_assets::frontend::Image, kImages> images{};  // title.arc entries 0 to 3
    // Each record's sheet indexes `images`; its period is the strip count
    // and its step the strip shown; x and y place the centre on the screen.
    std::vector<selection::Sprite> sprites{};

    bool operator==(const Resources&) const = default;

    // The menu executable checked first, then the archive and the layout.
    static Result<Resources> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::title
