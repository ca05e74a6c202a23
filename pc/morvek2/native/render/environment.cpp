/*
 * Builds the stage's drawn mesh, surface tree and water spray from one level, and carries weather,
 * footprints, contact effects and blood forward from tick to tick over those surfaces. `update` is
 * the per-frame path: it runs `advance` first, then hands the decals and weather to the renderer
 * and gathers the geometry. `advance` catches up on missed ticks and replays the recorded history,
 * with separate last ticks for weather, contacts and blood, so a repeated call in the same tick
 * does not replay events. What must outlive a rebuilt level mesh travels as `state::State`.
 */
#include "pc/morvek2/native/render/environment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <glm/matrix.hpp>

#include "assets/checkpoint.h"
#include "assets/morvek2/level.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/render_mesh/culling.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_pc::morvek2::native::render::environment {

namespace {

using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using render_effects::QuadTexture;
using settings::blood::Style;
using visuals::surfaces::Surfaces;
namespace effects = morvek_core::morvek2::effects;
namespace m2 = morvek_core::morvek2;

Point plus(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point scaled(const Point& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float norm(const Point& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
Point crossed(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The first tick of a catch-up to `tick`: the one after `last`, but never
// more than 30 back.
uint64_t catch_up_start(std::optional<uint64_t> last, uint64_t tick) {
    // The lower bound is clamped at 0 so that early ticks do not wrap the unsigned subtraction.
    // With a window of 30, last 100 and tick 103 give 101, while last 100 and tick 200 give 171.
    // When `last` equals `tick` the result is `tick + 1`, so the callers' loops run no step.
    const uint64_t oldest = tick >= kCatchUp - 1 ? tick - (kCatchUp - 1) : 0;
    return last ? std::max(*last + 1, oldest) : oldest;
}

// A placement as a matrix: translation as given, identity rotation.
Matrix placed(const Vector3<int32_t>& translation) { return {morvek_core::math::kIdentityRotation, translation}; }

// Scenery offsets are stored in tenths of the placement scale: an offset of 25 becomes 250. Each
// is widened before the multiplication so that the product is formed in 32 bits.
Matrix piece_matrix(const morvek_assets::model::Part& part) {
    return placed({int32_t(part.offset[0]) * 10, int32_t(part.offset[1]) * 10, int32_t(part.offset[2]) * 10});
}

// The five options that shape stored marks.
bool same_marks(const settings::blood::Blood& a, const settings::blood::Blood& b) {
    // The ground style is not compared, so changing it alone does not bring about a replay of the
    // pools.
    return a.amount == b.amount && a.death_size == b.death_size && a.death == b.death &&
           a.player_death == b.player_death && a.retain_original == b.retain_original;
}

bool original(Style style) { return style == Style::Original || style == Style::OriginalHd; }

// Whether a replayed quad of the phase reaches the blood system.
bool accepted(uint8_t phase, bool pool, const settings::blood::Blood& c) {
    // Phase 0 feeds the modern styles, phase 1 the retained original ones, and later phases modern
    // pools alone. For example, an original death style with `retain_original` lets a pool through
    // in phase 1 only, and then only with a nonzero amount. A modern death style passes in each
    // phase, phase 1 again needing an amount.
    switch (phase) {
        case 0: return pool ? c.death == Style::Modern : c.ground == Style::Modern;
        case 1:
            return pool ? c.amount != 0 && c.death != Style::Off && (c.death == Style::Modern || c.retain_original)
                        : original(c.ground) && c.retain_original;
        default: return pool && c.death == Style::Modern;
    }
}

// Corner coordinates of a flat mark's six vertices, triangles (0, 1, 2)
// and (1, 3, 2).
constexpr std::array<std::array<float, 2>, 6> kFlatCorners = {
    {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}};

// The quad itself as a ground mark of one patch.
visuals::blood::Mark flat_mark(const std::array<Point, 4>& corners, const Point& normal) {
    // White and the missing texture are placeholders: the colour of each vertex is overwritten
    // below with its corner coordinates.
    const Point white{1, 1, 1};
    const auto vertices = render_effects::quad(corners, {white, white, white, white}, std::nullopt, 0);
    visuals::blood::Patch patch;
    patch.vertices.assign(vertices.begin(), vertices.end());
    for (size_t i = 0; i < patch.vertices.size(); ++i) {
        // The colour carries the position within the mark, from -1 to 1 on both axes.
        // `kFlatCorners` must therefore keep the vertex order that `render_effects::quad` emits,
        // or the texture would be mapped onto the wrong corners.
        patch.vertices[i].color = {kFlatCorners[i][0], kFlatCorners[i][1], 1.0f};
        patch.vertices[i].normal = normal;
    }
    visuals::blood::Mark mark;
    mark.patches.push_back(std::move(patch));
    mark.kind = visuals::blood::storage::kind::Ground{};
    return mark;
}

}  // namespace

// The fields follow the order of the positional lists in `rebuild` and `capture_state`. The first
// field that fails ends the capture with its error.
Status state::State::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(weather));
    MORVEK_TRY(footprints.capture(capture));
    MORVEK_TRY(capture.value(last_tick));
    MORVEK_TRY(capture.value(thunder));
    MORVEK_TRY(contact.capture(capture));
    MORVEK_TRY(blood.capture(capture));
    MORVEK_TRY(capture.value(blood_changed));
    MORVEK_TRY(capture.value(blood_cursor));
    return capture.value(pool_step);
}

Result<Environment> Environment::create(const morvek_assets::morvek2::level::Level& level,
                                        const visuals::models::Meshes& meshes, const morvek_core::math::Math& math,
                                        renderer::Renderer& renderer,
                                        std::span<const QuadTexture> effect_textures) {
    // Only the length is checked and the table is not kept; `advance` is given its own through
    // `Inputs` and tests it again.
    if (effect_textures.size() < kEffectTextures) return morvek_assets::fail("Morvek 2 effect sprite table too short");
    const auto statics = MORVEK_TRY(static_models(level, math, std::nullopt));
    std::vector<render_mesh::Vertex> stage;
    std::vector<render_mesh::Vertex> water;
    const visuals::models::Visitor face = [&](const render_mesh::Vertex& a, const render_mesh::Vertex& b,
                                              const render_mesh::Vertex& c) {
        // The first vertex decides for the whole triangle. Water goes to the spray alone and sky
        // is dropped, so neither enters the mesh or the surface tree that blood, footprints and
        // weather are tested against. The remaining triangles are copied, since the scenery flag
        // must be added without touching the visited model.
        if (a.flags & render_mesh::WATER) {
            water.insert(water.end(), {a, b, c});
        } else if (!(a.flags & render_mesh::SKY)) {
            for (render_mesh::Vertex v : {a, b, c}) {
                v.flags |= render_mesh::SCENERY;
                stage.push_back(v);
            }
        }
    };
    for (const morvek_assets::model::Part& piece : *level.scenery)
        meshes.visit(visuals::models::identity(piece.geometry), piece_matrix(piece), false, 0, nullptr, face);
    for (const StaticModel& s : statics)
        meshes.visit(visuals::models::identity(s.model->geometry), Matrix{s.rotation, s.position}, false, 0, nullptr,
                     face);
    Environment e;
    // The reordering comes before both uses, so the uploaded mesh and the surface tree are built
    // from the same triangle list.
    stage = renderer::culling::spatial(stage);
    e.stage_mesh = renderer.upload(stage);
    e.surfaces = Surfaces::make(stage);
    e.spray = visuals::water::Spray::create(water);
    return e;
}

Status Environment::rebuild(const morvek_assets::morvek2::level::Level& level, const visuals::models::Meshes& meshes,
                            const morvek_core::math::Math& math, renderer::Renderer& renderer,
                            std::span<const QuadTexture> effect_textures) {
    // The new environment is built completely before anything is moved out of this one, so a
    // failed build leaves the current one intact with its state.
    Environment fresh = MORVEK_TRY(create(level, meshes, math, renderer, effect_textures));
    // The list is positional and must match the member order of `state::State`. Mesh, surfaces,
    // spray and the `stale` flag are not in it and come from the new build.
    fresh.restore_state({std::move(weather), std::move(footprints), last_tick, thunder, std::move(contact),
                         std::move(blood), blood_changed, blood_cursor, pool_step});
    *this = std::move(fresh);
    return {};
}

// Replays one recorded contact into the contact system.
static void replay_contact(visuals::contact::Contact& contact, const effects::Contact& event,
                           const settings::effects::Effects& settings) {
    if (const auto* spark = std::get_if<effects::contact::Spark>(&event)) {
        // An event met while its effect is switched off is lost, not postponed: the contact tick
        // moves on and `advance` does not read that tick again.
        if (!settings.sparks) return;
        const Point colour = spark->large ? Point{0.4f, 0.65f, 1.0f} : Point{1.0f, 0.64f, 0.2f};
        contact.spark(visuals::contact::point(spark->position), {0, -1, 0}, settings.spark_density, colour);
    } else if (const auto* splash = std::get_if<effects::contact::Splash>(&event)) {
        if (!settings.splashes) return;
        // A size of 512 gives a strength of 0.5; sizes below about 358 stay at 0.35 and those
        // above 3072 at 3.
        contact.splash(visuals::contact::point(splash->position), std::clamp(float(splash->size) / 1024.0f, 0.35f, 3.0f));
    } else if (const auto* ripple = std::get_if<effects::contact::Ripple>(&event)) {
        if (!settings.splashes) return;
        // A speed of 20 gives 0.5, while 5 is raised to 0.25 and 100 is held at 2.
        contact.ripple(visuals::contact::point(ripple->position), std::clamp(float(ripple->speed) / 40.0f, 0.25f, 2.0f));
    }
}

// One replayed blood quad, accepted or not.
static void replay_quad(visuals::blood::Blood& blood, const Surfaces& surfaces,
                        std::span<const QuadTexture> textures, uint64_t key, uint8_t phase, bool pool,
                        const effects::surface::Quad& quad) {
    // The settings are read from the blood system itself, so `advance` has to configure it before
    // it replays anything.
    const settings::blood::Blood& c = blood.settings;
    if (!accepted(phase, pool, c) || quad.secondary) return;
    // The image number comes from the recorded effects: outside the table
    // the quad is left out.
    if (quad.sprite >= textures.size()) return;
    const QuadTexture& texture = textures[quad.sprite];
    // The environment's blood lands on the stage alone.
    const visuals::blood::Receivers stage{&surfaces, {}};
    // Position and corner offset are added in 64 bits and only then turned into floats, so
    // coordinates near the 32-bit limits cannot overflow.
    std::array<Point, 4> corners{};
    for (size_t i = 0; i < 4; ++i)
        corners[i] = {float(int64_t(quad.position.x) + quad.corners[i].x),
                      float(int64_t(quad.position.y) + quad.corners[i].y),
                      float(int64_t(quad.position.z) + quad.corners[i].z)};
    if (pool) {
        // The last field is what the death pool in `advance` calls `settle`; for recorded pools it
        // is set in phase 1.
        blood.surface_pool(surfaces, {corners, key, texture, false, phase == 1});
        return;
    }
    // The amount has to be tested here because `accepted` looks at it only for pools in phase 1.
    if (c.amount == 0 || c.ground == Style::Off || (original(c.ground) && !c.retain_original)) return;
    // `a` and `b` are half the edges leaving corner 0, so a quad 80 wide and 60 high gives lengths
    // 40 and 30. Their cross product supplies the normal, which makes the corner order decide the
    // side the mark faces.
    const Point a = scaled(minus(corners[1], corners[0]), 0.5f);
    const Point b = scaled(minus(corners[2], corners[0]), 0.5f);
    const Point centre = scaled(plus(plus(corners[0], corners[1]), plus(corners[2], corners[3])), 0.25f);
    const Point across = crossed(a, b);
    const float length = norm(across);
    // A quad collapsed to a line or point has no normal. Written as a negated comparison, the test
    // also rejects a NaN length.
    if (!(length > 0) || !std::isfinite(length)) return;
    const Point normal = scaled(across, 1.0f / length);
    // The search runs from 250 units in front of the quad to 350 behind it, so a quad floating
    // above the surface or sunk into it still finds the stage.
    std::optional<Surfaces::Hit> hit =
        surfaces.cast_excluding(plus(centre, scaled(normal, 250)), minus(centre, scaled(normal, 350)), 0);
    // Water takes neither a projected mark nor runoff. A flat mark is still made, since it does
    // not need a hit.
    if (hit && (hit->flags & render_mesh::WATER)) hit.reset();
    // The size runs linearly with the amount: 100 gives 110 units, and 200 or more gives 175.
    const float size = float(std::min<uint16_t>(c.amount, 200)) / 100.0f * 65.0f + 45.0f;
    std::optional<visuals::blood::Mark> mark;
    // Three ways to make the mark: the recorded quad as it stands, the original sprite projected
    // onto the surface found, or a modern mark at the hit. The last two need a hit, so without one
    // they leave nothing.
    if (original(c.ground) && !c.conform_retained) {
        mark = flat_mark(corners, normal);
        blood.original_texture(*mark, texture, c.ground);
    } else if (original(c.ground) && hit) {
        const float w = norm(a);
        const float h = norm(b);
        visuals::surfaces::Stamp stamp;
        stamp.center = hit->point;
        stamp.normal = hit->normal;
        // Half the quad's diagonal, so that the stamp reaches its corners: half edges of 30 and 40
        // give 50. `w` is not zero here, since a zero edge was already rejected with the normal.
        stamp.radius = std::sqrt(w * w + h * h);
        stamp.depth = 80.0f;
        mark = blood.project_original(stage, std::nullopt, stamp, scaled(a, 1.0f / w), w, h, texture, c.ground);
    } else if (c.ground == Style::Modern && hit) {
        mark = blood.project_contact(stage, std::nullopt, *hit, size, blood.draw());
    }
    if (mark) blood.retain(std::move(*mark), c.marks);
    // Runoff depends on the hit and not on the kind of mark, so a flat mark with the stage behind
    // it starts one as well.
    if (hit) blood.start_runoff(stage, std::nullopt, *hit, size);
}

std::vector<visuals::contact::steps::Actor> step_actors(const m2::world::World& world) {
    // Agents and instances are paired by index, so only the length common to both lists is walked.
    const size_t n = std::min(world.agents.size(), world.instances.size());
    std::vector<visuals::contact::steps::Actor> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        // An actor counts as airborne without a floor, or with more than 160 units between it and
        // the terrain in either direction. Dead actors and those with flag 8 stay in the list,
        // marked inactive.
        const bool airborne = !actor.terrain.floor || std::llabs(int64_t(actor.terrain.height)) > 160;
        const bool active = actor.health > 0 && (actor.flags & 8u) == 0;
        out.push_back({world.instances[i].rig.root, visuals::contact::point(actor.position), airborne, active});
    }
    return out;
}

// The order matters: blood is configured before any replay, canopies are gathered before the
// contact steps, and weather runs before the footprints that need its snow.
void Environment::advance(const Inputs& in, const settings::Graphics& g) {
    const uint64_t tick = in.tick;
    configure_blood(g.blood);
    // The list is rebuilt on each call because objects move and statics turn; with leaves and
    // scatter both off it stays empty.
    contact.canopies.clear();
    if (g.effects.leaves || g.effects.scatter) {
        const auto add = [this](const visuals::contact::foliage::Canopy& c) { contact.canopies.push_back(c); };
        const auto visit = [&](const morvek_assets::model::Part& part, const Matrix& matrix) {
            in.meshes->visit_canopies(visuals::models::identity(part.geometry), matrix, add);
        };
        for (const morvek_assets::model::Part& piece : *in.level->scenery) visit(piece, piece_matrix(piece));
        std::optional<std::span<const int16_t>> rotations;
        if (in.world) rotations = static_rotations(in.world->environment);
        // If the static models cannot be resolved, only their canopies are left out and the
        // advance goes on.
        if (const auto statics = static_models(*in.level, *in.math, rotations); statics.ok())
            for (const StaticModel& s : *statics) visit(*s.model, Matrix{s.rotation, s.position});
        const auto& models = *in.level->object_models;
        // Live objects replace the level's own list completely, so that inactive or moved ones do
        // not leave a canopy at their starting place. The level's list serves only when no live
        // objects are given.
        if (in.objects) {
            for (const Object& object : in.objects->list) {
                if (!object.active) continue;
                const SceneryPlacement& p = object.placement;
                const morvek_assets::model::Part* model = nullptr;
                // A keyed model is looked up in the objects' own table, any other by index among
                // the level's models. An object whose model is not found is skipped.
                if (p.by_key) {
                    if (in.objects->keyed)
                        if (const auto found = in.objects->keyed->find(p.model); found != in.objects->keyed->end())
                            model = &found->second;
                } else if (p.model < models.size()) {
                    model = &models[p.model];
                }
                if (model) visit(*model, Matrix{in.math->rotate_yxz(p.angles), p.translation});
            }
        } else {
            for (const auto& object : in.level->objects.dynamics) {
                // A model index past the level's models comes from the disc.
                if (object.kind != 1 || !object.model || *object.model >= models.size()) continue;
                visit(models[*object.model],
                      Matrix{in.math->rotate_yxz({0, object.angle, 0}),
                             {object.position[0], object.position[1], object.position[2]}});
            }
        }
    }
    // The centre of the view at clip depth 0 is taken back into world space and stands for the
    // viewer's position. The matrix must be invertible, and the division by `w` undoes the
    // perspective.
    const glm::vec4 unprojected = glm::inverse(in.view_projection) * glm::vec4(0, 0, 0, 1);
    const Point eye{unprojected.x / unprojected.w, unprojected.y / unprojected.w, unprojected.z / unprojected.w};
    const auto footprint_step = [&](uint64_t t, float snow) {
        footprints.tick_contacts(
            t,
            [&] { return in.world ? contacts(*in.world, *in.assets) : std::vector<visuals::footprints::Contact>{}; },
            surfaces, g.weather, snow);
    };
    // Without an earlier tick the weather starts at the current one, whereas the contact loop
    // below then goes through the whole catch-up window.
    const uint64_t first_weather = last_tick ? catch_up_start(last_tick, tick) : tick;
    for (uint64_t t = first_weather; t <= tick; ++t) {
        weather.tick(t, eye, surfaces, g.weather);
        // The cue is held until `audio` takes it; a later one in the same catch-up replaces it.
        if (weather.storm.cue) thunder = weather.storm.cue;
        footprint_step(t, weather.sample(g.weather, 1.0f).snow);
    }
    // This call also reaches the footprints when the loop had no tick to run, as in a second frame
    // within one tick.
    footprint_step(tick, weather.sample(g.weather, 1.0f).snow);
    for (uint64_t t = catch_up_start(contact.last_tick, tick); t <= tick; ++t) {
        // A jump past the catch-up window leaves a gap, and effects from before it would carry on
        // as if no time had passed, so they are cleared. With a window of 30, going from 100 to
        // 200 resumes at 171 and clears once.
        if (contact.last_tick && t != *contact.last_tick + 1) contact.clear();
        contact.last_tick = t;
        contact.advance(surfaces, g, eye);
        // Events are replayed after the step, so a new effect is first advanced on the following
        // tick.
        if (in.history)
            for (const effects::Contact& event : in.history->events(t)) replay_contact(contact, event, g.effects);
        // The world holds only the present positions, so actors stir the scatter on the newest
        // tick and not on the ones caught up.
        if (t == tick && in.world) {
            const std::vector<visuals::contact::steps::Actor> actors = step_actors(*in.world);
            contact.scatter(actors, surfaces, g, weather.sample(g.weather, 1.0f), eye);
        }
    }
    const bool differs = !same_marks(blood.settings, g.blood);
    blood.configure(g.blood);
    // The exchange stands first so that the flag is consumed in any case; otherwise the pools
    // would be replayed again on the next call.
    const bool replay = std::exchange(blood_changed, false) || differs;
    const bool textured = in.effect_textures.size() >= kEffectTextures;
    if (!blood.runoff.empty() && textured) {
        const QuadTexture& runoff = in.effect_textures[kRunoffTexture];
        const visuals::blood::Receivers receivers{&surfaces, {}};
        const std::array<QuadTexture, 3> sprites{runoff, runoff, runoff};
        const uint64_t first = blood.last_tick ? catch_up_start(blood.last_tick, tick) : tick;
        for (uint64_t t = first; t <= tick; ++t)
            blood.advance_runoff(sprites, receivers, std::max<uint16_t>(g.blood.marks, 32));
    }
    // Set even when there was no runoff to move, so that runoff starting later is not advanced
    // over the idle ticks before it.
    blood.last_tick = tick;
    if (in.history) {
        const native::contact::blood::History& marks = in.history->blood;
        // `blood_cursor` holds the last sequence read plus one, which leaves 0 to mean that
        // nothing has been read. After sequence 41 it is 42, and the next call asks from 41.
        for (const auto& [sequence, id, phase, quad] : marks.since(blood_cursor == 0 ? 0 : blood_cursor - 1))
            replay_quad(blood, surfaces, in.effect_textures, id, uint8_t(phase), quad.mark == effects::surface::Mark::Pool,
                        quad);
        if (replay)
            for (const auto& [id, phase, quad] : marks.pools())
                replay_quad(blood, surfaces, in.effect_textures, id, uint8_t(phase), true, quad);
        blood_cursor = size_t(marks.sequence + 1);
    }
    if (in.history) {
        const auto& corpse = in.history->corpse;
        // Without a corpse, or once its flag is set, the death pool is removed from both
        // containers. `pool_step` guards the removal, so it happens once.
        if (!corpse || corpse->flag) {
            if (pool_step) {
                blood.pools.erase(kDeathPoolKey);
                blood.pooled.erase(kDeathPoolKey);
            }
            pool_step.reset();
        } else if (textured) {
            // The age of the corpse in ticks, 0 if it is dated later than `tick`, held at the last
            // growth step.
            const uint64_t n = std::min<uint64_t>(tick > corpse->tick ? tick - corpse->tick : 0, kDeathPoolSteps - 1);
            // The pool is rebuilt only when its step changes or the settings call for a replay, so
            // a fully grown one costs nothing more. Its half width grows by 10 per step: 210 at
            // step 0, 260 at step 5.
            if (replay || pool_step != n + 1) {
                pool_step = n + 1;
                const float h = 10.0f * float(n) + 210.0f;
                const Point at = visuals::contact::point(corpse->position);
                const std::array<Point, 4> corners = {Point{at[0] - h, at[1], at[2] - h},
                                                      Point{at[0] + h, at[1], at[2] - h},
                                                      Point{at[0] - h, at[1], at[2] + h},
                                                      Point{at[0] + h, at[1], at[2] + h}};
                const settings::blood::Blood& c = blood.settings;
                // Only the final size may settle, and only for a modern or retained pool.
                const bool settle = n + 1 == kDeathPoolSteps && (c.retain_original || c.death == Style::Modern);
                blood.surface_pool(surfaces, {corners, kDeathPoolKey, in.effect_textures[kDeathPoolTexture], true, settle});
            }
        }
    }
    last_tick = tick;
    // The weather is reset after each advance in this mode, keeping only its call log. `last_tick`
    // has already moved on, so leaving the mode does not set off a catch-up.
    if (g.weather.mode == settings::weather::WeatherMode::Original) {
        visuals::CallLog log = std::move(weather.log);
        weather = {};
        weather.log = std::move(log);
        thunder.reset();
    }
}

render_effects::Geometry Environment::update(const Inputs& in, const settings::Graphics& g,
                                             renderer::Renderer& renderer) {
    advance(in, g);
    renderer.set_projected_decals(blood.projected_pages());
    renderer.weather = renderer::Weather::of(weather.sample(g.weather, 1.0f));
    render_effects::Geometry out = weather.geometry(in.view_projection, 1.0f, g.weather);
    out.append(footprints.geometry(g.weather, in.view_projection, float(g.model_detail) / 100.0f));
    render_effects::Geometry pools;
    // All pools share one batch, added only when there are vertices, so no empty batch is
    // submitted.
    pools.vertices = blood.pool_vertices();
    if (!pools.vertices.empty()) {
        pools.batches.push_back({{0, uint32_t(pools.vertices.size())}, kBlood});
        out.append(std::move(pools));
    }
    out.append(contact.geometry(in.view_projection, in.blend, g.effects));
    out.append(contact.impact_geometry(in.view_projection, in.blend, g.effects));
    out.append(spray.geometry(float(in.tick) / 30.0f, in.view_projection, g.water));
    return out;
}

Audio Environment::audio(const settings::weather::Weather& settings) {
    // The exchange empties the cue, so one thunderclap is reported to a single call.
    return {visuals::weather::levels(weather.ambience(surfaces, settings)), std::exchange(thunder, std::nullopt)};
}

// Contacts, blood and the tick counters are kept, so the next advance continues from where it was.
void Environment::clear() {
    visuals::CallLog log = std::move(weather.log);
    weather = {};
    weather.log = std::move(log);
    clear_footprints();
    thunder.reset();
}

void Environment::clear_footprints() { footprints.clear(); }

// Footprints, weather contacts and pending thunder belong to the time left behind and are dropped.
// The sought weather itself is part of the captured state, so a later `rebuild` keeps it.
void Environment::seek_weather(uint16_t elapsed, const settings::weather::Weather& settings) {
    weather.seek_at_current_view(elapsed, surfaces, settings);
    clear_footprints();
    contact.clear_weather();
    thunder.reset();
    stale = true;
}

void Environment::configure_blood(const settings::blood::Blood& settings) {
    // Compared before the new settings overwrite the old ones. The flag is only raised here and
    // cleared in `advance`, so a change made between two ticks is not missed.
    if (!same_marks(blood.settings, settings)) blood_changed = true;
    blood.configure(settings);
}

state::State Environment::capture_state() const {
    return {weather, footprints, last_tick, thunder, contact, blood, blood_changed, blood_cursor, pool_step};
}

void Environment::restore_state(state::State state) {
    weather = std::move(state.weather);
    footprints = std::move(state.footprints);
    last_tick = state.last_tick;
    thunder = state.thunder;
    contact = std::move(state.contact);
    blood = std::move(state.blood);
    blood_changed = state.blood_changed;
    blood_cursor = state.blood_cursor;
    pool_step = state.pool_step;
}

std::vector<visuals::footprints::Contact> contacts(const m2::world::World& world,
                                                   const m2::world::assets::Assets& assets) {
    std::vector<visuals::footprints::Contact> out;
    const size_t n = std::min(world.agents.size(), world.instances.size());
    for (size_t i = 0; i < n; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        const m2::world::Instance& instance = world.instances[i];
        if ((actor.flags & m2::actor::kHidden) || actor.health <= 0) continue;
        const uint16_t model_code = uint16_t(actor.kind);
        // Animals leave no footprints.
        if ((model_code & 0xF0) == 0x70) continue;
        // The override decides which model the feet are measured on, while the animal test above
        // uses the actor's own kind.
        const int16_t code = actor.definition_override ? actor.definition_override->kind : actor.kind;
        const auto& entries = assets.resources.registry.actors;
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.kind == code; });
        if (entry == entries.end()) continue;
        const auto rig = assets.rigs.find(entry->model);
        if (rig == assets.rigs.end()) continue;
        const auto& parts = rig->second->parts;
        for (const size_t foot : {size_t(8), size_t(14)}) {
            // Joints 8 and 14 are taken as the feet; a rig or model too short for one of them
            // loses only that foot.
            if (foot >= instance.rig.joints.size() || foot >= parts.size()) continue;
            const size_t node = instance.rig.joints[foot];
            if (node >= world.scene.models.size()) continue;
            const Matrix& m = world.scene.models[node].world;
            // The largest y is the lowest point, as y grows downward. A part without vertices
            // falls back to 0, the joint's own origin.
            int32_t sole = INT32_MIN;
            for (const auto& geometry : parts[foot].geometry)
                for (const auto& v : geometry.vertices) sole = std::max<int32_t>(sole, v[1]);
            if (sole == INT32_MIN) sole = 0;
            const auto& r = m.rotation;
            // Rotations are fixed point with 4096 as one. The sole is moved along the joint's
            // local y axis, the second column, so an upright foot with a sole of 200 touches 200
            // units below its joint. The third column gives the facing.
            const Point point{float(m.translation.x) + float(r[0][1]) * float(sole) / 4096.0f,
                              float(m.translation.y) + float(r[1][1]) * float(sole) / 4096.0f,
                              float(m.translation.z) + float(r[2][1]) * float(sole) / 4096.0f};
            const Point facing{float(r[0][2]) / 4096.0f, float(r[1][2]) / 4096.0f, float(r[2][2]) / 4096.0f};
            out.push_back({part_key(actor.definition_kind(), instance.rig.root, node), point, facing});
        }
    }
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::environment
