// The GPU layer every renderer component draws through: adapters, devices,
// resources, pipelines and command encoders in the shape of WebGPU, served by
// OpenGL 4.5 core (context.h) or, for tests, by a recording backend without
// GL (recording.h).
//
// Conventions that hold on every backend:
// - Clip depth runs 0 to 1; row 0 of every texture is the top of the picture,
//   and framebuffer coordinates (gl_FragCoord, viewports, scissors) run down
//   it. Front faces are clockwise as seen in the picture; nothing is culled
//   unless a pipeline culls back faces.
// - Every buffer and texture starts as zero bytes.
// - Encoders record; `Queue::submit` runs the recorded commands in order, so
//   a queue write lands before the commands of the next submission.
// - A call the device cannot accept (a limit, a usage, a mismatch between a
//   pipeline and its pass) goes to the device's error handler and is dropped;
//   the default handler prints "GPU error: " and the message and ends the
//   program. Messages name the objects by their labels.
//
// Shader modules hold GLSL 4.50 text in named pieces. Each stage is compiled
// from "#version 450 core" (with the draw parameters, so gl_BaseInstanceARB
// is WGSL's first instance), the defines MORVEK_VERTEX, MORVEK_FRAGMENT or
// MORVEK_COMPUTE and MORVEK_ENTRY_<entry point>, the pieces in order, and
// "void main() { <entry point>(); }" (none for the entry point "main", which
// the text defines itself); the text guards stage-specific
// declarations with those defines. Resources take their `layout(binding = …)`
// from the binding table (bindings.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::gpu {

using morvek_assets::Result;
using morvek_assets::Status;

namespace detail {
struct AdapterCore;
struct DeviceCore;
struct EncoderState;
struct BufferObject;
struct TextureObject;
struct ViewObject;
struct SamplerObject;
struct BindGroupLayoutObject;
struct BindGroupObject;
struct PipelineLayoutObject;
struct ShaderModuleObject;
struct RenderPipelineObject;
struct ComputePipelineObject;
struct QuerySetObject;
struct CommandBufferObject;
}  // namespace detail

// ---------------------------------------------------------------------------
// Formats, usages, capabilities

enum class TextureFormat : uint8_t {
    R8Unorm,
    R16Uint,
    R16Float,
    R32Float,
    R32Uint,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Rgba16Float,
    Rgba32Uint,
    Depth32Float,
    Rg16Float,
    Rg32Float,
    // Blue first: the texel order of swap chains that present BGRA.
    Bgra8Unorm,
    Bgra8UnormSrgb,
};
inline constexpr size_t kTextureFormatCount = 14;

// "rgba8unorm", "depth32float", ...
std::string_view format_name(TextureFormat format);
uint32_t texel_bytes(TextureFormat format);
bool is_depth(TextureFormat format);
bool is_integer(TextureFormat format);

struct BufferUsage {
    enum : uint32_t {
        MapRead = 1u << 0,
        CopySrc = 1u << 2,
        CopyDst = 1u << 3,
        Index = 1u << 4,
        Vertex = 1u << 5,
        Uniform = 1u << 6,
        Storage = 1u << 7,
        QueryResolve = 1u << 9,
    };
};

struct TextureUsage {
    enum : uint32_t {
        CopySrc = 1u << 0,
        CopyDst = 1u << 1,
        TextureBinding = 1u << 2,
        StorageBinding = 1u << 3,
        RenderAttachment = 1u << 4,
    };
};

struct ShaderStage {
    enum : uint32_t { Vertex = 1u << 0, Fragment = 1u << 1, Compute = 1u << 2 };
};

struct Feature {
    enum : uint32_t {
        TextureAdapterSpecificFormatFeatures = 1u << 0,
        TimestampQuery = 1u << 1,
        TimestampQueryInsideEncoders = 1u << 2,
        TimestampQueryInsidePasses = 1u << 3,
    };
};

