#include "core/effects/effects.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

namespace codec = morvek_assets::codec;

Drawing sprite(Graphic graphic, std::array<int32_t, 2> scale, int32_t rotation) {
    Drawing d;
    d.graphic = graphic;
    d.scale = scale;
    d.rotation = rotation;
    return d;
}

TEST(EffectDrawing, PacketBytes) {
    struct Case {
        const char* what;
        Drawing d;
        uint32_t bytes;
    };
    const Case cases[] = {
        {"unscaled, unrotated", sprite(SmokeImage{1}, {4096, 4096}, 0), 24},
        {"scaled in x", sprite(SmokeImage{1}, {4095, 4096}, 0), 40},
        {"scaled in y", sprite(Plain{55, 2}, {4096, 8192}, 0), 40},
        {"rotated", sprite(FireImage{0}, {4096, 4096}, 1), 40},
        {"rotated past 16 bits", sprite(FireImage{0}, {4096, 4096}, 65536), 40},
        {"scale cut to 16 bits", sprite(GlowImage{2}, {4096 + 65536, 4096 - 65536}, 0), 24},
        {"particle", sprite(Particle{}, {1, 2}, 300), 24},
        {"gun particle", sprite(GunParticle{}, {0, 0}, -7), 24},
        {"gun impact", sprite(GunImpactImage{3}, {0, 0}, 0), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.d.bytes(), c.bytes);
    }
}

TEST(EffectDrawing, BinaryFormFollowsFieldOrder) {
    Drawing d;
    d.link = 4;
    d.graphic = BloodImage{9, true, 3, false};
    d.screen = {-1, 2};
    d.scale = {4096, 1};
    d.colour = {1, 2, 3};
    d.rotation = -2;
    d.depth = 1249;
    EXPECT_EQ(codec::encode(d), (std::vector<uint8_t>{1, 4, 6, 9, 1, 3, 0, 1, 4, 0x80, 0x40, 2, 1, 2, 3, 3, 0xC2, 0x13}));
    EXPECT_EQ(codec::decode<Drawing>(codec::encode(d)).value(), d);

    Effects e;
    e.drawings = {d};
    e.shadows = {Shadow{2, {1, -2, 3}, {0, 1024, 0}, 2048}};
    e.wires.resize(1);
    e.wires[0].drawn_hook = std::pair{math::Matrix{}, true};
    e.fades = {{5, {1, 2, 3}}};
    e.texture_moves = {texture::TextureMove{{1, 2, 3, 4}, {5, 6}}};
    EXPECT_EQ(codec::decode<Effects>(codec::encode(e)).value(), e);
    EXPECT_EQ(morvek_test::json_round_trip(e).value(), e);
}

}  // namespace
}  // namespace morvek_core::effects
