/*
 * Turns placements of light-giving models on a stage into a flat list of light sources. The pack
 * picks the rules, the rules and the model sources build the emitters, and the emitters are then
 * asked about each placed geometry in turn. Map pieces come first, then statics, then scenery
 * objects, which come from the running world when there is one and from the level's own records
 * otherwise. The level's scenery and object model lists must be set before sources are collected.
 */
#include "pc/morvek2/native/render/lamps.h"

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::lamps {

namespace {

using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// The kind of the level's objects that stand for scenery.
constexpr uint16_t kSceneryKind = 1;
// The top bit of an object's state word marks it removed.
constexpr uint16_t kRemoved = 0x8000;

// Map 3 with "props" gives "map3/props"; the key functions below add "morvek2/" in front and the
// index behind, so prop 7 becomes "morvek2/map3/props/7".
std::string group(uint32_t map, std::string_view name) { return "map" + std::to_string(map) + "/" + std::string(name); }

void add(const Emitters& emitters, std::span<const morvek_assets::model::Geometry> geometry, const Matrix& placement,
         std::vector<lighting::Source>& out) {
    // The emitters return nothing for a model that gives no light, so callers can pass every
    // placement without testing it first.
    if (auto light = emitters.source(geometry, placement)) out.push_back(std::move(*light));
}

// An object's light turned about the vertical axis only; a model past the
// level's list is skipped, as the canopies skip it.
void add_object(const Emitters& emitters, const morvek_assets::morvek2::level::Level& level,
                const morvek_core::math::Math& math, std::optional<size_t> model, const Vector3<int32_t>& position,
                int16_t yaw, std::vector<lighting::Source>& out) {
    // The null test must come first, as the range test reads the index.
    if (!model || *model >= level.object_models->size()) return;
    add(emitters, (*level.object_models)[*model].geometry, Matrix{math.rotate_yxz({0, yaw, 0}), position}, out);
}

}  // namespace

std::string prop_key(uint32_t map, size_t index) {
    return "morvek2/" + group(map, "props") + "/" + std::to_string(index);
}

std::string terrain_key(uint32_t map, size_t index) {
    return "morvek2/" + group(map, "terrain") + "/" + std::to_string(index);
}

Result<visuals::pack::Pack> pack(const morvek_assets::texture::Vram& vram,
                                 std::span<const visuals::catalog::ModelSource> sources,
                                 const settings::Graphics& graphics) {
    // With packs off, neither the video memory nor the models are looked at.
    if (!graphics.asset_pack) return visuals::pack::Pack{};
    return visuals::pack::Pack::model_selection(visuals::pack::Selection::from_models(vram, sources), sources);
}

Result<Prepared> prepare(const morvek_assets::texture::Vram& vram, std::vector<visuals::catalog::ModelSource> sources,
                         const settings::Graphics& graphics) {
    const visuals::pack::Pack selected = MORVEK_TRY(pack(vram, sources, graphics));
    const auto rules = visuals::lights::rules(selected.lights, graphics.asset_pack);
    // The emitters must be built before the next step, which moves the model sources away.
    Emitters emitters = Emitters::create(vram, sources, rules);
    auto meshes = MORVEK_TRY(prepare_pack(vram, std::move(sources), graphics, selected));
    return Prepared{std::move(meshes), std::move(emitters)};
}

Result<std::vector<lighting::Source>> sources(const Emitters& emitters,
                                              const morvek_assets::morvek2::level::Level& level,
                                              const morvek_core::math::Math& math, const Live* live) {
    std::vector<lighting::Source> out;
    // Map pieces.
    const auto& pieces = *level.scenery;
    for (size_t i = 0; i < pieces.size(); ++i)
        add(emitters, pieces[i].geometry, scenery::piece_placement(pieces[i]), out);
    // Statics.
    std::optional<std::span<const int16_t>> rotations;
    // Without a running world the optional stays empty, so no rotation table is passed on.
    if (live) rotations = static_rotations(live->environment);
    const auto placed = MORVEK_TRY(static_models(level, math, rotations));
    for (const StaticModel& s : placed) add(emitters, s.model->geometry, Matrix{s.rotation, s.position}, out);
    // Scenery objects: the live ones, else the level's.
    if (live) {
        for (const auto& o : live->environment.objects) {
            // An object counts while its grid cell is active and its top kind bit is clear; unlike
            // the level's records below, it is not tested for the scenery kind. Its bounds value
            // serves as the model index.
            const bool active = morvek_core::morvek2::environment::activity(*level.grid, o.cell) != 0;
            if (!active || (uint16_t(o.kind) & kRemoved)) continue;
            add_object(emitters, level, math, o.bounds, o.position, o.angle, out);
        }
    } else {
        // The stored index is widened to size_t, or left empty, so that add_object handles both
        // branches alike.
        for (const auto& d : level.objects.dynamics)
            if (d.kind == kSceneryKind)
                add_object(emitters, level, math, d.model ? std::optional<size_t>(*d.model) : std::nullopt,
                           {d.position[0], d.position[1], d.position[2]}, d.angle,
                           out);
    }
    return out;
}

Result<std::vector<lighting::Source>> defaults(const morvek_assets::morvek2::level::Level& level,
                                               const morvek_core::math::Math& math) {
    const auto props = render::sources(group(level.index, "props"), *level.object_models, visuals::catalog::kObject);
    // These emitters cover the object models alone, with no map pieces among their sources.
    const Emitters emitters = Emitters::create(*level.vram, props, visuals::lights::defaults());
    return sources(emitters, level, math, nullptr);
}

}  // namespace morvek_pc::morvek2::native::render::lamps