struct ColorWrite {
    enum : uint32_t { Red = 1u << 0, Green = 1u << 1, Blue = 1u << 2, Alpha = 1u << 3, All = 15 };
};

// Rows of a texture copied to or from a buffer start at multiples of this.
inline constexpr uint32_t kCopyRowAlignment = 256;
// Query results are resolved to buffer offsets that are multiples of this.
inline constexpr uint32_t kQueryResolveAlignment = 256;

enum class Backend : uint8_t { Empty, Vulkan, Metal, Dx12, Gl };
enum class DeviceType : uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
std::string_view backend_name(Backend backend);  // "Gl", ...

struct AdapterInfo {
    std::string name;
    std::string vendor;
    std::string driver;
    std::string driver_info;
    DeviceType device_type = DeviceType::Other;
    Backend backend = Backend::Empty;
};

// The capability limits, with the WebGPU defaults. Alignments are better when
// smaller, every other limit when larger.
struct Limits {
    uint32_t max_texture_dimension_1d = 8192;
    uint32_t max_texture_dimension_2d = 8192;
    uint32_t max_texture_dimension_3d = 2048;
    uint32_t max_texture_array_layers = 256;
    uint32_t max_bind_groups = 4;
    uint32_t max_bindings_per_bind_group = 1000;
    uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
    uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
    uint32_t max_sampled_textures_per_shader_stage = 16;
    uint32_t max_samplers_per_shader_stage = 16;
    uint32_t max_storage_buffers_per_shader_stage = 8;
    uint32_t max_storage_textures_per_shader_stage = 4;
    uint32_t max_uniform_buffers_per_shader_stage = 12;
    uint32_t max_uniform_buffer_binding_size = 65536;
    uint32_t max_storage_buffer_binding_size = 134217728;
    uint32_t max_vertex_buffers = 8;
    uint64_t max_buffer_size = 268435456;
    uint32_t max_vertex_attributes = 16;
    uint32_t max_vertex_buffer_array_stride = 2048;
    uint32_t min_uniform_buffer_offset_alignment = 256;
    uint32_t min_storage_buffer_offset_alignment = 256;
    uint32_t max_inter_stage_shader_components = 60;
    uint32_t max_color_attachments = 8;
    uint32_t max_color_attachment_bytes_per_sample = 32;
    uint32_t max_compute_workgroup_storage_size = 16384;
    uint32_t max_compute_invocations_per_workgroup = 256;
    uint32_t max_compute_workgroup_size_x = 256;
    uint32_t max_compute_workgroup_size_y = 256;
    uint32_t max_compute_workgroup_size_z = 64;
    uint32_t max_compute_workgroups_per_dimension = 65535;
    uint32_t max_push_constant_size = 0;
    uint32_t max_non_sampler_bindings = 1000000;

    // The reduced set of the OpenGL back end: no storage buffers or storage
    // textures, no compute, 16384-byte uniform bindings, 255-byte strides,
    // four colour attachments; texture dimensions are the adapter's own.
    static Limits gl_reduced(const Limits& adapter);

    // The first limit of `wanted` that these limits do not meet, as a
    // message naming it; nothing when all are met.
    std::optional<std::string> shortfall(const Limits& wanted) const;

    bool operator==(const Limits&) const = default;

    MORVEK_FIELDS(max_texture_dimension_1d, max_texture_dimension_2d, max_texture_dimension_3d,
                  max_texture_array_layers, max_bind_groups, max_bindings_per_bind_group,
                  max_dynamic_uniform_buffers_per_pipeline_layout, max_dynamic_storage_buffers_per_pipeline_layout,
                  max_sampled_textures_per_shader_stage, max_samplers_per_shader_stage,
                  max_storage_buffers_per_shader_stage, max_storage_textures_per_shader_stage,
                  max_uniform_buffers_per_shader_stage, max_uniform_buffer_binding_size,
                  max_storage_buffer_binding_size, max_vertex_buffers, max_buffer_size, max_vertex_attributes,
                  max_vertex_buffer_array_stride, min_uniform_buffer_offset_alignment,
                  min_storage_buffer_offset_alignment, max_inter_stage_shader_components, max_color_attachments,
                  max_color_attachment_bytes_per_sample, max_compute_workgroup_storage_size,
                  max_compute_invocations_per_workgroup, max_compute_workgroup_size_x, max_compute_workgroup_size_y,
                  max_compute_workgroup_size_z, max_compute_workgroups_per_dimension, max_push_constant_size,
                  max_non_sampler_bindings)
};

