// The scene shader modules, assembled as GLSL text at run time from a block
// of constants (one per graphics option, so the compiler removes what is
// off), the scene program, the material table in the device's form, the
// back end's depth-read block and one appended piece; and the scene's set
// of render pipelines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::renderer::pipelines {

inline constexpr const char* kModuleLabel = "Scene materials and lighting";

struct Options {
    uint16_t magnification = 0;  // 0 off, 1 sharp-edged, 3 nearest texel, else bicubic
    uint16_t detail = 0;         // 0 off, 1 relief normals, 2 with parallax
    uint8_t filtering = 0;       // 0 nearest, 1 bilinear, 2 anisotropic
    bool lighting = false;
    bool hdr = false;
    bool weather = false;
    bool rain = false;
    bool water = false;
    bool coarse_shadows = false;
    bool weather_pipeline = false;
    bool adaptive_shadows = false;
    bool flame_motion = false;

    bool operator==(const Options&) const = default;

    // Before any configuration: all off except adaptive shadows.
    static Options startup();

    // The constant lines: COARSE_SHADOWS and SHADOW_BOUND_TILE, then the
    // switches, then the sizes and filter values.
    std::string constants(bool gl) const;
    // The module's pieces in order; `storage` chooses the table's form.
    std::vector<gpu::ShaderSource> source(bool gl, bool storage, const gpu::ShaderSource& piece) const;

    // A module "Scene materials and lighting" with `piece` appended.
    gpu::ShaderModule module(const gpu::Device& device, bool gl, const gpu::ShaderSource& piece) const;
    // With the blood composition: the scene module of every scene pipeline.
    gpu::ShaderModule shader(const gpu::Device& device, bool gl) const;
    // With the deferred wet lighting.
    gpu::ShaderModule wet_shader(const gpu::Device& device, bool gl, bool screen_shadows) const;
    // With the retained blood cache.
    gpu::ShaderModule blood_cache_shader(const gpu::Device& device, bool gl) const;
};
static_assert(sizeof(Options) == 14);

// The pieces joined as one text (as the module holds them).
std::string text(const std::vector<gpu::ShaderSource>& pieces);

// Indexed by a batch's blend mode: 0 opaque, 1 to 4 the console's four
// semi-transparency modes, 5 alpha.
using BlendSet = std::array<gpu::RenderPipeline, 6>;

struct Pipelines {
    gpu::RenderPipeline opaque;
    gpu::RenderPipeline scenery;
    BlendSet layered;
    BlendSet overlay;
    gpu::RenderPipeline depth_only;
    gpu::RenderPipeline ground_blood;
    gpu::RenderPipeline snow_blood;
    std::optional<gpu::RenderPipeline> scenery_weather;
    // The overlay set's opaque member and `scenery` for faces whose
    // materials shade as none (no pack or refined image, no emission, no
    // height layer): their entries leave every material lookup out, which a
    // software rasteriser would otherwise run, masked, on every pixel.
    gpu::RenderPipeline background_plain;
    gpu::RenderPipeline scenery_plain;
    // The overlay set's opaque member for faces whose materials all read
    // replaced images (the second game's skies carry their own): its entry
    // leaves out the texture-memory path.
    gpu::RenderPipeline background_replaced;
    // `opaque` for meshes whose vertices carry only `kModelFlags`.
    gpu::RenderPipeline model_plain;
    // The overlay set's opaque member, `background_plain` and
    // `background_replaced` writing depth, for the last background layer
    // with solid faces: drawn before the layers it hides, it leaves them
    // unshaded where it covers them.
    gpu::RenderPipeline covering_opaque;
    gpu::RenderPipeline covering_plain;
    gpu::RenderPipeline covering_replaced;
    // `scenery` for faces whose materials all read replaced images (the
    // second game's floor): its entry leaves out the texture-memory path.
    gpu::RenderPipeline scenery_replaced;
    // `model_plain`, `scenery`, `scenery_plain` and `scenery_replaced`
    // culling back faces, for meshes with no double-sided or screen face,
    // whose back faces the entries discard anyway: a software rasteriser
    // would otherwise rasterise them and shade up to the discard (a body's
    // back half, the floor's blocks from behind).
    gpu::RenderPipeline model_plain_culled;
    gpu::RenderPipeline scenery_culled;
    gpu::RenderPipeline scenery_plain_culled;
    gpu::RenderPipeline scenery_replaced_culled;
    // The layered set for world effects whose vertices all carry UNLIT, no
    // flag outside `kEffectFlags` and no material (the blood pools, sparks
    // and glows of a fight): their entries leave out the lights, weather,
    // water, weapon finishes, screen paths and material lookups.
    BlendSet effect;
    // Writes depth whatever lies there, and no colour: under the
    // interface's triangles, held at the far plane, it takes the world's
    // depth away, so that the interface is tested against itself alone.
    gpu::RenderPipeline interface_depth;
};

