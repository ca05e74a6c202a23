// The front end of the GPU layer: adapters, devices, object creation and the
// queue, each call checked against the device's limits and formats before
// the backend sees it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/bindings.h"
#include "pc/gpu/paint.h"

namespace morvek_pc::gpu {

using morvek_assets::format;

namespace detail {

// Members are destroyed in reverse order of declaration, so `native` goes while `device` still
// holds the core and the backend in it.
Object::~Object() = default;

std::string named(std::string_view kind, const std::string& label) { return format("{} \"{}\"", kind, label); }

// A linear scan that gives null for a binding the layout does not have. The pointer leads into
// `entries` and lasts as long as the layout object does.
const BindGroupLayoutEntry* BindGroupLayoutObject::find(uint32_t binding) const {
    for (const auto& entry : entries)
        if (entry.binding == binding) return &entry;
    return nullptr;
}

}  // namespace detail

using detail::named;

// The handler a device starts with. Under it a refused call does not return to its caller; the
// paths that hand back an invalid object or call a callback with false matter once another handler
// is set.
void end_program_on_error(const std::string& message) {
    std::fprintf(stderr, "GPU error: %s\n", message.c_str());
    // Flushed by hand, because _Exit runs no exit handlers and need not flush open streams.
    std::fflush(stderr);
    // Ends at once: the call may come from inside the driver.
    std::_Exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------------------
// Handles

template <class O>
const std::string& Handle<O>::label() const {
    // One shared empty string, so that an empty handle can still return a reference.
    static const std::string none;
    return object_ ? object_->label : none;
}

// False for an empty handle as well as for an object whose creation was refused, so one test
// covers both before use.
template <class O>
bool Handle<O>::valid() const {
    return object_ && object_->valid;
}

// The member templates of Handle are defined in this source file, so other translation units link
// against these instantiations. A new kind of object needs its line here too.
template class Handle<detail::BufferObject>;
template class Handle<detail::TextureObject>;
template class Handle<detail::ViewObject>;
template class Handle<detail::SamplerObject>;
template class Handle<detail::BindGroupLayoutObject>;
template class Handle<detail::BindGroupObject>;
template class Handle<detail::PipelineLayoutObject>;
template class Handle<detail::ShaderModuleObject>;
template class Handle<detail::RenderPipelineObject>;
template class Handle<detail::ComputePipelineObject>;
template class Handle<detail::QuerySetObject>;
template class Handle<detail::CommandBufferObject>;

// These getters read straight through the object, so the handle must not be empty. A refused
// buffer still answers with the size and usage that were asked for.
uint64_t Buffer::size() const { return object_->size; }
uint32_t Buffer::usage() const { return object_->usage; }
MapState Buffer::map_state() const { return object_->map_state; }

// Gives the mapped range, not the whole buffer, and an empty span until poll has completed the
// mapping. A span taken earlier must not be used after unmap, which ends the mapping behind it.
std::span<const uint8_t> Buffer::mapped() const {
    if (object_->map_state != MapState::Mapped || !object_->mapped) return {};
    return {object_->mapped, static_cast<size_t>(object_->map_size)};
}

// Starts a read mapping that completes later, in Device::poll, which then calls `done` with true
// or false. A refused request reports its error and calls `done(false)` before this returns.
// Without a size the range runs to the end of the buffer: offset 64 in 256 bytes maps 192.
void Buffer::map_read(uint64_t offset, std::optional<uint64_t> size, MapCallback done) {
    auto& b = *object_;
    auto& core = *b.device;
    // An offset past the end gives length 0 rather than a wrapped difference; the range check
    // below then refuses the offset itself.
    const uint64_t length = size.value_or(offset <= b.size ? b.size - offset : 0);
    auto refuse = [&](const std::string& message) {
        core.error(message);
        if (done) done(false);
    };
    if (!b.valid) return refuse(format("{} is invalid", named("Buffer", b.label)));
    if (!(b.usage & BufferUsage::MapRead))
        return refuse(format("{} cannot be mapped: it lacks the map-read usage", named("Buffer", b.label)));
    // One mapping at a time: the object has room for a single range and a single callback.
    if (b.map_state != MapState::Unmapped)
        return refuse(format("{} is already mapped or being mapped", named("Buffer", b.label)));
    // The length is compared with what is left after the offset, as the sum of both could wrap. In
    // a buffer of 24 bytes offset 8 with length 12 passes, since 12 is at most 16; offset 4 fails,
    // as it is no multiple of 8.
    if (offset % 8 != 0 || length % 4 != 0 || offset > b.size || length > b.size - offset)
        return refuse(format("{}: map range {} + {} is misaligned or outside its {} bytes",
                             named("Buffer", b.label), offset, length, b.size));
    // request_map receives nothing but the buffer, so the state and the range have to stand in it
    // before the call.
    b.map_state = MapState::Pending;
    b.map_offset = offset;
    b.map_size = length;
    b.on_map = std::move(done);
    core.backend->request_map(b);
    // The list holds weak pointers, so a pending mapping does not keep its buffer alive. If the
    // last handle goes first, poll drops the entry and the callback is not run.
    core.pending_maps.push_back(object_);
}

// Ends a mapping or gives up one that is still pending; on an unmapped buffer it does nothing. The
// entry in `pending_maps` stays until the next poll, which sees the changed state and removes it.
void Buffer::unmap() {
    auto& b = *object_;
    if (b.map_state == MapState::Unmapped) return;
    // Noted before the state is overwritten, because it decides whether the callback still has to
    // hear of a failure.
    const bool pending = b.map_state == MapState::Pending;
    b.device->backend->unmap(b);
    b.map_state = MapState::Unmapped;
    b.mapped = nullptr;
    // A mapping given up before it completed has failed.
    if (auto done = std::exchange(b.on_map, nullptr); done && pending) done(false);
}

const TextureDescriptor& Texture::descriptor() const { return object_->descriptor; }
// The view shares ownership of its texture, so this handle works even when the caller has let go
// of its own.
Texture TextureView::texture() const { return Texture(object_->texture); }
TextureViewDimension TextureView::dimension() const { return object_->dimension; }
uint32_t TextureView::base_mip_level() const { return object_->base_mip; }
uint32_t TextureView::mip_level_count() const { return object_->mip_count; }
uint32_t TextureView::base_array_layer() const { return object_->base_layer; }
uint32_t TextureView::array_layer_count() const { return object_->layer_count; }
uint32_t QuerySet::count() const { return object_->count; }

// ---------------------------------------------------------------------------
// Adapter

const AdapterReport& Adapter::report() const { return core_->report; }

// The table is indexed by the enum's value, so its order has to follow TextureFormat.
const FormatFlags& Adapter::format_flags(TextureFormat format) const {
    return core_->report.formats[static_cast<size_t>(format)];
}

// Compares the request with the adapter's report, then builds the core that the device and all its
// objects share. The device receives the features and limits that were asked for, not all the
// adapter has, so later checks hold a program to its own request.
Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
    const auto& report = core_->report;
    // The requested bits that the adapter does not offer: asking for 5 where 1 is offered leaves
    // 4, which the message prints in hexadecimal.
    const uint32_t missing = descriptor.required_features & ~report.features;
    if (missing) return morvek_assets::fail(format("The adapter lacks requested features (bits {:x})", missing));
    if (auto shortfall = report.limits.shortfall(descriptor.required_limits)) return morvek_assets::fail(*shortfall);
    auto core = std::make_shared<detail::DeviceCore>();
    core->info = report.info;
    core->features = descriptor.required_features;
    core->limits = descriptor.required_limits;
    core->formats = report.formats;
    // Opened last, as the backend is handed the core and finds info, features, limits and formats
    // already filled in. When opening fails, the half-built core is released and the error passed
    // on.
    core->backend = MORVEK_TRY(core_->open(*core));
    return Device(std::move(core));
}

// ---------------------------------------------------------------------------
// Device

namespace {

// The common start of every creation. It runs before the checks, so a refused object also has its
// device, its label for messages and an id; ids are therefore used up by refusals too.
template <class O>
std::shared_ptr<O> make_object(const std::shared_ptr<detail::DeviceCore>& core, std::string label) {
    auto object = std::make_shared<O>();
    object->device = core;
    object->id = core->next_id++;
    object->label = std::move(label);
    return object;
}

// Reports a refused creation and marks the object unusable.
template <class O>
std::shared_ptr<O> refuse(const std::shared_ptr<O>& object, const std::string& message) {
    // Marked before the handler is called. If the handler returns, the caller still gets a
    // non-empty handle, and its `valid()` says that the object cannot be used.
    object->valid = false;
    object->device->error(message);
    return object;
}

// The formats accepted for storage textures. Both create_texture and create_bind_group_layout ask
// here, so a format added to this list passes in both places at once.
bool storage_format(TextureFormat format) {
    switch (format) {
        case TextureFormat::R32Float:
        case TextureFormat::Rg32Float:
        case TextureFormat::R32Uint:
        case TextureFormat::Rgba8Unorm:
        case TextureFormat::Rgba16Float:
        case TextureFormat::Rgba32Uint: return true;
        default: return false;
    }
}

// The number of levels in a full mip chain, found by halving the largest side, rounded down, until
// it is 1. A size of 256 x 64 gives 9 levels; 100 goes 50, 25, 12, 6, 3, 1 and gives 7.
uint32_t max_mips(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t largest = std::max({width, height, depth});
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// "main" names a text that defines its own main (the stage text adds no wrapper).
bool is_identifier(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // A digit counts only after the first character: "vs_main" and "_a1" pass, "1st" and "a-b"
        // do not. The plain range comparisons keep the result independent of the locale.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Bindings of one layout counted per stage, as the per-stage limits count them.
struct StageCounts {
    // Indexed by stage: 0 vertex, 1 fragment, 2 compute. The visibility bits in `add` and the
    // names in `excess` use the same order, so the three have to change together.
    std::array<uint32_t, 3> uniform{}, storage{}, sampled{}, samplers{}, storage_textures{};
    uint32_t dynamic_uniform = 0, dynamic_storage = 0;

    // Counts an entry once in each stage that sees it: a uniform buffer with visibility 3 adds one
    // to the vertex and one to the fragment count.
    void add(const BindGroupLayoutEntry& entry) {
        for (uint32_t stage = 0; stage < 3; ++stage) {
            if (!(entry.visibility & (1u << stage))) continue;
            std::visit(
                [&](const auto& type) {
                    using T = std::decay_t<decltype(type)>;
                    // Every buffer type other than Uniform counts as storage.
                    if constexpr (std::is_same_v<T, BufferBindingLayout>)
                        (type.type == BufferBindingType::Uniform ? uniform : storage)[stage]++;
                    else if constexpr (std::is_same_v<T, TextureBindingLayout>)
                        sampled[stage]++;
                    else if constexpr (std::is_same_v<T, SamplerBindingLayout>)
                        samplers[stage]++;
                    else
                        storage_textures[stage]++;
                },
                entry.type);
        }
        // Outside the stage loop, because the limits on dynamic offsets hold for a whole pipeline
        // layout. A dynamic buffer seen by two stages counts once here.
        if (const auto* buffer = std::get_if<BufferBindingLayout>(&entry.type); buffer && buffer->has_dynamic_offset)
            (buffer->type == BufferBindingType::Uniform ? dynamic_uniform : dynamic_storage)++;
    }

    // The first per-stage or per-layout limit these counts exceed.
    std::optional<std::string> excess(const Limits& limits) const {
        static constexpr std::array<std::string_view, 3> kStages{"vertex", "fragment", "compute"};
        for (size_t stage = 0; stage < 3; ++stage) {
            const std::array<std::tuple<uint32_t, uint32_t, std::string_view>, 5> checks{{
                {uniform[stage], limits.max_uniform_buffers_per_shader_stage, "uniform buffers"},
                {storage[stage], limits.max_storage_buffers_per_shader_stage, "storage buffers"},
                {sampled[stage], limits.max_sampled_textures_per_shader_stage, "sampled textures"},
                {samplers[stage], limits.max_samplers_per_shader_stage, "samplers"},
                {storage_textures[stage], limits.max_storage_textures_per_shader_stage, "storage textures"},
            }};
            // A count equal to its limit passes. The first excess ends the search, so the message
            // names one problem: vertex before fragment before compute, and the dynamic buffers
            // after all stages.
            for (const auto& [count, limit, what] : checks)
                if (count > limit)
                    return format("{} {} in the {} stage exceed the device's limit of {}", count, what, kStages[stage],
                                  limit);
        }
        if (dynamic_uniform > limits.max_dynamic_uniform_buffers_per_pipeline_layout)
            return format("{} dynamic uniform buffers exceed the device's limit of {}", dynamic_uniform,
                          limits.max_dynamic_uniform_buffers_per_pipeline_layout);
        if (dynamic_storage > limits.max_dynamic_storage_buffers_per_pipeline_layout)
            return format("{} dynamic storage buffers exceed the device's limit of {}", dynamic_storage,
                          limits.max_dynamic_storage_buffers_per_pipeline_layout);
        return std::nullopt;
    }

    // Adds up layouts that are used together. Two groups with 8 sampled textures each in the
    // fragment stage count as 16 there, which can exceed a limit that each of them met alone.
    void merge(const StageCounts& other) {
        for (size_t s = 0; s < 3; ++s) {
            uniform[s] += other.uniform[s];
            storage[s] += other.storage[s];
            sampled[s] += other.sampled[s];
            samplers[s] += other.samplers[s];
            storage_textures[s] += other.storage_textures[s];
        }
        dynamic_uniform += other.dynamic_uniform;
        dynamic_storage += other.dynamic_storage;
    }
};

// Needs nothing but the entries, so it serves a layout still being checked as well as finished
// ones that are combined into a pipeline layout.
StageCounts count_stages(const detail::BindGroupLayoutObject& layout) {
    StageCounts counts;
    for (const auto& entry : layout.entries) counts.add(entry);
    return counts;
}

// Decides whether a format can be read as the sample type a layout declares. Float also needs the
// device's filterable flag, so a colour format without it has to be declared UnfilterableFloat
// instead.
bool sample_type_accepts(TextureSampleType type, TextureFormat format, const FormatFlags& flags) {
    switch (type) {
        case TextureSampleType::Float: return !is_integer(format) && !is_depth(format) && flags.filterable;
        // Depth reads as an unfilterable float too, texel by texel or through a
        // sampler without comparison.
        case TextureSampleType::UnfilterableFloat: return !is_integer(format);
        case TextureSampleType::Depth: return is_depth(format);
        // The unsigned formats are listed one by one; a new one is not accepted until it is added
        // here.
        case TextureSampleType::Uint:
            return format == TextureFormat::R16Uint || format == TextureFormat::R32Uint ||
                   format == TextureFormat::Rgba32Uint;
        case TextureSampleType::Sint: return false;
    }
    return false;
}

}  // namespace

// What request_device stored in the core: the granted features and limits, which can be lower than
// those in the adapter's report.
const AdapterInfo& Device::info() const { return core_->info; }
uint32_t Device::features() const { return core_->features; }
const Limits& Device::limits() const { return core_->limits; }
const FormatFlags& Device::format_flags(TextureFormat format) const {
    return core_->formats[static_cast<size_t>(format)];
}
// Changes the shared core, so the new handler serves each copy of this device and the objects made
// from it. An empty handler silences the errors; refused calls are still refused.
void Device::set_error_handler(ErrorHandler handler) const { core_->handler = std::move(handler); }

// Shows the order the creation functions follow: make the object, check the request against the
// core, let the backend build it, then announce it. A refusal returns in between, so the backend
// does not see the object.
Buffer Device::create_buffer(const BufferDescriptor& d, std::span<const uint8_t> contents) const {
    auto buffer = make_object<detail::BufferObject>(core_, d.label);
    buffer->size = d.size;
    buffer->usage = d.usage;
    const std::string name = named("Buffer", d.label);
    if (d.size > core_->limits.max_buffer_size)
        return Buffer(refuse(buffer, format("{} of {} bytes exceeds the device's limit of {}", name, d.size,
                                            core_->limits.max_buffer_size)));
    if (d.usage == 0) return Buffer(refuse(buffer, format("{} has no usage", name)));
    // Masking out the two permitted bits leaves whatever else was asked for. MapRead with CopyDst
    // leaves nothing and passes; MapRead with Uniform leaves the uniform bit and is refused.
    if ((d.usage & BufferUsage::MapRead) && (d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst)))
        return Buffer(refuse(buffer, format("{}: a map-read buffer may only be a copy destination besides", name)));
    // Contents shorter than the buffer are accepted, and so are none at all.
    if (contents.size() > d.size)
        return Buffer(
            refuse(buffer, format("{}: {} bytes of contents exceed its size {}", name, contents.size(), d.size)));
    core_->backend->create_buffer(*buffer, contents);
    core_->backend->created(*buffer, "buffer");
    return Buffer(buffer);
}

Texture Device::create_texture(const TextureDescriptor& d) const {
    auto texture = make_object<detail::TextureObject>(core_, d.label);
    texture->descriptor = d;
    const std::string name = named("Texture", d.label);
    const auto& limits = core_->limits;
    const auto& flags = format_flags(d.format);
    const bool three_d = d.dimension == TextureDimension::D3;
    // The third size means two things: the depth of a 3-D texture, bounded like its width and
    // height, or the layer count of any other, which has a limit of its own.
    const uint32_t max_side = three_d ? limits.max_texture_dimension_3d : limits.max_texture_dimension_2d;
    // Layers do not shrink from level to level, so they must not lengthen the mip chain. An array
    // of 256 layers of 64 x 64 may have 7 levels; a 3-D texture of 64 x 64 x 256 may have 9.
    const uint32_t depth = three_d ? d.size.depth_or_array_layers : 1;
    if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0)
        return Texture(refuse(texture, format("{} has an empty size", name)));
    if (d.size.width > max_side || d.size.height > max_side || (three_d && depth > max_side) ||
        (!three_d && d.size.depth_or_array_layers > limits.max_texture_array_layers))
        return Texture(refuse(texture, format("{} of {} x {} x {} exceeds the device's texture limits", name,
                                              d.size.width, d.size.height, d.size.depth_or_array_layers)));
    if (d.usage == 0) return Texture(refuse(texture, format("{} has no usage", name)));
    if (d.mip_level_count == 0 || d.mip_level_count > max_mips(d.size.width, d.size.height, depth))
        return Texture(refuse(texture, format("{}: {} mip levels do not fit its size", name, d.mip_level_count)));
    if (!flags.allows_samples(d.sample_count))
        return Texture(refuse(
            texture, format("{}: {} samples are not supported for {}", name, d.sample_count, format_name(d.format))));
    // With one level and one layer ensured here, the default view of a multisampled texture comes
    // out as D2, the one dimension create_view accepts for it.
    if (d.sample_count > 1 && (three_d || d.mip_level_count != 1 || d.size.depth_or_array_layers != 1 ||
                               !(d.usage & TextureUsage::RenderAttachment) || (d.usage & TextureUsage::StorageBinding)))
        return Texture(refuse(texture, format("{}: a multisampled texture is one 2-D render attachment level", name)));
    // A 3-D texture is refused as a render attachment even when its format could be rendered to.
    if ((d.usage & TextureUsage::RenderAttachment) && (!flags.renderable || three_d))
        return Texture(refuse(texture, format("{}: {} cannot be rendered to", name, format_name(d.format))));
    if ((d.usage & TextureUsage::StorageBinding) && !storage_format(d.format))
        return Texture(refuse(texture, format("{}: {} cannot be a storage texture", name, format_name(d.format))));
    core_->backend->create_texture(*texture);
    core_->backend->created(*texture, "texture");
    return Texture(texture);
}

// Fills in what the descriptor leaves open from the texture, then checks the result as a whole.
// For a 2-D texture with 6 layers and 4 levels an empty descriptor gives a D2Array view of all of
// them; a base level of 1 leaves 3 levels. An unlabelled view takes over the texture's label.
TextureView Texture::create_view(const TextureViewDescriptor& d) const {
    const auto& core = object_->device;
    auto view = make_object<detail::ViewObject>(core, d.label.empty() ? object_->label : d.label);
    view->texture = object_;
    const auto& t = object_->descriptor;
    const uint32_t layers = object_->layers();
    const bool three_d = t.dimension == TextureDimension::D3;
    // The default follows the layer count of the whole texture, not the range asked for. To see a
    // single layer of an array as D2, the descriptor has to name that dimension.
    view->dimension = d.dimension.value_or(three_d       ? TextureViewDimension::D3
                                           : layers == 1 ? TextureViewDimension::D2
                                                         : TextureViewDimension::D2Array);
    view->base_mip = d.base_mip_level;
    // A base level past the last one gives a count of 0 instead of a wrapped difference, and the
    // check below refuses 0.
    view->mip_count =
        d.mip_level_count.value_or(t.mip_level_count > d.base_mip_level ? t.mip_level_count - d.base_mip_level : 0);
    view->base_layer = d.base_array_layer;
    // A D2 view takes one layer unless told otherwise, so base layer 3 shows layer 3 alone. Other
    // dimensions take the layers from the base to the end, or 0, again to be refused, when the
    // base is outside.
    view->layer_count = d.array_layer_count.value_or(
        view->dimension == TextureViewDimension::D2 ? 1
                                                    : (layers > d.base_array_layer ? layers - d.base_array_layer : 0));
    // The base level is not checked yet at this point, and shifting a 32-bit value by 32 or more
    // is undefined, hence the cap at 31. A side of 100 at level 3 gives 12; no side falls below 1.
    view->width = std::max(1u, t.size.width >> std::min(view->base_mip, 31u));
    view->height = std::max(1u, t.size.height >> std::min(view->base_mip, 31u));
    const std::string name = named("Texture view", view->label);
    // Comes before the range checks, whose messages would otherwise blame the view for a fault of
    // its texture.
    if (!object_->valid)
        return TextureView(refuse(view, morvek_assets::format("{} is invalid", named("Texture", object_->label))));
    if (view->mip_count == 0 || view->base_mip + view->mip_count > t.mip_level_count)
        return TextureView(refuse(view, morvek_assets::format("{}: mip levels {} + {} outside the texture's {}", name,
                                                              view->base_mip, view->mip_count, t.mip_level_count)));
    if (view->layer_count == 0 || view->base_layer + view->layer_count > layers)
        return TextureView(refuse(view, morvek_assets::format("{}: layers {} + {} outside the texture's {}", name,
                                                              view->base_layer, view->layer_count, layers)));
    // Both sides of the first comparison are booleans: a D3 view fits a 3-D texture and no other,
    // and a 3-D texture takes no other view.
    if ((view->dimension == TextureViewDimension::D3) != three_d ||
        (view->dimension == TextureViewDimension::D2 && view->layer_count != 1) ||
        (t.sample_count > 1 && view->dimension != TextureViewDimension::D2))
        return TextureView(
            refuse(view, morvek_assets::format("{}: the view dimension does not suit the texture", name)));
    core->backend->create_view(*view);
    core->backend->created(*view, "view");
    return TextureView(view);
}

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    auto sampler = make_object<detail::SamplerObject>(core_, d.label);
    sampler->descriptor = d;
    const std::string name = named("Sampler", d.label);
    // Written as negated comparisons so that a NaN is refused as well: any comparison with NaN is
    // false, and a test such as `lod_min_clamp < 0` would let it through.
    if (!(d.lod_min_clamp >= 0.0f) || !(d.lod_max_clamp >= d.lod_min_clamp))
        return Sampler(refuse(sampler, format("{}: invalid level-of-detail clamp", name)));
    // A clamp of 1 goes with any filters, 0 is refused, and anything above 1 needs all three
    // filters to be linear.
    if (d.anisotropy_clamp == 0 ||
        (d.anisotropy_clamp > 1 && (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
                                    d.mipmap_filter != FilterMode::Linear)))
        return Sampler(refuse(sampler, format("{}: anisotropy needs linear filters", name)));
    core_->backend->create_sampler(*sampler);
    core_->backend->created(*sampler, "sampler");
    return Sampler(sampler);
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
    auto layout = make_object<detail::BindGroupLayoutObject>(core_, d.label);
    layout->entries = d.entries;
    // Sorting puts equal bindings side by side, so the check for duplicates looks back by one
    // entry: 3, 0, 3 becomes 0, 3, 3. Bind groups later store their resources in this order as
    // well.
    std::sort(layout->entries.begin(), layout->entries.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    const std::string name = named("Bind group layout", d.label);
    const auto& limits = core_->limits;
    for (size_t i = 0; i < layout->entries.size(); ++i) {
        const auto& entry = layout->entries[i];
        if (i > 0 && layout->entries[i - 1].binding == entry.binding)
            return BindGroupLayout(refuse(layout, format("{}: binding {} appears twice", name, entry.binding)));
        // The fixed bound matters even when the device allows more. The binding table gives each
        // group 16 points, so binding 16 of group 0 would land on the point of binding 0 in group
        // 1.
        if (entry.binding >= bindings::kPerGroup || entry.binding >= limits.max_bindings_per_bind_group)
            return BindGroupLayout(
                refuse(layout, format("{}: binding {} is beyond the binding table", name, entry.binding)));
        // The low three bits are the stages that StageCounts knows. Visibility 5, vertex and
        // compute, passes; 8 does not, and neither does 0.
        if (entry.visibility == 0 || (entry.visibility & ~7u))
            return BindGroupLayout(
                refuse(layout, format("{}: binding {} has no valid visibility", name, entry.binding)));
        if (const auto* texture = std::get_if<TextureBindingLayout>(&entry.type); texture && texture->sampler) {
            const BindGroupLayoutEntry* partner = nullptr;
            // Searches the whole descriptor, as the sampler may have a higher binding than the
            // texture and so may not have been checked yet.
            for (const auto& other : d.entries)
                if (other.binding == *texture->sampler) partner = &other;
            const auto* sampler = partner ? std::get_if<SamplerBindingLayout>(&partner->type) : nullptr;
            if (!sampler)
                return BindGroupLayout(refuse(layout, format("{}: binding {} names sampler binding {}, which is "
                                                             "no sampler",
                                                             name, entry.binding, *texture->sampler)));
            const bool integer =
                texture->sample_type == TextureSampleType::Uint || texture->sample_type == TextureSampleType::Sint;
            // A comparison sampler goes with a depth texture and with nothing else: a Depth entry
            // paired with a Filtering sampler makes the two sides false and true, and is refused.
            // Integer textures must not be filtered, and a multisampled texture takes no sampler
            // at all.
            if ((sampler->type == SamplerBindingType::Comparison) !=
                    (texture->sample_type == TextureSampleType::Depth) ||
                (integer && sampler->type == SamplerBindingType::Filtering) || texture->multisampled)
                return BindGroupLayout(refuse(layout, format("{}: binding {} cannot be sampled with binding {}", name,
                                                             entry.binding, *texture->sampler)));
        }
        if (const auto* storage = std::get_if<StorageTextureBindingLayout>(&entry.type);
            storage && !storage_format(storage->format))
            return BindGroupLayout(
                refuse(layout, format("{}: {} cannot be a storage texture", name, format_name(storage->format))));
    }
    // Looks at this layout alone. create_pipeline_layout counts again over all its groups, so
    // passing here does not mean that every combination passes.
    if (auto excess = count_stages(*layout).excess(limits))
        return BindGroupLayout(refuse(layout, format("{}: {}", name, *excess)));
    // The backend has no creation call for bind group layouts, bind groups, pipeline layouts or
    // shader modules. It is told that they exist and finds their contents in the objects.
    core_->backend->created(*layout, "bind group layout");
    return BindGroupLayout(layout);
}

// Matches the given entries with the layout in two passes. The first refuses bindings the layout
// does not know, the second wants each layout entry given exactly once. Resources are appended in
// the second pass, so they follow the layout's ascending bindings however the caller ordered them.
BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
    auto group = make_object<detail::BindGroupObject>(core_, d.label);
    const std::string name = named("Bind group", d.label);
    if (!d.layout || !d.layout.object()->valid)
        return BindGroup(refuse(group, format("{} has an invalid layout", name)));
    group->layout = d.layout.object();
    const auto& limits = core_->limits;
    for (const auto& entry : d.entries)
        if (!group->layout->find(entry.binding))
            return BindGroup(refuse(group, format("{}: binding {} is not in its layout", name, entry.binding)));
    for (const auto& layout_entry : group->layout->entries) {
        const BindGroupEntry* given = nullptr;
        for (const auto& entry : d.entries)
            if (entry.binding == layout_entry.binding) {
                // The scan goes on after a match so that a second entry for the same binding is
                // noticed instead of silently ignored.
                if (given) return BindGroup(refuse(group, format("{}: binding {} given twice", name, entry.binding)));
                given = &entry;
            }
        if (!given) return BindGroup(refuse(group, format("{}: binding {} is missing", name, layout_entry.binding)));
        detail::BoundResource bound;
        bound.binding = layout_entry.binding;
        const std::string where = format("{}, binding {}", name, layout_entry.binding);
        // A return inside the visitor leaves just the visitor, so the checks put their finding
        // here and the function refuses the group after the visit.
        std::optional<std::string> problem;
        std::visit(
            [&](const auto& type) {
                using T = std::decay_t<decltype(type)>;
                if constexpr (std::is_same_v<T, BufferBindingLayout>) {
                    const auto* resource = std::get_if<BufferBinding>(&given->resource);
                    // A missing or unsuitable resource has to end the visit at once, as the lines
                    // below read through it. The later problems are merely noted; what is filled
                    // into `bound` meanwhile is dropped with the refusal.
                    if (!resource || !resource->buffer || !resource->buffer.object()->valid) {
                        problem = "expects a valid buffer";
                        return;
                    }
                    const auto& buffer = *resource->buffer.object();
                    const bool uniform = type.type == BufferBindingType::Uniform;
                    // Without a size the binding runs to the end of the buffer: offset 256 in 1024
                    // bytes binds 768. An offset past the end gives 0, which the range check turns
                    // down.
                    const uint64_t size =
                        resource->size.value_or(resource->offset <= buffer.size ? buffer.size - resource->offset : 0);
                    const uint64_t alignment = uniform ? limits.min_uniform_buffer_offset_alignment
                                                       : limits.min_storage_buffer_offset_alignment;
                    const uint64_t max_size =
                        uniform ? limits.max_uniform_buffer_binding_size : limits.max_storage_buffer_binding_size;
                    // One chain, so the first failing rule is the one reported. The range rule
                    // subtracts the offset from the buffer's size after it has made sure that the
                    // offset is not larger, so the difference cannot wrap.
                    if (!(buffer.usage & (uniform ? BufferUsage::Uniform : BufferUsage::Storage)))
                        problem = format("{} lacks the {} usage", named("buffer", buffer.label),
                                         uniform ? "uniform" : "storage");
                    else if (resource->offset % alignment != 0)
                        problem = format("offset {} is not a multiple of {}", resource->offset, alignment);
                    else if (size == 0 || resource->offset > buffer.size || size > buffer.size - resource->offset)
                        problem = format("range {} + {} is outside {}", resource->offset, size,
                                         named("buffer", buffer.label));
                    else if (size > max_size)
                        problem = format("{} bytes exceed the device's binding limit of {}", size, max_size);
                    else if (size < type.min_binding_size)
                        problem =
                            format("{} bytes are fewer than the {} the layout needs", size, type.min_binding_size);
                    bound.buffer = resource->buffer.object();
                    bound.offset = resource->offset;
                    bound.size = size;
                    if (type.has_dynamic_offset) group->dynamic_count++;
                } else if constexpr (std::is_same_v<T, SamplerBindingLayout>) {
                    const auto* resource = std::get_if<Sampler>(&given->resource);
                    if (!resource || !*resource || !resource->object()->valid) {
                        problem = "expects a valid sampler";
                        return;
                    }
                    const auto& s = resource->object()->descriptor;
                    const bool linear = s.mag_filter == FilterMode::Linear || s.min_filter == FilterMode::Linear ||
                                        s.mipmap_filter == FilterMode::Linear;
                    // A sampler with `compare` set is a comparison sampler, and that has to agree
                    // with the layout in both directions. A NonFiltering entry takes no linear
                    // filter, while a Filtering entry also accepts a sampler that is nearest
                    // throughout.
                    if ((type.type == SamplerBindingType::Comparison) != s.compare.has_value() ||
                        (type.type == SamplerBindingType::NonFiltering && linear))
                        problem = format("{} does not suit the layout", named("sampler", s.label));
                    bound.sampler = resource->object();
                } else {
                    // Sampled and storage textures share this branch, since both are given as a
                    // texture view; their rules part further down.
                    const auto* resource = std::get_if<TextureView>(&given->resource);
                    if (!resource || !*resource || !resource->object()->valid) {
                        problem = "expects a valid texture view";
                        return;
                    }
                    const auto& view = *resource->object();
                    const auto& texture = view.texture->descriptor;
                    if constexpr (std::is_same_v<T, TextureBindingLayout>) {
                        // The sample type is judged with the device's flags for the texture's
                        // format, so the same pair can pass on one device and fail on another.
                        if (!(texture.usage & TextureUsage::TextureBinding))
                            problem = format("{} lacks the texture-binding usage", named("texture", texture.label));
                        else if (view.dimension != type.view_dimension)
                            problem = "the view dimension differs from the layout's";
                        else if ((texture.sample_count > 1) != type.multisampled)
                            problem = "the sample count does not suit the layout";
                        else if (!sample_type_accepts(type.sample_type, texture.format, format_flags(texture.format)))
                            problem =
                                format("{} cannot be read as the layout's sample type", format_name(texture.format));
                    } else {
                        // A storage entry names its exact format, unlike a sampled one, which
                        // accepts any format its sample type can read. The view must also cover a
                        // single level, so the default view of a mipmapped texture does not do.
                        if (!(texture.usage & TextureUsage::StorageBinding))
                            problem = format("{} lacks the storage-binding usage", named("texture", texture.label));
                        else if (view.dimension != type.view_dimension || view.mip_count != 1)
                            problem = "a storage view is one level of the layout's dimension";
                        else if (texture.format != type.format)
                            problem = format("{} differs from the layout's {}", format_name(texture.format),
                                             format_name(type.format));
                    }
                    bound.view = resource->object();
                }
            },
            layout_entry.type);
        // Tested after each binding, so the message names the first faulty one in the layout's
        // order.
        if (problem) return BindGroup(refuse(group, format("{}: {}", where, *problem)));
        // The group shares ownership of what it binds, so the caller may drop its own handles to
        // buffers, views and samplers.
        group->resources.push_back(std::move(bound));
    }
    core_->backend->created(*group, "bind group");
    return BindGroup(group);
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
    auto layout = make_object<detail::PipelineLayoutObject>(core_, d.label);
    const std::string name = named("Pipeline layout", d.label);
    // The smaller of the two bounds holds: a device that allows 8 groups still gets 4, because the
    // binding table has points for no more.
    const uint32_t max_groups = std::min(core_->limits.max_bind_groups, bindings::kGroups);
    if (d.bind_group_layouts.size() > max_groups)
        return PipelineLayout(refuse(layout, format("{}: {} bind groups exceed the device's limit of {}", name,
                                                    d.bind_group_layouts.size(), max_groups)));
    StageCounts counts;
    for (const auto& group : d.bind_group_layouts) {
        if (!group || !group.object()->valid)
            return PipelineLayout(refuse(layout, format("{} has an invalid bind group layout", name)));
        layout->groups.push_back(group.object());
        // The limits apply to all groups together, so the counts are summed before they are
        // compared, although each layout has passed by itself.
        counts.merge(count_stages(*group.object()));
    }
    if (auto excess = counts.excess(core_->limits))
        return PipelineLayout(refuse(layout, format("{}: {}", name, *excess)));
    core_->backend->created(*layout, "pipeline layout");
    return PipelineLayout(layout);
}

