// The material table on the GPU: one 272-byte record per material index,
// read by the scene shader through a few accessors. Devices with storage
// buffers in shaders get a read-only storage buffer; the others get the same
// bytes as an unsigned-integer texture, one row per record and one texel per
// 16-byte cell. One test of the device picks the form of the shader text,
// the layout entry and the bound resource alike.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::materials::data {

inline constexpr uint32_t kMaxMips = 13;
inline constexpr uint32_t kCells = 17;

// Little-endian, seventeen 16-byte cells; record 0 is all zero.
struct Material {
    std::array<float, 4> source{};     // region origin and size, or the negated scroll
    std::array<uint32_t, 4> info{};    // mip levels, level-0 size, flags
    std::array<float, 4> emission{};   // colour multiplier and threshold
    std::array<float, 4> relief{};     // strength, outside scenery, world tile size
    std::array<std::array<float, 4>, kMaxMips> mips{};  // atlas rectangles per level

    bool operator==(const Material&) const = default;
};
static_assert(sizeof(Material) == 272);
static_assert(sizeof(Material) == kCells * 16);

// True when the table is a storage buffer on this device: one that has
// storage buffers and is not a software GL rasteriser.
bool storage_form(const gpu::Device& device);

// The layout entry type of group 2, binding 2.
gpu::BindingType binding_type(const gpu::Device& device);

// The GLSL declarations and accessors of the table in the device's form:
// material_source, material_info, material_emissive, material_relief,
// material_rect and material_count.
std::string shader(const gpu::Device& device);
// The same text for a given form and bind group (the shadow casters read
// the table as group 1).
std::string shader(bool storage, uint32_t group = 2);

class Data {
public:
    // The largest record count the device allows.
    static uint32_t limit(const gpu::Device& device);
    // Capacity min(limit, max(64, count rounded up to a power of two)); the
    // first `count` records written, every other row zero.
    static Data create(const gpu::Device& device, const gpu::Queue& queue, std::span<const Material> records);

    // Rewrites records [first, first + records.size()).
    void write(const gpu::Queue& queue, uint32_t first, std::span<const Material> records) const;

    uint32_t capacity() const { return capacity_; }
    // The whole buffer, or the texture's default view.
    gpu::BindingResource resource() const;
    const gpu::Buffer* buffer() const { return std::get_if<gpu::Buffer>(&object_); }
    const gpu::Texture* texture() const { return std::get_if<gpu::Texture>(&object_); }

private:
    std::variant<gpu::Buffer, gpu::Texture> object_;
    gpu::TextureView view_;
    uint32_t capacity_ = 0;
};

}  // namespace morvek_pc::renderer::materials::data
