/*
 * Reads blood effects, corpses and model parts out of the running game, and turns a contact on a
 * body into a stain and a dripping wound. Actor parts come from the appearance visitor and stage
 * parts from the game's placement and door tables, each reported as a key, geometry and world
 * matrix. Body surfaces are gathered in world space, while stain patches and wounds are stored in
 * the local space of the part they hit. That storage relies on normalised keys: the same part must
 * be found again under one key when its current matrix is looked up.
 */
#include "pc/visuals/blood/body.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <variant>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "core/misc/misc.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/landing.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/surfaces/stamp.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood::body {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::math::Matrix;
using interpolation::Part;
namespace part = interpolation::part;
namespace kind = morvek_assets::misc::kind;
namespace w = morvek_assets::wrap;

constexpr int16_t kDead = 0x11;
constexpr int16_t kFallingDeath = 0x1108;
constexpr uint16_t kSlopeGround = 0x4 | 0x8;
// A placement parked out of play by a tile mission.
constexpr int32_t kParkedHeight = 999999;

// The frame's matrix for a stage part when it holds one.
Matrix from_frame(const interpolation::Frame* frame, const Part& key, const Matrix& computed) {
    if (frame)
        if (const auto found = frame->parts.find(key); found != frame->parts.end()) return found->second;
    return computed;
}

}  // namespace

// A null slot pointer and an empty slot both give none; otherwise the contained effect goes to the
// overload below.
std::optional<Sample> sample(const std::optional<morvek_core::effects::Effect>* slot, bool marked) {
    if (!slot || !*slot) return std::nullopt;
    return sample(&**slot, marked);
}

std::optional<Sample> sample(const morvek_core::effects::Effect* effect, bool marked) {
    if (!effect) return std::nullopt;
    const auto* blood = std::get_if<morvek_core::effects::blood::Blood>(effect);
    if (!blood) return std::nullopt;
    Sample s;
    s.position = {float(blood->position.x), float(blood->position.y), float(blood->position.z)};
    s.phase = blood->state;
    s.counter = blood->timer;
    // Taken from the caller, since the effect itself holds no such state.
    s.marked = marked;
    s.parameter_a = blood->scale;
    s.parameter_b = blood->rotation;
    s.variant = blood->image;
    return s;
}

std::array<float, 3> translation(const Matrix& matrix) {
    return {float(matrix.translation.x), float(matrix.translation.y), float(matrix.translation.z)};
}

morvek_core::math::Vector3<int32_t> game_point(const std::array<float, 3>& p) {
    const auto one = [](float v) -> int32_t {
        // This test must come first: not-a-number fails both comparisons below and would reach the
        // cast, whose result is then undefined.
        if (std::isnan(v)) return 0;
        // As a float this limit rounds up to 2147483648, so everything the cast could not hold is
        // caught here. The next float below, 2147483520, still converts exactly.
        if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
        if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
        return int32_t(v);
    };
    return {one(p[0]), one(p[1]), one(p[2])};
}

const death::blood::Presented* presentation(const morvek_core::actor::Actor& actor,
                                            const interpolation::Frame* frame) {
    // The size check guards the read of the second model. The result is borrowed from the pointer
    // the frame holds, so it must not be kept after that is released.
    if (frame && frame->presented && *frame->presented && actor.models.size() >= 2 &&
        actor.models[1] == (**frame->presented).coordinate)
        return frame->presented->get();
    return nullptr;
}

bool corpse_ready(const morvek_core::actor::Actor& actor, const interpolation::Frame* frame) {
    const bool dead = actor.health == 0 && actor.status.number() == kDead;
    // With a presentation, its resting flag replaces the motion, velocity, ground and action tests
    // below, but the health and status must still say dead.
    if (const death::blood::Presented* presented = presentation(actor, frame)) return dead && presented->resting;
    // Without a presentation the body must have a negative loop count and no vertical velocity,
    // stand on ground with neither slope bit set, and not be in the falling death action.
    return dead && actor.motion.loops < 0 && actor.velocity[1] == 0 && !(actor.map.attributes & kSlopeGround) &&
           uint16_t(actor.motion.action) != kFallingDeath;
}

