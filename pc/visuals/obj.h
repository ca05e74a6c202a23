// Replacement models in a strict subset of Wavefront OBJ: the triangulated
// files a modelling tool writes back from the HD-pack template. Every
// corner carries its own values, resolved from the file's statements, and
// remembers which "v" statement it used, so data kept per position (a
// pack's skin weights) can be attached to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::visuals::obj {

using morvek_assets::Result;

struct Corner {
    uint64_t vertex = 0;              // zero-based number of the "v" statement used
    std::array<float, 3> position{};
    std::array<float, 3> normal{};    // unit length; zero when none is named
    std::array<float, 3> color{1, 1, 1};
    std::array<float, 2> uv{};        // as written; zero when none is named

    MORVEK_FIELDS(vertex, position, normal, color, uv)
    bool operator==(const Corner&) const = default;
};

struct Triangle {
    std::array<Corner, 3> corners;  // winding as written
    std::string material;           // the last "usemtl" before it; empty before any

    MORVEK_FIELDS(corners, material)
    bool operator==(const Triangle&) const = default;
};

// A pack model may hold this many triangles.
inline constexpr size_t kMaxTriangles = 500'000;

// At least one triangle in file order, or the first problem as one message
// naming its line ("OBJ line 3: invalid vt").
Result<std::vector<Triangle>> decode(std::string_view text);

}  // namespace morvek_pc::visuals::obj
