/*
 * Chooses what to request of an adapter, builds the device and its objects, and draws through new
 * pipelines once so that the driver has compiled them before play. Control runs from `open`, which
 * stops at a device and plain values, to `compile`, which fills in the objects and leaves the
 * scene set in `pending`, and then to repeated `prepare` calls that finish, install and warm that
 * set. `create` does the three stages in one blocking call. The warm-up binds the scene, shadow
 * and material groups, so it needs `compile` to have run.
 */
#include "pc/renderer/renderer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "pc/renderer/camera.h"

namespace morvek_pc::renderer {

using gpu::TextureFormat;

namespace {

// What the standard guarantees of a format without adapter-specific format
// features: the renderable float and normalised formats blend, filter,
// resolve and take 4 samples; depth takes 4 samples.
gpu::FormatFlags guaranteed(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8Unorm:
        case TextureFormat::R16Float:
        case TextureFormat::Rg16Float:
        case TextureFormat::Rgba8Unorm:
        case TextureFormat::Rgba8UnormSrgb:
        case TextureFormat::Bgra8Unorm:
        case TextureFormat::Bgra8UnormSrgb:
        case TextureFormat::Rgba16Float: return {true, true, true, true, {1, 4}};
        case TextureFormat::R32Float:
        case TextureFormat::R16Uint:
        case TextureFormat::R32Uint:
        case TextureFormat::Depth32Float: return {true, false, false, false, {1, 4}};
        case TextureFormat::Rgba32Uint:
        // The missing 4 matters: under these guarantees such a target stays at one sample.
        case TextureFormat::Rg32Float: return {true, false, false, false, {1}};
    }
    return {};
}

}  // namespace

Capabilities capabilities(const gpu::AdapterReport& report, TextureFormat surface_format) {
    Capabilities c;
    // Features: timestamps only together with timestamps in encoders,
    // and in passes only then.
    const uint32_t offered = report.features;
    // Masking leaves the bit clear when the adapter lacks it, so the request can't ask for
    // something not offered.
    c.features = offered & gpu::Feature::TextureAdapterSpecificFormatFeatures;
    constexpr uint32_t kTimestamps = gpu::Feature::TimestampQuery | gpu::Feature::TimestampQueryInsideEncoders;
    // Both bits must be present: an adapter offering `TimestampQuery` alone gets neither, nor the
    // one for passes.
    if ((offered & kTimestamps) == kTimestamps) {
        c.features |= kTimestamps;
        c.features |= offered & gpu::Feature::TimestampQueryInsidePasses;
    }
    // Limits that the reduction leaves unchanged are already at or below the reduced class. The
    // result also decides the sample counts and the requested limits below.
    c.gl = report.limits == gpu::Limits::gl_reduced(report.limits);

    // The formats the renderer relies on.
    const bool ask = c.features & gpu::Feature::TextureAdapterSpecificFormatFeatures;
    // Reads `c.features`, so it must come after the masking above. Without the feature the
    // report's own table is ignored, because the device would hold the program to the standard's
    // guarantees: a reported count of 8 for `Rgba16Float` then doesn't count.
    auto flags = [&](TextureFormat format) {
        return ask ? report.formats[static_cast<size_t>(format)] : guaranteed(format);
    };
    const auto surface = flags(surface_format);
    const auto hdr = flags(TextureFormat::Rgba16Float);
    const auto depth = flags(TextureFormat::Depth32Float);
    // Both formats must blend, and with separate blend states per target in one pass.
    c.coverage_supported = report.downlevel.independent_blend && hdr.blendable && flags(TextureFormat::R16Float).blendable;
    // A count is kept when surface, HDR and depth targets can all use it and both colour formats
    // resolve. With the guaranteed flags and a `Bgra8Unorm` surface, 2, 8 and 16 are refused and 4
    // passes, giving {1, 4}.
    if (!c.gl)
        for (const uint32_t count : {2u, 4u, 8u, 16u})
            if (surface.allows_samples(count) && hdr.allows_samples(count) && depth.allows_samples(count) &&
                surface.resolvable && hdr.resolvable)
                c.sample_counts.push_back(count);

    // The limits to request.
    c.limits = c.gl ? gpu::Limits::gl_reduced(report.limits) : gpu::Limits{};
    return c;
}

// Binding numbers, types and stages here must agree with the shader and with the bind group made
// in `compile`. The texture is declared `Uint` because its format is `R16Uint`, which can't be
// filtered.
gpu::BindGroupLayout scene_bindings(const gpu::Device& device) {
    return device.create_bind_group_layout(
        {"Scene bindings",
         {{0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
           gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout(gpu::TextureSampleType::Uint)}}});
}

