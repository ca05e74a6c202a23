// The scene module on the GL test context, with every bind group filled by
// the test:
//
//     morvek_test::SceneHarness scene(adapter(), options, vram);
//     scene.camera().fog = {-38085.94f, 2.947309f, 0, 0};
//     scene.lighting().options({0.5f, 1, 16, 1});
//     auto pixels = scene.draw(morvek_test::ScenePass::Opaque, vertices);
//
// Group 0 is the camera record written here and the texture memory; group 1
// uses the layout of the shadow object with this harness's own uniform,
// light cells and small depth maps (cleared to a depth the test chooses);
// group 2 is the renderer's empty material table, or a hand-made table and
// atlas (`use_materials`). Draws go into a 64 × 64 target with a depth
// buffer cleared to 1 (or of the side given to `set_size`).
#pragma once

#include <array>
#include <map>
#include <tuple>
#include <optional>
#include <utility>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/texture/vram.h"
#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/materials/atlas.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_target.h"

namespace morvek_test {

using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;  // column-major

inline constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The camera record (256 bytes), field by field.
struct SceneCamera {
    Mat4 matrix = kIdentity;
    Vec4 viewport{1, 1, 0, 0};
    Vec4 fog{};
    Vec4 options{1, 1, 1, 0};  // brightness, textures, vertex colours
    Vec4 fog_color{};
    Vec4 detail{};
    Vec4 eye{};
    Vec4 water{};
    Vec4 motion{};
    Mat4 rays{};

    std::vector<uint8_t> bytes() const;
};

// The lighting record (12,480 bytes) through its members' offsets; all
// zero at first (lighting inactive).
class LightingRecord {
public:
    LightingRecord& light(size_t index, Vec4 position, Vec4 color);
    LightingRecord& matrix(size_t face, const Mat4& matrix);
    LightingRecord& options(Vec4 v) { return put(11328, v); }
    LightingRecord& lamps(Vec4 v) { return put(11344, v); }
    LightingRecord& sun_inverse(const Mat4& m) { return put(11360, m); }
    LightingRecord& sun_direction(Vec4 v) { return put(11424, v); }
    LightingRecord& sun_color(Vec4 v) { return put(11440, v); }
    LightingRecord& weather_matrix(size_t layer, const Mat4& m) { return put(11456 + 64 * layer, m); }
    LightingRecord& weather_inverse(size_t layer, const Mat4& m) { return put(11584 + 64 * layer, m); }
    LightingRecord& weather(Vec4 v) { return put(11712, v); }
    LightingRecord& rain(Vec4 v) { return put(11728, v); }
    LightingRecord& source(Vec4 v) { return put(11744, v); }
    LightingRecord& grid(Vec4 v) { return put(11760, v); }
    LightingRecord& grid_size(Vec4 v) { return put(11776, v); }
    LightingRecord& shadow_filter(size_t tap, Vec4 v) { return put(11792 + 16 * tap, v); }
    LightingRecord& precipitation(Vec4 v) { return put(12304, v); }
    LightingRecord& weather_span(size_t layer, Vec4 v) { return put(12320 + 16 * layer, v); }
    LightingRecord& shadow_extent(size_t slot, Vec4 v) { return put(12352 + 16 * slot, v); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    template <size_t N>
    LightingRecord& put(size_t offset, const std::array<float, N>& values);
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(12480);
};

template <size_t N>
LightingRecord& LightingRecord::put(size_t offset, const std::array<float, N>& values) {
    std::memcpy(bytes_.data() + offset, values.data(), 4 * N);
    return *this;
}

enum class ScenePass { Opaque, Scenery, Translucent, Alpha, GroundBlood, DepthThenOpaque };

class SceneHarness {
public:
    SceneHarness(const morvek_pc::gpu::Adapter& adapter, const morvek_pc::renderer::pipelines::Options& options,
                 const morvek_assets::texture::Vram& vram = {});
    // Waits for the device, so that no work is in flight when the test ends.
    ~SceneHarness();
    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    const morvek_pc::gpu::Device& device() const { return renderer_.device; }
    // The side of the targets `draw` renders into (64 at first).
    void set_size(uint32_t side) { side_ = side; }
    const morvek_pc::renderer::Renderer& renderer() const { return renderer_; }
    SceneCamera& camera() { return camera_; }
    LightingRecord& lighting() { return lighting_; }

