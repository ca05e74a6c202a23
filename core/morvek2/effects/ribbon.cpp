/*
 * Keeps a ribbon as a ring of 16 screen segments and turns it into a strip of shaded quads.
 * projectile or weapon makes a segment, feed stores it at head, and update drops old ones at tail
 * and draws what lies between. Starting from an empty ring, feed and update keep head exactly
 * count slots ahead of tail, modulo 16.
 */
#include "core/morvek2/effects/ribbon.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/morvek2/effects.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::effects::ribbon {

namespace w = morvek_assets::wrap;
using math::Vector3;

namespace {

// Depths / 16 beyond this give no projectile sample.
constexpr int32_t kDeepest = 1023;

size_t next(size_t slot) { return (slot + 1) % kSamples; }

std::array<int16_t, 2> screen(const ::morvek_core::visibility::Screen& s) { return {s.screen_x(), s.screen_y()}; }

// The ends drawn closer by 1/256 of their distance on each axis.
void narrow(Sample& s) {
    // A gap of 256 closes by one at both ends; a positive gap below 256 stays, since the shift
    // gives 0.
    for (size_t axis = 0; axis < 2; ++axis) {
        const int32_t d = int32_t(s.ends[0][axis]) - s.ends[1][axis];
        s.ends[0][axis] = w::to_i16(s.ends[0][axis] - (d >> 8));
        s.ends[1][axis] = w::to_i16(s.ends[1][axis] + (d >> 8));
    }
}

}  // namespace

std::optional<Sample> Sample::projectile(const math::Matrix& camera, const Vector3<int32_t>& position,
                                         const Vector3<int32_t>& direction, uint32_t shift) {
    math::Matrix at;
    at.translation = position;
    const math::Matrix m = math::Matrix::compose(camera, at);
    const uint32_t n = shift & 31;
    // (z, -x) lies at right angles to the direction, ignoring height: 4096 along x with a shift of
    // 5 puts the ends 128 to either side.
    const int16_t across_x = w::to_i16(direction.z >> n);
    const int16_t across_z = w::to_i16(w::neg32(direction.x) >> n);
    const auto first = ::morvek_core::visibility::project(m, {across_x, 0, across_z});
    const auto second = ::morvek_core::visibility::project(m, {w::neg16(across_x), 0, w::neg16(across_z)});
    const int32_t depth = int32_t(first.sz >> 4);
    if (depth > kDeepest) return std::nullopt;
    return Sample{{screen(first), screen(second)}, depth};
}

Sample Sample::weapon(const math::Matrix& camera, const std::array<Vector3<int16_t>, 2>& ends) {
    const auto first = ::morvek_core::visibility::project(camera, {ends[0].x, ends[0].y, ends[0].z});
    const auto second = ::morvek_core::visibility::project(camera, {ends[1].x, ends[1].y, ends[1].z});
    return Sample{{screen(first), screen(second)}, int32_t(second.sz >> 4)};
}

void Ribbon::feed(const Sample& sample) {
    samples[head] = sample;
    head = next(head);
    // At 15 held, tail moves along with head, so head never lands on tail and a full ring cannot
    // pass for an empty one.
    if (count > 14)
        tail = next(tail);
    else
        ++count;
}

morvek_assets::Status Ribbon::validate() const {
    // feed writes to samples[head] unchecked, so a head of 16 would land past the array.
    if (tail >= kSamples || head >= kSamples || count >= kSamples)
        return morvek_assets::fail("Invalid Morvek 2 ribbon ring");
    return {};
}

bool Ribbon::update(std::vector<Drawing>& ribbons) {
    // The colour ramp starts darker the longer the ribbon.
    int32_t e = std::max(96 - 16 * int32_t(count), 0);
    int32_t f = e >= 16 ? e - 16 : 0;
    // 2-4. The schedule.
    const int16_t c = counter;
    counter = w::add16(counter, 1);
    bool alive = true;
    if (c < interval) {
        // With fewer than two held, the loop below would start at or past head and run round the
        // ring through stale slots.
        if (count < 2) return true;
    } else {
        // An interval of 3 lets three updates pass and drops on the fourth; 0 drops on each one.
        if (tail != head)
            tail = next(tail);
        else
            alive = interval != 0;
        count = count > 0 ? uint8_t(count - 1) : uint8_t(0);
        counter = 0;
        if (count < 2) return alive;
    }
    // The strip from the oldest drawn sample.
    for (size_t i = next(tail); next(i) != head; i = next(i)) {
        const size_t j = next(i);
        // Narrowed before use, and the same segment is the next quad's older edge, so neighbouring
        // quads meet. The change stays in the ring and adds up over frames.
        narrow(samples[j]);
        const int32_t e2 = std::min(e + 16, 255);
        const int32_t f2 = e2 - 8;
        const Sample& a = samples[i];
        const Sample& b = samples[j];
        const std::array<uint8_t, 3> older{uint8_t(f), uint8_t(f), uint8_t(e)};
        const std::array<uint8_t, 3> newer{uint8_t(f2), uint8_t(f2), uint8_t(e2)};
        ribbons.push_back(Drawing{{a.ends[0], a.ends[1], b.ends[0], b.ends[1]}, {older, older, newer, newer}, a.depth});
        e = e2;
        f = f2;
    }
    return alive;
}

}  // namespace morvek_core::morvek2::effects::ribbon
