#include "core/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "assets/codec.h"
#include "core/math/math.h"
#include "tests/support/math_tables.h"

namespace morvek_core::audio {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(VoiceRequest, StoredFormHasTheListenerInline) {
    const Voice v{3, 56, {1, -1, 2}, {{10, 0, -10}, 1024, std::nullopt}};
    EXPECT_EQ(codec::encode(v), (Bytes{3, 112, 2, 1, 4, 20, 0, 19, 0x80, 0x10, 0}));

    Voice looking = v;
    looking.listener.camera = -300;
    EXPECT_EQ(codec::encode(looking), (Bytes{3, 112, 2, 1, 4, 20, 0, 19, 0x80, 0x10, 1, 0xD7, 0x04}));
    EXPECT_EQ(codec::decode<Voice>(codec::encode(looking)).value(), looking);

    Bytes bad_presence = codec::encode(v);
    bad_presence.back() = 2;
    EXPECT_EQ(codec::decode<Voice>(bad_presence).error(), "Invalid option byte 2");
}

// The listener at the origin facing `heading`; a source straight ahead of
// heading 0 (on −z) has the direction 0, so r is −heading − camera.
Listener ears(int16_t heading = 0, std::optional<int16_t> camera = std::nullopt) {
    return {{0, 0, 0}, heading, camera};
}

std::optional<Sound> heard(const Listener& l, std::optional<math::Vector3<int32_t>> source, int16_t n = 40) {
    const math::Math& m = morvek_test::synthetic_math();
    auto r = l.sound(m, source, n);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : std::nullopt;
}

// The table square root rounds, so axis distances are chosen by what it
// measures: the nearest beyond `d`, the farthest within it.
int32_t beyond(int32_t d) {
    const math::Math& m = morvek_test::synthetic_math();
    for (int32_t z = d - 100; z <= d + 100; ++z)
        if (m.square_root(z * z) > d) return z;
    ADD_FAILURE() << "nothing measures beyond " << d;
    return d;
}
int32_t within(int32_t d) {
    const math::Math& m = morvek_test::synthetic_math();
    for (int32_t z = d + 100; z >= d - 100; --z)
        if (m.square_root(z * z) <= d) return z;
    ADD_FAILURE() << "nothing measures within " << d;
    return d;
}

TEST(ListenerSound, UnplacedSoundsAreCentred) {
    EXPECT_EQ(heard(ears(700, 300), std::nullopt, 40), (Sound{40, 126, 64}));
    EXPECT_EQ(heard(ears(), std::nullopt, 18), (Sound{18, 62, 64}));
}

TEST(ListenerSound, PanFoldsTheAngle) {
    struct Case {
        int32_t r;
        uint8_t pan;
    };
    // r = a − camera − heading with a = 0 for a source ahead on −z.
    const Case cases[] = {{0, 64}, {2048, 64}, {1000, 126}, {-1000, 2}, {1024, 64}, {3000, 68},
                          {-3000, 68}, {-2047, 1}, {-2048, 64}};
    const int32_t z = -5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const auto s = heard(ears(int16_t(-c.r)), math::Vector3<int32_t>{0, 0, z});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pan, c.pan);
    }
    // The camera's look-around offset turns the ears further.
    EXPECT_EQ(heard(ears(-500, -500), math::Vector3<int32_t>{0, 0, z})->pan, 126);
    // A source on +x lies a quarter turn off: (1024 >> 4) AND 63 is 0.
    EXPECT_EQ(heard(ears(), math::Vector3<int32_t>{5000, 0, 0})->pan, 64 - 0);
}

TEST(ListenerSound, LevelFallsWithDistanceAndHeight) {
    const math::Math& m = morvek_test::synthetic_math();
    // Just outside the near zone: level 127 − ⌊128 × 2000 / 18000⌋ = 113
    // for every measure up to 2109.
    const int32_t z2000 = beyond(1999);
    ASSERT_LT(m.square_root(z2000 * z2000), 2109);
    EXPECT_EQ(heard(ears(), math::Vector3<int32_t>{0, 0, -z2000}), (Sound{40, 112, 64}));
    // 1999 on both axes is still the near zone.
    const int32_t z1999 = within(1999);
    EXPECT_EQ(heard(ears(), math::Vector3<int32_t>{0, 1999, -z1999}), (Sound{40, 126, 64}));
    // 9000 on level ground: ⌊(127 − 64) × 127 / 128⌋ = 62 for every measure
    // from 9000 to 9140.
    const int32_t z9000 = beyond(8999);
    ASSERT_LT(m.square_root(z9000 * z9000), 9141);
    EXPECT_EQ(heard(ears(), math::Vector3<int32_t>{0, 0, -z9000}), (Sound{40, 62, 64}));
    // Height alone: (10000 − 5000) × 127 / 10000 = 63, volume 62.
    EXPECT_EQ(heard(ears(), math::Vector3<int32_t>{0, -5000, 0}), (Sound{40, 62, 64}));
    // The hearing limits.
    EXPECT_TRUE(heard(ears(), math::Vector3<int32_t>{0, 9999, 0}));
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{0, 10000, 0}));
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{0, -10000, 0}));
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{0, 0, -beyond(17999)}));
    EXPECT_TRUE(heard(ears(), math::Vector3<int32_t>{0, 0, -within(17999)}));
}

