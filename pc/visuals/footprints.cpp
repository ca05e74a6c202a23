/*
 * Leaves prints in snow where actors' feet meet the ground, ages them and hands them out as
 * drawable geometry. Each game tick, tick() has begin() age and remove marks, finds the feet from
 * the drawn parts, and passes them to contacts(), which projects new prints onto the surfaces and
 * starts the oldest fading when there are too many. geometry() changes nothing in the marks but
 * their cached bounds, so it can run repeatedly between ticks. Marks stay in order of creation,
 * which the retiring relies on. World y grows downward.
 */
#include "pc/visuals/footprints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "assets/checkpoint.h"
#include "assets/json_read.h"
#include "core/game/game.h"
#include "pc/render_mesh/culling.h"
#include "pc/settings/weather.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/pack/pack.h"
#include "core/clock.h"

namespace morvek_pc::visuals::footprints {

namespace {

using render_mesh::Vertex;
using settings::weather::WeatherMode;

// Seconds per update, so Mark::age counts seconds and kAgeLimit is ten minutes.
constexpr float kUpdate = 1.0f / float(morvek_core::clock::kUpdatesPerSecond);
// A retired mark fades from 1 to 0 in 45 updates.
constexpr float kFadeStep = 1.0f / 45.0f;
constexpr float kAgeLimit = 600.0f;
constexpr float kRemoved = 0.005f;
constexpr float kStride = 160000.0f;  // 400 units, squared
// Ground that faces up has a negative normal y: -1 is level and -0.55 a slope of about 57 degrees.
// Hits above this value are too steep for a print.
constexpr float kSteepest = -0.55f;
// Hard limits that refuse new marks. The live limits below count only marks not yet fading; the
// gap of 128 marks and 16384 vertices is room for those fading out.
constexpr size_t kMarks = 512;
constexpr size_t kVertices = 65536;
constexpr size_t kLiveMarks = 384;
constexpr size_t kLiveVertices = 49152;
constexpr size_t kPrintVertices = 3072;
constexpr uint8_t kDrawState = 5;
constexpr int64_t kStanding = 160;  // the largest height above the ground that counts as standing

bool snow_mode(WeatherMode mode) {
    return mode == WeatherMode::Snow || mode == WeatherMode::Snowstorm || mode == WeatherMode::Blizzard;
}

bool exposed_at(const surfaces::Surfaces& surfaces, const std::array<float, 3>& point,
                const std::array<float, 3>& direction) {
    return surfaces.exposed({point[0], point[1] - 5.0f, point[2]}, direction);
}

}  // namespace

// Picks the feet by shape, from the model's unposed offsets: of the leaf parts, which no part has
// as parent, the two whose lowest vertex hangs furthest down. A rig without exactly 15 parts gets
// none and so leaves no prints.
std::vector<Foot> feet(std::span<const morvek_assets::model::Part> parts) {
    if (parts.size() != 15) return {};
    const std::vector<std::optional<size_t>> parent = appearance::parents(parts);
    std::vector<bool> is_parent(parts.size(), false);
    for (const auto& p : parent)
        if (p && *p < is_parent.size()) is_parent[*p] = true;
    struct Record {
        int32_t key;
        Foot foot;
    };
    std::vector<Record> records;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (is_parent[p]) continue;
        int32_t height = parts[p].offset[1];
        std::optional<size_t> up = parent[p];
        // Adds the y offsets up to the root; the link limit ends the walk even if the parents form
        // a loop.
        for (int links = 0; links < 15 && up && *up < parts.size(); ++links) {
            height += parts[*up].offset[1];  // 16 values of 16 bits: no overflow
            up = parent[*up];
        }
        bool any = false;
        int32_t min_x = 0, max_x = 0, max_y = 0, min_z = 0, max_z = 0;
        for (const auto& geometry : parts[p].geometry)
            for (const auto& v : geometry.vertices) {
                if (!any) {
                    min_x = max_x = v[0];
                    max_y = v[1];
                    min_z = max_z = v[2];
                    any = true;
                    continue;
                }
                min_x = std::min<int32_t>(min_x, v[0]);
                max_x = std::max<int32_t>(max_x, v[0]);
                max_y = std::max<int32_t>(max_y, v[1]);
                min_z = std::min<int32_t>(min_z, v[2]);
                max_z = std::max<int32_t>(max_z, v[2]);
            }
        if (!any) continue;
        // The sole is the middle of the part's x and z extents at its greatest y: x from -10 to 30
        // gives 10.
        const morvek_assets::model::Short3 point{int16_t((min_x + max_x) / 2), int16_t(max_y),
                                                 int16_t((min_z + max_z) / 2)};
        records.push_back({height + max_y, {p, point}});
    }
    // Largest key first, since a larger y is lower; equal keys keep their part order. Offsets 40,
    // 30 and 20 up the chain with a greatest y of 10 make a key of 100.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key > b.key; });
    std::vector<Foot> out;
    for (size_t i = 0; i < records.size() && i < 2; ++i) out.push_back(records[i].foot);
    return out;
}

