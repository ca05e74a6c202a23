/*
 * Builds the GPU copy of the material records, as a storage buffer or as an integer texture, along
 * with the GLSL that reads it. storage_form makes that choice from the device, and the layout
 * entry, the shader text, the record limit and the resource created follow its answer, so they
 * agree on one device. Once created, a table goes by the alternative its variant holds and does
 * not ask the device again. Both forms take the same record bytes and both texts offer accessors
 * of the same names, so shader code calling them need not know the form.
 */
#include "pc/renderer/materials/data.h"

#include <algorithm>
#include <bit>

#include "assets/format.h"
#include "pc/gpu/bindings.h"

namespace morvek_pc::renderer::materials::data {

using morvek_assets::format;

namespace {

// A view of the records' own memory, not a copy, so it must not outlive them. The struct's layout
// is therefore the GPU layout: four leading cells and thirteen mip cells, 4 * 16 + 13 * 16 = 272
// bytes.
std::span<const uint8_t> bytes_of(std::span<const Material> records) {
    return {reinterpret_cast<const uint8_t*>(records.data()), records.size_bytes()};
}

}  // namespace

// Mesa's software GL rasteriser reads a storage buffer at an index that
// differs between pixels one pixel at a time, and a face reads the table
// many times: there the texture form, whose reads are gathered, draws a
// frame twice as fast. Gathered reads still cost it more than the rest of a
// plain face's pixel, so in that form the vertex stage reads the face's own
// record once and hands it on flat; the scene's pixels read the table only
// for another index or a finer mip level.
bool storage_form(const gpu::Device& device) {
    const auto& info = device.info();
    const bool software_gl = info.device_type == gpu::DeviceType::Cpu && info.backend == gpu::Backend::Gl;
    return device.limits().max_storage_buffers_per_shader_stage != 0 && !software_gl;
}

gpu::BindingType binding_type(const gpu::Device& device) {
    if (storage_form(device)) return gpu::BufferBindingLayout(gpu::BufferBindingType::ReadOnlyStorage);
    return gpu::TextureBindingLayout(gpu::TextureSampleType::Uint);
}

std::string shader(const gpu::Device& device) { return shader(storage_form(device)); }

// The text passes through format: a doubled brace comes out single and the lone pair takes the
// binding number, so braces added to the GLSL must be doubled too. The storage form's
// emit_material is empty so that a vertex shader can call it in either form.
std::string shader(bool storage, uint32_t group) {
    if (storage)
        return format(R"(struct Material {{
    vec4 source;
    uvec4 info;
    vec4 emission;
    vec4 relief;
    vec4 mips[MAX_MIPS];
}};
layout(std430, binding = {}) readonly buffer MaterialTable {{
    Material materials[];
}};
uint material_count() {{ return uint(materials.length()); }}
vec4 material_source(uint index) {{ return materials[index].source; }}
uvec4 material_info(uint index) {{ return materials[index].info; }}
vec4 material_emissive(uint index) {{ return materials[index].emission; }}
vec4 material_relief(uint index) {{ return materials[index].relief; }}
vec4 material_rect(uint index, uint level) {{ return materials[index].mips[level]; }}
#if defined(MORVEK_FLAT_MATERIAL) && defined(MORVEK_VERTEX)
void emit_material(uint index) {{}}
#endif
)",
                      gpu::bindings::storage_block(group, 2));
    // Cells follow the member order of Material: 0 source, 1 info, 2 emission, 3 relief, then mip
    // level L at cell L + 4, so level 12 reads cell 16, the last of the 17. Floats are stored as
    // raw bits in the integer texels and uintBitsToFloat restores them. emit_material hands on
    // zeros for an index past the last row, because texelFetch outside the texture has no
    // dependable result. Reordering the struct means changing both texts.
    return format(R"(layout(binding = {}) uniform usampler2D material_data;
uint material_count() {{ return uint(textureSize(material_data, 0).y); }}
uvec4 material_cell(uint index, uint cell) {{ return texelFetch(material_data, ivec2(int(cell), int(index)), 0); }}
#if defined(MORVEK_FLAT_MATERIAL)
// The face's own record as the table holds it (source, info, relief,
// level-0 rectangle).
layout(location = 12) flat FRAGMENT_VARYING uvec4 fragment_material_source;
layout(location = 13) flat FRAGMENT_VARYING uvec4 fragment_material_info;
layout(location = 14) flat FRAGMENT_VARYING uvec4 fragment_material_relief;
layout(location = 15) flat FRAGMENT_VARYING uvec4 fragment_material_rect;
#endif
#if defined(MORVEK_FLAT_MATERIAL) && defined(MORVEK_FRAGMENT)
// The face's own index (the compiler sees that it is) reads the record the
// vertex stage passed on, and the read of the table drops out.
bool own_material(uint index) {{ return index == fragment_material; }}
vec4 material_source(uint index) {{
    return uintBitsToFloat(own_material(index) ? fragment_material_source : material_cell(index, 0u));
}}
uvec4 material_info(uint index) {{ return own_material(index) ? fragment_material_info : material_cell(index, 1u); }}
vec4 material_relief(uint index) {{
    return uintBitsToFloat(own_material(index) ? fragment_material_relief : material_cell(index, 3u));
}}
vec4 material_rect(uint index, uint level) {{
    return uintBitsToFloat(own_material(index) && level == 0u ? fragment_material_rect : material_cell(index, level + 4u));
}}
#else
vec4 material_source(uint index) {{ return uintBitsToFloat(material_cell(index, 0u)); }}
uvec4 material_info(uint index) {{ return material_cell(index, 1u); }}
vec4 material_relief(uint index) {{ return uintBitsToFloat(material_cell(index, 3u)); }}
vec4 material_rect(uint index, uint level) {{ return uintBitsToFloat(material_cell(index, level + 4u)); }}
#endif
vec4 material_emissive(uint index) {{ return uintBitsToFloat(material_cell(index, 2u)); }}
#if defined(MORVEK_FLAT_MATERIAL) && defined(MORVEK_VERTEX)
void emit_material(uint index) {{
    bool read = index < material_count();
    fragment_material_source = read ? material_cell(index, 0u) : uvec4(0u);
    fragment_material_info = read ? material_cell(index, 1u) : uvec4(0u);
    fragment_material_relief = read ? material_cell(index, 3u) : uvec4(0u);
    fragment_material_rect = read ? material_cell(index, 4u) : uvec4(0u);
}}
#endif
)",
                  gpu::bindings::texture_unit(group, 2));
}

