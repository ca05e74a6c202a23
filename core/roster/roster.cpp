#include "core/roster/roster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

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

// Whether a larger sum of squares never measures shorter: `console` when
// the table root never falls as a non-negative 32-bit sum grows, `wide` when
// besides its largest value stays within the exact root that the wide
// length takes past 32 bits. The root depends only on the sum's even bit
// count n and the top bits v the table is indexed with, so one sum of each
// (n, v) pair, in increasing order, decides it.
struct Ordered {
    bool console = false;
    bool wide = false;
};

Ordered lengths_ordered(const math::Math& math) {
    int32_t last = 0;
    for (int n = 30; n >= 0; n -= 2) {
        // Below 2^8 every sum is a pair of its own; above, the low bits are dropped.
        const int32_t low = int32_t(1) << (30 - n), high = n == 0 ? INT32_MAX : (int32_t(1) << (32 - n)) - 1;
        const int32_t step = n >= 24 ? 1 : int32_t(1) << (24 - n);
        for (int64_t sum = low; sum <= high; sum += step) {
            const int32_t root = math.square_root(int32_t(sum));
            if (root < last) return {};
            last = root;
        }
    }
    constexpr int32_t kWideStart = 46340;  // the exact root of 2^31
    return {true, last <= kWideStart};
}

// The smallest sum of squares whose root reaches `limit` (1 to 2^31 - 1),
// or 2^31 when no non-negative 32-bit sum does; for ordered tables, a sum at
// or past it measures at least `limit` by either length (the wide length's
// sums past 32 bits measure at least 46,340).
uint64_t reaching_sum(const math::Math& math, int32_t limit) {
    uint64_t low = 0, high = uint64_t(1) << 31;  // root(low) < limit; high reaches it or is the end
    while (high - low > 1) {
        const uint64_t mid = low + (high - low) / 2;
        if (math.square_root(int32_t(mid)) >= limit)
            high = mid;
        else
            low = mid;
    }
    return high;
}

// How `nearest` may pass over candidates by their sum of squares.
struct Search {
    bool sums = false;   // sums order the lengths of this search
    uint64_t bound = 0;  // with `sums`, the least sum that reaches the limit
};

// What `nearest` knows of a table set is found once per set and kept per
// thread (the tables never change): whether sums order the lengths, and the
// reaching sums of the last few limits asked.
Search search_for(const math::Math& math, int32_t limit, bool wide) {
    struct Reach {
        int32_t limit = 0;  // 0: unused
        uint64_t sum = 0;
    };
    struct Seen {
        std::weak_ptr<const math::MathTables> tables;
        const math::MathTables* address = nullptr;
        Ordered ordered;
        std::array<Reach, 4> reaches{};
        size_t next = 0;
    };
    thread_local Seen seen;
    const std::shared_ptr<const math::MathTables>& tables = math.shared_tables();
    // A live set at the remembered address is the set remembered.
    if (seen.address != tables.get() || seen.tables.expired()) {
        seen = Seen{};
        seen.ordered = lengths_ordered(math);
        seen.tables = tables;
        seen.address = tables.get();
    }
    Search found;
    found.sums = wide ? seen.ordered.wide : seen.ordered.console;
    if (!found.sums) return found;
    for (const Reach& r : seen.reaches)
        if (r.limit == limit) {
            found.bound = r.sum;
            return found;
        }
    Reach& r = seen.reaches[seen.next];
    seen.next = (seen.next + 1) % seen.reaches.size();
    r = {limit, reaching_sum(math, limit)};
    found.bound = r.sum;
    return found;
}

bool in_play(const Actor& other) {
    return other.status != actor::state::State::Dead && !(other.attribute & actor::kDormant) &&
           (other.kind & 0xF0) != kUnsearchedGroup && other.health >= 0;
}

template <bool Wide>
std::optional<size_t> nearest_among(const Roster& roster, const Actor& actor, int16_t range, const math::Math& math,
                                    const Search& search) {
    // With ordered lengths a candidate whose sum of squares is no smaller
    // than the best one's, or than the least sum that reaches the limit,
    // cannot be closer or in reach, and is passed over unmeasured.
    uint64_t cut = search.sums ? search.bound : UINT64_MAX;
    std::optional<size_t> best;
    int32_t best_distance = 0;
    const size_t count = roster.slots.size(), self = actor.id;
    const int32_t x = actor.position.x, z = actor.position.z;
    const Held* const held = roster.slots.data();
    for (size_t i : roster.live) {
        if (i >= count) continue;
        const Actor* other = held[i].operator->();
        if (!other || i == self) continue;
        const int32_t dx = wrap::sub32(other->position.x, x);
        const int32_t dz = wrap::sub32(other->position.z, z);
        // The sum each length takes its root of; a negative wrapped console
        // sum has no order and is always measured.
        uint64_t sum = UINT64_MAX;
        if constexpr (Wide) {
            const uint64_t ax = uint64_t(std::abs(int64_t(dx))), az = uint64_t(std::abs(int64_t(dz)));
            sum = ax * ax + az * az;
        } else {
            const int32_t wrapped = wrap::add32(wrap::mul32(dx, dx), wrap::mul32(dz, dz));
            if (wrapped >= 0) sum = uint64_t(wrapped);
        }
        if (sum >= cut && sum != UINT64_MAX) continue;
        if (!in_play(*other)) continue;
        // Below the reaching sum both lengths are the table root of the sum.
        const int32_t d = sum < search.bound ? math.square_root(int32_t(sum)) : roster.distance(math, {dx, 0, dz});
        if (d >= range || d >= kNearestReach) continue;
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
            if (search.sums) cut = std::min(sum, search.bound);
        }
    }
    return best;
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

Result<Held> Roster::take(size_t slot) {
    if (reserved) return fail("assertion failed: self.reserved.is_none()");
    if (slot >= slots.size() || !slots[slot]) return fail("Actor no longer exists");
    reserved = slot;
    return std::move(slots[slot]);  // leaves the slot empty
}

Status Roster::restore(Held&& held) {
    if (!held) return fail("No actor to put back into the roster");
    const size_t id = held->id;
    if (reserved != id) return fail(format("Actor {} was not taken out of the roster", id));
    reserved.reset();
    // Taken out twice in one update, a retired slot is still listed once.
    if (!contains(live, id) && !contains(retired, id)) retired.push_back(id);
    slots[id] = std::move(held);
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
    // The body, then each carried weapon's model.
    if (!actor.models.empty()) MORVEK_TRY(ctx.collision.remove(ctx.scene, actor.models.front()));
    for (const auto& weapon : actor.weapons)
        if (weapon) MORVEK_TRY(ctx.collision.remove(ctx.scene, weapon->model));
    for (auto& weapon : actor.weapons) weapon.reset();
    // The last live actor takes the gap, and with it the update position.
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
    const int32_t limit = std::min<int32_t>(range, kNearestReach);
    if (limit <= 0) return std::nullopt;  // no length is negative
    const Search search = search_for(math, limit, keep_all_active);
    return keep_all_active ? nearest_among<true>(*this, actor, range, math, search)
                           : nearest_among<false>(*this, actor, range, math, search);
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