// The factors multiply, so any one at zero hides the mark. At age 300, half buried and not fading,
// it is 0.5 * 0.5 * 0.5 = 0.125; squaring the burial term hides a print faster at first.
float Mark::opacity(uint16_t seconds) const {
    const float aged = std::clamp(1.0f - age / kAgeLimit, 0.0f, 1.0f);
    const float open = std::clamp(1.0f - burial / float(seconds), 0.0f, 1.0f);
    return fade.value_or(1.0f) * aged * open * open;
}

bool Mark::visible(const renderer::culling::Frustum& frustum, float detail) const {
    // The box is worked out on the first call and kept, so the vertices must not change
    // afterwards. They must not be null either, which geometry() checks first.
    if (!bounds) {
        render_mesh::bounds::Box box;
        bool any = false;
        for (const Vertex& v : *vertices) {
            for (int i = 0; i < 3; ++i) {
                box.min[i] = any ? std::min(box.min[i], v.position[i]) : v.position[i];
                box.max[i] = any ? std::max(box.max[i], v.position[i]) : v.position[i];
            }
            any = true;
        }
        bounds = box;
    }
    return frustum.contains(*bounds, std::abs(detail) * 100.0f + 2.0f);
}

// The count goes before the marks so that a reader knows how many follow. The cached bounds are
// left out, as visible() can rebuild them from the vertices.
morvek_assets::Status Footprints::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(std::make_tuple(begun, snowfall, model_feet, previous)));
    MORVEK_TRY(capture.value(uint64_t(marks.size())));
    static const render_mesh::SharedVertices kNone = std::make_shared<const std::vector<Vertex>>();
    for (const Mark& mark : marks) {
        MORVEK_TRY(capture.shared_arc(mark.vertices ? mark.vertices : kNone));
        MORVEK_TRY(capture.value(std::make_tuple(mark.position, mark.age, mark.burial, mark.exposed, mark.fade)));
    }
    return {};
}

// Returns true only on the first call for a tick, and only while prints are on; tick() places
// contacts on no other call.
bool Footprints::begin(uint64_t tick, const surfaces::Surfaces& surfaces, const settings::weather::Weather& settings,
                       float snow) {
    const bool baked = (surfaces.flags & render_mesh::SNOW) != 0;
    bool run;
    // Under Original weather the live snow cover is not counted, so the ground needs baked snow;
    // other modes accept either.
    if (settings.mode != WeatherMode::Original)
        run = settings.footprints && (snow > 0.01f || (settings.baked_snow && baked));
    else
        run = settings.baked_snow && settings.footprints && baked;
    if (!run) {
        if (begun != tick) log.add("begin", tick);
        clear();
        begun = tick;
        return false;
    }
    if (begun == tick) return false;
    log.add("begin", tick);
    // Only the directly following tick carries on: after 100, 101 continues, while 102 or an
    // earlier tick clears.
    if (begun && tick != *begun + 1) clear();
    begun = tick;
    const std::array<float, 3> direction = settings.direction();
    if (snowfall != direction) {
        snowfall = direction;
        for (Mark& mark : marks) mark.exposed = exposed_at(surfaces, mark.position, direction);
    }
    // Burial counts seconds of full snowfall: amount 50 adds half a second per second, so an
    // exposed print takes twice footprint_seconds to fill. Modes without snow add nothing.
    const float rate = snow_mode(settings.mode) ? float(settings.amount) / 100.0f : 0.0f;
    for (Mark& mark : marks) {
        mark.age += kUpdate;
        if (mark.fade) mark.fade = std::max(*mark.fade - kFadeStep, 0.0f);
        if (mark.exposed) mark.burial += rate / float(morvek_core::clock::kUpdatesPerSecond);
    }
    // The negated comparison also removes a mark whose opacity is NaN.
    std::erase_if(marks, [&](const Mark& m) { return !(m.opacity(settings.footprint_seconds) > kRemoved); });
    return true;
}