TEST(ListenerSound, DistantSourcesGiveNoSoundWithoutOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const Listener at_min{{kMin, 0, kMin}, 0, std::nullopt};
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{kMax, 0, 0}));
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{kMax, 0, kMax}));
    EXPECT_FALSE(heard(at_min, math::Vector3<int32_t>{kMax, kMax, kMax}));
    // 46341² alone no longer fits the root's input.
    EXPECT_FALSE(heard(ears(), math::Vector3<int32_t>{46341, 0, 0}));
    const BurningSound burning;
    const auto far = burning.sound(at_min, morvek_test::synthetic_math(), {kMax, kMax, kMax});
    ASSERT_TRUE(far.ok()) << far.error();
    EXPECT_FALSE(far.value());
}

TEST(BurningSound, DefaultsFallOffBySquares) {
    const math::Math& m = morvek_test::synthetic_math();
    const BurningSound defaults;
    const auto fire = [&](const BurningSound& b, int32_t z) {
        auto r = b.sound(ears(), m, {0, 0, -z});
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : std::nullopt;
    };
    // 3000 of 6000: ⌊35 × ⌊126 × 0.25⌋ / 100⌋ = 10 (so for a measure a
    // little off 3000).
    const int32_t z3000 = beyond(2999);
    ASSERT_LT(m.square_root(z3000 * z3000), 3020);
    EXPECT_EQ(fire(defaults, z3000), (Sound{57, 10, 64}));
    EXPECT_FALSE(fire(defaults, beyond(5999)));
    // Closer: the table's own distance, in double precision.
    const int32_t d = m.square_root(1000 * 1000);
    const double near = double(6000 - d) / 6000.0;
    const int32_t f = int32_t(126.0 * near * near);
    EXPECT_EQ(fire(defaults, 1000), (Sound{57, uint8_t(35 * f / 100), 64}));
    // Too quiet to exist: 1 % of a faint fire.
    BurningSound faint = defaults;
    faint.volume = 1;
    EXPECT_FALSE(fire(faint, z3000));
    // Not spatial: 44 in the centre at any distance; volume 0 silent;
    // above 100 acts as 100.
    BurningSound flat = defaults;
    flat.spatial = false;
    EXPECT_EQ(fire(flat, 1000000), (Sound{57, 44, 64}));
    flat.volume = 0;
    EXPECT_FALSE(fire(flat, 10));
    flat.volume = 500;
    EXPECT_EQ(fire(flat, 10), (Sound{57, 126, 64}));
    // Range 0 acts as 1: only a fire on the listener, at full level.
    BurningSound tight = defaults;
    tight.range = 0;
    EXPECT_FALSE(fire(tight, 5));
    EXPECT_EQ(fire(tight, 0), (Sound{57, 44, 64}));
}

TEST(BurningSound, PanFollowsTheListenerRule) {
    const math::Math& m = morvek_test::synthetic_math();
    // A fire 3000 ahead with the ears turned by 1000: pan 126 as an
    // ordinary placed sound; in the near zone the pan stays centred.
    auto turned = BurningSound{}.sound(ears(-1000), m, {0, 0, -beyond(2999)});
    ASSERT_TRUE(turned.ok()) << turned.error();
    ASSERT_TRUE(turned.value());
    EXPECT_EQ(turned.value()->pan, 126);
    auto near = BurningSound{}.sound(ears(-1000), m, {0, 0, -1000});
    ASSERT_TRUE(near.ok());
    EXPECT_EQ(near.value()->pan, 64);
}

TEST(Sound, StoredForm) {
    const Sound s{0x1234, 100, 3};
    EXPECT_EQ(codec::decode<Sound>(codec::encode(s)).value(), s);
}

}  // namespace
}  // namespace morvek_core::audio
