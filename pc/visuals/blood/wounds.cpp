// Bleeding: the wounds' drips and spurts and the death gushes' pulses, and
// the second game's host's one step of them with the drops.
#include "pc/visuals/blood/wounds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/clock.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

constexpr size_t kDropRoom = 128;  // drops the wounds and gushes fill up to

// R × p + t, the rotation in floats whether or not it can be inverted.
Point placed(const morvek_core::math::Matrix& m, const Point& p) {
    const auto row = [&](size_t i) {
        const Point r{float(m.rotation[i][0]) / 4096.0f, float(m.rotation[i][1]) / 4096.0f,
                      float(m.rotation[i][2]) / 4096.0f};
        return vec3::dot(r, p);
    };
    return {row(0) + float(m.translation.x), row(1) + float(m.translation.y), row(2) + float(m.translation.z)};
}

constexpr uint32_t kSecond = morvek_core::clock::kUpdatesPerSecond;
// A gush pulses at the start of every second, for this many updates.
constexpr uint32_t kPulseUpdates = 3;

}  // namespace

// Ages the wounds first, removes the finished ones, then adds drips and spurts from those left.
// Each random number is taken in its own statement, which fixes the order of the draws.
void Blood::emit_wounds(uint64_t update, const settings::blood::Blood& s, const Matrices& transforms) {
    // At zero seconds `life` is 0 and the erase below removes every wound, so the division by
    // `life` further down is never reached.
    const uint32_t life = uint32_t(std::min<uint16_t>(s.seconds, 60)) * kSecond;
    const float f = std::min(float(s.amount) / 100.0f, 1.0f);
    for (wounds::Wound& w : wounds)
        if (w.age < 0xFFFF) w.age += 1;
    // Must come before the emission: `transforms.at` throws for a part without a transform, and
    // the fade needs an age below `life`.
    std::erase_if(wounds, [&](const wounds::Wound& w) { return w.age >= life || !transforms.contains(w.part); });
    if (update % 8 == 0)
        for (const wounds::Wound& w : wounds) {
            if (drops.size() > kDropRoom - 1) break;
            if (uniform() > f) break;
            const float u2 = uniform();
            const float u3 = uniform();
            const Point p = placed(transforms.at(w.part), w.offset);
            drops.push_back({DropOrigin::Wound, p, p, {(u2 - 0.5f) * 18.0f, 12.0f, (u3 - 0.5f) * 18.0f}, 90});
        }
    if (s.spurts == 0 || drops.size() > kDropRoom - 1 || wounds.empty()) return;
    const float strength = float(std::min<uint16_t>(s.spurts, 200)) / 100.0f;
    // Spurts of 30 give ceil(0.6) = 1 attempt per wound, 100 give 2 and the cap of 200 gives 4.
    const int attempts = int(std::ceil(2.0f * strength));
    for (const wounds::Wound& w : wounds) {
        // Open for ages 0 to 2 of every 18. Ageing ran first, so a wound that came in with age 0
        // spurts at 1 and 2, then at 18, 19 and 20.
        if (w.age % 18 > 2) continue;
        const std::optional<FloatMatrix> frame = FloatMatrix::of(transforms.at(w.part));
        if (!frame) continue;
        // The normal matrix (R⁻¹)ᵀ.
        const auto& i = frame->inverse;
        // Reading the inverse by columns does the transpose. With x stretched by 2, the normal (1,
        // 1, 0) becomes (0.5, 1, 0), still square to the stretched surface direction (2, -1, 0);
        // the plain rotation would tilt it.
        const Point turned{i[0][0] * w.normal[0] + i[1][0] * w.normal[1] + i[2][0] * w.normal[2],
                           i[0][1] * w.normal[0] + i[1][1] * w.normal[1] + i[2][1] * w.normal[2],
                           i[0][2] * w.normal[0] + i[1][2] * w.normal[1] + i[2][2] * w.normal[2]};
        const float inverse_length = 1.0f / std::sqrt(vec3::dot(turned, turned));
        // A zero normal makes the inverse length infinite and an overflowing one makes it 0; both
        // are refused before they can reach a drop's position.
        if (!(std::isfinite(inverse_length) && inverse_length > 0)) continue;
        const Point n = vec3::scale(turned, inverse_length);
        const Point start = vec3::add(frame->to_world(w.offset), vec3::scale(n, 12.0f));
        // Falls slowly at first: still 0.5 with three quarters of the life gone. It lowers both
        // the chance and the speed of a spurt.
        const float fade = std::sqrt(1.0f - float(w.age) / float(life));
        const float gate = f * fade;
        for (int a = 0; a < attempts; ++a) {
            if (drops.size() > kDropRoom - 1) return;
            if (uniform() > gate) continue;
            const float u2 = uniform();
            const float u3 = uniform();
            const float u4 = uniform();
            const float u5 = uniform();
            const float speed = 55.0f + 30.0f * u5;
            const Point v = vec3::add(vec3::scale(n, speed * std::sqrt(strength) * fade),
                                      {(u2 - 0.5f) * 18.0f, (u3 - 0.5f) * 18.0f - 12.0f, (u4 - 0.5f) * 18.0f});
            drops.push_back({DropOrigin::Wound, start, start, v, 90});
        }
    }
}

