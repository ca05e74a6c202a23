// Command encoders and passes: each call is checked against the pass it
// belongs to and recorded; a refused call is reported and left out.
#include <algorithm>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/bindings.h"

namespace morvek_pc::gpu {

using detail::named;
using morvek_assets::float_text;
using morvek_assets::format;

namespace detail {

// A buffer range bound in the open pass. size is the length in bytes of that range, not of the
// whole buffer, and a null buffer means nothing is bound. The index buffer uses the same struct.
struct VertexBinding {
    std::shared_ptr<BufferObject> buffer;
    uint64_t size = 0;
};

// Everything one encoder has recorded so far, plus the state of the pass open in it. The encoder
// and its passes hold it through the same shared_ptr, so a pass appends straight to the encoder's
// command list and keeps the state alive by itself. There is one set of pass fields, hence at most
// one open pass per state.
struct EncoderState {
    std::shared_ptr<DeviceCore> core;
    std::string label;
    std::vector<Command> commands;
    // The distinct buffers named by recorded commands, handed to the command buffer by finish().
    // The list shares ownership, so a caller may drop its own handle after recording.
    std::vector<std::shared_ptr<BufferObject>> buffers;
    enum class Open : uint8_t { None, Render, Compute } open = Open::None;
    bool finished = false;

    // The open pass.
    bool dead = false;  // its beginning was refused: its calls are dropped
    // Valid as an index only once the begin command has been pushed; a refused pass pushes none,
    // so begin then points one past the last command.
    size_t begin = 0;   // index of its first command
    // These describe the attachments of the current render pass. begin_render_pass fills them in
    // after start_pass, which leaves them alone; set_pipeline and the viewport and scissor checks
    // compare against them.
    std::vector<TextureFormat> colors;
    std::optional<TextureFormat> depth;
    uint32_t samples = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<RenderPipelineObject> pipeline;
    std::shared_ptr<ComputePipelineObject> compute;
    // Slots are indexed by group number and stay null until set_bind_group accepts a group. They
    // are compared with a pipeline's layout at draw or dispatch, not when they are set.
    std::array<std::shared_ptr<BindGroupObject>, bindings::kGroups> groups;
    std::vector<VertexBinding> vertex;
    VertexBinding index;
    IndexFormat index_format = IndexFormat::Uint16;

    // Reports through the device core under the encoder's label. It changes nothing in the
    // encoder, so recording goes on after a refused call.
    void error(const std::string& message) const { core->error(format("{}: {}", named("Encoder", label), message)); }

    // Adds the buffer unless it is listed already. The search is linear over the distinct buffers
    // and compares object identity, so two handles to one buffer give one entry.
    void use(const std::shared_ptr<BufferObject>& buffer) {
        if (std::find(buffers.begin(), buffers.end(), buffer) == buffers.end()) buffers.push_back(buffer);
    }

    // Calls outside the open pass, or inside a refused one, are not recorded.
    bool in(Open kind, std::string_view call) {
        // Tested first because finish() succeeds only with no pass open: without this test a late
        // call would be reported as outside its pass instead of after finish.
        if (finished) {
            error(format("{} after finish", call));
            return false;
        }
        // end() sets open to None, so a call made through an ended pass, with no other pass begun
        // since, is reported here.
        if (open != kind) {
            error(format("{} outside its pass", call));
            return false;
        }
        // Silent on purpose of the flag: the refusal was reported when the pass began, and one
        // report per dropped call would bury it.
        return !dead;
    }
    bool outside_passes(std::string_view call) {
        if (finished) {
            error(format("{} after finish", call));
            return false;
        }
        // A refused pass counts as open too, so copies and new passes are turned away until its
        // end() has run.
        if (open != Open::None) {
            error(format("{} inside a pass", call));
            return false;
        }
        return true;
    }

    // A pass begun where none may begin: it records nothing.
    std::shared_ptr<EncoderState> detached(Open kind) const {
        // A separate state with the same core and label. The misplaced pass can be used and ended
        // without touching the encoder's own state, so a pass already open there goes on
        // recording. As dead is set, calls on the new pass are dropped without further reports.
        auto state = std::make_shared<EncoderState>();
        state->core = core;
        state->label = label;
        state->open = kind;
        state->dead = true;
        return state;
    }

