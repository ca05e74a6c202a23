/*
 * Runs the layout loader on fabricated discs and checks the start, actors and patrol waypoints it
 * returns, and the exact message for each refused input. A layout is put together from two
 * sources, the sequence's own file and a record holding a word and a map number, and `load_one`
 * sets up both. The later tests cover the order of the checks (sequence number before disc, record
 * before file) and the listing of the layouts present on a disc.
 */
#include "assets/morvek2/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::layout {
namespace {

using edition::Edition;
using morvek_test::LayoutFile;
using morvek_test::Morvek2Disc;

constexpr size_t kSequence = 42;

// The defaults form a record the loader accepts, so a caller passes only what its case is about.
// The file is added and read back under the same sequence number.
Result<Layout> load_one(const morvek_assets::Bytes& file, uint16_t word = 0x0030, uint16_t map = 7,
                        Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.add_layout(kSequence, file, word, map);
    const auto files = game.files();
    return Layout::load(game.input(files), kSequence);
}

TEST(Morvek2Layout, ReadsTheStartAndEveryOccupiedSlot) {
    // Only slots 2, 5 and 39 are filled, so the actors must come out in slot order with the gaps
    // closed, each keeping its slot number. Several values test width and sign: a facing with its
    // top bit set, kind -2, program 0xFFFF, and a wait of 65541, which a 16-bit read would cut to
    // 5.
    const LayoutFile file{
        .start = {-1000, 20, 3000},
        .facing = 0x80000400,
        .slots = {{.slot = 2, .kind = 17, .route = 3, .program = 0x1234, .value_6 = -6, .position = {-5, -10, 15}},
                  {.slot = 5, .kind = 0, .route = 0, .program = 2, .value_6 = 0, .position = {1, 2, 3}},
                  {.slot = 39, .kind = -2, .route = 3, .program = 0xFFFF, .value_6 = 32767, .position = {}}},
        .routes = {{.route = 3, .waypoints = {{-100, -200, 4, -30}, {100, 200, 7, 65536 + 5}}}},
    };
    const auto layout = load_one(morvek_test::layout_file(file));
    ASSERT_TRUE(layout.ok()) << layout.error();
    const std::vector<Waypoint> route = {{.x = -100, .z = -200, .code = 4, .wait = -30},
                                         {.x = 100, .z = 200, .code = 7, .wait = 65541}};
    // Slot 5 names route 0, for which the file sets no waypoints, so its list is empty.
    const Layout expected{
        .actors = {{.waypoints = route, .slot = 2, .position = {-5, -10, 15}, .kind = 17, .program = 0x1234, .value_6 = -6},
                   {.waypoints = {}, .slot = 5, .position = {1, 2, 3}, .kind = 0, .program = 2, .value_6 = 0},
                   // Two actors on one route each hold the waypoints.
                   {.waypoints = route, .slot = 39, .position = {}, .kind = -2, .program = 0xFFFF, .value_6 = 32767}},
        .sequence = kSequence,
        .map = 7,
        .start = {-1000, 20, 3000},
        .facing = 0x80000400,
    };
    EXPECT_EQ(*layout, expected);
}

TEST(Morvek2Layout, FileAndRecordChecks) {
    // Cases that leave out `word` and `map` get an accepted record, so an error they expect has to
    // come from the file.
    struct Case {
        const char* name;
        LayoutFile file;
        std::string error;  // empty: parses
        uint16_t word = 0x0030, map = 0;
        std::function<void(const Layout&)> check{};
    };
    // Eight is the most waypoints a route may have. Each one differs, so the check of the last
    // can't match another: i = 7 gives x 7, z -7, code 7 % 5 = 2 and wait 1007.
    std::vector<morvek_test::LayoutWaypoint> eight;
    for (int32_t i = 0; i < 8; ++i) eight.push_back({i, -i, i % 5, 1000 + i});
    // The limits are tried from both sides: 3616 bytes load and 3615 don't, counts 0 and 8 pass
    // but not -1 or 9, route 19 but not 20, map 23 but not 24. A count is checked only when an
    // occupied slot uses its route, so a bad one in an unused route does no harm. Record word
    // 0x0021 is refused where 0x0030 and 0x0031 pass.
    const std::vector<Case> cases = {
        {"empty slots, exactly 3616 bytes", {}, "", 0x0030, 0,
         [](const Layout& l) { EXPECT_TRUE(l.actors.empty()); }},
        {"route 19 with 8 waypoints ends the file",
         {.slots = {{.slot = 19, .kind = 4, .route = 19}}, .routes = {{.route = 19, .waypoints = eight}}}, "", 0x0030, 0,
         [](const Layout& l) {
             ASSERT_EQ(l.actors.size(), 1u);
             ASSERT_EQ(l.actors[0].waypoints.size(), 8u);
             EXPECT_EQ(l.actors[0].waypoints[7], (Waypoint{.x = 7, .z = -7, .code = 2, .wait = 1007}));
         }},
        {"one byte short", {.size = 3615}, "Missing asset bytes 0+3616, length 3615"},
        {"a count of 0", {.slots = {{.slot = 1, .kind = 4, .route = 6}}, .routes = {{.route = 6, .count = 0}}}, "",
         0x0030, 0, [](const Layout& l) { EXPECT_TRUE(l.actors.at(0).waypoints.empty()); }},
        {"a count of -1", {.slots = {{.slot = 1, .kind = 4, .route = 6}}, .routes = {{.route = 6, .count = -1}}},
         "Invalid Morvek 2 patrol length"},
        {"a count of 9", {.slots = {{.slot = 1, .kind = 4, .route = 6}}, .routes = {{.route = 6, .count = 9}}},
         "Invalid Morvek 2 patrol length"},
        {"an unread route's count", {.routes = {{.route = 6, .count = -1}}}, ""},
        {"route 20", {.slots = {{.slot = 1, .kind = 4, .route = 20}}}, "Invalid Morvek 2 patrol index"},
        {"record 0x0031 on map 23", {}, "", 0x0031, 23, [](const Layout& l) { EXPECT_EQ(l.map, 23u); }},
        {"record 0x0021", {}, "Unexpected Morvek 2 gameplay sequence", 0x0021, 0},
        {"map 24", {}, "Unexpected Morvek 2 gameplay sequence", 0x0030, 24},
        // The record is checked before the file.
        {"map 24 and a short file", {.size = 10}, "Unexpected Morvek 2 gameplay sequence", 0x0030, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = load_one(morvek_test::layout_file(c.file), c.word, c.map);
        if (!c.error.empty()) {
            EXPECT_EQ(layout.error(), c.error);
            // A refused case has no layout to look at, so the checks below are skipped.
            continue;
        }
        ASSERT_TRUE(layout.ok()) << layout.error();
        if (c.check) c.check(*layout);
    }
}

TEST(Morvek2Layout, TheSequenceIsCheckedBeforeTheDisc) {
    Morvek2Disc game;
    const auto files = game.files();
    auto reads = std::make_shared<morvek_test::ReadList>();
    const auto input = game.logged_input(files, reads);
    // Drops whatever making the input has logged, so that the list shows only the reads of
    // `Layout::load`.
    reads->clear();
    EXPECT_EQ(Layout::load(input, 300).error(), "Morvek 2 sequence must be 0\u2013299");
    EXPECT_TRUE(reads->empty());
    // 299 passes the check: the missing file is what stops it.
    EXPECT_EQ(Layout::load(input, 299).error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\layout/seq299.lay");
    EXPECT_FALSE(reads->empty());
    // The number is padded with zeros to three digits; 299 above needs no padding.
    EXPECT_EQ(file_name(7), "seq007.lay");
}

TEST(Morvek2Layout, AvailableListsThePresentSequencesInOrder) {
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        Morvek2Disc game(edition);
        // Added out of order, on maps that differ per edition.
        const uint16_t map = edition == Edition::Europe ? 5 : 9;
        // `facing` repeats the sequence number as a marker, which shows that a layout's contents
        // came from its own file. The maps are 5 and 6 for Europe, 9 and 10 for Japan, and the
        // word 0x1F35 is accepted like 0x0030.
        game.add_layout(17, morvek_test::layout_file({.facing = 17}), 0x0030, map);
        game.add_layout(3, morvek_test::layout_file({.facing = 3}), 0x1F35, uint16_t(map + 1));
        auto files = game.files();
        const auto layouts = Layout::available(game.input(files));
        ASSERT_TRUE(layouts.ok()) << layouts.error();
        ASSERT_EQ(layouts->size(), 2u);
        EXPECT_EQ((*layouts)[0].sequence, 3u);
        EXPECT_EQ((*layouts)[0].facing, 3u);
        EXPECT_EQ((*layouts)[0].map, size_t(map + 1));
        EXPECT_EQ((*layouts)[1].sequence, 17u);
        EXPECT_EQ((*layouts)[1].map, map);

        // A damaged layout fails the whole call.
        game.volume.resources.clear();
        game.add_layout(3, morvek_test::layout_file({}));
        game.add_layout(17, morvek_test::layout_file({.slots = {{.slot = 0, .kind = 1, .route = 25}}}));
        files = game.files();
        EXPECT_EQ(Layout::available(game.input(files)).error(), "Invalid Morvek 2 patrol index");
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::layout
