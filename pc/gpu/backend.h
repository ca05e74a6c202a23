// Inside the GPU layer: the objects behind the handles, the recorded command
// list and the interface a backend serves. The front end (device.cpp)
// validates every call against the device's limits before a backend sees
// it, so backends trust what they are given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu::detail {

class Backend;

// What a backend keeps for one object (GL names, recorded bytes).
struct Native {
    virtual ~Native() = default;
};

struct Object {
    // The device outlives the native part, which is released first.
    std::shared_ptr<DeviceCore> device;
    uint64_t id = 0;
    std::string label;
    // False when creation was refused: commands using it are dropped.
    bool valid = true;
    std::unique_ptr<Native> native;

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
};

struct BufferObject : Object {
    uint64_t size = 0;
    uint32_t usage = 0;
    MapState map_state = MapState::Unmapped;
    uint64_t map_offset = 0;
    uint64_t map_size = 0;
    const uint8_t* mapped = nullptr;
    MapCallback on_map;
};

struct TextureObject : Object {
    TextureDescriptor descriptor;
    uint32_t layers() const {
        return descriptor.dimension == TextureDimension::D3 ? 1 : descriptor.size.depth_or_array_layers;
    }
};

struct ViewObject : Object {
    std::shared_ptr<TextureObject> texture;
    TextureViewDimension dimension = TextureViewDimension::D2;
    uint32_t base_mip = 0;
    uint32_t mip_count = 1;
    uint32_t base_layer = 0;
    uint32_t layer_count = 1;
    // Size of the view's first level.
    uint32_t width = 1;
    uint32_t height = 1;
    TextureFormat format() const { return texture->descriptor.format; }
    uint32_t samples() const { return texture->descriptor.sample_count; }
};

struct SamplerObject : Object {
    SamplerDescriptor descriptor;
};

struct BindGroupLayoutObject : Object {
    std::vector<BindGroupLayoutEntry> entries;  // ascending bindings
    const BindGroupLayoutEntry* find(uint32_t binding) const;
};

struct BoundResource {
    uint32_t binding = 0;
    std::shared_ptr<BufferObject> buffer;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::shared_ptr<ViewObject> view;
    std::shared_ptr<SamplerObject> sampler;
};

struct BindGroupObject : Object {
    std::shared_ptr<BindGroupLayoutObject> layout;
    std::vector<BoundResource> resources;  // in the layout's entry order
    uint32_t dynamic_count = 0;
};

struct PipelineLayoutObject : Object {
    std::vector<std::shared_ptr<BindGroupLayoutObject>> groups;
};

struct ShaderModuleObject : Object {
    std::vector<ShaderSource> pieces;
};

struct RenderPipelineObject : Object {
    std::shared_ptr<PipelineLayoutObject> layout;
    std::shared_ptr<ShaderModuleObject> vertex_module;
    std::string vertex_entry;
    std::vector<VertexBufferLayout> buffers;
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    CullMode cull_mode = CullMode::None;
    std::optional<DepthStencilState> depth_stencil;
    MultisampleState multisample;
    std::shared_ptr<ShaderModuleObject> fragment_module;
    std::string fragment_entry;
    std::vector<ColorTargetState> targets;
    // Bytes of one element that each vertex buffer's attributes read.
    std::vector<uint64_t> element_extent;
};

struct ComputePipelineObject : Object {
    std::shared_ptr<PipelineLayoutObject> layout;
    std::shared_ptr<ShaderModuleObject> module;
    std::string entry;
};

struct QuerySetObject : Object {
    uint32_t count = 0;
};

// ---------------------------------------------------------------------------
// Commands