Part normalised(Part key) {
    // The key is a copy, so the caller's key keeps its flag. Other kinds of part pass through
    // unchanged.
    if (auto* actor = std::get_if<part::Actor>(&key)) actor->rendered = false;
    return key;
}

// Parts are visited as they are found, so the visitor may already have received some when a later
// bad index returns a failure.
morvek_assets::Status visit_stage_parts(const morvek_core::game::Game& game, const StagePart& visit) {
    const auto& assets = game.assets;
    const auto& models = assets.object_parts();
    if (const auto& setup = assets.trial_setup) {
        for (const uint64_t index : setup->marked) {
            if (index >= assets.placements.size()) return fail(format("Missing placed object {}", index));
            const auto& placement = assets.placements[index];
            // The comparison is strict: a height of 999999 is still visited and 1000000 is
            // skipped. It runs before the model check, so a parked placement with a bad model
            // number is not an error.
            if (placement.position[1] > kParkedHeight) continue;
            if (placement.part >= models.size()) return fail(format("Missing model {}", placement.part));
            const Matrix matrix{game.math.rotate_yxz({0, int16_t(placement.facing), 0}),
                                {placement.position[0], placement.position[1], placement.position[2]}};
            visit(part::StageObject{size_t(index)}, models[placement.part].geometry, matrix);
        }
    }

    const auto& objects = game.misc.objects;
    for (size_t n = 0; n < objects.size(); ++n) {
        const auto& object = objects[n];
        const auto* door = std::get_if<kind::HingedPrimary>(&object.kind);
        const auto* gate = std::get_if<kind::HingedAlternate>(&object.kind);
        if (!door && !gate) continue;
        const uint64_t definition = door ? door->index : gate->index;
        const auto& rows = door ? assets.misc->hinged : assets.misc->hinged_alternate;
        if (definition >= rows.size()) return fail(format("Missing door definition {}", definition));
        const auto& row = rows[definition];
        // The base carries the object's yaw and position. Each leaf's own matrix is relative to
        // it, hence the composition below.
        const Matrix base{game.math.rotate_yxz({0, door ? door->yaw : gate->yaw, 0}), object.position};
        const std::array<Matrix, 2> locals = object.hinged_matrices(row, game.math);
        for (size_t leaf = 0; leaf < 2; ++leaf) {
            if (!row.models[leaf]) continue;
            const uint64_t model = *row.models[leaf];
            if (model >= models.size()) return fail(format("Missing door model {}", model));
            // The key uses the object's place in the list, not its definition, so two doors
            // sharing a definition stay distinct. The model number is part of the key too.
            visit(part::Hinged{n, leaf, size_t(model)}, models[model].geometry, Matrix::compose(base, locals[leaf]));
        }
    }
    return {};
}

std::vector<BodyPart> collect(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                              const interpolation::Frame* frame, uint64_t victim) {
    std::vector<BodyPart> out;
    const morvek_core::actor::Actor* actor = nullptr;
    // Stops at the lowest slot whose actor has this root.
    for (size_t i = 0; i < game.roster.slots.size() && !actor; ++i)
        if (const auto* a = game.roster.get(i); a && a->root_model == victim) actor = a;
    if (!actor) return out;
    appearance::visit_parts(game, true, models, frame,
                            [&](const Part& key, render_mesh::Geometries geometries, const Matrix& matrix) {
                                const auto* k = std::get_if<part::Actor>(&key);
                                // A matching owner is not enough: the node must also be in the
                                // actor's own model list, which leaves out other parts reported
                                // under the same owner.
                                if (!k || k->owner != actor->id ||
                                    std::find(actor->models.begin(), actor->models.end(), k->node) ==
                                        actor->models.end())
                                    return;
                                BodyPart body{{}, normalised(key), matrix};
                                render_mesh::append_geometry(body.triangles, geometries, matrix, models);
                                out.push_back(std::move(body));
                            });
    return out;
}

