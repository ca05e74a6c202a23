/*
 * Scrolls textures by queuing copies within video memory, and checks both the offsets and the
 * copied pixels. A TextureScroll keeps its offset in sixteenths of a texel; a full tick advances
 * it, wraps it at sixteen times the size and queues a TextureMove from the shifted source to a
 * fixed destination. Pixels change only when apply_texture_moves() runs after the tick, working
 * from the end of the list and leaving it empty.
 */
#include "core/effects/texture.h"

#include <gtest/gtest.h>

#include "assets/texture/vram.h"
#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;

// Copies go to (64, 0) in the given size and are read from a tiling that starts at (512, 256).
texture::TextureScroll scroll(std::array<int16_t, 2> speed, uint16_t width, uint16_t height = 32) {
    return {{0, 0}, speed, {64, 0, width, height}, {512, 256}};
}

// Meant for a slot known to hold a scroll: an empty one is not caught here.
const texture::TextureScroll& scroll_in(const EffectWorld& world, size_t slot) {
    return std::get<texture::TextureScroll>(*world.effects.slots[slot]);
}

// Speed 16 is one texel, and after 64 updates 64 x 16 = 1024 wraps to 0. The list holds a single
// move after each tick, so those of the tick before are gone.
TEST(EffectTextureScroll, OneTexelPerUpdateAndBackAfterTheWidth) {
    EffectWorld world;
    world.effects.slots[3] = scroll({16, 0}, 64);
    for (uint16_t k = 1; k <= 64; ++k) {
        ASSERT_TRUE(world.tick().ok());
        ASSERT_EQ(world.effects.texture_moves.size(), 1u);
        const uint16_t texel = k % 64;
        EXPECT_EQ(world.effects.texture_moves[0], (texture::TextureMove{{uint16_t(512 + texel), 256, 64, 32}, {64, 0}}))
            << k;
    }
    EXPECT_EQ(scroll_in(world, 3).offset, (std::array<int16_t, 2>{0, 0}));
    EXPECT_EQ(world.random.calls, 0u);
}

// A negative sum is read as unsigned 32 bits before the remainder is taken. Width 64 gives (2^32 -
// 16) mod 1024 = 1008, one texel back from the end, but height 24 gives (2^32 - 8) mod 384 = 248
// and not 376.
TEST(EffectTextureScroll, NegativeSpeedWrapsByTheUnsignedRemainder) {
    struct Case {
        std::array<int16_t, 2> speed;
        uint16_t width, height;
        std::array<int16_t, 2> offset;
    };
    const Case cases[] = {
        {{-16, 0}, 64, 32, {1008, 0}},
        // (2^32 - 16) mod 768 = 240: not a power of two, the scroll jumps.
        {{-16, 0}, 48, 32, {240, 0}},
        {{0, -8}, 64, 32, {0, 504}},
        {{0, -8}, 64, 24, {0, 248}},
        {{40, 24}, 2, 1, {8, 8}},
        {{0, 0}, 64, 32, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " speed " << c.speed[0] << "," << c.speed[1]);
        EffectWorld world;
        world.effects.slots[1] = scroll(c.speed, c.width, c.height);
        ASSERT_TRUE(world.tick().ok());
        EXPECT_EQ(scroll_in(world, 1).offset, c.offset);
        ASSERT_EQ(world.effects.texture_moves.size(), 1u);
        const auto& move = world.effects.texture_moves[0];
        // Only whole texels shift the source: offset 504 reads from 256 + 504 / 16 = 287, and the
        // remaining 8 sixteenths have no effect yet.
        EXPECT_EQ(move.rect, (std::array<uint16_t, 4>{uint16_t(512 + c.offset[0] / 16), uint16_t(256 + c.offset[1] / 16),
                                                      c.width, c.height}));
        EXPECT_EQ(move.destination, (std::array<uint16_t, 2>{64, 0}));
    }
}