struct DownlevelCapabilities {
    bool independent_blend = true;
    bool compute_shaders = true;
};

// What one texture format allows on an adapter.
struct FormatFlags {
    bool renderable = false;
    bool blendable = false;
    bool filterable = false;
    bool resolvable = false;
    std::vector<uint32_t> sample_counts{1};  // ascending, always starting with 1

    bool allows_samples(uint32_t count) const;
};

// Everything an adapter reports; the recording backend takes one as script.
struct AdapterReport {
    AdapterInfo info;
    uint32_t features = 0;
    DownlevelCapabilities downlevel;
    Limits limits;
    std::array<FormatFlags, kTextureFormatCount> formats;
};

// The report of the downlevel test profile: the reduced OpenGL limits, no
// compute, one sample for every format.
AdapterReport downlevel(AdapterReport report);

// ---------------------------------------------------------------------------
// Descriptors

struct Extent3d {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

struct BufferDescriptor {
    std::string label;
    uint64_t size = 0;
    uint32_t usage = 0;
};

enum class TextureDimension : uint8_t { D2, D3 };
enum class TextureViewDimension : uint8_t { D2, D2Array, D3 };

struct TextureDescriptor {
    std::string label;
    Extent3d size;
    uint32_t mip_level_count = 1;
    uint32_t sample_count = 1;
    TextureDimension dimension = TextureDimension::D2;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    uint32_t usage = 0;
};

// Absent members cover the rest of the texture; the default dimension is 2-D
// for one layer, 2-D array for several, 3-D for a 3-D texture.
struct TextureViewDescriptor {
    TextureViewDescriptor() = default;
    TextureViewDescriptor(std::string label, std::optional<TextureViewDimension> dimension = std::nullopt,
                          uint32_t base_mip_level = 0, std::optional<uint32_t> mip_level_count = std::nullopt,
                          uint32_t base_array_layer = 0, std::optional<uint32_t> array_layer_count = std::nullopt)
        : label(std::move(label)),
          dimension(dimension),
          base_mip_level(base_mip_level),
          mip_level_count(mip_level_count),
          base_array_layer(base_array_layer),
          array_layer_count(array_layer_count) {}

    std::string label;
    std::optional<TextureViewDimension> dimension;
    uint32_t base_mip_level = 0;
    std::optional<uint32_t> mip_level_count;
    uint32_t base_array_layer = 0;
    std::optional<uint32_t> array_layer_count;
};

enum class AddressMode : uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : uint8_t { Nearest, Linear };
enum class CompareFunction : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDescriptor {
    std::string label;
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::optional<CompareFunction> compare;
    uint16_t anisotropy_clamp = 1;
};

enum class BufferBindingType : uint8_t { Uniform, Storage, ReadOnlyStorage };
enum class TextureSampleType : uint8_t { Float, UnfilterableFloat, Depth, Sint, Uint };
enum class SamplerBindingType : uint8_t { Filtering, NonFiltering, Comparison };
enum class StorageTextureAccess : uint8_t { WriteOnly, ReadOnly, ReadWrite };

struct BufferBindingLayout {
    BufferBindingLayout() = default;
    explicit BufferBindingLayout(BufferBindingType type, bool has_dynamic_offset = false, uint64_t min_binding_size = 0)
        : type(type), has_dynamic_offset(has_dynamic_offset), min_binding_size(min_binding_size) {}

