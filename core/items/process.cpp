// The per-update behaviour of one item slot: the routine of its behaviour,
// and the steps the routines share.
#include "assets/format.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/items/pass_memo.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

using math::Vector3;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr uint8_t kIconBrightness = 128;
// Kinds 20 and up share one icon image.
constexpr uint8_t kFirstSharedIcon = 20;
constexpr uint8_t kSharedIcon = 15;

}  // namespace

// Wraps the arguments and a memo made for this one call in a Pass, then hands over to the overload
// below. The memo lives on this stack frame, so nothing kept in it reaches the next call.
Status Items::process(size_t slot, roster::Actors& actors, ai::Intelligence& intelligence, size_t player,
                      uint32_t tick, actor::Context& ctx) {
    PassMemo memo;
    Pass pass{actors, intelligence, player, tick, ctx, memo};
    return process(slot, pass);
}

// A slot past the end is an error, but a slot whose behaviour has no routine is a success with
// nothing done. The routine is read once, so a behaviour changed inside it does not start a second
// routine from this switch.
Status Items::process(size_t slot, Pass& pass) {
    if (slot >= items.size()) return slot_outside(slot);
    const std::optional<Processor> routine = items[slot].processor();
    if (!routine) return {};
    switch (*routine) {
    case Processor::Pickup: return process_pickup(slot, pass);
    case Processor::Shuriken: return process_shuriken(slot, pass);
    case Processor::Arrow: return process_arrow(slot, pass);
    case Processor::Gun: return process_gun(slot, pass);
    case Processor::SightShot: return process_sight_shot(slot, pass);
    case Processor::Medicine: return process_medicine(slot, pass);
    case Processor::Caltrops: return process_caltrops(slot, pass);
    case Processor::Grapple: return process_grapple(slot, pass);
    case Processor::Smoke: return process_smoke(slot, pass);
    case Processor::Fire: return process_fire(slot, pass);
    case Processor::Mine: return process_mine(slot, pass);
    case Processor::Poison: return process_poison(slot, pass);
    case Processor::Napalm: return process_napalm(slot, pass);
    case Processor::Breath: return process_breath(slot, pass);
    case Processor::Sleep: return process_sleep(slot, pass);
    case Processor::Flute: return process_flute(slot, pass);
    case Processor::Resurrection: return process_resurrection(slot, pass);
    case Processor::Rice: return process_rice(slot, pass);
    case Processor::Darts: return process_darts(slot, pass);
    case Processor::Speed: return process_speed(slot, pass);
    case Processor::Charm: return process_charm(slot, pass);
    case Processor::Decoy: return process_decoy(slot, pass);
    case Processor::Disguise: return process_disguise(slot, pass);
    case Processor::Dog: return process_dog(slot, pass);
    case Processor::Lightning: return process_lightning(slot, pass);
    case Processor::Teleport: return process_teleport(slot, pass);
    }
    return {};
}

// Has three outcomes: the actor, an error, or a null pointer with success. Null means the slot has
// just been disposed of, so the caller must check for it and stop working on the slot.
Result<actor::Actor*> Items::needed_actor(size_t slot, size_t id, Pass& pass) {
    if (actor::Actor* a = pass.actors.get_mut(id)) return a;
    MORVEK_TRY(dispose(slot, pass.actors, pass.ctx));
    return static_cast<actor::Actor*>(nullptr);
}

Status Items::draw_icon(size_t slot, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    const Item& item = items[slot];
    const auto k = uint8_t(item.kind);
    // The check covers icon_models; icon_sizes is read with the same index and so must have at
    // least as many entries.
    if (k >= icon_models.size()) return fail(format("Invalid item kind {}", k));
    // Kinds 0 to 19 map to images 20 to 39, so kind 3 draws image 23; kind 20 and later draw image
    // 15.
    const uint8_t image = k < kFirstSharedIcon ? uint8_t(k + 20) : kSharedIcon;
    const SpriteLook look{effects::Plain{image, 0}, icon_sizes[k], 0, kIconBrightness};
    return draw_sprite(item.model, icon_models[k], look, ctx);
}

// Puts an actor into an action, or quietly does nothing while a halt is on or the actor has no
// health left. The result of the motion change is dropped, so the status is set whether or not the
// motion changed, and the velocity is worked out after both.
Status Items::act(actor::Actor& a, uint16_t action, actor::state::State status, Pass& pass) {
    if (pass.intelligence.action_halt != ai::Halt::Off || a.health < 1) return {};
    actor::Context& ctx = pass.ctx;
    MORVEK_TRY(a.clear_attack(ctx, 3));
    const auto* definition = MORVEK_TRY(a.character(ctx.assets));
    (void)a.motion.change(int16_t(action), definition->motions, ctx.assets.registrations, ctx.assets.clips());
    a.status = status;
    return a.motion_velocity(ctx);
}

void Items::refund(actor::Actor& a, kind::Kind kind) {
    uint8_t& count = a.inventory[size_t(kind)];
    // Adding one to an unlimited count would turn the marker into another value.
    if (count != kUnlimited) ++count;
}

// Draws come in x, y, z order. Draws of 250, 30 and 199 give (-50, -170, 99): y stays negative,
// which is upward here.
Vector3<int32_t> Items::scatter(random::Random& random) {
    const int32_t x = random.next() % 200 - 100;
    const int32_t y = random.next() % 100 - 200;
    const int32_t z = random.next() % 200 - 100;
    return {x, y, z};
}

// Takes bits 4 to 7 of the kind, so 0x35 gives 3.
int32_t Items::kind_class(const actor::Actor& a) { return (a.kind >> 4) & 15; }

}  // namespace morvek_core::items
