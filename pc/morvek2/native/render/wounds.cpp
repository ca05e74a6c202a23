/*
 * Turns drops in actor health and the session's wound contacts into body wounds, gushes and weapon
 * coats, and builds the geometry that shows them. tick compares health with the tick before and
 * marks actors as hurt or dying; a contact on a marked actor uses up the mark and starts the wound
 * or gush. One walk over the models then gathers matrices for the blood system, and advance moves
 * the wounds and collects landings, which sounds drains. geometry makes its own walk for drawing.
 * Actors are tracked by rig root, not by list index.
 */
#include "pc/morvek2/native/render/wounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/weapons.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::morvek2::native::render::wounds {

namespace {

namespace m2 = morvek_core::morvek2;
namespace vec3 = visuals::vec3;
using morvek_assets::fail;
using settings::blood::Style;
using visuals::interpolation::Part;
using visuals::blood::body::BodyPart;

constexpr uint32_t kInactive = 0x8;
// A death with this action (bit value 2 cleared: swimming or afloat) never
// gushes.
constexpr uint16_t kWaterDeath = 2824;
// Attackers farther than 3,000 units from the hit give no direction.
constexpr float kAttackerReach2 = 9'000'000.0f;
// The drop step draws image 2 of the effect sprites, the frame's drops
// image 1: the session guarantees at least three.
constexpr size_t kEffectImages = 3;
constexpr size_t kDropImage = 2;
constexpr size_t kFlyingImage = 1;
constexpr uint8_t kBloodBlend = 5;

bool gushes_on(const settings::blood::Blood& s) {
    return s.death != Style::Off && s.gush_seconds != 0 && s.death_gush != 0 && s.gush_style != Style::Off;
}

bool decals_wanted(const settings::blood::Blood& s) {
    return s.model_stains || (s.drips != Style::Off && s.seconds != 0);
}

bool severed_on(const settings::blood::Blood& s) {
    return s.severed_style != Style::Off && s.severed != 0 && s.severed_seconds != 0;
}

bool is_actor_of(const Part& key, const std::map<size_t, int16_t>& present) {
    const auto* actor = std::get_if<visuals::interpolation::part::Actor>(&key);
    return actor && present.contains(actor->owner);
}

// Has to pass before effects[1] or effects[2] is read; both callers check it first.
Status effect_images(const Session& session) {
    if (session.assets.sprites.effects.size() < kEffectImages) return fail("Morvek 2 effect sprite table too short");
    return {};
}

}  // namespace

