#include "core/items/disguise.h"

#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/items/items.h"
#include "core/items/puffs.h"
#include "core/items/slot_model.h"
#include "core/scene.h"

namespace morvek_core::items::disguise {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

Result<Snapshot> Snapshot::capture(const actor::Actor& actor, const scene::Scene& scene) {
    if (actor.models.size() > kParts) return fail("Disguise snapshot exceeds fifteen body parts");
    Snapshot s;
    for (size_t i = 0; i < actor.models.size(); ++i) {
        if (actor.models[i] >= scene.models.size()) return fail("Missing coordinate");
        const auto& t = scene.models[actor.models[i]].local.translation;
        s.offsets[i] = {w::to_i16(t.x), w::to_i16(t.y), w::to_i16(t.z)};
    }
    s.mesh_kind = actor.mesh_kind;
    s.root_height = actor.motion.pose.root_height;
    return s;
}

Status Snapshot::apply(actor::Actor& actor, scene::Scene& scene) const {
    if (actor.models.size() > kParts) return fail("Disguised actor exceeds fifteen body parts");
    // A stored actor may break what the look relies on: checked before
    // anything is written.
    if (actor.motion.pose.translations.size() < actor.models.size())
        return fail("Disguised actor's pose lacks a body part");
    for (const size_t model : actor.models)
        if (model >= scene.models.size()) return fail("Missing coordinate");
    actor.mesh_kind = mesh_kind;
    actor.motion.pose.root_height = root_height;
    for (size_t i = 0; i < actor.models.size(); ++i) {
        const math::Vector3<int32_t> offset{offsets[i][0], offsets[i][1], offsets[i][2]};
        actor.motion.pose.translations[i] = offset;
        scene::Model& part = scene.models[actor.models[i]];
        part.set_local({part.local.rotation, offset});
    }
    return {};
}

}  // namespace morvek_core::items::disguise

namespace morvek_core::items {

using morvek_assets::Status;

namespace {

constexpr int16_t kDisguising = 0x0F04;
// While it wears the disguise the guards start from this alert.
constexpr int32_t kCalm = -600;
// Attacks from this action on give the wearer away.
constexpr int16_t kRevealingAttack = 0x0714;

// The wearer vanishing in smoke as the look changes.
Status smoke_around(const actor::Actor& user, actor::Context& ctx) {
    const math::Vector3<int32_t> at = MORVEK_TRY(slot_model_read(ctx.scene, user.root_model))->local.translation;
    return puffs(at, kPuffRise, ctx.effects, ctx.random);
}

// The disguise holds while it lasts, the wearer keeps it selected, is not
// hurt and attacks at most lightly.
bool holds(const actor::Actor& user, int16_t remaining, kind::Kind kind) {
    using actor::state::State;
    if (remaining <= 0 || user.active_item != int16_t(kind)) return false;
    if (user.status == State::Damaged || user.status == State::Dead) return false;
    if (user.status == State::Attack) return user.motion.loops >= 0 && user.motion.action < kRevealingAttack;
    return true;
}

}  // namespace

Status Items::process_disguise(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    auto* record = items[slot].behavior.get<state::Used<state::Disguise>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record->owner, pass));
    if (!user) return {};
    switch (record->phase) {
    case state::Disguise::Phase0:
        (void)MORVEK_TRY(user->enter(ctx, uint16_t(kDisguising), 1));
        ctx.effects.sounds.emplace_back(user->position, kUseSound);
        *record = record->with_phase(state::Disguise::Phase1);
        return {};
    case state::Disguise::Phase1: {
        if (user->motion.action != kDisguising) return refund_cast(slot, pass.actors, ctx);
        if (!actor::finished(user->motion)) return {};
        const uint16_t normal = MORVEK_TRY(user->return_normal(ctx, disguise.player));
        (void)MORVEK_TRY(user->enter(ctx, normal, 1));
        MORVEK_TRY(smoke_around(*user, ctx));
        // The disguise worn so far comes off first, its wearer's look restored.
        if (disguise.active && *disguise.active != slot) MORVEK_TRY(dispose(*disguise.active, pass.actors, ctx));
        disguise.active = slot;
        *record = record->with_phase(state::Disguise::Phase2);
        return {};
    }
    case state::Disguise::Phase2: {
        // A look that cannot be put on would fail again on every update:
        // the disguise ends once, with the wearer's look untouched.
        Status put_on = disguise.snapshots ? (*disguise.snapshots)[1].apply(*user, ctx.scene)
                                           : morvek_assets::fail("Disguise snapshots missing");
        if (!put_on.ok()) {
            if (disguise.active == slot) disguise.active.reset();
            user->active_item = 0;
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return put_on;
        }
        *record = record->with_phase(state::Disguise::Phase3);
        disguise.remaining = disguise::kDuration;
        pass.intelligence.alert = kCalm;
        user->active_item = int16_t(items[slot].kind);
        return {};
    }
    case state::Disguise::Phase3:
        disguise.remaining = uint16_t(disguise.remaining - 1);
        if (holds(*user, int16_t(disguise.remaining), items[slot].kind)) return {};
        MORVEK_TRY(smoke_around(*user, ctx));
        return dispose(slot, pass.actors, ctx);
    }
    return {};
}

}  // namespace morvek_core::items
