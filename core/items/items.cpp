/*
 * Runs a fixed table of item slots, where an empty behavior marks a free slot. A new item takes a
 * slot from allocate, is filled in by initialize and gets its collision body from contact. step
 * then runs each used slot in turn and parks the bodies of items far from the camera. dispose ends
 * an item: clean_up first undoes its effects on actors and camera, then the body goes and the
 * behavior is emptied. The slot's scene model stays for the next item.
 */
#include "core/items/items.h"
#include "core/items/pass_memo.h"
#include "core/items/slot_model.h"

#include <algorithm>
#include <cstdlib>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/camera/camera.h"
#include "core/collision.h"
#include "core/roster/roster.h"
#include "core/scene.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

namespace {

// A breathing owner's action while the flame still burns.
constexpr int16_t kBreathing = 0x0F04;
constexpr uint16_t kStanding = 0x0501;

// Back to standing, weapon drawn or not.
Status stand(actor::Actor& a, actor::Context& ctx) {
    (void)MORVEK_TRY(a.enter(ctx, a.attribute & actor::kWeaponDrawn ? kStanding : 0, 1));
    return {};
}

Vector3<int16_t> angles(const std::array<int16_t, 3>& r) { return {r[0], r[1], r[2]}; }

}  // namespace

morvek_assets::Error slot_outside(size_t slot) { return fail(format("Item slot {} outside the table", slot)); }

// allocate and step call this first, so the cursor and the slot loop can index the table without
// further checks.
Status Items::validate() const {
    if (items.size() != kSlots) return fail(format("Item table holds {} slots instead of 30", items.size()));
    if (cursor >= kSlots) return fail(format("Item cursor {} outside the table", cursor));
    if (disguise.active && *disguise.active >= kSlots)
        return fail(format("Worn disguise slot {} outside the table", *disguise.active));
    return {};
}

// The scene models are added once and reused by whichever item later takes the slot; initialize
// and dispose do not add or delete one. The order of the loops fixes the order in which the models
// enter the scene.
Items Items::make(scene::Scene& scene) {
    Items table;
    const auto add = [&scene] { return scene.add(0, math::Matrix::identity()); };
    for (size_t& m : table.draw_models) m = add();
    for (Item& item : table.items) item.model = add();
    for (size_t& m : table.icon_models) {
        m = add();
        scene.models[m].flags = kIconFlags;
    }
    for (size_t& m : table.napalm_models) m = add();
    table.gas_model = add();
    return table;
}

// ---------------------------------------------------------------------------
// Slots

Result<size_t> Items::allocate(roster::Actors& actors, actor::Context& ctx) {
    MORVEK_TRY(validate());
    size_t i = cursor;
    // In a table of 30 with the cursor at 5, this tries 6 to 29, then 0 to 4. If all are taken,
    // slot 4 is disposed and becomes the cursor, so the next full search ends at slot 3.
    for (size_t tries = 0; tries + 1 < kSlots; ++tries) {
        i = (i + 1) % kSlots;
        if (items[i].behavior.empty()) {
            cursor = i;
            return i;
        }
    }
    // The cursor slot itself is never tried: i is the slot before it.
    MORVEK_TRY(dispose(i, actors, ctx));
    cursor = i;
    return i;
}

// item.rotation must be set before the call, since the model is turned by it here. The model is
// looked up before anything is written, so a failed lookup leaves the slot unchanged.
Status Items::initialize(size_t slot, const state::Behavior& behavior, kind::Kind kind,
                         const Vector3<int32_t>& position, const math::Math& math, scene::Scene& scene) {
    if (slot >= items.size()) return slot_outside(slot);
    Item& item = items[slot];
    scene::Model& model = *MORVEK_TRY(slot_model(scene, item.model));
    item.behavior = behavior;
    item.kind = kind;
    // A parent left by the slot's last item would make position relative to it.
    model.parent.reset();
    model.set_local({math.rotate_yxz(angles(item.rotation)), position});
    return {};
}

// An empty slot counts as disposed already, so a second call does nothing. The behavior is emptied
// late because clean_up picks its work from it.
Status Items::dispose(size_t slot, roster::Actors& actors, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    if (items[slot].behavior.empty()) return {};
    const std::optional<std::string> reported = MORVEK_TRY(clean_up(slot, actors, ctx));
    Item& item = items[slot];
    MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
    item.behavior = {};
    // Reported only once the slot is free, so the caller sees the error but the item does not run
    // again. An error passed up by MORVEK_TRY returns earlier and leaves the slot in use.
    if (reported) return fail(*reported);
    return {};
}