    BufferBindingType type = BufferBindingType::Uniform;
    bool has_dynamic_offset = false;
    uint64_t min_binding_size = 0;
    bool operator==(const BufferBindingLayout&) const = default;
};

// GL binds a sampler on the unit of each texture sampled with it, so a
// texture names the sampler binding (of the same group) it is sampled with.
// A depth texture that is also read texel by texel (`loaded`) takes a second
// unit without comparison. Integer textures are always read with nearest
// filtering.
struct TextureBindingLayout {
    TextureBindingLayout() = default;
    explicit TextureBindingLayout(TextureSampleType sample_type,
                                  TextureViewDimension view_dimension = TextureViewDimension::D2,
                                  bool multisampled = false, std::optional<uint32_t> sampler = std::nullopt,
                                  bool loaded = false)
        : sample_type(sample_type),
          view_dimension(view_dimension),
          multisampled(multisampled),
          sampler(sampler),
          loaded(loaded) {}

    TextureSampleType sample_type = TextureSampleType::Float;
    TextureViewDimension view_dimension = TextureViewDimension::D2;
    bool multisampled = false;
    std::optional<uint32_t> sampler;
    bool loaded = false;
    bool operator==(const TextureBindingLayout&) const = default;
};

struct SamplerBindingLayout {
    SamplerBindingType type = SamplerBindingType::Filtering;
    bool operator==(const SamplerBindingLayout&) const = default;
};

struct StorageTextureBindingLayout {
    StorageTextureAccess access = StorageTextureAccess::WriteOnly;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    TextureViewDimension view_dimension = TextureViewDimension::D2;
    bool operator==(const StorageTextureBindingLayout&) const = default;
};

using BindingType =
    std::variant<BufferBindingLayout, TextureBindingLayout, SamplerBindingLayout, StorageTextureBindingLayout>;

struct BindGroupLayoutEntry {
    uint32_t binding = 0;
    uint32_t visibility = 0;  // ShaderStage bits
    BindingType type;
    bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;
};

struct ShaderSource {
    std::string name;  // names the piece in compile logs
    std::string text;
};

struct ShaderModuleDescriptor {
    std::string label;
    std::vector<ShaderSource> pieces;
};

// The texts one stage (a ShaderStage bit) of a module is compiled from, in
// order: "#version 450 core" with the stage's defines, each piece after a
// "#line 1 <n>" that numbers it from 1, and "void main() { <entry>(); }"
// unless the entry is "main" itself; less the functions that `main` cannot
// reach (`drop_unreached_remembered`).
// Joined, they are the stage's whole source, as a GLSL tool reads it.
std::vector<std::string> stage_texts(std::span<const ShaderSource> pieces, uint32_t stage, std::string_view entry);

// The texts of one stage, each top-level function that `main` cannot reach
// through calls taken out but for its line breaks, so compile logs keep their
// line numbers. A module holds every entry point's functions, and a GLSL
// compiler works on all it is given before it drops the unused ones: on
// Mesa the other entry points made up over half of a scene program's link.
// So a fault in a function the entry point does not reach is not reported.
// Texts the pass cannot read whole come back as they are.
std::vector<std::string> drop_unreached(std::vector<std::string> texts);
// The same, with what the pass found kept per thread by the texts' SHA-256:
// a renderer made again (after a settings change, or by another window)
// links the same stages, and the pass took longer than a link that the
// driver's shader cache answers.
std::vector<std::string> drop_unreached_remembered(std::vector<std::string> texts);

enum class VertexFormat : uint8_t {
    Float32,
    Float32x2,
    Float32x3,
    Float32x4,
    Uint32,
    Uint32x2,
    Uint32x3,
    Uint32x4,
    Sint32,
    Unorm8x4,
};
uint32_t vertex_format_bytes(VertexFormat format);

enum class VertexStepMode : uint8_t { Vertex, Instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32;
    uint64_t offset = 0;
    uint32_t shader_location = 0;
};

struct VertexBufferLayout {
    uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes;
};

enum class PrimitiveTopology : uint8_t { TriangleList, TriangleStrip, LineList };

enum class CullMode : uint8_t { None, Back };

enum class BlendFactor : uint8_t {
    Zero,
    One,
    Src,
    OneMinusSrc,
    SrcAlpha,
    OneMinusSrcAlpha,
    Dst,
    OneMinusDst,
    DstAlpha,
    OneMinusDstAlpha,
    SrcAlphaSaturated,
    Constant,
    OneMinusConstant,
};
enum class BlendOperation : uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
    BlendFactor src_factor = BlendFactor::One;
    BlendFactor dst_factor = BlendFactor::Zero;
    BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
    BlendComponent color;
    BlendComponent alpha;
};