    // Clears the bindings left by the previous pass, so each pass has to set its own pipeline,
    // groups and buffers. It must run before the begin command is pushed, because begin takes the
    // current command count: with 5 commands recorded, begin becomes 5, the index the next push
    // fills.
    void start_pass(Open kind, bool refused) {
        open = kind;
        dead = refused;
        begin = commands.size();
        pipeline.reset();
        compute.reset();
        groups = {};
        // One empty slot per vertex buffer the device allows. The size of this vector is the bound
        // that set_vertex_buffer tests a slot against.
        vertex.assign(core->limits.max_vertex_buffers, {});
        index = {};
    }
};

}  // namespace detail

namespace {

// Judged from the group's layout alone, whatever the shader really does: one Storage buffer entry,
// or one storage texture with an access other than ReadOnly, is enough. Other kinds of entry do
// not count.
bool writes_storage(const detail::BindGroupObject& group) {
    for (const auto& entry : group.layout->entries) {
        if (const auto* buffer = std::get_if<BufferBindingLayout>(&entry.type))
            if (buffer->type == BufferBindingType::Storage) return true;
        if (const auto* texture = std::get_if<StorageTextureBindingLayout>(&entry.type))
            if (texture->access != StorageTextureAccess::ReadOnly) return true;
    }
    return false;
}

// Two layouts created separately are interchangeable when their entries are equal. Comparing
// addresses first spares the entry comparison for the common case of one shared layout object.
bool same_layout(const detail::BindGroupLayoutObject& a, const detail::BindGroupLayoutObject& b) {
    return &a == &b || a.entries == b.entries;
}

// Whether the groups set in the pass suit a pipeline layout.
std::optional<std::string> check_groups(const detail::EncoderState& s, const detail::PipelineLayoutObject& layout) {
    // Only the groups the layout names are looked at. With a layout of two groups, 0 and 1 must be
    // set and match, while a group left in slot 2 is ignored.
    for (size_t i = 0; i < layout.groups.size(); ++i) {
        if (!s.groups[i]) return format("bind group {} is not set", i);
        if (!same_layout(*s.groups[i]->layout, *layout.groups[i]))
            return format("{} does not match the pipeline's layout for group {}",
                          named("bind group", s.groups[i]->label), i);
    }
    return std::nullopt;
}

// The part of set_bind_group that render and compute passes share; the caller has already checked
// that its pass is open and live. All checks come before the first change, so a refused group
// leaves the earlier one in its slot.
void set_bind_group(detail::EncoderState& s, uint32_t index, const BindGroup& group,
                    std::span<const uint32_t> offsets) {
    const auto& limits = s.core->limits;
    // The index has to be below both the device limit and the fixed length of the groups array,
    // otherwise the store into s.groups at the end would run outside the array.
    if (index >= std::min(limits.max_bind_groups, bindings::kGroups))
        return s.error(format("bind group index {} beyond the device's {}", index, limits.max_bind_groups));
    if (!group || !group.object()->valid) return s.error(format("{} is invalid", named("bind group", group.label())));
    const auto& g = *group.object();
    // The count must match exactly. The loop below takes one offset per dynamic entry without
    // testing for the end of the span, and relies on this.
    if (offsets.size() != g.dynamic_count)
        return s.error(format("{} takes {} dynamic offsets, {} given", named("bind group", g.label), g.dynamic_count,
                              offsets.size()));
    // Offsets are dealt out to the dynamic buffer entries in layout order, with resources[i]
    // belonging to entries[i]. If entries 1 and 3 are dynamic and the offsets are {256, 512},
    // entry 1 gets 256 and entry 3 gets 512; next moves on only for dynamic entries.
    size_t next = 0;
    for (size_t i = 0; i < g.resources.size(); ++i) {
        const auto* buffer = std::get_if<BufferBindingLayout>(&g.layout->entries[i].type);
        if (!buffer || !buffer->has_dynamic_offset) continue;
        const auto& r = g.resources[i];
        const uint32_t offset = offsets[next++];
        const uint32_t alignment = buffer->type == BufferBindingType::Uniform
                                       ? limits.min_uniform_buffer_offset_alignment
                                       : limits.min_storage_buffer_offset_alignment;
        // The dynamic offset is added to the offset fixed in the group, and the whole bound range
        // must still fit. With an alignment of 256, a 1024-byte buffer and a 256-byte range bound
        // at 0, an offset of 768 ends at exactly 1024 and passes, while 1024 would end at 1280 and
        // is refused.
        if (offset % alignment != 0 || r.offset + offset + r.size > r.buffer->size)
            return s.error(
                format("dynamic offset {} of {} is misaligned or out of range", offset, named("bind group", g.label)));
    }
    // Done after the loop above, so a group refused for its offsets adds no buffers. Resources
    // that are not buffers have a null buffer and are skipped.
    for (const auto& r : g.resources)
        if (r.buffer) s.use(r.buffer);
    // Goes back to the begin command already recorded and marks it, so that whoever runs the pass
    // knows from its start that storage is written. commands[begin] holds a BeginRenderPass here,
    // since begin_render_pass pushes it right after start_pass; std::get would throw for another
    // command. The mark stays even if the group is replaced later.
    if (s.open == detail::EncoderState::Open::Render && writes_storage(g))
        std::get<detail::command::BeginRenderPass>(s.commands[s.begin]).writes_storage = true;
    s.groups[index] = group.object();
    // The offsets are copied out of the span, which need not outlive the call.
    s.commands.push_back(detail::command::SetBindGroup{index, group.object(), {offsets.begin(), offsets.end()}});
}

std::string color_text(const Color& c) {
    return format("{} {} {} {}", float_text(c.r), float_text(c.g), float_text(c.b), float_text(c.a));
}

}  // namespace

// ---------------------------------------------------------------------------
// Render passes

RenderPass::RenderPass(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
// Moving leaves the source with a null state_. Its end() and destructor test for that, but the
// recording calls dereference state_ directly, so a moved-from pass must not be recorded into.
RenderPass::RenderPass(RenderPass&&) noexcept = default;
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
    }
    return *this;
}
RenderPass::~RenderPass() { end(); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "set_pipeline")) return;
    if (!pipeline || !pipeline.object()->valid)
        return s.error(format("{} is invalid", named("render pipeline", pipeline.label())));
    const auto& p = *pipeline.object();
    // Formats are compared as whole lists, so number and order count: a pipeline with targets {A,
    // B} is refused in a pass whose attachments are {B, A}. The depth formats are compared as
    // optionals, so a pipeline without depth does not fit a pass that has it, nor the reverse.
    std::vector<TextureFormat> formats;
    for (const auto& target : p.targets) formats.push_back(target.format);
    const std::optional<TextureFormat> depth = p.depth_stencil ? std::optional(p.depth_stencil->format) : std::nullopt;
    if (formats != s.colors || depth != s.depth)
        return s.error(format("{} does not match the attachments of the pass", named("render pipeline", p.label)));
    if (p.multisample.count != s.samples)
        return s.error(format("{} has {} samples, the pass attachments {}", named("render pipeline", p.label),
                              p.multisample.count, s.samples));
    // Reached only by a matching pipeline; after a refusal the previous one stays current and
    // later draws use it. Bind groups are not compared here but at the draw, so they may be set
    // before or after the pipeline.
    s.pipeline = pipeline.object();
    s.commands.push_back(detail::command::SetRenderPipeline{pipeline.object()});
}

