/*
 * Holds a native game's state against a retail RAM image and checks the text that comes out: one
 * line for a difference, nothing for a match. mirror() paints a Game into an image, so an
 * untouched image compares equal, and a test then changes the image or a copy of the game.
 * compared() turns the comparison's optional result into a string, which lines_of() splits.
 * running_game() is built once and shared, so a test that needs another state edits a copy. A game
 * at clock 0 gets a shorter comparison, covered by a test of its own.
 */
#include "pc/retail/compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "core/items/state.h"
#include "tests/support/mission_kit.h"
#include "tests/support/retail_recording.h"

namespace morvek_pc::retail::compare {
namespace {

using morvek_assets::Bytes;
using morvek_core::game::Game;
using morvek_test::put_retail_half;
using morvek_test::put_retail_word;
using morvek_test::RetailMirror;
namespace items = morvek_core::items;

// The expected lines spell these indices out as "item 4" and "item 5", and the thirty-line test
// steps over both slots, so a new value here means new expected text.
constexpr size_t kShurikenSlot = 4;
constexpr size_t kPickupSlot = 5;

// The kit's mission a while into play, with a fixed camera view and actor
// position, two counters and two items in play: a shuriken the player threw
// (rolling on the ground, count 3) and a pickup nobody owns.
const Game& running_game() {
    // Built on the first call and kept until the program ends. The checks inside are EXPECT, since
    // gtest's ASSERT macros need a function that returns void and this lambda returns a Game.
    static const Game game = [] {
        Game g = morvek_test::MissionKit::shared();
        for (size_t u = 0; u < 60; ++u) EXPECT_TRUE(g.step(morvek_test::scripted_pad(u)).ok());
        // At clock 0 the camera, the collision slots and the coordinates go uncompared, and the
        // cases that poke them would give no line.
        EXPECT_GT(g.clock, 0);
        EXPECT_GE(g.roster.live.size(), 2u);
        g.statistics.criticals = 2;
        g.camera.view = {morvek_core::math::kIdentityRotation, {1, 2, 3}};
        g.roster.get_mut(g.roster.live[1])->position = {100, -200, 300};
        auto& shuriken = g.items.items[kShurikenSlot];
        shuriken.behavior.value = items::state::behavior::Shuriken{g.player};
        shuriken.kind = items::kind::Kind::Shuriken;
        shuriken.count = 3;
        // Size 0 takes the body's class out of the comparison; the pickup's size of 40 keeps its
        // class in, and the cases poke both.
        shuriken.collision.size = 0;
        auto& pickup = g.items.items[kPickupSlot];
        pickup.behavior.value = items::state::behavior::Pickup{};
        pickup.kind = items::kind::Kind::Medicine;
        pickup.collision.size = 40;
        return g;
    }();
    return game;
}

Bytes mirror(const Game& game) {
    Bytes ram;
    RetailMirror::paint(game, ram);
    return ram;
}

// A match comes back from state() as an empty optional and leaves here as an empty string. The
// copy goes by the length of bytes, which must not exceed the Ram's image.
std::string compared(const Game& game, const Bytes& bytes) {
    observation::Ram ram;
    std::copy(bytes.begin(), bytes.end(), ram.image().begin());
    return state(game, ram).value_or("");
}

// Empty text gives no lines at all, so an empty vector means a match, and a newline at the end of
// the text adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

uint32_t item_record(size_t i) { return RetailMirror::item(i); }

// A byte list in the debug form, and one with a byte's low bit flipped.
template <class List>
std::string debug_bytes(const List& bytes) {
    std::string out = "[";
    for (size_t i = 0; i < bytes.size(); ++i) out += (i ? ", " : "") + std::to_string(unsigned(bytes[i]));
    return out + "]";
}
template <class List>
std::vector<uint8_t> flipped(const List& bytes, size_t at) {
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    out[at] ^= 1;
    return out;
}

TEST(RetailCompare, AMirroredStateMatchesAndEachPaintedFaultGivesItsLine) {
    const Game& game = running_game();
    ASSERT_EQ(compared(game, mirror(game)), "");
    ASSERT_EQ(compared(morvek_test::MissionKit::shared(), mirror(morvek_test::MissionKit::shared())), "");

    const auto& second = *game.roster.get(game.roster.live[1]);
    const std::string second_prefix = morvek_assets::format("actor 1 (kind {:x}): ", uint16_t(second.kind));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> poke;
        std::string expected;  // the first line
    };
    // Some expected numbers are derived from the poke. The word 0x8003E454 prints in decimal as
    // 2147738708; index 0 in the half at 0x976A4 puts the retail drawing bytes 0x10000 above the
    // native ones; an offset of 4 into a position reaches y, the second word. The two list cases
    // flip one bit in the image and print both lists whole.
    const std::vector<Case> cases = {
        {"a counter", [](Bytes& r) { put_retail_half(r, 0x97C6C, 3); },
         "game.statistics.criticals: native 2, retail 3"},
        {"an actor's position",
         [](Bytes& r) { put_retail_word(r, RetailMirror::position(1) + 4, uint32_t(-201)); },
         second_prefix + "actor.position: native Vector3 { x: 100, y: -200, z: 300 }, retail Vector3 { x: 100, y: "
                         "-201, z: 300 }"},
        {"the camera's view", [](Bytes& r) { put_retail_half(r, 0xC6520, 4095); },
         "game.camera.view: native Matrix { rotation: [[4096, 0, 0], [0, 4096, 0], [0, 0, 4096]], translation: "
         "Vector3 { x: 1, y: 2, z: 3 } }, retail Matrix { rotation: [[4095, 0, 0], [0, 4096, 0], [0, 0, 4096]], "
         "translation: Vector3 { x: 1, y: 2, z: 3 } }"},
        {"an item's count", [](Bytes& r) { r[(item_record(kShurikenSlot) + 0x50) & 0x1FFFFF] = 4; },
         "item 4 (Some(Shuriken)): item.count: native 3, retail 4"},
        {"an ownerless item against owner 0", [](Bytes& r) { put_retail_word(r, item_record(kPickupSlot), 0); },
         "item 5 (Some(Pickup)): owner: native 1, retail 0"},
        {"a rolling shuriken's ground motion", [](Bytes& r) { put_retail_half(r, item_record(kShurikenSlot) + 0x24, 9); },
         "item 4 (Some(Shuriken)): item.rolling.velocity: native [0, 0, 0], retail [9, 0, 0]"},
        {"a body's class", [](Bytes& r) { put_retail_word(r, item_record(kPickupSlot) + 0x14, 77); },
         "item 5 (Some(Pickup)): item.collision.class as i32: native 0, retail 77"},
        {"the packet buffer index", [](Bytes& r) { put_retail_half(r, 0x976A4, 0); },
         morvek_assets::format("game.drawing.bytes: native {}, retail {}", game.drawing.bytes,
                               game.drawing.bytes + 0x10000)},
        {"an inventory count", [](Bytes& r) { r[(RetailMirror::actor(1) + 0xB4 + 3) & 0x1FFFFF] ^= 1; },
         second_prefix + "actor.inventory.as_slice(): native " + debug_bytes(second.inventory) + ", retail " +
             debug_bytes(flipped(second.inventory, 3))},
        {"one byte of a slot's results", [](Bytes& r) { r[(RetailMirror::slot(0) + 0x24 + 79) & 0x1FFFFF] ^= 1; },
         "slot.results.as_slice(): native " + debug_bytes(game.collision.slots[0].contacts) + ", retail " +
             debug_bytes(flipped(game.collision.slots[0].contacts, 79))},
        {"an empty slot's procedure", [](Bytes& r) { put_retail_word(r, item_record(0) + 0x0C, 0x8003E454); },
         "item 0 (None): procedure: native 0, retail 2147738708"},
    };
    for (const Case& c : cases) {
        Bytes ram = mirror(game);
        c.poke(ram);
        const auto lines = lines_of(compared(game, ram));
        // front() on an empty vector is undefined, so a poke that goes unnoticed has to stop the
        // test here.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(), c.expected) << c.name;
    }