void Footprints::contacts(std::span<const Contact> contacts, const surfaces::Surfaces& surfaces,
                          const settings::weather::Weather& settings, float snow) {
    log.add("contacts", begun ? int64_t(*begun) : -1, contacts.size());
    const bool live = snow > 0.01f && settings.mode != WeatherMode::Original;
    const std::array<float, 3> direction = settings.direction();
    // Forgets feet missing from this tick's contacts, so a foot that comes back prints without
    // waiting for a stride. An empty list forgets them all.
    std::erase_if(previous, [&](const auto& entry) {
        return std::none_of(contacts.begin(), contacts.end(), [&](const Contact& c) { return c.key == entry.first; });
    });
    size_t total = 0;
    for (const Mark& mark : marks) total += mark.vertices ? mark.vertices->size() : 0;
    for (const Contact& contact : contacts) {
        const auto& at = contact.position;
        if (const auto last = previous.find(contact.key); last != previous.end()) {
            const float dx = at[0] - last->second[0], dy = at[1] - last->second[1], dz = at[2] - last->second[2];
            // Measured from the foot's last print, not its last position, so short moves add up:
            // at 150 units a tick in a straight line, the third one prints.
            if (dx * dx + dy * dy + dz * dz < kStride) continue;
        }
        // Casts from 80 units above the foot to 180 below it, so a foot slightly sunk in or lifted
        // still finds the ground.
        const auto hit = surfaces.cast_excluding({at[0], at[1] - 80.0f, at[2]}, {at[0], at[1] + 180.0f, at[2]}, 0);
        if (!hit || hit->normal[1] > kSteepest) continue;
        if (!live && !(hit->flags & render_mesh::SNOW)) continue;
        surfaces::Stamp stamp;
        stamp.direction = contact.forward;
        stamp.aspect = 0.48f;
        stamp.center = hit->point;
        stamp.normal = hit->normal;
        stamp.radius = 190.0f;
        stamp.depth = 30.0f;
        stamp.seed = 0;
        std::vector<Vertex> vertices = surfaces.project(stamp);
        if (vertices.empty() || vertices.size() > kPrintVertices) continue;
        for (Vertex& v : vertices) {
            v.normal = hit->normal;
            v.flags = (v.flags & ~render_mesh::STAIN) | render_mesh::FOOTPRINT;
            if (!settings.baked_snow || (v.flags & render_mesh::FOLIAGE)) v.flags &= ~render_mesh::SNOW;
        }
        // A refusal here or above leaves previous as it was, so the foot tries again next tick
        // instead of waiting for another stride.
        if (marks.size() >= kMarks || total + vertices.size() > kVertices) continue;
        previous[contact.key] = at;
        // Counted before the move below empties the vector.
        total += vertices.size();
        Mark mark;
        mark.vertices = std::make_shared<const std::vector<Vertex>>(std::move(vertices));
        mark.position = hit->point;
        mark.exposed = exposed_at(surfaces, hit->point, direction);
        marks.push_back(std::move(mark));
    }
    retire_to_budget();
}

