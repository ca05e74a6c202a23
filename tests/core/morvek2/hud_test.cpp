/*
 * Steps the heads-up display and compares the list of primitives left in hud.frame, where the
 * place in the list is the drawing order. HudScene::step() builds a frame from the scene's health,
 * breath, awareness, agents and inventory: the hero's number and bar, the breath gauge and the
 * radar come before the enemy bars. Other tests call number(), inventory(), select(), aim() or
 * set_bandages() on a bare Hud. From one frame to the next the Hud keeps its pulse, enemy times,
 * notices, strip offset and rotations, so tests seed these and check them again afterwards.
 * Expected sprites must be pushed in the order they are drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/hud.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/inventory.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::hud {
namespace {

namespace codec = morvek_assets::codec;
using Color = std::array<uint8_t, 3>;
using Frame = std::vector<Primitive>;
using morvek_test::HudScene;

constexpr Color kGrey{128, 128, 128};
constexpr Color kBlack{0, 0, 0};

// A plain sprite has no width of its own, scale 4096 and rotation 0. bar() and turned() change
// just the one field they need, so an expected sprite states what sets it apart.
Sprite at(Image image, int16_t x, int16_t y, Color color = kGrey) {
    return Sprite{std::move(image), {x, y}, std::nullopt, 4096, 0, color};
}

Sprite bar(Image image, int16_t x, int16_t y, uint16_t width, Color color) {
    Sprite s = at(std::move(image), x, y, color);
    s.width = width;
    return s;
}

Sprite turned(Image image, int16_t x, int16_t y, int32_t rotation) {
    Sprite s = at(std::move(image), x, y);
    s.rotation = rotation;
    return s;
}

// A bright digit and its shadow.
void digit(Frame& frame, uint8_t d, int16_t x, int16_t y) {
    frame.push_back(at(image::Digit{d}, x, y));
    // The shadow lies one further in both axes and follows its digit in the list.
    frame.push_back(at(image::Digit{d}, int16_t(x + 1), int16_t(y + 1), kBlack));
}

// The first sprite of the image's kind, if any.
std::optional<Sprite> first(const Frame& frame, size_t image_kind) {
    // Kinds are compared by the index of the image variant, so two Digits with different values
    // are the same kind.
    for (const Primitive& p : frame)
        if (const auto* s = std::get_if<Sprite>(&p); s && s->image.index() == image_kind) return *s;
    // An empty result lets a test compare against a sprite that must not be drawn.
    return std::nullopt;
}

size_t count(const Frame& frame, size_t image_kind) {
    size_t n = 0;
    for (const Primitive& p : frame)
        if (const auto* s = std::get_if<Sprite>(&p); s && s->image.index() == image_kind) ++n;
    return n;
}

// Positions of the alternatives in the image variant; reordering that variant means changing these
// too.
constexpr size_t kItemImage = 0, kSelectionImage = 1, kPlayerFillImage = 3, kEnemyFillImage = 5, kKiImage = 6;

// Nothing selected, full breath, a calm radar, no enemies.
HudScene quiet_scene() {
    HudScene s;
    // With no selection, neither the item strip nor the pickup notices are drawn.
    s.inventory.selected.reset();
    // Full breath draws no gauge.
    s.breath = 100;
    s.awareness = kAwarenessClear;
    s.awareness_value = 0;
    return s;
}

// One agent per pair, in order, so an index into this list is the actor number an Enemy refers to.
// The flags go to all of them, on top of those ai_actor() sets.
std::vector<ai::runtime::Agent> agents_with(const std::vector<std::array<int16_t, 2>>& healths, uint32_t flags = 0) {
    std::vector<ai::runtime::Agent> agents;
    for (const auto& [current, maximum] : healths) {
        actor::Actor a = morvek_test::ai_actor();
        a.health = current;
        a.max_health = maximum;
        a.flags |= flags;
        agents.push_back(ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    return agents;
}

TEST(Morvek2Hud, HealthWidthIsAShareOfTheFullBar) {
    struct Case {
        Health health;
        int32_t full, base, width;
    };
    // The share is current * full / maximum, cut toward zero, with base added afterwards: 100 * 57
    // / 200 = 28.5 gives 28, and 60 of 60 gives 50 + 3 = 53. Nothing is clamped, so 300 of 100
    // gives 171, wider than the full bar.
    for (const Case& c : std::vector<Case>{{{100, 200}, 57, 0, 28},
                                           {{20, 200}, 57, 0, 5},
                                           {{60, 60}, 50, 3, 53},
                                           {{-25, 100}, 50, 3, -9},  // toward zero: -12.5 is -12
                                           {{300, 100}, 57, 0, 171}}) {
        const auto width = c.health.width(c.full, c.base);
        ASSERT_TRUE(width.ok());
        EXPECT_EQ(*width, c.width) << c.health.current << "/" << c.health.maximum;
    }
    // A zero maximum comes back as an error instead of being divided by.
    EXPECT_EQ((Health{5, 0}.width(57, 0).error()), "Zero maximum health in Morvek 2 HUD");
}

TEST(Morvek2Hud, NumbersRunRightToLeftWithShadowsAndNoSign) {
    struct Case {
        int32_t value;
        Frame frame;
    };
    Frame minus_25, zero, thousand;
    // Digits step 5 to the left from the given position, starting with the last one; -25 is drawn
    // as 25.
    digit(minus_25, 5, 10, 20);
    digit(minus_25, 2, 5, 20);
    digit(zero, 0, 10, 20);
    // 1070 from its last digit: 0 at x 10, 7 at 5, 0 at 0 and 1 at -5. The inner zero has to be
    // drawn, and nothing may follow the leading 1.
    for (const auto& [d, x] : std::vector<std::pair<uint8_t, int16_t>>{{0, 10}, {7, 5}, {0, 0}, {1, -5}})
        digit(thousand, d, x, 20);
    for (const Case& c : std::vector<Case>{{-25, minus_25}, {0, zero}, {1070, thousand}}) {
        Hud hud;
        hud.number(c.value, {10, 20});
        EXPECT_EQ(hud.frame, c.frame) << c.value;
    }
}

TEST(Morvek2Hud, AQuietFrameIsTheHeroesBarAlone) {
    HudScene s = quiet_scene();
    s.health = {100, 200};
    // A nonzero start shows that a quiet frame neither advances the pulse nor resets it.
    s.hud.pulse = 7;
    ASSERT_TRUE(s.step().ok());
    Frame expected;
    digit(expected, 0, -64, 96);
    digit(expected, 0, -69, 96);
    digit(expected, 1, -74, 96);
    expected.push_back(bar(image::PlayerFill{}, -87, 88, 28, kGrey));
    expected.push_back(at(image::PlayerFrame{}, -100, 82));
    EXPECT_EQ(s.hud.frame, expected);
    EXPECT_EQ(s.hud.pulse, 7);
}

TEST(Morvek2Hud, HeroBarBreathAndRadarOneFramePerRow) {
    struct Case {
        // Rows name just what differs from a quiet scene. An omitted gauge or ki means that the
        // primitive must be absent. Designated initializers have to follow the order of these
        // members, so a new member needs its place in the rows too.
        std::string name;
        Health health{100, 200};
        uint32_t flags = 0;
        uint8_t breath = 100;
        uint8_t awareness = kAwarenessClear;
        uint8_t awareness_value = 0;
        uint8_t pulse = 0;
        Sprite fill;                   // the hero's bar
        std::optional<uint16_t> gauge{};  // the breath primitive
        std::optional<Sprite> ki{};
        uint8_t pulse_after = 0;
    };
    const auto fill = [](uint16_t width, Color color) { return bar(image::PlayerFill{}, -87, 88, width, color); };
    // The level picks the radar's image, and the three colour channels are equal, so one number
    // gives the brightness.
    const auto ki = [](size_t level, uint8_t g) { return at(image::Ki{level}, -130, 85, {g, g, g}); };
    Sprite nearby = ki(0, 72);
    // The nearby state also shrinks the image, here for an awareness value of 40; the other states
    // keep 4096.
    nearby.scale = 2252;
    // A bar narrower than 14 is low and brightens on odd pulses, while the tint flag swaps the
    // greys for greens. Negative health reaches the sprite as uint16_t: -10 * 57 / 200 is cut to
    // -2 and stored as 65534, so that bar counts as wide and stays grey at pulse 1.
    const std::vector<Case> cases = {
        {.name = "half health", .fill = fill(28, kGrey)},
        {.name = "low, odd pulse", .health = {20, 200}, .pulse = 3, .fill = fill(5, {224, 224, 224}), .pulse_after = 3},
        {.name = "low, even pulse", .health = {20, 200}, .pulse = 4, .fill = fill(5, kGrey), .pulse_after = 4},
        {.name = "low, tinted", .health = {20, 200}, .flags = kTintedBar, .pulse = 3, .fill = fill(5, {0, 255, 0}),
         .pulse_after = 3},
        {.name = "tinted", .health = {100, 200}, .flags = kTintedBar, .fill = fill(28, {0, 159, 0})},
        {.name = "negative health", .health = {-10, 200}, .pulse = 1, .fill = fill(uint16_t(-2), kGrey),
         .pulse_after = 1},  // 65534 wide: not below 14
        {.name = "half breath", .breath = 50, .fill = fill(28, kGrey), .gauge = 25},
        {.name = "no breath", .breath = 0, .fill = fill(28, kGrey), .gauge = 0},
        {.name = "spotted", .awareness = kAwarenessSpotted, .fill = fill(28, kGrey), .ki = ki(1, 32),
         .pulse_after = 2},
        {.name = "searching", .awareness = kAwarenessSearching, .pulse = 16, .fill = fill(28, kGrey),
         .ki = ki(3, 159), .pulse_after = 20},
        {.name = "suspicious", .awareness = kAwarenessSuspicious, .pulse = 30, .fill = fill(28, kGrey),
         .ki = ki(2, 47), .pulse_after = 0},  // 34 wraps to 0
        {.name = "nearby", .awareness = kAwarenessNearby, .awareness_value = 40, .pulse = 5, .fill = fill(28, kGrey),
         .ki = nearby, .pulse_after = 6},
        {.name = "spotted past the wrap", .awareness = kAwarenessSpotted, .pulse = 29, .fill = fill(28, kGrey),
         .ki = ki(1, 55), .pulse_after = 0},
        {.name = "calm at the top", .pulse = 30, .fill = fill(28, kGrey), .pulse_after = 30},
    };
    for (const Case& c : cases) {
        HudScene s = quiet_scene();
        s.health = c.health;
        s.flags = c.flags;
        s.breath = c.breath;
        s.awareness = c.awareness;
        s.awareness_value = c.awareness_value;
        s.hud.pulse = c.pulse;
        ASSERT_TRUE(s.step().ok()) << c.name;
        EXPECT_EQ(first(s.hud.frame, kPlayerFillImage), c.fill) << c.name;
        // Stays empty when no Breath primitive was drawn. Breath 50 gives a gauge of 25, and
        // breath 0 still draws one, at 0.
        std::optional<uint16_t> gauge;
        for (const Primitive& p : s.hud.frame)
            if (const auto* b = std::get_if<Breath>(&p)) gauge = b->gauge;
        EXPECT_EQ(gauge, c.gauge) << c.name;
        // The brightness comes from the pulse before it advances. It climbs as 32 + 8 * pulse, so
        // 5 gives 72, and falls from 16 on as 287 - 8 * pulse, so 16 gives 159 and 30 gives 47.
        EXPECT_EQ(first(s.hud.frame, kKiImage), c.ki) << c.name;
        // The radar alone moves the pulse: by 1 when nearby, 2 when spotted, 4 when searching or
        // suspicious. Past 30 it restarts, so 29 + 2 = 31 and 30 + 4 = 34 both become 0. A low bar
        // reads the pulse without changing it.
        EXPECT_EQ(s.hud.pulse, c.pulse_after) << c.name;
    }
}

TEST(Morvek2Hud, NearbyDrawsItsLevelBeforeTheRadar) {
    HudScene s = quiet_scene();
    s.health = {100, 200};
    s.breath = 50;
    s.awareness = kAwarenessNearby;
    s.awareness_value = 40;
    ASSERT_TRUE(s.step().ok());
    Frame expected;
    digit(expected, 0, -64, 96);
    digit(expected, 0, -69, 96);
    digit(expected, 1, -74, 96);
    expected.push_back(bar(image::PlayerFill{}, -87, 88, 28, kGrey));
    expected.push_back(Breath{25});
    // The awareness value 40 is written between the breath gauge and the radar image, its last
    // digit at x -110. The other radar states draw no number.
    digit(expected, 0, -110, 97);
    digit(expected, 4, -115, 97);
    Sprite ki = at(image::Ki{0}, -130, 85, {32, 32, 32});
    ki.scale = 2252;
    expected.push_back(ki);
    expected.push_back(at(image::PlayerFrame{}, -100, 82));
    EXPECT_EQ(s.hud.frame, expected);
}

TEST(Morvek2Hud, EnemyBars) {
    HudScene s = quiet_scene();
    s.health = {100, 200};
    s.agents = agents_with({{60, 60}, {60, 60}, {30, 60}});
    // Slot 1 follows actor 2, whose health is 30 of 60: 30 * 50 / 60 + 3 = 28. Slots lie 60 apart,
    // so this bar is at x -60 where slot 0 has -120.
    s.hud.enemies[1] = Enemy{2, 300};
    ASSERT_TRUE(s.step().ok());
    Frame expected;
    digit(expected, 0, -64, 96);
    digit(expected, 0, -69, 96);
    digit(expected, 1, -74, 96);
    expected.push_back(bar(image::PlayerFill{}, -87, 88, 28, kGrey));
    expected.push_back(at(image::PlayerFrame{}, -100, 82));
    // The number ends 24 and 5 on from the bar's own position, and it is drawn before the fill.
    digit(expected, 0, -36, -87);
    digit(expected, 3, -41, -87);
    expected.push_back(bar(image::EnemyFill{}, -60, -92, 28, kGrey));
    expected.push_back(at(image::EnemyFrame{}, -60, -92));
    EXPECT_EQ(s.hud.frame, expected);
    // Drawing a bar takes one from its slot's time.
    EXPECT_EQ(s.hud.enemies[1], (Enemy{2, 299}));

    struct Case {
        std::string name;
        std::array<int16_t, 2> health;
        uint32_t flags = 0;
        uint8_t awareness = kAwarenessClear;
        uint8_t pulse = 0;
        Color color;
        uint16_t width;
    };
    // Health 10 of 60 gives 10 * 50 / 60 = 8, plus 3 is 11, a low bar. On odd pulses it turns
    // darker, where the hero's turns brighter. The full bar keeps its grey at pulse 1, since
    // blinking is for low bars.
    for (const Case& c : std::vector<Case>{
             {"full", {60, 60}, 0, kAwarenessClear, 1, kGrey, 53},
             {"low, odd pulse", {10, 60}, 0, kAwarenessClear, 1, {32, 32, 32}, 11},
             {"low, even pulse", {10, 60}, 0, kAwarenessClear, 2, kGrey, 11},
             // The radar's advance comes first: pulse 0 becomes 1.
             {"low after the radar", {10, 60}, 0, kAwarenessNearby, 0, {32, 32, 32}, 11},
             {"tinted", {60, 60}, kTintedBar, kAwarenessClear, 0, {32, 191, 32}, 53},
             {"low, tinted", {10, 60}, kTintedBar, kAwarenessClear, 1, {32, 95, 32}, 11},
         }) {
        HudScene t = quiet_scene();
        t.agents = agents_with({c.health}, c.flags);
        t.awareness = c.awareness;
        t.hud.pulse = c.pulse;
        // An empty time means that the bar has no limit.
        t.hud.enemies[0] = Enemy{0, std::nullopt};
        ASSERT_TRUE(t.step().ok()) << c.name;
        EXPECT_EQ(first(t.hud.frame, kEnemyFillImage), bar(image::EnemyFill{}, -120, -92, c.width, c.color))
            << c.name;
    }
}

TEST(Morvek2Hud, EnemyBarsEndByTimeOutOrWhenTheirActorIsGone) {
    HudScene s = quiet_scene();
    s.agents = agents_with({{60, 60}, {60, 60}, {60, 60}, {60, 60}, {60, 60}});
    // Slot 1 names an actor beyond the five agents and is dropped undrawn. Slot 4 has one frame
    // left, which is drawn before the slot is cleared. Slots 0, 2 and 4 therefore make the three
    // bars counted below.
    s.hud.enemies = {Enemy{1, 300}, Enemy{7, 300}, Enemy{4, std::nullopt}, std::nullopt, Enemy{2, 1}};
    ASSERT_TRUE(s.step().ok());
    EXPECT_FALSE(s.hud.enemies[1]);  // actor 7 of 5
    EXPECT_FALSE(s.hud.enemies[4]);  // its last frame drawn
    EXPECT_EQ(count(s.hud.frame, kEnemyFillImage), 3u);
    // Together with the step above this makes 299, taking slot 0 from 300 to 1.
    for (int frame = 2; frame < 300; ++frame) ASSERT_TRUE(s.step().ok());
    EXPECT_EQ(s.hud.enemies[0], (Enemy{1, 1}));
    ASSERT_TRUE(s.step().ok());  // the 300th step draws it and ends it
    EXPECT_EQ(first(s.hud.frame, kEnemyFillImage), bar(image::EnemyFill{}, -120, -92, 53, kGrey));
    EXPECT_FALSE(s.hud.enemies[0]);
    for (int frame = 0; frame < 1000; ++frame) ASSERT_TRUE(s.step().ok());
    EXPECT_EQ(s.hud.enemies[2], (Enemy{4, std::nullopt}));  // a boss keeps its bar

    // Actor 4 is now out of range, which ends even a bar without a time limit.
    s.agents.resize(3);
    ASSERT_TRUE(s.step().ok());
    EXPECT_FALSE(s.hud.enemies[2]);
    EXPECT_EQ(count(s.hud.frame, kEnemyFillImage), 0u);
}

TEST(Morvek2Hud, AZeroMaximumFailsKeepingTheFrameSoFar) {
    HudScene hero = quiet_scene();
    hero.health = {12, 0};
    // The number is drawn before the width is worked out, so the digits of 12 are already in the
    // frame when the step fails, and neither fill nor frame follows them.
    EXPECT_EQ(hero.step().error(), "Zero maximum health in Morvek 2 HUD");
    Frame digits;
    digit(digits, 2, -64, 96);
    digit(digits, 1, -69, 96);
    EXPECT_EQ(hero.hud.frame, digits);

    HudScene enemy = quiet_scene();
    enemy.agents = agents_with({{60, 60}, {5, 0}});
    // Slot 0 is drawn completely before slot 1 fails on its zero maximum.
    enemy.hud.enemies = {Enemy{0, 300}, Enemy{1, 300}, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(enemy.step().error(), "Zero maximum health in Morvek 2 HUD");
    EXPECT_EQ(count(enemy.hud.frame, kEnemyFillImage), 1u);
    EXPECT_TRUE(std::holds_alternative<Sprite>(enemy.hud.frame.back()));
    // The last thing drawn is the shadow of the 5, one beyond its digit at -36, -87.
    EXPECT_EQ(std::get<Sprite>(enemy.hud.frame.back()), at(image::Digit{5}, -35, -86, kBlack));
    EXPECT_EQ(enemy.hud.enemies[0], (Enemy{0, 299}));
    // The failing slot keeps its 300: the step stopped before its time was taken off.
    EXPECT_EQ(enemy.hud.enemies[1], (Enemy{1, 300}));
}

// --- The item strip and the pickup notices --------------------------------

inventory::Inventory holding(const std::vector<size_t>& items, std::optional<uint8_t> selected) {
    inventory::Inventory inv;
    // A count of item + 1 differs from item to item, so the digits drawn tell which count was
    // read. The resurrection leaf has a counter of its own and gets 1.
    for (const size_t item : items) {
        if (item == inventory::kResurrection)
            inv.resurrections = 1;
        else
            inv.counts[item] = uint8_t(item + 1);
    }
    // The selection need not be among the items; several tests select something that is not held.
    inv.selected = selected ? std::optional<inventory::Item>(inventory::Item{*selected}) : std::nullopt;
    return inv;
}

TEST(Morvek2Hud, TheStripAroundTheSelection) {
    {
        Hud hud;
        // Drawing the selection frame takes 0x4000 from the rotation first and then uses the
        // result, so a nonzero start shows both the sprite and the stored value moving.
        hud.rotation = 0x100;
        hud.item_colors[3] = 96;
        hud.inventory(holding({3}, 3));
        Frame expected;
        // The count 3 + 1 = 4 sits 8 beyond the item in both axes and is drawn before it.
        digit(expected, 4, 136, 94);
        expected.push_back(at(image::Item{3}, 128, 86, {96, 96, 96}));
        expected.push_back(turned(image::Selection{}, 128, 86, 0x100 - 0x4000));
        EXPECT_EQ(hud.frame, expected);
        EXPECT_EQ(hud.rotation, 0x100 - 0x4000);
        EXPECT_EQ(hud.offset, 0u);
    }
    {
        // Seven held, the selection two entries in: the grappling hook has
        // no count, five are drawn.
        Hud hud;
        // The offset is how many entries stand before the selection in the strip, so 2 makes it
        // start at item 0. Entries step 24 to the left, from x 128 to 32, and items 5 and 6 find
        // no place.
        hud.offset = 2;
        hud.inventory(holding({0, 1, 2, 3, 4, 5, 6}, 2));
        Frame expected;
        expected.push_back(at(image::Item{0}, 128, 86));
        digit(expected, 2, 112, 94);
        expected.push_back(at(image::Item{1}, 104, 86));
        digit(expected, 3, 88, 94);
        expected.push_back(at(image::Item{2}, 80, 86));
        expected.push_back(turned(image::Selection{}, 80, 86, -0x4000));
        digit(expected, 4, 64, 94);
        expected.push_back(at(image::Item{3}, 56, 86));
        digit(expected, 5, 40, 94);
        expected.push_back(at(image::Item{4}, 32, 86));
        EXPECT_EQ(hud.frame, expected);
        EXPECT_EQ(hud.offset, 2u);
    }
    {
        // The bandage, entry 21, wraps round to the first item.
        Hud hud;
        hud.bandages = 3;
        // The flag takes precedence over the inventory's own selection, item 7. One entry before
        // the bandage is the leaf, item 20, and after the bandage the list starts over at item 7.
        hud.bandage_selected = true;
        hud.offset = 1;
        hud.inventory(holding({7, 20}, 7));
        Frame expected;
        digit(expected, 1, 136, 94);  // the resurrection leaf
        expected.push_back(at(image::Item{20}, 128, 86));
        digit(expected, 3, 112, 94);
        expected.push_back(at(image::Bandage{}, 104, 86));
        expected.push_back(turned(image::Selection{}, 104, 86, -0x4000));
        digit(expected, 8, 88, 94);
        expected.push_back(at(image::Item{7}, 80, 86));
        EXPECT_EQ(hud.frame, expected);
        EXPECT_EQ(hud.offset, 1u);
    }
    {
        // The selection no longer held: drawn from it without a frame; the
        // offset stays.
        Hud hud;
        hud.offset = 3;
        hud.inventory(holding({1, 9}, 5));
        EXPECT_EQ(count(hud.frame, kItemImage), 0u);  // fewer than three before it: nothing
        // One entry before 5 is item 1, which takes the first place, and item 9 comes after it.
        hud.offset = 1;
        hud.inventory(holding({1, 9}, 5));
        EXPECT_EQ(count(hud.frame, kItemImage), 2u);
        EXPECT_EQ(first(hud.frame, kItemImage), at(image::Item{1}, 128, 86));
        EXPECT_EQ(count(hud.frame, kSelectionImage), 0u);
        EXPECT_EQ(hud.offset, 1u);
    }
}

TEST(Morvek2Hud, PickupNoticesBlinkAgeAndLeave) {
    Hud hud;
    hud.item_colors[9] = 96;
    // A count of 60 falls in the hidden phase, 3 and 2 in the shown one. The empty slot between
    // items 9 and 2 leaves no gap: they are drawn 24 apart, at x 104 and 80.
    hud.pickups = {Pickup{4, 60}, Pickup{9, 3}, std::nullopt, Pickup{2, 2}};
    const inventory::Inventory selection = holding({}, 0);  // the hook selected, none held
    hud.inventory(selection);
    const Frame expected = {at(image::Item{9}, 104, 58, {96, 96, 96}), at(image::Item{2}, 80, 58)};
    EXPECT_EQ(hud.frame, expected);
    // A hidden notice ages as well, here from 60 to 59.
    EXPECT_EQ(hud.pickups, (std::array<std::optional<Pickup>, 4>{Pickup{4, 59}, Pickup{9, 2}, std::nullopt,
                                                                   Pickup{2, 1}}));

    // Drawn on alternate pairs of frames.
    Hud blink;
    blink.pickups[0] = Pickup{5, 60};
    std::string shown;
    for (int frame = 0; frame < 8; ++frame) {
        // Emptied before the call, so that the mark below tells of this one frame.
        blink.frame.clear();
        blink.inventory(selection);
        shown += blink.frame.empty() ? '.' : '#';
    }
    // The count before it is lowered decides: 60 is hidden, 59 and 58 show, 57 and 56 are hidden,
    // 55 and 54 show, 53 is hidden. The shown ones are those with the bit of value 2 set.
    EXPECT_EQ(shown, ".##..##.");

    // Only the leading finished notices are rotated out.
    Hud ending;
    // Ageing makes the counts 0, 0, 4 and 0. The first two notices go and the others move up,
    // while item 4 waits at 0 behind item 3.
    ending.pickups = {Pickup{1, 1}, Pickup{2, 1}, Pickup{3, 5}, Pickup{4, 1}};
    ending.inventory(selection);
    EXPECT_EQ(ending.pickups, (std::array<std::optional<Pickup>, 4>{Pickup{3, 4}, Pickup{4, 0}, std::nullopt,
                                                                      std::nullopt}));

    // Nothing selected: nothing drawn, nothing aged.
    Hud idle;
    idle.pickups = hud.pickups;
    idle.inventory(holding({3}, std::nullopt));
    EXPECT_TRUE(idle.frame.empty());
    EXPECT_EQ(idle.pickups, hud.pickups);

    // A fifth notice drops the oldest.
    Hud full;
    // New notices start at 60. With all four slots taken, the fifth pushes out item 1 and the rest
    // move up by one.
    for (const size_t item : {1, 2, 3, 4, 5}) full.pickup(item);
    EXPECT_EQ(full.pickups, (std::array<std::optional<Pickup>, 4>{Pickup{2, 60}, Pickup{3, 60}, Pickup{4, 60},
                                                                    Pickup{5, 60}}));
}

TEST(Morvek2Hud, SelectMovesTheStripsOffset) {
    struct Case {
        std::string name;
        std::vector<size_t> held;
        uint16_t bandages = 0;
        std::optional<uint8_t> selected;
        size_t offset = 0;
        bool backward = false;
        std::optional<uint8_t> chosen;  // the inventory's selection after
        bool bandage = false;
        size_t offset_after = 0;
    };
    // The selection walks the held entries as a ring, with the bandage after the items. With three
    // held the offset follows the entry's place, 0 to 2. With seven it stays at 4 going forward
    // and at 0 going back, so there the strip scrolls under the selection instead.
    const std::vector<Case> cases = {
        {"forward, three held", {2, 5, 9}, 0, 2, 0, false, 5, false, 1},
        {"forward past the last of three", {2, 5, 9}, 0, 9, 2, false, 2, false, 0},
        {"backward from the first of three", {2, 5, 9}, 0, 2, 0, true, 9, false, 2},
        {"backward, three held", {2, 5, 9}, 0, 9, 2, true, 5, false, 1},
        {"forward at the right of seven", {1, 2, 3, 4, 5, 6, 7}, 0, 4, 4, false, 5, false, 4},
        {"forward, seven held", {1, 2, 3, 4, 5, 6, 7}, 0, 4, 1, false, 5, false, 2},
        {"backward at the left of seven", {1, 2, 3, 4, 5, 6, 7}, 0, 4, 0, true, 3, false, 0},
        {"backward, seven held", {1, 2, 3, 4, 5, 6, 7}, 0, 4, 2, true, 3, false, 1},
        {"from an item no longer held", {5, 9}, 0, 2, 1, false, 5, false, 1},
        {"one held", {3}, 0, 3, 0, false, 3, false, 0},
        {"to the bandage", {3}, 2, 3, 0, false, 3, true, 1},
        {"nothing held", {}, 0, 3, 2, false, std::nullopt, false, 2},
    };
    for (const Case& c : cases) {
        Hud hud;
        hud.bandages = c.bandages;
        hud.offset = c.offset;
        inventory::Inventory inv = holding(c.held, c.selected);
        // The return value is the entry selected before the move, even one that is no longer held.
        const size_t previous = hud.select(inv, c.backward);
        EXPECT_EQ(previous, c.selected.value_or(kBandageEntry)) << c.name;
        const std::optional<uint8_t> chosen = inv.selected ? std::optional<uint8_t>(inv.selected->number)
                                                           : std::nullopt;
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(hud.bandage_selected, c.bandage) << c.name;
        EXPECT_EQ(hud.offset, c.offset_after) << c.name;
        // With nothing held there is no new entry whose colour could be checked, and c.chosen must
        // not be dereferenced.
        if (!c.chosen) continue;
        // The inventory still names item 3 once the bandage is chosen, so the flag decides which
        // entry is current.
        const size_t now = c.bandage ? kBandageEntry : *c.chosen;
        EXPECT_EQ(hud.item_colors[now], kNeutralColor) << c.name;
        // The entry just left goes to 96 while the new one is neutral. With a single item held
        // both are the same entry, and it ends up neutral.
        if (now != previous) {
            EXPECT_EQ(hud.item_colors[previous], 96) << c.name;
        }
    }

    // Nothing held: the selection is cleared and the strip disappears.
    HudScene s = quiet_scene();
    s.inventory = holding({}, 3);
    // There is no entry to move to, so select() empties the inventory's selection, and that in
    // turn hides the strip.
    s.hud.select(s.inventory, false);
    EXPECT_FALSE(s.inventory.selected);
    ASSERT_TRUE(s.step().ok());
    EXPECT_EQ(count(s.hud.frame, kItemImage) + count(s.hud.frame, kSelectionImage), 0u);
}

TEST(Morvek2Hud, TheReticleIsDrawnFirst) {
    Hud hud;
    // A primitive already in the frame shows that aim() inserts ahead of it instead of appending.
    hud.frame = {Breath{3}};
    // State 2 stands for no reticle: nothing is drawn.
    hud.aim(3000, 2);
    EXPECT_EQ(hud.frame, (Frame{Breath{3}}));
    hud.aim(3000, 1);
    // Two locked calls turn the reticle by 0x4000 each, to 0x8000, and the later sprite ends up at
    // the front.
    hud.aim(2048, 1);
    Sprite locked = at(image::Aim{}, 0, 0, {255, 255, 255});
    locked.scale = 2048;
    locked.rotation = 0x8000;
    EXPECT_EQ(hud.reticle_rotation, 0x8000);
    ASSERT_EQ(hud.frame.size(), 3u);
    EXPECT_EQ(hud.frame[0], Primitive(locked));
    // Without a lock the colour is dimmer and the angle stands still, though the sprite is still
    // drawn at that angle.
    hud.aim(4096, 0);
    Sprite unlocked = at(image::Aim{}, 0, 0, {64, 64, 64});
    unlocked.rotation = 0x8000;
    EXPECT_EQ(hud.frame[0], Primitive(unlocked));
    EXPECT_EQ(hud.reticle_rotation, 0x8000);

    EXPECT_EQ(aim_state(items::aim::Reticle{2500, true}), (AimState{2500, 1}));
    EXPECT_EQ(aim_state(items::aim::Reticle{4096, false}), (AimState{4096, 0}));
    EXPECT_EQ(aim_state(std::nullopt).state, 2);
}

TEST(Morvek2Hud, BandagesAreCappedAndSelectedWhenNothingElseIsHeld) {
    struct Case {
        std::string name;
        uint16_t count;
        std::vector<size_t> held;
        bool selected_before;
        uint16_t bandages;
        bool selected_after;
    };
    // 150 is cut to 99. A count above 0 selects the bandage when nothing else is held; with an
    // item held, the earlier choice stands. A count of 0 clears the choice. The leaf counts as
    // held too, despite its separate counter.
    for (const Case& c : std::vector<Case>{
             {"capped, nothing else", 150, {}, false, 99, true},
             {"none left", 0, {}, true, 0, false},
             {"an item held", 3, {4}, false, 3, false},
             {"an item held, kept", 3, {4}, true, 3, true},
             {"the leaf held", 3, {inventory::kResurrection}, false, 3, false},
         }) {
        Hud hud;
        hud.bandage_selected = c.selected_before;
        hud.set_bandages(c.count, holding(c.held, std::nullopt));
        EXPECT_EQ(hud.bandages, c.bandages) << c.name;
        EXPECT_EQ(hud.bandage_selected, c.selected_after) << c.name;
    }
}

TEST(Morvek2Hud, RestoredNoticesNameItemsOfTheStrip) {
    Hud hud;
    // 21 is the bandage's entry in the strip, and decoding refuses it in a notice; 20, the leaf,
    // is still accepted.
    hud.pickups[2] = Pickup{21, 5};
    EXPECT_EQ(codec::decode<Hud>(codec::encode(hud)).error(), "Invalid Morvek 2 HUD");
    hud.pickups[2]->item = 20;
    EXPECT_TRUE(codec::decode<Hud>(codec::encode(hud)).ok());

    // Every slot filled, after a step.
    HudScene s = morvek_test::full_hud_scene();
    // Stepping first, and aiming after it, makes the round trip carry drawn sprites and changed
    // state, not just the starting values.
    ASSERT_TRUE(s.step().ok());
    s.hud.aim(3000, 1);
    // An empty enemy slot here would leave part of the encoding untried, so the test stops instead
    // of passing with less covered.
    ASSERT_TRUE(std::all_of(s.hud.enemies.begin(), s.hud.enemies.end(), [](const auto& e) { return e.has_value(); }));
    const auto back = codec::decode<Hud>(codec::encode(s.hud));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s.hud);
}

}  // namespace
}  // namespace morvek_core::morvek2::hud
