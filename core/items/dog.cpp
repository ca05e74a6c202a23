// The summoned dog: the thrown item rolls a short while, then brings the
// stage's animal out where it landed; for a minute the animal attacks the
// nearest actor or follows its owner, and then vanishes in smoke, dropping
// what it carries. Parking the animal again is the disposal's clean-up.
#include <algorithm>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/puffs.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

namespace {

constexpr int16_t kAnimal = kAnimalKind;
// Updates the thrown item rolls before it summons, and between retries.
constexpr uint16_t kRollUpdates = 15;
constexpr uint16_t kOutUpdates = 1800;
constexpr uint32_t kDecideInterval = 15;
constexpr int16_t kSearchReach = 10000;
// The floor is looked for from this far above the landing point, and must
// lie within kFloorReach below it.
constexpr int32_t kFloorRise = 2000;
constexpr int32_t kFloorReach = 500;
constexpr uint16_t kAttack = 0x080E;
constexpr uint16_t kFollow = 0x080F;
// Idle Follow, notice Contact, combat Chase, search Pursue.
constexpr uint16_t kHunting = 0x5449;
constexpr uint16_t kNoProgram = 0;
constexpr uint16_t kModeBits = 0x0003;

bool live(const roster::Roster& roster, size_t id) {
    return std::find(roster.live.begin(), roster.live.end(), id) != roster.live.end();
}

// The animal appearing or vanishing: smoke and its sound.
Status vanish(const Vector3<int32_t>& at, actor::Context& ctx) {
    MORVEK_TRY(puffs(at, kPuffRise, ctx.effects, ctx.random));
    ctx.effects.sounds.emplace_back(at, kPuffSound);
    return {};
}

}  // namespace

