/*
 * Most tests here put a player state and a HUD state into a fresh fixture, run one update or one
 * HUD call, and compare the resulting sprite list, sounds, byte count and carried-over state with
 * hand-built values. The sprite list is compared by position, so the order is part of what is
 * checked: item panel, player gauge, requested gauges, strain indicator. The minimap tests call
 * the map's own step with a separate sprite list. The last tests go through the whole game update
 * with a pad value, and then through encoding and decoding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "core/game/hud.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::hud {
namespace {

using morvek_assets::texture::Image;
using morvek_test::MissionKit;
using Point = std::array<int16_t, 2>;

using morvek_test::ran;

// The kit's game with a player holding nothing, no bleeding state and an
// empty sound list, and gauge styles that tell the two gauges apart.
struct Panel {
    // Must stay declared before the player, which is initialised from it. The player is a separate
    // copy, so edits to it reach the HUD only because step passes it in; the game's own hero is
    // unchanged.
    game::Game game = MissionKit::shared();
    actor::Actor player = game.player_actor();
    // The context hands this counter to the HUD, which adds to it, so a test can set a start value
    // and read the total after a step.
    uint32_t bytes = 0;

    // The two styles differ in every number, so a gauge drawn with the wrong one fails. The first
    // two numbers give the bar height: 10 + 40 × value / max for style 0, 2 + 20 × value / max for
    // style 1. The pair is the offset of the number from the gauge.
    Panel() {
        player.inventory.fill(0);
        player.bleeding.reset();
        player.aiming = false;
        player.pad = {};
        game.effects.sounds.clear();
        game.hud.styles[0] = {10, 40, {-20, 3}, 0x100, 30, 31};
        game.hud.styles[1] = {2, 20, {8, -4}, 0, 32, 33};
    }
    Context context() { return {game.assets, game.effects, game.math, bytes}; }
    const Image& image(size_t k) const { return game.assets.images->at(k); }
    // Replaces any earlier bleeding state. Passing 0 still leaves bleeding enabled, which is a
    // different case from having no bleeding state at all.
    void bandages(uint16_t n) {
        player.bleeding.emplace();
        player.bleeding->settings.enabled = true;
        player.bleeding->bandages = n;
    }
    // A step with no strain indicator.
    morvek_assets::Status step(int32_t strain = 20001, int32_t clock = 1) {
        // The default strain of 20001 is one above the largest value that draws an indicator, and
        // the default clock of 1 is odd, the phase in which a low gauge flashes.
        Context c = context();
        return game.hud.step(player, strain, clock, c);
    }
    std::vector<int16_t> sounds() const {
        std::vector<int16_t> out;
        for (const auto& s : game.effects.sounds) out.push_back(s.second);
        return out;
    }
};

// Digits are cut from one strip, 4 wide each, so digit 7 starts 28 to the right of the strip's
// left edge. A d of -1 is accepted too and points 4 to the left, which is what a negative gauge
// value draws. The width is narrowed after make, so make sees the full strip.
Sprite digit(const Image& strip, int d, Point at) {
    Sprite s = Sprite::make(strip, at);
    s.image.width = 4;
    s.image.uv[0] = uint8_t(strip.uv[0] + 4 * d);
    return s;
}

// Kinds 1 and 3 are the only ones held, so the cursor has to skip the empty slots between them.
// Slots 0 to 25 always take part and slot 26, the bandages, only while bleeding is enabled. Slot
// 25 can be reached while aiming and slot 26 while bandages are held.
TEST(HudCursor, WalksToTheNextAvailableSlot) {
    struct Case {
        const char* name;
        size_t cursor;
        uint16_t trigger;
        uint16_t held;
        std::optional<uint16_t> bandages;  // none: bleeding off
        bool aiming;
        size_t expected;
        bool sound;
    };
    const Case cases[] = {
        {"forward to the next owned kind", 1, 0x0001, 0, std::nullopt, false, 3, true},
        {"on to the bandages", 3, 0x0001, 0, 2, false, 26, true},
        {"no bandages held: round to the first kind", 3, 0x0001, 0, 0, false, 1, true},
        {"bleeding off: 26 slots", 3, 0x0001, 0, std::nullopt, false, 1, true},
        {"backward past zero to the bandages", 1, 0x0002, 0, 2, false, 26, true},
        {"backward wins over forward", 3, 0x0003, 0, std::nullopt, false, 1, true},
        {"the aiming slot", 3, 0x0001, 0, std::nullopt, true, 25, true},
        {"held 0x0010 keeps the cursor", 1, 0x0001, 0x0010, std::nullopt, false, 1, false},
        {"no press", 1, 0, 0, std::nullopt, false, 1, false},
        {"the bandage slot folds when bleeding is off", 26, 0, 0, std::nullopt, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the cursor, the sounds and the bleeding state of one
        // case out of the next.
        Panel p;
        p.player.inventory[1] = 1;
        p.player.inventory[3] = 4;
        // None and 0 are kept apart here: none leaves bleeding off, while 0 keeps slot 26 in the
        // walk but unavailable.
        if (c.bandages) p.bandages(*c.bandages);
        p.player.aiming = c.aiming;
        p.player.pad.trigger = c.trigger;
        p.player.pad.held = c.held;
        p.game.hud.cursor = c.cursor;
        ASSERT_TRUE(ran(p.step()));
        EXPECT_EQ(p.game.hud.cursor, c.expected);
        EXPECT_EQ(p.sounds(), c.sound ? std::vector<int16_t>{kCursorSound} : std::vector<int16_t>{});
    }
}

// With nothing to stop at, the walk goes all the way round and ends on slot 4 again. The press
// still counts as a move, so the sound plays once, at the origin. An empty slot under the cursor
// selects nothing.
TEST(HudCursor, AnEmptyPanelReturnsToItsSlotWithTheSound) {
    Panel p;
    p.game.hud.cursor = 4;
    p.player.pad.trigger = 0x0001;
    ASSERT_TRUE(ran(p.step()));
    EXPECT_EQ(p.game.hud.cursor, 4u);
    EXPECT_EQ(p.sounds(), std::vector<int16_t>{kCursorSound});
    ASSERT_EQ(p.game.effects.sounds.size(), 1u);
    EXPECT_EQ(p.game.effects.sounds[0].first, (math::Vector3<int32_t>{0, 0, 0}));
    EXPECT_FALSE(p.game.hud.selected);
}

// Icons run from right to left, 20 apart, starting at x 140. The step is per drawn icon and not
// per kind, so kinds 2, 5 and 21 stand at 140, 120 and 100. Low kinds use image 20 + kind, here 22
// and 25. Icons away from the cursor are scaled to 2730, while the one under it keeps the scale
// that make gives.
TEST(HudPanel, IconsCountsAndHighlight) {
    Panel p;
    p.player.inventory[2] = 255;  // no number
    p.player.inventory[5] = 12;
    p.player.inventory[21] = 1;  // drawn with the shared icon
    p.game.hud.cursor = 5;
    p.game.hud.spin = 100;
    ASSERT_TRUE(ran(p.step()));

    const Image& strip = p.image(kDigitImage);
    std::vector<Sprite> expected;
    Sprite icon2 = Sprite::make(p.image(22), {140, 92});
    icon2.scale = {2730, 2730};
    expected.push_back(icon2);
    // Counts are written units first, each further digit 6 to the left, starting at icon x + 2 and
    // y + 8. For 12 that is the 2 at x 142 and then the 1 at x 136.
    expected.push_back(digit(strip, 2, {142, 100}));
    expected.push_back(digit(strip, 1, {136, 100}));
    Sprite ring = Sprite::make(p.image(kHighlightImage), {120, 92});
    // The spin is advanced before it is drawn: 100 - 24576 = -24476 is both the rotation of the
    // ring and the value kept for the next update.
    ring.rotation = 100 - 24576;
    ring.blend = 2;
    ring.depth = 1;
    expected.push_back(ring);
    expected.push_back(Sprite::make(p.image(25), {120, 92}));
    expected.push_back(digit(strip, 1, {122, 100}));
    Sprite icon21 = Sprite::make(p.image(kHighIconImage), {100, 92});
    icon21.scale = {2730, 2730};
    expected.push_back(icon21);
    // Only the leading sprites are compared, because the player's life gauge follows them in the
    // same list.
    ASSERT_GE(p.game.hud.sprites.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.game.hud.sprites[i], expected[i]);
    }
    EXPECT_EQ(p.game.hud.selected, items::kind::Kind::SmokeBomb);
    EXPECT_EQ(p.game.hud.spin, 100 - 24576);
}

// Five icons take x 140 down to 60, so the bandages land on the next free place, x 40. The cursor
// on slot 26 highlights them but leaves the selected kind empty, since bandages are not an item
// kind.
TEST(HudPanel, BandagesAfterTheLastIcon) {
    Panel p;
    for (size_t k : {0, 1, 2, 3, 4}) p.player.inventory[k] = 255;
    p.bandages(7);
    EXPECT_EQ(Hud::bandage_position(p.player), (Point{40, 92}));
    p.game.hud.cursor = 26;
    ASSERT_TRUE(ran(p.step()));
    // Five icons, then the count at x + 22 and the highlight at x.
    const auto& s = p.game.hud.sprites;
    ASSERT_GE(s.size(), 7u);
    EXPECT_EQ(s[5], digit(p.image(kDigitImage), 7, {62, 100}));
    EXPECT_EQ(s[6].image, p.image(kHighlightImage));
    EXPECT_EQ(s[6].position, (Point{40, 92}));
    EXPECT_EQ(s[6].rotation, -24576);
    EXPECT_FALSE(p.game.hud.selected);

    // Both ways of having no bandages give no position: a count of zero, and no bleeding state.
    p.player.bleeding->bandages = 0;
    EXPECT_FALSE(Hud::bandage_position(p.player));
    p.player.bleeding.reset();
    EXPECT_FALSE(Hud::bandage_position(p.player));
}

// A request stores actor, value, max and timer. A max below 1 is raised to 1, so 0 and -5 both
// become 1. The timer starts at 300, or at 100 when the value is 0.
TEST(HudLife, RequestsReuseTheirSlotAndIgnoreASixth) {
    Hud h;
    h.request_life(7, 50, 100);
    h.request_life(8, 0, 0);
    EXPECT_EQ(h.requests[0], (LifeRequest{7, 50, 100, 300}));
    EXPECT_EQ(h.requests[1], (LifeRequest{8, 0, 1, 100}));
    h.requests[0].timer = 12;
    h.request_life(7, 0, -5);  // same actor: same slot, timer restarted
    EXPECT_EQ(h.requests[0], (LifeRequest{7, 0, 1, 100}));
    // Actors 7 and 8 already hold two of the five slots, so these three fill the table and the
    // request for actor 12 is dropped without changing it.
    for (size_t id : {9, 10, 11}) h.request_life(id, 5, 5);
    const auto full = h.requests;
    h.request_life(12, 5, 5);
    EXPECT_EQ(h.requests, full);
    // An expired slot is free again, ahead of later ones.
    h.requests[1].timer = 0;
    h.request_life(12, 5, 5);
    EXPECT_EQ(h.requests[1], (LifeRequest{12, 5, 5, 300}));
}

// The bar flashes on odd clocks once the value is at most a quarter of the max: 25 of 100 does, 26
// does not. Division truncates, so 26 gives 10 + 1040 / 100 = 20, the same height as 25. A max of
// 0 gives 10 + 40 × 3 / 1 = 130, and -1 of 10 gives 10 - 4 = 6.
TEST(HudLife, GaugeNumberFrameAndFlashingBar) {
    struct Case {
        int16_t value;
        int16_t max;
        int32_t clock;
        std::vector<int> digits;
        uint16_t height;
        uint8_t color;
    };
    // Style 0: bar 10 + 40 × v / m, number at (-20, 3).
    const Case cases[] = {
        {100, 100, 1, {0, 0, 1}, 50, 128},
        {25, 100, 1, {5, 2}, 20, 230},  // a quarter, odd update: flashing
        {25, 100, 2, {5, 2}, 20, 128},
        {26, 100, 1, {6, 2}, 20, 128},
        {3, 0, 1, {3}, 130, 128},   // max 0 counts as 1 for the bar only
        {-1, 10, 1, {-1}, 6, 230},  // a negative value ends after its one digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Panel p;
        Hud& h = p.game.hud;
        // Calling life directly, without a step, leaves just one gauge in the list: digits from
        // the units up, then frame, then bar.
        ASSERT_TRUE(ran(h.life(*p.game.assets.images, {-148, 105}, c.value, c.max, 0, c.clock)));
        ASSERT_EQ(h.sprites.size(), c.digits.size() + 2);
        for (size_t i = 0; i < c.digits.size(); ++i)
            EXPECT_EQ(h.sprites[i], digit(p.image(kDigitImage), c.digits[i], {int16_t(-168 - 6 * int(i)), 108}));
        Sprite frame = Sprite::make(p.image(30), {-148, 105});
        frame.pivot = {0, 0};
        frame.rotation = 0x100;
        frame.blend = 1;
        frame.depth = 1;
        EXPECT_EQ(h.sprites[c.digits.size()], frame);
        const Sprite& bar = h.sprites.back();
        EXPECT_EQ(bar.image.width, p.image(31).width);
        // Only the height of the bar follows the value; its width stays that of the image.
        EXPECT_EQ(bar.image.height, c.height);
        EXPECT_EQ(bar.pivot, (std::array<uint16_t, 2>{0, 0}));
        EXPECT_EQ(bar.rotation, 0x100);
        EXPECT_EQ(bar.color, (std::array<uint8_t, 3>{c.color, c.color, c.color}));
        EXPECT_EQ(bar.blend, 2);
        EXPECT_EQ(bar.depth, 0);
    }
}

// The style index is checked before anything is drawn, so a refused gauge leaves no partial
// sprites behind.
TEST(HudLife, OnlyTwoStyles) {
    Panel p;
    EXPECT_EQ(p.game.hud.life(*p.game.assets.images, {0, 0}, 1, 1, 2, 0).error(), "Missing life gauge style");
    EXPECT_TRUE(p.game.hud.sprites.empty());
}

TEST(HudLife, StepDrawsThePlayerThenTheRequestedGauges) {
    Panel p;
    p.player.health = 80;
    p.player.max_health = 100;
    p.game.hud.request_life(4, 9, 9);
    p.game.hud.request_life(5, 7, 9);
    // A timer of 1 is the last drawn update: the gauge still appears in this step, the timer drops
    // to 0, and the next step leaves it out.
    p.game.hud.requests[0].timer = 1;
    ASSERT_TRUE(ran(p.step()));
    const auto& s = p.game.hud.sprites;
    // Player: two digits, frame, bar; each request: one digit, frame, bar.
    ASSERT_EQ(s.size(), 4u + 3u + 3u);
    // The panel is empty, so the player's gauge starts at index 0 and its frame is at 2. The
    // requests follow with style 1, the first at x -140 and the second 60 further right. A full
    // bar of that style is 2 + 20 high.
    EXPECT_EQ(s[2].position, (Point{-148, 105}));
    EXPECT_EQ(s[4].position, (Point{-132, -94}));  // (-140, -90) + (8, -4)
    EXPECT_EQ(s[5].position, (Point{-140, -90}));
    EXPECT_EQ(s[6].image.height, 2 + 20);
    EXPECT_EQ(s[8].position, (Point{-80, -90}));
    EXPECT_EQ(p.game.hud.requests[0].timer, 0);
    EXPECT_EQ(p.game.hud.requests[1].timer, 299);
    ASSERT_TRUE(ran(p.step()));
    EXPECT_EQ(p.game.hud.sprites.size(), 4u + 3u);
}

// From 20000 down to 1 the indicator grows and counts up. With u = 20000 - strain, a strain of
// 10000 shows u / 200 = 50 and scale 2048 + 2048 × 10000 / 20000 = 3072. At 0 and below there is
// no number and the scale stays 4096, with separate images for 0, for -1 to -20000, and beyond.
// The sound plays only in that negative range, on clocks divisible by 30.
TEST(HudStrain, IndicatorImageNumberScaleAndSound) {
    struct Case {
        int32_t strain;
        int32_t clock;
        std::optional<size_t> image;
        std::vector<int> digits;
        int16_t scale;
        bool sound;
    };
    const Case cases[] = {
        {20001, 30, std::nullopt, {}, 0, false},
        {20000, 30, 46, {0}, 2048, false},
        {10000, 1, 46, {0, 5}, 3072, false},
        {1, 1, 46, {9, 9}, 4095, false},
        {0, 30, 48, {}, 4096, false},
        {-1, 30, 47, {}, 4096, true},
        {-1, 31, 47, {}, 4096, false},
        {-20000, 60, 47, {}, 4096, true},
        {-20001, 30, 49, {}, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strain);
        Panel p;
        p.player.health = 5;
        p.player.max_health = 5;
        p.game.hud.strain_phase = 1000;
        ASSERT_TRUE(ran(p.step(c.strain, c.clock)));
        const auto& s = p.game.hud.sprites;
        // A health of 5 out of 5 gives one digit, a frame and a bar, so the strain sprites begin
        // at index 3.
        const size_t gauge = 3;
        EXPECT_EQ(p.sounds(), c.sound ? std::vector<int16_t>{kStrainSound} : std::vector<int16_t>{});
        if (!c.image) {
            EXPECT_EQ(s.size(), gauge);
            EXPECT_EQ(p.game.hud.strain_phase, 1000);
            continue;
        }
        ASSERT_EQ(s.size(), gauge + c.digits.size() + 1);
        for (size_t i = 0; i < c.digits.size(); ++i)
            EXPECT_EQ(s[gauge + i], digit(p.image(kDigitImage), c.digits[i], {int16_t(-100 - 6 * int(i)), 100}));
        // The pulse speeds up as strain falls and stays at its fastest from 0 down. A strain of
        // 10000 adds 10000 >> 5 = 312, giving phase 1312; a strain of 20000 adds nothing, so the
        // phase stays at 1000.
        const int32_t u = c.strain > 0 ? 20000 - c.strain : 20000;
        const uint16_t phase = uint16_t(1000 + (u >> 5));
        EXPECT_EQ(p.game.hud.strain_phase, phase);
        const int32_t sine = p.game.math.tables().sin_cos[phase & 4095][0];
        // A sine between -4096 and 4096 gives a level from 31 to 223, so the result fits in the
        // byte.
        const uint8_t level = uint8_t(sine * 96 / 4096 + 127);
        Sprite expected = Sprite::make(p.image(*c.image), {-134, 92});
        expected.scale = {c.scale, c.scale};
        expected.color = {level, level, level};
        expected.blend = 2;
        EXPECT_EQ(s.back(), expected);
    }
}

// 65535 + 625 wraps to 624. Since 65536 is a multiple of the 4096 steps used for the sine lookup,
// the wrap causes no jump in the pulse.
TEST(HudStrain, PhaseWrapsAtSixteenBits) {
    Panel p;
    p.game.hud.strain_phase = 65535;
    ASSERT_TRUE(ran(p.step(0)));
    EXPECT_EQ(p.game.hud.strain_phase, uint16_t(65535 + 625));
}

TEST(HudBytes, TwentyFourPerSpriteAndSixteenMoreWhenTransformed) {
    Panel p;
    p.player.health = 5;
    p.player.max_health = 5;
    p.player.inventory[0] = 1;
    p.player.inventory[1] = 1;
    // With the fixture's 0x100 the frame and bar would be rotated as well and count as
    // transformed. Zero leaves exactly three transformed sprites, for a total of 1000 + 240 + 48 =
    // 1288.
    p.game.hud.styles[0].sprite_word = 0;
    p.bytes = 1000;
    ASSERT_TRUE(ran(p.step(20000)));
    // Sprites: ring (rotated), icon 0, digit, icon 1 (scaled), digit; gauge
    // digit, frame, bar; strain number, strain image (scaled).
    ASSERT_EQ(p.game.hud.sprites.size(), 10u);
    EXPECT_EQ(p.bytes, 1000u + 10 * 24 + 3 * 16);
}

// Two conditions are checked: at least 52 images, and every style index below the table size. With
// 62 images, 62 is refused and 61 is the last valid index, so setting it to 61 leaves the frame
// index of 200 as the only cause of the last refusal.
TEST(HudImages, IncompleteTableRefused) {
    Hud h;
    std::vector<Image> images(52);
    EXPECT_TRUE(ran(h.check(images)));
    images.resize(51);
    EXPECT_EQ(h.check(images).error(), "Incomplete HUD image table");
    images.resize(62);
    h.styles[1].bar_image = 62;
    EXPECT_EQ(h.check(images).error(), "Incomplete HUD image table");
    h.styles[1].bar_image = 61;
    h.styles[0].frame_image = 200;
    EXPECT_EQ(h.check(images).error(), "Incomplete HUD image table");
}

TEST(HudImages, GameBuiltOverAShortTableIsRefused) {
    MissionKit kit;
    auto assets = kit.mission_assets().value();
    const auto exe = kit.executable().value();
    // Building over the full table first shows that the later refusal comes from the shortened
    // table alone.
    auto made = game::Game::create(assets, exe, 0, 1);
    ASSERT_TRUE(made.ok()) << made.error();
    // The kit's styles name images 0; the short table still holds those.
    assets.images.edit().resize(51);
    made = game::Game::create(assets, exe, 0, 1);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "Incomplete HUD image table");
}

// The table is checked in step as well as at creation, so images removed from a running game end
// in an error and not in a read past the end.
TEST(HudImages, StepRefusesATableThatLostItsPictures) {
    Panel p;
    p.game.assets.images.edit().resize(40);
    EXPECT_EQ(p.step().error(), "Incomplete HUD image table");
}

// --- Minimap -------------------------------------------------------------

struct MapRun {
    Panel p;
    std::vector<Sprite> sprites;

    morvek_assets::Status step(bool shown) {
        // Sprites and sounds are emptied before each call, so a test sees the output of one
        // update. The map's lines are left alone, because clearing those is the map's own job.
        sprites.clear();
        p.game.effects.sounds.clear();
        Context c = p.context();
        return p.game.hud.map.step(shown, p.player, p.game.items, p.game.scene, sprites, c);
    }
    // The marker of a world point (x, z) under the kit's placement.
    std::vector<map::Line> mark(int32_t x, int32_t z, std::array<uint8_t, 3> color) const {
        const auto& pl = p.game.assets.map_placement;
        // A scale below 1 counts as 1, which avoids dividing by zero. Each coordinate is divided
        // by the scale before the rotation; since integer division truncates, another order could
        // move a marker by a pixel. With no rotation a point lands at center x + x / k and center
        // y - z / k. The marker is two crossing strokes reaching 2 pixels each way.
        const int32_t k = std::max(pl.scale, 1);
        const auto [s, c] = p.game.math.pair(int16_t(pl.rotation));
        const int32_t mx = pl.center[0] + (c * (x / k) + s * (z / k)) / 4096;
        const int32_t my = pl.center[1] + (s * (x / k) - c * (z / k)) / 4096;
        return {{{int16_t(mx - 2), int16_t(my - 2)}, {int16_t(mx + 2), int16_t(my + 2)}, color},
                {{int16_t(mx + 2), int16_t(my - 2)}, {int16_t(mx - 2), int16_t(my + 2)}, color}};
    }
};

// The offset falls by 40 per update from 160 to 0. Each update after the first also draws a dimmer
// trail at the previous offset, behind the map. The shade stays at 0 for two updates and then
// grows by 10, and the opening sound plays once.
TEST(Minimap, SlidesInOverFiveUpdatesThenMarks) {
    MapRun r;
    const Image& image = r.p.game.assets.map_image;
    const int32_t offsets[] = {160, 120, 80, 40, 0};
    const uint8_t shades[] = {0, 0, 10, 20, 30};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        r.p.bytes = 0;
        ASSERT_TRUE(ran(r.step(true)));
        EXPECT_EQ(r.p.game.hud.map.shade, shades[i]);
        EXPECT_TRUE(r.p.game.hud.map.lines.empty());
        EXPECT_EQ(r.p.sounds(), i == 0 ? std::vector<int16_t>{kMapSound} : std::vector<int16_t>{});
        Sprite map = Sprite::make(image, {int16_t(offsets[i]), 0});
        map.depth = 1;
        if (i == 0) {
            EXPECT_EQ(r.sprites, std::vector<Sprite>{map});
            EXPECT_EQ(r.p.bytes, 56u);
        } else {
            Sprite trail = Sprite::make(image, {int16_t(offsets[i - 1]), 0});
            trail.color = {60, 60, 60};
            trail.depth = 2;
            EXPECT_EQ(r.sprites, (std::vector<Sprite>{trail, map}));
            EXPECT_EQ(r.p.bytes, 24u + 56u);
        }
        // The state turns to 2 in the same update that brings the offset to 0, but markers are
        // drawn only from the following update on.
        EXPECT_EQ(r.p.game.hud.map.state, i < 4 ? 1 : 2);
    }

    // Open: the player's marker, and the marker of the player's rice only.
    r.p.game.scene.models.at(r.p.player.root_model).local.translation = {12000, -300, -8000};
    items::Item& rice = r.p.game.items.items.at(3);
    rice.kind = items::kind::Kind::ColoredRice;
    rice.behavior.value = items::state::Used<items::state::Rice>{r.p.player.id, {}};
    r.p.game.scene.models.at(rice.model).local.translation = {4000, 0, -2000};
    // The two extra items each break one condition: this one is rice used by another actor, the
    // next is the player's but not rice. Both share the first item's model, so a wrongly drawn
    // marker would show up as extra lines.
    items::Item& other = r.p.game.items.items.at(4);
    other = rice;
    other.behavior.value = items::state::Used<items::state::Rice>{r.p.player.id + 1, {}};
    items::Item& smoke = r.p.game.items.items.at(5);
    smoke = rice;
    smoke.kind = items::kind::Kind::SmokeBomb;
    r.p.bytes = 0;
    ASSERT_TRUE(ran(r.step(true)));
    EXPECT_EQ(r.p.game.hud.map.shade, 40);
    EXPECT_EQ(r.p.game.hud.map.offset, 0);
    auto lines = r.mark(12000, -8000, {20, 20, 200});
    const auto rice_lines = r.mark(4000, -2000, {200, 20, 20});
    lines.insert(lines.end(), rice_lines.begin(), rice_lines.end());
    EXPECT_EQ(r.p.game.hud.map.lines, lines);
    // Makes sure the two markers lie apart, so that the comparison above can tell whose position
    // was used.
    EXPECT_NE(lines[0].from, lines[2].from);
    Sprite map = Sprite::make(image, {0, 0});
    map.depth = 1;
    EXPECT_EQ(r.sprites, std::vector<Sprite>{map});
    EXPECT_EQ(r.p.bytes, 56u + 16u * 4);

    // Not shown: closed at once, nothing drawn; the next opening restarts.
    r.p.bytes = 0;
    ASSERT_TRUE(ran(r.step(false)));
    EXPECT_EQ(r.p.game.hud.map.state, 0);
    EXPECT_FALSE(r.p.game.hud.map.shade);
    EXPECT_TRUE(r.p.game.hud.map.lines.empty());
    EXPECT_TRUE(r.sprites.empty());
    EXPECT_EQ(r.p.bytes, 0u);
    ASSERT_TRUE(ran(r.step(true)));
    EXPECT_EQ(r.p.game.hud.map.offset, 160);
    EXPECT_EQ(r.p.sounds(), std::vector<int16_t>{kMapSound});
}

// After two updates the offset is 120. Closing forgets it, so the next opening starts again at 160
// with shade 0 and does not go on from the middle.
TEST(Minimap, ClosingMidwayRestartsFromTheEdge) {
    MapRun r;
    ASSERT_TRUE(ran(r.step(true)));
    ASSERT_TRUE(ran(r.step(true)));
    ASSERT_TRUE(ran(r.step(false)));
    ASSERT_TRUE(ran(r.step(true)));
    EXPECT_EQ(r.p.game.hud.map.state, 1);
    EXPECT_EQ(r.p.game.hud.map.offset, 160);
    EXPECT_EQ(r.p.game.hud.map.shade, 0);
}

// --- In the update ---------------------------------------------------------

TEST(HudUpdate, TheKitMissionDrawsThePanelAndTheMap) {
    game::Game game = MissionKit::shared();
    constexpr uint16_t kMap = 0x0100;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ran(game.step(kMap)));
        // The map is added after all other HUD sprites, so while it is open it is the last one in
        // the list.
        const Sprite& map = game.hud.sprites.back();
        EXPECT_EQ(map.image, game.assets.map_image);
        EXPECT_EQ(map.position[0], std::max(0, 160 - 40 * i));
    }
    EXPECT_EQ(game.hud.map.shade, 40);
    ASSERT_EQ(game.hud.map.lines.size(), 2u);
    EXPECT_EQ(game.hud.map.lines[0].color, (std::array<uint8_t, 3>{20, 20, 200}));
    // The player's gauge is there, number first.
    bool gauge = false;
    for (const Sprite& s : game.hud.sprites)
        gauge = gauge || (s.position == Point{-148, 105} && s.blend == 1);
    EXPECT_TRUE(gauge);

    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.hud.map.state, 0);
    EXPECT_TRUE(game.hud.map.lines.empty());
    EXPECT_NE(game.hud.sprites.back().image, game.assets.map_image);
}

// A pad script over the panel and the map: cursor steps both ways, the map
// held for a while, let go and opened again.
uint16_t panel_pad(size_t update) {
    // The map button is held for 40 updates and released for 40. Steps last one update each, so
    // every one is a new press. Where both divisors match, as at update 77, the forward step is
    // taken.
    const uint16_t map = (update / 40) % 2 == 0 ? 0x0100 : 0;
    const uint16_t step = update % 7 == 0 ? 0x0001 : update % 11 == 0 ? 0x0002 : 0;
    return uint16_t(map | step);
}

TEST(HudUpdate, ReplaysAndRestoresExactly) {
    const auto play = [](game::Game& game, size_t from, size_t to) {
        // A failed ASSERT inside the lambda leaves only the lambda, so the test itself goes on to
        // the comparisons.
        for (size_t u = from; u < to; ++u) ASSERT_TRUE(ran(game.step(panel_pad(u))));
    };
    const auto stocked = [] {
        game::Game game = MissionKit::shared();
        for (size_t k : {0, 3, 8, 15}) game.player_actor().inventory[k] = uint8_t(2 + k);
        return game;
    };
    game::Game first = stocked(), second = stocked();
    play(first, 0, 300);
    play(second, 0, 300);
    EXPECT_EQ(morvek_assets::codec::encode(first), morvek_assets::codec::encode(second));
    // Guards against an empty success: two equal runs prove little if the highlight never turned.
    EXPECT_NE(first.hud.spin, 0);

    game::Game straight = stocked();
    play(straight, 0, 150);
    // The game is saved halfway, at update 150, and both copies play on with the same pad script.
    // Anything the encoding left out that affects play would make them drift apart by update 300.
    auto restored = morvek_assets::codec::decode<game::Game>(morvek_assets::codec::encode(straight));
    ASSERT_TRUE(restored.ok()) << restored.error();
    game::Game resumed = std::move(restored).value();
    play(straight, 150, 300);
    play(resumed, 150, 300);
    EXPECT_EQ(morvek_assets::codec::encode(resumed), morvek_assets::codec::encode(straight));
    EXPECT_EQ(resumed.hud, first.hud);
}

}  // namespace
}  // namespace morvek_core::hud
