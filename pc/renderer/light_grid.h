// Which of the frame's lights reach each cell of a uniform grid over the
// lights' reach: at most 16 per cell, nearest first, kept in one texture
// of which only the changed rows are written again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"

namespace morvek_pc::renderer::light_grid {

inline constexpr uint32_t kSlots = 16;          // lights a cell can list
inline constexpr uint32_t kMaxCells = 32768;    // the texture's capacity
inline constexpr uint32_t kRowCells = 64;       // cells in one texel row
inline constexpr uint32_t kRowBytes = 4096;
inline constexpr uint32_t kTextureWidth = 256;  // texels
inline constexpr uint32_t kTextureHeight = 512;
inline constexpr float kBaseCell = 4096.0f;     // world units; doubled until the cells fit

using Record = std::array<uint32_t, kSlots>;  // light ordinals from 1; 0 empty

struct Cells {
    std::vector<std::array<float, 4>> lights;  // x, y, z, radius in sort order; ordinal k is element k − 1
    std::vector<Record> slots;                 // per cell, nearest first
    std::vector<std::array<float, kSlots>> keys;  // per slot; +∞ empty
    size_t limit = 0;                             // slots in use per cell
    std::array<float, 3> origin{};                // the lowest corner of cell (0, 0, 0)
    float cell_size = 0;
    std::array<uint32_t, 3> dims{};  // nx, ny, nz; zero when empty
};

struct Grid {
    Cells cells;
    std::vector<Record> uploaded;  // what the texture holds; never shrinks
    std::vector<uint32_t> order;   // light-list index of each ordinal
    gpu::Texture texture;          // "World light cells"
    gpu::TextureView view;

    static Grid create(const gpu::Device& device);

    // Rebuilds the cells from the lights with a radius and some colour, when
    // their spheres or the limit (above 16 as 16) changed, and writes the
    // rows that differ; true when it wrote.
    bool update(const gpu::Queue& queue, std::span<const lighting::Light> lights, uint16_t requested_limit);
};

}  // namespace morvek_pc::renderer::light_grid
