/*
 * Keeps a coat of blood on weapons that have touched a bleeding target, lets it run, dry and drip,
 * and adds it to the frame's vertices. `contacts` names the actors whose weapons were bloodied;
 * `Weapons::tick` then finds the drawn weapons, coats or refreshes the touched ones and calls
 * `advance` on the whole set. All of this state lies in `coatings`, keyed by weapon part, with
 * vertices in the weapon's own space. `append` changes none of it: it places the coats in the
 * world and blends between the last two flows, so it can run at several blends between ticks.
 */
#include "pc/visuals/blood/weapons.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/settings/blood.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/landing.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood::weapons {

namespace {

using morvek_core::math::Matrix;
using render_mesh::Vertex;
using Vec = vec3::Vec;
namespace part = interpolation::part;

// One contact brings a coat to 0.7 and a second, with nothing shed between, to the full 1.0.
constexpr float kRefresh = 0.7f;
constexpr float kDrying = -0.000555555569f;  // a fresh coat dries in 1,800 ticks
// Shedding drops never takes the amount below this, and a coat at the floor sheds no more. It is
// still drawn, at 0.08 opacity for a coverage of 100.
constexpr float kFloor = 0.08f;
constexpr float kPush = 1.2f;
constexpr uint32_t kCoatFlags = render_mesh::WEAPON_COAT | render_mesh::STAIN | render_mesh::ALPHA |
                                render_mesh::FOG | render_mesh::DOUBLE_SIDED;
// Counts the drops of every origin in the shared list, so weapons stop shedding while other blood
// fills it.
constexpr size_t kDropRoom = 128;
constexpr uint16_t kAttacking = 7;
constexpr int16_t kFirstHold = 1812;
constexpr int16_t kLastHold = 1817;

// The game matrix's rotation in floats, row by row.
vec3::Rows rotation(const Matrix& m) {
    vec3::Rows r{};
    // The game's rotation holds 4096 for 1.0, so an entry of 2048 becomes 0.5.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = float(m.rotation[i][j]) / 4096.0f;
    return r;
}

Vec translation(const Matrix& m) {
    return {float(m.translation.x), float(m.translation.y), float(m.translation.z)};
}

Vec placed(const vec3::Rows& r, const Vec& t, const Vec& p) { return vec3::add(vec3::times(r, p), t); }

// Also makes the coat the newest, which matters when `advance` evicts by contact tick. The flow is
// left alone so that the pattern does not jump.
void refresh(Coating& coat, uint64_t tick) {
    coat.amount = std::min(coat.amount + kRefresh, 1.0f);
    // `std::min` passes a NaN in its first argument through, so it has to be caught separately.
    if (std::isnan(coat.amount)) coat.amount = 1.0f;
    coat.wetness = 1.0f;
    coat.contact_tick = tick;
}

// The coat's vertices from the weapon's triangles: the candidates that take
// blood, their normals facing out, back faces copied, each pushed off the
// surface with its pattern coordinates; empty when nothing takes blood.
std::vector<Vertex> coat_vertices(std::span<const Vertex> mesh, bool metal_only, Vec& tip) {
    // The metal-only setting has an effect only on a weapon with some metal; one without any is
    // coated all over.
    const bool metal = std::any_of(mesh.begin(), mesh.end(),
                                   [](const Vertex& v) { return (v.flags & render_mesh::WEAPON_METAL) != 0; });
    std::vector<Vertex> out;
    for (size_t i = 0; i + 3 <= mesh.size(); i += 3) {
        // The first corner's flags decide for the whole triangle.
        const uint32_t first = mesh[i].flags;
        if (first & render_mesh::TRANSLUCENT) continue;
        if (metal_only && metal && !(first & render_mesh::WEAPON_METAL)) continue;
        out.insert(out.end(), mesh.begin() + ptrdiff_t(i), mesh.begin() + ptrdiff_t(i + 3));
    }
    if (out.empty()) return out;

    // The tip is the vertex farthest from the weapon's own origin, the later one on ties. It is
    // found before the push, so it lies on the weapon itself.
    std::optional<int32_t> farthest;
    for (const Vertex& v : out) {
        const int32_t key = total_order(vec3::dot(v.position, v.position));
        if (farthest && key < *farthest) continue;
        farthest = key;
        tip = v.position;
    }

    // A face is seen from the side its corners turn clockwise (y down), so
    // (c - a) x (b - a) points out of the weapon: the coat is pushed out in
    // front of the face it covers, not into the blade behind it.
    const size_t candidates = out.size();
    for (size_t i = 0; i < candidates; i += 3) {
        const Vec face = vec3::normalised_or_zero(vec3::cross(vec3::sub(out[i + 2].position, out[i].position),
                                                             vec3::sub(out[i + 1].position, out[i].position)));
        for (size_t k = 0; k < 3; ++k) {
            Vec& n = out[i + k].normal;
            // Normals shorter than about 0.03 are replaced by the face's, and those facing inwards
            // are turned round. A triangle without area gives a zero face and leaves its normals
            // as they are.
            if (vec3::dot(n, n) < 0.001f)
                n = face;
            else if (vec3::dot(n, face) < 0.0f)
                n = vec3::scale(n, -1.0f);
        }
    }
    // Works on the corrected normals and stops at the original count, so copies are not copied
    // again. The corner order 0, 2, 1 turns the copy's winding to match its reversed normal.
    for (size_t i = 0; i < candidates; i += 3) {
        if (!(out[i].flags & render_mesh::DOUBLE_SIDED)) continue;
        for (const size_t k : {size_t(0), size_t(2), size_t(1)}) {
            Vertex copy = out[i + k];
            copy.normal = vec3::scale(copy.normal, -1.0f);
            out.push_back(copy);
        }
    }

    for (Vertex& v : out) {
        const Vec& p = v.position;
        // The colour carries pattern coordinates, not a colour: (100, 50, 0) gives (0.8, 0.3).
        // They must be taken before the next line, as `p` refers to the position being pushed. The
        // third value is left for the wetness that `append` writes.
        v.color = {0.008f * p[0] + 0.003f * p[2], 0.007f * p[2] + 0.006f * p[1], 0.0f};
        v.position = vec3::add(p, vec3::scale(vec3::normalised_or_zero(v.normal), kPush));
        // Replaces the mesh's flags except metal and textured. Every coat vertex becomes
        // double-sided here, so the copying above has to read that flag first.
        v.flags = (v.flags & (render_mesh::WEAPON_METAL | render_mesh::TEXTURED)) | kCoatFlags;
    }
    return out;
}

// The start of a drip: the coat's lowest vertex in the world (the later on
// ties), the tip without vertices.
Vec lowest(const Coating& coat, const vec3::Rows& r, const Vec& t, const Vec& tip) {
    // The y axis points down, so the lowest vertex is the one with the greatest y.
    std::optional<int32_t> deepest;
    Vec at = tip;
    for (const Vertex& v : coat.vertices) {
        const Vec p = placed(r, t, v.position);
        const int32_t key = total_order(p[1]);
        if (deepest && key < *deepest) continue;
        deepest = key;
        at = p;
    }
    return at;
}

}  // namespace

