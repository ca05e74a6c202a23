// The one table from a (group, binding) pair to GL binding points. Bind
// groups are applied through it and shader text takes its
// `layout(binding = …)` numbers from it, so the two cannot disagree.
//
// Every group owns 16 consecutive points of each kind. A depth texture that
// is both compared and read texel by texel has a second texture unit past
// the units of all groups.
#pragma once

#include <cstdint>

namespace morvek_pc::gpu::bindings {

inline constexpr uint32_t kGroups = 4;
inline constexpr uint32_t kPerGroup = 16;

// Uniform-block binding point (std140).
constexpr uint32_t uniform_block(uint32_t group, uint32_t binding) { return group * kPerGroup + binding; }
// Storage-block binding point (std430).
constexpr uint32_t storage_block(uint32_t group, uint32_t binding) { return group * kPerGroup + binding; }
// Texture unit of a sampled texture (with its sampler).
constexpr uint32_t texture_unit(uint32_t group, uint32_t binding) { return group * kPerGroup + binding; }
// Second unit of a depth texture that is also loaded (no comparison).
constexpr uint32_t loaded_texture_unit(uint32_t group, uint32_t binding) {
    return kGroups * kPerGroup + group * kPerGroup + binding;
}
// Image unit of a storage texture.
constexpr uint32_t image_unit(uint32_t group, uint32_t binding) { return group * kPerGroup + binding; }

// Points of each kind the table needs of a context.
inline constexpr uint32_t kBufferPoints = kGroups * kPerGroup;
inline constexpr uint32_t kTextureUnits = 2 * kGroups * kPerGroup;

}  // namespace morvek_pc::gpu::bindings
