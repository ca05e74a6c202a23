/*
 * Builds the usage part of the texture catalogue and the mission's list of actors and spawned
 * things. collect makes one Detail per identity from the regions' pixels, then adds sprite
 * indices, then walks the models' faces to add triangle counts, blend modes, map positions and
 * terrain attributes. Those later passes rely on the regions passed in: a face or sprite whose
 * region is not among them is left out. The json_write methods turn the result into JSON, while
 * mission reads the game's assets by itself and shares no state with collect.
 */
#include "pc/asset_export/usage.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "core/game/game.h"
#include "core/terrain.h"
#include "pc/asset_export/faces.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::visuals::exports::usage {

using morvek_assets::codec::Json;
using morvek_assets::codec::to_json;
using morvek_assets::Result;
using morvek_assets::terrain::Node;

namespace {

// The set's ascending order carries over to the array, so equal data gives equal text. An empty
// set gives an empty array, not null.
template <class T>
Json list(const std::set<T>& values) {
    Json out = Json::array();
    for (const T& value : values) out.push_back(to_json(value));
    return out;
}

// Map samples lie farther apart than 5000 units; at most 12 are kept.
constexpr size_t kMaxSamples = 12;
// 5000 squared, so that spaced can compare squared distances without a root.
constexpr float kSampleSpacingSquared = 25'000'000.0f;
// A floor: |n.y| at least this, within this many units of a node's level.
constexpr float kFloorNormal = 0.95f;
// 64 bits wide to match the level difference in collect, which is computed in 64 bits.
constexpr int64_t kFloorReach = 20;

// Rounded half away from zero and saturated; not-a-number gives 0.
int32_t world_int(float value) {
    // Tested first because not-a-number fails both range checks below and would reach the integer
    // cast, where the result is undefined.
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    // 2^31 is exact as a float but the largest int32 is not, so the upper test is >= 2^31. The
    // lower one is a strict < because -2^31 itself still fits.
    if (rounded >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (rounded < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

// True if the point is farther than the spacing from all held samples, so an empty list accepts
// any point. A point exactly 5000 away on one axis gives 25,000,000, which is not greater, and is
// refused. Converting to float before subtracting avoids integer overflow.
bool spaced(const std::vector<std::array<int32_t, 3>>& samples, const std::array<int32_t, 3>& point) {
    for (const auto& held : samples) {
        float squared = 0;
        for (size_t i = 0; i < 3; ++i) {
            const float d = float(held[i]) - float(point[i]);
            squared += d * d;
        }
        if (!(squared > kSampleSpacingSquared)) return false;
    }
    return true;
}

// The array has two elements in either case: an index past the table gives [null, null] rather
// than a shorter array or a failure.
Json models_pair(const std::vector<morvek_assets::misc::Hinged>& table, uint64_t index) {
    Json out = Json::array();
    for (size_t i = 0; i < 2; ++i)
        out.push_back(index < table.size() ? to_json(table[size_t(index)].models[i]) : Json(nullptr));
    return out;
}

// The spawned thing by its kind; members in ascending key order.
Json source(const morvek_assets::misc::Misc& misc, const morvek_assets::misc::Kind& kind) {
    namespace k = morvek_assets::misc::kind;
    // The object keeps insertion order, so the order of the assignments is the order in the file.
    // That is why image and index are set before kind, and models and rotation after it.
    Json out = Json::object();
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, k::Plain>) {
                out["kind"] = "fire";
            } else if constexpr (std::is_same_v<V, k::Parameters>) {
                out["kind"] = "puff";
            } else if constexpr (std::is_same_v<V, k::HingedPrimary>) {
                out["kind"] = "door";
                out["models"] = models_pair(misc.hinged, v.index);
                out["rotation"] = to_json(v.yaw);
            } else if constexpr (std::is_same_v<V, k::HingedAlternate>) {
                out["kind"] = "pitfall";
                out["models"] = models_pair(misc.hinged_alternate, v.index);
                out["rotation"] = to_json(v.yaw);
            } else if constexpr (std::is_same_v<V, k::Snowfall>) {
                out["kind"] = "snowfall";
            } else if constexpr (std::is_same_v<V, k::Sprite>) {
                out["image"] = v.index < misc.sprites.size() ? to_json(misc.sprites[size_t(v.index)].first)
                                                             : Json(nullptr);
                out["kind"] = "sprite";
            } else if constexpr (std::is_same_v<V, k::ScrollingTexture>) {
                out["kind"] = "texture_scroll";
                // The names cross over here: the value's own source goes out as "rect", and its
                // target as "source".
                out["rect"] = to_json(v.source);
                out["source"] = to_json(std::array<uint16_t, 2>{v.target_x, v.target_y});
                out["velocity"] = to_json(v.values);
            } else if constexpr (std::is_same_v<V, k::Value>) {
                out["kind"] = "bonfire";
            } else if constexpr (std::is_same_v<V, k::Triple>) {
                out["index"] = to_json(v.first);
                out["kind"] = "sound";
            } else {
                // The condition depends on V, so it is evaluated only when this branch is
                // instantiated. A new spawn kind without a branch above therefore stops the build
                // instead of writing an empty object.
                static_assert(sizeof(V) == 0, "spawn kind without a source");
            }
        },
        kind);
    return out;
}

}  // namespace

