#include "core/collision.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::collision {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Model numbers and slot links may come from a restored state; they are
// checked wherever they are followed, on every query: the messages are
// built out of line.
[[gnu::cold, gnu::noinline]] morvek_assets::Error outside_scene(const scene::Scene& scene, size_t n) {
    return fail(format("Collision model {} outside the scene's {} models", n, scene.models.size()));
}

inline Result<scene::Model*> model_at(scene::Scene& scene, size_t n) {
    if (n >= scene.models.size()) [[unlikely]] return outside_scene(scene, n);
    return &scene.models[n];
}

// The same to read, renewing no change stamp.
inline Result<const scene::Model*> model_read(const scene::Scene& scene, size_t n) {
    if (n >= scene.models.size()) [[unlikely]] return outside_scene(scene, n);
    return &scene.models[n];
}

[[gnu::cold, gnu::noinline]] morvek_assets::Error missing_slot(size_t model, size_t s) {
    return fail(format("Model {} names missing collision slot {}", model, s));
}

[[gnu::cold, gnu::noinline]] morvek_assets::Error overused(const Collision& c) {
    return fail(format("Collision table uses {} of {} slots", c.used, c.slots.size()));
}

inline Status check_slot(const Collision& c, size_t model, size_t s) {
    if (s >= c.slots.size()) [[unlikely]] return missing_slot(model, s);
    return {};
}

inline Status check_table(const Collision& c) {
    if (c.used > c.slots.size()) [[unlikely]] return overused(c);
    return {};
}

// The first entry from j on that is not 0, or `end`. Rows are mostly
// empty: whole words of them are passed at once.
inline size_t next_contact(const uint8_t* row, size_t j, size_t end) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; j + 8 <= end; j += 8) {
            uint64_t word;
            std::memcpy(&word, row + j, sizeof word);
            if (word != 0) return j + size_t(std::countr_zero(word)) / 8;
        }
    }
    while (j < end && row[j] == 0) ++j;
    return j;
}

struct Box {
    int32_t x, y, z;
    int32_t ex, ey, ez;
    bool live;
};

constexpr size_t kStackBoxes = 4 * kInitialSlots;

// Only for slots that compute() has already checked.
Box box_of(const scene::Scene& scene, const Slot& s) {
    return {s.position.x, s.position.y, s.position.z, s.extent[0], s.extent[1], s.extent[2],
            (scene.models[*s.model].flags & scene::kHasSlot) != 0};
}

// |b - a| <= ea + eb, with the 32-bit wrapping difference and absolute value.
bool overlap(int32_t a, int32_t b, int32_t extents) {
    const int32_t d = w::sub32(b, a);
    const int32_t distance = d < 0 ? w::neg32(d) : d;
    return distance <= extents;
}

// Both boxes' rows are written at once; every write depends on the pair
// alone, so the pairs may be found in any order.
void mark_pair(Collision& c, scene::Scene& scene, size_t i, size_t j) {
    Slot& sa = c.slots[i];
    Slot& sb = c.slots[j];
    sa.contacts[j] = uint8_t(uint8_t(sb.kind) | kContact);
    sb.contacts[i] = uint8_t(uint8_t(sa.kind) | kContact);
    sa.contact_count = w::add32(sa.contact_count, 1);
    sb.contact_count = w::add32(sb.contact_count, 1);
    scene.models[*sa.model].flags |= scene::kTouched;
    scene.models[*sb.model].flags |= scene::kTouched;
}

// The plain walk over every pair, for tables too large for the lanes below.
void mark_pairs_in_place(Collision& c, scene::Scene& scene) {
    const auto& slots = std::as_const(c.slots);
    for (size_t i = 0; i < c.used; ++i) {
        const Box a = box_of(scene, slots[i]);
        if (!a.live) continue;
        for (size_t j = i + 1; j < c.used; ++j) {
            const Box b = box_of(scene, slots[j]);
            if (!b.live) continue;
            if (!overlap(a.y, b.y, a.ey + b.ey)) continue;
            if (!overlap(a.z, b.z, a.ez + b.ez)) continue;
            if (!overlap(a.x, b.x, a.ex + b.ex)) continue;
            mark_pair(c, scene, i, j);
        }
    }
}

