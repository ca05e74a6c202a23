// Every GPU resource of dynamic lighting and shadowing, and the bind group
// through which the scene shaders read them (group 1 of every scene
// pipeline). Created at the smallest size: 1 × 1 targets and stand-ins in
// the formats the layout asks for, and a zero lighting uniform, whose
// options.w of 0 tells the scene program that lighting is inactive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/lighting/shadows.h"
#include "pc/render_mesh/culling.h"
#include "pc/renderer/light_grid.h"
#include "pc/renderer/shadows/bounds.h"
#include "pc/renderer/shadows/rain_haze.h"
#include "pc/renderer/shadows/weather_bounds.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer {
struct Mesh;
}

namespace morvek_pc::renderer::shadows::culling {

// What identifies a mesh's contents for a cached culling: its vertex
// buffer, its generation and whether it is posed every frame.
struct MeshKey {
    uint64_t buffer = 0;
    uint64_t generation = 0;
    bool indexed = false;
    bool operator==(const MeshKey&) const = default;
};

// The culling cache of one shadow face.
struct Culling {
    glm::mat4 matrix{1.0f};
    std::vector<std::pair<MeshKey, Culled>> culled;  // one per caster mesh, in offer order
    float sway = 0;
    uint32_t size = 0;
};

}  // namespace morvek_pc::renderer::shadows::culling

namespace morvek_pc::renderer::shadows {

inline constexpr uint64_t kUniformSize = 12480;
inline constexpr uint64_t kFaceBlockSize = 112;
inline constexpr uint32_t kFaces = 51;      // 48 point faces, the sun, two shelter layers
inline constexpr uint32_t kSunFace = 48;
inline constexpr uint32_t kShelterFace = 49;
inline constexpr uint32_t kSlots = 8;       // shadow-casting point lights
inline constexpr float kShadowNear = 20.0f;

// A face's options, emitter and emission, as its block carries them.
using FaceParameters = std::array<float, 12>;
// (vertex buffer handle, generation) of one drawn mesh.
using DrawnKey = std::pair<uint64_t, uint64_t>;

// What a face last drew.
struct FaceState {
    glm::mat4 matrix{1.0f};
    FaceParameters parameters{};  // time and sway 0 without visible swaying foliage
    renderer::culling::Damage damage;
    std::vector<DrawnKey> drawn;
    std::vector<DrawnKey> strict;  // of the meshes that are not posed
    uint32_t size = 0;
};

// The float copies a readable device's shaders load depth texels from;
// 1 × 1 and never bound elsewhere.
struct ReadableDepth {
    gpu::TextureView point;  // the whole array
    std::vector<gpu::TextureView> point_layers;
    gpu::TextureView sun;
    gpu::TextureView shelter;
    std::vector<gpu::TextureView> shelter_layers;
};

// The two-layer shelter target, its array view and one view per layer.
struct ShelterTargets {
    gpu::TextureView array;
    std::array<gpu::TextureView, 2> layers;
};
ShelterTargets weather_targets(const gpu::Device& device, uint32_t size);

// The 112-byte face blocks and the frame uniform share this label.
gpu::Buffer buffer(const gpu::Device& device, uint64_t size);

// The redraw of a face: the region (exclusive ends), whether it is the whole
// face, and whether it counts as fully redrawn; none when up to date.
struct Redraw {
    renderer::culling::Rect region;
    bool whole = false;
    bool full = false;
};
// Compares what a face drew last with what it would draw now.
std::optional<Redraw> redraw(const std::optional<FaceState>& previous, const FaceState& next);

// The side a point-light slot is drawn at for a light `distance` from the
// eye, with the hysteresis of the slot's previous side.
uint32_t adaptive_side(uint32_t point_size, uint32_t previous, float distance);
// The sway clock of a slot's faces: stepped 30 times a second beyond 8000
// units and 15 beyond 20000, staggered by an eighth of a step per slot.
float face_time(float time, float distance, uint32_t slot);
// The view-projection of cube face `direction` (+X, −X, +Y, −Y, +Z, −Z) of
// a light: 90 degrees, near 20, far at the radius, depth 0 to 1.
glm::mat4 cube_matrix(const glm::vec3& position, float radius, uint32_t direction);

// The comparison-filter pattern: 32 samples of (direction x, y, radius
// fraction, run-box coordinate), unused samples zero.
using FilterPattern = std::array<std::array<float, 4>, 32>;
// `taps` (at most 32) golden-angle taps ordered into eight horizontal bands
// of the disc, left to right, with the box of every run of eight written
// into the w of the run's first four samples.
FilterPattern filter_samples(uint32_t taps);

// How a flame light flickers at `time`: the factor on its colour and the
// offset its shadow lookups are shifted by. 1 and no offset for any other
// light, or with `flame_motion` (percent) 0.
struct Flicker {
    float factor = 1;
    glm::vec3 offset{0.0f};
};
Flicker flicker(const lighting::Light& light, uint16_t flame_motion, float time);

// The near (0) and stage-wide (1) precipitation-shelter projections along
// `precipitation` for a map of `side` texels: the near layer 20,000 units
// around `focus`, the stage-wide one over it and the scenery `boxes`, both
// snapped to whole texels; depth 0 toward the sky.
std::array<glm::mat4, 2> weather_matrices(const glm::vec3& precipitation, const glm::vec3& focus,
                                          std::span<const renderer::culling::Aabb> boxes, uint32_t side);

// The frame's lighting and weather parameters, assembled by the pass order
// and handed to both `configure` and `draw`.
struct FrameLighting {
    std::optional<float> elapsed;  // seconds since the previous lit frame
    // The lighting settings in effect; `enabled` also when a day-light
    // sample lights the frame.
    settings::Lighting settings;
    // Toward the sun (negative y up), as the lighting uniform reads it;
    // `sun::matrix` takes the negation.
    std::array<float, 3> sun_direction{0, 1, 0};
    std::array<float, 3> sun_color{};
    float sun_strength = 0;
    float ambient = 0;
    float ambient_tint = 0;  // how far the ambient light is mixed towards a cool tint
    // The frame's weather sample, all five components.
    std::array<float, 4> weather{};
    uint32_t weather_code = 0;
    // Rain amount, rain haze scaled by the amount, reflections and snow
    // drift, each 0 to 1.
    std::array<float, 4> rain{};
    float fall_speed = 0;
    std::array<float, 3> precipitation{0, 1, 0};  // the direction precipitation falls, y down
    uint32_t shelter_size = 1;                    // 1: no shelter faces
    float time = 0;                               // the scene clock, seconds
    float sway = 0;                               // foliage sway strength
    float daylight = 0;                           // how strongly daylight mutes local lights
    bool snow_covers_decals = false;
    float flash = 0;                     // lightning, passed through to the scene shader
    bool weather_height_bounds = false;  // the shelter's height bounds are on
    bool adaptive = false;               // distance-based face sides and update rate
};

// What casts shadows this frame: the meshes in the renderer's order, an
// optional further one offered after them, and the material bind group.
struct ShadowCasters {
    std::vector<const Mesh*> meshes;
    const Mesh* extra = nullptr;
    gpu::BindGroup materials;
};

// How many shadow faces a frame may draw whole: a face whose drawing
// would go past it is left for a later frame.
struct Budget {
    uint32_t whole_faces = 1;
    bool waiting = false;  // a face never drawn was left
};

class Shadows {
public:
    // `readable` is true on the OpenGL class of device, whose shaders read
    // shadow depths from 32-bit float copies (bindings 5 and 6).
    static Shadows create(const gpu::Device& device, const gpu::Texture& vram,
                          const gpu::BindGroupLayout& material_layout, bool readable);

