// The second game's table of dynamic colliders: every actor body, weapon,
// item, active environment object and scenery flame owns one slot, an
// axis-aligned box whose centre follows a scene node. Once per frame, at
// the end of the world step, `compute` retires removed slots, places every
// box at its node and records each overlapping pair in both contact lists;
// the next frame's logic reads them. Slots are keyed by scene model index
// and their indices hold only between two computes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/wrap.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::scene {
class Scene;
}

namespace morvek_core::morvek2::collision {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Vector3;

// A table that may not grow refuses a 65th live slot.
inline constexpr size_t kSlots = 64;

// Flag bits this table reads; the registering code owns the rest.
inline constexpr uint16_t kRemoved = 0x0400;
inline constexpr uint16_t kFrozen = 0x8000;
inline constexpr uint16_t kBody = 0x2000;
inline constexpr uint16_t kStriking = 0x4000;

struct Slot {
    size_t model = 0;               // the scene node carrying the box; the slot's key
    std::optional<size_t> owner;    // the actor it belongs to or that launched it
    Vector3<int32_t> position{};    // box centre in the world, written by compute
    Vector3<int16_t> offset{};      // box centre in the model's frame
    Vector3<int16_t> size{};        // half-extents
    uint16_t flags = 0;
    bool multi_target = false;      // may strike several targets; only then `hit_targets`
    std::vector<size_t> hit_targets;  // models already struck, each once
    std::vector<size_t> contacts;   // slots overlapping at the last compute, ascending

    MORVEK_FIELDS(model, owner, position, offset, size, flags, multi_target, hit_targets, contacts)
    bool operator==(const Slot&) const = default;

    bool live() const { return (flags & kRemoved) == 0; }
};

// Another slot as seen from one: its index and where it lies relative to
// this one, each axis wrapped to 16 bits.
struct Contact {
    size_t slot = 0;
    Vector3<int16_t> delta{};

    bool operator==(const Contact&) const = default;
};

class Collision;

// The contacts of one slot, made as they are read.
class Contacts {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Contact;
        using difference_type = std::ptrdiff_t;
        using pointer = const Contact*;
        using reference = const Contact&;

        iterator() = default;
        iterator(const Collision* table, size_t model, const size_t* at, const size_t* end)
            : table_(table), model_(model), at_(at), end_(end) {
            settle();
        }
        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        iterator& operator++() {
            ++at_;
            settle();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        void settle();

        const Collision* table_ = nullptr;
        size_t model_ = 0;
        const size_t* at_ = nullptr;
        const size_t* end_ = nullptr;
        Contact current_;
    };

    Contacts() = default;
    Contacts(const Collision* table, size_t model, std::span<const size_t> indices)
        : table_(table), model_(model), indices_(indices) {}
    iterator begin() const { return {table_, model_, indices_.data(), indices_.data() + indices_.size()}; }
    iterator end() const {
        const size_t* last = indices_.data() + indices_.size();
        return {table_, model_, last, last};
    }
    bool empty() const { return begin() == end(); }
    size_t count() const { return size_t(std::distance(begin(), end())); }

private:
    const Collision* table_ = nullptr;
    size_t model_ = 0;
    std::span<const size_t> indices_;
};

// A model's world transform, or the scene's message.
using WorldLookup = std::function<Result<math::Matrix>(size_t model)>;

class Collision {
public:
    // What the plain-index lookups answer for no slot.
    static constexpr size_t kNoSlot = ~size_t(0);

    std::vector<Slot> slots;  // the first `count` are live; the rest are retired leftovers
    size_t count = 0;
    bool growable = false;    // doubles when full instead of refusing a 65th live slot

    MORVEK_FIELDS(slots, count, growable)
    // The table's state; what it remembers of its last scan is not part of it.
    bool operator==(const Collision& other) const {
        return slots == other.slots && count == other.count && growable == other.growable;
    }

    // 64 default slots, none live, not growable.
    Collision();

    // The model's live slot, or a fresh one appended for it; "No free Morvek
    // 2 collision slot" with exactly 64 live slots while not growable, even
    // for a model that has one.
    Result<Slot*> insert(size_t model);
    // Marks the model's live slot removed; compute takes it away.
    void remove(size_t model);
    Slot* get_mut(size_t model);
    const Slot* get(size_t model) const;
    std::optional<size_t> index(size_t model) const {
        const size_t k = slot_of(model);
        return k == kNoSlot ? std::nullopt : std::optional<size_t>(k);
    }
    // `index` as a plain index, kNoSlot for none. Asked many times an
    // update: an optional returned from several paths is put together in
    // memory and read back whole, which stalls every caller.
    size_t slot_of(size_t model) const;
    // The live prefix.
    std::span<const Slot> live() const { return {slots.data(), count}; }