// The flags `model_plain`'s entry keeps (the shader's MODEL_FLAGS).
inline constexpr uint32_t kModelFlags = render_mesh::TEXTURED | render_mesh::TRANSLUCENT | render_mesh::BLEND_ALL |
                                       render_mesh::DOUBLE_SIDED | render_mesh::FOG | render_mesh::BAKED_FOG |
                                       render_mesh::UNLIT;

// A mesh carrying none of these draws through a culled member: its back
// faces' pixels are all discarded (the shader's `prepare_material`).
inline constexpr uint32_t kTwoSidedFlags = render_mesh::DOUBLE_SIDED | render_mesh::SCREEN;

// The flags the effect set's entries keep (the shader's EFFECT_FLAGS).
inline constexpr uint32_t kEffectFlags = render_mesh::TEXTURED | render_mesh::TRANSLUCENT | render_mesh::BLEND_ALL |
                                        render_mesh::DOUBLE_SIDED | render_mesh::FOG | render_mesh::BAKED_FOG |
                                        render_mesh::STAIN | render_mesh::SOFT | render_mesh::ALPHA |
                                        render_mesh::BLOOD_HD | render_mesh::UNLIT;

// One member of the set as `create` makes it, for a caller that draws
// with only a few of them (each member is a program link); `blend` is the
// index into the layered and overlay sets.
enum class Member {
    Opaque,
    SceneryWeather,
    Scenery,
    Layered,
    Overlay,
    DepthOnly,
    SnowBlood,
    GroundBlood,
    BackgroundPlain,
    SceneryPlain,
    BackgroundReplaced,
    ModelPlain,
    CoveringOpaque,
    CoveringPlain,
    CoveringReplaced,
    SceneryReplaced,
    Effect,
    InterfaceDepth,
    ModelPlainCulled,
    SceneryCulled,
    SceneryPlainCulled,
    SceneryReplacedCulled
};
gpu::RenderPipeline create_member(const gpu::Device& device, gpu::TextureFormat format,
                                  const gpu::PipelineLayout& layout, const gpu::ShaderModule& module,
                                  uint32_t samples, Member member, size_t blend = 0);
// In the order opaque, scenery_weather (when asked), scenery, layered,
// overlay, depth_only, snow_blood, ground_blood, background_plain,
// scenery_plain, background_replaced, model_plain, covering_opaque,
// covering_plain, covering_replaced, scenery_replaced, effect,
// interface_depth, model_plain_culled, scenery_culled, scenery_plain_culled,
// scenery_replaced_culled.
Pipelines create(const gpu::Device& device, gpu::TextureFormat format, const gpu::PipelineLayout& layout,
                 const gpu::ShaderModule& module, uint32_t samples, bool weather);

// The same set made one member at a time, in `create`'s order, so that a
// driver that links slowly can spread the links between frames.
struct Progress {
    // Every member of the set: the single ones and the three blend sets.
    static constexpr size_t kSteps = 37;

    gpu::Device device;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
    gpu::PipelineLayout layout;
    gpu::ShaderModule module;
    uint32_t samples = 1;
    bool weather = false;
    Pipelines made;
    size_t next = 0;  // the member `step` makes

    bool done() const { return next >= kSteps; }
    // Makes the next member; nothing once done.
    void step();
};

}  // namespace morvek_pc::renderer::pipelines
