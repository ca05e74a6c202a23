/*
 * Turns the place of a sounding thing into a volume and a pan, or into no sound when it is out of
 * hearing. Listener::sound() drops what lies beyond the limits, then fades by distance and height
 * and pans by the angle to the listener's facing. BurningSound::sound() derives its own volume and
 * asks Listener::sound() for the pan alone. Both measure through root() and treat its empty result
 * as too far.
 */
#include "core/audio.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/math/math.h"

namespace morvek_core::audio {

namespace {

constexpr int32_t kFullVolume = 126;
constexpr int32_t kQuietVolume = 62;
constexpr int16_t kQuietSound = 18;  // heard at 62 when unplaced
constexpr uint8_t kCentre = 64;
// Hearing limits and the near zone, in world units.
constexpr int64_t kHeightLimit = 9999;
constexpr int32_t kDistanceLimit = 17999;
constexpr int64_t kNear = 1999;

// The table square root of a sum of squares formed in 64 bits; none when
// the sum does not fit its signed 32-bit input, which lies beyond every
// hearing limit. A difference past 46340 alone squares beyond it.
template <class... D>
std::optional<int32_t> root(const math::Math& math, D... d) {
    constexpr int64_t kLargest = 46340;
    if (((d < -kLargest || d > kLargest) || ...)) return std::nullopt;
    const int64_t sum = ((d * d) + ...);
    if (sum > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return math.square_root(int32_t(sum));
}

// `l` counts 4096ths of a turn, and 16 of them make one pan step: 512 gives 64 + 32 = 96, -512
// gives 32. The mask holds the offset to 63, so the pan stays within 1 to 127.
uint8_t pan_of(int32_t l) {
    if (l == 0) return kCentre;
    if (l > 0) return uint8_t(kCentre + ((l >> 4) & 63));
    return uint8_t(kCentre - ((-l >> 4) & 63));
}

}  // namespace

morvek_assets::Result<std::optional<Sound>> Listener::sound(const math::Math& math,
                                                            const std::optional<math::Vector3<int32_t>>& source,
                                                            int16_t number) const {
    if (!source)
        return std::optional<Sound>(
            Sound{uint16_t(number), uint8_t(number == kQuietSound ? kQuietVolume : kFullVolume), kCentre});
    const int64_t dx = int64_t(source->x) - position.x;
    const int64_t dy = int64_t(source->y) - position.y;
    const int64_t dz = int64_t(source->z) - position.z;
    const std::optional<int32_t> d = root(math, dx, dz);
    const int64_t ady = dy < 0 ? -dy : dy;
    if (!d || ady > kHeightLimit || *d > kDistanceLimit) return std::optional<Sound>();
    int32_t h = 127;
    int32_t l = 0;
    if (ady > kNear || *d > kNear) {
        // Within the limits the differences fit 32 bits.
        const int32_t a = MORVEK_TRY(math.atan2(int32_t(-dx), int32_t(-dz)));
        const int32_t r = a - int32_t(camera.value_or(0)) - int32_t(heading);
        // Height 5000 and distance 9000 give 5000 * (127 - 64) / 10000 = 31, then volume 30. The
        // near zone keeps 127, which comes out as kFullVolume.
        h = (10000 - int32_t(ady)) * (127 - 128 * *d / 18000) / 10000;
        l = r > 2048 ? 4096 - r : r < -2047 ? r + 4096 : r;
    }
    return std::optional<Sound>(Sound{uint16_t(number), uint8_t(h * 127 / 128), pan_of(l)});
}

morvek_assets::Result<std::optional<Sound>> BurningSound::sound(const Listener& listener, const math::Math& math,
                                                                const math::Vector3<int32_t>& fire) const {
    if (volume == 0) return std::optional<Sound>();
    int32_t f = kFullVolume;
    uint8_t pan = kCentre;
    if (spatial) {
        const int32_t reach = std::max<int32_t>(range, 1);
        const int64_t dx = int64_t(fire.x) - listener.position.x;
        const int64_t dy = int64_t(fire.y) - listener.position.y;
        const int64_t dz = int64_t(fire.z) - listener.position.z;
        const std::optional<int32_t> d = root(math, dx, dy, dz);
        if (!d || *d >= reach) return std::optional<Sound>();
        const std::optional<Sound> placed = MORVEK_TRY(listener.sound(math, fire, kBurningSound));
        // A range wider than the listener's limits can reach a fire the listener gives none for;
        // it is still heard, from the centre.
        if (placed) pan = placed->pan;
        const double near = double(reach - *d) / double(reach);
        f = int32_t(std::clamp(126.0 * near * near, 0.0, 255.0));
    }
    // With volume 35, range 6000 and a fire 3000 away, f is 31 and v 1085, so the volume is 10.
    // Under 100 it would come out as 0, and no sound is returned instead.
    const int32_t v = std::min<int32_t>(volume, 100) * f;
    if (v < 100) return std::optional<Sound>();
    return std::optional<Sound>(Sound{uint16_t(kBurningSound), uint8_t(v / 100), pan});
}

}  // namespace morvek_core::audio
