/*
 * Keeps the slots of the effect table and gathers the records an update puts out. allocate() picks
 * a slot number and copies the current `link` and `gun` beside it, so both must be set before it
 * is called; the effect itself is not stored there. sprite() and draw_standard() append to the
 * output lists, which begin_tick() empties while the slots and the cursor carry over. The record
 * arithmetic sits in the inline appends of draw_inline.h, so member and free functions give the
 * same records.
 */
#include "core/effects/effects.h"

#include "core/effects/draw_inline.h"
#include "core/effects/slot_scan.h"
#include "core/effects/sprite.h"
#include "core/effects/view_projection.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/visibility.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;

uint32_t Drawing::bytes() const { return draw::bytes(*this); }

namespace {

projection::Vertex vertex(const Vector3<int16_t>& v) { return {v.x, v.y, v.z}; }

Vector3<int16_t> cut16(const Vector3<int32_t>& v) {
    return v.map([](int32_t c) { return w::to_i16(c); });
}

}  // namespace

Vector3<int32_t> moved(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity) {
    return {w::add32(position.x, velocity[0]), w::add32(position.y, velocity[1]), w::add32(position.z, velocity[2])};
}

View::Projection View::project(const Vector3<int32_t>& point) const { return project_inline(*this, point); }

// allocate() writes links and gun effects at index 200 without a bounds check, so each list needs
// exactly 201 entries. The first list of the wrong length is the one reported.
Status Effects::validate() const {
    const auto entries = [](std::string_view list, size_t n) -> Status {
        if (n == kEntries) return {};
        return fail(format("Effect table `{}` has {} entries instead of {}", list, n, kEntries));
    };
    MORVEK_TRY(entries("slots", slots.size()));
    MORVEK_TRY(entries("links", links.size()));
    return entries("gun_effects", gun_effects.size());
}

void Effects::reset() {
    // Slots are read through the const view and written only when they are to be emptied, so
    // untouched ones do not count as changed. The cursor, the links and the spare slot stay as
    // they are.
    for (size_t i = 0; i < kLive; ++i)
        if (const auto& slot = std::as_const(slots)[i]; slot && !std::holds_alternative<texture::TextureScroll>(*slot))
            slots[i].reset();
}

void Effects::begin_tick() {
    drawings.clear();
    billboards.clear();
    bolts.clear();
    shadows.clear();
    wires.clear();
    lines.clear();
    corpse_shadows.clear();
    sounds.clear();
    damage_flashes.clear();
    // Its entries are indices into `sounds`, so the two lists have to be emptied together.
    sound_owners.clear();
    rumbles.clear();
    fades.clear();
    texture_moves.clear();
}

namespace {

// The start of the first group of 16 slots in [from, to) that is not all
// taken: a full or nearly full table is passed over 16 slots a step.
size_t past_taken_runs(const std::optional<Effect>* slot, size_t from, size_t to) {
    constexpr size_t kRun = 16;
    for (; from + kRun <= to; from += kRun) {
        bool all = true;
        for (size_t k = 0; k < kRun; ++k) all &= slot[from + k].has_value();
        if (!all) break;
    }
    // Only a place to start looking, not a free slot: with 1 to 199 all taken the steps end at
    // 193, and the last seven slots, too few for a group, are left to first_slot().
    return from;
}

}  // namespace

size_t Effects::allocate() {
    const std::optional<Effect>* slot = std::as_const(slots).data();
    // With no slot being advanced this is 201, which matches no candidate.
    const size_t busy = current_slot.value_or(kEntries);
    // From the slot after the cursor round to the cursor itself, never the
    // slot being advanced.
    const size_t start = cursor < kLive ? cursor : cursor % kLive;
    const auto search = [&](size_t from, size_t to) {
        // Mostly the first slot looked at is free.
        const size_t c = from < to && !slot[from].has_value()
                             ? from
                             : first_slot(slot, past_taken_runs(slot, from, to), to, false);
        // A result equal to `to` means nothing was found. The second search ends at start + 1,
        // which can be the busy slot's own number; without `c < to` that would pass for a hit and
        // the scan would restart beyond its end.
        return c == busy && c < to ? first_slot(slot, c + 1, to, false) : c;
    };
    size_t c = search(start + 1, kLive);
    if (c == kLive) {
        // The wrap-round takes in `start` itself as the last choice, so every live slot has been
        // looked at before the spare one is used.
        c = search(0, start + 1);
        if (c == start + 1) c = kSpare;
    }
    if (c < kLive) {
        // The next search starts one slot further on: 1, 3, 5, ... in an empty table.
        cursor = c == kLive - 1 ? 0 : c + 1;
        gun_effects[c] = gun;
        links[c] = link;
        return c;
    }
    // The cursor does not move here, and each further spawn into a full table overwrites the same
    // spare entries.
    gun_effects[kSpare] = gun;
    links[kSpare] = link;
    return kSpare;
}