// Nothing is compiled in this function. The pieces are kept in the object, where a backend reaches
// them through the pipelines that use the module.
ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) const {
    auto module = make_object<detail::ShaderModuleObject>(core_, d.label);
    module->pieces = d.pieces;
    if (d.pieces.empty())
        return ShaderModule(refuse(module, format("{} has no source", named("Shader module", d.label))));
    core_->backend->created(*module, "shader module");
    return ShaderModule(module);
}

// Checks the descriptor part by part and copies it into the pipeline on the way, then has the
// backend build it. A refused pipeline can therefore be partly filled, and `valid` is what tells
// it from a finished one.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    auto pipeline = make_object<detail::RenderPipelineObject>(core_, d.label);
    const std::string name = named("Render pipeline", d.label);
    const auto& limits = core_->limits;
    auto no = [&](const std::string& problem) {
        return RenderPipeline(refuse(pipeline, format("{}: {}", name, problem)));
    };
    if (!d.layout || !d.layout.object()->valid) return no("its layout is invalid");
    if (!d.vertex.module || !d.vertex.module.object()->valid) return no("its vertex module is invalid");
    if (!is_identifier(d.vertex.entry_point)) return no(format("\"{}\" is no entry point", d.vertex.entry_point));
    pipeline->layout = d.layout.object();
    pipeline->vertex_module = d.vertex.module.object();
    pipeline->vertex_entry = d.vertex.entry_point;
    pipeline->buffers = d.vertex.buffers;
    pipeline->topology = d.topology;
    pipeline->cull_mode = d.cull_mode;
    pipeline->depth_stencil = d.depth_stencil;
    pipeline->multisample = d.multisample;

    if (d.vertex.buffers.size() > limits.max_vertex_buffers)
        return no(format("{} vertex buffers exceed the device's limit of {}", d.vertex.buffers.size(),
                         limits.max_vertex_buffers));
    // Counted across all vertex buffers, because the shader sees one set of locations: location 2
    // in two different buffers is a clash.
    uint32_t attributes = 0;
    std::vector<bool> locations(limits.max_vertex_attributes, false);
    for (const auto& buffer : d.vertex.buffers) {
        if (buffer.array_stride > limits.max_vertex_buffer_array_stride || buffer.array_stride % 4 != 0)
            return no(format("vertex stride {} is not a multiple of 4 up to the device's limit of {}",
                             buffer.array_stride, limits.max_vertex_buffer_array_stride));
        // The furthest byte that the attributes read in one element. A 12-byte attribute at offset
        // 0 and an 8-byte one at offset 12 give 20, even with a stride of 32.
        uint64_t extent = 0;
        for (const auto& attribute : buffer.attributes) {
            const uint64_t end = attribute.offset + vertex_format_bytes(attribute.format);
            // This also bounds the location before it is used as an index into `locations` just
            // below, so the order of the two checks matters.
            if (++attributes > limits.max_vertex_attributes ||
                attribute.shader_location >= limits.max_vertex_attributes)
                return no(format("vertex attributes exceed the device's limit of {}", limits.max_vertex_attributes));
            if (locations[attribute.shader_location])
                return no(format("vertex location {} is used twice", attribute.shader_location));
            locations[attribute.shader_location] = true;
            // With a stride of 0 there is no step for the attribute to fit into, so the offset's
            // alignment alone is checked.
            if (attribute.offset % 4 != 0 || (buffer.array_stride != 0 && end > buffer.array_stride))
                return no(format("vertex attribute at location {} does not fit its stride", attribute.shader_location));
            extent = std::max(extent, end);
        }
        // One value for each vertex buffer, in the order of `buffers`; a buffer without attributes
        // gets 0.
        pipeline->element_extent.push_back(extent);
    }

    // Gathers the formats of all attachments, the colour targets first and then the depth, as the
    // sample count has to suit each of them.
    std::vector<TextureFormat> formats;
    // The fragment stage may be left out. The pipeline then has to have a depth state, or the list
    // of formats stays empty and it is refused below.
    if (d.fragment) {
        if (!d.fragment->module || !d.fragment->module.object()->valid) return no("its fragment module is invalid");
        if (!is_identifier(d.fragment->entry_point))
            return no(format("\"{}\" is no entry point", d.fragment->entry_point));
        if (d.fragment->targets.size() > limits.max_color_attachments)
            return no(format("{} colour targets exceed the device's limit of {}", d.fragment->targets.size(),
                             limits.max_color_attachments));
        for (const auto& target : d.fragment->targets) {
            const auto& flags = format_flags(target.format);
            // The depth test is needed beside `renderable`, since a depth format belongs in
            // `depth_stencil` and not among the colour targets.
            if (!flags.renderable || is_depth(target.format))
                return no(format("{} is no colour target format", format_name(target.format)));
            if (target.blend && (!flags.blendable || is_integer(target.format)))
                return no(format("{} cannot be blended", format_name(target.format)));
            formats.push_back(target.format);
        }
        pipeline->fragment_module = d.fragment->module.object();
        pipeline->fragment_entry = d.fragment->entry_point;
        pipeline->targets = d.fragment->targets;
    }
    if (d.depth_stencil) {
        if (!is_depth(d.depth_stencil->format)) return no("its depth format is no depth format");
        formats.push_back(d.depth_stencil->format);
    }
    // A fragment stage without targets does not help here: what counts is that at least one
    // attachment is written or tested.
    if (formats.empty()) return no("it has neither colour targets nor depth");
    for (const auto format_ : formats)
        if (!format_flags(format_).allows_samples(d.multisample.count))
            return no(format("{} samples are not supported for {}", d.multisample.count, format_name(format_)));

    core_->backend->create_render_pipeline(*pipeline);
    // Building can still fail after all the checks, in which case the backend reports it and
    // clears `valid`; such a pipeline is returned but not announced.
    if (pipeline->valid) core_->backend->created(*pipeline, "render pipeline");
    return RenderPipeline(pipeline);
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) const {
    auto pipeline = make_object<detail::ComputePipelineObject>(core_, d.label);
    const std::string name = named("Compute pipeline", d.label);
    // Either limit at 0 stands for a device without compute. Tested first, so that the caller
    // hears this rather than a complaint about the layout or the module.
    if (core_->limits.max_compute_invocations_per_workgroup == 0 ||
        core_->limits.max_compute_workgroups_per_dimension == 0)
        return ComputePipeline(refuse(pipeline, format("{}: the device runs no compute shaders", name)));
    if (!d.layout || !d.layout.object()->valid || !d.module || !d.module.object()->valid)
        return ComputePipeline(refuse(pipeline, format("{}: its layout or module is invalid", name)));
    if (!is_identifier(d.entry_point))
        return ComputePipeline(refuse(pipeline, format("{}: \"{}\" is no entry point", name, d.entry_point)));
    pipeline->layout = d.layout.object();
    pipeline->module = d.module.object();
    pipeline->entry = d.entry_point;
    core_->backend->create_compute_pipeline(*pipeline);
    if (pipeline->valid) core_->backend->created(*pipeline, "compute pipeline");
    return ComputePipeline(pipeline);
}