    // The light cells texture, `width` × `height` texels of four indices.
    void set_light_cells(uint32_t width, uint32_t height, const std::vector<uint32_t>& indices);
    // Clears the sun, point and shelter maps (and their float copies).
    void clear_depths(float sun, float point, float shelter);
    // Makes the sun, point and shelter maps `side` texels square (4 at
    // first), cleared to 1.
    void set_shadow_side(uint32_t side);
    // The coarse shadow pyramid over the point maps: every tile of level l
    // (of `SHADOW_BOUND_TILE` texels at level 0, halving per level) in
    // every layer holds the minimum and maximum depth `levels[l]`. Until
    // then one tile of zeros.
    void set_coarse_bounds(uint32_t tiles, const std::vector<std::array<float, 2>>& levels);
    // A table of these records and an atlas of side `side` with 2 layers per
    // page (3 with `relief`); `layer_texels` gives each layer's rgba8 texels
    // (side × side × 4 bytes each, layer order); coverage stays zero.
    void use_materials(std::vector<morvek_pc::renderer::materials::data::Material> records, uint32_t side,
                       bool relief, const std::vector<std::vector<uint8_t>>& layer_texels);

    // The renderer's own material manager: after `flush_materials` draws
    // use its atlas and table.
    morvek_pc::renderer::materials::Materials& materials() { return renderer_.materials; }
    void flush_materials(float time);

    // Draws the vertices with one pipeline of the scene module (the
    // translucent pass with additive blending, so over a black clear it
    // shows what the pass writes) and reads the target back.
    Pixels draw(ScenePass pass, const std::vector<morvek_pc::render_mesh::Vertex>& vertices,
                morvek_pc::gpu::Color clear = {},
                morvek_pc::gpu::TextureFormat format = morvek_pc::gpu::TextureFormat::Rgba8Unorm);
    // Covers the 64 × 64 target with a module whose caller's piece is
    // `piece` and runs its fragment entry point `entry` (writing
    // `scene_color`) into an rgba8unorm target.
    Pixels probe(const std::string& piece, const std::string& entry);

private:
    void upload();
    morvek_pc::gpu::BindGroup lighting_group() const;

    morvek_pc::renderer::Renderer renderer_;
    morvek_pc::renderer::pipelines::Options options_;
    uint32_t side_ = 64;
    uint32_t shadow_side_ = 4;
    // The set's members drawn so far, by format, member and blend index.
    std::map<std::tuple<morvek_pc::gpu::TextureFormat, morvek_pc::renderer::pipelines::Member, size_t>,
             morvek_pc::gpu::RenderPipeline>
        pipelines_;
    morvek_pc::gpu::ShaderModule module_;
    SceneCamera camera_;
    LightingRecord lighting_;
    morvek_pc::gpu::Buffer uniform_;
    morvek_pc::gpu::Texture cells_;
    morvek_pc::gpu::Texture sun_;
    morvek_pc::gpu::Texture points_;
    morvek_pc::gpu::Texture shelter_;
    morvek_pc::gpu::Texture point_copy_;
    morvek_pc::gpu::Texture shelter_copy_;
    morvek_pc::gpu::Texture bounds_;
    morvek_pc::gpu::Texture coarse_;
    morvek_pc::gpu::Texture haze_;
    morvek_pc::gpu::Sampler compare_;
    morvek_pc::gpu::Sampler linear_;
    std::optional<morvek_pc::renderer::materials::atlas::Atlas> atlas_;
    morvek_pc::gpu::BindGroup materials_;
};

}  // namespace morvek_test