Status Wounds::tick(const Session& session, const Models& models, environment::Environment& environment,
                    const settings::blood::Blood& settings) {
    const m2::world::World& world = session.world;
    visuals::blood::Blood& blood = environment.blood;
    const uint32_t t = world.tick;
    // Used when blood is off or no setting needs tracking. Emptying health makes the first tracked
    // tick afterwards a fresh baseline, so damage taken meanwhile isn't seen as a hit. The
    // comparison with last_tick comes before the assignment, so repeated calls in one tick advance
    // the drops once.
    const auto reset = [&]() -> Status {
        // Drops and wounds the blood system holds keep moving.
        hurt.clear();
        dying.clear();
        landings.clear();
        health.clear();
        const bool again = last_tick == t;
        last_tick = t;
        if (!again) return advance(session, environment, {});
        return {};
    };
    // Comes before the early exits, so the blood system is given the settings even when this tick
    // ends in reset.
    environment.configure_blood(settings);
    if (settings.amount == 0) return reset();
    const size_t count = std::min(world.agents.size(), world.instances.size());
    const auto key = [&](size_t slot) { return world.instances[slot].rig.root; };
    const bool gushes = gushes_on(settings);
    if (!gushes) {
        dying.clear();
    } else if (!settings.player_death) {
        if (world.player_id >= count) return fail("Invalid Morvek 2 actor instance");
        dying.erase(key(world.player_id));
    }
    const bool wanted = decals_wanted(settings);
    if (!wanted && !gushes && !settings.weapons && !severed_on(settings)) return reset();
    // This tick is already handled. After a reset in the same tick health is empty, so the call
    // goes on and records the baseline.
    if (last_tick == t && !health.empty()) return {};
    std::map<size_t, int16_t> now;
    for (size_t i = 0; i < count; ++i) now[key(i)] = world.agents[i].actor.health;
    // Hits and deaths are seen between consecutive ticks only.
    if (health.empty() || !last_tick || t != uint32_t(*last_tick + 1u)) {
        hurt.clear();
        dying.clear();
        landings.clear();
        health = std::move(now);
        last_tick = t;
        return {};
    }
    last_tick = t;
    std::set<size_t> dead_now;
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        const size_t k = key(i);
        const auto found = health.find(k);
        const std::optional<int16_t> old = found == health.end() ? std::nullopt : std::optional(found->second);
        const auto state = actor.state.value();
        const int16_t phase = actor.motion.loops;
        if (wanted && (state == m2::actor::State::Hurt || (state == m2::actor::State::Dead && phase >= 0))) {
            // The mark outlives the tick: health going from 30 to 20 sets it, and it waits for a
            // contact for as long as the actor stays in these states.
            if (old && *old > actor.health) hurt.insert(k);
        } else {
            hurt.erase(k);
        }
        // Masking out bit value 2 makes actions 2824 and 2826 both count as kWaterDeath.
        const bool qualifies = gushes && (i != world.player_id || settings.player_death) && actor.health == 0 &&
                               state == m2::actor::State::Dead &&
                               (uint16_t(actor.motion.action) & ~uint16_t(2)) != kWaterDeath;
        if (qualifies) {
            dead_now.insert(k);
            // The order matters: a negative loop count drops an older mark, while a death seen on
            // this very tick, health going from above 0 to 0, is marked afterwards and keeps its
            // mark.
            if (phase < 0) dying.erase(k);
            if (old && *old > 0) dying.insert(k);
        } else {
            dying.erase(k);
        }
    }
    // Replaced only after the loop, which still reads the previous tick's values.
    health = std::move(now);
    std::erase_if(hurt, [&](size_t k) { return !health.contains(k); });
    std::erase_if(dying, [&](size_t k) { return !dead_now.contains(k); });
    // A gush lasts only while its actor still qualifies as dead; turning gushes off leaves
    // dead_now empty and so keeps none.
    blood.retain_gushes([&](uint64_t k, const visuals::blood::gush::Gush&) { return dead_now.contains(size_t(k)); });
    blood.retain_attached_parts([&](const Part& part) { return is_actor_of(part, health); });
    std::map<size_t, std::pair<size_t, vec3::Vec>> new_wounds;
    for (const contact::Wound& event : session.contacts.wounds) {
        if (event.actor >= world.instances.size()) continue;
        // The session pairs every instance with an actor; a save state may not.
        if (event.actor >= world.agents.size()) return fail("Invalid Morvek 2 actor instance");
        const size_t k = key(event.actor);
        // erase reports whether the mark was there, so of several contacts on one actor in a tick
        // the first places the wound and the rest add none.
        if (wanted && hurt.erase(k) != 0)
            new_wounds[k] = {event.actor, vec3::Vec{float(event.position.x), float(event.position.y),
                                                    float(event.position.z)}};
        // The mark is used up even when a gush is already running for this actor; the running one
        // isn't restarted.
        if (dying.erase(k) != 0 && !blood.gushes.contains(k))
            blood.start_gush(k, part_key(world.agents[event.actor].actor.definition_kind(), k, event.node),
                             {0.0f, 0.0f, 0.0f});
    }
    weapons::Parts weapon_parts;
    if (settings.weapons) weapon_parts = MORVEK_TRY(weapons::parts(session, models, blood));
    const std::vector<visuals::blood::severed::Source> sources = MORVEK_TRY(models.severed_sources(session));
    std::set<Part> needed;
    for (const Part& part : blood.wound_parts()) needed.insert(part);
    for (const auto& [k, gush] : blood.gushes)
        if (const auto part = visuals::blood::gush::part(gush)) needed.insert(*part);
    for (const auto& [part, coating] : blood.weapons.coatings) needed.insert(part);
    needed.insert(weapon_parts.striking_parts.begin(), weapon_parts.striking_parts.end());
    for (const auto& source : sources)
        for (const Part& part : source.parts()) needed.insert(part);
    // The walk over every drawn part only when something needs it.
    Matrices matrices;
    std::map<size_t, std::vector<BodyPart>> body_parts;
    if (!needed.empty() || !new_wounds.empty()) {
        const auto visit = [&](const Visit& v) {
            if (needed.contains(v.key)) matrices[v.key] = v.matrix;
            // Contact is applied during the walk, and so before advance_weapons steps the coats
            // for this tick.
            if (weapon_parts.striking_parts.contains(v.key))
                blood.weapons.contact(v.key, v.matrix, t, blood.settings, v.meshes,
                                      visuals::models::identity(v.part.geometry));
            const auto* actor = std::get_if<visuals::interpolation::part::Actor>(&v.key);
            if (!actor) return;
            const auto wound = new_wounds.find(actor->owner);
            if (wound == new_wounds.end()) return;
            const auto& nodes = world.instances[wound->second.first].rig.joints;
            if (std::find(nodes.begin(), nodes.end(), actor->node) == nodes.end()) return;
            // `needed` was filled before this wound existed, so the matrices of the wounded body
            // are added here for the calls after the walk.
            matrices[v.key] = v.matrix;
            BodyPart body{{}, v.key, v.matrix};
            v.meshes.visit(visuals::models::identity(v.part.geometry), v.matrix, false, 0, nullptr,
                           [&](const render_mesh::Vertex& a, const render_mesh::Vertex& b,
                               const render_mesh::Vertex& c) {
                               body.triangles.push_back(a);
                               body.triangles.push_back(b);
                               body.triangles.push_back(c);
                           });
            body_parts[actor->owner].push_back(std::move(body));
        };
        // The walk stamps the scene's cache, which the game's logic reads.
        morvek_core::scene::Scene scene = world.scene;
        MORVEK_TRY(models.visit_actors(world, session.assets, scene, nullptr, visit));
    }
    for (const auto& [k, wound] : new_wounds) {
        const auto bodies = body_parts.find(k);
        // No drawn part was found for the actor: the wound is dropped, and its mark was already
        // spent.
        if (bodies == body_parts.end()) continue;
        const auto direction = attacker_direction(world, count, wound.first, wound.second);
        blood.wound_body(bodies->second, wound.second, direction, settings);
    }
    blood.advance_weapons(t, weapon_parts.weapon_parts, matrices);
    blood.emit_severed_sources(sources, matrices, settings);
    return advance(session, environment, matrices);
}