struct ColorTargetState {
    ColorTargetState() = default;
    ColorTargetState(TextureFormat format, std::optional<BlendState> blend = std::nullopt,
                     uint32_t write_mask = ColorWrite::All)
        : format(format), blend(blend), write_mask(write_mask) {}

    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend;
    uint32_t write_mask = ColorWrite::All;
};

// bias = constant × the format's smallest step + slope_scale × the slope.
struct DepthBiasState {
    int32_t constant = 0;
    float slope_scale = 0.0f;
};

struct DepthStencilState {
    TextureFormat format = TextureFormat::Depth32Float;
    bool depth_write_enabled = false;
    CompareFunction depth_compare = CompareFunction::Always;
    DepthBiasState bias;
};

struct MultisampleState {
    uint32_t count = 1;
    uint32_t mask = ~0u;
};

enum class IndexFormat : uint8_t { Uint16, Uint32 };
enum class LoadOp : uint8_t { Clear, Load };
enum class StoreOp : uint8_t { Store, Discard };
enum class MapState : uint8_t { Unmapped, Pending, Mapped };
// Queue waits for the work submitted on the device's thread only, leaving
// work beside it running (what a shown frame waits for).
enum class PollMode : uint8_t { Poll, Wait, Queue };

// Told, on the thread that polls, whether a requested read mapping
// succeeded; a failed one leaves the buffer unmapped.
using MapCallback = std::function<void(bool mapped)>;

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

struct TexelCopyBufferLayout {
    uint64_t offset = 0;
    std::optional<uint32_t> bytes_per_row;
    std::optional<uint32_t> rows_per_image;
};

// ---------------------------------------------------------------------------
// Objects: reference-counted handles; copies share the object, and commands
// recorded with an object keep it until they have run.

class Device;

template <class O>
class Handle {
public:
    Handle() = default;
    explicit Handle(std::shared_ptr<O> object) : object_(std::move(object)) {}
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Handle&) const = default;
    const std::string& label() const;
    // False when the device refused to create the object; commands that use
    // it are refused in turn.
    bool valid() const;
    const std::shared_ptr<O>& object() const { return object_; }

protected:
    std::shared_ptr<O> object_;
};

class Buffer : public Handle<detail::BufferObject> {
public:
    using Handle::Handle;
    uint64_t size() const;
    uint32_t usage() const;
    // Asks for a read mapping of [offset, offset + size); it completes at a
    // later `Device::poll`, after the work submitted before the request,
    // and then calls `done`. A refused request calls it at once with false.
    void map_read(uint64_t offset = 0, std::optional<uint64_t> size = std::nullopt, MapCallback done = {});
    MapState map_state() const;
    // The mapped bytes while the state is Mapped; empty otherwise.
    std::span<const uint8_t> mapped() const;
    void unmap();
};

class TextureView;

class Texture : public Handle<detail::TextureObject> {
public:
    using Handle::Handle;
    const TextureDescriptor& descriptor() const;
    TextureFormat format() const { return descriptor().format; }
    Extent3d size() const { return descriptor().size; }
    uint32_t sample_count() const { return descriptor().sample_count; }
    TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
};

