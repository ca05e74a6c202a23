// The emission of light-emitting textures, by texture-memory region and by
// texture identity: colour multiplier and threshold.
#pragma once

#include <array>
#include <map>
#include <string>

#include "pc/visuals/catalog.h"

namespace morvek_pc::visuals::lights {

struct Emitters {
    std::map<catalog::Region, std::array<float, 4>> regions;
    std::map<std::string, std::array<float, 4>> identities;
};

}  // namespace morvek_pc::visuals::lights