    // Marks every shadow face for redrawing.
    void invalidate();
    // Sizes the targets for the frame's settings and light count; creates
    // nothing when nothing changed.
    void configure(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights, bool coarse_allowed);
    // The maps a change of look draws over the frames the old look still
    // draws: none when this object's targets already serve the new
    // settings; else a copy that shares only programs, layouts and the rain
    // haze, with targets, light cells, uniforms and face blocks of its own
    // at the new sizes and every face still to draw.
    std::optional<Shadows> staged(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights,
                                  bool coarse_allowed) const;
    // Chooses the shadow-casting lights, updates the light grid, brings the
    // point, sun and shelter faces up to date and writes the frame's
    // lighting uniform in one upload. With a budget, a face that would be
    // drawn whole past it keeps what it last drew (or nothing) until a
    // later frame.
    void draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, const FrameLighting& lighting,
              const glm::mat4& view_projection, std::span<const lighting::Light> lights,
              const ShadowCasters& casters, Budget* budget = nullptr);
    // Brings face `face` (0 to 50) up to date: nothing when unchanged, the
    // changed rectangle under a scissor when only posed meshes moved or
    // foliage swayed, else the whole face.
    void draw_face(gpu::CommandEncoder& encoder, const gpu::Queue& queue, uint32_t face, const glm::mat4& matrix,
                   const FaceParameters& parameters, const ShadowCasters& casters, Budget* budget = nullptr);
    // The six faces of the light holding shadow slot `slot`: sized and
    // clocked by distance when adaptive, each drawn when it meets the
    // camera's volume. Returns the six face matrices.
    std::array<glm::mat4, 6> draw_point_faces(gpu::CommandEncoder& encoder, const gpu::Queue& queue,
                                              const FrameLighting& lighting, const glm::mat4& view_projection,
                                              const lighting::Light& light, uint32_t slot, const ShadowCasters& casters,
                                              Budget* budget = nullptr);
    // Records the rain haze volume the scene's cached rain reads: from the
    // shelter layers last drawn, or no haze at all when either is missing.
    void draw_haze(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                   const std::array<glm::vec4, 4>& rays, const glm::vec4& eye, float density);