// If either size is zero, neither axis moves, which also avoids a remainder by zero.
TEST(EffectTextureScroll, AdvanceMovesOnlyTheOffsets) {
    struct Case {
        const char* name;
        std::array<int16_t, 2> offset, speed;
        uint16_t width, height;
        std::array<int16_t, 2> expected;
    };
    const Case cases[] = {
        // 270 mod (16 x 16).
        {"past the width", {250, 0}, {20, 0}, 16, 16, {14, 0}},
        // 5 - 20 = 2^32 - 15 unsigned; mod 160 that is 96 - 15 = 81, where a
        // signed remainder would give 145.
        {"negative speed, width 10", {5, 0}, {-20, 0}, 10, 16, {81, 0}},
        {"negative speed, power of two", {0, 0}, {0, -1}, 10, 16, {0, 255}},
        {"zero width stays", {7, 9}, {20, 20}, 0, 16, {7, 9}},
        {"zero height stays", {7, 9}, {20, 20}, 16, 0, {7, 9}},
    };
    for (const Case& c : cases) {
        texture::TextureScroll s = scroll(c.speed, c.width, c.height);
        s.offset = c.offset;
        // Comparing against a full copy shows that the speed, the destination and the source stay
        // untouched.
        texture::TextureScroll expected = s;
        expected.offset = c.expected;
        s.advance();
        EXPECT_EQ(s, expected) << c.name;
    }
}

// With false the tick neither steps the scrolls nor queues their copies.
TEST(EffectTextureScroll, AmbientAdvanceLeavesScrollsAlone) {
    EffectWorld world;
    world.effects.slots[1] = scroll({16, 16}, 64);
    ASSERT_TRUE(world.tick(false).ok());
    EXPECT_TRUE(world.effects.texture_moves.empty());
    EXPECT_EQ(scroll_in(world, 1), scroll({16, 16}, 64));
}

// Both scrolls write the same 4 x 4 area. Slot 5's move stands later in the list and is applied
// first, so slot 2's copy overwrites it and 0x1111 remains.
TEST(EffectTextureMoves, AppliedLastToFirstSoTheLowerSlotWins) {
    EffectWorld world;
    morvek_assets::texture::Vram vram;
    // Pixels lie row after row, 1024 to a row. Returning a reference lets the helper both plant a
    // pixel and read one back.
    const auto at = [&](size_t x, size_t y) -> uint16_t& { return vram.pixels.all()[y * 1024 + x]; };
    at(512, 256) = 0x1111;  // the tiling of slot 2's scroll
    at(600, 300) = 0x2222;  // the tiling of slot 5's scroll
    world.effects.slots[2] = texture::TextureScroll{{0, 0}, {0, 0}, {10, 10, 4, 4}, {512, 256}};
    world.effects.slots[5] = texture::TextureScroll{{0, 0}, {0, 0}, {10, 10, 4, 4}, {600, 300}};
    ASSERT_TRUE(world.tick().ok());
    ASSERT_EQ(world.effects.texture_moves.size(), 2u);
    ASSERT_TRUE(world.effects.apply_texture_moves(vram).ok());
    EXPECT_TRUE(world.effects.texture_moves.empty());
    EXPECT_EQ(at(10, 10), 0x1111);
}

TEST(EffectTextureMoves, ACopyOutsideVideoMemoryEndsTheUpdateAndEmptiesTheList) {
    Effects effects;
    morvek_assets::texture::Vram vram;
    vram.pixels.set(0, 7);
    // The middle move would read columns 1020 to 1027, past the last column, 1023. The other two
    // copy the pixel set to 7 above.
    effects.texture_moves = {{{0, 0, 1, 1}, {5, 5}}, {{1020, 0, 8, 8}, {0, 0}}, {{0, 0, 1, 1}, {6, 6}}};
    const auto status = effects.apply_texture_moves(vram);
    EXPECT_EQ(status.error(), "Texture copy outside VRAM");
    // The list is emptied on failure too, so the moves not yet made are dropped and not tried
    // again.
    EXPECT_TRUE(effects.texture_moves.empty());
    // The last move ran before the failing one; the first never did.
    EXPECT_EQ(vram.pixels[6 * 1024 + 6], 7);
    EXPECT_EQ(vram.pixels[5 * 1024 + 5], 0);
}

}  // namespace
}  // namespace morvek_core::effects
