// The one vertex record of all 3-D geometry the renderer draws. Geometry is
// a flat list of triangles: every three consecutive vertices form one, in
// the winding in which they were appended. The record is plain data whose
// fields fill all 64 bytes, so lists go to the GPU as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/fields.h"

namespace morvek_pc::render_mesh {

// Shading flags of `Vertex::flags`; the scene shader declares the same
// names. Bits 15 and 22 are not assigned.
inline constexpr uint32_t TEXTURED = 1u << 0;
inline constexpr uint32_t SCREEN = 1u << 1;
inline constexpr uint32_t TRANSLUCENT = 1u << 2;
inline constexpr uint32_t SCREEN_WIDE = 1u << 3;
inline constexpr uint32_t DOUBLE_SIDED = 1u << 4;
inline constexpr uint32_t FOG = 1u << 5;
inline constexpr uint32_t DEBUG = 1u << 6;
inline constexpr uint32_t XRAY = 1u << 7;
inline constexpr uint32_t UI = 1u << 8;
inline constexpr uint32_t EMITTER = 1u << 9;
inline constexpr uint32_t SCENERY = 1u << 10;
inline constexpr uint32_t ALPHA = 1u << 11;
inline constexpr uint32_t STAIN = 1u << 12;
inline constexpr uint32_t SKY = 1u << 13;
inline constexpr uint32_t SOFT = 1u << 14;
inline constexpr uint32_t WATER = 1u << 16;
inline constexpr uint32_t WATERFALL = 1u << 17;
inline constexpr uint32_t FOLIAGE = 1u << 18;
inline constexpr uint32_t FLUTTER = 1u << 19;
inline constexpr uint32_t FOOTPRINT = 1u << 20;
inline constexpr uint32_t WET_CONTACT = 1u << 21;
inline constexpr uint32_t UNLIT = 1u << 23;
inline constexpr uint32_t BLOOD_HD = 1u << 24;
inline constexpr uint32_t SNOW = 1u << 25;
inline constexpr uint32_t WEAPON_METAL = 1u << 26;
inline constexpr uint32_t WEAPON_COAT = 1u << 27;
inline constexpr uint32_t BAKED_FOG = 1u << 28;
inline constexpr uint32_t BLEND_ALL = 1u << 29;

struct Vertex {
    std::array<float, 3> position{};  // game units, negative Y up
    std::array<float, 3> color{};     // colour factors
    std::array<float, 2> uv{};        // texels of the texture page
    uint32_t page = 0;                // texture page word; 0 untextured
    uint32_t palette = 0;             // palette position word; 0 untextured
    uint32_t flags = 0;
    uint32_t material = 0;  // 0 none, i ≥ 1 the material manager's entry i − 1
    std::array<float, 3> normal{};
    float opacity = 1.0f;

    bool operator==(const Vertex&) const = default;

    // The binary record: eight floats, four varints of 1 to 5 bytes, four
    // floats (52 to 68 bytes).
    MORVEK_FIELDS(position, color, uv, page, palette, flags, material, normal, opacity)
};

static_assert(sizeof(Vertex) == 64);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, color) == 12);
static_assert(offsetof(Vertex, uv) == 24);
static_assert(offsetof(Vertex, page) == 32);
static_assert(offsetof(Vertex, palette) == 36);
static_assert(offsetof(Vertex, flags) == 40);
static_assert(offsetof(Vertex, material) == 44);
static_assert(offsetof(Vertex, normal) == 48);
static_assert(offsetof(Vertex, opacity) == 60);

using Triangle = std::array<Vertex, 3>;

// A vertex list shared by reference, so that a capture stores it once.
using SharedVertices = std::shared_ptr<const std::vector<Vertex>>;

}  // namespace morvek_pc::render_mesh