std::optional<std::array<float, 3>> blow_direction(const morvek_core::game::Game& game,
                                                   const std::array<float, 3>& contact, uint64_t victim) {
    constexpr float kReach2 = 9'000'000.0f;  // 3,000 units
    std::optional<std::pair<float, std::array<float, 3>>> nearest;
    for (size_t i = 0; i < game.roster.slots.size(); ++i) {
        const auto* a = game.roster.get(i);
        if (!a || a->root_model == victim || a->health <= 0) continue;
        // The actor's height is replaced by the contact's, so both the distance and the resulting
        // direction are purely horizontal.
        const std::array<float, 3> q{float(a->position.x), contact[1], float(a->position.z)};
        const float d2 = vec3::distance2(q, contact);
        // Written as negated less-than so that a not-a-number distance is rejected as well. An
        // actor at exactly 3,000 units is out of reach.
        if (!(d2 < kReach2) || (nearest && !(d2 < nearest->first))) continue;
        nearest = std::pair{d2, q};
    }
    if (!nearest) return std::nullopt;
    const std::array<float, 3> d = vec3::sub(nearest->second, contact);
    // For a contact at (0, 50, 0) and an actor at (300, 900, 400), the difference is (300, 0,
    // 400), the inverse length 0.002 and the result (0.6, 0, 0.8). A zero difference makes the
    // inverse infinite, which the next test catches.
    const float inverse = 1.0f / std::sqrt(vec3::dot(d, d));
    if (!(std::isfinite(inverse) && inverse > 0.0f)) return std::array<float, 3>{0.0f, 0.0f, 0.0f};
    return vec3::scale(d, inverse);
}

morvek_assets::Status visit_wanted(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                                   const interpolation::Frame* frame, bool presented, const std::set<Part>& wanted,
                                   const StagePart& visit) {
    // With nothing wanted the stage tables are not walked, so their errors are not reported
    // either.
    if (wanted.empty()) return {};
    // The filter compares normalised keys, but the visitor receives the key as drawn, so a caller
    // that stores it must normalise it.
    appearance::visit_parts_filtered(
        game, presented, models, frame, [&](const Part& key) { return wanted.contains(normalised(key)); },
        [&](const Part& key, render_mesh::Geometries geometries, const Matrix& matrix) { visit(key, geometries, matrix); });
    return visit_stage_parts(game, [&](const Part& key, render_mesh::Geometries geometries, const Matrix& matrix) {
        // Stage keys are looked up as they are, because the posing flag exists on actor keys
        // alone.
        if (wanted.contains(key)) visit(key, geometries, from_frame(frame, key, matrix));
    });
}

morvek_assets::Result<Transforms> transforms(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                                             const interpolation::Frame* frame, bool presented,
                                             const std::set<Part>& wanted) {
    Transforms result;
    MORVEK_TRY(visit_wanted(game, models, frame, presented, wanted,
                            [&](const Part& key, render_mesh::Geometries, const Matrix& matrix) {
                                // Should one part be visited under both flag values, they share a
                                // key here and the later matrix wins.
                                result.insert_or_assign(normalised(key), matrix);
                            }));
    return result;
}

}  // namespace morvek_pc::visuals::blood::body

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
using Vertex = render_mesh::Vertex;

constexpr size_t kWounds = 64;
constexpr float kFar = 1'440'000.0f;  // 1,200 units, squared
constexpr float kStampScale = 0.800000012f;

}  // namespace