// Starts the oldest marks fading until both live limits hold: with 386 live marks and few
// vertices, the first two go. Nothing is erased here; begin() lowers the fade on later ticks and
// removes the mark in the end.
void Footprints::retire_to_budget() {
    size_t live = 0, live_vertices = 0;
    for (const Mark& mark : marks)
        if (!mark.fade) {
            ++live;
            live_vertices += mark.vertices ? mark.vertices->size() : 0;
        }
    for (Mark& mark : marks) {
        if (live <= kLiveMarks && live_vertices <= kLiveVertices) break;
        // A fading mark is not in the live counts, and setting its fade again would restart it.
        if (mark.fade) continue;
        mark.fade = 1.0f;
        --live;
        live_vertices -= mark.vertices ? mark.vertices->size() : 0;
    }
}

void Footprints::tick(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                      const surfaces::Surfaces& surfaces, const settings::weather::Weather& weather, float snow) {
    if (!begin(game.tick, surfaces, weather, snow)) return;
    // Each living, standing actor's foot points by (render key, part key).
    std::map<std::pair<size_t, size_t>, morvek_assets::model::Short3> points;
    const auto& bodies = game.assets.character_models();
    for (const size_t index : game.roster.live) {
        const morvek_core::actor::Actor* actor = game.roster.get(index);
        if (!actor || actor->health <= 0 || std::llabs(int64_t(actor->map.height)) > kStanding) continue;
        const int16_t model = actor->mesh_kind;  // the body the presented walk draws
        auto cached = model_feet.find(model);
        // Feet are worked out once per body and kept, even when there are none; a body the assets
        // lack is not kept.
        if (cached == model_feet.end()) {
            const auto body = bodies.find(model);
            if (body == bodies.end()) continue;
            cached = model_feet.emplace(model, feet(body->second)).first;
        }
        for (const Foot& foot : cached->second)
            if (foot.part < actor->models.size()) points[{actor->id, actor->models[foot.part]}] = foot.point;
    }
    if (points.empty()) {
        // Called even without feet, so that stale entries leave previous and the budget still
        // applies.
        contacts({}, surfaces, weather, snow);
        return;
    }
    // Where the drawn parts put them.
    std::vector<Contact> found;
    appearance::visit_parts(
        game, true, models, nullptr,
        [&](const interpolation::Part& key, render_mesh::Geometries, const morvek_core::math::Matrix& m) {
            const auto* part = std::get_if<interpolation::part::Actor>(&key);
            if (!part) return;
            const auto point = points.find({part->owner, part->node});
            if (point == points.end()) return;
            const auto& p = point->second;
            const auto at = m.transform({p[0], p[1], p[2]});
            // Clearing the flag keeps a foot's key the same when only the flag differs; otherwise
            // the foot would count as new and print before its stride is up.
            interpolation::part::Actor unflagged = *part;
            unflagged.rendered = false;
            // The third rotation column is the part's own z axis in the world, scaled from 4096 to
            // 1, and gives the print its direction.
            found.push_back({interpolation::Part{unflagged},
                             {float(at.x), float(at.y), float(at.z)},
                             {float(m.rotation[0][2]) / 4096.0f, float(m.rotation[1][2]) / 4096.0f,
                              float(m.rotation[2][2]) / 4096.0f}});
        });
    contacts(found, surfaces, weather, snow);
}

render_effects::Geometry Footprints::geometry(const settings::weather::Weather& settings,
                                              const std::optional<glm::mat4>& camera, float detail) const {
    std::optional<renderer::culling::Frustum> frustum;
    if (camera) frustum = renderer::culling::Frustum::create(*camera);
    std::vector<const Mark*> shown;
    size_t count = 0;
    for (const Mark& mark : marks) {
        if (!mark.vertices || (frustum && !mark.visible(*frustum, detail))) continue;
        shown.push_back(&mark);
        count += mark.vertices->size();
    }
    render_effects::Geometry out;
    out.vertices.reserve(count);
    for (const Mark* mark : shown) {
        const float opacity = mark->opacity(settings.footprint_seconds);
        // Copied by value, because the mark's vertices are shared and must keep their own opacity.
        for (Vertex v : *mark->vertices) {
            v.opacity *= opacity;
            out.vertices.push_back(v);
        }
    }
    // One batch covers all the shown marks; it is added even when there are none, with an empty
    // range.
    render_effects::Batch batch;
    batch.range = {0, uint32_t(out.vertices.size())};
    batch.blend = kDrawState;
    out.batches.push_back(batch);
    return out;
}