void RenderPass::set_bind_group(uint32_t index, const BindGroup& group, std::span<const uint32_t> offsets) {
    if (!state_->in(detail::EncoderState::Open::Render, "set_bind_group")) return;
    gpu::set_bind_group(*state_, index, group, offsets);
}

void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset, std::optional<uint64_t> size) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "set_vertex_buffer")) return;
    // start_pass gave the vector one slot per buffer the device allows, so this keeps the store
    // below inside it.
    if (slot >= s.vertex.size()) return s.error(format("vertex buffer slot {} beyond the device's limit", slot));
    if (!buffer || !buffer.object()->valid) return s.error(format("{} is invalid", named("buffer", buffer.label())));
    const auto& b = buffer.object();
    // Without a size the binding runs to the end of the buffer: 256 bytes with offset 64 gives
    // 192. An offset past the end yields 0 instead of an unsigned wrap-around, and the range check
    // below then refuses it.
    const uint64_t length = size.value_or(offset <= b->size ? b->size - offset : 0);
    if (!(b->usage & BufferUsage::Vertex))
        return s.error(format("{} lacks the vertex usage", named("buffer", b->label)));
    // The order matters: once offset > b->size has been ruled out, b->size - offset cannot wrap.
    // Comparing length with that remainder also avoids the overflow that offset + length could
    // have.
    if (offset % 4 != 0 || offset > b->size || length > b->size - offset)
        return s.error(format("vertex range {} + {} of {} is misaligned or outside it", offset, length,
                              named("buffer", b->label)));
    s.use(b);
    // Keeps the length of the bound range for check_draw, which measures what a draw reads against
    // it.
    s.vertex[slot] = {b, length};
    s.commands.push_back(detail::command::SetVertexBuffer{slot, b, offset, length});
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat index_format, uint64_t offset,
                                  std::optional<uint64_t> size) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "set_index_buffer")) return;
    if (!buffer || !buffer.object()->valid) return s.error(format("{} is invalid", named("buffer", buffer.label())));
    const auto& b = buffer.object();
    const uint64_t length = size.value_or(offset <= b->size ? b->size - offset : 0);
    // The width of one index in bytes, which the offset must be a multiple of: an offset of 6 is
    // fine for Uint16 but not for the 4-byte format.
    const uint64_t index_bytes = index_format == IndexFormat::Uint16 ? 2 : 4;
    if (!(b->usage & BufferUsage::Index)) return s.error(format("{} lacks the index usage", named("buffer", b->label)));
    if (offset % index_bytes != 0 || offset > b->size || length > b->size - offset)
        return s.error(
            format("index range {} + {} of {} is misaligned or outside it", offset, length, named("buffer", b->label)));
    s.use(b);
    // The range and its format are stored together, because draw_indexed needs both to turn an
    // index count into bytes. Calling again with another format replaces both.
    s.index = {b, length};
    s.index_format = index_format;
    s.commands.push_back(detail::command::SetIndexBuffer{b, index_format, offset, length});
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "set_viewport")) return;
    // Written as the negation of what must hold, so that a NaN, for which each comparison is
    // false, is refused as well. In an 800 x 600 pass, x 700 with width 200 reaches 900 and is
    // refused; x 600 with width 200 ends on the edge and passes. An empty viewport is accepted.
    if (!(x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= float(s.width) &&
          y + height <= float(s.height) && min_depth >= 0 && min_depth <= max_depth && max_depth <= 1))
        return s.error(format("viewport {} {} {} {} is outside the {} x {} pass", float_text(x), float_text(y),
                              float_text(width), float_text(height), s.width, s.height));
    s.commands.push_back(detail::command::SetViewport{x, y, width, height, min_depth, max_depth});
}

void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "set_scissor_rect")) return;
    // The sums are made in 64 bits, since x = 4294967295 with width = 2 would wrap to 1 in 32 bits
    // and pass. A rectangle may touch the edge of the pass or be empty.
    if (uint64_t(x) + width > s.width || uint64_t(y) + height > s.height)
        return s.error(
            format("scissor {} {} {} {} is outside the {} x {} pass", x, y, width, height, s.width, s.height));
    s.commands.push_back(detail::command::SetScissor{x, y, width, height});
}