std::optional<size_t> map_part(std::string_view identity, std::string_view prefix, size_t parts) {
    // An identity equal to the prefix is refused too, so rest holds at least one character when
    // front() reads it.
    if (identity.size() <= prefix.size() || identity.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = identity.substr(prefix.size());
    // from_chars does not accept a plus sign, so one is removed here. With prefix "stages/3/map/"
    // and 20 parts, "stages/3/map/+12" gives 12, while "++12" fails in the parse.
    if (rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Refuses trailing characters such as "12a", numbers too large for 64 bits and indices past
    // the last part, so the caller can index the map parts with the result.
    if (error != std::errc() || end != rest.data() + rest.size() || number >= parts) return std::nullopt;
    return size_t(number);
}

Result<Details> collect(const morvek_core::game::Game& game, const std::map<catalog::Region, std::string>& regions) {
    const auto& assets = game.assets;
    const auto& vram = assets.vram;
    Details out;
    for (const auto& [region, id] : regions) {
        // Several regions may share an identity. The first in map order supplies size, alpha
        // counts and scrolling; counting the others as well would add their pixels to the same
        // alpha table.
        if (out.contains(id)) continue;
        Detail& detail = out[id];
        detail.size = {region.width, region.height};
        const auto pixels = region.pixels(vram);
        // Four bytes per pixel with alpha last, so the walk starts at byte 3 and steps by 4.
        for (size_t i = 3; i < pixels.size(); i += 4) ++detail.alpha[pixels[i]];
        detail.scrolling = region.scroll_offset(vram).has_value();
    }
    for (size_t i = 0; i < assets.images.size(); ++i) {
        const auto found = regions.find(catalog::Region::sprite(vram, assets.images[i]));
        if (found != regions.end()) out[found->second].sprites.insert(i);
    }

    // Flattened once up front, as the floor test below goes through all nodes for each face that
    // gets that far.
    std::vector<Node> nodes;
    for (const auto& row : assets.terrain.rows)
        for (uint64_t k = 0; k < row.count; ++k) nodes.push_back(MORVEK_TRY(assets.terrain.node(row.node_offset(k))));

    const std::string prefix = morvek_assets::format("stages/{}/map/", assets.stage.folder);
    const auto& map = assets.map_parts();
    for (const auto& model : catalog::models(assets)) {
        // Stays empty for models that are not map parts. Their triangles and blends are still
        // counted, but they get no samples or terrain attributes.
        std::optional<vec3::Vec> origin;
        if (const auto part = map_part(model.key, prefix, map.size())) {
            const auto& offset = map[*part].offset;
            // Part offsets are in tenths of the world scale: an offset of 120 moves the part by
            // 1200 units.
            origin = vec3::Vec{float(offset[0]) * 10.0f, float(offset[1]) * 10.0f, float(offset[2]) * 10.0f};
        }
        for (const auto& geometry : model.geometry) {
            for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
                const auto region = catalog::face_region(vram, face);
                if (!region) continue;
                const auto identity = regions.find(*region);
                const auto corners = first_corners(geometry, face);
                if (identity == regions.end() || !corners) continue;
                const vec3::Vec cross = face_cross(*corners);
                const float length = std::sqrt(vec3::dot(cross, cross));
                const float inverse = 1.0f / length;
                // Drops faces without area, and those so small that the inverse overflows, before
                // anything is counted for them.
                if (length == 0.0f || !std::isfinite(inverse)) continue;
                const vec3::Vec normal = vec3::scale(cross, inverse);

                Detail& detail = out[identity->second];
                Usage& usage = detail.models[model.key];
                // A face with n corners makes n - 2 triangles, so a quad adds 2.
                usage.triangles += face.corners.size() - 2;
                usage.blends.insert(blend(face));
                if (!origin) continue;

                // The centre of the first three corners, also for a quad, moved to the part's
                // place in the world.
                const vec3::Vec sum = vec3::add(vec3::add((*corners)[0], (*corners)[1]), (*corners)[2]);
                const vec3::Vec middle = vec3::add({sum[0] / 3.0f, sum[1] / 3.0f, sum[2] / 3.0f}, *origin);
                const std::array<int32_t, 3> centre{world_int(middle[0]), world_int(middle[1]), world_int(middle[2])};
                // Samples are taken first come, first kept, so the order of models and faces
                // decides which points end up in the list.
                if (detail.map_samples.size() < kMaxSamples && spaced(detail.map_samples, centre))
                    detail.map_samples.push_back(centre);
                // Negated so that a not-a-number normal is skipped too. An infinite cross product
                // has the inverse 0, passes the check above and yields such a normal.
                if (!(std::fabs(normal[1]) >= kFloorNormal)) continue;
                // Nodes use tenths of world units. Integer division cuts toward zero, so -15
                // becomes -1.
                const int32_t x = centre[0] / 10, z = centre[2] / 10;
                for (const Node& node : nodes) {
                    if (!node.contains(x, z)) continue;
                    const int32_t level = MORVEK_TRY(morvek_core::terrain::node_level(node, x, z));
                    if (level == morvek_core::terrain::kNoFloor) continue;
                    // Level 12 stands for height 120: a centre at 135 is 15 away and counts, one
                    // at 141 is 21 away and does not. More than one node may match, and the set
                    // keeps each attribute value once.
                    if (std::llabs(int64_t(level) * 10 - centre[1]) <= kFloorReach)
                        detail.terrain_attributes.insert(node.attributes);
                }
            }
        }
    }
    return out;
}

// Keys are assigned alphabetically, as in source. Needs assets.misc to be set, since it is
// dereferenced for the spawns.
Json mission(const morvek_core::game::Game& game) {
    const auto& assets = game.assets;
    Json actors = Json::array();
    for (const auto& row : assets.characters) {
        // Rows whose kind has no character model are left out, so positions in this array do not
        // match row numbers.
        if (!assets.character_models().contains(row.kind)) continue;
        Json actor = Json::object();
        actor["kind"] = to_json(row.kind);
        actor["model"] = row.name;
        actor["weapon"] = to_json(row.parameters[0]);
        actors.push_back(std::move(actor));
    }
    Json environment = Json::array();
    for (const auto& spawn : assets.misc->spawns) {
        Json entry = Json::object();
        entry["position"] = to_json(spawn.position);
        entry["record"] = to_json(spawn.placement);
        entry["source"] = source(*assets.misc, spawn.kind);
        environment.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["actors"] = std::move(actors);
    out["environment"] = std::move(environment);
    return out;
}

Json Usage::json_write() const {
    Json out = Json::object();
    out["triangles"] = to_json(triangles);
    out["blends"] = list(blends);
    return out;
}

// Keys appear in the order assigned here, which is not alphabetical as in mission. Reordering the
// lines changes the written text.
Json Detail::json_write() const {
    Json out = Json::object();
    out["size"] = to_json(size);
    out["alpha"] = to_json(alpha);
    out["scrolling"] = to_json(scrolling);
    out["models"] = to_json(models);
    out["sprites"] = list(sprites);
    out["terrain_attributes"] = list(terrain_attributes);
    out["map_samples"] = to_json(map_samples);
    return out;
}

}  // namespace morvek_pc::visuals::exports::usage