std::set<size_t> contacts(const morvek_core::game::Game& game, const std::vector<body::Contact>& contacts) {
    using morvek_core::effects::RumbleAction;
    std::set<size_t> out;
    // The first source: actors named by a hit rumble, whatever blood effects were seen.
    for (const auto& rumble : game.effects.rumbles)
        if (rumble.action == RumbleAction::Hit || rumble.action == RumbleAction::TargetHit) out.insert(rumble.actor);

    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player || !player->target_model) return out;
    const auto clip = player->current_clip(game.assets);
    // The second source applies while the player is in one of the clips 1812 to 1817 with a
    // target. A clip that cannot be read just leaves the rumble results.
    if (!clip.ok() || !*clip || (**clip).id < kFirstHold || (**clip).id > kLastHold) return out;
    const morvek_core::actor::Actor* held = nullptr;
    for (size_t i = 0; i < game.roster.slots.size() && !held; ++i)
        if (const auto* a = game.roster.get(i); a && a->root_model == *player->target_model) held = a;
    if (!held) return out;
    // The hold alone is not enough: one of this update's contacts must come from the held actor's
    // models.
    const bool bled = std::any_of(contacts.begin(), contacts.end(), [&](const body::Contact& c) {
        return c.owner && std::find(held->models.begin(), held->models.end(), *c.owner) != held->models.end();
    });
    if (bled) out.insert(player->id);
    return out;
}

