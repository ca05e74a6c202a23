/*
 * Replays recorded frames of textured triangles into the GUI's target, in two phases that share
 * one set of GPU objects per key, held in the overlay's resources. Adding a paint to a draw list
 * registers the upload step with the overlay and queues the draw callback. The upload step runs
 * first: it walks the draw data, builds pipelines the first time a key is seen, and refreshes
 * textures, lighting and vertices when the frame object has changed. The callback then converts
 * GUI rectangles to target pixels, opens its own pass and issues the batches from what was
 * uploaded, so a key that was not prepared draws nothing.
 */
#include "pc/frontend/gpu.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pc/frontend/raster.h"
#include "pc/gpu/paint.h"
#include "pc/renderer/overlay.h"

namespace morvek_pc::frontend::gpu {

namespace {

// The size must equal that of the shader's RoomLighting block: six vec4 of 16 bytes each under
// std140, 6 * 16 = 96. The struct is copied byte for byte, so a new field needs the same change in
// the block, in the same order.
constexpr uint64_t kLightingBytes = sizeof(draw::Lighting);
static_assert(kLightingBytes == 96);

// Decides whether the shader converts its result to linear before writing, since an sRGB target
// encodes on write and would otherwise encode the colours twice. Any other format counts as plain,
// and the values are written as they are.
bool is_srgb(layer::TextureFormat format) { return format == layer::TextureFormat::Rgba8UnormSrgb; }

// Only the colour equation varies. Alpha is fixed at source times one plus destination times zero,
// and the shader outputs alpha 1.0, so a drawn pixel ends opaque in the target under each blend.
layer::BlendState blend_of(layer::BlendFactor source, layer::BlendFactor destination, layer::BlendOperation operation) {
    return {{source, destination, operation},
            {layer::BlendFactor::One, layer::BlendFactor::Zero, layer::BlendOperation::Add}};
}

}  // namespace

const std::string& shader_text() {
    // One source serves all entry points; the macros pick the stage and the alpha test. Texels
    // under 0.01 are dropped in every variant, and 0.75 splits the rest: a stored 128 reads as
    // about 0.50 and passes only fs_semi, while 255 reads as 1.0 and passes only fs_opaque.
    // Coordinates are held half a texel inside the vertex's bounds, so linear filtering cannot
    // pull in neighbouring artwork. Room shading runs only where the vertex's room value is
    // non-zero.
    static const std::string text = R"GLSL(
// The canvas's colour rules: alpha 0 transparent, 128 flagged, 255 opaque;
// light 1.0 neutral, each channel clamped after modulation.
#if defined(MORVEK_ENTRY_fs_opaque)
#define KIND 1
#elif defined(MORVEK_ENTRY_fs_semi)
#define KIND 2
#else
#define KIND 0
#endif

#ifdef MORVEK_VERTEX
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec3 color;
layout(location = 3) in vec4 uv_bounds;
layout(location = 4) in float room;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec3 v_color;
layout(location = 2) flat out vec4 v_bounds;
layout(location = 3) flat out float v_room;

void vs_main() {
    gl_Position = vec4(position, 0.0, 1.0);
    v_uv = uv;
    v_color = color;
    v_bounds = uv_bounds;
    v_room = room;
}
#endif

#ifdef MORVEK_FRAGMENT
layout(binding = 0) uniform sampler2D artwork;
layout(std140, binding = 2) uniform RoomLighting {
    vec4 direction;      // xyz toward the outdoor light, w its strength
    vec4 color;          // rgb its colour, w non-zero for a latticed window
    vec4 horizon;        // rgb sky at the horizon, w overcast
    vec4 zenith;         // rgb sky overhead, w sun disc strength
    vec4 options;        // outdoor brightness, ambient, lantern, shadow softness
    vec4 precipitation;  // rain, snow, time in seconds, wind slope
} room;

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec3 v_color;
layout(location = 2) flat in vec4 v_bounds;
layout(location = 3) flat in float v_room;
layout(location = 0) out vec4 out_color;

// The painted window of the shop room: 0-1 across its opening.
vec2 window_of(vec2 p) {
    float x = (p.x - 0.106) / 0.213;
    float y = (p.y - 0.157 - x * 0.028) / (0.39 - x * 0.075);
    return vec2(x, y);
}

float luminance_of(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

float inside_of(vec2 w) { return min(min(w.x, 1.0 - w.x), min(w.y, 1.0 - w.y)); }

float bars_of(vec2 w) { return min(fract(8.0 * w.x), 1.0 - fract(8.0 * w.x)); }

float crossbar_of(vec2 w) { return min(abs(w.y - 0.33), abs(w.y - 0.74)); }

vec3 cell_hash(vec2 c) {
    vec3 h = fract(vec3(c.x, c.y, c.x) * vec3(0.1031, 0.1030, 0.0973));
    h += dot(h, vec3(h.y + 33.33, h.x + 33.33, h.z + 33.33));
    return fract(vec3(h.x + h.y, h.x + h.z, h.y + h.z) * vec3(h.z, h.y, h.x));
}

float precipitation_at(vec2 p, vec2 pixel) {
    float rain = room.precipitation.x;
    float amount = max(rain, room.precipitation.y);
    if (amount == 0.0) return 0.0;
    bool raining = rain > 0.0;
    float slope = room.precipitation.w;
    float speed = raining ? 1.8 : 0.11;
    float t = room.precipitation.z;
    float coverage = 0.0;
    for (int k = 0; k < 3; ++k) {
        float fk = float(k);
        float scale = 9.0 + 6.0 * fk;
        float fall = speed * (1.0 + 0.2 * fk);
        vec2 q = p - vec2(slope, 1.0) * t * fall;
        if (raining) q.x -= slope * q.y;
        vec2 g = q * scale + vec2(17.7 * fk, 17.7 * fk);
        vec3 r = cell_hash(floor(g));
        vec2 centre = 0.3 + r.xy * 0.4;
        vec2 local = fract(g) - centre;
        float distance = raining ? max(abs(local.x) - 0.014, abs(local.y) - 0.23)
                                 : length(local) - mix(0.045, 0.1, r.y);
        float aa = max(0.005, max(pixel.x, pixel.y) * scale * (1.0 + abs(slope)));
        coverage += (1.0 - smoothstep(-aa, aa, distance)) * (r.z <= amount * 0.7 ? 1.0 : 0.0) * (0.65 - 0.15 * fk);
    }
    return min(coverage, 1.0);
}

vec3 room_shading(vec2 uv, vec3 painted, vec2 pixel) {
    float luminance = luminance_of(painted);
    float saturation = max(painted.r, max(painted.g, painted.b)) - min(painted.r, min(painted.g, painted.b));
    bool lettering = (0.34 < uv.x && uv.x < 0.65 && uv.y < 0.38) || (uv.x < 0.49 && uv.y > 0.85);
    if (lettering && luminance > 0.5 && saturation < 0.13) return painted;

    vec2 w = window_of(uv);
    float pane = smoothstep(-0.035, 0.01, inside_of(w)) * smoothstep(0.14, 0.6, luminance);

    vec3 ray = normalize(vec3((w.x - 0.5) * 0.75, -1.0 + 1.2 * w.y, 1.0));
    float height = clamp(-ray.y, 0.0, 1.0);
    vec3 sky = mix(room.horizon.rgb, room.zenith.rgb, pow(height, 0.45));
    float alignment = max(0.0, dot(ray, room.direction.xyz));
    sky += room.color.rgb * (2.0 * smoothstep(cos(0.007), cos(0.0045), alignment) + pow(alignment, 500.0) * 0.12) *
           min(1.0, 12.0 * room.direction.w) * room.zenith.w;
    vec3 overcast = mix(vec3(0.025, 0.04, 0.065), vec3(0.22, 0.28, 0.34), room.options.x);
    sky = mix(sky, overcast, room.horizon.w * (0.5 + 0.4 * (1.0 - height)));
    sky = pow(max(sky, vec3(0.0)), vec3(1.0 / 2.2));
    vec3 outside = sky * (0.55 + 0.45 * luminance);

    if (pane > 0.0 && w.x > 0.0 && w.x < 1.0 && w.y > 0.0 && w.y < 1.0) {
        float opening = smoothstep(0.07, 0.1, bars_of(w)) * smoothstep(0.014, 0.022, crossbar_of(w));
        float flakes = precipitation_at(w, pixel) * opening;
        outside = mix(outside, mix(vec3(0.45, 0.55, 0.7), vec3(0.85, 0.9, 1.0), room.options.x), flakes);
    }

    float chest = smoothstep(0.58, 0.65, uv.y) * (1.0 - smoothstep(0.38, 0.45, uv.x));
    float distance = mix(0.35, 0.22, chest);
    vec2 offset = vec2(0.7 + 0.6 * room.direction.x, -0.9 * room.direction.y + 0.15);
    vec2 projected = window_of(uv - offset * distance);
    float soft = 0.045 + 0.008 * room.options.w + 0.08 * distance;
    float aperture = smoothstep(-soft, soft, inside_of(projected));
    if (room.color.w != 0.0) {
        aperture *= smoothstep(0.06, 0.06 + 4.0 * soft, bars_of(projected)) *
                    smoothstep(0.012, 0.012 + soft, crossbar_of(projected));
    }
    float light = aperture * max(0.0, room.direction.z) * room.direction.w;

    float receiver = smoothstep(0.28, 0.34, uv.y) * (1.0 - smoothstep(0.8, 0.88, uv.y));
    vec2 lamp = (uv - vec2(0.665, 0.26)) * vec2(3.2, 2.4);
    float lantern = exp(-dot(lamp, lamp));
    vec3 gain = vec3(0.45 + 0.55 * room.options.y) + room.color.rgb * light * receiver * 1.8 +
                vec3(0.4, 0.22, 0.08) * lantern * room.options.z;
    vec2 glow = (uv - vec2(0.33, 0.4)) / vec2(0.12, 0.25);
    float spill = exp(-dot(glow, glow)) * (1.0 - room.options.x) * 0.6;
    vec3 result = painted * gain * (1.0 - spill);
    return clamp(mix(result, outside, pane), 0.0, 1.0);
}

vec3 to_linear(vec3 c) {
    return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThanEqual(c, vec3(0.04045)));
}

void shade() {
    vec2 pixel = fwidth(window_of(v_uv));
    vec2 half_texel = 0.5 / vec2(textureSize(artwork, 0));
    vec2 uv = min(max(v_uv, v_bounds.xy + half_texel), v_bounds.zw - half_texel);
    vec4 texel = texture(artwork, uv);
    if (texel.a < 0.01) discard;
#if KIND == 1
    if (texel.a < 0.75) discard;
#elif KIND == 2
    if (texel.a >= 0.75) discard;
#endif
    vec3 rgb = min(texel.rgb * v_color, vec3(1.0));
    if (v_room != 0.0) rgb = room_shading(uv, rgb, pixel);
#if SRGB_TARGET
    rgb = to_linear(rgb);
#endif
    out_color = vec4(rgb, 1.0);
}

void fs_all() { shade(); }
void fs_opaque() { shade(); }
void fs_semi() { shade(); }
#endif
)GLSL";
    // The string is a function-local static, built on the first call, so the returned reference
    // stays valid for later callers.
    return text;
}

