// The second game's title screen pictures: the four images of title.arc in
// the menu folder of the volume.
#pragma once

#include <array>
#include <cstddef>

#include "assets/frontend/image.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::title {

inline constexpr size_t kImages = 4;

struct Resources {
    std::array<morvek_assets::frontend::Image, kImages> images{};  // title.arc entries 0 to 3

    bool operator==(const Resources&) const = default;

    static Result<Resources> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::title
