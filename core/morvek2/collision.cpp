#include "core/morvek2/collision.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "assets/wrap.h"
#include "core/scene_world.h"

namespace morvek_core::morvek2::collision {

using morvek_assets::fail;
using morvek_assets::wrap::add32;
using morvek_assets::wrap::mul64;
using morvek_assets::wrap::sar64;
using morvek_assets::wrap::sub32;
using morvek_assets::wrap::to_i16;
using morvek_assets::wrap::to_i32;

namespace {

constexpr const char* kInvalidReferences = "Invalid Morvek 2 collision references";

int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// |a - b| ≤ ra + rb with the difference wrapped to 32 bits and the sizes
// summed as 32-bit values.
bool within(int32_t a, int32_t b, int16_t ra, int16_t rb) {
    return magnitude(sub32(a, b)) <= int64_t(add32(ra, rb));
}

int32_t place(int32_t translation, const std::array<int16_t, 3>& row, const Vector3<int16_t>& offset) {
    const int64_t sum = mul64(row[0], offset.x) + mul64(row[1], offset.y) + mul64(row[2], offset.z);
    return add32(translation, to_i32(sar64(sum, 12)));
}

// The box centre of a slot whose model has the frame `m`.
Vector3<int32_t> placed(const math::Matrix& m, const Vector3<int16_t>& offset) {
    return {place(m.translation.x, m.rotation[0], offset), place(m.translation.y, m.rotation[1], offset),
            place(m.translation.z, m.rotation[2], offset)};
}

// A placed slot as the pair test reads it.
struct Box {
    Vector3<int32_t> position;
    Vector3<int16_t> size;
    bool owned;
    size_t owner;
};

bool touching(const Box& a, const Box& b) {
    if (a.owned && b.owned && a.owner == b.owner) return false;
    return within(a.position.y, b.position.y, a.size.y, b.size.y) &&
           within(a.position.x, b.position.x, a.size.x, b.size.x) &&
           within(a.position.z, b.position.z, a.size.z, b.size.z);
}

// Every touching pair (i < j) in ascending order, which gives each slot its
// contacts ascending. Boxes far from the 32-bit wrap with sizes of no sign
// are swept along x, skipping pairs whose x ranges are apart; any other
// table tests every pair. A swept pair is first tested on its z ranges where
// those are as safe (guards in a grid share columns: nearly every pair the
// sweep meets is apart on z). `order` keeps its sorted boxes for the next
// pass, whose boxes have mostly kept their places.
void touching_pairs(const std::vector<Box>& boxes, std::vector<std::pair<size_t, size_t>>& pairs,
                    std::vector<uint64_t>& order, std::vector<std::array<int32_t, 3>>& ranges) {
    pairs.clear();
    constexpr int32_t kSafe = int32_t(1) << 30;
    const auto safe = [](int32_t p, int16_t s) { return s >= 0 && p > -kSafe && p < kSafe; };
    bool sweep = boxes.size() <= UINT32_MAX;
    bool apart_on_z = true;
    for (const Box& b : boxes) {
        sweep = sweep && safe(b.position.x, b.size.x);
        apart_on_z = apart_on_z && safe(b.position.z, b.size.z);
    }
    if (!sweep) {
        order.clear();
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (touching(boxes[i], boxes[j])) pairs.emplace_back(i, j);
        return;
    }
    // Without a wrap, two ranges [p - s, p + s] that do not meet are boxes
    // that do not touch. Each box is sorted as one number, its range's low
    // end (made positive) above its index: by low end, ties by index,
    // without going back to the boxes for every comparison.
    constexpr int64_t kBias = int64_t(1) << 31;
    const auto low = [&](size_t i) { return int64_t(boxes[i].position.x) - boxes[i].size.x; };
    const auto key = [&](size_t i) { return uint64_t(low(i) + kBias) << 32 | i; };
    const auto low_of = [](uint64_t key) { return int64_t(key >> 32) - kBias; };
    const auto index_of = [](uint64_t key) { return size_t(key & UINT32_MAX); };
    // The x range's high end and the z range, by box; safe ranges fit 32 bits.
    ranges.resize(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        ranges[i] = {b.position.x + b.size.x, apart_on_z ? b.position.z - b.size.z : 0,
                     apart_on_z ? b.position.z + b.size.z : 0};
    }
    // The keys are distinct, so any sort gives one order: the last pass's,
    // its keys renewed, is finished by insertion while few boxes moved past
    // others, and sorted afresh otherwise.
    bool sorted = false;
    if (order.size() == boxes.size()) {
        for (uint64_t& k : order) k = key(index_of(k));
        size_t moves = 0;
        const size_t budget = 4 * order.size();
        for (size_t k = 1; k < order.size() && moves <= budget; ++k) {
            const uint64_t v = order[k];
            size_t m = k;
            for (; m > 0 && order[m - 1] > v && moves <= budget; --m, ++moves) order[m] = order[m - 1];
            order[m] = v;
        }
        sorted = moves <= budget;
    }
    if (!sorted) {
        order.resize(boxes.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = key(i);
        std::sort(order.begin(), order.end());
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t a = index_of(order[k]);
        const auto [end, z_low, z_high] = ranges[a];
        for (size_t m = k + 1; m < order.size() && low_of(order[m]) <= end; ++m) {
            const size_t b = index_of(order[m]);
            if (ranges[b][1] > z_high || z_low > ranges[b][2]) continue;
            if (touching(boxes[a], boxes[b])) pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(pairs.begin(), pairs.end());
}

// The collision pass's lists, kept from one pass to the next: it runs every
// update.
struct Scratch {
    std::vector<size_t> placed;
    std::vector<Box> boxes;
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<uint64_t> order;
    std::vector<std::array<int32_t, 3>> ranges;
};

// The first of the first `n` slots that strikes, or Collision::kNoSlot.
size_t find_striking(const Slot* s, size_t n) {
    static_assert(kStriking == kRemoved << 4);
    // Shifted onto the striking bit, the removed bit masks it out; eight
    // slots at a time, with one branch.
    const auto strikes = [s](size_t k) {
        const uint32_t f = s[k].flags;
        return f & ~(f << 4);
    };
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const uint32_t any = strikes(k) | strikes(k + 1) | strikes(k + 2) | strikes(k + 3) | strikes(k + 4) |
                             strikes(k + 5) | strikes(k + 6) | strikes(k + 7);
        if ((any & kStriking) == 0) continue;
        for (size_t j = k; j < k + 8; ++j)
            if (strikes(j) & kStriking) return j;
    }
    for (; k < n; ++k)
        if (strikes(k) & kStriking) return k;
    return Collision::kNoSlot;
}

}  // namespace

void Contacts::iterator::settle() {
    for (; at_ != end_; ++at_) {
        if (const auto found = table_->contact(model_, *at_)) {
            current_ = *found;
            return;
        }
    }
}

Collision::Collision() : slots(kSlots) {}

Result<Slot*> Collision::insert(size_t model) {
    none_striking_ = false;
    if (count == kSlots && !growable) return fail("No free Morvek 2 collision slot");
    if (Slot* found = get_mut(model)) return found;
    if (count == slots.size()) slots.resize(2 * std::max(count, kSlots));
    by_model_ = false;
    Slot& fresh = slots[count++];
    fresh = Slot{};
    fresh.model = model;
    return &fresh;
}

void Collision::remove(size_t model) {
    if (Slot* slot = get_mut(model)) slot->flags |= kRemoved;
}

void Collision::index_by_model() const {
    // Models are scene node numbers; a table whose numbers reach past what
    // a scene holds, or slots past 32 bits, is looked up by scanning.
    constexpr size_t kMostModels = size_t(1) << 20;
    size_t models = 0;
    for (const Slot& slot : slots) models = std::max(models, std::min(slot.model, kMostModels) + 1);
    if (models > kMostModels || slots.size() >= kNone) {
        first_.clear();
        next_.clear();
        by_model_ = true;
        return;
    }
    first_.assign(models, kNone);
    next_.assign(slots.size(), kNone);
    for (size_t i = slots.size(); i-- > 0;) {
        next_[i] = first_[slots[i].model];
        first_[slots[i].model] = uint32_t(i);
    }
    by_model_ = true;
}

size_t Collision::slot_of(size_t model) const {
    // Looked up many times an update over large, scattered slots: the slots
    // holding the model, lowest first, and the first of them live.
    if (!by_model_) index_by_model();
    const size_t n = std::min(count, slots.size());
    if (next_.size() == slots.size()) {
        if (model >= first_.size()) return kNoSlot;
        for (uint32_t i = first_[model]; i != kNone && i < n; i = next_[i])
            if (slots[i].live()) return i;
        return kNoSlot;
    }
    for (size_t i = 0; i < n; ++i)
        if (slots[i].model == model && slots[i].live()) return i;
    return kNoSlot;
}

Slot* Collision::get_mut(size_t model) {
    none_striking_ = false;
    const size_t i = slot_of(model);
    return i == kNoSlot ? nullptr : &slots[i];
}

size_t Collision::scan_striking() {
    const size_t k = find_striking(slots.data(), std::min(count, slots.size()));
    if (k == kNoSlot) none_striking_ = true;
    return k;
}

const Slot* Collision::get(size_t model) const {
    const size_t i = slot_of(model);
    return i == kNoSlot ? nullptr : &slots[i];
}

std::optional<Contact> Collision::contact(size_t model, size_t other) const {
    const Slot* own = get(model);
    if (own == nullptr || other >= slots.size() || own->contacts.empty()) return std::nullopt;
    return contact_of(size_t(own - slots.data()), other);
}

Contact Collision::contact_of(size_t own, size_t other) const {
    const auto& p = slots[other].position;
    const auto& q = slots[own].position;
    return Contact{other, {to_i16(sub32(p.x, q.x)), to_i16(sub32(p.y, q.y)), to_i16(sub32(p.z, q.z))}};
}

Contacts Collision::contacts(size_t model) const {
    const Slot* own = get(model);
    if (own == nullptr) return {};
    return {this, model, own->contacts};
}

template <class Place>
Status Collision::compute_with(Place&& place) {
    // The last live slot fills each hole; what it leaves behind stays as a
    // retired leftover.
    for (size_t i = 0; i < count; ++i) {
        if (slots[i].live()) continue;
        while (count > i + 1 && !slots[count - 1].live()) --count;
        --count;
        if (i == count) break;
        slots[i] = slots[count];
        by_model_ = false;
    }

    // The pair test reads packed boxes, made as each slot is placed: the
    // slots themselves are large and scattered.
    thread_local Scratch scratch;
    std::vector<size_t>& placed = scratch.placed;
    std::vector<Box>& boxes = scratch.boxes;
    placed.clear();
    boxes.clear();
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = slots[i];
        if (slot.flags & kFrozen) continue;
        slot.contacts.clear();
        MORVEK_TRY(place(slot));
        placed.push_back(i);
        boxes.push_back({slot.position, slot.size, slot.owner.has_value(), slot.owner.value_or(0)});
    }
    touching_pairs(boxes, scratch.pairs, scratch.order, scratch.ranges);
    for (const auto& [ai, bi] : scratch.pairs) {
        slots[placed[ai]].contacts.push_back(placed[bi]);
        slots[placed[bi]].contacts.push_back(placed[ai]);
    }
    return {};
}

Status Collision::compute(const WorldLookup& world) {
    return compute_with([&world](Slot& slot) -> Status {
        const math::Matrix m = MORVEK_TRY(world(slot.model));
        slot.position = placed(m, slot.offset);
        return {};
    });
}

Status Collision::compute(scene::Scene& scene) {
    return compute_with([&scene](Slot& slot) -> Status {
        math::Matrix walked;
        const math::Matrix* m = MORVEK_TRY(scene::world_in_place(scene, slot.model, walked));
        slot.position = placed(*m, slot.offset);
        return {};
    });
}

Status Collision::validate_references(size_t models, size_t actors) const {
    if (count > slots.size()) return fail(kInvalidReferences);
    // A table nothing lives in refers to nothing, whatever its leftovers hold.
    if (count == 0) return {};
    for (const Slot& slot : slots) {
        if (slot.model >= models) return fail(kInvalidReferences);
        if (slot.owner && *slot.owner >= actors) return fail(kInvalidReferences);
        for (const size_t c : slot.contacts)
            if (c >= slots.size()) return fail(kInvalidReferences);
        if (!slot.multi_target && !slot.hit_targets.empty()) return fail(kInvalidReferences);
        for (size_t k = 0; k < slot.hit_targets.size(); ++k) {
            const size_t hit = slot.hit_targets[k];
            if (hit >= models) return fail(kInvalidReferences);
            if (std::find(slot.hit_targets.begin(), slot.hit_targets.begin() + ptrdiff_t(k), hit) !=
                slot.hit_targets.begin() + ptrdiff_t(k))
                return fail(kInvalidReferences);
        }
    }
    return {};
}

Status Collision::validate() const {
    if (none_striking_) none_striking_ = false;
    by_model_ = false;
    if (count > slots.size()) return fail(kInvalidReferences);
    return {};
}

}  // namespace morvek_core::morvek2::collision
