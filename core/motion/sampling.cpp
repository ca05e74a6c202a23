/*
 * Evaluates a key track at one time in integer arithmetic. sample_track() finds the segment
 * holding the time, window_tangents() derives its slopes from the neighbouring keys, and weigh()
 * blends keys and slopes with one basis row. The public samplers share that path and differ only
 * in the evaluator they pass. Nothing is kept between calls.
 */
#include "core/motion/sampling.h"

#include <algorithm>
#include <optional>

#include "assets/wrap.h"

namespace morvek_core::motion {

using morvek_assets::Error;
using morvek_assets::fail;
namespace wrap = morvek_assets::wrap;

namespace {

Error invalid_interval() { return fail("Invalid spline interval"); }

// The tangents, or none for an invalid interval.
std::optional<Tangents> window_tangents(const Window& window, int16_t end) {
    const Key& k0 = window.k0;
    const Key& k1 = window.k1;
    // A segment starting at time 0 ignores the key before it, and one reaching `end` ignores the
    // key after it; its own end key stands in.
    const Key& prev = k0.time == 0 ? k0 : window.prev;
    const Key& far = k1.time < end ? window.far : k1;
    // Besides ordering the keys, this keeps both divisors below above zero.
    if (!(k0.time < k1.time && prev.time < k1.time && k0.time < far.time)) return std::nullopt;

    const int32_t length = int32_t(k1.time) - int32_t(k0.time);
    // For keys at 0, 10 and 20 and the segment from 10 to 20, d is 2560 and f0 is 2560 / 20 = 128,
    // so the first tangent is half the change from prev to k1.
    const int32_t d = int32_t(wrap::to_i8(length)) * 256;
    const int32_t f0 = wrap::to_i16(wrap::div32(d, int32_t(k1.time) - int32_t(prev.time)));
    const int32_t f1 = wrap::to_i16(wrap::div32(d, int32_t(far.time) - int32_t(k0.time)));
    const auto scaled = [](int16_t a, int16_t b, int32_t f) {
        return wrap::to_i16(wrap::sar32(wrap::mul32(int32_t(a) - int32_t(b), f), 8));
    };
    const auto& k = k1.value;
    const auto& p = prev.value;
    const auto& r = far.value;
    const auto& o = k0.value;
    return Tangents{{scaled(k[0], p[0], f0), scaled(k[1], p[1], f0), scaled(k[2], p[2], f0)},
                    {scaled(r[0], o[0], f1), scaled(r[1], o[1], f1), scaled(r[2], o[2], f1)}};
}

// Both evaluators. The samplers call them directly, so that they inline:
// returning each value through a call costs a store-forwarding stall.
template <bool kScalar>
Value weigh(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& w) {
    const auto one = [&w](int16_t a, int16_t b, int16_t d0, int16_t d1) {
        const int32_t keys = wrap::add32(wrap::mul32(w[0], a), wrap::mul32(w[1], b));
        if constexpr (kScalar) {
            const int32_t slopes = wrap::add32(wrap::mul32(w[2], d0), wrap::mul32(w[3], d1));
            return wrap::to_i16(wrap::sar32(wrap::add32(keys, slopes), 12));
        } else {
            // Two shifts drop two fractions: a head of 4095 and a last term of 1 give 0 + 0 here,
            // but 4096 >> 12 = 1 when summed first.
            const int32_t head = wrap::add32(keys, wrap::mul32(w[2], d0));
            return wrap::to_i16(wrap::add32(wrap::sar32(head, 12), wrap::sar32(wrap::mul32(w[3], d1), 12)));
        }
    };
    const auto& d0 = tangents.first;
    const auto& d1 = tangents.second;
    return {one(k0.value[0], k1.value[0], d0.x, d1.x), one(k0.value[1], k1.value[1], d0.y, d1.y),
            one(k0.value[2], k1.value[2], d0.z, d1.z)};
}

template <class Evaluate>
Result<Value> sample_track(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis,
                           Evaluate&& evaluator) {
    if (track.empty()) return fail("Empty animation track");
    const auto& first = track.front().value;
    // Answered before the search, which needs two keys, so a track with a single key can be
    // sampled only here.
    if (end == 0) return Value{first[0], first[1], first[2]};
    if (time > end || time < track.front().time) return fail("Animation time outside clip");

    // A time equal to a key's stays in the segment ending there: with keys at 0, 10 and 20, time
    // 10 gives i = 0 and u = 32, the last basis row.
    size_t i = 0;
    while (i + 1 < track.size() && time > track[i + 1].time) ++i;
    // A time after the last key but within `end` fails here; the last value is not held.
    if (i + 1 >= track.size()) return fail("Animation interval missing");

    // At either end of the track the missing neighbour is replaced by the segment's own key, so no
    // index leaves the track.
    const Window window{track[i == 0 ? 0 : i - 1], track[i], track[i + 1], track[std::min(i + 2, track.size() - 1)]};
    const auto t = window_tangents(window, end);
    if (!t) return invalid_interval();
    // The search puts `time` inside [k0.time, k1.time] and the tangents'
    // check makes that interval non-empty, so u stays within 0..32.
    const int32_t u = wrap::div32((int32_t(time) - int32_t(window.k0.time)) * 32,
                                  int32_t(window.k1.time) - int32_t(window.k0.time));
    return evaluator(window.k0, window.k1, *t, basis[size_t(u)]);
}

}  // namespace

Result<Tangents> tangents(const Window& window, int16_t end) {
    if (auto t = window_tangents(window, end)) return *t;
    return invalid_interval();
}

Value evaluate(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& w) {
    return weigh<false>(k0, k1, tangents, w);
}

Value evaluate_scalar(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& w) {
    return weigh<true>(k0, k1, tangents, w);
}

// The evaluator is called through its pointer, so it must not be null.
Result<Value> sample_with(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis,
                          Evaluator evaluator) {
    return sample_track(track, time, end, basis, evaluator);
}

Result<Value> sample(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis) {
    // Each lambda has its own type, so sample_track() is instantiated separately for each
    // weighing.
    return sample_track(track, time, end, basis, [](const auto&... a) { return weigh<false>(a...); });
}

Result<Value> sample_scalar(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis) {
    return sample_track(track, time, end, basis, [](const auto&... a) { return weigh<true>(a...); });
}

}  // namespace morvek_core::motion