    // What is not compared: an arc field of a rolling shuriken, the class of
    // a body of size 0, a whole slot whose behaviour is empty.
    for (const auto& poke : std::vector<std::function<void(Bytes&)>>{
             [](Bytes& r) { put_retail_word(r, item_record(kShurikenSlot) + 0x20, 5); },
             [](Bytes& r) { put_retail_word(r, item_record(kShurikenSlot) + 0x14, 5); },
             [](Bytes& r) { put_retail_word(r, item_record(0) + 0x08, 5); },
         }) {
        Bytes ram = mirror(game);
        poke(ram);
        // Offset 0x14 is the one that gives a line for the pickup, whose body has size 40. In the
        // empty slot 0 the word at 0x08 is passed over, while the procedure at 0x0C gives a line,
        // as the last case above shows.
        EXPECT_EQ(compared(game, ram), "");
    }
}

TEST(RetailCompare, KeepsThirtyLinesInComparisonOrder) {
    const Game& game = running_game();
    Bytes ram = mirror(game);
    // The six counters painted over lie at offsets 0, 4, 6, 8, 10 and 12 from 0x97C6C; offset 2 is
    // stepped over. 0x4000 is the 16384 in the lines below.
    for (uint32_t k = 0; k < 6; ++k) put_retail_half(ram, 0x97C6C + (k == 0 ? 0 : 2 + 2 * k), 0x4000);
    for (size_t i = 0; i < game.items.items.size(); ++i)
        if (i != kShurikenSlot && i != kPickupSlot) put_retail_word(ram, item_record(i) + 0x0C, 7);
    const auto lines = lines_of(compared(game, ram));
    // Six counter lines and 24 item lines fill the limit: slots 0 to 3 and 6 to 25, with 4 and 5
    // left alone. Anything after slot 25 would be cut.
    ASSERT_EQ(lines.size(), kMaxLines);
    EXPECT_EQ(lines[0], "game.statistics.criticals: native 2, retail 16384");
    EXPECT_EQ(lines[5], "game.statistics.citizens: native " + std::to_string(game.statistics.citizens) +
                            ", retail 16384");
    EXPECT_EQ(lines[6], "item 0 (None): procedure: native 0, retail 7");
    EXPECT_EQ(lines[29], "item 25 (None): procedure: native 0, retail 7");
}

TEST(RetailCompare, TheFirstComparisonLeavesOutCameraCollisionAndCoordinates) {
    const Game& start = morvek_test::MissionKit::shared();
    ASSERT_EQ(start.clock, 0);
    ASSERT_GT(start.collision.used, 0u);
    Bytes ram = mirror(start);
    put_retail_word(ram, 0xB8080, 12345);                            // the camera
    put_retail_word(ram, RetailMirror::slot(0), 12345);              // a collision slot
    put_retail_half(ram, RetailMirror::root(0) + 4, 1);              // a coordinate
    EXPECT_EQ(compared(start, ram), "");

    const Game& game = running_game();
    // Paints the game it is given, so a model tick or attribute changed in a copy reaches both
    // sides and the poke stays the one difference.
    const auto coordinate_lines = [&](const Game& g, const std::function<void(Bytes&)>& poke) {
        Bytes r = mirror(g);
        poke(r);
        return lines_of(compared(g, r));
    };
    const auto local = [](Bytes& r) { put_retail_half(r, RetailMirror::root(0) + 4, 1); };
    const auto cached = [](Bytes& r) { put_retail_half(r, RetailMirror::root(0) + 0x24, 1); };
    const auto& player = *game.roster.get(game.roster.live[0]);
    const std::string prefix = morvek_assets::format("actor 0 (kind {:x}): coordinate.", uint16_t(player.kind));
    ASSERT_EQ(coordinate_lines(game, local).size(), 1u);
    // The added 5 is the length of "local", as the 6 further down is that of "cached"; the values
    // after the name are left unchecked.
    EXPECT_EQ(coordinate_lines(game, local)[0].substr(0, prefix.size() + 5), prefix + "local");
    // A fresh cached frame (retail flags not 0) compares it.
    Game fresh = game;
    fresh.scene.models[player.root_model].tick = 5;
    ASSERT_EQ(coordinate_lines(fresh, cached).size(), 1u);
    EXPECT_EQ(coordinate_lines(fresh, cached)[0].substr(0, prefix.size() + 6), prefix + "cached");
    // A stale one (flags 0) does not.
    Game stale = game;
    stale.scene.models[player.root_model].tick = 0;
    EXPECT_TRUE(coordinate_lines(stale, cached).empty());
    // Attribute bit 0x80: no coordinates at all.
    Game hidden = game;
    hidden.roster.get_mut(hidden.roster.live[0])->attribute |= 0x80;
    EXPECT_TRUE(coordinate_lines(hidden, local).empty());
}

TEST(RetailCompare, CollisionResultsAndTheSecondMapsBase) {
    const Game& game = running_game();
    ASSERT_GT(game.collision.used, 0u);
    Game short_results = game;
    // Painted from the full game, while the native side is cut to 79 entries just below. A
    // difference in length alone gives one line.
    Bytes ram = mirror(game);
    short_results.collision.slots[0].contacts.resize(79);
    const auto lines = lines_of(compared(short_results, ram));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 33), "slot.results.as_slice(): native [");

    // Kind 0x85 takes the second base while its area pointer is not below it.
    Game second_map = game;
    auto& actor = *second_map.roster.get_mut(second_map.roster.live[1]);
    actor.kind = 0x85;
    actor.map.node = 0x40;
    actor.map.row = 2;
    Bytes painted = mirror(second_map);
    EXPECT_EQ(compared(second_map, painted), "");
    // The painted area pointer is the second base plus 0x40. Raising the stored second base to
    // plus 0x41 puts the pointer below it, so the comparison measures from the first base: the
    // area becomes gap + 0x40 and the row, counted in steps of 16 bytes, (gap >> 4) + 2.
    put_retail_word(painted, 0x976E8, RetailMirror::kSecondTerrainBase + 0x41);
    const auto moved = lines_of(compared(second_map, painted));
    ASSERT_EQ(moved.size(), 2u);
    const uint64_t gap = RetailMirror::kSecondTerrainBase - morvek_test::RetailRam::kTerrainBase;
    EXPECT_EQ(moved[0], morvek_assets::format("actor 1 (kind 85): actor.map.area: native 64, retail {}", gap + 0x40));
    EXPECT_EQ(moved[1], morvek_assets::format("actor 1 (kind 85): actor.map.row: native 2, retail {}", (gap >> 4) + 2));
}

}  // namespace
}  // namespace morvek_pc::retail::compare
