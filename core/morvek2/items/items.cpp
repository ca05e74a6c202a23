/*
 * Keeps the live items together with the scene models and colliders they use. An insertion picks a
 * model, passes the model's floor to the record, places the model, registers a collider and
 * appends the entry; a removal drops the entry and collider but leaves the model in the scene,
 * queued for reuse. What differs from kind to kind is settled in visits over the state variant, so
 * the insertion and removal steps read the same for every kind.
 */
#include "core/morvek2/items/items.h"

#include <algorithm>
#include <type_traits>

#include "assets/codec_json.h"
#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"

namespace morvek_core::morvek2::items {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// Kinds whose record carries the floor in its flight.
template <class K>
constexpr bool kFlightFloor =
    std::is_same_v<K, projectile::Projectile> || std::is_same_v<K, arrow::Arrow> ||
    std::is_same_v<K, grenade::Grenade> || std::is_same_v<K, smoke::Smoke> || std::is_same_v<K, caltrop::Caltrop> ||
    std::is_same_v<K, rice::Rice> || std::is_same_v<K, dart::Dart> || std::is_same_v<K, sleep_bomb::SleepBomb> ||
    std::is_same_v<K, trap::Spear> || std::is_same_v<K, pickup::Pickup>;
// Kinds whose record carries a floor of its own.
template <class K>
constexpr bool kOwnFloor = std::is_same_v<K, mine::Mine> || std::is_same_v<K, powder::Powder> ||
                           std::is_same_v<K, fire::Breath> || std::is_same_v<K, resurrection::Resurrection>;

// Writes the floor a recycled model brings into the record, for the kinds
// that take it and while their condition holds.
void inherit_floor(State& state, int32_t floor) {
    std::visit(
        [floor](auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, smoke::Smoke>) {
                // Only smoke of age 0 takes the floor; a record inserted at a later age keeps the
                // one it has.
                if (k.age == 0) k.flight.floor = floor;
            } else if constexpr (std::is_same_v<K, rice::Rice>) {
                // Once the rice has marked its floor as initialized, the model's floor must not
                // overwrite it.
                if (!k.floor_initialized) k.flight.floor = floor;
            } else if constexpr (kFlightFloor<K> && !std::is_same_v<K, pickup::Pickup>) {
                // A pickup is excluded here although record_floor hands its floor back: its own
                // floor passes on to the next item, but it takes none from the item before.
                k.flight.floor = floor;
            }
        },
        state);
}

// The floor the record hands back to `free`, or none for a kind without
// one (and a marker without a floor).
std::optional<int32_t> record_floor(const State& state) {
    // An empty result makes remove fall back on the floor stored in the entry, so a freed model
    // has a floor to pass on whatever the kind.
    return std::visit(
        [](const auto& k) -> std::optional<int32_t> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (kFlightFloor<K>)
                return k.flight.floor;
            else if constexpr (kOwnFloor<K>)
                return k.floor;
            else if constexpr (std::is_same_v<K, marker::Marker>)
                return k.floor;
            else
                return std::nullopt;
        },
        state);
}

// The model's new local matrix, or none for the kinds that leave it.
std::optional<math::Matrix> placement(const State& state) {
    return std::visit(
        [](const auto& k) -> std::optional<math::Matrix> {
            using K = std::decay_t<decltype(k)>;
            // The last branch reads k.transform, so a kind added to State without that member does
            // not compile until it gets a branch of its own. An empty result means that insert
            // leaves the local matrix as the model's last user set it.
            if constexpr (std::is_same_v<K, caltrop::Caltrop> || std::is_same_v<K, dart::Dart>)
                return upright(k.flight.position);
            else if constexpr (std::is_same_v<K, gun::Gunshot> || std::is_same_v<K, powder::Powder> ||
                               std::is_same_v<K, fire::Blast> || std::is_same_v<K, marker::Marker> ||
                               std::is_same_v<K, cloud::Cloud>)
                return upright(k.position);
            else if constexpr (std::is_same_v<K, grapple::Grapple> || std::is_same_v<K, invisibility::Invisibility> ||
                               std::is_same_v<K, fire::Breath> || std::is_same_v<K, teleport::Teleport>)
                return std::nullopt;
            else
                return k.transform;
        },
        state);
}

