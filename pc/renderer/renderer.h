// The one object that owns a GPU device and everything the 3-D view keeps
// on it: the scene module and pipelines, the scene bindings (camera uniform
// and the console texture memory as raw 16-bit words), the depth
// attachment, the shadow maps and the materials. It is built at a fixed
// start-up configuration; the caller then applies its graphics settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/result.h"
#include "assets/texture/vram.h"
#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/decals/cache.h"
#include "pc/renderer/decals/composite.h"
#include "pc/renderer/feedback.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/mesh.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/post.h"
#include "pc/renderer/shadows.h"
#include "pc/renderer/size.h"
#include "pc/renderer/timing.h"
#include "pc/renderer/wet_lighting.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/sky.h"

namespace morvek_pc::visuals::models {
class Models;
struct Meshes;
}
namespace morvek_pc::visuals::weather {
struct WeatherSample;
}

namespace morvek_pc::renderer::configuration {
struct Context;
struct Prepared;
}

namespace morvek_pc::renderer {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::texture::Vram;

inline constexpr const char* kDeviceLabel = "Morvek renderer";
// Said while programs compile (which takes seconds on a driver whose
// shader cache is empty), and while a change of settings is prepared.
inline constexpr const char* kPreparing = "Preparing shaders…";
inline constexpr uint64_t kCameraBytes = 256;

// What the renderer requests of an adapter and may use, decided once from
// its report.
struct Capabilities {
    uint32_t features = 0;  // to request
    gpu::Limits limits;     // to request
    // Usable multisample counts, ascending, starting with 1.
    std::vector<uint32_t> sample_counts{1};
    // Several blended colour targets at once (the blood composition).
    bool coverage_supported = false;
    // The adapter reports the reduced OpenGL-class limits: no storage
    // buffers, compute or multisampling.
    bool gl = false;
};

Capabilities capabilities(const gpu::AdapterReport& report, gpu::TextureFormat surface_format);

// The layout "Scene bindings" (group 0 of the scene): binding 0 the camera
// uniform, binding 1 the texture memory as an unsigned-integer texture.
gpu::BindGroupLayout scene_bindings(const gpu::Device& device);

// The frame-feedback request for the next frame; mode 0xFF is none.
struct FeedbackRequest {
    uint64_t frame = 0;
    uint32_t scene = 0;
    uint8_t mode = 0xFF;
};

// The frame's weather sample; `frame_lighting` lays it out for the shader.
struct Weather {
    float wetness = 0;
    float puddles = 0;
    float snow = 0;
    float time = 0;   // seconds
    float flash = 0;  // lightning brightness
    uint32_t mode = 0;
    bool operator==(const Weather&) const = default;

    static Weather of(const visuals::weather::WeatherSample& sample);
};

// The frame's lighting and weather parameters for the shadow code: the sun
// from the day-light sample when there is one, else from the directional
// settings; precipitation from the weather settings and sample.
shadows::FrameLighting frame_lighting(const settings::Graphics& graphics, const visuals::sky::Daylight* daylight,
                                      const Weather& weather, float clock, std::optional<float> elapsed);

// Snow on blood: snow drifts, it is not a raining mode, and the sample
// holds snow and no rain.
bool snow_on_blood(const settings::Graphics& graphics, const Weather& weather);

// The meshes of one lit frame: scenery (the stage), characters, and effect
// meshes drawn whole in the scene pass. A mesh may be listed more than once
// (and among the shadow casters); its posing is dispatched once.
struct SceneMeshes {
    std::vector<Mesh*> scenery;
    std::vector<Mesh*> characters;
    std::vector<EffectMesh*> effects;
};

struct Renderer;

// One draw through new programs with the targets, bindings and fixed state
// they are drawn with in a frame, recorded into the encoder given: a
// driver that makes a program's code on its first draw with a state (a
// software rasteriser does, for each context apart) makes it then.
using WarmStep = std::function<void(Renderer&, gpu::CommandEncoder&)>;

struct Renderer {
    // Requests the device and builds everything at the start-up
    // configuration; on failure the GPU layer's description of the refused
    // request, and nothing remains of the attempt.
    static Result<Renderer> create(const gpu::Adapter& adapter, Size size, gpu::TextureFormat surface_format,
                                   const Vram& vram);
    // The two halves of `create`: the device with the plain values, then
    // every program and object on it. Between them the device can already
    // clear a target and paint the GUI (a word while the programs compile).
    static Result<Renderer> open(const gpu::Adapter& adapter, Size size, gpu::TextureFormat surface_format,
                                 const Vram& vram);
    // Everything but the scene's pipeline set, which is left pending: a
    // GUI-only screen draws without it.
    void compile(const Vram& vram);
    // Whether the scene's pipeline set is made.
    bool ready() const { return !pending; }
    // Makes one more member of the pending set, between frames; installs
    // the set with its last member.
    void prepare();
    // Makes what remains of it now.
    void complete();
    // Draws nothing through members [first, first + count) of the
    // installed set (colour targets of `format`, `samples` samples), so that
    // a driver that makes a program on its first draw makes them now;
    // waits for the GPU.
    void warm_up(gpu::TextureFormat format, uint32_t samples, size_t first = 0, size_t count = SIZE_MAX);
    // The same draws through a set, recorded; how many members it has.
    gpu::CommandBuffer record_warm_up(const pipelines::Pipelines& set, gpu::TextureFormat format, uint32_t samples,
                                      size_t first = 0, size_t count = SIZE_MAX);
    static size_t warm_up_count(const pipelines::Pipelines& set);
    // Those draws one member a step.
    std::vector<WarmStep> warm_steps(const pipelines::Pipelines& set, gpu::TextureFormat format, uint32_t samples);
    // The steps of every new object of a prepared change at `size`: the
    // scene set's members, then each pass of a post-processing chain, the
    // shadow faces' pipelines when the change first turns shadows on, the
    // blood composition's, the blood cache's and the wet lighting's
    // pipelines (the composition's and the wet lighting's targets made at
    // that size for their first frame to use).
    std::vector<WarmStep> warm_steps(configuration::Prepared& prepared, const settings::Graphics& graphics,
                                     Size size);
    // Makes the next part of the change being prepared; after the last,
    // records its warm-up beside.
    void build_next_part();