// The live boxes by field, four to a lane group: one box is tested against
// four others at once. Lanes past the last box are dead.
constexpr size_t kLanes = 4;

struct Lanes {
    alignas(16) std::array<int32_t, kStackBoxes> x, y, z, ex, ey, ez, live;
};

#if defined(__SSE2__)
// The four boxes at `j` that overlap box `a` (bit k for box j + k).
inline unsigned overlaps4(const Lanes& l, const Box& a, size_t j) {
    const auto load = [&](const std::array<int32_t, kStackBoxes>& v) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(v.data() + j));
    };
    // A lane fails when |b - a| > ea + eb, both sides as signed 32-bit values
    // and the difference and its absolute value wrapping, as overlap() does.
    const auto apart = [](__m128i b, int32_t av, __m128i eb, int32_t ea) {
        const __m128i d = _mm_sub_epi32(b, _mm_set1_epi32(av));
        const __m128i sign = _mm_srai_epi32(d, 31);
        const __m128i distance = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
        return _mm_cmpgt_epi32(distance, _mm_add_epi32(eb, _mm_set1_epi32(ea)));
    };
    const __m128i fail = _mm_or_si128(_mm_or_si128(apart(load(l.y), a.y, load(l.ey), a.ey),
                                                   apart(load(l.z), a.z, load(l.ez), a.ez)),
                                      apart(load(l.x), a.x, load(l.ex), a.ex));
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(fail, load(l.live)))));
}
#else
inline unsigned overlaps4(const Lanes& l, const Box& a, size_t j) {
    unsigned bits = 0;
    for (size_t k = 0; k < kLanes; ++k) {
        const size_t b = j + k;
        if (l.live[b] && overlap(a.y, l.y[b], a.ey + l.ey[b]) && overlap(a.z, l.z[b], a.ez + l.ez[b]) &&
            overlap(a.x, l.x[b], a.ex + l.ex[b]))
            bits |= 1u << k;
    }
    return bits;
}
#endif

// The live boxes of one compute(), gathered as they are placed, and the
// pair test over them. Every write of a contact depends on its pair alone,
// so testing the live boxes in their slots' order, counting the contacts and
// touching the models at the end leaves what marking each pair of the whole
// table as it is found leaves. Only the slots a pair is found for are
// reached for writing, which renews their change stamps.
class LiveBoxes {
public:
    void add(size_t index, const Slot& slot) {
        const size_t k = n_++;
        l_.x[k] = slot.position.x, l_.y[k] = slot.position.y, l_.z[k] = slot.position.z;
        l_.ex[k] = slot.extent[0], l_.ey[k] = slot.extent[1], l_.ez[k] = slot.extent[2];
        l_.live[k] = -1;
        rows_[k] = nullptr;
        indices_[k] = uint32_t(index);
        entries_[k] = uint8_t(uint8_t(slot.kind) | kContact);
        found_[k] = 0;
    }

