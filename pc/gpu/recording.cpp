// The recording backend.
#include "pc/gpu/recording.h"

#include <algorithm>
#include <cstring>

#include "pc/gpu/backend.h"

namespace morvek_pc::gpu::recording {

namespace {

// The storage behind a buffer object, held in its `native`. `bytes` is sized once at creation and
// never resized, so pointers into it hold as long as this object lives.
struct BufferBytes final : detail::Native {
    std::vector<uint8_t> bytes;
    uint64_t fence = 0;  // of the pending read mapping
};

// Levels one after another; within a level, layers (or slices) one after
// another, rows tightly packed.
struct TextureBytes final : detail::Native {
    std::vector<uint8_t> bytes;
    // Byte offset of each level's first texel in `bytes`, ascending. A 4x4 texture with 4-byte
    // texels and three levels has offsets 0, 64 and 80 in 84 bytes.
    std::vector<size_t> level_offsets;
    std::vector<Extent3d> level_sizes;
};

struct Timestamps final : detail::Native {
    std::vector<uint64_t> values;
};

// Halves each side per level, never below 1. Depth halves only for 3D textures, while array layers
// keep their count: 8x2 with 6 layers is 2x1x6 at level 2, but a 3D 8x2x6 is 2x1x1.
Extent3d level_size(const TextureDescriptor& d, uint32_t level) {
    const bool three_d = d.dimension == TextureDimension::D3;
    return {std::max(1u, d.size.width >> level), std::max(1u, d.size.height >> level),
            three_d ? std::max(1u, d.size.depth_or_array_layers >> level) : d.size.depth_or_array_layers};
}

// The cast is unchecked: N must be the type that the object's create function stored. The
// reference is mutable even from a const object, which lets `copy_rows` write through a const
// texture.
template <class N>
N& native(const detail::Object& object) {
    return static_cast<N&>(*object.native);
}

// Carries out commands on plain memory, synchronously inside `submit`. Copies, timestamps and
// query resolves change bytes; a render pass is only recorded, so its clear values never reach the
// texture's bytes.
class RecordingBackend final : public detail::Backend {
public:
    RecordingBackend(std::shared_ptr<Log> log, std::shared_ptr<Script> script)
        : log_(std::move(log)), script_(std::move(script)) {}

    void create_buffer(detail::BufferObject& b, std::span<const uint8_t> contents) override {
        auto n = std::make_unique<BufferBytes>();
        // Zeroes the whole buffer first, so contents shorter than the buffer leave a zero tail.
        // They must not be longer than `size`.
        n->bytes.assign(static_cast<size_t>(b.size), 0);
        std::copy(contents.begin(), contents.end(), n->bytes.begin());
        b.native = std::move(n);
    }

    void create_texture(detail::TextureObject& t) override {
        auto n = std::make_unique<TextureBytes>();
        const auto& d = t.descriptor;
        size_t total = 0;
        for (uint32_t level = 0; level < d.mip_level_count; ++level) {
            const Extent3d size = level_size(d, level);
            n->level_offsets.push_back(total);
            n->level_sizes.push_back(size);
            // The leading cast makes the whole product size_t. In 32 bits, 16384x16384 with 4
            // layers of 4-byte texels would be 2^32 and wrap to 0.
            total += size_t(size.width) * size.height * size.depth_or_array_layers * texel_bytes(d.format);
        }
        n->bytes.assign(total, 0);
        t.native = std::move(n);
    }

    // Views, samplers and pipelines get no native storage here, so `native` must not be called on
    // them.
    void create_view(detail::ViewObject&) override {}
    void create_sampler(detail::SamplerObject&) override {}
    void create_render_pipeline(detail::RenderPipelineObject&) override {}
    void create_compute_pipeline(detail::ComputePipelineObject&) override {}

    void create_query_set(detail::QuerySetObject& s) override {
        auto n = std::make_unique<Timestamps>();
        n->values.assign(s.count, 0);
        s.native = std::move(n);
    }

    void created(const detail::Object& object, std::string_view kind) override {
        log_->creations.push_back({std::string(kind), object.label});
    }

    void write_buffer(detail::BufferObject& b, uint64_t offset, std::span<const uint8_t> data) override {
        std::copy(data.begin(), data.end(), native<BufferBytes>(b).bytes.begin() + std::ptrdiff_t(offset));
        log_->writes.push_back({"buffer", b.label, offset, data.size()});
    }

    void write_texture(const detail::TextureWrite& w) override {
        copy_rows(*w.texture, w.mip_level, w.origin, w.size, w.data.data(), w.bytes_per_row, w.rows_per_image, true);
        log_->writes.push_back({"texture", w.texture->label, 0, w.data.size()});
    }