QuerySet Device::create_query_set(const QuerySetDescriptor& d) const {
    // WebGPU's bound on the queries of one set.
    constexpr uint32_t kMaxQueries = 4096;
    auto set = make_object<detail::QuerySetObject>(core_, d.label);
    set->count = d.count;
    const std::string name = named("Query set", d.label);
    // Looks at the features given to this device. An adapter that offers timestamps is not enough;
    // they must have been named in the descriptor for request_device.
    if (!(core_->features & Feature::TimestampQuery))
        return QuerySet(refuse(set, format("{}: the device was not given timestamp queries", name)));
    if (d.count == 0 || d.count > kMaxQueries)
        return QuerySet(refuse(set, format("{}: {} queries are outside 1 to {}", name, d.count, kMaxQueries)));
    // Reached with a count from 1 to 4096, so a backend need not deal with an empty set.
    core_->backend->create_query_set(*set);
    core_->backend->created(*set, "query set");
    return QuerySet(set);
}

bool Device::run_native(const std::function<void()>& work) const { return core_->backend->run_native(work); }

// These four pass straight to the backend. The base class answers no, does nothing, gives mark 0
// and calls any mark built, so a caller can go through the same steps on a backend that builds at
// once.
bool Device::can_build_beside() const { return core_->backend->can_build_beside(); }
void Device::build_beside(bool on) const { core_->backend->build_beside(on); }
uint64_t Device::build_mark() const { return core_->backend->build_mark(); }
bool Device::built(uint64_t mark) const { return core_->backend->built(mark); }