void Weapons::tick(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                   const Matrices& transforms, const std::set<size_t>& touched, std::vector<Drop>& drops,
                   const settings::blood::Blood& settings) {
    // The weapons present are those the game draws on the roster's actors:
    // a drawn part whose node carries one of the actor's weapons.
    std::map<size_t, bool> attacking;  // by actor identity
    for (const size_t index : game.roster.live)
        if (const auto* a = game.roster.get(index)) attacking[a->id] = a->status.number() == kAttacking;
    // Gives the actor carrying the weapon drawn as this part, or null for any other part. Both the
    // node and the model number must match one of its weapons.
    const auto weapon_node = [&](const interpolation::Part& key) -> const morvek_core::actor::Actor* {
        const auto* k = std::get_if<part::Actor>(&key);
        if (!k || !attacking.contains(k->owner)) return nullptr;
        const auto* a = game.roster.get(k->owner);
        if (!a) return nullptr;
        for (const auto& w : a->weapons)
            if (w && w->model == k->node && w->number == k->model) return a;
        return nullptr;
    };

    Present present;
    appearance::visit_parts_filtered(
        game, true, models, nullptr, [&](const interpolation::Part& key) { return weapon_node(key) != nullptr; },
        [&](const interpolation::Part& key, render_mesh::Geometries geometries, const Matrix&) {
            // Coats, transforms and the present list share the normalised key, while `weapon_node`
            // is asked with the key as drawn.
            const interpolation::Part part = body::normalised(key);
            const auto* a = weapon_node(key);
            // Recorded before the touched test, because `advance` erases the coat of any weapon
            // missing from this list.
            present[part] = attacking.at(a->id);
            if (!touched.contains(a->id)) return;
            const auto matrix = transforms.find(part);
            if (matrix == transforms.end()) return;
            // The mesh is gathered inside a callback, so a weapon that already has a coat costs no
            // geometry. The identity matrix keeps its vertices in weapon space.
            contact(part, matrix->second, game.tick, settings, [&] {
                std::vector<Vertex> mesh;
                render_mesh::append_geometry(mesh, geometries, Matrix::identity(), models);
                return mesh;
            });
        });
    // Comes after the visit, so a new coat starts to dry and may drip in the tick of its contact.
    advance(game.tick, present, transforms, drops, settings);
}

void Weapons::contact(const interpolation::Part& part, const Matrix& matrix, uint64_t tick,
                      const settings::blood::Blood& settings, const MeshSource& mesh) {
    // An existing coat keeps its vertices, so a change of the metal-only setting has no effect on
    // it here.
    if (const auto found = coatings.find(part); found != coatings.end()) {
        refresh(found->second, tick);
        return;
    }
    Coating coat;
    coat.vertices = coat_vertices(mesh(), settings.weapon_metal_only, coat.tip);
    if (coat.vertices.empty()) return;
    // Starts the tip at its present place, so that the first `advance` does not measure a false
    // swing.
    coat.tip_world = placed(rotation(matrix), translation(matrix), coat.tip);
    coat.contact_tick = tick;
    refresh(coat, tick);
    coatings.emplace(part, std::move(coat));
}

void Weapons::contact(const interpolation::Part& part, const Matrix& matrix, uint64_t tick,
                      const settings::blood::Blood& settings, const models::Meshes& meshes,
                      models::Identity identity) {
    // A model without a mesh gives no vertices, and the shared `contact` then stores no coat.
    contact(part, matrix, tick, settings, [&] {
        std::vector<Vertex> out;
        const auto found = meshes.meshes.find(identity);
        if (found == meshes.meshes.end()) return out;
        const models::Mesh& mesh = found->second;
        std::vector<Vertex> posed = mesh.vertices;
        meshes.transform(identity, mesh, Matrix::identity(), false, nullptr, posed);
        out.reserve(mesh.triangles.size() * 3);
        for (const auto& triangle : mesh.triangles)
            for (const uint32_t index : triangle)
                if (index < posed.size()) out.push_back(posed[index]);
        return out;
    });
}

