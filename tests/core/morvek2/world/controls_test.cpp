/*
 * Checks the Controls value in isolation: its binary and JSON forms, the refusal of stealth
 * playback outside the table, the HUD notices raised by observed events, and item selection
 * through the HUD strip. full() supplies the filled value that the codec tests compare with a
 * default one, and the stealth test starts from its engaged session. Byte offsets are found by
 * encoding two values that differ in one member, so the tests hold no layout of their own. The
 * notice and strip tests call Controls directly, and within one test later calls build on the
 * slots that earlier ones filled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/world/controls.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_round_trip.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace codec = morvek_assets::codec;
using hud::Enemy;
using hud::Pickup;

// Other tests lean on these values: JsonShape expects focus 5 and walking {230, true}, and the
// stealth test dereferences c.stealth. A field is only round-tripped away from its default if it
// is set here.
Controls full() {
    Controls c;
    c.camera_actor = 3;
    c.previous_camera = -2;
    c.ledge_check = 7;
    c.wall_allowed = true;
    c.story_damage = -40;
    c.unlocked_items[4] = true;
    // Item 19 is the last of the 20 entries, so a form that dropped the array's end would not
    // compare equal.
    c.unlocked_items[19] = true;
    // The playback is hero 2, style 6, next 1. Decoding refuses hero 3 and style 7, so larger
    // values here would break the round trip.
    c.stealth = control::stealth::StealthSession{{2, 6, 1}, {10, -20, 30}};
    c.focus = 5;
    c.drain_uses = 9;
    c.death_music = true;
    c.hud.enemies[1] = Enemy{4, std::nullopt};
    c.hud.pickups[0] = Pickup{3, 60};
    c.walking = walking::Walking{230, true};
    c.dismemberment.execution_scene = true;
    c.attack_assist = true;
    return c;
}

TEST(Morvek2Controls, RoundTripsInBothForms) {
    // The default value covers empty optionals, the filled one their contents.
    for (const Controls& c : {Controls{}, full()}) {
        const auto decoded = codec::decode<Controls>(codec::encode(c));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, c);
        const auto read = morvek_test::json_round_trip(c);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c);
    }
}

TEST(Morvek2Controls, JsonShape) {
    // Empty optionals are written as null, while the nested hud and dismemberment are objects even
    // at their defaults.
    const codec::Json absent = codec::to_json(Controls{});
    EXPECT_TRUE(absent["stealth"].is_null());
    EXPECT_TRUE(absent["focus"].is_null());
    EXPECT_TRUE(absent["walking"].is_null());
    ASSERT_TRUE(absent["unlocked_items"].is_array());
    // The array keeps its full length with nothing unlocked, one boolean per item.
    EXPECT_EQ(absent["unlocked_items"].size(), 20u);
    EXPECT_TRUE(absent["unlocked_items"][0].is_boolean());
    EXPECT_TRUE(absent["hud"].is_object());
    EXPECT_TRUE(absent["dismemberment"].is_object());

    const codec::Json present = codec::to_json(full());
    EXPECT_EQ(codec::compact(present["walking"]), R"({"clip":230,"held":true})");
    EXPECT_TRUE(present["stealth"].is_object());
    EXPECT_EQ(present["focus"], 5);
    std::vector<std::string> keys;
    // Comparing the collected keys pins both the set and the order of the fields. The order is not
    // alphabetical, so it also relies on a Json type that keeps insertion order. A field added to
    // Controls has to be added to this list at the same place.
    for (const auto& [key, value] : present.items()) keys.push_back(key);
    const std::vector<std::string> order = {
        "camera_actor", "previous_camera", "ledge_check", "wall_allowed", "story_triggered", "story_damage",
        "unlocked_items", "stealth", "focus", "armor", "drain_attack", "drain_uses", "death_music",
        "transition_ready", "hud", "walking", "dismemberment", "multi_target_attacks", "attack_assist"};
    EXPECT_EQ(keys, order);
}

// The offset of the first byte that differs between two stored forms.
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Stops at the end of the shorter form. If one is a prefix of the other, the result is the
    // shorter length and no longer an index into it.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST(Morvek2Controls, StealthOutsideTheTableIsRefused) {
    Controls c = full();
    // With hero, style and next all 0, a 1 in a single member makes that member's byte the first
    // difference. The offsets found this way are where the refused 3 and 7 go.
    c.stealth->playback = {0, 0, 0};
    const std::vector<uint8_t> valid = codec::encode(c);
    Controls hero = c;
    hero.stealth->playback.hero = 1;
    Controls style = c;
    style.stealth->playback.style = 1;
    const size_t hero_at = differing(valid, codec::encode(hero));
    const size_t style_at = differing(valid, codec::encode(style));
    morvek_test::expect_refused<Controls>(valid, {{"hero 3", hero_at, 3, "Invalid Morvek 2 controls"},
                                                  {"style 7", style_at, 7, "Invalid Morvek 2 controls"}});
    // Hero 2 and style 6 still decode, so 3 and 7 above are the first values past each limit.
    c.stealth->playback = {2, 6, 0};
    EXPECT_TRUE(codec::decode<Controls>(codec::encode(c)).ok());

    // The next event may stand at the end of its list, not beyond it.
    morvek_assets::morvek2::registry::stealth::Table table{};
    // Hero 2 and style 6 pick this list. With two events, next may be 0, 1 or 2, where 2 means all
    // have been played, and 3 is refused.
    table[2][6].resize(2);
    c.stealth->playback.next = 2;
    EXPECT_TRUE(c.check_stealth(table).ok());
    c.stealth->playback.next = 3;
    EXPECT_EQ(c.check_stealth(table).error(), "Invalid Morvek 2 controls");
    // Without a session there is no position to check, so the table does not matter.
    c.stealth.reset();
    EXPECT_TRUE(c.check_stealth(table).ok());
}

TEST(Morvek2Controls, ObservedNotices) {
    actor::Actor guard;
    guard.kind = 0x10;
    actor::Actor boss;
    boss.kind = 0xE3;
    Controls c;
    c.observe(2, guard, event::ShowHealth{});
    // Lowered by hand so that a restart to 300 would show. A duplicate notice would instead take
    // slot 1, which the boss must get.
    c.hud.enemies[0]->remaining = 12;
    c.observe(2, guard, event::ShowHealth{});  // already shown: not restarted, not added
    c.observe(4, boss, event::ShowHealth{});   // no time-out
    c.observe(6, guard, event::Voice{15});     // no notice
    EXPECT_EQ(c.hud.enemies[0], (Enemy{2, 12}));
    EXPECT_EQ(c.hud.enemies[1], (Enemy{4, std::nullopt}));
    EXPECT_FALSE(c.hud.enemies[2]);
    // Slots 0 and 1 are taken, so actors 5, 6 and 7 fill slots 2, 3 and 4.
    for (size_t i = 5; i < 9; ++i) c.observe(i, guard, event::ShowHealth{});
    EXPECT_EQ(c.hud.enemies[4], (Enemy{7, 300}));  // the fifth slot; actor 8 finds none

    // Item 21 raises no notice, so 1, 2, 3 and 4 fill the four places and the last one holds 4.
    for (const size_t item : {1, 2, 21, 3, 4}) c.observe(0, guard, event::Pickup{item});
    EXPECT_EQ(c.hud.pickups[0], (Pickup{1, 60}));
    EXPECT_EQ(c.hud.pickups[3], (Pickup{4, 60}));
    // A count other than 60 shows that a notice keeps its own time when it moves down a place.
    c.hud.pickups[1]->remaining = 9;
    c.observe(0, guard, event::Pickup{20});  // the oldest goes
    const std::array<std::optional<Pickup>, 4> expected = {Pickup{2, 9}, Pickup{3, 60}, Pickup{4, 60},
                                                           Pickup{20, 60}};
    EXPECT_EQ(c.hud.pickups, expected);
}

TEST(Morvek2Controls, SelectionThroughTheStrip) {
    struct Case {
        std::vector<size_t> held;  // items with a count
        uint16_t bandages;
        std::optional<uint8_t> selected;
        bool backward;
        std::optional<uint8_t> chosen;
        bool bandage;
        // What select returns: the entry that was current before the move, or 21 when the
        // inventory had none selected.
        size_t previous;
    };
    // Entries without a count are skipped in both directions. Backward from 2 the search wraps
    // round the end and reaches 5.
    const std::vector<Case> cases = {
        {{2, 5}, 0, 2, false, 5, false, 2},
        {{2, 5}, 0, 5, false, 2, false, 5},  // wraps past the bandage entry
        {{2, 5}, 1, 5, false, 5, true, 5},   // the bandage is entry 21
        {{2, 5}, 0, 2, true, 5, false, 2},
        {{2}, 0, 2, false, 2, false, 2},     // nothing else: kept
        {{}, 0, 2, false, std::nullopt, false, 2},  // nothing held at all: cleared
        {{2}, 0, std::nullopt, false, std::nullopt, false, 21},
    };
    for (const Case& k : cases) {
        inventory::Inventory inv;
        for (const size_t item : k.held) inv.counts[item] = 1;
        inv.selected = k.selected ? std::optional<inventory::Item>(inventory::Item{*k.selected}) : std::nullopt;
        Controls c;
        c.hud.bandages = k.bandages;
        EXPECT_EQ(c.hud.select(inv, k.backward), k.previous);
        const std::optional<uint8_t> selected =
            inv.selected ? std::optional<uint8_t>(inv.selected->number) : std::nullopt;
        // Choosing the bandage leaves the inventory's own selection as it was, so that case
        // compares with k.selected. The bandage is recorded only in the HUD's flag.
        EXPECT_EQ(selected, k.bandage ? k.selected : k.chosen) << k.held.size() << " " << k.backward;
        EXPECT_EQ(c.hud.bandage_selected, k.bandage);
    }
    // The strip's colours mark the entry left and the one chosen.
    inventory::Inventory inv;
    inv.counts[2] = inv.counts[5] = 1;
    inv.selected = inventory::Item{2};
    Controls c;
    c.select_item(inv, false, true);
    EXPECT_EQ(inv.selected, inventory::Item{5});
    // Going from 2 to 5 gives the entry left 96 and the chosen one 128.
    EXPECT_EQ(c.hud.item_colors[2], 96);
    EXPECT_EQ(c.hud.item_colors[5], 128);
    EXPECT_EQ(c.hud.offset, 1u);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