    void submit(std::span<const detail::CommandBufferObject* const> buffers) override {
        for (const auto* list : buffers) {
            // One entry per command buffer, not per call, so a submission of three buffers adds
            // three.
            auto& lines = log_->submissions.emplace_back();
            for (const auto& command : list->commands) {
                lines.push_back(detail::describe(command));
                std::visit([&](const auto& c) { run(c); }, command);
            }
        }
    }

    // Each request takes a new, higher fence number from the shared script, replacing the buffer's
    // previous one.
    void request_map(detail::BufferObject& b) override { native<BufferBytes>(b).fence = ++script_->fences; }
    MapResult finish_map(detail::BufferObject& b, bool wait) override {
        auto& n = native<BufferBytes>(b);
        // Waiting signals what it waits for.
        if (wait && n.fence > script_->signalled) script_->signalled = n.fence;
        // While fences are held, a mapping stays pending until the signalled number reaches its
        // own. With fence 3 and 2 signalled, a poll returns the empty result; a wait has already
        // raised the number to 3, which releases fences 1 and 2 as well.
        if (script_->hold_fences && n.fence > script_->signalled) return {};
        // Tested after the hold, so a mapping scripted to fail still stays pending until it is
        // signalled.
        if (script_->failing.contains(n.fence)) return {nullptr, true};
        // Points into the buffer itself, not a copy, so later writes show through the mapping.
        return {n.bytes.data() + b.map_offset};
    }
    void unmap(detail::BufferObject&) override {}
    void wait_idle() override {}

private:
    // Takes every command without an overload of its own, which then leaves just its described
    // line. A non-template overload wins on an exact match, so a command that must change bytes
    // needs one.
    template <class C>
    void run(const C&) {}

    void run(const detail::command::BeginRenderPass& c) {
        Pass pass{c.label, {}, std::nullopt};
        // An absent view or resolve target is recorded as an empty label, and an absent view as id
        // 0.
        for (const auto& colour : c.colors)
            pass.colours.push_back({colour.view ? colour.view->label : "", colour.resolve ? colour.resolve->label : "",
                                    colour.load, colour.clear_value, colour.view ? colour.view->id : 0});
        if (c.depth) pass.depth = Pass::Depth{c.depth->view ? c.depth->view->label : "", c.depth->load,
                                              c.depth->clear_value, c.depth->view ? c.depth->view->id : 0};
        log_->passes.push_back(std::move(pass));
    }

    void run(const detail::command::CopyBufferToBuffer& c) {
        const auto& from = native<BufferBytes>(*c.source).bytes;
        auto& to = native<BufferBytes>(*c.destination).bytes;
        // Source and destination may be one buffer with overlapping ranges, which memcpy does not
        // allow.
        std::memmove(to.data() + c.destination_offset, from.data() + c.source_offset, size_t(c.size));
    }

    void run(const detail::command::CopyTextureToTexture& c) {
        const auto& d = c.source.texture->descriptor;
        const uint32_t row = c.size.width * texel_bytes(d.format);
        // The whole region is read before any of it is written, so a copy within one texture may
        // overlap. Rows are packed by the source's texel size, which the destination format must
        // share.
        std::vector<uint8_t> staging(size_t(row) * c.size.height * c.size.depth_or_array_layers);
        copy_rows(*c.source.texture, c.source.mip_level, c.source.origin, c.size, staging.data(), row, c.size.height,
                  false);
        copy_rows(*c.destination.texture, c.destination.mip_level, c.destination.origin, c.size, staging.data(), row,
                  c.size.height, true);
    }

    void run(const detail::command::CopyTextureToBuffer& c) {
        auto& to = native<BufferBytes>(*c.destination).bytes;
        // Only the texels of each row are written; padding up to the stride keeps its old bytes.
        // Three 4-byte texels at a stride of 256 change 12 bytes and leave 244.
        copy_rows(*c.source.texture, c.source.mip_level, c.source.origin, c.size, to.data() + c.offset, c.bytes_per_row,
                  c.rows_per_image, false);
    }

    void run(const detail::command::WriteTimestamp& c) {
        // The script's next value, else a steady clock of one microsecond per
        // timestamp.
        auto& value = native<Timestamps>(*c.set).values[c.index];
        if (!script_->timestamps.empty()) {
            value = script_->timestamps.front();
            script_->timestamps.pop_front();
        } else {
            // Scripted values do not advance the clock: a script holding just 5 yields 5, then
            // 1000, then 2000.
            value = ++ticks_ * 1000;
        }
    }