Status Wounds::advance(const Session& session, environment::Environment& environment, const Matrices& matrices) {
    MORVEK_TRY(effect_images(session));
    const auto sprite = render_effects::QuadTexture::of(session.assets.sprites.effects[kDropImage]);
    const std::array<render_effects::QuadTexture, 3> sprites{sprite, sprite, sprite};
    const auto landed = environment.blood.advance_wounds(session.world.tick, matrices, environment.surfaces, sprites);
    landings.insert(landings.end(), landed.begin(), landed.end());
    // Keeps the newest kSounds landings and drops the oldest, so the list stays bounded when
    // sounds isn't called.
    if (landings.size() > kSounds) landings.erase(landings.begin(), landings.end() - ptrdiff_t(kSounds));
    return {};
}

Result<std::vector<Sourced>> Wounds::sounds(const Session& session) {
    // The landings are taken out before anything can fail, so a landing is offered once and an
    // error loses the whole batch.
    const std::vector<morvek_core::math::Vector3<int32_t>> positions = std::exchange(landings, {});
    // The session's own audio state stays as the simulation left it.
    const m2::world::World& world = session.world;
    m2::audio::Audio audio = world.audio;
    const m2::audio::Listener listener = focus_listener(world).hearing();
    const morvek_core::math::Math& math = session.assets.resources.math;
    std::vector<Sourced> out;
    for (const auto& position : positions) {
        const auto heard = MORVEK_TRY(listener.parameters(position, math));
        if (!heard) continue;
        if (const auto cue = audio.play(kLandingSound, heard->first, heard->second, world.tick, math))
            out.push_back({*cue, session.bank});
    }
    return out;
}