// The format is read only when a key's renderer is first created. Storing another one afterwards
// does not rebuild pipelines that already exist.
void register_target(renderer::overlay::Resources& resources, layer::TextureFormat format) {
    resources.insert(TargetFormat{format});
}

// Builds what does not depend on a frame: layout, pipelines, samplers and the lighting buffer.
// Images, vertices and the last frame stay empty until prepare fills them.
Renderer Renderer::create(const layer::Device& device, layer::TextureFormat format) {
    using namespace ::morvek_pc::gpu;
    Renderer r;
    // These three slots must match the bind groups made in prepare. Lighting shares the group with
    // the picture and its sampler, so painting switches a single group per batch.
    r.layout = device.create_bind_group_layout(
        {"Frontend images",
         {{0, ShaderStage::Fragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D2, false, 1)},
          {1, ShaderStage::Fragment, SamplerBindingLayout{SamplerBindingType::Filtering}},
          {2, ShaderStage::Fragment, BufferBindingLayout(BufferBindingType::Uniform)}}});
    const auto pipeline_layout = device.create_pipeline_layout({"Frontend images", {r.layout}});
    // The define goes in ahead of the shader text because the text tests it with #if. It is
    // written as 1 or 0 rather than left out, and the newline ends the directive before the next
    // source begins.
    const std::string defines = std::string("#define SRGB_TARGET ") + (is_srgb(format) ? "1" : "0") + "\n";
    const auto module = device.create_shader_module({"Frontend images", {{"srgb_target", defines}, {"frontend_images", shader_text()}}});
    // The offsets are running sums of the attribute sizes: 8 for position, 8 for uv, 12 for
    // colour, 16 for bounds and 4 for room give 0, 8, 16, 28 and 44. The stride follows the struct
    // by itself, but the offsets and shader locations are written by hand and must be changed
    // along with its fields.
    const VertexBufferLayout vertices{sizeof(draw::GpuVertex),
                                      VertexStepMode::Vertex,
                                      {{VertexFormat::Float32x2, 0, 0},
                                       {VertexFormat::Float32x2, 8, 1},
                                       {VertexFormat::Float32x3, 16, 2},
                                       {VertexFormat::Float32x4, 28, 3},
                                       {VertexFormat::Float32, 44, 4}}};
    struct Entry {
        const char* fragment;
        std::optional<BlendState> blend;
    };
    const BlendState replace = blend_of(BlendFactor::One, BlendFactor::Zero, BlendOperation::Add);
    // The order is a contract with paint, which uses index 0 or 1 directly and otherwise the blend
    // value plus one. With source 0.5 over target 0.6, index 2 gives 0.55 at constant 0.5, index 3
    // gives 1.1 before clamping, index 4 gives 0.6 - 0.5 = 0.1, and index 5 gives 0.725 at
    // constant 0.25.
    const std::array<Entry, kPipelines> entries{{
        {"fs_all", replace},
        {"fs_opaque", replace},
        {"fs_semi", blend_of(BlendFactor::Constant, BlendFactor::Constant, BlendOperation::Add)},
        {"fs_semi", blend_of(BlendFactor::One, BlendFactor::One, BlendOperation::Add)},
        {"fs_semi", blend_of(BlendFactor::One, BlendFactor::One, BlendOperation::ReverseSubtract)},
        {"fs_semi", blend_of(BlendFactor::Constant, BlendFactor::One, BlendOperation::Add)},
    }};
    for (size_t i = 0; i < kPipelines; ++i) {
        RenderPipelineDescriptor d;
        d.label = "Frontend sprite blend";
        d.layout = pipeline_layout;
        d.vertex = {module, "vs_main", {vertices}};
        d.topology = PrimitiveTopology::TriangleList;
        // The colour format is baked into the pipeline, so the pass in paint_callback has to
        // target a surface of this same format.
        d.fragment = FragmentState{module, entries[i].fragment, {ColorTargetState(format, entries[i].blend)}};
        r.pipelines[i] = device.create_render_pipeline(d);
    }
    // Index 0 is nearest and index 1 linear; prepare picks between them by the picture's smooth
    // flag.
    for (size_t i = 0; i < 2; ++i) {
        SamplerDescriptor s;
        s.label = "Frontend texture sampling";
        s.mag_filter = s.min_filter = i == 0 ? FilterMode::Nearest : FilterMode::Linear;
        s.mipmap_filter = FilterMode::Nearest;
        s.lod_min_clamp = 0;
        s.lod_max_clamp = 32;
        r.samplers[i] = device.create_sampler(s);
    }
    // The buffer is created once and only its contents change, so the bind groups of cached images
    // keep pointing at current lighting. CopyDst is needed for the queue write in prepare.
    r.lighting =
        device.create_buffer({"Shop window lighting", kLightingBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
    return r;
}

// Brings the key's renderer up to date with this paint's frame. The work goes through the device
// and queue, so the encoder is not used and the result is empty on every path.
std::vector<layer::CommandBuffer> Paint::prepare(const layer::Device& device, const layer::Queue& queue,
                                                 const renderer::overlay::Screen&, layer::CommandEncoder&,
                                                 renderer::overlay::Resources& resources) const {
    using namespace ::morvek_pc::gpu;
    if (!frame) return {};
    // The map is created on first use and then fetched again, because the inserted object lives
    // inside the resources.
    if (!resources.get<Renderers>()) resources.insert(Renderers{});
    auto& renderers = *resources.get<Renderers>();
    auto found = renderers.find(key);
    // Pipelines are built once per key, on its first frame. Without a registered target format
    // they are built for Rgba8Unorm.
    if (found == renderers.end()) {
        const auto* target = resources.get<TargetFormat>();
        const TextureFormat format = target ? target->format : TextureFormat::Rgba8Unorm;
        found = renderers.emplace(key, Renderer::create(device, format)).first;
    }
    Renderer& r = found->second;
    // Frames are compared by pointer, not by content, so a changed picture list or vertex set must
    // arrive as a new Frame object. The renderer holds a share of the last frame, so its address
    // cannot be reused by a new one while it is being compared.
    if (r.frame == frame) return {};
    // Images are cached by name alone, and a different replacement set can put other pixels behind
    // the same name, so the whole cache is dropped. Going from null to an empty set, or between
    // two empty ones, changes no picture and keeps the cache.
    if (r.frame && r.frame->replacements != frame->replacements) {
        const bool before = r.frame->replacements && !r.frame->replacements->empty();
        const bool now = frame->replacements && !frame->replacements->empty();
        if (before || now) r.images.clear();
    }
    // Drops textures the new frame no longer lists. A picture missing from one prepared frame is
    // therefore uploaded again when it returns.
    std::erase_if(r.images, [&](const auto& entry) { return !frame->images.contains(entry.first); });
    queue.write_buffer(r.lighting, 0,
                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame->lighting.data()), kLightingBytes));
    for (const auto& [name, picture] : frame->images) {
        // A name without a picture gets no upload. Unless an earlier image is still cached under
        // it, paint finds nothing and skips its batches.
        if (!picture) continue;
        const bool smooth = frame->smooth.contains(name);
        // The sampler is part of the bind group, so a changed smooth flag rebuilds the image even
        // though its pixels are the same. Pixels are not compared: a name must keep its content
        // while the replacement set stays the same.
        if (const auto cached = r.images.find(name); cached != r.images.end() && cached->second.smooth == smooth) continue;
        Image image;
        image.smooth = smooth;
        // Each side is raised to at least 1, since a texture cannot have a zero extent; a 0 by 0
        // picture gets a 1 by 1 texture.
        image.texture = device.create_texture({"Frontend artwork",
                                               {std::max(picture->width, 1u), std::max(picture->height, 1u), 1},
                                               1,
                                               1,
                                               TextureDimension::D2,
                                               TextureFormat::Rgba8Unorm,
                                               TextureUsage::CopyDst | TextureUsage::TextureBinding});
        // Pixels are written only if they fill the picture exactly at four bytes per texel: 320 by
        // 240 needs 307200 bytes. Any other size leaves the texture without an upload instead of
        // reading past the data. The cast to size_t makes the product 64-bit on 64-bit platforms,
        // so large sizes do not wrap.
        if (picture->width > 0 && picture->height > 0 &&
            picture->pixels.size() == size_t(picture->width) * picture->height * 4) {
            queue.write_texture({image.texture}, picture->pixels, {0, picture->width * 4, picture->height},
                                {picture->width, picture->height, 1});
        }
        image.group = device.create_bind_group({"Frontend artwork",
                                                r.layout,
                                                {{0, image.texture.create_view()},
                                                 {1, r.samplers[smooth ? 1 : 0]},
                                                 {2, BufferBinding(r.lighting)}}});
        // Assigning over an existing entry is what replaces an image whose smooth flag changed.
        r.images.insert_or_assign(name, std::move(image));
    }
    // With no vertices the buffer is released rather than created with zero length, and paint
    // takes its absence as nothing to draw. Otherwise each new frame gets a fresh buffer of
    // exactly its size.
    if (frame->vertices.empty()) {
        r.vertices.reset();
    } else {
        const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame->vertices.data()),
                                                    frame->vertices.size() * sizeof(draw::GpuVertex));
        r.vertices = device.create_buffer({"Frontend triangles", bytes.size(), BufferUsage::Vertex}, bytes);
    }
    // Stored last, so the pointer check above only ever matches a frame whose uploads were all
    // issued.
    r.frame = frame;
    return {};
}