    void run(const detail::command::ResolveQuerySet& c) {
        const auto& values = native<Timestamps>(*c.set).values;
        auto& to = native<BufferBytes>(*c.destination).bytes;
        for (uint32_t i = 0; i < c.count; ++i) {
            const uint64_t value = values[c.first + i];
            // Stored least significant byte first whatever the host's order: 1000 becomes E8 03
            // and six zero bytes.
            for (int k = 0; k < 8; ++k) to[size_t(c.offset + 8 * i + k)] = uint8_t(value >> (8 * k));
        }
    }

    // Moves rows between a texture region and linear memory laid out with
    // the given row and image strides.
    static void copy_rows(const detail::TextureObject& t, uint32_t level, const Origin3d& origin, const Extent3d& size,
                          const uint8_t* linear_in, uint32_t bytes_per_row, uint32_t rows_per_image, bool into) {
        auto& n = native<TextureBytes>(t);
        const uint32_t texel = texel_bytes(t.descriptor.format);
        const Extent3d level_extent = n.level_sizes[level];
        const size_t row = size_t(size.width) * texel;
        // One routine serves both directions. Linear memory is written only when `into` is false,
        // so the data of a texture write stays untouched.
        auto* linear = const_cast<uint8_t*>(linear_in);
        for (uint32_t z = 0; z < size.depth_or_array_layers; ++z)
            for (uint32_t y = 0; y < size.height; ++y) {
                // Layers, rows and texels are counted from the level's start. In a 4x4 level with
                // 4-byte texels, origin (1, 2, 1) lies ((1*4 + 2)*4 + 1)*4 = 100 bytes in. The
                // region must lie within the level.
                uint8_t* texels =
                    n.bytes.data() + n.level_offsets[level] +
                    ((size_t(origin.z + z) * level_extent.height + origin.y + y) * level_extent.width + origin.x) *
                        texel;
                uint8_t* memory = linear + (size_t(z) * rows_per_image + y) * bytes_per_row;
                if (into)
                    std::memcpy(texels, memory, row);
                else
                    std::memcpy(memory, texels, row);
            }
    }

    std::shared_ptr<Log> log_;
    std::shared_ptr<Script> script_;
    // Counts the unscripted timestamps of this backend alone, whereas the log and script are
    // shared.
    uint64_t ticks_ = 0;
};

class RecordingAdapter final : public detail::AdapterCore {
public:
    RecordingAdapter(std::shared_ptr<Log> log, std::shared_ptr<Script> script)
        : log_(std::move(log)), script_(std::move(script)) {}
    // Each call makes a fresh backend on the same log and script, so devices opened from one
    // adapter record into one log and draw on one fence count.
    Result<std::unique_ptr<detail::Backend>> open(detail::DeviceCore&) override {
        return std::unique_ptr<detail::Backend>(std::make_unique<RecordingBackend>(log_, script_));
    }

private:
    std::shared_ptr<Log> log_;
    std::shared_ptr<Script> script_;
};

}  // namespace

Recorder open(const AdapterReport& report) {
    auto log = std::make_shared<Log>();
    auto script = std::make_shared<Script>();
    // The adapter takes its own shares of the log and script; the moves below hand over the local
    // ones, so the caller can read the log and steer the script while devices run.
    auto adapter = std::make_shared<RecordingAdapter>(log, script);
    adapter->report = report;
    return {Adapter(std::move(adapter)), std::move(log), std::move(script)};
}

// A view of the live bytes, not a snapshot. The checked cast gives an empty span where the buffer
// has no storage of this backend.
std::span<const uint8_t> contents(const Buffer& buffer) {
    const auto* n = dynamic_cast<const BufferBytes*>(buffer.object()->native.get());
    if (!n) return {};
    return n->bytes;
}

std::span<const uint8_t> contents(const Texture& texture, uint32_t mip_level) {
    const auto* found = dynamic_cast<const TextureBytes*>(texture.object()->native.get());
    if (!found || mip_level >= found->level_offsets.size()) return {};
    const auto& n = *found;
    // A level ends where the next begins, and the last at the end of the bytes: with offsets 0, 64
    // and 80 of 84 bytes, level 1 is [64, 80) and level 2 is [80, 84).
    const size_t end = mip_level + 1 < n.level_offsets.size() ? n.level_offsets[mip_level + 1] : n.bytes.size();
    return std::span<const uint8_t>(n.bytes).subspan(n.level_offsets[mip_level], end - n.level_offsets[mip_level]);
}

}  // namespace morvek_pc::gpu::recording