// Completes the pending mappings and runs their callbacks. Poll takes what is ready, Queue first
// waits for the queue's work and Wait for everything; in both waiting modes finish_map may wait as
// well.
void Device::poll(PollMode mode) const {
    const bool wait = mode != PollMode::Poll;
    if (mode == PollMode::Wait) core_->backend->wait_idle();
    if (mode == PollMode::Queue) core_->backend->wait_queue();
    auto& pending = core_->pending_maps;
    // The callbacks are collected here because map_read inside one appends to `pending_maps`,
    // which would invalidate the iterator of the loop below.
    std::vector<std::pair<MapCallback, bool>> finished;
    for (auto it = pending.begin(); it != pending.end();) {
        auto buffer = it->lock();
        // The buffer is gone or no longer waits for its mapping. If unmap gave the mapping up, it
        // has already told the callback, so removing the entry is all that is left.
        if (!buffer || buffer->map_state != MapState::Pending) {
            it = pending.erase(it);
            continue;
        }
        const auto result = core_->backend->finish_map(*buffer, wait);
        // Neither bytes nor a failure means that the work is still running; the entry stays for
        // the next poll.
        if (!result.bytes && !result.failed) {
            ++it;
            continue;
        }
        it = pending.erase(it);
        // State and pointer are set before the callbacks run, so Buffer::mapped already gives the
        // bytes inside them. A failed mapping returns to Unmapped and can be requested again.
        buffer->map_state = result.bytes ? MapState::Mapped : MapState::Unmapped;
        buffer->mapped = result.bytes;
        // Taken out of the buffer as it is queued, so a later unmap finds no callback and cannot
        // call it a second time.
        if (buffer->on_map) finished.emplace_back(std::exchange(buffer->on_map, nullptr), result.bytes != nullptr);
    }
    // Last, as a callback may map buffers in turn.
    for (auto& [done, mapped] : finished) done(mapped);
}