// Surface identities, matched against the keys of pack.surfaces. snow_materials() parses this text
// on each call, so it must stay valid JSON, with no comma after the last entry.
const std::string_view kSnowMaterials = R"([
  "05594557ceae111342eff071fac7376a",
  "061e3b2d1a6fb0aa6393e69156de7111",
  "078994fcd10a41e641f5f1e5a3b26573",
  "0a8925f6997c40c4fb800b905f5bfc02",
  "0ca9d87873bf7f2fa9f5d33b1cbaa127",
  "145884dda4908e06bb7e7f6ec114bc56",
  "22b31531fced84f3fe2a5bb9c98a6d92",
  "23e9ab0cd0728a17488317db404dfa0d",
  "3228ffc3c91e62fd80be1b7a1b1cca5f",
  "387f8c7ab9fc16dc2525aeb0a1252db3",
  "39ebb20d8bcd0eb2c77f42af5410ed52",
  "486857345c7a4b3d6393ece32643401e",
  "494264e4a81c2981f1cc8799f527e638",
  "4ba52041f137864266798b2ce34facd3",
  "4e8c6b67b8c5d06e8504dcfb1d804add",
  "5345cc225de7c3a775dd6c91a8f3e205",
  "5766a33b2d075a0a4ce2d117c2fe4ed2",
  "5985df5ecb1ea39679861538256a4a06",
  "5cd3872c9664fefc3537ae1fc0e65117",
  "6ea04f988c02db44bcc8e359c8796e90",
  "7623c24c9c6151a28593472715792f5e",
  "7be6858682169ea0d933d1f842d96cad",
  "7c35037e35d83f9474f04b3e29d9d1c7",
  "7dd78beb9c04783b489cd2e2074ee43c",
  "8eb12f5da04418228c1803dd3c778727",
  "91b0ec2bf04ff10c4cdead2a840a6a86",
  "a4ea78caf6ad53d4e8b2242c81f3e15d",
  "b1eeec22939867cb08342f76245c6e3a",
  "baaeeb5ab0484b7c780a9fe6dbdfc3ba",
  "be45b5f2ad4281875e6bad2191b528d4",
  "c3641e6426f7c75990795eeef66832f8",
  "c615b378f3705bd2357b91e3dfb2bda4",
  "c7c44587cb73610f913ff162b283b0dd",
  "cb2d4872790fe4fca80da3b0a03e23fa",
  "dd19b7745b516fe3f94f024e7662ef07",
  "dd22797112ba7a6d4c13aa204b43b756",
  "df7dce6f5f1842e5ad9e9e41d10c8c8e",
  "e30dafd654fcbb78a72a5c1587afccc0",
  "e32a00eebe6db0faa4f4e0a1426990f7",
  "e37794b826d7c88807275f5c3bbc9c8f",
  "eae194a542566a17688aa22bfe588c4c",
  "ef0d817aa038881cc1ce243d9f08cdb4",
  "f4791e95414f55da67aff7170201d4dd",
  "fd3e1259ea96e41f147fef020af3868d"
])";

// The built-in list is the base and the pack has the last word: a surface set to true is added,
// one set to false is removed, and one that says nothing keeps its built-in state.
std::set<std::string> snow_materials(const pack::Pack& pack, bool use_pack) {
    auto parsed = morvek_assets::codec::read_json<std::vector<std::string>>(kSnowMaterials);
    // The list is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in snow materials: %s\n", parsed.error().c_str());
        std::abort();
    }
    std::set<std::string> out(parsed->begin(), parsed->end());
    if (use_pack) {
        for (const auto& [identity, surface] : pack.surfaces) {
            if (!surface.snow) continue;
            if (*surface.snow)
                out.insert(identity);
            else
                out.erase(identity);
        }
    }
    return out;
}

}  // namespace morvek_pc::visuals::footprints
