/*
 * Sends item effects such as blasts, fuse sparks, splashes and explosions through a small context
 * and checks what they leave behind. The context borrows the effect pool, the alert and the rules,
 * and collects sounds and blasts in lists of its own, while the random source is passed beside it.
 * Draws are checked as well as results, since their order decides the random results that follow.
 * Refused effects are checked too, because work done before the refusal stays. At the end a
 * half-run sequence is stored in encoded form and must continue to the same state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/items/projectile.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/item_effects.h"
#include "core/random.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::items {
namespace {

namespace codec = morvek_assets::codec;
namespace fx = morvek_core::morvek2::effects;

// Difficulty 1 to 3 picks the entry one lower. 302 is not a multiple of 4, so a three-quarter
// duration shows its rounding.
constexpr std::array<int16_t, 3> kDurations{400, 302, 222};
constexpr char kDifficultyError[] = "Invalid Morvek 2 alert difficulty";
constexpr char kFullPool[] = "Morvek 2 effect pool has no replaceable entry";

assets::Assets item_assets() {
    assets::Assets a;
    a.combat_rules.alert_raise = kDurations;
    for (size_t k = 0; k < a.effect_rules.spread.size(); ++k)
        a.effect_rules.spread[k] = {int32_t(k + 1), -int32_t(k), 3, int32_t(2 * k)};
    return a;
}

// The world's parts an item's effects reach.
struct Parts {
    assets::Assets assets = item_assets();
    fx::Effects pool;
    ai::status::Alert alert;
    random::Random random{1};

    // The context keeps the pool and the alert by reference, so its work is read back from this
    // struct, which has to outlive it. The lists of sounds and blasts start empty in each new
    // context.
    ItemEffects context(uint8_t difficulty = 2) { return {{}, {}, assets, pool, alert, 0, difficulty}; }
};

void fill_with_ribbons(fx::Effects& pool) {
    // Ribbons are entries the pool will not replace, so a pool full of them refuses the next
    // effect.
    pool.effects.assign(fx::kPoolCapacity, fx::ribbon::Ribbon{});
}

TEST(Morvek2ItemEffects, TagsFollowTheDeclarationOrder) {
    // The index of an alternative serves as its tag, so inserting or moving one in the variant
    // changes the tags after it. The count and five positions pin the order.
    EXPECT_EQ(std::variant_size_v<ItemEffect>, 11u);
    EXPECT_EQ(ItemEffect(effect::Blast{}).index(), 0u);
    EXPECT_EQ(ItemEffect(effect::Sound{}).index(), 3u);
    EXPECT_EQ(ItemEffect(effect::Explosion{}).index(), 5u);
    EXPECT_EQ(ItemEffect(effect::FuseSparks{}).index(), 8u);
    EXPECT_EQ(ItemEffect(effect::Ribbon{}).index(), 10u);
}

TEST(Morvek2ItemEffects, BlastSpawnsAndExplodesQuietlyAtThreeQuarters) {
    Parts p;
    ItemEffects c = p.context();
    ASSERT_TRUE(c.emit(effect::Blast{{0, 0, 0}, 3}, p.random).ok());
    EXPECT_EQ(c.blasts, (std::vector<BlastSpawn>{{3, {0, 0, 0}, 0}}));
    EXPECT_TRUE(c.sounds.empty()) << "a kind-2 explosion makes no sound";
    // Three quarters by shifting: 302 * 3 is 906, and 906 >> 2 is 226 with the half dropped.
    EXPECT_EQ(p.alert.remaining, 302 * 3 >> 2);
    EXPECT_EQ(p.alert.position, std::optional<Vector3<int32_t>>(Vector3<int32_t>{0, 0, 0}));
    // The small explosion: one fireball of six and a smoke of four, three draws each.
    EXPECT_EQ(p.pool.effects.size(), 2u);
    EXPECT_EQ(p.random.calls, 6u * 3 + 4u * 3);
}

TEST(Morvek2ItemEffects, AlertsScaleByEffectAndKeepTheirPoint) {
    const Vector3<int32_t> at{-700, 120, 90000};
    struct Case {
        std::string name;
        ItemEffect effect;
        uint8_t difficulty;
        int16_t remaining;
        std::vector<SoundRequest> sounds;
    };
    // A raised alert lasts half its duration, 400 giving 200; a reduced explosion three quarters,
    // 302 giving 226; a full one the whole 222. The sound depends on the kind, not on the
    // reduction: kind 1 is heard either way and kind 2 is not.
    const std::vector<Case> cases{
        {"raised alert halves", effect::RaiseAlert{at}, 1, 200, {}},
        {"reduced explosion", effect::Explosion{1, true, at}, 2, 302 * 3 >> 2, {{at, kExplosionSound}}},
        {"full explosion", effect::Explosion{1, false, at}, 3, 222, {{at, kExplosionSound}}},
        {"kind 2 whole and silent", effect::Explosion{2, false, at}, 3, 222, {}},
        {"odd duration halves downward", effect::RaiseAlert{at}, 3, 111, {}},
    };
    for (const Case& k : cases) {
        Parts p;
        ItemEffects c = p.context(k.difficulty);
        ASSERT_TRUE(c.emit(k.effect, p.random).ok()) << k.name;
        EXPECT_EQ(p.alert.remaining, k.remaining) << k.name;
        EXPECT_EQ(p.alert.position, std::optional<Vector3<int32_t>>(at)) << k.name;
        EXPECT_EQ(c.sounds, k.sounds) << k.name;
        EXPECT_TRUE(c.blasts.empty()) << k.name;
    }
}

TEST(Morvek2ItemEffects, BadDifficultyLeavesTheAlertAfterTheExplosionSound) {
    const Vector3<int32_t> at{5, 6, 7};
    for (uint8_t difficulty : {uint8_t(0), uint8_t(4)}) {
        for (const ItemEffect& effect : {ItemEffect(effect::RaiseAlert{at}), ItemEffect(effect::Explosion{1, true, at}),
                                         ItemEffect(effect::Blast{at, 1})}) {
            Parts p;
            p.alert = {17, Vector3<int32_t>{1, 1, 1}};
            const ai::status::Alert before = p.alert;
            ItemEffects c = p.context(difficulty);
            const auto done = c.emit(effect, p.random);
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error(), kDifficultyError);
            EXPECT_EQ(p.alert, before);
            const bool sounding = std::holds_alternative<effect::Explosion>(effect);
            EXPECT_EQ(c.sounds.size(), sounding ? 1u : 0u) << "the sound comes before the alert";
            // The blast's spawn also stands after the failure, so a caller that sees the error
            // still has the blast in its list.
            EXPECT_EQ(c.blasts.size(), std::holds_alternative<effect::Blast>(effect) ? 1u : 0u);
        }
    }
}

TEST(Morvek2ItemEffects, FuseSparksDrawFourAndRiseFromThePoint) {
    const Vector3<int32_t> at{300, -40, 12};
    Parts p;
    p.random = random::Random(1);
    // Seed 1's draws: 16838, 5758, 10113, 17515, each mod 20 to the rise.
    const std::array<Vector3<int16_t>, 4> velocities{
        Vector3<int16_t>{10, -58, 10}, {-10, -58, 10}, {10, -53, -10}, {-10, -55, -10}};
    // Each expected y is -40 less the draw mod 20: 16838 leaves 18 and gives -58, 10113 leaves 13
    // and gives -53.
    ItemEffects c = p.context();
    ASSERT_TRUE(c.emit(effect::FuseSparks{at}, p.random).ok());
    random::Random four(1);
    for (int i = 0; i < 4; ++i) four.next();
    EXPECT_EQ(p.random, four);
    ASSERT_EQ(p.pool.effects.size(), 1u);
    fx::points::Points expected = fx::points::Points::burst(at, velocities, 2, p.assets.effect_rules);
    expected.colour = {0x80, 0x80, 0x60};
    expected.transparency = 0x01;
    EXPECT_EQ(std::get<fx::points::Points>(p.pool.effects[0]), expected);

    Parts full;
    fill_with_ribbons(full.pool);
    ItemEffects f = full.context();
    const auto refused = f.emit(effect::FuseSparks{at}, full.random);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kFullPool);
    EXPECT_EQ(full.random, four) << "the draws stand whatever the pool does";
}

TEST(Morvek2ItemEffects, SplashRipplesFirstAndStopsAtAFullPool) {
    const Vector3<int32_t> at{1000, -200, -3000};
    Parts p;
    ItemEffects c = p.context();
    ASSERT_TRUE(c.emit(effect::Splash{at}, p.random).ok());
    // The ripple, then the splash's burst and four spray and ripple pairs.
    ASSERT_EQ(p.pool.effects.size(), 1u + 9);
    EXPECT_EQ(p.random.calls, 240u) << "four sprays of twelve drops, five draws each";
    EXPECT_TRUE(std::holds_alternative<fx::sprites::Sprites>(p.pool.effects[1])) << "the splash follows the ripple";
    EXPECT_EQ(std::get<fx::water::Ripple>(p.pool.effects[0]),
              (fx::water::Ripple{std::nullopt, {{1, 1}, {0, 0}}, at, 30, 0, 32}));

    Parts full;
    fill_with_ribbons(full.pool);
    const fx::Effects before = full.pool;
    ItemEffects f = full.context();
    const auto refused = f.emit(effect::Splash{at}, full.random);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kFullPool);
    EXPECT_EQ(full.pool, before);
    // The ripple is refused before the splash begins, so no spray is drawn and the generator stays
    // where it was. The sparks differ: they draw first and ask the pool afterwards.
    EXPECT_EQ(full.random.calls, 0u);
}

TEST(Morvek2ItemEffects, ProjectileAlertsFromItsFlightOnlyForThePlayer) {
    constexpr size_t kPlayer = 0;
    // The flight's position and the struck point differ, so the test shows that the sound and the
    // alert are placed at the first.
    const Vector3<int32_t> flying{4000, -600, 2500};
    const Vector3<int32_t> struck{4100, -650, 2600};
    for (const uint64_t owner : {uint64_t(kPlayer), uint64_t(2)}) {
        Parts p;
        p.alert = {9, std::nullopt};
        morvek2::items::projectile::Projectile blade;
        blade.owner = owner;
        blade.flight.position = flying;
        ItemEffects c = p.context(1);
        ASSERT_TRUE(blade.impact(struck, {0, 0, 4096}, kCaughtSound, kPlayer, c, p.random).ok());
        EXPECT_EQ(c.sounds, (std::vector<SoundRequest>{{flying, kCaughtSound}})) << owner;
        if (owner == kPlayer) {
            EXPECT_EQ(p.alert, (ai::status::Alert{200, flying}));
        } else {
            EXPECT_EQ(p.alert, (ai::status::Alert{9, std::nullopt})) << "an enemy's blade alerts nobody";
        }
    }
    // Here the alert comes before the sound, the reverse of an explosion, so a bad difficulty
    // leaves no sound behind.
    Parts bad;
    morvek2::items::projectile::Projectile blade;
    ItemEffects c = bad.context(0);
    EXPECT_EQ(blade.impact(struck, {}, kStageHitSound, 0, c, bad.random).error(), kDifficultyError);
    EXPECT_TRUE(c.sounds.empty()) << "the failed alert ends the strike before its sound";
}

// Loot rolls and item effects interleaved, as a mission's first frames.
struct Sequence {
    Parts parts;
    std::vector<inventory::Inventory> inventories;
    std::vector<SoundRequest> sounds;
    std::vector<BlastSpawn> blasts;

    void step(size_t i) {
        const Vector3<int32_t> at{int32_t(i) * 100, -int32_t(i), 7};
        const std::array<ItemEffect, 4> cycle{ItemEffect(effect::FuseSparks{at}), effect::Blast{at, i},
                                              effect::Splash{at}, effect::Explosion{uint8_t(i % 3), i % 2 == 0, at}};
        // 1 + i % 3 stays within the valid difficulties 1 to 3. The context lasts one step, so its
        // sounds and blasts are copied out before it goes.
        ItemEffects c = parts.context(uint8_t(1 + i % 3));
        ASSERT_TRUE(c.emit(cycle[i % cycle.size()], parts.random).ok());
        sounds.insert(sounds.end(), c.sounds.begin(), c.sounds.end());
        blasts.insert(blasts.end(), c.blasts.begin(), c.blasts.end());
        const uint16_t code = std::array<uint16_t, 3>{morvek_test::kLootGuard, morvek_test::kLootRice, 0x25}[i % 3];
        // The loot roll draws from the same generator after the effect, so swapping the two would
        // change the results.
        inventories.push_back(inventory::Inventory::for_actor(code, morvek_test::guard_loot(), parts.random));
    }
    // Joins the encoded parts into one byte list for comparison. The sounds are not in it and have
    // to be compared by themselves.
    std::vector<uint8_t> state() const {
        std::vector<uint8_t> out = codec::encode(parts.pool);
        for (const auto& part : {codec::encode(parts.alert), codec::encode(parts.random), codec::encode(inventories),
                                 codec::encode(blasts)})
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }
};

TEST(Morvek2ItemEffects, SequenceRepeatsAndContinuesFromItsStoredForm) {
    constexpr size_t kSteps = 24;
    constexpr size_t kBreak = 11;
    Sequence first;
    Sequence second;
    for (size_t i = 0; i < kSteps; ++i) {
        first.step(i);
        second.step(i);
    }
    EXPECT_EQ(first.state(), second.state());
    EXPECT_EQ(first.sounds, second.sounds);
    // Six each of spark bursts (4), blasts (the small explosion, 30) and
    // splashes (240); four full explosions (96) and two of kind 2 (30); the
    // rolls one or two each.
    EXPECT_EQ(first.parts.random.calls, 6u * 4 + 6u * 30 + 6u * 240 + 4u * 96 + 2u * 30 + 16u + 8u + 8u);

    Sequence broken;
    for (size_t i = 0; i < kBreak; ++i) broken.step(i);
    Sequence resumed;
    // What state() covers is carried over through its encoded form. The generator matters as much
    // as the pool, since the next step, i = 11, is an explosion that draws from it.
    resumed.parts.pool = codec::decode<fx::Effects>(codec::encode(broken.parts.pool)).value();
    resumed.parts.alert = codec::decode<ai::status::Alert>(codec::encode(broken.parts.alert)).value();
    resumed.parts.random = codec::decode<random::Random>(codec::encode(broken.parts.random)).value();
    resumed.inventories =
        codec::decode<std::vector<inventory::Inventory>>(codec::encode(broken.inventories)).value();
    resumed.blasts = codec::decode<std::vector<BlastSpawn>>(codec::encode(broken.blasts)).value();
    for (size_t i = kBreak; i < kSteps; ++i) resumed.step(i);
    EXPECT_EQ(resumed.state(), first.state());
}

}  // namespace
}  // namespace morvek_core::morvek2::world::items