// Only stores the callback in its place among the commands and does not call it here. Whatever it
// captures by reference has to live until the command is run.
void RenderPass::paint(std::function<void()> painter) {
    if (!state_->in(detail::EncoderState::Open::Render, "paint")) return;
    state_->commands.push_back(detail::command::Paint{std::move(painter)});
}

void RenderPass::set_blend_constant(const Color& color) {
    if (!state_->in(detail::EncoderState::Open::Render, "set_blend_constant")) return;
    state_->commands.push_back(detail::command::SetBlendConstant{color});
}

namespace {

// What a draw needs of the pass: a pipeline, its groups and its vertex
// buffers, with every vertex (or instance) it reads inside them.
std::optional<std::string> check_draw(const detail::EncoderState& s, uint64_t vertices, uint64_t instances) {
    // The pipeline comes first, because the groups and the vertex slots are judged by its layout.
    // Callers pass vertices and instances as one past the last one read, counted from the start of
    // the binding, so the first index is already included.
    if (!s.pipeline) return std::string("no pipeline is set");
    const auto& p = *s.pipeline;
    if (auto problem = check_groups(s, *p.layout)) return problem;
    for (size_t slot = 0; slot < p.buffers.size(); ++slot) {
        const auto& layout = p.buffers[slot];
        const auto& bound = s.vertex[slot];
        // The buffer must be set even if the draw reads nothing from it, as happens with a count
        // of 0.
        if (!bound.buffer) return format("vertex buffer {} is not set", slot);
        // A buffer stepped per vertex is measured by the vertices, any other by the instances.
        const uint64_t count = layout.step_mode == VertexStepMode::Vertex ? vertices : instances;
        // The last element needs only its extent, not a full stride. With 3 vertices, a stride of
        // 20 and an extent of 12, the draw needs 2 * 20 + 12 = 52 bytes, so a 52-byte range is
        // enough where 60 would be too strict. The test for count > 0 also keeps count - 1 from
        // wrapping.
        if (count > 0 && p.element_extent[slot] > 0 &&
            (count - 1) * layout.array_stride + p.element_extent[slot] > bound.size)
            return format("{} elements read past the end of vertex buffer {} ({})", count, slot,
                          named("buffer", bound.buffer->label));
    }
    return std::nullopt;
}

}  // namespace

void RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex, uint32_t first_instance) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "draw")) return;
    // First plus count is formed in 64 bits, so a large first_vertex cannot wrap to a small total.
    // For first_vertex 6 and vertex_count 3, check_draw sees 9.
    if (auto problem = check_draw(s, uint64_t(first_vertex) + vertex_count, uint64_t(first_instance) + instance_count))
        return s.error(format("draw: {}", *problem));
    s.commands.push_back(detail::command::Draw{vertex_count, instance_count, first_vertex, first_instance});
}

void RenderPass::draw_indexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index, int32_t base_vertex,
                              uint32_t first_instance) {
    // The zero handed to check_draw as the vertex count turns off the size check for buffers
    // stepped per vertex, though each must still be set.
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "draw_indexed")) return;
    // Indexed vertices are not checked (the context reads out-of-range
    // vertices as zero); instances are.
    if (auto problem = check_draw(s, 0, uint64_t(first_instance) + instance_count))
        return s.error(format("draw_indexed: {}", *problem));
    const uint64_t index_bytes = s.index_format == IndexFormat::Uint16 ? 2 : 4;
    if (!s.index.buffer) return s.error("draw_indexed: no index buffer is set");
    // Measured against the bound range, not the whole buffer. Uint16 indices from 6 on, 36 of
    // them, need (6 + 36) * 2 = 84 bytes. base_vertex plays no part, as it shifts the vertex read
    // and not the index.
    if ((uint64_t(first_index) + index_count) * index_bytes > s.index.size)
        return s.error(format("draw_indexed: indices {} + {} run past {}", first_index, index_count,
                              named("buffer", s.index.buffer->label)));
    s.commands.push_back(
        detail::command::DrawIndexed{index_count, instance_count, first_index, base_vertex, first_instance});
}

void RenderPass::write_timestamp(const QuerySet& set, uint32_t index) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Render, "write_timestamp")) return;
    // Timestamps within a pass need a device feature of their own; CommandEncoder::write_timestamp
    // tests a different one for those between passes.
    if (!(s.core->features & Feature::TimestampQueryInsidePasses))
        return s.error("the device was not given timestamps inside passes");
    if (!set || !set.object()->valid || index >= set.object()->count)
        return s.error(format("timestamp {} is outside {}", index, named("query set", set.label())));
    s.commands.push_back(detail::command::WriteTimestamp{set.object(), index});
}

// Does nothing when the pass was moved from or no render pass is open in its state, so the
// destructor may follow an explicit end(). Until it runs, the encoder refuses copies, further
// passes and finish().
void RenderPass::end() {
    if (!state_ || state_->open != detail::EncoderState::Open::Render) return;
    auto& s = *state_;
    // A refused pass recorded no begin command, so it gets no end command either; begin and end
    // stay paired in the list.
    if (!s.dead) s.commands.push_back(detail::command::EndRenderPass{});
    s.open = detail::EncoderState::Open::None;
    s.dead = false;
}

// ---------------------------------------------------------------------------
// Compute passes

ComputePass::ComputePass(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
// As with render passes, the source is left with a null state_, on which end() returns at once.
ComputePass::ComputePass(ComputePass&&) noexcept = default;
ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
    }
    return *this;
}
ComputePass::~ComputePass() { end(); }