    // A full-size target labelled "Depth" (whatever its format): render
    // attachment and texture binding; its default view.
    static gpu::TextureView attachment(const gpu::Device& device, Size size, gpu::TextureFormat format,
                                       uint32_t samples);

    Renderer() = default;
    Renderer(Renderer&&) = default;
    Renderer& operator=(Renderer&&) = default;
    // Releases the GPU objects in the order of the fields.
    ~Renderer();

    // Rebuilds exactly the objects whose inputs changed, for the current
    // size or for the recorded settings at a new size. New settings
    // complete the pending set first, which they may replace.
    void configure(const settings::Graphics& graphics);
    void resize(Size size);
    // The same change prepared beside the window where the device can
    // build there: the installed objects keep drawing until `advance`,
    // called between frames, installs the new ones with every program made
    // and warmed (the new objects made a part per call first, then one
    // member of a new set warmed per call, so no call waits for a
    // compiler), and with the new look's shadow maps drawn over the frames
    // before (one face a frame). Settings asked for while one is prepared
    // replace it.
    void configure_beside(const settings::Graphics& graphics);
    bool configuring() const { return building.has_value(); }
    void advance();
    // Waits for the change being prepared and installs it now.
    void settle();
    // What the renderer is going to: the settings being prepared, else
    // those installed.
    const settings::Graphics& target_graphics() const { return building ? building->graphics : graphics; }

    // Meshes. The update operations give the vertices their material
    // indices in place.
    Mesh upload(std::span<const render_mesh::Vertex> vertices);
    void update_mesh(Mesh& mesh, std::span<render_mesh::Vertex> vertices);
    // An index at or past the vertex count leaves the mesh empty.
    void update_indexed_mesh(Mesh& mesh, render_mesh::Indexed& indexed);
    // The triangles reordered into compact regions first (shadow casters).
    Mesh upload_shadow(std::span<const render_mesh::Vertex> vertices);
    EffectMesh upload_effects(render_effects::Geometry geometry);
    // Returns the geometry's vertex list, empty with its capacity, for the
    // caller to refill next frame.
    std::vector<render_mesh::Vertex> update_effects(EffectMesh& mesh, render_effects::Geometry geometry);

    // Texture memory, pack and materials.
    // Both refuse an image of the wrong size (a restored state's, say),
    // which could not be written whole, with its message.
    Status reset_vram(const Vram& vram);
    Status update_vram(const Vram& vram);
    void set_asset_pack(const materials::PackImages& images, const materials::PackSurfaces& surfaces);
    void set_emitters(const visuals::lights::Emitters& emitters);
    uint32_t bind_material(const visuals::models::Material& material);
    uint32_t bind_original_hd(const visuals::models::Material& material);
    // Every material of the set, in its order, as a plain (not original-HD)
    // material; the set keeps the slots.
    void bind_models(visuals::models::Models& models);
    // The same for one built Meshes outside a set.
    void bind_meshes(visuals::models::Meshes& meshes);
    void clear_feedback();