    void mark_pairs(Collision& c, scene::Scene& scene) {
        const size_t padded = (n_ + kLanes - 1) / kLanes * kLanes;
        for (size_t k = n_; k < padded; ++k) l_.x[k] = l_.y[k] = l_.z[k] = l_.ex[k] = l_.ey[k] = l_.ez[k] = l_.live[k] = 0;
        for (size_t i = 0; i < n_; ++i) {
            const Box a{l_.x[i], l_.y[i], l_.z[i], l_.ex[i], l_.ey[i], l_.ez[i], true};
            const uint32_t index = indices_[i];
            const uint8_t entry = entries_[i];
            int32_t count = 0;
            const size_t first = (i + 1) / kLanes * kLanes;
            // Only boxes after i: the lanes at or before it in its group are dropped.
            unsigned keep = ~((1u << ((i + 1) - first)) - 1);
            for (size_t j = first; j < padded; j += kLanes, keep = ~0u) {
                const unsigned hits = overlaps4(l_, a, j) & keep;
                if (hits == 0) continue;
                uint8_t* const row = row_of(c, i);
                for (unsigned bits = hits; bits != 0; bits &= bits - 1) {
                    const size_t k = j + size_t(std::countr_zero(bits));
                    const uint32_t other_index = indices_[k];
                    uint8_t* const other_row = row_of(c, k);
                    const uint8_t other_entry = entries_[k];
                    found_[k] += 1;
                    count += 1;
                    row[other_index] = other_entry;
                    other_row[index] = entry;
                }
            }
            found_[i] += count;
        }
        for (size_t k = 0; k < n_; ++k) {
            if (found_[k] == 0) continue;
            Slot& slot = c.slots[indices_[k]];
            slot.contact_count = w::add32(slot.contact_count, found_[k]);
            scene.models[*slot.model].flags |= scene::kTouched;
        }
    }

private:
    // Box k's contact row, its slot reached for writing at the first pair
    // found for it.
    uint8_t* row_of(Collision& c, size_t k) {
        if (rows_[k] == nullptr) rows_[k] = c.slots[indices_[k]].contacts.data();
        return rows_[k];
    }

    size_t n_ = 0;
    Lanes l_;
    std::array<uint8_t*, kStackBoxes> rows_;
    std::array<uint32_t, kStackBoxes> indices_;
    std::array<uint8_t, kStackBoxes> entries_;
    std::array<int32_t, kStackBoxes> found_;
};

}  // namespace

Collision::Collision() {
    slots.resize(kInitialSlots);
    for (auto& s : slots) s.contacts.assign(kInitialSlots, 0);
}

Result<size_t> Collision::insert(scene::Scene& scene, size_t n) {
    scene::Model* model = MORVEK_TRY(model_at(scene, n));
    if (model->slot) {
        MORVEK_TRY(check_slot(*this, n, *model->slot));
        return *model->slot;
    }
    MORVEK_TRY(check_table(*this));
    if (used == slots.size()) {
        const size_t grown = slots.empty() ? kInitialSlots : slots.size() * 2;
        slots.resize(grown);
        for (auto& s : slots) s.contacts.resize(grown, 0);
    }
    const size_t s = used;
    used = s + 1;
    Slot& slot = slots[s];
    std::vector<uint8_t> contacts = std::move(slot.contacts);
    std::fill(contacts.begin(), contacts.end(), uint8_t{0});
    slot = Slot{};
    slot.model = n;
    slot.contacts = std::move(contacts);
    model->slot = s;
    model->flags = uint16_t((model->flags & 0x3FFF) | scene::kHasSlot);
    return s;
}

Status Collision::remove(scene::Scene& scene, size_t n) {
    scene::Model* model = MORVEK_TRY(model_at(scene, n));
    if (!model->slot) return {};
    MORVEK_TRY(check_table(*this));
    for (size_t j = 0; j < used;) {
        // Read through a const view: only the slot moved into the freed
        // place is written.
        if (std::as_const(slots)[j].model != n) {
            ++j;
            continue;
        }
        // The last active slot moves into the freed place.
        const auto moved = std::as_const(slots)[used - 1].model;
        if (!moved) return fail("Unbound conflict slot");
        scene::Model* moved_model = MORVEK_TRY(model_at(scene, *moved));
        used -= 1;
        if (j != used) slots[j] = slots[used];
        moved_model->slot = j;
    }
    model->slot.reset();
    model->flags = uint16_t(model->flags & 0x3FFF);
    return {};
}