// Unlike its render counterpart there are no attachments to match, so validity is the one
// condition. The groups are checked at dispatch, which lets them be set in either order with the
// pipeline.
void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Compute, "set_pipeline")) return;
    if (!pipeline || !pipeline.object()->valid)
        return s.error(format("{} is invalid", named("compute pipeline", pipeline.label())));
    s.compute = pipeline.object();
    s.commands.push_back(detail::command::SetComputePipeline{pipeline.object()});
}

void ComputePass::set_bind_group(uint32_t index, const BindGroup& group, std::span<const uint32_t> offsets) {
    if (!state_->in(detail::EncoderState::Open::Compute, "set_bind_group")) return;
    gpu::set_bind_group(*state_, index, group, offsets);
}

void ComputePass::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
    auto& s = *state_;
    if (!s.in(detail::EncoderState::Open::Compute, "dispatch_workgroups")) return;
    if (!s.compute) return s.error("dispatch: no pipeline is set");
    // Uses the groups as they stand now, so a pipeline change after set_bind_group is judged by
    // the new pipeline's layout.
    if (auto problem = check_groups(s, *s.compute->layout)) return s.error(format("dispatch: {}", *problem));
    const uint32_t limit = s.core->limits.max_compute_workgroups_per_dimension;
    // Each dimension is compared by itself and the product is not limited. Zero is accepted and
    // recorded.
    if (x > limit || y > limit || z > limit)
        return s.error(format("dispatch of {} x {} x {} exceeds the device's {} per dimension", x, y, z, limit));
    s.commands.push_back(detail::command::Dispatch{x, y, z});
}

// The compute counterpart of RenderPass::end(): it closes only an open compute pass and writes the
// end command only if the begin command was written.
void ComputePass::end() {
    if (!state_ || state_->open != detail::EncoderState::Open::Compute) return;
    auto& s = *state_;
    if (!s.dead) s.commands.push_back(detail::command::EndComputePass{});
    s.open = detail::EncoderState::Open::None;
    s.dead = false;
}

// ---------------------------------------------------------------------------
// Encoders

CommandEncoder Device::create_command_encoder(std::string label) const {
    // Every encoder starts with a fresh state that shares only the device core, so encoders of one
    // device record independently of each other.
    auto state = std::make_shared<detail::EncoderState>();
    state->core = core_;
    state->label = std::move(label);
    return CommandEncoder(std::move(state));
}

CommandEncoder::CommandEncoder(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}

namespace {

std::optional<std::string> check_attachment(const detail::ViewObject& view) {
    const auto& t = view.texture->descriptor;
    if (!view.valid) return format("{} is invalid", named("view", view.label));
    if (!(t.usage & TextureUsage::RenderAttachment))
        return format("{} lacks the render-attachment usage", named("texture", t.label));
    // An attachment must name a single image to draw into: a view of several mip levels or layers,
    // or a 3D view, is turned away.
    if (view.mip_count != 1 || view.layer_count != 1 || view.dimension == TextureViewDimension::D3)
        return format("{} is not one level and one layer", named("view", view.label));
    return std::nullopt;
}

}  // namespace