// ---------------------------------------------------------------------------
// Queue

void Queue::write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> data) const {
    // Every refusal below reports its error and drops the write; the buffer keeps its contents and
    // stays valid.
    auto& b = *buffer.object();
    const std::string name = named("Buffer", b.label);
    if (!b.valid) return core_->error(format("{} is invalid", name));
    if (!(b.usage & BufferUsage::CopyDst))
        return core_->error(format("{} cannot be written: it lacks the copy-destination usage", name));
    // Pending counts as mapped here too, so a buffer cannot be written from the request of a
    // mapping until its unmap.
    if (b.map_state != MapState::Unmapped) return core_->error(format("{} is written while mapped", name));
    if (offset % 4 != 0 || data.size() % 4 != 0)
        return core_->error(
            format("{}: write of {} bytes at offset {} is not in whole 4-byte words", name, data.size(), offset));
    // Compared with the bytes left after the offset, so large values cannot wrap: 8 bytes at
    // offset 12 in a buffer of 16 are refused, as 4 are left.
    if (offset > b.size || data.size() > b.size - offset)
        return core_->error(
            format("{}: write of {} bytes at offset {} runs past its {} bytes", name, data.size(), offset, b.size));
    // Placed after the checks, so an empty write to a wrong buffer or offset is still reported,
    // while a correct one ends here without a call to the backend.
    if (data.empty()) return;
    core_->backend->write_buffer(b, offset, data);
}

