#include "core/roster/roster.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/collision.h"
#include "core/scene.h"

namespace morvek_core::roster {

using actor::Actor;
using morvek_assets::fail;
using morvek_assets::format;
namespace wrap = morvek_assets::wrap;

namespace {

// Actors of this kind group (bits 4 to 7) are never a nearest actor.
constexpr int16_t kUnsearchedGroup = 0x90;

bool contains(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---------------------------------------------------------------------------
// Stored form

Status Roster::validate() const {
    const size_t count = slots.size();
    constexpr uint8_t kLive = 1, kRetired = 2;
    std::vector<uint8_t> listed(count, 0);
    for (size_t i : live) {
        if (i >= count) return fail(format("Roster lists slot {} of {}", i, count));
        if (listed[i] & kLive) return fail(format("Roster lists slot {} twice", i));
        listed[i] |= kLive;
    }
    for (size_t i : retired) {
        if (i >= count) return fail(format("Roster retires slot {} of {}", i, count));
        if (listed[i] & kRetired) return fail(format("Roster retires slot {} twice", i));
        if (listed[i] & kLive) return fail(format("Roster slot {} is both live and retired", i));
        if (!slots[i] && reserved != i) return fail(format("Roster retires empty slot {}", i));
        listed[i] |= kRetired;
    }
    if (reserved) {
        if (*reserved >= count) return fail(format("Roster reserves slot {} of {}", *reserved, count));
        if (slots[*reserved]) return fail(format("Reserved roster slot {} holds an actor", *reserved));
    }
    for (size_t i = 0; i < count; ++i) {
        if (slots[i]) {
            if (slots[i]->id != i) return fail(format("Roster slot {} holds actor {}", i, slots[i]->id));
            if (!listed[i]) return fail(format("Roster slot {} is listed nowhere", i));
        } else if ((listed[i] & kLive) && reserved != i) {
            return fail(format("Roster lists empty slot {}", i));
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// The update bracket

Result<Actor> Roster::take(size_t slot) {
    if (reserved) return fail("assertion failed: self.reserved.is_none()");
    if (slot >= slots.size() || !slots[slot]) return fail("Actor no longer exists");
    reserved = slot;
    // Moved once, straight into the result.
    Result<Actor> taken(std::move(*slots[slot]));
    slots[slot].reset();
    return taken;
}

Status Roster::restore(Actor&& actor) {
    if (reserved != actor.id) return fail(format("Actor {} was not taken out of the roster", actor.id));
    reserved.reset();
    // Taken out twice in one update, a retired slot is still listed once.
    if (!contains(live, actor.id) && !contains(retired, actor.id)) retired.push_back(actor.id);
    const size_t slot = actor.id;
    slots[slot] = std::move(actor);
    return {};
}

void Roster::begin_tick() {
    for (size_t i : retired) slots[i].reset();
    retired.clear();
}

// ---------------------------------------------------------------------------
// Spawning and removal

size_t Roster::free_slot() const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i] && reserved != i) return i;
    return slots.size();
}

Result<size_t> Roster::store(size_t slot, Result<Actor> made) {
    if (!made.ok()) return std::move(made).take_error();
    if (made->id != slot) return fail(format("Actor built for slot {} has id {}", slot, made->id));
    if (slot == slots.size())
        slots.push_back(std::move(made).value());
    else
        slots[slot] = std::move(made).value();
    live.push_back(slot);
    return slot;
}

Result<size_t> Roster::spawn(int16_t kind, const Vector3<int32_t>& position, int16_t yaw, actor::Context& ctx) {
    return spawn_with([&](size_t slot) { return Actor::create(slot, kind, position, yaw, ctx); });
}

Status Roster::detach(Actor& actor, actor::Context& ctx) {
    // 2. The body, then each carried weapon's model.
    if (!actor.models.empty()) MORVEK_TRY(ctx.collision.remove(ctx.scene, actor.models.front()));
    for (const auto& weapon : actor.weapons)
        if (weapon) MORVEK_TRY(ctx.collision.remove(ctx.scene, weapon->model));
    // 3.
    for (auto& weapon : actor.weapons) weapon.reset();
    // 4. The last live actor takes the gap, and with it the update position.
    const auto listed = std::find(live.begin(), live.end(), actor.id);
    if (listed != live.end()) {
        *listed = live.back();
        live.pop_back();
    }
    return {};
}

Status Roster::remove(size_t slot, actor::Context& ctx) {
    if (slot >= slots.size()) return fail(format("Missing roster slot {}", slot));
    if (!slots[slot]) return {};
    MORVEK_TRY(detach(*slots[slot], ctx));
    slots[slot].reset();
    // Emptied now, the slot is free; begin_tick must not empty its next actor.
    std::erase(retired, slot);
    return {};
}

Status Roster::remove_detached(Actor& actor, actor::Context& ctx) {
    if (reserved != actor.id) return fail(format("Actor {} was not taken out of the roster", actor.id));
    return detach(actor, ctx);
}

// ---------------------------------------------------------------------------
// Lookups and searches

const Actor* Roster::get(size_t index) const {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

Actor* Roster::get_mut(size_t index) {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

std::optional<size_t> Roster::find(int16_t value) const {
    for (size_t i : live) {
        const Actor* a = get(i);
        if (!a) continue;  // the reserved slot during an update
        if (a->script_kind ? *a->script_kind == value : a->kind == value) return i;
    }
    return std::nullopt;
}

std::optional<size_t> Roster::nearest(const Actor& actor, int16_t range, const math::Math& math) const {
    if (actor.map.height != 0) return std::nullopt;
    std::optional<size_t> best;
    int32_t best_distance = 0;
    for (size_t i : live) {
        const Actor* other = get(i);
        if (!other || i == actor.id) continue;
        if (other->status == actor::state::State::Dead || (other->attribute & actor::kDormant) ||
            (other->kind & 0xF0) == kUnsearchedGroup || other->health < 0)
            continue;
        const Vector3<int32_t> step{wrap::sub32(other->position.x, actor.position.x), 0,
                                    wrap::sub32(other->position.z, actor.position.z)};
        const int32_t d = distance(math, step);
        if (d >= range || d >= kNearestReach) continue;
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

int32_t Roster::distance(const math::Math& math, const Vector3<int32_t>& v) const {
    return keep_all_active ? math.length_wide(v) : math.length(v);
}

// ---------------------------------------------------------------------------
// The view while an actor is out

const Actor* Actors::get(size_t id) const {
    if (current && current->id == id) return current;
    return roster.get(id);
}

Actor* Actors::get_mut(size_t id) {
    if (current && current->id == id) return current;
    return roster.get_mut(id);
}

// ---------------------------------------------------------------------------
// The editor's placement

Result<Actor> Placement::build(size_t slot, actor::Context& ctx) const {
    const size_t scene_length = ctx.scene.models.size();
    Actor a = MORVEK_TRY(Actor::from_definition(slot, definition, kind, point, facing, ctx));
    a.script_kind = -1;  // no script addresses a placed actor
    a.previous = a.position;
    a.map = map;
    a.target_model = target_model;
    a.think = think;
    a.attribute |= actor::kSightOn;
    ctx.scene.models[a.root_model].set_local(a.root(ctx.math));
    if (auto shown = a.initialize_rendered(ctx.scene, ctx.math); !shown.ok()) {
        // As a failed construction does, leave no body behind.
        (void)ctx.collision.remove(ctx.scene, a.models.front());
        ctx.scene.models.resize(scene_length);
        return std::move(shown).take_error();
    }
    return a;
}

}  // namespace morvek_core::roster