gpu::TextureView Renderer::attachment(const gpu::Device& device, Size size, TextureFormat format, uint32_t samples) {
    gpu::TextureDescriptor d;
    d.label = "Depth";
    d.size = {size.width, size.height, 1};
    d.sample_count = samples;
    d.format = format;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

Result<Renderer> Renderer::create(const gpu::Adapter& adapter, Size size, TextureFormat surface_format,
                                  const Vram& vram) {
    // Errors come from this step alone; the two after it return nothing.
    Renderer r = MORVEK_TRY(open(adapter, size, surface_format, vram));
    r.compile(vram);
    r.complete();
    return r;
}

Result<Renderer> Renderer::open(const gpu::Adapter& adapter, Size size, TextureFormat surface_format,
                                const Vram& vram) {
    // An image of the wrong size could not be uploaded whole.
    if (auto valid = vram.validate(); !valid) return std::move(valid).take_error();
    // 1 to 3.
    const Capabilities c = capabilities(adapter.report(), surface_format);
    // Nothing is made before the device exists.
    auto requested = adapter.request_device({kDeviceLabel, c.features, c.limits});
    if (!requested) return std::move(requested).take_error();

    // Fields not set below keep their defaults, so there are no bind groups or pipelines until
    // `compile` runs.
    Renderer r;
    r.device = *requested;
    r.queue = r.device.queue();
    r.sample_counts = c.sample_counts;
    r.coverage_supported = c.coverage_supported;
    r.gl = c.gl;
    r.size = size;
    r.surface_format = surface_format;
    return r;
}

// The order follows the dependencies: texture memory and materials before the shadows that take
// them, the three group layouts before the pipeline layout, and that layout with the module before
// the pending set.
void Renderer::compile(const Vram& vram) {
    Renderer& r = *this;
    const auto& device = r.device;

    r.scene_module = pipelines::Options::startup().shader(device, r.gl);
    // Used twice, for the pipeline layout and for the bind group, so that the two stay compatible.
    const auto group0 = scene_bindings(device);
    r.camera_buffer =
        device.create_buffer({"Camera", kCameraBytes, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    gpu::TextureDescriptor words;
    words.label = "Texture words";
    words.size = {uint32_t(morvek_assets::texture::kVramWidth), uint32_t(morvek_assets::texture::kVramHeight), 1};
    words.format = TextureFormat::R16Uint;
    words.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
    r.vram_texture = device.create_texture(words);
    r.materials = materials::Materials::create(device, r.queue, vram);
    r.shadows = shadows::Shadows::create(device, r.vram_texture, r.materials.layout(), r.gl);
    r.scene_layout = device.create_pipeline_layout(
        {"Scene and effects", {group0, r.shadows.layout(), r.materials.layout()}});
    // Made later, between frames or by the first lit frame.
    r.pending = pipelines::Progress{device, surface_format, r.scene_layout, r.scene_module, 1, false, {}, 0};
    // Refers to the buffer and texture themselves: new contents show through without a new group,
    // but replacing either object would need one.
    r.scene_bind_group = device.create_bind_group({"Scene textures and camera",
                                                   group0,
                                                   {{0, gpu::BufferBinding(r.camera_buffer)},
                                                    {1, r.vram_texture.create_view()}}});
    r.depth_view = attachment(device, size, TextureFormat::Depth32Float, 1);
    r.timer = timing::Timer::create(device, r.queue);
    // 14: the start-up state is the fields' defaults.
    (void)r.update_vram(vram);
}

// Does nothing once the set is installed. The call that makes the last member also warms the whole
// set and waits for the GPU, so it takes longer than the others.
void Renderer::prepare() {
    if (!pending) return;
    pending->step();
    if (!pending->done()) return;
    pipelines = std::move(pending->made);
    // Taken from the installed set, because the move above has emptied `pending->made`.
    surface_layered = pipelines.layered;
    surface_interface_depth = pipelines.interface_depth;
    const TextureFormat format = pending->format;
    const uint32_t set_samples = pending->samples;
    // The format and sample count were copied out first, since this destroys them. `warm_up` reads
    // `pipelines`, so it has to follow the installation.
    pending.reset();
    warm_up(format, set_samples);
}

namespace {

// The members `warm_up` draws through, depth-only last.
std::vector<const gpu::RenderPipeline*> warm_members(const pipelines::Pipelines& set) {
    // The pointers lead into `set`, which must outlive the list and stay in place.
    std::vector<const gpu::RenderPipeline*> members{&set.opaque,       &set.scenery,          &set.ground_blood,
                                                    &set.snow_blood,   &set.background_plain, &set.scenery_plain,
                                                    &set.background_replaced, &set.model_plain,
                                                    &set.covering_opaque, &set.covering_plain,
                                                    &set.covering_replaced, &set.scenery_replaced,
                                                    &set.interface_depth};
    if (set.scenery_weather) members.push_back(&*set.scenery_weather);
    for (const auto* blends : {&set.layered, &set.overlay, &set.effect})
        for (const gpu::RenderPipeline& member : *blends) members.push_back(&member);
    // Drops members this set was made without, as there is nothing to draw with them. The
    // depth-only member joins afterwards with its own check.
    std::erase_if(members, [](const gpu::RenderPipeline* p) { return !*p; });
    if (set.depth_only) members.push_back(&set.depth_only);
    return members;
}

}  // namespace

// Equals the number of steps `warm_steps` gives for the same set, so a caller can divide the work
// by it.
size_t Renderer::warm_up_count(const pipelines::Pipelines& set) { return warm_members(set).size(); }

std::vector<WarmStep> Renderer::warm_steps(const pipelines::Pipelines& set, TextureFormat format,
                                          uint32_t set_samples) {
    // A driver may compile a program for its state only when it first
    // draws with it (a software rasteriser does, for a second or more in
    // all): one empty triangle through members of the set, with the
    // scene's own bindings and target formats, does that now rather than
    // in the middle of play.
    struct Targets {
        // Shared by the steps through one pointer, so the targets and triangle last until the
        // final step holding them is gone.
        gpu::TextureView colour;
        gpu::TextureView depth;
        Mesh triangle;
    };
    // A pipeline can be drawn with only in a pass of matching formats and sample count, hence the
    // set's own values; the size is free, so it is small.
    const auto target = [&](TextureFormat target_format) {
        gpu::TextureDescriptor d;
        d.label = "Warm-up target";
        d.size = {8, 8, 1};
        d.sample_count = set_samples;
        d.format = target_format;
        d.usage = gpu::TextureUsage::RenderAttachment;
        return device.create_texture(d).create_view();
    };
    // Value-initialised corners coincide, so the triangle has no area and covers no pixels, yet it
    // is still a real draw.
    const std::array<render_mesh::Vertex, 3> corners{};
    auto targets = std::make_shared<Targets>(Targets{target(format), target(TextureFormat::Depth32Float), upload(corners)});
    std::vector<WarmStep> steps;
    for (const gpu::RenderPipeline* member : warm_members(set)) {
        // Compares addresses, which works because `warm_members` returns pointers into this same
        // set.
        const bool depth_only = member == &set.depth_only;
        // The pipeline is copied into the step, so the set may be moved or released before the
        // step runs. The renderer comes as an argument for the same reason: a captured `this`
        // would dangle after a move.
        steps.push_back([targets, pipeline = *member, depth_only](Renderer& r, gpu::CommandEncoder& encoder) {
            auto pass = depth_only ? encoder.begin_render_pass({"Warm-up depth", {}, {{targets->depth}}})
                                   : encoder.begin_render_pass({"Warm-up", {{targets->colour}}, {{targets->depth}}});
            pass.set_pipeline(pipeline);
            // Groups 0 to 2 follow the order in `scene_layout`, and are read when the step runs,
            // not when it is made.
            pass.set_bind_group(0, r.scene_bind_group);
            pass.set_bind_group(1, r.shadows.bind_group());
            pass.set_bind_group(2, r.materials.bind_group());
            targets->triangle.bind(pass);
            targets->triangle.draw(pass, 0, targets->triangle.count);
            pass.end();
        });
    }
    return steps;
}

gpu::CommandBuffer Renderer::record_warm_up(const pipelines::Pipelines& set, TextureFormat format,
                                            uint32_t set_samples, size_t first, size_t count) {
    // Makes the steps for the whole set, with fresh targets, even when a few are recorded.
    const std::vector<WarmStep> steps = warm_steps(set, format, set_samples);
    auto encoder = device.create_command_encoder("Warm-up");
    for (size_t i = first; i < std::min(steps.size(), first + count); ++i) steps[i](*this, encoder);
    return encoder.finish();
}

void Renderer::warm_up(TextureFormat format, uint32_t set_samples, size_t first, size_t count) {
    queue.submit(record_warm_up(pipelines, format, set_samples, first, count));
    // Waits for the draws to finish, so the trim below comes after the work whose memory it should
    // return.
    device.poll(gpu::PollMode::Wait);
    // A software rasteriser's compiler takes hundreds of MiB while it makes
    // a set and frees them after; the C library keeps such freed pages
    // resident unless asked, so each new set would raise the program's
    // memory for good.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Ends because `prepare` clears `pending` with the last member; returns at once when nothing is
// pending.
void Renderer::complete() {
    while (pending) prepare();
}

Renderer::~Renderer() {
    // Work beside that holds this renderer's objects ends first.
    if (device && building) device.poll(gpu::PollMode::Wait);
    // Goes before the installed objects, after the wait above has let its submitted work finish.
    building.reset();
    // C++ destroys members in reverse order of declaration, so the fields are cleared by hand to
    // get the declared order instead. A new GPU field needs its line here in the matching place.
    device = {};
    queue = {};
    pipelines = {};
    pending.reset();
    surface_layered = {};
    surface_interface_depth = {};
    scene_bind_group = {};
    camera_buffer = {};
    depth_view = {};
    vram_texture = {};
    scene_layout = {};
    scene_module = {};
    timer.reset();
    msaa_view.reset();
    wet_lighting.reset();
    post.reset();
    feedback.reset();
    shadows = {};
    materials = {};
    blood_composite.reset();
    blood_cache.reset();
    decals.clear();
    projected_sources.clear();
}

}  // namespace morvek_pc::renderer