namespace detail {

// Checks a texture region and the buffer layout of a copy to or from it;
// returns the bytes the layout spans, or the problem.
Result<uint64_t> check_texel_copy(const TextureObject& texture, uint32_t mip, const Origin3d& origin,
                                  const Extent3d& size, uint32_t bytes_per_row, uint32_t rows_per_image) {
    const auto& t = texture.descriptor;
    const std::string name = named("Texture", t.label);
    // Must come first, as the level is used as a shift count below and has to be within the
    // texture's own levels.
    if (mip >= t.mip_level_count) return morvek_assets::fail(format("{} has no mip level {}", name, mip));
    if (t.sample_count != 1) return morvek_assets::fail(format("{} is multisampled and cannot be copied", name));
    const uint32_t width = std::max(1u, t.size.width >> mip);
    const uint32_t height = std::max(1u, t.size.height >> mip);
    // The depth of a 3-D texture halves with each level, array layers do not: 8 slices become 2 at
    // level 2, while 8 layers stay 8.
    const uint32_t depth = t.dimension == TextureDimension::D3 ? std::max(1u, t.size.depth_or_array_layers >> mip)
                                                               : t.size.depth_or_array_layers;
    // Added in 64 bits, since origin and size are both the caller's and their 32-bit sum could
    // wrap back into the level.
    if (uint64_t(origin.x) + size.width > width || uint64_t(origin.y) + size.height > height ||
        uint64_t(origin.z) + size.depth_or_array_layers > depth)
        return morvek_assets::fail(format("{}: region {} x {} x {} at ({}, {}, {}) is outside level {}", name,
                                          size.width, size.height, size.depth_or_array_layers, origin.x, origin.y,
                                          origin.z, mip));
    // This binds width and height only; a copy may still pick some of the layers through
    // `origin.z`.
    if (is_depth(t.format) && (origin.x || origin.y || size.width != width || size.height != height))
        return morvek_assets::fail(format("{}: depth is copied by whole levels only", name));
    const uint64_t row = uint64_t(size.width) * texel_bytes(t.format);
    // An empty region spans no bytes and has to leave before the formula below, where the `- 1`
    // terms would wrap. It has still been checked to lie inside the level.
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return uint64_t(0);
    if (bytes_per_row < row || rows_per_image < size.height)
        return morvek_assets::fail(
            format("{}: {} bytes per row or {} rows per image are too few", name, bytes_per_row, rows_per_image));
    // Full images, then full rows, then the last row without its padding. For 4 x 3 texels of 4
    // bytes in 2 layers, with 256 bytes per row and 4 rows per image, this is 1024 + 512 + 16 =
    // 1552 and not 2048, so data that ends right after its last texel is enough.
    return uint64_t(bytes_per_row) * rows_per_image * (size.depth_or_array_layers - 1) +
           uint64_t(bytes_per_row) * (size.height - 1) + row;
}

}  // namespace detail