class TextureView : public Handle<detail::ViewObject> {
public:
    using Handle::Handle;
    Texture texture() const;
    TextureViewDimension dimension() const;
    uint32_t base_mip_level() const;
    uint32_t mip_level_count() const;
    uint32_t base_array_layer() const;
    uint32_t array_layer_count() const;
};

class Sampler : public Handle<detail::SamplerObject> {
public:
    using Handle::Handle;
};

class BindGroupLayout : public Handle<detail::BindGroupLayoutObject> {
public:
    using Handle::Handle;
};

class BindGroup : public Handle<detail::BindGroupObject> {
public:
    using Handle::Handle;
};

class PipelineLayout : public Handle<detail::PipelineLayoutObject> {
public:
    using Handle::Handle;
};

class ShaderModule : public Handle<detail::ShaderModuleObject> {
public:
    using Handle::Handle;
};

class RenderPipeline : public Handle<detail::RenderPipelineObject> {
public:
    using Handle::Handle;
};

class ComputePipeline : public Handle<detail::ComputePipelineObject> {
public:
    using Handle::Handle;
};

class QuerySet : public Handle<detail::QuerySetObject> {
public:
    using Handle::Handle;
    uint32_t count() const;
};

class CommandBuffer : public Handle<detail::CommandBufferObject> {
public:
    using Handle::Handle;
};

// Descriptors that refer to objects.

struct BufferBinding {
    BufferBinding() = default;
    BufferBinding(Buffer buffer, uint64_t offset = 0, std::optional<uint64_t> size = std::nullopt)
        : buffer(std::move(buffer)), offset(offset), size(size) {}

    Buffer buffer;
    uint64_t offset = 0;
    std::optional<uint64_t> size;  // absent: to the end of the buffer
};

using BindingResource = std::variant<BufferBinding, TextureView, Sampler>;

struct BindGroupEntry {
    uint32_t binding = 0;
    BindingResource resource;
};

struct BindGroupDescriptor {
    std::string label;
    BindGroupLayout layout;
    std::vector<BindGroupEntry> entries;
};

struct PipelineLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayout> bind_group_layouts;
};

struct VertexState {
    ShaderModule module;
    std::string entry_point;
    std::vector<VertexBufferLayout> buffers;
};

struct FragmentState {
    ShaderModule module;
    std::string entry_point;
    std::vector<ColorTargetState> targets;
};

struct RenderPipelineDescriptor {
    std::string label;
    PipelineLayout layout;
    VertexState vertex;
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    CullMode cull_mode = CullMode::None;
    std::optional<DepthStencilState> depth_stencil;
    MultisampleState multisample;
    std::optional<FragmentState> fragment;
};

struct ComputePipelineDescriptor {
    std::string label;
    PipelineLayout layout;
    ShaderModule module;
    std::string entry_point;
};

struct QuerySetDescriptor {
    std::string label;
    uint32_t count = 0;  // timestamps
};

struct RenderPassColorAttachment {
    RenderPassColorAttachment() = default;
    RenderPassColorAttachment(TextureView view, std::optional<TextureView> resolve_target = std::nullopt,
                              LoadOp load = LoadOp::Clear, Color clear_value = {}, StoreOp store = StoreOp::Store)
        : view(std::move(view)),
          resolve_target(std::move(resolve_target)),
          load(load),
          clear_value(clear_value),
          store(store) {}

    TextureView view;
    std::optional<TextureView> resolve_target;
    LoadOp load = LoadOp::Clear;
    Color clear_value;
    StoreOp store = StoreOp::Store;
};

struct RenderPassDepthAttachment {
    RenderPassDepthAttachment() = default;
    RenderPassDepthAttachment(TextureView view, LoadOp load = LoadOp::Clear, float clear_value = 1.0f,
                              StoreOp store = StoreOp::Store)
        : view(std::move(view)), load(load), clear_value(clear_value), store(store) {}