    // The first live slot that strikes (the striking bit without the removed
    // bit), or none. A "none" is remembered until the table next hands out a
    // slot to change (`insert`, `get_mut`, `remove`): the code that changes a
    // slot through `slots` directly only freezes, burns, removes or stops it
    // striking, and a compute only drops removed slots.
    std::optional<size_t> first_striking() {
        const size_t k = first_striking_index();
        return k == kNoSlot ? std::nullopt : std::optional<size_t>(k);
    }
    // `first_striking` as an index, kNoSlot for none. Asked about 140 times
    // an update and nearly always remembered: the answer is made where it
    // is read.
    size_t first_striking_index() {
        if (none_striking_) return kNoSlot;
        return scan_striking();
    }

    // The other slot relative to the model's; none without a live slot, for
    // an index outside `slots` or while the model's slot touches nothing. It
    // does not ask whether the two touch.
    std::optional<Contact> contact(size_t model, size_t other) const;
    // `contact` for the slot at `own`, found by the caller: the other slot
    // relative to it, without looking the model up again.
    Contact contact_of(size_t own, size_t other) const;
    // What the model's slot touched at the last compute, in stored order.
    Contacts contacts(size_t model) const;

    // Compaction, placement and the pair test; the first failure of the
    // lookup is returned with the slots before it placed and the rest as
    // they were.
    Status compute(const WorldLookup& world);
    // `compute` with each model's frame as Scene::world() gives it, read
    // where the scene keeps it.
    Status compute(scene::Scene& scene);

    // Every entry, retired ones too, against the scene and the actors of a
    // loaded state: "Invalid Morvek 2 collision references".
    Status validate_references(size_t models, size_t actors) const;
    // A decoded table keeps `count` within `slots`; read in place, it
    // forgets what its former slots answered.
    Status validate() const;

private:
    size_t scan_striking();
    template <class Place>
    Status compute_with(Place&& place);

    // A scan found no live slot striking since the last change.
    mutable bool none_striking_ = false;
    // For `index`, every slot by its model: `first_[m]` the lowest slot
    // holding model m (or kNone), `next_[i]` the next higher slot holding
    // slot i's model. Only `insert` and `compute` write a slot's model; both
    // drop the lists, as `validate` does (after a read wrote the slots), and
    // the next lookup remakes them.
    static constexpr uint32_t kNone = ~uint32_t(0);
    mutable std::vector<uint32_t> first_;
    mutable std::vector<uint32_t> next_;
    mutable bool by_model_ = false;
    void index_by_model() const;
};
MORVEK_CODEC_COMPILED(Collision)

// The cover test's cache, which the AI system keeps with its own state:
// whether a cover-class collider (an environment object without the frozen,
// 0x0200 or 0x0040 bits) stands near a point, rescanned only every 64th
// frame, so between scans the enemy sight code reads the answer it cached
// even after the colliders moved.
struct Cover {
    std::optional<size_t> excluded;  // slot the query ignores
    std::optional<size_t> cached;    // the cover slot of the last full scan, or none

    MORVEK_FIELDS(excluded, cached)
    bool operator==(const Cover&) const = default;

    static constexpr uint16_t kClassMask = 0x9240;
    static constexpr uint16_t kCoverClass = 0x1000;
    static constexpr uint32_t kRescanMask = 63;
    static constexpr int32_t kReach = 2000;  // exclusive, per axis

    // The first live slot of the collider table (its `slots`, the first
    // `count` live) within reach of `point` on every axis, scanned when
    // `frame` is a multiple of 64 and stored in `cached`; otherwise the
    // cached answer.
    template <class Table>
    std::optional<size_t> check(const Table& table, const math::Vector3<int32_t>& point, uint32_t frame) {
        if ((frame & kRescanMask) != 0) return cached;
        auto near = [](int32_t a, int32_t b) {
            const int32_t d = morvek_assets::wrap::sub32(a, b);
            return d > -kReach && d < kReach;
        };
        cached.reset();
        for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
            const auto& slot = table.slots[i];
            if (excluded == i || (slot.flags & kClassMask) != kCoverClass) continue;
            if (near(slot.position.x, point.x) && near(slot.position.z, point.z) &&
                near(slot.position.y, point.y)) {
                cached = i;
                break;
            }
        }
        return cached;
    }
};

}  // namespace morvek_core::morvek2::collision