// Only reads what prepare left behind. Batches come from this paint's frame but vertices from the
// key's renderer, so the two agree only if this frame was the last one prepared under the key.
// Viewport and scissor are the caller's job.
void Paint::paint(layer::RenderPass& pass, const renderer::overlay::Resources& resources) const {
    const auto* renderers = resources.get<Renderers>();
    if (!renderers || !frame) return;
    const auto found = renderers->find(key);
    if (found == renderers->end() || !found->second.vertices) return;
    const Renderer& r = found->second;
    pass.set_vertex_buffer(0, *r.vertices);
    for (const auto& batch : frame->batches) {
        const auto image = r.images.find(batch.key);
        // An empty or reversed range is skipped before the subtraction below, which is unsigned:
        // first 6 and end 3 would otherwise give a count of over four billion.
        if (image == r.images.end() || batch.end <= batch.first) continue;
        pass.set_bind_group(0, image->second.group);
        const uint32_t count = batch.end - batch.first;
        const auto blend = static_cast<uint8_t>(batch.blend);
        // Blend values of 5 and above have no pipeline of their own and are drawn like opaque
        // batches, with every visible texel replacing the target. This also keeps the index blend
        // + 1 at 5 or less further down.
        if (batch.blend == raster::Blend::Opaque || blend >= kPipelines - 1) {
            pass.set_pipeline(r.pipelines[0]);
            pass.draw(count, 1, batch.first);
            continue;
        }
        // The same triangles are drawn twice and the shader's alpha test gives each texel to one
        // of the passes. Within a batch all opaque texels therefore land before any flagged one,
        // whatever the triangle order.
        pass.set_pipeline(r.pipelines[1]);
        pass.draw(count, 1, batch.first);
        // Only pipelines 2 and 5 use the constant as a factor; the additive and subtractive ones
        // ignore it. It is set per batch because the previous batch may have left the other value.
        const double c = batch.blend == raster::Blend::AddQuarter ? 0.25 : 0.5;
        pass.set_blend_constant({c, c, c, 1.0});
        pass.set_pipeline(r.pipelines[blend + 1]);
        pass.draw(count, 1, batch.first);
    }
}