// Works in two passes: the first counts the gushes in a pulse, the second advances each gush and
// deals the free drop room among them.
void Blood::emit_gushes(const settings::blood::Blood& s, const Matrices& transforms) {
    if (gushes.empty()) return;
    const uint32_t length = uint32_t(std::min<uint16_t>(s.gush_seconds, 15)) * kSecond;
    const float d = float(std::min<uint16_t>(s.death_gush, 200)) / 100.0f;
    const float a = float(std::min<uint16_t>(s.amount, 200)) / 100.0f;
    // With both settings at 100 a fresh gush wants ceil(6.67) = 7 drops an update; at a fade of
    // 0.5 it wants 4.
    const float k = d * a * 6.66666651f;
    const auto pulsing = [&](uint16_t e) { return e < length && e % kSecond < kPulseUpdates; };
    size_t count = 0;
    for (const auto& [actor, gush] : gushes)
        if (const auto* f = std::get_if<gush::Flowing>(&gush); f && pulsing(f->elapsed)) ++count;
    for (auto& [actor, gush] : gushes) {
        auto* flowing = std::get_if<gush::Flowing>(&gush);
        if (!flowing) continue;
        const auto transform = transforms.find(flowing->part);
        const uint16_t e = flowing->elapsed;
        // An ended gush stays in the map as Stopped and later calls pass over it. The assignment
        // destroys the Flowing that `flowing` points to, so the loop must move on at once.
        if (transform == transforms.end() || e >= length) {
            gush = gush::Stopped{};
            continue;
        }
        flowing->elapsed = uint16_t(e + 1);
        if (e % kSecond >= kPulseUpdates) continue;
        const float fade = std::sqrt(1.0f - float(e) / float(length));
        const float wanted_f = std::ceil(k * fade);
        const size_t wanted = wanted_f > 0 ? size_t(wanted_f) : 0;
        const size_t free = drops.size() < kDropRoom ? kDropRoom - drops.size() : 0;
        // The room left divided by the pulsing gushes left, rounded up: 10 free places among three
        // gushes that want plenty go 4, 3 and 3.
        const size_t share = free == 0 ? 0 : (free + std::max<size_t>(count, 1) - 1) / std::max<size_t>(count, 1);
        if (count > 0) --count;
        const size_t n = std::min(share, wanted);
        if (n == 0) continue;
        const Point p = placed(transform->second, flowing->offset);
        const float scale = fade * std::sqrt(d);
        for (size_t i = 0; i < n; ++i) {
            const float u1 = uniform();
            const float u2 = uniform();
            const float u3 = uniform();
            drops.push_back({DropOrigin::Gush,
                             p,
                             p,
                             {(u1 - 0.5f) * 120.0f * scale, (-90.0f - 60.0f * u2) * scale, (u3 - 0.5f) * 120.0f * scale},
                             90});
        }
    }
}

// Emission precedes the drops' advance, so new drops are among those advanced, and wounds take
// room before gushes do. The sound requests are emptied at both ends, so the result holds only
// those this call raised.
std::vector<morvek_core::math::Vector3<int32_t>> Blood::advance_wounds(uint64_t update, const Matrices& transforms,
                                                                       const surfaces::Surfaces& surfaces,
                                                                       std::span<const OriginalTexture> sprites) {
    sound_requests.clear();
    const settings::blood::Blood& s = settings;
    emit_wounds(update, s, transforms);
    emit_gushes(s, transforms);
    advance_drops(update, sprites, Receivers{&surfaces, {}});
    std::vector<morvek_core::math::Vector3<int32_t>> landed;
    for (const SoundRequest& request : std::exchange(sound_requests, {})) landed.push_back(request.first);
    return landed;
}

}  // namespace morvek_pc::visuals::blood