// The result has three forms: nothing, a message that dispose reports after freeing the slot, or
// an error that stops the disposal.
Result<std::optional<std::string>> Items::clean_up(size_t slot, roster::Actors& actors, actor::Context& ctx) {
    using state::Used;
    Item& item = items[slot];
    const state::Behavior& b = item.behavior;
    const std::optional<size_t> owner_id = b.owner();
    // An actor the editor removed is gone: its part of the clean-up is skipped.
    actor::Actor* owner = owner_id ? actors.get_mut(*owner_id) : nullptr;
    const std::optional<std::string> none;

    if (b.get<Used<state::Poison>>()) {
        restore_poison_target(slot, *owner_id, actors);
    } else if (b.get<Used<state::Breath>>()) {
        if (owner && owner->motion.action == kBreathing) {
            if (*owner_id == item.breath.player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*owner), ctx.math));
            MORVEK_TRY(stand(*owner, ctx));
        }
    } else if (b.get<Used<state::Charm>>()) {
        if (owner) owner->active_item = 0;
    } else if (b.get<Used<state::Decoy>>()) {
        // Guards drawn to the decoy's model are turned to the recorded target, or to nothing if
        // that actor is gone. A folded decoy skips both this and the count.
        if (item.decoy.hits != decoy::kFolded) {
            const actor::Actor* target = actors.get(item.decoy.target);
            const std::optional<size_t> back = target ? std::optional(target->root_model) : std::nullopt;
            for (const size_t id : actors.roster.live) {
                actor::Actor* guard = actors.get_mut(id);
                if (guard && guard->target_model && *guard->target_model == item.model) guard->target_model = back;
            }
            decoys = uint8_t(decoys - 1);
        }
    } else if (b.get<Used<state::Disguise>>()) {
        // Only the slot that holds the worn look takes it off, so another disguise item that ends
        // leaves it in place.
        if (disguise.active != slot) return none;
        // The look is taken off whatever happens, so that the next update
        // does not fail the same way again.
        disguise.active.reset();
        if (!owner) return none;
        const auto take_off = [&]() -> Status {
            if (!disguise.snapshots) return fail("Disguise snapshots missing");
            // Index 0 is the player's own look, as stored by capture_disguises.
            return (*disguise.snapshots)[0].apply(*owner, ctx.scene);
        };
        Status undone = take_off();
        if (!undone.ok()) {
            owner->active_item = 0;
            return std::optional(undone.error());
        }
        if (owner->status == actor::state::State::Crouch) {
            const uint16_t normal = MORVEK_TRY(owner->return_normal(ctx, disguise.player));
            (void)MORVEK_TRY(owner->enter(ctx, normal, 1));
        }
        owner->active_item = 0;
    } else if (const auto* dog = b.get<Used<state::Dog>>()) {
        const auto* summoned = std::get_if<state::dog::Summoned>(&dog->phase);
        if (!summoned) return none;
        actor::Actor* animal = actors.get_mut(summoned->animal);
        if (!animal) {
            summoned_dog.reset();
            return std::optional<std::string>("Summoned dog was removed before item disposal");
        }
        scene::Model& root = *MORVEK_TRY(slot_model(ctx.scene, animal->root_model));
        if (animal->id == summoned->target) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*animal), ctx.math));
        MORVEK_TRY(stand(*animal, ctx));
        // The animal is parked, not removed from the roster. Its position is written before root
        // is asked for, so that the model is placed from the parked actor.
        animal->attribute |= actor::kDormant;
        animal->position = {kParkedDog, kParkedDog, kParkedDog};
        root.set_local(animal->root(ctx.math));
    } else if (b.get<state::behavior::Shuriken>() || b.get<state::behavior::Darts>()) {
        item.trail.reset();
    } else if (b.get<state::behavior::SightShot>()) {
        if (owner) owner->aiming = false;
    }
    return none;
}

void Items::begin_tick() {
    drawings.clear();
    models.clear();
    bow_models.clear();
    trails.clear();
    sprites.clear();
}

