#include "core/collision.h"

#include <algorithm>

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

template <class BoxAt>
void mark_pairs(Collision& c, scene::Scene& scene, BoxAt&& box_at) {
    for (size_t i = 0; i < c.used; ++i) {
        const Box& a = box_at(i);
        if (!a.live) continue;
        for (size_t j = i + 1; j < c.used; ++j) {
            const Box& b = box_at(j);
            if (!b.live) continue;
            if (!overlap(a.y, b.y, a.ey + b.ey)) continue;
            if (!overlap(a.z, b.z, a.ez + b.ez)) continue;
            if (!overlap(a.x, b.x, a.ex + b.ex)) continue;
            Slot& sa = c.slots[i];
            Slot& sb = c.slots[j];
            sa.contacts[j] = uint8_t(uint8_t(sb.kind) | kContact);
            sb.contacts[i] = uint8_t(uint8_t(sa.kind) | kContact);
            sa.contact_count = w::add32(sa.contact_count, 1);
            sb.contact_count = w::add32(sb.contact_count, 1);
            scene.models[*sa.model].flags |= scene::kTouched;
            scene.models[*sb.model].flags |= scene::kTouched;
        }
    }
}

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
        if (slots[j].model != n) {
            ++j;
            continue;
        }
        // The last active slot moves into the freed place.
        const auto moved = slots[used - 1].model;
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
    for (size_t i = 0; i < used; ++i) {
        Slot& slot = slots[i];
        if (!slot.model) return fail("Unbound conflict slot");
        scene::Model* model = MORVEK_TRY(model_at(scene, *slot.model));
        if (!(model->flags & scene::kHasSlot)) continue;
        if (slot.contacts.size() < used)
            return fail(format("Collision slot {} has {} contact entries for {} slots", i, slot.contacts.size(),
                               slots.size()));
        std::fill(slot.contacts.begin(), slot.contacts.end(), uint8_t{0});
        slot.contact_count = 0;
        model->flags = uint16_t(model->flags & ~scene::kTouched);
        const Vector3<int16_t> offset{slot.offset[0], slot.offset[1], slot.offset[2]};
        if (model->parent == size_t{0}) {
            // Children of the root take their translation only, unrotated.
            const auto& t = model->local.translation;
            slot.position = {w::add32(t.x, offset.x), w::add32(t.y, offset.y), w::add32(t.z, offset.z)};
        } else {
            const math::Matrix world = MORVEK_TRY(scene.world(*slot.model));
            slot.position = world.transform(offset);
        }
    }

    // The pair test reads a compact copy of the boxes; tables up to four
    // times the initial size fit on the stack, larger ones are read in place.
    if (used <= kStackBoxes) {
        std::array<Box, kStackBoxes> boxes;
        for (size_t i = 0; i < used; ++i) boxes[i] = box_of(scene, slots[i]);
        mark_pairs(*this, scene, [&](size_t i) -> const Box& { return boxes[i]; });
    } else {
        mark_pairs(*this, scene, [&](size_t i) { return box_of(scene, slots[i]); });
    }
    return {};
}

Result<std::optional<size_t>> Collision::result(scene::Scene& scene, size_t n, bool by_number, size_t k) {
    const scene::Model* model = MORVEK_TRY(model_at(scene, n));
    if (!model->slot || !(model->flags & scene::kHasSlot)) return std::optional<size_t>{};
    const size_t s = *model->slot;
    MORVEK_TRY(check_slot(*this, n, s));
    MORVEK_TRY(check_table(*this));
    Slot& slot = slots[s];
    if (slot.contacts.size() < used)
        return fail(format("Collision slot {} has {} contact entries for {} slots", s, slot.contacts.size(),
                           slots.size()));

    std::optional<size_t> found;
    if (by_number) {
        if (k < used && slot.contacts[k] != 0) found = k;
    } else {
        int64_t seen = 0;
        for (size_t j = 0; j < used; ++j) {
            if (slot.contacts[j] == 0) continue;
            if (++seen > slot.contact_count) break;
            if (!(slot.contacts[j] & kReported)) {
                found = j;
                break;
            }
        }
    }
    if (!found) return found;

    // The mark is added, not or-ed in, as the console does (8-bit wrap).
    slot.contacts[*found] = uint8_t(slot.contacts[*found] + kReported);
    const Slot& hit = slots[*found];
    other = hit.model;
    delta = {w::to_i16(w::sub32(hit.position.x, slot.position.x)), w::to_i16(w::sub32(hit.position.y, slot.position.y)),
             w::to_i16(w::sub32(hit.position.z, slot.position.z))};
    return found;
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