// Finds one spot on the body, first along the blow and otherwise by distance, then projects a
// stamp from there onto all the parts. The stain and the wound are separate results: with model
// stains off, a wound can still be added.
void Blood::wound_body(std::span<const body::BodyPart> parts, const Point& at, const std::optional<Point>& direction,
                       const settings::blood::Blood& s) {
    struct Spot {
        Point point{};
        Point normal{};
        size_t part = 0;
    };
    std::optional<Spot> spot;
    const auto triangles = [&](const auto& each) {
        for (size_t k = 0; k < parts.size(); ++k) {
            const auto& v = parts[k].triangles;
            // A trailing group of fewer than three vertices is ignored: seven vertices give two
            // triangles.
            for (size_t i = 0; i + 2 < v.size(); i += 3) each(k, render_mesh::Triangle{v[i], v[i + 1], v[i + 2]});
        }
    };
    if (direction) {
        // The segment starts 2,000 units out on the side the direction points to and ends 600
        // units past the contact, so the smallest hit fraction is the surface facing that side.
        const Point from = vec3::add(at, vec3::scale(*direction, 2000.0f));
        const Point to = vec3::sub(at, vec3::scale(*direction, 600.0f));
        std::optional<int32_t> nearest;
        triangles([&](size_t k, const render_mesh::Triangle& t) {
            const auto hit = surfaces::intersect(t, from, to);
            // Fractions are compared through their integer ordering, and on a tie the earlier
            // triangle is kept.
            if (!hit || (nearest && total_order(hit->fraction) >= *nearest)) return;
            nearest = total_order(hit->fraction);
            spot = Spot{hit->point, hit->normal, k};
        });
    }
    // Reached without a direction, and also when the segment missed every triangle.
    if (!spot) {
        float nearest = std::numeric_limits<float>::infinity();
        bool any = false;
        triangles([&](size_t k, const render_mesh::Triangle& t) {
            const Point q = surfaces::closest(t, at);
            const float d = vec3::distance2(q, at);
            // The flag lets the first triangle in whatever its distance, since an infinite
            // distance would not be less than the starting value.
            if (any && !(d < nearest)) return;
            any = true;
            nearest = d;
            const Point n = vec3::cross(vec3::sub(t[1].position, t[0].position), vec3::sub(t[2].position, t[0].position));
            // A triangle with no area has no usable cross product, so its normal is zero.
            spot = Spot{q, vec3::normalised_or_zero(n), k};
        });
    }
    if (!spot) return;
    // Applies to both searches, as the segment can hit up to 2,000 units away. Both exits come
    // before the draw, so a rejected contact takes no value.
    if (vec3::distance2(spot->point, at) > kFar) return;
    const uint32_t drawn = draw();
    surfaces::Stamp stamp;
    stamp.center = spot->point;
    stamp.normal = spot->normal;
    // The amount is capped at 200, so the radius runs from 120 to about 280; an amount of 50 gives
    // about 160.
    stamp.radius = float(std::min<uint16_t>(s.amount, 200)) * kStampScale + 120.0f;
    stamp.depth = 32.0f;
    stamp.seed = drawn;
    const surfaces::StampProjection prepared = surfaces::Stamp::prepare(stamp);
    Mark mark{{}, storage::kind::Model{}};
    // Every part is tried, not just the one that was hit, so a stain can run across neighbouring
    // parts. A part whose matrix has no float form is skipped.
    for (const body::BodyPart& part : parts) {
        const std::optional<FloatMatrix> frame = FloatMatrix::of(part.matrix);
        if (!frame) continue;
        std::vector<Vertex> vertices;
        const auto& v = part.triangles;
        for (size_t i = 0; i + 2 < v.size(); i += 3) prepared.project({v[i], v[i + 1], v[i + 2]}, vertices);
        // Each patch is converted to its part's local space and stored with that part's key, so it
        // can follow the part as it moves.
        if (!vertices.empty()) mark.patches.push_back(local_patch(*frame, part.part, std::move(vertices)));
    }
    // The limit passed is at least 32: a setting of 10 gives 32, and 50 stays 50.
    if (s.model_stains) retain(std::move(mark), std::max<size_t>(s.marks, 32));
    if (s.drips == Style::Off || s.seconds == 0) return;
    const std::optional<FloatMatrix> frame = FloatMatrix::of(parts[spot->part].matrix);
    if (!frame) return;
    // Point and normal are stored relative to the hit part. After the push the oldest wounds are
    // dropped until 64 remain.
    wounds.push_back({parts[spot->part].part, frame->to_local(spot->point), frame->normal_to_local(spot->normal), 0});
    while (wounds.size() > kWounds) wounds.pop_front();
}

}  // namespace morvek_pc::visuals::blood