namespace command {

struct ColorAttachment {
    std::shared_ptr<ViewObject> view;
    std::shared_ptr<ViewObject> resolve;
    LoadOp load = LoadOp::Clear;
    Color clear_value;
    StoreOp store = StoreOp::Store;
};

struct DepthAttachment {
    std::shared_ptr<ViewObject> view;
    LoadOp load = LoadOp::Clear;
    float clear_value = 1.0f;
    StoreOp store = StoreOp::Store;
};

struct BeginRenderPass {
    std::string label;
    std::vector<ColorAttachment> colors;
    std::optional<DepthAttachment> depth;
    uint32_t width = 0;
    uint32_t height = 0;
    // Some pipeline of the pass writes storage resources.
    bool writes_storage = false;
};
struct EndRenderPass {};
struct SetRenderPipeline {
    std::shared_ptr<RenderPipelineObject> pipeline;
};
struct SetBindGroup {
    uint32_t index = 0;
    std::shared_ptr<BindGroupObject> group;
    std::vector<uint32_t> dynamic_offsets;
};
struct SetVertexBuffer {
    uint32_t slot = 0;
    std::shared_ptr<BufferObject> buffer;
    uint64_t offset = 0;
    uint64_t size = 0;
};
struct SetIndexBuffer {
    std::shared_ptr<BufferObject> buffer;
    IndexFormat format = IndexFormat::Uint16;
    uint64_t offset = 0;
    uint64_t size = 0;
};
struct SetViewport {
    float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct SetScissor {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};
struct SetBlendConstant {
    Color color;
};
struct Draw {
    uint32_t vertex_count = 0, instance_count = 1, first_vertex = 0, first_instance = 0;
};
struct DrawIndexed {
    uint32_t index_count = 0, instance_count = 1, first_index = 0;
    int32_t base_vertex = 0;
    uint32_t first_instance = 0;
};
struct BeginComputePass {
    std::string label;
};
struct EndComputePass {};
struct SetComputePipeline {
    std::shared_ptr<ComputePipelineObject> pipeline;
};
struct Dispatch {
    uint32_t x = 1, y = 1, z = 1;
};
struct WriteTimestamp {
    std::shared_ptr<QuerySetObject> set;
    uint32_t index = 0;
};
struct CopyBufferToBuffer {
    std::shared_ptr<BufferObject> source;
    uint64_t source_offset = 0;
    std::shared_ptr<BufferObject> destination;
    uint64_t destination_offset = 0;
    uint64_t size = 0;
};
struct TextureRegion {
    std::shared_ptr<TextureObject> texture;
    uint32_t mip_level = 0;
    Origin3d origin;
};
struct CopyTextureToTexture {
    TextureRegion source;
    TextureRegion destination;
    Extent3d size;
};
struct CopyTextureToBuffer {
    TextureRegion source;
    std::shared_ptr<BufferObject> destination;
    uint64_t offset = 0;
    uint32_t bytes_per_row = 0;
    uint32_t rows_per_image = 0;
    Extent3d size;
};
// Work of a foreign GL painter, run with the pass's framebuffer bound.
struct Paint {
    std::function<void()> paint;
};
struct ResolveQuerySet {
    std::shared_ptr<QuerySetObject> set;
    uint32_t first = 0;
    uint32_t count = 0;
    std::shared_ptr<BufferObject> destination;
    uint64_t offset = 0;
};

}  // namespace command

using Command =
    std::variant<command::BeginRenderPass, command::EndRenderPass, command::SetRenderPipeline, command::SetBindGroup,
                 command::SetVertexBuffer, command::SetIndexBuffer, command::SetViewport, command::SetScissor,
                 command::SetBlendConstant, command::Draw, command::DrawIndexed, command::BeginComputePass,
                 command::EndComputePass, command::SetComputePipeline, command::Dispatch, command::WriteTimestamp,
                 command::CopyBufferToBuffer, command::CopyTextureToTexture, command::CopyTextureToBuffer,
                 command::ResolveQuerySet, command::Paint>;

// One line naming the command and the labels it uses, for logs and errors.
std::string describe(const Command& command);

struct CommandBufferObject : Object {
    std::vector<Command> commands;
    std::vector<std::shared_ptr<BufferObject>> buffers;  // every buffer the commands use
    bool submitted = false;
};

// ---------------------------------------------------------------------------
// Backends

// A texture write from the queue, checked by the front end.
struct TextureWrite {
    const TextureObject* texture = nullptr;
    uint32_t mip_level = 0;
    Origin3d origin;
    Extent3d size;
    uint32_t bytes_per_row = 0;
    uint32_t rows_per_image = 0;
    std::span<const uint8_t> data;  // starts at the layout's offset
};

class Backend {
public:
    virtual ~Backend() = default;