void Queue::write_texture(const TexelCopyTexture& destination, std::span<const uint8_t> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) const {
    auto& t = *destination.texture.object();
    const std::string name = named("Texture", t.label);
    if (!t.valid) return core_->error(format("{} is invalid", name));
    if (!(t.descriptor.usage & TextureUsage::CopyDst))
        return core_->error(format("{} cannot be written: it lacks the copy-destination usage", name));
    const uint32_t texel = texel_bytes(t.descriptor.format);
    // Without layout numbers the data is taken as tightly packed: 10 texels of 4 bytes make rows
    // of 40, and an image has as many rows as the region is high.
    const uint32_t bytes_per_row = layout.bytes_per_row.value_or(size.width * texel);
    const uint32_t rows_per_image = layout.rows_per_image.value_or(size.height);
    if (bytes_per_row % texel != 0)
        return core_->error(format("{}: {} bytes per row are not whole texels", name, bytes_per_row));
    auto span =
        detail::check_texel_copy(t, destination.mip_level, destination.origin, size, bytes_per_row, rows_per_image);
    // The shared check returns the problem as text; it becomes a device error here, and the write
    // is dropped.
    if (!span) return core_->error(span.error());
    // The offset is compared first, so that the subtraction after it cannot wrap.
    if (layout.offset > data.size() || *span > data.size() - layout.offset)
        return core_->error(
            format("{}: the write needs {} bytes after offset {}, {} given", name, *span, layout.offset, data.size()));
    if (*span == 0) return;
    core_->backend->write_texture({&t, destination.mip_level, destination.origin, size, bytes_per_row, rows_per_image,
                                   data.subspan(static_cast<size_t>(layout.offset))});
}

