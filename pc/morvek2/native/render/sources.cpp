/*
 * Prepares model data for drawing: it names the parts of a model group, builds their meshes and
 * textures, recolours vertices through a palette and places a level's statics. Mesh building is
 * layered, with `build` calling `prepare`, which chooses the texture pack and calls
 * `prepare_pack`. The source list moves down through these steps and is used up by the last.
 * `static_models` stands apart from them and yields placements that point into the level's own
 * models.
 */
#include "pc/morvek2/native/render/sources.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::render {

namespace {

namespace objects = morvek_assets::morvek2::level::objects;

constexpr std::string_view kIdentityPrefix = "morvek2/";
constexpr float kTexturedScale = 128.0f;
constexpr float kUntexturedScale = 255.0f;

// A float to a signed 32-bit integer as a saturating conversion does it:
// not-a-number gives 0.
int32_t saturate_i32(float value) {
    // Not-a-number fails both range tests below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // The bound is two to the 31st, which a float holds exactly; the largest 32-bit integer itself
    // it cannot hold.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

morvek_assets::Error invalid_static() { return morvek_assets::fail("Invalid Morvek 2 static model"); }

}  // namespace

// The key joins prefix, group and position, so part 2 of group "x" is "morvek2/x/2". Reordering
// the parts therefore changes their keys.
std::vector<ModelSource> sources(std::string_view group, std::span<const morvek_assets::model::Part> parts,
                                 uint8_t kind) {
    std::vector<ModelSource> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string key = std::string(kIdentityPrefix) + std::string(group) + "/" + std::to_string(i);
        // heroes::part only answers below 15; native_part maps it through
        // the hero slot table.
        const auto slot = visuals::heroes::native_part(key);
        // The slot was looked up beforehand because the key is moved away here.
        out.push_back({.player_part = slot,
                       .key = std::move(key),
                       .label = std::string(group),
                       .geometry = parts[i].geometry,
                       .kind = kind});
    }
    return out;
}

// The pack goes into the build whatever the settings say, but its textures replace the model's
// only with `asset_pack` on. Blending is inherited last, after any replacement.
Result<Meshes> prepare_pack(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                            const settings::Graphics& graphics, const visuals::pack::Pack& pack) {
    Meshes meshes = MORVEK_TRY(Meshes::build(vram, pack, graphics, std::move(sources), true));
    if (graphics.asset_pack) meshes.replace_textures(pack);
    meshes.inherit_palette_blending(vram);
    return meshes;
}

Result<Meshes> prepare(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                       const settings::Graphics& graphics) {
    // Stays default-constructed with `asset_pack` off. Otherwise the selection reads `sources`, so
    // it has to come before the list is moved into `prepare_pack`.
    visuals::pack::Pack pack;
    if (graphics.asset_pack)
        pack = MORVEK_TRY(visuals::pack::Pack::model_selection(visuals::pack::Selection::from_models(vram, sources),
                                                               sources));
    return prepare_pack(vram, std::move(sources), graphics, pack);
}

Result<Meshes> build(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                     const settings::Graphics& graphics) {
    Meshes meshes = MORVEK_TRY(prepare(vram, std::move(sources), graphics));
    meshes.detach_textures();
    return meshes;
}

// Only the red channel is read, as a palette index, and all three channels are then overwritten,
// so a second call on the same vertex would look up a different colour. For an untextured vertex
// with red 0.5 and shift 16, 127.5 rounds to 128 and entry 112 is used. Textured, the same red
// gives 64 and entry 48, and the entry is divided by 128 instead of 255.
void palette_color(render_mesh::Vertex& vertex, const Shading& shading, int32_t shift) {
    const float scale = (vertex.flags & render_mesh::TEXTURED) ? kTexturedScale : kUntexturedScale;
    // The subtraction runs in 64 bits so that a saturated value cannot overflow; the clamp then
    // keeps the index within 256 entries.
    const int64_t index =
        std::clamp<int64_t>(int64_t(saturate_i32(std::round(vertex.color[0] * scale))) - shift, 0, 255);
    const auto& entry = shading.entries[size_t(index)];
    vertex.color = {float(entry[0]) / scale, float(entry[1]) / scale, float(entry[2]) / scale};
}

// The result borrows its models from `level`, which must outlive it. One bad model index fails the
// whole list instead of skipping that static.
Result<std::vector<StaticModel>> static_models(const morvek_assets::morvek2::level::Level& level,
                                               const morvek_core::math::Math& math,
                                               std::optional<std::span<const int16_t>> rotations) {
    const auto& statics = level.objects.statics;
    const auto& models = *level.object_models;
    // Rotations are indexed by the static's position, hidden ones included, so a short list is
    // refused up front; surplus entries are ignored.
    if (rotations && rotations->size() < statics.size()) return invalid_static();
    std::vector<StaticModel> out;
    for (size_t i = 0; i < statics.size(); ++i) {
        const objects::Static& placed = statics[i];
        // A static carrying a code shows nothing.
        const auto* model = std::get_if<objects::Model>(&placed.source);
        if (!model) continue;
        if (model->index >= models.size()) return invalid_static();
        // Given rotations replace the stored x angle, the y angle stays the level's and z becomes
        // 0. Without them all three stored angles count.
        const morvek_core::math::Vector3<int16_t> angles =
            rotations ? morvek_core::math::Vector3<int16_t>{(*rotations)[i], placed.rotation[1], 0}
                      : morvek_core::math::Vector3<int16_t>{placed.rotation[0], placed.rotation[1], placed.rotation[2]};
        out.push_back({&models[model->index],
                       {placed.position[0], placed.position[1], placed.position[2]},
                       math.rotate_yxz(angles)});
    }
    return out;
}

// A view of the environment's phases, not a copy: it follows their changes and must not outlive
// them.
std::span<const int16_t> static_rotations(const morvek_core::morvek2::environment::Environment& environment) {
    return environment.phases;
}

}  // namespace morvek_pc::morvek2::native::render
