#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/morvek2/world/controls/events.h"

namespace morvek_core::morvek2::world::controls {
namespace {

using math::Vector3;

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

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
