/*
 * Tests the reading of stealth events from a built game module, and their binary form. read()
 * follows 21 pointers to lists that run up to an end marker, and list n lands at [n / 7][n % 7].
 * The module must be built for the edition it is read as, since the addresses and the frame scale
 * both depend on it.
 */
#include "assets/morvek2/registry/stealth.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::registry::stealth {
namespace {

using edition::Edition;
using morvek_test::GameModule;
using morvek_test::StealthEntry;

TEST(Morvek2StealthEvents, DecodesEveryEntryKind) {
    GameModule module{.edition = Edition::Japan};
    // An entry is a frame, a type and a value. Type 1 splits its value: 0xC5 gives a size of 5
    // from the low six bits, and the top two bits, 0xC0, move up to 0xC00. Type 4 picks a control
    // by the low four bits alone, so 0x31 is control 1 and 0xF2 is control 2.
    module.stealth[0] = {{0, 0, 0xAB}, {3, 1, 0xC5}, {3, 2, 0x7F}, {9, 4, 0x31}, {10, 4, 0xF2},
                         {11, 4, 0x03}, {12, 4, 0x04}, {32767, 4, 0x05}};
    module.stealth[20] = {{1, 1, 0x3F}};
    const auto table = read(morvek_test::game_module(module), Edition::Japan);
    ASSERT_TRUE(table.ok()) << table.error();
    const std::vector<StealthEvent> expected = {
        {0, TypeZero{0xAB}}, {3, TypeOne{5, 0xC00}}, {3, TypeTwo{0x7F}}, {9, Control1{}},
        {10, Control2{}},    {11, Control3{}},       {12, Control4{}},   {32767, Control5{}}};
    EXPECT_EQ((*table)[0][0], expected);
    EXPECT_EQ((*table)[2][6], (std::vector<StealthEvent>{{1, TypeOne{63, 0}}}));
    for (size_t list = 1; list < 20; ++list) EXPECT_TRUE((*table)[list / 7][list % 7].empty()) << list;
}

TEST(Morvek2StealthEvents, EuropeanFramesAreFiveSixths) {
    struct Case {
        std::vector<uint16_t> stored;
        std::vector<int16_t> europe;
    };
    // Frames are multiplied by 5/6 and rounded down, and a result equal to the event just before
    // is raised by one. Frames 6 and 7 both scale to 5, so the second becomes 6. In 6, 7, 7 the
    // third scales to 5 and stays there, because its neighbour is now 6.
    for (const Case& c : std::vector<Case>{{{6, 7}, {5, 6}},
                                           {{0, 1}, {0, 1}},
                                           {{6, 6}, {5, 6}},
                                           // Only the event just before counts.
                                           {{6, 7, 7}, {5, 6, 5}},
                                           {{32767}, {27305}}}) {
        GameModule module{.edition = Edition::Europe};
        for (uint16_t f : c.stored) module.stealth[3].push_back({f, 0, 0});
        const auto europe = read(morvek_test::game_module(module), Edition::Europe);
        ASSERT_TRUE(europe.ok()) << europe.error();
        // The module is built again because the table has to lie where the other edition looks for
        // it. There the frames come out as stored.
        module.edition = Edition::Japan;
        const auto japan = read(morvek_test::game_module(module), Edition::Japan);
        ASSERT_TRUE(japan.ok()) << japan.error();
        for (size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ((*europe)[0][3].at(i).frame, c.europe[i]) << i;
            EXPECT_EQ((*japan)[0][3].at(i).frame, int16_t(c.stored[i])) << i;
        }
    }
}

TEST(Morvek2StealthEvents, Refusals) {
    struct Case {
        const char* name;
        std::function<void(GameModule&)> change;
        std::string error;  // empty: reads
    };
    const auto events = [](size_t n) { return std::vector<StealthEntry>(n, StealthEntry{1, 0, 0}); };
    // Every pointer at one end marker near the module's start.
    const auto markers = [](GameModule& m) {
        // Frame 0xFFFF ends a list, so these four bytes are an empty one. Other frames from 0x8000
        // up are refused as invalid.
        m.raw.push_back({0x100, {0xFF, 0xFF, 0, 0}});
        m.stealth_pointers.emplace();
        m.stealth_pointers->fill(edition::addresses(m.edition).module_base + 0x100);
    };
    // A list may hold 255 events before its marker; with 256 it counts as unterminated. Control
    // 0xF0 fails because its low four bits are 0.
    const std::vector<Case> cases = {
        {"type 3", [](GameModule& m) { m.stealth[5] = {{1, 3, 0}}; }, "Unknown Morvek 2 stealth event"},
        {"type 5", [](GameModule& m) { m.stealth[5] = {{1, 5, 0}}; }, "Unknown Morvek 2 stealth event"},
        {"control 6", [](GameModule& m) { m.stealth[5] = {{1, 4, 0x06}}; }, "Unknown Morvek 2 stealth control"},
        {"control 0", [](GameModule& m) { m.stealth[5] = {{1, 4, 0xF0}}; }, "Unknown Morvek 2 stealth control"},
        {"frame 0x8000", [](GameModule& m) { m.stealth[5] = {{0x8000, 0, 0}}; }, "Invalid Morvek 2 stealth event frame"},
        {"frame 0xFFFE", [](GameModule& m) { m.stealth[5] = {{0xFFFE, 0, 0}}; }, "Invalid Morvek 2 stealth event frame"},
        {"255 events", [&](GameModule& m) { m.stealth[5] = events(255); }, ""},
        {"256 events", [&](GameModule& m) { m.stealth[5] = events(256); }, "Unterminated Morvek 2 stealth events"},
        {"a pointer below the base",
         [&](GameModule& m) {
             markers(m);
             (*m.stealth_pointers)[13] = edition::addresses(m.edition).module_base - 4;
         },
         "Invalid Morvek 2 stealth event pointer"},
        {"the pointer table cut",
         [&](GameModule& m) {
             markers(m);
             // The 21 pointers take 84 bytes. With 83 the last one, at offset 80, lacks a byte,
             // while the first 20 still lead to the marker near the module's start.
             m.size = edition::addresses(m.edition).stealth_events + 83;
         },
         "Missing asset bytes " + std::to_string(edition::addresses(Edition::Europe).stealth_events + 80) +
             "+4, length " + std::to_string(edition::addresses(Edition::Europe).stealth_events + 83)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameModule module{.edition = Edition::Europe};
        c.change(module);
        const auto table = read(morvek_test::game_module(module), Edition::Europe);
        if (c.error.empty()) {
            ASSERT_TRUE(table.ok()) << table.error();
            EXPECT_EQ((*table)[0][5].size(), 255u);
        } else {
            EXPECT_EQ(table.error(), c.error);
        }
    }

    // A list running off the module's end: its last entry and its marker cut.
    GameModule module{.edition = Edition::Japan};
    module.stealth[20] = {{1, 0, 0}, {2, 0, 0}};
    morvek_assets::Bytes bytes = morvek_test::game_module(module);
    // Entries and markers take four bytes each, so six bytes remove the marker and half of the
    // entry before it.
    bytes.resize(bytes.size() - 6);
    const auto cut = read(bytes, Edition::Japan);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(morvek_test::bounded_read_message(cut.error())) << cut.error();
}

TEST(Morvek2StealthEvents, BinaryForm) {
    // Zig-zag turns -3 into 5 and -0xC00, which is -3072, into 6143. That is stored seven bits at
    // a time, low part first: 0xFF carries 127 and 0x2F carries 47, and 47 * 128 + 127 = 6143.
    const StealthEvent event{-3, TypeOne{5, -0xC00}};
    const morvek_assets::Bytes bytes = codec::encode(event);
    // Zig-zag frame, the variant index, the size, the zig-zag bits.
    EXPECT_EQ(bytes, (morvek_assets::Bytes{5, 1, 5, 0xFF, 0x2F}));
    EXPECT_EQ(codec::decode<StealthEvent>(bytes).value(), event);
    // The index is the type's place in the variant, so reordering the types would change the
    // encoding. Control5 is 7 and has no data after it; 8 names no type and is refused.
    EXPECT_EQ(codec::encode(StealthEvent{2, Control5{}}), (morvek_assets::Bytes{4, 7}));
    EXPECT_FALSE(codec::decode<StealthEvent>(morvek_assets::Bytes{4, 8}).ok());
    // The table: no counts for its dimensions, a length before each list.
    EXPECT_EQ(codec::encode(Table{}), morvek_assets::Bytes(21, 0));
}

}  // namespace
}  // namespace morvek_assets::morvek2::registry::stealth