// health and last_tick stay, so the next consecutive tick can still detect hits; only pending
// marks and unplayed landings are lost.
void Wounds::clear() {
    hurt.clear();
    dying.clear();
    landings.clear();
}

// A contact's attacker isn't passed in, so the nearest living active actor other than the wounded
// one stands in for it. Nobody in reach gives nullopt; an actor straight above or below the hit
// gives a zero vector. `count` must not exceed the number of agents.
std::optional<std::array<float, 3>> attacker_direction(const m2::world::World& world, size_t count, size_t wounded,
                                            const vec3::Vec& hit) {
    std::optional<std::pair<float, vec3::Vec>> best;
    for (size_t j = 0; j < count; ++j) {
        const m2::actor::Actor& actor = world.agents[j].actor;
        if (j == wounded || actor.health <= 0 || (actor.flags & kInactive) != 0) continue;
        // The hit's own height is used, so distance and direction are horizontal. With the hit at
        // (0, 50, 0) and an actor at (300, 0, 400) the squared distance is 250,000 and the result
        // is (0.6, 0, 0.8).
        const vec3::Vec point{float(actor.position.x), hit[1], float(actor.position.z)};
        const vec3::Vec d = vec3::sub(point, hit);
        const float distance2 = vec3::dot(d, d);
        // The negated comparison also refuses a distance that isn't a number; exactly 3,000 units
        // is already out of reach.
        if (!(distance2 < kAttackerReach2)) continue;
        if (!best || distance2 < best->first) best = std::pair{distance2, point};
    }
    if (!best) return std::nullopt;
    const vec3::Vec d = vec3::sub(best->second, hit);
    const float inverse = 1.0f / std::sqrt(vec3::dot(d, d));
    // At zero distance the inverse is infinite, and scaling the zero vector by it would give NaN.
    if (!(std::isfinite(inverse) && inverse > 0.0f)) return vec3::Vec{0.0f, 0.0f, 0.0f};
    return vec3::scale(d, inverse);
}

Result<render_effects::Geometry> geometry(const visuals::blood::Blood& blood, const Session& session,
                                          const Models& models, const visuals::interpolation::Frame* sampled,
                                          const std::map<Part, visuals::motion::Pose>* deformations,
                                          const std::optional<glm::mat4>& view_projection,
                                          const std::optional<morvek_core::math::Matrix>& camera, float blend) {
    MORVEK_TRY(effect_images(session));
    std::set<Part> needed;
    for (const Part& part : blood.attached_parts()) needed.insert(part);
    for (const auto& [part, coating] : blood.weapons.coatings) needed.insert(part);
    std::map<Part, visuals::blood::Attached> parts;
    Matrices matrices;
    if (!needed.empty()) {
        const auto visit = [&](const Visit& v) {
            if (!needed.contains(v.key)) return;
            // Stores the address of the meshes, which has to stay valid until append_attached
            // reads it after the walk.
            parts[v.key] = {&v.meshes, visuals::models::identity(v.part.geometry), v.matrix};
            matrices[v.key] = v.matrix;
        };
        morvek_core::scene::Scene scene = session.world.scene;
        MORVEK_TRY(models.visit_actors(session.world, session.assets, scene, sampled, visit));
    }
    std::vector<render_mesh::Vertex> vertices;
    blood.append_attached(view_projection, parts, deformations, vertices);
    blood.append_weapon_blood(vertices, matrices, blend);
    // Without a camera from the caller the drops use the world's current view.
    blood.append_drops(camera ? *camera : session.world.camera.view, blend,
                       render_effects::QuadTexture::of(session.assets.sprites.effects[kFlyingImage]), vertices);
    render_effects::Geometry out;
    // Counted before the move, after which `vertices` can't be relied on. The single batch is
    // added even when the count is 0.
    const uint32_t count = uint32_t(vertices.size());
    out.vertices = std::move(vertices);
    out.batches.push_back({{0, count}, kBloodBlend});
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::wounds