// All attachments are checked and gathered into a local begin command first, and the encoder's
// state changes only at the end. A refusal halfway through therefore leaves no partial command
// behind. The caller gets a RenderPass in each case and learns of a refusal through the device's
// error report.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
    auto& s = *state_;
    if (!s.outside_passes("begin_render_pass")) return RenderPass(s.detached(detail::EncoderState::Open::Render));
    // Reports the problem, then opens the pass as dead. The caller's drawing calls are dropped
    // silently, and its end() returns the encoder to a state where other work can be recorded.
    auto refuse = [&](const std::string& problem) {
        s.error(format("{}: {}", named("render pass", d.label), problem));
        s.start_pass(detail::EncoderState::Open::Render, true);
        return RenderPass(state_);
    };
    const auto& limits = s.core->limits;
    if (d.color_attachments.size() > limits.max_color_attachments)
        return refuse(format("{} colour attachments exceed the device's limit of {}", d.color_attachments.size(),
                             limits.max_color_attachments));
    // Also guarantees that samples has a value further down, since the first attachment sets it.
    if (d.color_attachments.empty() && !d.depth_stencil_attachment) return refuse("it has no attachments");
    detail::command::BeginRenderPass begin;
    begin.label = d.label;
    std::vector<TextureFormat> colors;
    std::optional<TextureFormat> depth;
    std::optional<uint32_t> samples;
    // The first attachment sets size and sample count, and the others have to equal it. After a
    // 1280 x 720 colour view with 4 samples, a 1280 x 720 depth view with 1 sample is refused.
    auto same_size = [&](const detail::ViewObject& view) -> std::optional<std::string> {
        if (!samples) {
            samples = view.samples();
            begin.width = view.width;
            begin.height = view.height;
        } else if (*samples != view.samples() || begin.width != view.width || begin.height != view.height) {
            return format("{} differs in size or samples from the other attachments", named("view", view.label));
        }
        return std::nullopt;
    };
    for (const auto& attachment : d.color_attachments) {
        if (!attachment.view) return refuse("a colour attachment has no view");
        const auto& view = *attachment.view.object();
        if (auto problem = check_attachment(view)) return refuse(*problem);
        if (is_depth(view.format())) return refuse(format("{} is no colour format", format_name(view.format())));
        if (auto problem = same_size(view)) return refuse(*problem);
        detail::command::ColorAttachment color{attachment.view.object(), nullptr, attachment.load,
                                               attachment.clear_value, attachment.store};
        if (attachment.resolve_target) {
            const auto& resolve = *attachment.resolve_target->object();
            if (auto problem = check_attachment(resolve)) return refuse(*problem);
            // Resolving needs a multisampled source and a single-sample target of the same format
            // and size, in a format the device lists as resolvable. The table of formats is
            // indexed by the enum's numeric value. The target does not go through same_size, as
            // its sample count has to differ.
            if (view.samples() == 1 || resolve.samples() != 1 || resolve.format() != view.format() ||
                resolve.width != view.width || resolve.height != view.height ||
                !s.core->formats[size_t(view.format())].resolvable)
                return refuse(
                    format("{} cannot be resolved into {}", named("view", view.label), named("view", resolve.label)));
            color.resolve = attachment.resolve_target->object();
        }
        // Kept in attachment order, which is the order set_pipeline expects of a pipeline's
        // targets.
        colors.push_back(view.format());
        begin.colors.push_back(std::move(color));
    }
    if (d.depth_stencil_attachment) {
        const auto& a = *d.depth_stencil_attachment;
        if (!a.view) return refuse("the depth attachment has no view");
        const auto& view = *a.view.object();
        if (auto problem = check_attachment(view)) return refuse(*problem);
        if (!is_depth(view.format())) return refuse(format("{} is no depth format", format_name(view.format())));
        if (auto problem = same_size(view)) return refuse(*problem);
        depth = view.format();
        begin.depth = detail::command::DepthAttachment{a.view.object(), a.load, a.clear_value, a.store};
    }
    // start_pass has to come before the push below, so that begin is the index of this very
    // command; set_bind_group relies on that to mark it.
    s.start_pass(detail::EncoderState::Open::Render, false);
    s.colors = std::move(colors);
    s.depth = depth;
    s.samples = *samples;
    // Read out of begin before it is moved into the command list.
    s.width = begin.width;
    s.height = begin.height;
    s.commands.push_back(std::move(begin));
    return RenderPass(state_);
}