    const gpu::BindGroupLayout& layout() const { return layout_; }
    const gpu::BindGroup& bind_group() const { return bind_group_; }
    const gpu::Buffer& uniform() const { return uniform_; }
    bool readable() const { return readable_; }
    uint32_t point_size() const { return point_size_; }
    uint32_t sun_size() const { return sun_size_; }
    uint32_t shelter_size() const { return shelter_size_; }
    size_t layers() const { return layer_views_.size(); }
    const std::array<uint32_t, kSlots>& slot_sizes() const { return slot_sizes_; }
    const std::optional<FaceState>& state(uint32_t face) const { return states_[face]; }
    const culling::Culling& face_culling(uint32_t face) const { return faces_[face]; }
    const light_grid::Grid& grid() const { return grid_; }
    light_grid::Grid& grid() { return grid_; }
    lighting::shadows::Selection& selection() { return selection_; }
    bool coarse_bounds() const { return coarse_bounds_.has_value(); }
    const std::optional<bounds::Bounds>& coarse() const { return coarse_bounds_; }
    const weather_bounds::Bounds& weather_bounds() const { return weather_bounds_; }
    const rain_haze::Volume& rain() const { return rain_; }
    // The rain haze's warm-up dispatch over a shelter of its own.
    std::function<void(gpu::CommandEncoder&)> rain_warm_dispatch(const gpu::Device& device) const;
    const ReadableDepth& readable_depth() const { return readable_depth_; }
    const gpu::BindGroup& face_group(uint32_t face) const { return face_uniforms_[face].second; }
    // The pipelines a face draws through: the caster, the shelter and the
    // clear of a changed region (which reads no vertices).
    std::array<gpu::RenderPipeline, 3> face_pipelines() const {
        return {caster_pipeline_, shelter_pipeline_, clear_pipeline_};
    }
    // The 32-tap pattern, or the 16-tap one of adaptive shadows.
    const FilterPattern& pattern(bool adaptive) const { return patterns_[adaptive ? 1 : 0]; }

private:
    // The sides, layer count and bounds the settings and lights ask for.
    struct Sizes {
        uint32_t side = 1;
        uint32_t layers = 1;
        bool coarse = false;
        uint32_t sun = 1;
        uint32_t shelter = 1;
        bool operator==(const Sizes&) const = default;
    };
    Sizes sizes(const FrameLighting& lighting, uint32_t lights, bool coarse_allowed) const;
    Sizes current() const;
    // Remakes the point array, the readable copies, the bounds, the
    // lighting bind group and the layer views.
    void maps(const gpu::Device& device, uint32_t size, uint32_t layers, bool coarse);

    std::array<culling::Culling, kFaces> faces_;
    std::array<std::optional<FaceState>, kFaces> states_;
    std::vector<std::pair<gpu::Buffer, gpu::BindGroup>> face_uniforms_;
    uint32_t point_size_ = 1;
    std::array<uint32_t, kSlots> slot_sizes_{1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<gpu::TextureView> layer_views_;
    gpu::TextureView sun_view_;
    uint32_t sun_size_ = 1;
    ShelterTargets shelter_views_;
    uint32_t shelter_size_ = 1;
    bool readable_ = false;
    ReadableDepth readable_depth_;
    std::array<FilterPattern, 2> patterns_{};  // 32 taps, 16 taps
    gpu::Buffer uniform_;
    gpu::BindGroupLayout layout_;
    gpu::BindGroup bind_group_;
    gpu::Sampler sampler_;
    gpu::BindGroupLayout face_layout_;
    gpu::RenderPipeline shelter_pipeline_;
    gpu::RenderPipeline clear_pipeline_;
    gpu::RenderPipeline caster_pipeline_;
    light_grid::Grid grid_;
    lighting::shadows::Selection selection_;
    rain_haze::Volume rain_;
    weather_bounds::Bounds weather_bounds_;
    // Without coarse bounds a 1 × 1 texture of their label is bound.
    std::optional<bounds::Bounds> coarse_bounds_;
    gpu::TextureView coarse_stand_in_;
    gpu::TextureView point_view_;
    gpu::Texture vram_;
    gpu::BindGroupLayout material_layout_;
};

}  // namespace morvek_pc::renderer::shadows