    TextureView view;
    LoadOp load = LoadOp::Clear;
    float clear_value = 1.0f;
    StoreOp store = StoreOp::Store;
};

struct RenderPassDescriptor {
    std::string label;
    std::vector<RenderPassColorAttachment> color_attachments;
    std::optional<RenderPassDepthAttachment> depth_stencil_attachment;
};

struct TexelCopyTexture {
    TexelCopyTexture() = default;
    TexelCopyTexture(Texture texture, uint32_t mip_level = 0, Origin3d origin = {})
        : texture(std::move(texture)), mip_level(mip_level), origin(origin) {}

    Texture texture;
    uint32_t mip_level = 0;
    Origin3d origin;
};

struct TexelCopyBuffer {
    Buffer buffer;
    TexelCopyBufferLayout layout;
};

// ---------------------------------------------------------------------------
// Recording

class RenderPass {
public:
    RenderPass(RenderPass&&) noexcept;
    RenderPass& operator=(RenderPass&&) noexcept;
    ~RenderPass();  // ends the pass when `end` was not called

    void set_pipeline(const RenderPipeline& pipeline);
    void set_bind_group(uint32_t index, const BindGroup& group, std::span<const uint32_t> dynamic_offsets = {});
    void set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset = 0,
                           std::optional<uint64_t> size = std::nullopt);
    void set_index_buffer(const Buffer& buffer, IndexFormat format, uint64_t offset = 0,
                          std::optional<uint64_t> size = std::nullopt);
    void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
    void set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void set_blend_constant(const Color& color);
    void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
              uint32_t first_instance = 0);
    void draw_indexed(uint32_t index_count, uint32_t instance_count = 1, uint32_t first_index = 0,
                      int32_t base_vertex = 0, uint32_t first_instance = 0);
    void write_timestamp(const QuerySet& set, uint32_t index);
    // Runs a foreign GL painter when the pass is replayed, with the pass's
    // attachments bound and its viewport set; the pass's own state is
    // applied again afterwards. Other backends only log it.
    void paint(std::function<void()> painter);
    void end();

private:
    friend class CommandEncoder;
    explicit RenderPass(std::shared_ptr<detail::EncoderState> state);
    std::shared_ptr<detail::EncoderState> state_;
};

class ComputePass {
public:
    ComputePass(ComputePass&&) noexcept;
    ComputePass& operator=(ComputePass&&) noexcept;
    ~ComputePass();

    void set_pipeline(const ComputePipeline& pipeline);
    void set_bind_group(uint32_t index, const BindGroup& group, std::span<const uint32_t> dynamic_offsets = {});
    void dispatch_workgroups(uint32_t x, uint32_t y = 1, uint32_t z = 1);
    void end();

private:
    friend class CommandEncoder;
    explicit ComputePass(std::shared_ptr<detail::EncoderState> state);
    std::shared_ptr<detail::EncoderState> state_;
};

class CommandEncoder {
public:
    RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    ComputePass begin_compute_pass(std::string label);
    void copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset, const Buffer& destination,
                               uint64_t destination_offset, uint64_t size);
    void copy_texture_to_texture(const TexelCopyTexture& source, const TexelCopyTexture& destination,
                                 const Extent3d& size);
    void copy_texture_to_buffer(const TexelCopyTexture& source, const TexelCopyBuffer& destination,
                                const Extent3d& size);
    void write_timestamp(const QuerySet& set, uint32_t index);
    void resolve_query_set(const QuerySet& set, uint32_t first, uint32_t count, const Buffer& destination,
                           uint64_t destination_offset);
    CommandBuffer finish();

private:
    friend class Device;
    explicit CommandEncoder(std::shared_ptr<detail::EncoderState> state);
    std::shared_ptr<detail::EncoderState> state_;
};

