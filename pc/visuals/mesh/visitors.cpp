/*
 * Walks the stage, the actors and the hinged objects, and hands each part's geometry and world
 * matrix to a callback, building no mesh itself. Placements marked by the trial setup are split
 * off: visit_stage skips them and visit_hinged_parts reports them, so a caller using both sees
 * each at most once. Parts whose model cannot be found are passed over silently. Many matrices are
 * temporaries or belong to a cloned actor, so a callback must copy what it wants to keep.
 */
#include "pc/visuals/mesh/visitors.h"

#include <algorithm>
#include <array>
#include <variant>

#include "core/misc/hinged.h"
#include "core/visibility.h"
#include "pc/sheathing/sheathing.h"

namespace morvek_pc::render_mesh {

namespace {

using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Math;
using morvek_core::math::Vector3;
using morvek_assets::stage::MissionAssets;
namespace part = visuals::interpolation::part;
namespace kind = morvek_assets::misc::kind;

// Slots drawn at the weapon's own matrix; slots 2 and 3 are handled separately as stowed weapons.
constexpr std::array<size_t, 3> kHeldSlots = {0, 1, 4};
constexpr uint16_t kWeaponDrawn = 0x40;
constexpr uint16_t kLeftOut = 0x80;
// A placement parked out of play by a tile mission.
constexpr int32_t kParkedHeight = 999999;

Matrix placement_matrix(const Math& math, const morvek_assets::stage::Placement& placement) {
    Matrix m;
    // Placements turn about the vertical axis only; the other two angles are zero.
    m.rotation = math.rotate_yxz({0, int16_t(placement.facing), 0});
    m.translation = {placement.position[0], placement.position[1], placement.position[2]};
    return m;
}

// A placement's object model; none for a part number the table lacks.
const morvek_assets::model::Part* object_model(const MissionAssets& assets, uint64_t number) {
    const auto& parts = assets.object_parts();
    return number < parts.size() ? &parts[number] : nullptr;
}

// Without a trial setup nothing counts as moving, and every placement belongs to the static stage.
bool moving(const MissionAssets& assets, size_t index) {
    const auto& setup = assets.trial_setup;
    return setup && std::find(setup->marked.begin(), setup->marked.end(), index) != setup->marked.end();
}

}  // namespace

void visit_stage(const Game& game, const Math& math, const StageCallback& callback) {
    visit_stage(game.assets, math, callback);
}

void visit_stage(const MissionAssets& assets, const Math& math, const StageCallback& callback) {
    for (const auto& map_part : assets.map_parts()) {
        Matrix m;
        // Map offsets are in units of ten: an offset of 120 moves the part by 1200. Map parts are
        // never rotated.
        m.translation = {int32_t(map_part.offset[0]) * 10, int32_t(map_part.offset[1]) * 10,
                         int32_t(map_part.offset[2]) * 10};
        callback(map_part.geometry, m);
    }
    const auto& placements = assets.placements;
    for (size_t i = 0; i < placements.size(); ++i) {
        // A marked placement baked into the static mesh would stay behind as a second copy when
        // the object moves.
        if (moving(assets, i)) continue;
        const auto* model = object_model(assets, placements[i].part);
        if (!model) continue;
        callback(model->geometry, placement_matrix(math, placements[i]));
    }
}

void visit_actor(const Game& game, const Actor& actor, bool presented, const PartCallback& callback) {
    const auto key = [&](size_t node, int16_t model) {
        return Part{part::Actor{actor.id, node, model, presented}};
    };

    const auto& bodies = game.assets.character_models();
    // An actor without a matching body still goes on to its weapons.
    if (const auto body = bodies.find(actor.drawn_mesh_kind); body != bodies.end()) {
        const size_t count = std::min(actor.part_matrices.size(), body->second.size());
        // The mask is tested one bit per part, so the walk ends at 32 parts, before the shift
        // could pass the mask's width. A mask of binary 101 draws parts 0 and 2. The matrix and
        // body lists may differ in length, and the shorter one limits the count.
        for (size_t k = 0; k < count && k < 32; ++k) {
            if (!((actor.render_mask >> k) & 1) || k >= actor.models.size()) continue;
            callback(key(actor.models[k], actor.drawn_mesh_kind), body->second[k].geometry, actor.part_matrices[k]);
        }
    }

    const auto& held = *game.assets.weapons.models;
    for (const size_t slot : kHeldSlots) {
        const auto& weapon = actor.weapons[slot];
        if (!weapon) continue;
        const auto model = held.find(weapon->number);
        if (model == held.end()) continue;
        callback(key(weapon->model, weapon->number), model->second, weapon->offset);
    }

    // Stowed weapons are drawn only while the drawn bit is clear and the actor has sheathing data;
    // held slots have already been reported either way.
    if ((actor.attribute & kWeaponDrawn) || !actor.sheathing) return;
    const auto& sheathed = *game.assets.weapons.grips;
    for (const size_t slot : {size_t(2), size_t(3)}) {
        const auto mount = sheathing::stowed_mount(actor, slot);
        if (!mount) continue;
        // Relies on a mount being given only for a filled slot, as the weapon is dereferenced
        // without a test of its own.
        const auto& weapon = *actor.weapons[slot];
        const auto model = sheathed.find(weapon.number);
        if (model == sheathed.end() || mount->part >= actor.part_matrices.size()) continue;
        // The mount's matrix is relative to a body part, so the stowed weapon follows that part's
        // pose.
        const Matrix matrix = Matrix::compose(actor.part_matrices[mount->part], mount->matrix);
        callback(key(weapon.model, weapon.number), model->second, matrix);
    }
}

void visit_character_parts(const Game& game, bool presented, const PartCallback& callback) {
    // The short path uses the poses and masks the game has already prepared. Any other drawing
    // step, or a presented walk, has to pose the live actors itself.
    if (!presented && game.drawing.step == morvek_core::drawing::Step::Normal) {
        for (const size_t index : game.visible_actors)
            if (const Actor* actor = game.roster.get(index)) visit_actor(game, *actor, false, callback);
        return;
    }
    for (const size_t index : game.roster.live) {
        const Actor* actor = game.roster.get(index);
        if (!actor || (actor->attribute & kLeftOut)) continue;
        // Posing writes to the actor, and the game must not change while being drawn, so a copy is
        // posed. The cost falls on every live actor not left out, at each call.
        Actor copy = actor->clone();
        if (!copy.initialize_rendered(game.scene, game.math).ok()) continue;
        // The game's own mask is discarded and rebuilt from the scene's hidden flags alone, so
        // parts it had masked for other reasons come back. A node beyond the scene's models counts
        // as hidden.
        copy.render_mask = 0;
        for (size_t i = 0; i < copy.models.size(); ++i) {
            const size_t node = copy.models[i];
            const bool hidden = node >= game.scene.models.size() ||
                                (game.scene.models[node].flags & morvek_core::visibility::option::kHidden);
            if (!hidden) copy.render_mask |= 1u << (i % 32);
        }
        visit_actor(game, copy, presented, callback);
    }
}

void visit_hinged_parts(const Game& game, const PartCallback& callback) {
    const auto& placements = game.assets.placements;
    if (const auto& setup = game.assets.trial_setup) {
        for (const uint64_t index : setup->marked) {
            // The index is tested first, since marked entries may lie past the placement table.
            // The comparison is strict: a height of exactly 999999 is still drawn, 1000000 is not.
            if (index >= placements.size() || placements[index].position[1] > kParkedHeight) continue;
            const auto* model = object_model(game.assets, placements[index].part);
            if (!model) continue;
            callback(Part{part::StageObject{size_t(index)}}, model->geometry,
                     placement_matrix(game.math, placements[index]));
        }
    }

    const auto& objects = game.misc.objects;
    for (size_t n = 0; n < objects.size(); ++n) {
        const auto& object = objects[n];
        int16_t yaw = 0;
        if (const auto* door = std::get_if<kind::HingedPrimary>(&object.kind))
            yaw = door->yaw;
        else if (const auto* gate = std::get_if<kind::HingedAlternate>(&object.kind))
            yaw = gate->yaw;
        else
            continue;
        // Reached only for the two hinged kinds; every other object has already been skipped. A
        // failed lookup drops this object and the walk goes on.
        const auto row = morvek_core::misc::hinged::row(game.assets, object.kind);
        if (!row.ok()) continue;
        const auto& hinged = **row;
        // The object's yaw and position place the whole pair; each leaf's own matrix is then
        // composed onto this base.
        const Matrix base{game.math.rotate_yxz({0, yaw, 0}), object.position};
        const std::array<Matrix, 2> locals = object.hinged_matrices(hinged, game.math);
        for (size_t leaf = 0; leaf < 2; ++leaf) {
            // A one-leaf object leaves the other model empty. The key keeps the leaf number, so
            // the two leaves stay distinct even when they share a model.
            if (!hinged.models[leaf]) continue;
            const uint64_t model_key = *hinged.models[leaf];
            const auto* model = object_model(game.assets, model_key);
            if (!model) continue;
            callback(Part{part::Hinged{n, leaf, size_t(model_key)}}, model->geometry,
                     Matrix::compose(base, locals[leaf]));
        }
    }
}

}  // namespace morvek_pc::render_mesh