    // Creation fills `native`; a backend that cannot build the object reports
    // through DeviceCore::error and clears `valid`.
    virtual void create_buffer(BufferObject& buffer, std::span<const uint8_t> contents) = 0;
    virtual void create_texture(TextureObject& texture) = 0;
    virtual void create_view(ViewObject& view) = 0;
    virtual void create_sampler(SamplerObject& sampler) = 0;
    virtual void create_render_pipeline(RenderPipelineObject& pipeline) = 0;
    virtual void create_compute_pipeline(ComputePipelineObject& pipeline) = 0;
    virtual void create_query_set(QuerySetObject& set) = 0;
    // Every creation, after the object is complete (kind as in "buffer").
    virtual void created(const Object&, std::string_view /*kind*/) {}

    virtual void write_buffer(BufferObject& buffer, uint64_t offset, std::span<const uint8_t> data) = 0;
    virtual void write_texture(const TextureWrite& write) = 0;
    virtual void submit(std::span<const CommandBufferObject* const> buffers) = 0;
    // From inside a foreign painter's run: the buffers at once, the
    // painter's framebuffer bound again after them.
    virtual void submit_inside_paint(std::span<const CommandBufferObject* const> buffers) { submit(buffers); }

    // A read mapping was requested after the work submitted so far.
    virtual void request_map(BufferObject& buffer) = 0;
    // The mapped bytes once the work before the request has finished (waiting
    // for it when asked); nothing while it has not; or the failure.
    struct MapResult {
        const uint8_t* bytes = nullptr;
        bool failed = false;
    };
    virtual MapResult finish_map(BufferObject& buffer, bool wait) = 0;
    virtual void unmap(BufferObject& buffer) = 0;
    virtual void wait_idle() = 0;
    // The queue's work only; a backend without work beside waits for all.
    virtual void wait_queue() { wait_idle(); }
    // Runs GL work now on the backend's context; false on a backend without
    // one.
    virtual bool run_native(const std::function<void()>&) { return false; }

    // Builds beside the device's thread (see Device::build_beside); a
    // backend without a second context builds at once.
    virtual bool can_build_beside() { return false; }
    virtual void build_beside(bool) {}
    virtual uint64_t build_mark() { return 0; }
    virtual bool built(uint64_t) { return true; }
    virtual void submit_beside(std::shared_ptr<const CommandBufferObject> list) {
        const CommandBufferObject* one = list.get();
        submit(std::span<const CommandBufferObject* const>(&one, 1));
    }
};

struct DeviceCore {
    AdapterInfo info;
    uint32_t features = 0;
    Limits limits;
    std::array<FormatFlags, kTextureFormatCount> formats;
    ErrorHandler handler = end_program_on_error;
    std::unique_ptr<Backend> backend;
    uint64_t next_id = 1;
    std::vector<std::weak_ptr<BufferObject>> pending_maps;

    void error(const std::string& message) const {
        if (handler) handler(message);
    }
};

struct AdapterCore {
    AdapterReport report;
    virtual ~AdapterCore() = default;
    // The backend of a new device on this adapter.
    virtual Result<std::unique_ptr<Backend>> open(DeviceCore& core) = 0;
};

// "Buffer \"Camera\"" and the like, for messages.
std::string named(std::string_view kind, const std::string& label);

// Checks a texture region and the buffer layout of a copy to or from it;
// gives the bytes the layout spans, or the problem.
Result<uint64_t> check_texel_copy(const TextureObject& texture, uint32_t mip, const Origin3d& origin,
                                  const Extent3d& size, uint32_t bytes_per_row, uint32_t rows_per_image);

}  // namespace morvek_pc::gpu::detail