Status Items::process_dog(size_t slot, Pass& pass) {
    using actor::state::State;
    actor::Context& ctx = pass.ctx;
    const auto& record = *items[slot].behavior.get<state::Used<state::Dog>>();
    const size_t owner = record.owner;
    if (!MORVEK_TRY(needed_actor(slot, owner, pass))) return {};
    const state::Dog phase = record.phase;
    Item& item = items[slot];

    if (const auto* thrown = std::get_if<state::dog::Thrown>(&phase)) {
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        Vector3<int32_t> p = model.local.translation;
        MORVEK_TRY(item.rolling.step(p, ctx));
        model.set_local({model.local.rotation, p});
        if (item.rolling.status == rolling::Status::Splash) return dispose(slot, pass.actors, ctx);
        if (item.rolling.status == rolling::Status::Rest) {
            // It came to rest too soon: it lies there as an item.
            const kind::Kind k = item.kind;
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return stay(k, p, pass.actors, ctx);
        }
        const auto count = uint16_t(thrown->count - 1);
        const state::Dog next = int16_t(count) <= 0 ? state::Dog{state::dog::Landed{thrown->target}}
                                                     : state::Dog{state::dog::Thrown{count, thrown->target}};
        item.behavior.value = state::Used<state::Dog>{owner, next};
        MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
        return draw_icon(slot, ctx);
    }

    if (const auto* landed = std::get_if<state::dog::Landed>(&phase)) {
        // The animal of the stage setup, or one made now.
        size_t animal = 0;
        if (summoned_dog && live(pass.actors.roster, *summoned_dog) && pass.actors.get(*summoned_dog) &&
            pass.actors.roster.find(kAnimal)) {
            animal = *summoned_dog;
        } else {
            const Vector3<int32_t> aside{kParkedDog, kParkedDog, kParkedDog};
            auto made = pass.actors.roster.spawn(kAnimal, aside, 0, ctx);
            if (!made.ok()) {
                // Retried, it would fail the same way on every update.
                MORVEK_TRY(dispose(slot, pass.actors, ctx));
                return std::move(made).take_error();
            }
            animal = *made;
            pass.actors.get_mut(animal)->attribute |= actor::kDormant;
            summoned_dog = animal;
        }
        // A spawn may have moved the roster's actors: looked up from here on.
        actor::Actor& a = *pass.actors.get_mut(animal);
        const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
        const Vector3<int32_t> probe{p.x, w::sub32(p.y, kFloorRise), p.z};
        const terrain::Probe floor = MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, probe, kFloorReach, 0));
        const int32_t h = floor.level;
        // No floor near enough, or the animal is out already: try again later.
        if (h < w::sub32(p.y, kFloorReach) || !(a.attribute & actor::kDormant)) {
            item.behavior.value = state::Used<state::Dog>{owner, state::dog::Thrown{kRollUpdates, landed->target}};
            return {};
        }
        const actor::Actor& by = *pass.actors.get(owner);
        const Vector3<int32_t> q{p.x, std::min(h, p.y), p.z};
        MORVEK_TRY(vanish(q, ctx));
        a.status = State::Normal;
        a.health = a.max_health;
        a.position = q;
        a.rotation = by.rotation;
        scene::Model& root = *MORVEK_TRY(slot_model(ctx.scene, a.root_model));
        root.set_local({root.local.rotation, q});
        MORVEK_TRY(a.equip(ctx, false));
        (void)MORVEK_TRY(a.enter(ctx, kFollow, 1));
        a.attribute = 0;
        a.target_model = by.root_model;
        a.motion.count = 0;
        MORVEK_TRY(a.play_pose(ctx));
        // An animal that died before lost its slot: flagged without one, its
        // next update would look for the box.
        scene::Model& body = *MORVEK_TRY(slot_model(ctx.scene, MORVEK_TRY(a.part(0))));
        if (body.slot) body.flags |= scene::kHasSlot;
        a.hide_body(ctx.scene, false);
        a.velocity[1] = 0;
        item.behavior.value = state::Used<state::Dog>{owner, state::dog::Summoned{animal, kOutUpdates, landed->target}};
        return {};
    }

    const auto& out = std::get<state::dog::Summoned>(phase);
    const auto n = uint16_t(out.remaining - 1);
    // An animal that left play is parked by the disposal, and vanishes
    // below from where it was parked. One removed from the roster fails the
    // disposal, which frees the slot: nothing of it is left to read.
    actor::Actor* a = pass.actors.get_mut(out.animal);
    if (a && live(pass.actors.roster, out.animal))
        item.behavior.value = state::Used<state::Dog>{owner, state::dog::Summoned{out.animal, n, out.target}};
    else
        MORVEK_TRY(dispose(slot, pass.actors, ctx));
    if (!a) return {};
    if (int16_t(n) <= 0 || a->health <= 0 || (a->attribute & actor::kDormant)) {
        const Vector3<int32_t> at = MORVEK_TRY(slot_model_read(ctx.scene, a->root_model))->local.translation;
        MORVEK_TRY(vanish(at, ctx));
        MORVEK_TRY(spill_inventory(out.animal, pass.actors, ctx));
        return dispose(slot, pass.actors, ctx);
    }
    if (pass.tick % kDecideInterval != 0 || a->status == State::Attack || a->status == State::Transition ||
        a->status == State::Damaged)
        return {};
    actor::Actor& by = *pass.actors.get_mut(owner);
    // The owner is no prey: hidden from the search while it runs.
    const uint16_t kept = by.attribute;
    by.attribute = actor::kDormant;
    const std::optional<size_t> found = pass.actors.roster.nearest(*a, kSearchReach, ctx.math);
    by.attribute = kept;
    if (const actor::Actor* v = found ? pass.actors.get(*found) : nullptr) {
        if (a->target_model == v->root_model) return {};
        MORVEK_TRY(a->setup_think(kHunting));
        a->target_model = v->root_model;
        a->attribute |= actor::kCombatMode;
        MORVEK_TRY(a->equip(ctx, true));
        (void)MORVEK_TRY(a->enter(ctx, kAttack, 1));
        return {};
    }
    if (a->target_model == item.model) return {};
    MORVEK_TRY(a->equip(ctx, false));
    (void)MORVEK_TRY(a->enter(ctx, kFollow, 1));
    a->attribute &= uint16_t(~kModeBits);
    MORVEK_TRY(a->setup_think(kNoProgram));
    a->target_model = by.root_model;
    return {};
}

}  // namespace morvek_core::items
