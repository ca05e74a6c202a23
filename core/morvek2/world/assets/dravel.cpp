// The stage import. The second game's level names its records in its own
// words; the import fills them as follows:
//   map number                  -> `Level::index` (stage number + 24)
//   first / second model lists  -> `scenery` / `object_models`
//   half-height list            -> `object_sizes`
//   model cache                 -> `stumps` (emptied)
//   objects' flag (false)       -> `objects.variant` `Base`
//   grid cell size 16, counts   -> `grid.layer_height`, `grid.size` (x, layers, z)
//   dynamic records             -> `objects.triggers`: {position, angle, kind, target}, the three 16-bit
//                                  values being (angle, kind, target)
//   hinge records               -> `objects.dynamics`: present flag and part index -> `model` (absent for
//                                  an absent leaf); the constant 1 is not stored; the index of the dynamic
//                                  record about to be added -> `trigger`; hinge position -> `position`;
//                                  spawn angle -> `angle`; type -> `kind`
//   bounds of six 16-bit values -> `objects::Bounds` {offset (three), height, width, depth}
#include "core/morvek2/world/assets/dravel.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <variant>

#include "assets/misc/misc.h"
#include "assets/wrap.h"
#include "assets/morvek2/level/objects.h"
#include "assets/morvek2/level/shading.h"
#include "core/effects/texture.h"
#include "core/game/game.h"
#include "core/items/items.h"
#include "core/morvek2/world/assets.h"
#include "core/terrain.h"