uint32_t Data::limit(const gpu::Device& device) {
    const auto& limits = device.limits();
    // The division rounds down, so a partial record at the end does not count: a binding limit of
    // 134217728 bytes gives 493447 records and leaves 144 bytes over. In the texture form a record
    // is a row, so the height limit is already the count.
    if (storage_form(device)) return limits.max_storage_buffer_binding_size / uint32_t(sizeof(Material));
    return limits.max_texture_dimension_2d;
}

Data Data::create(const gpu::Device& device, const gpu::Queue& queue, std::span<const Material> records) {
    // An empty span gives 64 and 100 records give 128. 5000 records ask for 8192, which a texture
    // limit of 4096 cuts to 4096 rows; the write below then uploads just the first 4096 records.
    const uint64_t wanted = std::max<uint64_t>(64, std::bit_ceil(std::max<uint64_t>(records.size(), 1)));
    Data data;
    data.capacity_ = uint32_t(std::min<uint64_t>(limit(device), wanted));
    if (storage_form(device)) {
        data.object_ = device.create_buffer({"Material source regions and mip rectangles",
                                             uint64_t(data.capacity_) * sizeof(Material),
                                             gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst});
    } else {
        gpu::TextureDescriptor d;
        d.label = "Material metadata";
        d.size = {kCells, data.capacity_, 1};
        d.format = gpu::TextureFormat::Rgba32Uint;
        d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
        auto texture = device.create_texture(d);
        // The view is taken while the texture is still a local. Moving the texture into the
        // variant is what makes buffer() return null and texture() answer from then on.
        data.view_ = texture.create_view();
        data.object_ = std::move(texture);
    }
    // The device starts every resource as zeros, so rows past the records
    // read as empty materials.
    data.write(queue, 0, records.first(std::min<size_t>(records.size(), data.capacity_)));
    return data;
}

// Precondition: first + records.size() is at most capacity(), since the range is passed on as it
// stands. An empty span returns before any upload is recorded.
void Data::write(const gpu::Queue& queue, uint32_t first, std::span<const Material> records) const {
    if (records.empty()) return;
    if (const auto* buffer = this->buffer()) {
        queue.write_buffer(*buffer, uint64_t(first) * sizeof(Material), bytes_of(records));
        return;
    }
    // The origin's y is the first record, and the row pitch of 272 bytes is exactly 17 texels of
    // 16 bytes, so consecutive records need no padding between rows.
    queue.write_texture({*texture(), 0, {0, first, 0}}, bytes_of(records),
                        {0, uint32_t(sizeof(Material)), uint32_t(records.size())},
                        {kCells, uint32_t(records.size()), 1});
}

gpu::BindingResource Data::resource() const {
    // view_ is filled in the texture form alone, so the buffer has to be tried first.
    if (const auto* buffer = this->buffer()) return gpu::BufferBinding(*buffer);
    return view_;
}

}  // namespace morvek_pc::renderer::materials::data
