#include "pc/visuals/blood/body.h"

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
#include "pc/visuals/death/blood.h"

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

std::optional<Sample> sample(const std::optional<morvek_core::effects::Effect>* slot, bool marked) {
    if (!slot || !*slot) return std::nullopt;
    const auto* blood = std::get_if<morvek_core::effects::blood::Blood>(&**slot);
    if (!blood) return std::nullopt;
    Sample s;
    s.position = {float(blood->position.x), float(blood->position.y), float(blood->position.z)};
    s.phase = blood->state;
    s.counter = blood->timer;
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
        if (std::isnan(v)) return 0;
        if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
        if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
        return int32_t(v);
    };
    return {one(p[0]), one(p[1]), one(p[2])};
}

const death::blood::Presented* presentation(const morvek_core::actor::Actor& actor,
                                            const interpolation::Frame* frame) {
    if (frame && frame->presented && *frame->presented && actor.models.size() >= 2 &&
        actor.models[1] == (**frame->presented).coordinate)
        return frame->presented->get();
    return nullptr;
}

bool corpse_ready(const morvek_core::actor::Actor& actor, const interpolation::Frame* frame) {
    const bool dead = actor.health == 0 && actor.status.number() == kDead;
    if (const death::blood::Presented* presented = presentation(actor, frame)) return dead && presented->resting;
    return dead && actor.motion.loops < 0 && actor.velocity[1] == 0 && !(actor.map.attributes & kSlopeGround) &&
           uint16_t(actor.motion.action) != kFallingDeath;
}

Part normalised(Part key) {
    if (auto* actor = std::get_if<part::Actor>(&key)) actor->rendered = false;
    return key;
}

morvek_assets::Status visit_stage_parts(const morvek_core::game::Game& game, const StagePart& visit) {
    const auto& assets = game.assets;
    const auto& models = assets.object_parts();
    if (const auto& setup = assets.trial_setup) {
        for (const uint64_t index : setup->marked) {
            if (index >= assets.placements.size()) return fail(format("Missing placed object {}", index));
            const auto& placement = assets.placements[index];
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
        const auto& rows = door ? assets.misc.hinged : assets.misc.hinged_alternate;
        if (definition >= rows.size()) return fail(format("Missing door definition {}", definition));
        const auto& row = rows[definition];
        const Matrix base{game.math.rotate_yxz({0, door ? door->yaw : gate->yaw, 0}), object.position};
        const std::array<Matrix, 2> locals = object.hinged_matrices(row, game.math);
        for (size_t leaf = 0; leaf < 2; ++leaf) {
            if (!row.models[leaf]) continue;
            const uint64_t model = *row.models[leaf];
            if (model >= models.size()) return fail(format("Missing door model {}", model));
            visit(part::Hinged{n, leaf, size_t(model)}, models[model].geometry, Matrix::compose(base, locals[leaf]));
        }
    }
    return {};
}

morvek_assets::Result<Transforms> transforms(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                                             const interpolation::Frame* frame, bool presented,
                                             const std::set<Part>& wanted) {
    Transforms result;
    if (wanted.empty()) return result;

    appearance::visit_parts_filtered(
        game, presented, models, frame, [&](const Part& key) { return wanted.contains(normalised(key)); },
        [&](const Part& key, render_mesh::Geometries, const Matrix& matrix) {
            result.insert_or_assign(normalised(key), matrix);
        });

    MORVEK_TRY(visit_stage_parts(game, [&](const Part& key, render_mesh::Geometries, const Matrix& matrix) {
        if (wanted.contains(key)) result.insert_or_assign(key, from_frame(frame, key, matrix));
    }));
    return result;
}

}  // namespace morvek_pc::visuals::blood::body