Status Collision::compute(scene::Scene& scene) {
    MORVEK_TRY(check_table(*this));
    // The pair test reads a copy of the live boxes by field; tables up to
    // four times the initial size fit on the stack, larger ones are read in
    // place.
    const bool on_stack = used <= kStackBoxes;
    LiveBoxes live;
    // Read through a const view: a slot or model whose row, box and flags
    // already hold what this pass would write is left unwritten, so that
    // its change stamp holds.
    const auto& read = std::as_const(slots);
    for (size_t i = 0; i < used; ++i) {
        const Slot& slot = read[i];
        if (!slot.model) return fail("Unbound conflict slot");
        const size_t n = *slot.model;
        const scene::Model* model = MORVEK_TRY(model_read(scene, n));
        if (!(model->flags & scene::kHasSlot)) continue;
        if (slot.contacts.size() < used)
            return fail(format("Collision slot {} has {} contact entries for {} slots", i, slot.contacts.size(),
                               slots.size()));
        if (slot.contact_count != 0 || next_contact(slot.contacts.data(), 0, slot.contacts.size()) != slot.contacts.size()) {
            Slot& cleared = slots[i];
            std::fill(cleared.contacts.begin(), cleared.contacts.end(), uint8_t{0});
            cleared.contact_count = 0;
        }
        if (model->flags & scene::kTouched) scene.models[n].flags = uint16_t(model->flags & ~scene::kTouched);
        const Vector3<int16_t> offset{slot.offset[0], slot.offset[1], slot.offset[2]};
        Vector3<int32_t> position;
        if (model->parent == size_t{0}) {
            // Children of the root take their translation only, unrotated.
            const auto& t = model->local.translation;
            position = {w::add32(t.x, offset.x), w::add32(t.y, offset.y), w::add32(t.z, offset.z)};
        } else {
            const math::Matrix world = MORVEK_TRY(scene.world(n));
            position = world.transform(offset);
        }
        if (!(slot.position == position)) slots[i].position = position;
        if (on_stack) live.add(i, slot);
    }
    if (on_stack)
        live.mark_pairs(*this, scene);
    else
        mark_pairs_in_place(*this, scene);
    return {};
}

Result<std::optional<size_t>> Collision::result(scene::Scene& scene, size_t n, bool by_number, size_t k) {
    const scene::Model* model = MORVEK_TRY(model_read(scene, n));
    if (!model->slot || !(model->flags & scene::kHasSlot)) return std::optional<size_t>{};
    const size_t s = *model->slot;
    MORVEK_TRY(check_slot(*this, n, s));
    MORVEK_TRY(check_table(*this));
    // Read through a const view: only a contact reported is written.
    const Slot& slot = std::as_const(slots)[s];
    if (slot.contacts.size() < used)
        return fail(format("Collision slot {} has {} contact entries for {} slots", s, slot.contacts.size(),
                           slots.size()));

    // An index and a flag, the optional made only on return: one built
    // early and copied out is read back wider than it was written.
    size_t found = 0;
    bool any = false;
    if (by_number) {
        if (k < used && slot.contacts[k] != 0) {
            found = k;
            any = true;
        }
    } else {
        const uint8_t* row = slot.contacts.data();
        int64_t seen = 0;
        for (size_t j = next_contact(row, 0, used); j < used; j = next_contact(row, j + 1, used)) {
            if (++seen > slot.contact_count) break;
            if (!(row[j] & kReported)) {
                found = j;
                any = true;
                break;
            }
        }
    }
    if (!any) return std::optional<size_t>{};

    // The mark is added, not or-ed in, as the console does (8-bit wrap).
    slots[s].contacts[found] = uint8_t(slot.contacts[found] + kReported);
    const Slot& hit = std::as_const(slots)[found];
    other = hit.model;
    delta = {w::to_i16(w::sub32(hit.position.x, slot.position.x)), w::to_i16(w::sub32(hit.position.y, slot.position.y)),
             w::to_i16(w::sub32(hit.position.z, slot.position.z))};
    return std::optional<size_t>(found);
}

Status Collision::validate() const {
    if (slots.empty()) return fail("Collision table has no slots");
    MORVEK_TRY(check_table(*this));
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].contacts.size() != slots.size())
            return fail(format("Collision slot {} has {} contact entries for {} slots", i, slots[i].contacts.size(),
                               slots.size()));
    return {};
}

}  // namespace morvek_core::collision