void Weapons::advance(uint64_t tick, const Present& present, const Matrices& transforms, std::vector<Drop>& drops,
                      const settings::blood::Blood& settings) {
    const float f = float(std::min<uint16_t>(settings.weapon_flow, 200)) / 100.0f;
    // A flow of 0 drips every 60 ticks, 100 every 30 and 200 every 20. The cap on the flow keeps
    // the period from reaching 0, which the modulo below relies on.
    const uint64_t period = uint64_t(std::round(60.0f / (f + 1.0f)));
    for (auto it = coatings.begin(); it != coatings.end();) {
        const auto here = present.find(it->first);
        if (here == present.end()) {
            it = coatings.erase(it);
            continue;
        }
        Coating& coat = it->second;
        // Stepped on here so that every `continue` below moves to the next coat.
        ++it;
        const auto matrix = transforms.find(here->first);
        // A weapon drawn without a transform keeps its coat unchanged for this tick: it neither
        // dries nor flows.
        if (matrix == transforms.end()) continue;
        const vec3::Rows r = rotation(matrix->second);
        const Vec t = translation(matrix->second);
        const Vec p = placed(r, t, coat.tip);
        const Vec d = vec3::sub(p, coat.tip_world);
        coat.tip_world = p;
        const float dried = coat.wetness + kDrying;
        coat.wetness = std::max(dried, 0.0f);
        // Copied even when the flow stays put, so that on a dry coat both ends of the blend in
        // `append` agree and the pattern rests.
        coat.previous_flow = coat.flow;
        // The world's down direction in the weapon's own space.
        if (dried > 0.0f && f > 0.0f)
            if (const auto frame = FloatMatrix::of(matrix->second)) {
                const Vec down{frame->inverse[0][1], frame->inverse[1][1], frame->inverse[2][1]};
                // The flow adds up over the ticks, by 8 units at a setting of 100 on a fresh coat
                // and less as it dries.
                coat.flow = vec3::add(coat.flow, vec3::scale(down, f * 8.0f * coat.wetness));
            }
        if (coat.wetness == 0.0f || !(coat.amount > kFloor) || drops.size() >= kDropRoom) continue;
        const float moved = std::sqrt(vec3::dot(d, d));
        // A tip moving 1,500 units or more in one tick counts as a jump, not a swing, and falls to
        // the slow drip.
        const bool swinging = here->second && moved > 75.0f && moved < 1500.0f;
        std::optional<Drop> drop;
        if (swinging) {
            // A swing sheds on even ticks, and on odd ones when an odd period such as 45 falls
            // due.
            if (tick % 2 == 0 || tick % period == 0) {
                // The drop takes 0.6 of the tip's motion, capped first at 160: 100 units give a
                // speed of 60, and 300 give 96.
                const Vec v = vec3::scale(moved > 160.0f ? vec3::scale(d, 160.0f / moved) : d, 0.6f);
                drop = Drop{DropOrigin::Weapon, p, p, v, 90};
                coat.amount -= 0.055f * coat.wetness;
            }
        } else if (tick % period == 0) {
            // With the flow off the blood does not run, so the drip leaves from the tip rather
            // than the lowest point.
            const Vec from = f > 0.0f ? lowest(coat, r, t, p) : p;
            drop = Drop{DropOrigin::Weapon, from, from, {0.0f, 8.0f, 0.0f}, 90};
            coat.amount -= 0.008f * coat.wetness;
        }
        if (!drop) continue;
        // A wet swing from 0.1 would leave 0.045 and is raised to 0.08, which ends the shedding
        // until the next contact.
        coat.amount = std::max(coat.amount, kFloor);
        if (std::isnan(coat.amount)) coat.amount = kFloor;
        drops.push_back(*drop);
    }
    // Beyond the limit the coat with the oldest contact goes, the first in map order on ties.
    while (coatings.size() > kCoatings) {
        auto oldest = coatings.begin();
        for (auto c = coatings.begin(); c != coatings.end(); ++c)
            if (c->second.contact_tick < oldest->second.contact_tick) oldest = c;
        coatings.erase(oldest);
    }
}

void Weapons::append(std::vector<Vertex>& vertices, const Matrices& transforms, const settings::blood::Blood& settings,
                     float blend) const {
    // `std::clamp` would let a NaN through, so it is turned into 0, the flow of the previous tick.
    const float t = std::isnan(blend) ? 0.0f : std::clamp(blend, 0.0f, 1.0f);
    const float u = 1.0f - t;
    // One growth for the whole frame.
    size_t total = 0;
    // Must pass over the same coats as the loop below, which writes by index into exactly this
    // many new vertices.
    for (const auto& [part, coat] : coatings)
        if (transforms.contains(part)) total += coat.vertices.size();
    size_t at = vertices.size();
    vertices.resize(at + total);
    Vertex* out = vertices.data();
    for (const auto& [part, coat] : coatings) {
        const auto matrix = transforms.find(part);
        if (matrix == transforms.end()) continue;
        const vec3::Rows r = rotation(matrix->second);
        const Vec translated = translation(matrix->second);
        // With the flow off the coat is drawn as dry and its pattern stays still, though its
        // stored wetness is kept.
        const float w = settings.weapon_flow == 0 ? 0.0f : coat.wetness;
        const Vec g = vec3::add(vec3::scale(coat.flow, t), vec3::scale(coat.previous_flow, u));
        // Coverage is a percentage: 50 on an amount of 0.7 gives 0.35, and anything above 1 is cut
        // to 1.
        const float opacity = std::min(float(settings.weapon_coverage) * coat.amount / 100.0f, 1.0f);
        for (const Vertex& source : coat.vertices) {
            Vertex& v = out[at++];
            v = source;
            const Vec n = vec3::normalised_or_zero(v.normal);
            // Takes out the part of the flow along the normal, leaving the slide within the
            // surface. On a face square to the flow nothing moves.
            const Vec along = vec3::sub(g, vec3::scale(n, vec3::dot(g, n)));
            v.position = placed(r, translated, v.position);
            // Uses the factors that made the coordinates in `coat_vertices`; the two must stay
            // equal. Subtracting makes the pattern itself travel along the flow.
            v.color[0] -= (0.008f * along[0] + 0.003f * along[2]) * w;
            v.color[1] -= (0.007f * along[2] + 0.006f * along[1]) * w;
            v.color[2] = w;
            v.normal = vec3::normalised_or_zero(vec3::times(r, n));
            v.opacity = opacity;
        }
    }
}

}  // namespace morvek_pc::visuals::blood::weapons