ComputePass CommandEncoder::begin_compute_pass(std::string label) {
    auto& s = *state_;
    // Begun inside another pass or after finish, it gets a detached state; the encoder's open pass
    // is not disturbed.
    if (!s.outside_passes("begin_compute_pass")) return ComputePass(s.detached(detail::EncoderState::Open::Compute));
    // A compute pass has nothing that could be refused once it is outside other passes, so it
    // never starts out dead on the encoder's own state.
    s.start_pass(detail::EncoderState::Open::Compute, false);
    s.commands.push_back(detail::command::BeginComputePass{std::move(label)});
    return ComputePass(state_);
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset, const Buffer& destination,
                                           uint64_t destination_offset, uint64_t size) {
    auto& s = *state_;
    if (!s.outside_passes("copy_buffer_to_buffer")) return;
    if (!source || !destination || !source.object()->valid || !destination.object()->valid)
        return s.error("copy_buffer_to_buffer with an invalid buffer");
    const auto& a = *source.object();
    const auto& b = *destination.object();
    if (!(a.usage & BufferUsage::CopySrc) || !(b.usage & BufferUsage::CopyDst))
        return s.error(
            format("copy from {} to {} lacks the copy usages", named("buffer", a.label), named("buffer", b.label)));
    // Offsets and size must be multiples of 4. Each range is tested as offset first, then size
    // against the remainder, so no subtraction wraps: with 64 bytes and offset 48, at most 16 can
    // be copied. A size of 0 passes.
    if (source_offset % 4 || destination_offset % 4 || size % 4 || source_offset > a.size ||
        size > a.size - source_offset || destination_offset > b.size || size > b.size - destination_offset)
        return s.error(format("copy of {} bytes from {} to {} is misaligned or out of range", size,
                              named("buffer", a.label), named("buffer", b.label)));
    // Refused even when the two ranges do not overlap. The objects are compared, so two handles to
    // the same buffer count as one.
    if (&a == &b) return s.error(format("copy within {}", named("buffer", a.label)));
    s.use(source.object());
    s.use(destination.object());
    s.commands.push_back(detail::command::CopyBufferToBuffer{source.object(), source_offset, destination.object(),
                                                             destination_offset, size});
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTexture& source, const TexelCopyTexture& destination,
                                             const Extent3d& size) {
    auto& s = *state_;
    if (!s.outside_passes("copy_texture_to_texture")) return;
    if (!source.texture || !destination.texture || !source.texture.object()->valid ||
        !destination.texture.object()->valid)
        return s.error("copy_texture_to_texture with an invalid texture");
    const auto& a = *source.texture.object();
    const auto& b = *destination.texture.object();
    // Maps an sRGB format to its plain counterpart, so that a copy between Rgba8UnormSrgb and
    // Rgba8Unorm is allowed: both hold the same bytes per texel. Rgba8 and Bgra8 remain different
    // formats.
    auto twin = [](TextureFormat f) {
        if (f == TextureFormat::Rgba8UnormSrgb) return TextureFormat::Rgba8Unorm;
        if (f == TextureFormat::Bgra8UnormSrgb) return TextureFormat::Bgra8Unorm;
        return f;
    };
    if (!(a.descriptor.usage & TextureUsage::CopySrc) || !(b.descriptor.usage & TextureUsage::CopyDst))
        return s.error(
            format("copy from {} to {} lacks the copy usages", named("texture", a.label), named("texture", b.label)));
    if (twin(a.descriptor.format) != twin(b.descriptor.format))
        return s.error(format("copy from {} to {} between different formats", named("texture", a.label),
                              named("texture", b.label)));
    // The same extent is checked against each texture at its own level and origin, as one side may
    // fit where the other does not.
    for (const auto* copy : {&source, &destination}) {
        const auto& t = *copy->texture.object();
        // There is no buffer layout here, so rows are taken as tightly packed: 100 texels of 4
        // bytes give 400.
        const uint32_t row = size.width * texel_bytes(t.descriptor.format);
        auto checked = detail::check_texel_copy(t, copy->mip_level, copy->origin, size, row, size.height);
        if (!checked) return s.error(checked.error());
    }
    s.commands.push_back(
        detail::command::CopyTextureToTexture{{source.texture.object(), source.mip_level, source.origin},
                                              {destination.texture.object(), destination.mip_level, destination.origin},
                                              size});
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTexture& source, const TexelCopyBuffer& destination,
                                            const Extent3d& size) {
    auto& s = *state_;
    if (!s.outside_passes("copy_texture_to_buffer")) return;
    if (!source.texture || !destination.buffer || !source.texture.object()->valid ||
        !destination.buffer.object()->valid)
        return s.error("copy_texture_to_buffer with an invalid texture or buffer");
    const auto& t = *source.texture.object();
    const auto& b = *destination.buffer.object();
    const auto& layout = destination.layout;
    if (!(t.descriptor.usage & TextureUsage::CopySrc) || !(b.usage & BufferUsage::CopyDst))
        return s.error(
            format("copy from {} to {} lacks the copy usages", named("texture", t.label), named("buffer", b.label)));
    const uint32_t texel = texel_bytes(t.descriptor.format);
    // A missing value counts as 0, which the check below refuses as soon as there are rows to
    // copy. A missing rows_per_image means the images follow one another without spare rows.
    const uint32_t bytes_per_row = layout.bytes_per_row.value_or(0);
    const uint32_t rows_per_image = layout.rows_per_image.value_or(size.height);
    if (bytes_per_row % kCopyRowAlignment != 0 || (bytes_per_row == 0 && size.height * size.depth_or_array_layers > 0))
        return s.error(format("copy to {}: {} bytes per row are not a positive multiple of {}",
                              named("buffer", b.label), bytes_per_row, kCopyRowAlignment));
    // The data must start on a texel boundary, so for a 4-byte format an offset of 8 passes and 6
    // does not.
    if (layout.offset % texel != 0)
        return s.error(format("copy to {}: offset {} is not whole texels", named("buffer", b.label), layout.offset));
    // On success this yields the number of bytes the copy spans in the buffer, given the row pitch
    // and image height; on failure, the message to report.
    auto span = detail::check_texel_copy(t, source.mip_level, source.origin, size, bytes_per_row, rows_per_image);
    if (!span) return s.error(span.error());
    // offset is compared with the size first, so the remainder cannot wrap. A 1000-byte span at
    // offset 256 needs a buffer of at least 1256 bytes.
    if (layout.offset > b.size || *span > b.size - layout.offset)
        return s.error(
            format("copy of {} bytes at offset {} runs past {}", *span, layout.offset, named("buffer", b.label)));
    // Only the buffer goes on the list; the texture is held by the command's own pointer.
    s.use(destination.buffer.object());
    s.commands.push_back(
        detail::command::CopyTextureToBuffer{{source.texture.object(), source.mip_level, source.origin},
                                             destination.buffer.object(),
                                             layout.offset,
                                             bytes_per_row,
                                             rows_per_image,
                                             size});
}

void CommandEncoder::write_timestamp(const QuerySet& set, uint32_t index) {
    auto& s = *state_;
    if (!s.outside_passes("write_timestamp")) return;
    // This is the feature for timestamps between passes. A device may have it without the one
    // RenderPass::write_timestamp asks for.
    if (!(s.core->features & Feature::TimestampQueryInsideEncoders))
        return s.error("the device was not given timestamps inside encoders");
    if (!set || !set.object()->valid || index >= set.object()->count)
        return s.error(format("timestamp {} is outside {}", index, named("query set", set.label())));
    s.commands.push_back(detail::command::WriteTimestamp{set.object(), index});
}

void CommandEncoder::resolve_query_set(const QuerySet& set, uint32_t first, uint32_t count, const Buffer& destination,
                                       uint64_t destination_offset) {
    auto& s = *state_;
    if (!s.outside_passes("resolve_query_set")) return;
    if (!set || !set.object()->valid || !destination || !destination.object()->valid)
        return s.error("resolve_query_set with an invalid query set or buffer");
    const auto& b = *destination.object();
    if (!(b.usage & BufferUsage::QueryResolve))
        return s.error(format("{} lacks the query-resolve usage", named("buffer", b.label)));
    // Each query result takes 8 bytes, so 4 queries need 32 from the offset on. first + count and
    // count * 8 are worked out in 64 bits, so large values cannot wrap past the limits.
    if (uint64_t(first) + count > set.object()->count || destination_offset % kQueryResolveAlignment != 0 ||
        destination_offset > b.size || uint64_t(count) * 8 > b.size - destination_offset)
        return s.error(format("resolving queries {} + {} of {} into {} at {} is out of range", first, count,
                              named("query set", set.label()), named("buffer", b.label), destination_offset));
    s.use(destination.object());
    s.commands.push_back(
        detail::command::ResolveQuerySet{set.object(), first, count, destination.object(), destination_offset});
}