namespace {

// The buffers' objects when every one may be submitted; nothing, after
// reporting the first that may not.
std::optional<std::vector<const detail::CommandBufferObject*>> submittable(detail::DeviceCore& core,
                                                                           std::span<const CommandBuffer> buffers) {
    std::vector<const detail::CommandBufferObject*> list;
    for (const auto& buffer : buffers) {
        auto& object = *buffer.object();
        const std::string name = named("Command buffer", object.label);
        std::string refusal;
        if (!object.valid) refusal = format("{} is invalid", name);
        else if (object.submitted) refusal = format("{} was submitted before", name);
        // Looks at each buffer the commands use, not just the mapped one's owner; a pending
        // mapping blocks submission too. The test for an empty refusal keeps the first finding.
        for (const auto& used : object.buffers)
            if (refusal.empty() && used->map_state != MapState::Unmapped)
                refusal = format("{} uses {} while it is mapped", name, named("buffer", used->label));
        if (!refusal.empty()) {
            core.error(refusal);
            return std::nullopt;
        }
        // Plain pointers are enough for the length of the call, as the handles in `buffers` keep
        // the objects alive.
        list.push_back(&object);
    }
    // Marked in a second loop, after the whole list has passed. If the second of three buffers is
    // refused, none counts as submitted and the other two can be given again.
    for (const auto& buffer : buffers) buffer.object()->submitted = true;
    return list;
}

}  // namespace

void Queue::submit(std::span<const CommandBuffer> buffers) const {
    // All or nothing: when one buffer is refused, none of the list reaches the backend.
    if (auto list = submittable(*core_, buffers)) core_->backend->submit(*list);
}

void Device::submit_beside(const CommandBuffer& buffer) const {
    if (!submittable(*core_, std::span<const CommandBuffer>(&buffer, 1))) return;
    // Handed over as a shared pointer, unlike in Queue::submit, so a backend can keep the list
    // beyond this call even if the caller drops its handle.
    core_->backend->submit_beside(buffer.object());
}

// The way for a foreign painter to submit while its Paint command is running. It makes the same
// checks as Queue::submit but takes the backend's separate entry, which has to bind the painter's
// framebuffer again afterwards.
void submit_inside_paint(const Device& device, const CommandBuffer& buffer) {
    auto& core = *device.core();
    if (auto list = submittable(core, std::span<const CommandBuffer>(&buffer, 1))) core.backend->submit_inside_paint(*list);
}

}  // namespace morvek_pc::gpu