class Queue {
public:
    Queue() = default;
    void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> data) const;
    void write_texture(const TexelCopyTexture& destination, std::span<const uint8_t> data,
                       const TexelCopyBufferLayout& layout, const Extent3d& size) const;
    void submit(std::span<const CommandBuffer> buffers) const;
    void submit(const CommandBuffer& buffer) const { submit(std::span<const CommandBuffer>(&buffer, 1)); }
    // Nanoseconds per timestamp tick.
    float timestamp_period() const { return 1.0f; }

private:
    friend class Device;
    explicit Queue(std::shared_ptr<detail::DeviceCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::DeviceCore> core_;
};

using ErrorHandler = std::function<void(const std::string& message)>;

// Prints "GPU error: " and the message to standard error and ends the program.
void end_program_on_error(const std::string& message);

class Device {
public:
    Device() = default;
    explicit operator bool() const { return core_ != nullptr; }

    const AdapterInfo& info() const;
    uint32_t features() const;     // the requested ones
    const Limits& limits() const;  // the requested ones
    const FormatFlags& format_flags(TextureFormat format) const;
    Queue queue() const { return Queue(core_); }

    void set_error_handler(ErrorHandler handler) const;

    // `contents`, when given, fills the start of the buffer; the rest is zero.
    Buffer create_buffer(const BufferDescriptor& descriptor, std::span<const uint8_t> contents = {}) const;
    Texture create_texture(const TextureDescriptor& descriptor) const;
    Sampler create_sampler(const SamplerDescriptor& descriptor) const;
    BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
    BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
    PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
    ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
    RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
    ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const;
    QuerySet create_query_set(const QuerySetDescriptor& descriptor) const;
    CommandEncoder create_command_encoder(std::string label) const;

    // Completes read mappings whose work has finished; Wait blocks until all
    // submitted work has finished, Queue until the queue's has.
    void poll(PollMode mode) const;
    // Runs GL work at once with the device's context current (a foreign
    // painter's setup and texture uploads); false, without running it, on a
    // backend without GL.
    bool run_native(const std::function<void()>& work) const;

    // Work beside the device's thread, on a second context of the driver
    // where there is one. While `build_beside(true)` holds, new pipelines
    // compile and link there (a draw with one waits for it, and a program
    // that fails is reported by `built`); `submit_beside` replays a command
    // list there after them, so that a driver that makes a program's code
    // on its first draw makes it, and caches it, there. `built(mark)`
    // tells without waiting whether everything asked before `build_mark()`
    // gave `mark` is done, and reports the messages of finished work.
    // Without a second context all of it runs at once on this thread.
    bool can_build_beside() const;
    void build_beside(bool on) const;
    uint64_t build_mark() const;
    bool built(uint64_t mark) const;
    void submit_beside(const CommandBuffer& buffer) const;

    const std::shared_ptr<detail::DeviceCore>& core() const { return core_; }

private:
    friend class Adapter;
    explicit Device(std::shared_ptr<detail::DeviceCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::DeviceCore> core_;
};

struct DeviceDescriptor {
    std::string label;
    uint32_t required_features = 0;
    Limits required_limits;
};

class Adapter {
public:
    Adapter() = default;
    explicit Adapter(std::shared_ptr<detail::AdapterCore> core) : core_(std::move(core)) {}
    explicit operator bool() const { return core_ != nullptr; }

    const AdapterReport& report() const;
    const AdapterInfo& info() const { return report().info; }
    uint32_t features() const { return report().features; }
    const DownlevelCapabilities& downlevel() const { return report().downlevel; }
    const Limits& limits() const { return report().limits; }
    const FormatFlags& format_flags(TextureFormat format) const;

    // Fails, naming the first shortfall, when the adapter lacks a requested
    // feature or limit; the device then reports exactly what was requested.
    Result<Device> request_device(const DeviceDescriptor& descriptor) const;

private:
    std::shared_ptr<detail::AdapterCore> core_;
};

}  // namespace morvek_pc::gpu