// Turns the recording into a command buffer. Calls refused earlier are simply absent from it; they
// are not looked at here and do not make the result invalid.
CommandBuffer CommandEncoder::finish() {
    auto& s = *state_;
    auto buffer = std::make_shared<detail::CommandBufferObject>();
    buffer->device = s.core;
    buffer->id = s.core->next_id++;
    buffer->label = s.label;
    // Either mistake still gives the caller a command buffer object, with its own id and label,
    // but marked invalid and without commands. With a pass open, finished stays false and the
    // commands remain, so the encoder can be finished properly after the pass has ended.
    if (s.finished || s.open != detail::EncoderState::Open::None) {
        s.error(s.finished ? "finished twice" : "finished with a pass open");
        buffer->valid = false;
        return CommandBuffer(buffer);
    }
    // From here on in() and outside_passes() refuse further calls, which matters because the next
    // two lines move the recorded lists out of the state.
    s.finished = true;
    buffer->commands = std::move(s.commands);
    buffer->buffers = std::move(s.buffers);
    return CommandBuffer(buffer);
}

// ---------------------------------------------------------------------------
// Descriptions

namespace detail {

// Gives one line of text per command, for instance "draw 3 1 0 0" for 3 vertices and 1 instance.
// It is a summary: dynamic offsets, buffer ranges and the viewport's depth range are left out.
std::string describe(const Command& command) {
    // The branches are chosen at compile time for each command type. The last else stands for
    // ResolveQuerySet, so a new command type needs a branch of its own above it; otherwise it
    // lands there and fails to compile unless it happens to have the same fields.
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            using namespace detail::command;
            if constexpr (std::is_same_v<T, BeginRenderPass>)
                return format("begin render pass \"{}\"", c.label);
            else if constexpr (std::is_same_v<T, EndRenderPass>)
                return "end render pass";
            else if constexpr (std::is_same_v<T, SetRenderPipeline>)
                return format("set pipeline \"{}\"", c.pipeline->label);
            else if constexpr (std::is_same_v<T, SetBindGroup>)
                return format("set bind group {} \"{}\"", c.index, c.group->label);
            else if constexpr (std::is_same_v<T, SetVertexBuffer>)
                return format("set vertex buffer {} \"{}\"", c.slot, c.buffer->label);
            else if constexpr (std::is_same_v<T, SetIndexBuffer>)
                return format("set index buffer \"{}\"", c.buffer->label);
            else if constexpr (std::is_same_v<T, SetViewport>)
                return format("set viewport {} {} {} {}", float_text(c.x), float_text(c.y), float_text(c.width),
                              float_text(c.height));
            else if constexpr (std::is_same_v<T, SetScissor>)
                return format("set scissor {} {} {} {}", c.x, c.y, c.width, c.height);
            else if constexpr (std::is_same_v<T, SetBlendConstant>)
                return format("set blend constant {}", color_text(c.color));
            else if constexpr (std::is_same_v<T, Draw>)
                return format("draw {} {} {} {}", c.vertex_count, c.instance_count, c.first_vertex, c.first_instance);
            else if constexpr (std::is_same_v<T, DrawIndexed>)
                return format("draw indexed {} {} {} {} {}", c.index_count, c.instance_count, c.first_index,
                              c.base_vertex, c.first_instance);
            else if constexpr (std::is_same_v<T, BeginComputePass>)
                return format("begin compute pass \"{}\"", c.label);
            else if constexpr (std::is_same_v<T, EndComputePass>)
                return "end compute pass";
            else if constexpr (std::is_same_v<T, SetComputePipeline>)
                return format("set pipeline \"{}\"", c.pipeline->label);
            else if constexpr (std::is_same_v<T, Dispatch>)
                return format("dispatch {} {} {}", c.x, c.y, c.z);
            else if constexpr (std::is_same_v<T, WriteTimestamp>)
                return format("write timestamp \"{}\" {}", c.set->label, c.index);
            else if constexpr (std::is_same_v<T, CopyBufferToBuffer>)
                return format("copy buffer \"{}\" to buffer \"{}\" {} bytes", c.source->label, c.destination->label,
                              c.size);
            else if constexpr (std::is_same_v<T, CopyTextureToTexture>)
                return format("copy texture \"{}\" to texture \"{}\"", c.source.texture->label,
                              c.destination.texture->label);
            else if constexpr (std::is_same_v<T, CopyTextureToBuffer>)
                return format("copy texture \"{}\" to buffer \"{}\" {} bytes per row", c.source.texture->label,
                              c.destination->label, c.bytes_per_row);
            else if constexpr (std::is_same_v<T, Paint>)
                return "paint";
            else
                return format("resolve query set \"{}\" {} {} to buffer \"{}\"", c.set->label, c.first, c.count,
                              c.destination->label);
        },
        command);
}

}  // namespace detail

}  // namespace morvek_pc::gpu