constexpr uint16_t kStrikingObject = 0x5000;  // striking collider of an object

morvek_assets::Error invalid_table() { return fail("Invalid Morvek 2 item table"); }

}  // namespace

std::optional<Collider> collider(const State& state) {
    // Owner and keep_owner work together: a mine or pickup has no owner and does not keep one, so
    // insert clears the slot's owner, while a marker or spear leaves what the collision table
    // wrote. Flags are worked out from the record as it is at the call: smoke strikes only with a
    // nonzero age and out of water, and a cloud gets 0x5012 when its owner tests true, else
    // 0x500A.
    return std::visit(
        [](const auto& k) -> std::optional<Collider> {
            using K = std::decay_t<decltype(k)>;
            constexpr Vector3<int16_t> kCube{400, 400, 400};
            if constexpr (std::is_same_v<K, projectile::Projectile>)
                return Collider{false, k.owner, {400, 100, 400}, 0x5044};
            else if constexpr (std::is_same_v<K, arrow::Arrow>)
                return Collider{false, k.owner, {400, 200, 400}, uint16_t(k.fire_model ? 0x5049 : 0x5056)};
            else if constexpr (std::is_same_v<K, gun::Gunshot>)
                return Collider{false, k.owner, {800, 1200, 800}, 0x501D};
            else if constexpr (std::is_same_v<K, grenade::Grenade>)
                return Collider{false, k.owner, kCube, 0x5006};
            else if constexpr (std::is_same_v<K, mine::Mine>)
                return Collider{false, std::nullopt, kCube, 0x5007};
            else if constexpr (std::is_same_v<K, smoke::Smoke>)
                return Collider{false, k.owner, {40, 20, 40},
                                uint16_t(k.age != 0 && !k.flight.submerged ? 0x100A | collision::kStriking : 0x100A)};
            else if constexpr (std::is_same_v<K, caltrop::Caltrop>)
                return Collider{false, k.owner, kCube, 0x5005};
            else if constexpr (std::is_same_v<K, rice::Rice>)
                return Collider{false, k.owner, kCube, 0x500B};
            else if constexpr (std::is_same_v<K, dart::Dart>)
                return Collider{false, k.owner, kCube, 0x5008};
            else if constexpr (std::is_same_v<K, sleep_bomb::SleepBomb>)
                return Collider{false, k.owner, kCube, 0x1212};
            else if constexpr (std::is_same_v<K, powder::Powder>)
                return Collider{false, k.owner, {1500, 4000, 1500}, 0x500E};
            else if constexpr (std::is_same_v<K, fire::Blast>)
                return Collider{false, k.owner, kCube, 0x5106};
            else if constexpr (std::is_same_v<K, marker::Marker>) {
                // A marker placed on water or where no ground was found has no floor, and so
                // enters the table without a collider.
                if (!k.floor) return std::nullopt;
                return Collider{true, std::nullopt, {200, 400, 200}, 0x120C};
            } else if constexpr (std::is_same_v<K, cloud::Cloud>)
                return Collider{false, k.owner, {40, 20, 40}, uint16_t(kStrikingObject | (k.owner ? 0x12 : 0x0A))};
            else if constexpr (std::is_same_v<K, trap::Spear>)
                return Collider{true, std::nullopt, {400, 200, 400}, 0x5016};
            else if constexpr (std::is_same_v<K, pickup::Pickup>)
                return Collider{false, std::nullopt, kCube, 0x1004};
            else
                return std::nullopt;
        },
        state);
}