Status Items::step(actor::Context& ctx, roster::Roster& roster, ai::Intelligence& intelligence, size_t player,
                   uint32_t tick) {
    MORVEK_TRY(validate());
    // Bodies far from the camera leave the collision set, near ones return.
    if (tick % kParkInterval == 0) {
        for (Item& item : items) {
            if (item.behavior.empty()) continue;
            scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
            const Vector3<int32_t>& at = model.local.translation;
            const Vector3<int32_t>& eye = ctx.camera.position;
            // Widened to 64 bits because the difference of two 32-bit coordinates can overflow.
            // One far axis is enough, so the near zone is a cube around the camera.
            const bool far = std::llabs(int64_t(at.x) - eye.x) >= kParkDistance ||
                             std::llabs(int64_t(at.y) - eye.y) >= kParkDistance ||
                             std::llabs(int64_t(at.z) - eye.z) >= kParkDistance;
            if (far) {
                // A model with a parent holds a translation relative to that parent, which cannot
                // be compared with the camera, so it is not parked.
                if (!item.collision.paused && !model.parent) {
                    item.collision.paused = true;
                    MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
                }
            } else if (item.collision.paused && item.collision.size != 0) {
                MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
                const size_t body = MORVEK_TRY(ctx.collision.insert(ctx.scene, item.model));
                collision::Slot& s = ctx.collision.slots[body];
                // The body is rebuilt from item.collision, so a size or offset changed only on the
                // collision slot is lost when the item comes back.
                s.extent = {item.collision.size, item.collision.size, item.collision.size};
                s.offset[1] = item.collision.offset_y;
                s.kind = item.collision.class_;
                item.collision.paused = false;
            }
        }
    }
    roster::Actors actors{roster};
    PassMemo memo;
    Pass pass{actors, intelligence, player, tick, ctx, memo};
    // Slots run in ascending order. An item that slot 5 puts into slot 9 runs in this same pass,
    // one put into slot 3 waits for the next step, and an error ends the pass.
    for (size_t slot = 0; slot < kSlots; ++slot) {
        // A free slot has no routine: it is passed without the call. The
        // table's size was checked above, and no routine changes it.
        if (items[slot].behavior.empty()) continue;
        MORVEK_TRY(process(slot, pass));
    }
    return {};
}

// ---------------------------------------------------------------------------
// Collision bodies

Status Items::contact(size_t slot, int16_t size, int16_t class_, scene::Scene& scene,
                      collision::Collision& collision) {
    if (slot >= items.size()) return slot_outside(slot);
    Item& item = items[slot];
    MORVEK_TRY(collision.remove(scene, item.model));
    const size_t body = MORVEK_TRY(collision.insert(scene, item.model));
    collision::Slot& s = collision.slots[body];
    s.extent = {size, size, size};
    s.kind = class_;
    item.collision = {class_, false, size, 0};
    return {};
}

Status Items::update_coordinate(size_t slot, const math::Math& math, scene::Scene& scene, PassMemo* memo) {
    if (slot >= items.size()) return slot_outside(slot);
    orient(*MORVEK_TRY(slot_model(scene, items[slot].model)), items[slot].rotation, math, memo);
    return {};
}

std::optional<size_t> Items::item_for_contact(const scene::Scene& scene, size_t collision) const {
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t m = items[i].model;
        if (m < scene.models.size() && scene.models[m].slot == collision) return i;
    }
    return std::nullopt;
}

// A contact that belongs to no item also gives Grapple; item_for_contact tells the two apart.
kind::Kind Items::kind_for_contact(const scene::Scene& scene, size_t collision) const {
    const std::optional<size_t> slot = item_for_contact(scene, collision);
    return slot ? items[*slot].kind : kind::Kind::Grapple;
}

// ---------------------------------------------------------------------------
// Records of single kinds

void Items::restore_poison_target(size_t slot, size_t owner, roster::Actors& actors) {
    if (slot >= items.size()) return;
    poison::Poison& poison = items[slot].poison;
    if (!poison.target) return;
    const size_t target = *poison.target;
    // Cleared before the checks below, so a second call for the same target finds nothing to
    // restore.
    poison.target.reset();
    const auto& live = actors.roster.live;
    if (std::find(live.begin(), live.end(), target) == live.end()) return;
    if (!poison.idle) return;
    actor::Actor* lured = actors.get_mut(target);
    if (!lured) return;
    // A guard whose owner is gone still gets its own program back, with no
    // one to follow.
    const actor::Actor* by = actors.get(owner);
    const std::optional<size_t> root = by ? std::optional(by->root_model) : std::nullopt;
    lured->think.idle = *poison.idle;
    lured->target_model = root;
}

// scale is in 4.12: 4096 keeps the size, and 2048 turns an entry of 4096 into 2048. At a scale of
// 32768 an entry of 4096 no longer fits 16 bits.
math::Rotation Items::decoy(const math::Rotation& rotation, int32_t scale) {
    math::Rotation out;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out[r][c] = w::to_i16(w::mul32(rotation[r][c], scale) >> 12);
    return out;
}

Status Items::capture_disguises(const actor::Actor& player, const actor::Actor& model, scene::Scene& scene) {
    const disguise::Snapshot own = MORVEK_TRY(disguise::Snapshot::capture(player, scene));
    const disguise::Snapshot lent = MORVEK_TRY(disguise::Snapshot::capture(model, scene));
    // Both captures succeed before anything is stored, so a failure keeps the old pair. Capture
    // before the lent look is put on, or `own` would hold the disguise.
    disguise.snapshots = {own, lent};
    disguise.player = player.id;
    return {};
}

}  // namespace morvek_core::items