    // Draws one lit frame into `target` with one command encoder and one
    // submission, after completing the pending set; fails, before
    // recording anything, only with the material flush's message.
    Status draw_lit(const gpu::TextureView& target, const glm::mat4& view_projection, const SceneMeshes& scene,
                    EffectMesh* effects, std::span<const lighting::Light> lights, std::span<Mesh* const> casters);
    // Decals. Both replace the list and return how many decals had to be
    // built: a page whose shared vertex list comes back keeps its decal.
    // A page without vertices makes none; an empty list forgets the source
    // numbers and the composition targets.
    uint32_t set_projected_decals(std::span<const decals::Page> pages);
    uint32_t set_decals(std::span<const decals::Page> source);
    // The frame's decals into an open scene pass.
    void draw_decals(gpu::RenderPass& pass, const glm::mat4& view_projection);
    // The GUI's paint jobs over `target` (loaded, no depth) with one
    // encoder and one submission; nothing without jobs. The painter
    // mirrors a copy for the top-down targets; `jobs` stays as given, so a
    // kept frame can be painted again.
    void draw_overlay(const gpu::TextureView& target, overlay::Painter& painter, ImDrawData* jobs,
                      const overlay::Screen& screen);
    // Releases the textures the last call left waiting (after a
    // submission), applies this frame's changes and leaves its frees
    // waiting for the next call.
    void update_overlay_textures(overlay::Painter& painter, std::vector<overlay::TextureId>& waiting,
                                 const overlay::TextureChanges& changes);
    // This frame's composition decision; makes the targets when chosen.
    bool choose_blood_composition(const glm::mat4& view_projection);

    // A change being prepared beside the window.
    struct Building {
        settings::Graphics graphics;
        Size size;
        uint64_t mark = 0;  // the device's work it waits for
        std::shared_ptr<configuration::Prepared> prepared;
        // Drawn beside first, then on this thread one a frame.
        std::vector<WarmStep> steps;
        size_t warmed = 0;
        // Once warmed, lit frames of the old look draw the new look's
        // shadow maps a face at a time (when it needs maps of other sizes);
        // a call to `advance` with no lit frame since the last installs it
        // without them.
        bool staging = false;
        bool lit_since_advance = false;
        std::optional<shadows::Shadows> shadows{};
        bool shadows_drawn = false;
        // What remains to make of `prepared`, a part a frame; none once made.
        std::shared_ptr<configuration::Context> context{};
        size_t parts_built = 0;
    };

    // GPU objects, in the order they are released.
    gpu::Device device;
    gpu::Queue queue;
    pipelines::Pipelines pipelines;
    // The scene set still being made after `compile`; none once installed.
    std::optional<pipelines::Progress> pending;
    // The layered set and the interface's depth member built at
    // construction (one sample, surface format, start-up options), kept
    // across rebuilds for single-sample effects and the interface over them.
    pipelines::BlendSet surface_layered;
    gpu::RenderPipeline surface_interface_depth;
    gpu::BindGroup scene_bind_group;
    gpu::Buffer camera_buffer;
    gpu::TextureView depth_view;
    gpu::Texture vram_texture;
    gpu::PipelineLayout scene_layout;
    gpu::ShaderModule scene_module;
    std::vector<uint32_t> sample_counts{1};
    std::optional<timing::Timer> timer;
    std::optional<gpu::TextureView> msaa_view;
    std::optional<wet_lighting::WetLighting> wet_lighting;
    std::optional<post::Post> post;
    std::optional<feedback::Feedback> feedback;
    shadows::Shadows shadows;
    materials::Materials materials;
    std::optional<decals::composite::Composite> blood_composite;
    std::optional<decals::cache::Cache> blood_cache;
    std::vector<decals::Decal> decals;
    decals::SourceNumbers projected_sources;

    // Plain values; the per-frame ones are set by the callers before
    // drawing.
    FeedbackRequest feedback_request;
    std::optional<float> frame_delta;
    Size size;
    std::optional<std::pair<float, float>> fog_range;
    // The sky cycle's light of this frame; the game view stores one while
    // the cycle is enabled.
    std::optional<visuals::sky::Daylight> daylight;
    gpu::TextureFormat surface_format = gpu::TextureFormat::Rgba8Unorm;
    // The settings the current objects were built for: at first the
    // defaults, whose optional components are all off, as built.
    settings::Graphics graphics;
    uint32_t samples = 1;
    // Of the current key, read each lit frame by the shadow object.
    bool coarse_shadows = false;
    bool adaptive_shadows = false;
    Weather weather;
    float clock = 0.0f;
    bool coverage_supported = false;
    bool gl = false;
    bool timing = false;
    // The shadow faces' pipelines have been drawn once by a change prepared
    // beside (they are made with the renderer, and first drawn when shadows
    // come on).
    bool shadow_faces_warmed = false;
    uint64_t decal_serial = 0;  // the last given
    std::optional<Building> building;

private:
    uint32_t replace_decals(std::span<const decals::Page> pages, bool projected);
    // A lit frame's part of a change being installed: the new look's
    // shadow maps, a face at a time, with this frame's scene.
    void draw_staged_shadows(gpu::CommandEncoder& encoder, const glm::mat4& view_projection,
                             std::span<const lighting::Light> lights, const shadows::ShadowCasters& casters);
};

}  // namespace morvek_pc::renderer