Result<size_t> Items::insert(State state, scene::Models& models, collision::Collision& collision,
                             std::vector<uint64_t>* evicted) {
    // A full table gives up its oldest entry.
    if (entries.size() >= kMaxEntries) {
        // Noted before the removal, which erases the entry and moves the next oldest to index 0.
        if (evicted) evicted->push_back(entries[0].model);
        // The removal puts the evicted model at the end of `free`, so the new item lands on that
        // very model and inherits its floor and slot number.
        remove(0, collision);
    }

    // The model: the last freed, else a new one.
    size_t model = 0;
    // A new model keeps this 0, and inherit_floor writes it into the record just as it would a
    // recycled floor.
    int32_t floor = 0;
    uint8_t slot = 0;
    if (!free.empty()) {
        const FreeModel reused = free.back();
        // Tested before the pop, so a model outside the scene leaves `free` as it was.
        if (reused.model >= models.size()) return invalid_table();
        free.pop_back();
        model = size_t(reused.model);
        floor = reused.floor;
        slot = reused.slot;
    } else {
        model = models.size();
        models.emplace_back();
        // This branch runs only with `free` empty and fewer than kMaxEntries entries, as an
        // eviction would have filled `free`. The number of live entries therefore serves as the
        // next ordinal, from 0 to 29: with three items live the new model gets 3.
        slot = morvek_assets::wrap::to_u8(int64_t(entries.size()));
    }
    scene::Model& node = models[model];

    // Detached.
    node.parent.reset();
    // The inherited floor.
    inherit_floor(state, floor);
    // Placed, its cached world stale.
    if (const std::optional<math::Matrix> local = placement(state))
        node.set_local(*local);
    else
        node.tick = 0;

    // The kind's collider.
    if (const std::optional<Collider> c = collider(state)) {
        // Registered before the entry is appended, so a refusal leaves no entry without its
        // collider.
        collision::Slot* registered = MORVEK_TRY(collision.insert(model));
        if (!c->keep_owner) registered->owner = c->owner;
        registered->size = c->size;
        registered->flags = c->flags;
    }

    // Appended.
    entries.push_back({model, std::move(state), floor, slot});
    return model;
}

void Items::remove(size_t index, collision::Collision& collision) {
    if (index >= entries.size()) return;
    // Moved out first, because the erase destroys the element while its model, state, floor and
    // slot are still needed below.
    const Entry entry = std::move(entries[index]);
    // Erasing in place keeps the rest in order of age, which insert relies on when it evicts index
    // 0.
    entries.erase(entries.begin() + std::ptrdiff_t(index));
    collision.remove(size_t(entry.model));
    // A floor the record changed during play goes with the model: a marker standing at 1200 frees
    // its model with 1200, while a gunshot has none and returns the floor its entry was given.
    free.push_back({entry.model, record_floor(entry.state).value_or(entry.floor), entry.slot});
}

// The pointer reaches into `entries`, so an insertion or removal can leave it dangling; fetch it
// again after either. It is null when no grapple is live.
grapple::Grapple* Items::grapple_mut() {
    for (Entry& e : entries)
        if (auto* g = std::get_if<grapple::Grapple>(&e.state)) return g;
    return nullptr;
}

Status Items::check(size_t models) const {
    if (entries.size() > kMaxEntries) return invalid_table();
    // Live and free models go into one list, so that a single sort brings any repeat side by side:
    // model 7 both live and free becomes 7, 7 and is refused.
    std::vector<uint64_t> taken;
    taken.reserve(entries.size() + free.size());
    for (const Entry& e : entries) taken.push_back(e.model);
    for (const FreeModel& f : free) taken.push_back(f.model);
    for (const uint64_t m : taken)
        if (m >= models) return invalid_table();
    std::sort(taken.begin(), taken.end());
    if (std::adjacent_find(taken.begin(), taken.end()) != taken.end()) return invalid_table();
    // Markers are tested for range alone and kept out of `taken`, since a marker's model is
    // normally that of a live entry and would count as a repeat.
    for (const std::optional<uint64_t>& m : markers)
        if (m && *m >= models) return invalid_table();
    return {};
}

void Items::report(nlohmann::ordered_json& out) const {
    namespace codec = morvek_assets::codec;
    out["item_aim"] = codec::to_json(aim);
    out["item_held"] = codec::to_json(held);
}

nlohmann::ordered_json entry_json(const Entry& entry, std::span<const scene::Model> models) {
    namespace codec = morvek_assets::codec;
    codec::Json out = codec::Json::object();
    out["slot"] = codec::to_json(entry.slot);
    out["state"] = codec::to_json(entry.state);
    out["model"] = codec::to_json(entry.model);
    // The bound is tested first, as indexing a span past its end is undefined.
    out["transform"] = entry.model < models.size() ? codec::to_json(models[size_t(entry.model)].local) : nullptr;
    return out;
}

}  // namespace morvek_core::morvek2::items