namespace morvek_core::morvek2::world::assets {

namespace {

namespace m2 = morvek_assets::morvek2;
namespace objects = m2::level::objects;
namespace kind = morvek_assets::misc::kind;
namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_core::math::Vector3;

// The two dynamic records every imported stage starts with: the pit and the
// burning floor.
constexpr int16_t kPitTrigger = 19;
constexpr int16_t kBurningFloorTrigger = 0x0102;
// Trigger kinds of a hinged spawn: a gate (kind 3) and a door (kind 2).
constexpr int16_t kGateTrigger = 256;
constexpr int16_t kDoorTrigger = 1;
// Hinge types: a gate's leaf, a door's first and second leaf, no leaf.
constexpr uint16_t kGateLeaf = 256;
constexpr uint16_t kDoorFirstLeaf = 2;
constexpr uint16_t kDoorSecondLeaf = 1;
constexpr uint16_t kAbsentLeaf = 0xFFFF;
// The cursor every import query starts from: no node, no height.
constexpr uint16_t kNoSearchFlags = 0;

Result<uint8_t> imported_item(uint32_t kind) {
    switch (kind) {
    case 3: return uint8_t{1};
    case 4: return uint8_t{6};
    case 5: return uint8_t{10};
    default: return fail("Unsupported imported Dravel pickup");
    }
}

Status import_pickups(const morvek_assets::stage::MissionAssets& mission, std::vector<Pickup>& out) {
    for (const morvek_assets::stage::Pickup& p : mission.pickups) {
        morvek_core::terrain::Cursor cursor;
        const Vector3<int32_t> point{p.position[0], p.position[1], p.position[2]};
        const auto at = MORVEK_TRY(morvek_core::items::pickup::layout_position(mission.terrain, cursor, point));
        if (!at) continue;
        const int32_t floor = MORVEK_TRY(morvek_core::terrain::level(mission.terrain, cursor, *at, kNoSearchFlags));
        const uint8_t item = MORVEK_TRY(imported_item(p.kind));
        out.push_back({item, {at->x, floor, at->z}});
    }
    return {};
}

struct Extent {
    std::array<int32_t, 3> low{}, high{};
};

// Smallest and largest vertex coordinates over every geometry; none without
// vertices.
std::optional<Extent> extent(const morvek_assets::model::Part& part) {
    std::optional<Extent> e;
    for (const auto& geometry : part.geometry)
        for (const auto& v : geometry.vertices) {
            if (!e) e = Extent{{v[0], v[1], v[2]}, {v[0], v[1], v[2]}};
            for (size_t axis = 0; axis < 3; ++axis) {
                e->low[axis] = std::min<int32_t>(e->low[axis], v[axis]);
                e->high[axis] = std::max<int32_t>(e->high[axis], v[axis]);
            }
        }
    return e;
}

int16_t half_sum(const Extent& e, size_t axis) { return int16_t((e.low[axis] + e.high[axis]) / 2); }
int16_t half_span(const Extent& e, size_t axis) { return int16_t((e.high[axis] - e.low[axis]) / 2); }

// A door (kind 2) or gate (kind 3) spawn: its angle, its definition's
// table and row, and the hinge types of its leaves.
struct HingedSpawn {
    int16_t yaw = 0;
    const std::vector<morvek_assets::misc::Hinged>* table = nullptr;
    uint64_t index = 0;
    std::array<uint16_t, 2> leaf_kinds{};
    int16_t trigger_kind = 0;
};

std::optional<HingedSpawn> hinged_spawn(const morvek_assets::misc::Misc& misc,
                                        const morvek_assets::misc::Spawn& spawn) {
    if (const auto* door = std::get_if<kind::HingedPrimary>(&spawn.kind))
        return HingedSpawn{door->yaw, &misc.hinged, door->index, {kDoorFirstLeaf, kDoorSecondLeaf}, kDoorTrigger};
    if (const auto* gate = std::get_if<kind::HingedAlternate>(&spawn.kind))
        return HingedSpawn{gate->yaw, &misc.hinged_alternate, gate->index, {kGateLeaf, kGateLeaf}, kGateTrigger};
    return std::nullopt;
}

// The level part of a leaf model, appended the first time the model is met.
Result<uint32_t> leaf_part(Assets& a, const morvek_assets::stage::MissionAssets& mission, uint64_t model,
                           std::map<uint64_t, uint32_t>& imported) {
    if (const auto it = imported.find(model); it != imported.end()) return it->second;
    const auto& parts = mission.object_parts();
    if (model >= parts.size()) return fail("Missing Dravel hinged model");
    const morvek_assets::model::Part& part = parts[size_t(model)];
    const std::optional<Extent> e = extent(part);
    if (!e) return fail("Empty Dravel hinged model");
    m2::level::Level& level = a.level;
    const uint32_t index = uint32_t(level.object_models->size());
    level.object_models.edit().push_back(part);
    level.object_sizes.push_back(half_span(*e, 1));
    // x centre, y centre, the x centre again, -half height, half x and z
    // extents, as the game stores them.
    level.objects.bounds.push_back(
        {{half_sum(*e, 0), half_sum(*e, 1), half_sum(*e, 0)}, int16_t(-half_span(*e, 1)), half_span(*e, 0),
         half_span(*e, 2)});
    a.imported_part_names[index] = "common/" + std::to_string(model);
    imported.emplace(model, index);
    return index;
}

Status import_hinged(Assets& a, const morvek_assets::stage::MissionAssets& mission) {
    objects::Objects& objects = a.level.objects;
    std::map<uint64_t, uint32_t> imported;
    for (const morvek_assets::misc::Spawn& spawn : mission.misc->spawns) {
        const std::optional<HingedSpawn> hinged = hinged_spawn(*mission.misc, spawn);
        if (!hinged) continue;
        if (objects.dynamics.size() > dravel::kMaxHingeRecords) return fail("Too many imported Morvek 2 hinged objects");
        if (hinged->index >= hinged->table->size()) return fail("Missing Dravel hinge definition");
        const morvek_assets::misc::Hinged& definition = (*hinged->table)[size_t(hinged->index)];
        const morvek_core::math::Rotation turn = a.resources.math.rotate_yxz({0, hinged->yaw, 0});
        const int32_t distance = int16_t(definition.value);
        const size_t first = objects.dynamics.size();
        const uint32_t trigger = uint32_t(objects.triggers.size());
        for (size_t leaf = 0; leaf < 2; ++leaf) {
            const auto& model = definition.models[leaf];
            objects::Dynamic hinge;
            if (model) hinge.model = MORVEK_TRY(leaf_part(a, mission, *model, imported));
            // The hinge sits the distance along the turned x axis: -d for the
            // first leaf, +d for the second.
            const int32_t along = leaf == 0 ? -distance : distance;
            for (size_t axis = 0; axis < 3; ++axis)
                hinge.position[axis] = w::add32(spawn.position[axis], (int32_t(turn[axis][0]) * along) >> 12);
            hinge.angle = hinged->yaw;
            hinge.kind = model ? hinged->leaf_kinds[leaf] : kAbsentLeaf;
            hinge.trigger = trigger;
            objects.dynamics.push_back(hinge);
        }
        // The low byte names the second hinge record, the high byte the first.
        const uint16_t target = uint16_t((first + 1) + 256 * first);
        objects.triggers.push_back(
            {spawn.position, int16_t(hinged->yaw >> 4), hinged->trigger_kind, target});
    }
    return {};
}

bool in_i16(int64_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

// Rounds toward minus infinity.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

namespace dravel {

Result<m2::level::grid::Grid> grid(const morvek_core::game::Game& game) {
    const morvek_assets::terrain::AreaMap& map = game.assets.terrain;
    // Empty ranges when the map has no surfaces: the counts then fall outside.
    int64_t min_x = std::numeric_limits<int32_t>::max(), min_y = min_x, min_z = min_x;
    int64_t max_x = std::numeric_limits<int32_t>::min(), max_y = max_x, max_z = max_x;
    for (const morvek_assets::terrain::Row& row : map.rows)
        for (uint64_t n = 0; n < row.count; ++n) {
            const morvek_assets::terrain::Node node = MORVEK_TRY(map.node(row.node_offset(n)));
            const int64_t a = int64_t(node.bounds[0]) * 10, b = int64_t(node.bounds[1]) * 10;
            const int64_t c = int64_t(node.bounds[2]) * 10, d = int64_t(node.bounds[3]) * 10;
            const int64_t h = int64_t(node.y) * 10, s = int64_t(node.dy) * 10;
            min_x = std::min({min_x, a, c});
            max_x = std::max({max_x, a, c});
            min_z = std::min({min_z, b, d});
            max_z = std::max({max_z, b, d});
            min_y = std::min({min_y, h, h + s});
            max_y = std::max({max_y, h, h + s});
        }
    const int64_t origin_x = floor_div(min_x, 16000) * 16 - 16;
    const int64_t origin_z = floor_div(min_z, 16000) * 16 - 16;
    const int64_t origin_y = floor_div(max_y, 16000) * 16 + 32;
    std::array<int64_t, 3> counts = {(max_x / 1000 - origin_x) / 16, (origin_y + (-min_y) / 1000) / 16,
                                     (max_z / 1000 - origin_z) / 16};
    const auto exceeds = [] { return fail("Dravel scenery exceeds Morvek 2 grid"); };
    for (int64_t& count : counts) {
        if (count < -1 || count > 62) return exceeds();
        count += 2;
    }
    const int64_t cells = counts[0] * counts[1] * counts[2];
    if (cells > std::numeric_limits<int16_t>::max()) return exceeds();

    m2::level::grid::Grid out;
    out.origin = {int16_t(origin_x), int16_t(origin_y), int16_t(origin_z)};
    if (!in_i16(origin_x) || !in_i16(origin_y) || !in_i16(origin_z)) return exceeds();
    out.size = {int16_t(counts[0]), int16_t(counts[1]), int16_t(counts[2])};
    out.layer_height = 16;
    out.cells.resize(size_t(cells));
    for (size_t i = 0; i < out.cells.size(); ++i) out.cells[i] = uint32_t(i);
    return out;
}

}  // namespace dravel

Status Assets::import_stage(const morvek_core::game::Game& game) {
    const morvek_assets::stage::MissionAssets& mission = game.assets;
    m2::level::Level& l = level;

    // Pickups that find a floor.
    pickups.clear();
    MORVEK_TRY(import_pickups(mission, pickups));

    // Header.
    l.index = uint32_t(mission.stage.index + m2::level::kImportedMapBase);
    l.stage = mission.stage;
    l.draw_distance = dravel::kImportedDrawDistance;
    draw_distance = dravel::kImportedDrawDistance;

    // Collision with water bottoms.
    m2::collision::Collision collision = MORVEK_TRY(m2::collision::Collision::from_dravel(mission.terrain));
    MORVEK_TRY(collision.set_dravel_water_depth(dravel::kImportedWaterDepth));
    l.collision = std::move(collision);

    // 4, 5. Models, an empty model cache, no background, identity shading,
    // the stage's image.
    l.scenery = mission.map_parts();
    l.object_models = mission.object_parts();
    l.stumps.clear();
    l.background = {};
    l.shading = m2::level::shading::Shading::identity();
    l.vram = mission.vram;

    // Scrolling textures, running from offset 0.
    texture_scrolls.clear();
    for (const morvek_assets::misc::Spawn& spawn : mission.misc->spawns) {
        const auto* scroll = std::get_if<kind::ScrollingTexture>(&spawn.kind);
        if (!scroll) continue;
        const auto built = morvek_core::effects::texture::TextureScroll::from_spawn(*scroll);
        MORVEK_TRY(built.validate());
        texture_scrolls.push_back(built);
    }

    // Half-heights.
    l.object_sizes.clear();
    for (const auto& part : *l.object_models) l.object_sizes.push_back(m2::level::half_height(part));

    // Statics, no hinge records, the two fixed dynamic records.
    l.objects = {};
    l.objects.variant = objects::Variant::Base;
    for (const morvek_assets::stage::Placement& p : mission.placements)
        l.objects.statics.push_back({p.position, {0, w::to_i16(p.facing), 0}, objects::Model{p.part}});
    l.objects.triggers = {{{}, 0, kPitTrigger, 0}, {{}, 0, kBurningFloorTrigger, 0}};

    // Map grid.
    l.grid = MORVEK_TRY(dravel::grid(game));

    // Zero bounds, no part names.
    l.objects.bounds.assign(l.object_models->size(), objects::Bounds{});
    imported_part_names.clear();

    // Hinged doors and gates.
    return import_hinged(*this, mission);
}

}  // namespace morvek_core::morvek2::world::assets