// The list keeps the address of the placed paint, not a copy, so the object must stay in place
// until both the upload step and the callback have run. The const_cast only satisfies ImGui's void
// pointer; both readers turn it back into a const pointer.
void add(ImDrawList& list, const Placed& placed) {
    renderer::overlay::prepare_with(prepare_all);
    list.AddCallback(paint_callback, const_cast<Placed*>(&placed));
    // This is ImGui's special callback value, which asks the backend to set its own render state
    // again before the GUI commands that follow.
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// Turns the clip rectangle and the placed rectangle into target pixels, then draws through an
// encoder and pass of its own. Outside a painting in progress, or without data, it returns having
// done nothing.
void paint_callback(const ImDrawList*, const ImDrawCmd* command) {
    using namespace ::morvek_pc::gpu;
    const renderer::overlay::Painting* painting = renderer::overlay::current_painting();
    if (!painting || !command || !command->UserCallbackData || !painting->resources) return;
    const auto& placed = *static_cast<const Placed*>(command->UserCallbackData);
    const float s = painting->scale;
    // The mirrored clip rectangle turned back into the target's top-down rows.
    const ImVec4 clip = command->ClipRect;
    // Mirroring swaps the edges, so the new top comes from the old bottom. With flip 600 and a
    // clip from y 100 to 250, top is 350 and bottom is 500.
    const float top = painting->flip - clip.w;
    const float bottom = painting->flip - clip.y;
    // Rounds to the nearest pixel and limits the result to the target: 10.3 points at scale 1.5 is
    // 15.45, which becomes 15. Clamping comes before the cast because converting a negative float
    // to an unsigned integer is undefined.
    const auto to_pixel = [&](float v, uint32_t limit) {
        return static_cast<uint32_t>(std::clamp(std::floor(v * s + 0.5f), 0.0f, static_cast<float>(limit)));
    };
    const auto [ox, oy] = painting->origin;
    const uint32_t x0 = to_pixel(clip.x - ox, painting->size[0]);
    const uint32_t x1 = to_pixel(clip.z - ox, painting->size[0]);
    const uint32_t y0 = to_pixel(top - oy, painting->size[1]);
    const uint32_t y1 = to_pixel(bottom - oy, painting->size[1]);
    // The placed rectangle is already top-down, so unlike the clip it is not mirrored. It also
    // stays fractional, since a viewport takes floats while the scissor needs whole pixels.
    const float left = (placed.rect[0] - ox) * s;
    const float upper = (placed.rect[1] - oy) * s;
    const float width = (placed.rect[2] - placed.rect[0]) * s;
    const float height = (placed.rect[3] - placed.rect[1]) * s;
    // Stops when the clip covers no pixel or the rectangle has no area. Written as a negated
    // comparison, the size test also rejects NaN.
    if (x1 <= x0 || y1 <= y0 || !(width > 0) || !(height > 0)) return;
    // A viewport must lie inside its target; a canvas reaching past it is
    // not drawn rather than refused.
    if (!(left >= 0 && upper >= 0 && left + width <= float(painting->size[0]) &&
          upper + height <= float(painting->size[1])))
        return;

    auto encoder = painting->device.create_command_encoder("Frontend paint");
    {
        // Load keeps what the GUI has already painted beneath the canvas; a clear would wipe the
        // whole target, as load operations are not limited by the scissor.
        auto pass = encoder.begin_render_pass(
            {"Frontend paint", {{painting->target, std::nullopt, LoadOp::Load}}, std::nullopt});
        // The viewport stretches the frame's -1 to 1 coordinates over the placed rectangle, and
        // the scissor trims that to the visible part. A canvas half hidden by clipping thus keeps
        // its scale and loses only the covered pixels.
        pass.set_viewport(left, upper, width, height, 0, 1);
        pass.set_scissor_rect(x0, y0, x1 - x0, y1 - y0);
        placed.paint.paint(pass, *painting->resources);
        // The pass has to end before the encoder is finished below; the inner scope also destroys
        // the pass object first.
        pass.end();
    }
    layer::submit_inside_paint(painting->device, encoder.finish());
}

// Runs before the GUI's pass and uploads for each paint added through add. If two paints in the
// draw data share a key but not a frame, the later one's vertices are what both callbacks find.
void prepare_all(const ImDrawData& jobs, const layer::Device& device, const layer::Queue& queue,
                 const renderer::overlay::Screen& screen, renderer::overlay::Resources& resources) {
    std::optional<layer::CommandEncoder> encoder;
    for (int l = 0; l < jobs.CmdListsCount; ++l) {
        for (const auto& command : jobs.CmdLists[l]->CmdBuffer) {
            // Draw lists mix ordinary commands with other callbacks, so the function pointer is
            // what identifies a paint. Only after this check may the user data be read as a
            // Placed.
            if (command.UserCallback != paint_callback || !command.UserCallbackData) continue;
            // Created at the first matching command, so draw data without any front-end paint
            // costs no encoder.
            if (!encoder) encoder = device.create_command_encoder("Frontend prepare");
            const auto& placed = *static_cast<const Placed*>(command.UserCallbackData);
            placed.paint.prepare(device, queue, screen, *encoder, resources);
            placed.paint.finish_prepare();
        }
    }
    // Prepare records nothing into it.
    if (encoder) encoder->finish();
}

}  // namespace morvek_pc::frontend::gpu
