/*
 * Checks the order and debug text of the event variant, how long an alert lasts for a level and
 * difficulty, and which effect a full pool gives up. The tests share no state: each builds its own
 * values, calls the operation and compares the result. The refusal cases also check that the
 * object kept its old value.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/morvek2/ai/status.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/world/move_bodies/events.h"

namespace morvek_core::morvek2::world::controls {
namespace {

using math::Vector3;

// An index is the position of the alternative in the variant, counted from 0, so the last of 34 is
// 33. Inserting or moving an alternative shifts the ones behind it, and these samples along the
// list catch that.
TEST(Morvek2Events, TagsFollowTheDeclarationOrder) {
    EXPECT_EQ(std::variant_size_v<Event>, 34u);
    EXPECT_EQ(Event(event::Voice{}).index(), 0u);
    EXPECT_EQ(Event(event::Splash{}).index(), 4u);
    EXPECT_EQ(Event(event::Rumble{}).index(), 7u);
    EXPECT_EQ(Event(event::Throw{}).index(), 15u);
    EXPECT_EQ(Event(event::Fire{}).index(), 18u);
    EXPECT_EQ(Event(event::HeldItem{}).index(), 24u);
    EXPECT_EQ(Event(event::UseItem{}).index(), 30u);
    EXPECT_EQ(Event(event::SoundAt{}).index(), 33u);
}

TEST(Morvek2Events, DebugTextIsTheDerivedForm) {
    using control::attack::cue::Clash;
    using morvek_core::effects::RumbleAction;
    // Optional payloads print as None or Some(7), an event without fields prints its bare name,
    // and a nested cue such as Clash prints inside Combat.
    const std::vector<std::pair<Event, std::string>> cases = {
        {event::Splash{2}, "Splash(2)"},
        {event::Sparks{{1, -2, 3}, true}, "Sparks { position: Vector3 { x: 1, y: -2, z: 3 }, parried: true }"},
        {event::Dust{}, "Dust"},
        {event::Voice{28}, "Voice(28)"},
        {event::Rumble{RumbleAction::Knockdown, 4, 1}, "Rumble { action: Knockdown, kind: 4, strength: 1 }"},
        {event::HeldItem{}, "HeldItem(None)"},
        {event::HeldItem{7}, "HeldItem(Some(7))"},
        {event::UseItem{{4}, std::nullopt}, "UseItem { item: Item(4), direction: None }"},
        {event::Fire{control::sequence::Projectile::KunaiFan}, "Fire(KunaiFan)"},
        {event::ItemSound{control::item::ItemSound::Unavailable}, "ItemSound(Unavailable)"},
        {event::Combat{Clash{2, {0, 0, 5}}},
         "Combat(Clash { opponent: 2, position: Vector3 { x: 0, y: 0, z: 5 } })"},
        {event::SoundAt{9, false}, "SoundAt { id: 9, positional: false }"},
    };
    for (const auto& [event, text] : cases) EXPECT_EQ(debug_text(event), text);
}

TEST(Morvek2Alert, RaiseTakesTheDifficultysDuration) {
    const std::array<int16_t, 3> table = {400, 301, 1000};
    struct Case {
        uint8_t level;
        uint8_t difficulty;
        int16_t remaining;
    };
    // Difficulty counts from 1, so 2 picks 301. Level 2 keeps the whole entry, level 1 gives three
    // quarters and level 0 half, rounded down: 301 becomes 225 and 150.
    for (const Case& c : std::vector<Case>{{0, 1, 200}, {1, 2, 225}, {2, 3, 1000}, {0, 2, 150}}) {
        ai::status::Alert alert;
        ASSERT_TRUE(alert.raise(c.level, c.difficulty, table).ok());
        EXPECT_EQ(alert.remaining, c.remaining) << int(c.level) << " " << int(c.difficulty);
    }
    // 0 and 4 lie just outside the three table entries; the refusal must come before either field
    // is written.
    for (const uint8_t difficulty : {0, 4}) {
        ai::status::Alert alert{7, Vector3<int32_t>{1, 2, 3}};
        EXPECT_EQ(alert.raise(0, difficulty, table).error(), "Invalid Morvek 2 alert difficulty");
        EXPECT_EQ(alert, (ai::status::Alert{7, Vector3<int32_t>{1, 2, 3}}));
    }
}

TEST(Morvek2EffectPool, AFullPoolEvictsItsOldestNonRibbon) {
    using effects::Effect;
    effects::Effects pool;
    // Ribbons first, then ripples told apart by their growth.
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(pool.insert(effects::ribbon::Ribbon{}).ok());
    // The bound is the pool's size, not i, so the speeds run from 0 up to whatever fills the pool
    // behind the three ribbons.
    for (int32_t i = 0; pool.effects.size() < effects::kPoolCapacity; ++i) {
        effects::water::Ripple r;
        r.speed = i;
        ASSERT_TRUE(pool.insert(r).ok());
    }
    effects::water::Ripple last;
    last.speed = 99;
    ASSERT_TRUE(pool.insert(last).ok());
    ASSERT_EQ(pool.effects.size(), effects::kPoolCapacity);
    EXPECT_TRUE(std::holds_alternative<effects::ribbon::Ribbon>(pool.effects[2]));
    // Eviction closes the gap, so ripple 1 moves into slot 3 and the new one lands at the back.
    EXPECT_EQ(std::get<effects::water::Ripple>(pool.effects[3]).speed, 1);  // ripple 0 went
    EXPECT_EQ(std::get<effects::water::Ripple>(pool.effects.back()).speed, 99);

    effects::Effects ribbons;
    // With ribbons alone there is nothing to evict, so the insert fails and the pool keeps its
    // contents.
    ribbons.effects.assign(effects::kPoolCapacity, effects::ribbon::Ribbon{});
    const effects::Effects before = ribbons;
    EXPECT_EQ(ribbons.insert(last).error(), "Morvek 2 effect pool has no replaceable entry");
    EXPECT_EQ(ribbons, before);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