std::span<const std::optional<Effect>> Effects::active_slots() const { return {slots.data(), kLive}; }

int16_t Effects::tag(size_t slot) const {
    if (slot >= slots.size() || !slots[slot]) return -1;
    // The number is the position in the `Effect` variant, 0 for Smoke up to 11 for TextureScroll,
    // so reordering the alternatives changes the tags.
    return int16_t(slots[slot]->index());
}

void Effects::push_billboard(const Graphic& graphic, const Vector3<int32_t>& position,
                             const std::array<int32_t, 2>& scale, const Colour& colour, int32_t rotation) {
    draw::billboard(billboards, graphic, position, scale, colour, rotation);
}

void Effects::push_drawing(const Graphic& graphic, const std::array<int16_t, 2>& screen,
                           const std::array<int32_t, 2>& scale, const Colour& colour, int32_t rotation, int16_t depth) {
    draw::drawing(drawings, graphic, screen, scale, colour, rotation, depth);
}

void append_drawing(std::vector<Drawing>& out, const Graphic& graphic, const std::array<int16_t, 2>& screen,
                    const std::array<int32_t, 2>& scale, const Colour& colour, int32_t rotation, int16_t depth) {
    draw::drawing(out, graphic, screen, scale, colour, rotation, depth);
}

void append_sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed, uint32_t scale,
                   const Colour& colour, int32_t rotation, const visibility::Screen& origin) {
    draw::sprite(out, graphic, composed, scale, colour, rotation, origin);
}

// The depth limits also keep the divisor, z / 16 - 5, between 1 and 1245. At z 4096 it is 251, and
// a scale of 4096 becomes 1024 * 300 / 251 = 1223.
void append_sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed, uint32_t scale,
                   const Colour& colour, int32_t rotation) {
    draw::sprite(out, graphic, composed, scale, colour, rotation);
}

// At depth4 300 a size of 4096 gives 4096 * 300 / 300 + 1 = 4097 and an ordering depth of 75; from
// depth4 5000 on the ordering depth stays at 1249.
void append_standard(std::vector<Drawing>& out, const Graphic& graphic, const View::Projection& at, int32_t size,
                     const Colour& colour, int32_t rotation) {
    draw::standard(out, graphic, at, size, colour, rotation);
}

void Effects::sprite(const Graphic& graphic, const Vector3<int32_t>& position, uint32_t scale, uint8_t brightness,
                     int32_t rotation, const Matrix& view) {
    const Colour colour{brightness, brightness, brightness};
    const int32_t s = int32_t(scale);
    // Pushed before any depth test, so a sprite too near or too far for a draw record still has
    // its billboard.
    push_billboard(graphic, position, {s, s}, colour, rotation);

    // The view composed with a pure translation keeps the view's rotation
    // exactly and moves the translation.
    const Vector3<int32_t> turned = view.apply_large(position);
    const Matrix composed{view.rotation, {w::add32(view.translation.x, turned.x), w::add32(view.translation.y, turned.y),
                                          w::add32(view.translation.z, turned.z)}};
    append_sprite(drawings, graphic, composed, scale, colour, rotation);
}

void Effects::draw_standard(const Graphic& graphic, const View::Projection& at, int32_t size, const Colour& colour,
                            int32_t rotation) {
    append_standard(drawings, graphic, at, size, colour, rotation);
}

Result<Effects::Placement> Effects::place(std::optional<size_t> node, const Vector3<int32_t>& offset,
                                          const View& view, scene::Scene& scene) const {
    // Without a node the offset is already a world position. With one it is in the node's own
    // frame and cut to 16 bits an axis, then taken through the node's matrix for the position and
    // through view and node composed for the screen.
    if (!node) return Placement{offset, view.project(offset)};
    const Matrix world = MORVEK_TRY(scene.world(*node));
    const Matrix composed = Matrix::compose(view.matrix, world);
    const Vector3<int16_t> local = cut16(offset);
    return Placement{world.transform(local), projection_of(visibility::project(composed, vertex(local)))};
}

}  // namespace morvek_core::effects
