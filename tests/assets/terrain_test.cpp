/*
 * Checks reading ACM images into a terrain map, looking up and changing surfaces, building maps
 * from node lists or a cell grid, and the binary and JSON forms. A parsed map holds the image
 * bytes beside its decoded rows, and lookups use the offsets in a row to read nodes and index
 * words from those bytes. That is why many tests reach a node through a row's offset and compare
 * offsets exactly. Error messages are compared in full in the tables, so a change of wording or of
 * reported offset and length shows up here.
 */
#include "assets/terrain.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/acm_writer.h"

namespace morvek_assets::terrain {
namespace {

using morvek_test::AcmRow;
using morvek_test::indexed_row;
using morvek_test::plain_row;
using morvek_test::flat_node;
using morvek_test::write_acm;

// Every entry is the base plus its cell number, so a lookup result tells which cell was read: with
// base 500, 515 means cell 15.
std::array<uint16_t, 16> numbered_index(uint16_t base) {
    std::array<uint16_t, 16> index{};
    for (int i = 0; i < 16; ++i) index[i] = uint16_t(base + i);
    return index;
}

// A plain row of two nodes and an indexed row of one.
Bytes two_row_fixture() {
    // Resulting layout: two 16-byte entries and a terminator fill 0 to 47, the plain row's nodes
    // 48 to 79, the index record 80 to 115 and the indexed row's node 116 to 131, 132 bytes in
    // all.
    return write_acm({
        plain_row(0xFFFF, {flat_node(0, 0, 9, 9, -5), flat_node(0, 10, 9, 19, -6, 0x2000)}),
        indexed_row(100, {flat_node(-20, -20, 20, 20, 80, 4, 0x00FF, 3)}, numbered_index(0)),
    });
}

TEST(AreaMapParse, PlainAndIndexedRows) {
    const Bytes file = two_row_fixture();
    auto map = AreaMap::parse(file);
    ASSERT_TRUE(map.ok()) << map.error();
    ASSERT_EQ(map->rows.size(), 2u);
    EXPECT_FALSE(map->grid);

    const Row& plain = map->rows[0];
    EXPECT_EQ(plain.level, 1);  // 0xFFFF + 2 wraps
    EXPECT_EQ(plain.bounds, (std::array<int16_t, 4>{0, 0, 9, 19}));
    EXPECT_EQ(plain.count, 2u);
    EXPECT_EQ(plain.offset, 48u);
    EXPECT_FALSE(plain.index);

    const Row& indexed = map->rows[1];
    EXPECT_EQ(indexed.level, 102);
    EXPECT_EQ(indexed.count, 1u);
    // The index record follows the two plain nodes. It takes 36 bytes, a 4-byte node offset and
    // sixteen 2-byte words, so the row's own nodes start 36 bytes later.
    EXPECT_EQ(indexed.index, std::optional<uint32_t>(48 + 32));
    EXPECT_EQ(indexed.offset, 48u + 32 + 36);
    EXPECT_EQ(*map->node(indexed.offset), flat_node(-20, -20, 20, 20, 80, 4, 0x00FF, 3));
    EXPECT_EQ(*map->node(plain.offset + 16), flat_node(0, 10, 9, 19, -6, 0x2000));
}

TEST(AreaMapParse, LevelWordsAreRaisedInTheImage) {
    const Bytes file = two_row_fixture();
    auto once = AreaMap::parse(file);
    ASSERT_TRUE(once.ok());
    EXPECT_EQ(load_u16_le(once->bytes.data()), 1);
    EXPECT_EQ(load_u16_le(once->bytes.data() + 16), 102);
    // Everything else of the image is kept as read.
    Bytes expected = file;
    // Byte 17 needs no change, as 100 and 102 both fit in the low byte. The first word wraps from
    // 0xFFFF to 1, so both of its bytes change.
    expected[0] = 1, expected[1] = 0, expected[16] = 102;
    EXPECT_EQ(once->bytes, expected);

    // Nothing in the image marks the levels as already raised, so parsing it again adds 2 once
    // more: 1 becomes 3 and 102 becomes 104.
    auto twice = AreaMap::parse(once->bytes);
    ASSERT_TRUE(twice.ok());
    EXPECT_EQ(twice->rows[0].level, 3);
    EXPECT_EQ(twice->rows[1].level, 104);
}

TEST(AreaMapParse, FirstEntryTerminatesGivesNoRows) {
    auto map = AreaMap::parse(Bytes(16, 0));
    ASSERT_TRUE(map.ok());
    EXPECT_TRUE(map->rows.empty());
    // The rest of a terminating entry is ignored.
    Bytes odd(16, 0xAB);
    // Bytes 4 to 7 hold the entry's pointer, and a zero there is what ends the table.
    odd[4] = odd[5] = odd[6] = odd[7] = 0;
    EXPECT_TRUE(AreaMap::parse(odd).ok());
}

TEST(AreaMapParse, RowTableEndsBeforeOffset65536) {
    struct Case {
        size_t rows;
        const char* error;
    };
    // With 4095 rows the terminator is entry 4095 at offset 65520, the last that starts below
    // 65536. One more row pushes it to 65536.
    for (const Case& c : {Case{4095, ""}, Case{4096, "Unterminated ACM row table"}}) {
        std::vector<AcmRow> rows(c.rows);
        auto map = AreaMap::parse(write_acm(rows));
        if (*c.error) {
            EXPECT_EQ(map.error(), c.error) << c.rows;
        } else {
            ASSERT_TRUE(map.ok()) << map.error();
            EXPECT_EQ(map->rows.size(), c.rows);
        }
    }
}

TEST(AreaMapParse, CountMinus32768IsAnIndexedRowOf32768Nodes) {
    AcmRow row = indexed_row(0, std::vector<Node>(32768, flat_node(0, 0, 1, 1, 0)), numbered_index(0));
    // A negative count marks an indexed row. Its size, 32768, does not fit in int16_t, so the
    // negation has to be done in a wider type.
    row.stored_count = int16_t(-32768);
    auto map = AreaMap::parse(write_acm({row}));
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(map->rows[0].count, 32768u);
    EXPECT_TRUE(map->rows[0].index);
}

TEST(AreaMapParse, OutOfImageRecordsGiveTheRangeMessage) {
    // Fills only the first table entry: the count in bytes 2 and 3, the pointer in bytes 4 to 7,
    // low byte first. The other bytes stay zero, so a complete second entry ends the table.
    auto with_pointer = [](uint32_t pointer, int16_t count, size_t length) {
        Bytes b(length, 0);
        b[2] = uint8_t(count), b[3] = uint8_t(uint16_t(count) >> 8);
        for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(pointer >> (8 * i));
        return b;
    };
    // An indexed row whose index record holds a node offset but is cut short.
    Bytes short_index = with_pointer(32, -1, 32 + 20);
    short_index[32] = 32;  // the node array overlaps the index record
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    // Each message gives the start and size of the range asked for: two nodes at 32 need 32 bytes
    // and would end at 64, past the length of 48.
    const Case cases[] = {
        {"entry", Bytes(10, 0), "Missing asset bytes 0+16, length 10"},
        {"second entry", with_pointer(16, 0, 20), "Missing asset bytes 16+16, length 20"},
        {"node array", with_pointer(32, 2, 48), "Missing asset bytes 32+32, length 48"},
        {"index pointer", with_pointer(40, -1, 42), "Missing asset bytes 40+4, length 42"},
        {"index record", short_index, "Missing asset bytes 32+36, length 52"},
    };
    for (const Case& c : cases) EXPECT_EQ(AreaMap::parse(c.bytes).error(), c.error) << c.what;
}

TEST(AreaMapParse, EveryTruncatedPrefixFailsWithTheRangeMessage) {
    const Bytes file = two_row_fixture();
    // The last node ends exactly at the end of the file, so losing even one byte must fail.
    for (size_t n = 0; n < file.size(); ++n) {
        auto map = AreaMap::parse(Bytes(file.begin(), file.begin() + n));
        ASSERT_FALSE(map.ok()) << n;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(map.error().rfind("Missing asset bytes ", 0), 0u) << n << ": " << map.error();
    }
    EXPECT_TRUE(AreaMap::parse(file).ok());
}

TEST(AreaMapFirstNode, CellsOfTheIndex) {
    // Layer x 0..40, z 100..140: cells are 10 wide, the divisor is x1 - x0.
    // Seven node records so that the count answer is distinguishable.
    AcmRow row = indexed_row(0, std::vector<Node>(7, flat_node(0, 100, 40, 140, 0)), numbered_index(500));
    auto map = AreaMap::parse(write_acm({row, plain_row(0, {flat_node(0, 0, 1, 1, 0)})}));
    ASSERT_TRUE(map.ok()) << map.error();
    const Row& indexed = map->rows[0];
    struct Case {
        int32_t x, z;
        uint32_t first;
    };
    // Column and row are 4 * (x - x0) / (x1 - x0) and the same for z, cut toward zero, and the
    // cell is row * 4 + column. For 20,120 that is 80 / 40 = 2 both ways, so cell 10 and answer
    // 510. Only the cell number is checked against 0 to 15, not the column, which is why column 4
    // can slip into the next row of cells. A cell outside gives the node count, 7, meaning no node
    // to start from.
    const Case cases[] = {
        {0, 100, 500},   // cell 0
        {9, 100, 500},
        {10, 100, 501},  // next column
        {39, 139, 515},  // cell 15
        {-9, 100, 500},  // less than a quarter left of x0 truncates to column 0
        {-10, 100, 7},   // a whole quarter left: column -1, cell negative
        {40, 100, 504},  // far x edge: column 4 is column 0 of the next row of cells
        {40, 130, 7},    // far x edge in the last row of cells: cell 16
        {0, 140, 7},     // far z edge: row 4
        {20, 120, 510},
    };
    for (const Case& c : cases) {
        auto first = map->first_node(indexed, c.x, c.z);
        ASSERT_TRUE(first.ok()) << first.error();
        EXPECT_EQ(*first, c.first) << c.x << "," << c.z;
    }
    // A row without an index starts at node 0 for this point too, far outside its bounds.
    EXPECT_EQ(*map->first_node(map->rows[1], 12345, -999), 0u);
}

TEST(AreaMapFirstNode, ZeroSpanAndShortIndex) {
    // The first bounds have no width in x, the second none in z. Parsing accepts both; the lookup
    // must refuse them, since it divides by each span.
    for (auto bounds : {std::array<int16_t, 4>{5, 0, 5, 10}, std::array<int16_t, 4>{0, 7, 10, 7}}) {
        AcmRow row = indexed_row(0, {flat_node(0, 0, 10, 10, 0)}, numbered_index(0));
        row.bounds = bounds;
        auto map = AreaMap::parse(write_acm({row}));
        ASSERT_TRUE(map.ok());
        EXPECT_EQ(map->first_node(map->rows[0], 5, 7).error(), "Zero ACM index span");
    }
    // A row whose index offset lies near the end of the image (decoded state).
    AreaMap map;
    map.bytes = Bytes(40, 0);
    Row row;
    row.bounds = {0, 0, 40, 40};
    row.count = 1;
    // The point 39,39 falls in cell 15, whose word lies at 30 + 4 + 15 * 2 = 64, past the 40
    // bytes.
    row.index = 30;
    EXPECT_EQ(map.first_node(row, 39, 39).error(), "Missing asset bytes 64+2, length 40");
}

TEST(AreaMapSurface, SetSurfaceWritesHeightAndMaskOnly) {
    auto map = AreaMap::parse(two_row_fixture());
    ASSERT_TRUE(map.ok());
    const auto rows = map->rows;
    // The second node of the plain row, one 16-byte record after the first.
    const uint64_t at = map->rows[0].offset + 16;
    ASSERT_TRUE(map->set_surface(at, -300, 0x0F0F).ok());
    Node expected = flat_node(0, 10, 9, 19, -300, 0x2000, 0x0F0F);
    EXPECT_EQ(*map->node(at), expected);
    EXPECT_EQ(map->rows, rows);
    EXPECT_EQ(*map->node(map->rows[0].offset), flat_node(0, 0, 9, 9, -5));

    const size_t length = map->bytes.size();
    // Starting 15 bytes before the end leaves the 16-byte record one byte short.
    EXPECT_EQ(map->set_surface(length - 15, 0, 0).error(),
              format("Missing asset bytes {}+16, length {}", length - 15, length));
    EXPECT_EQ(map->node(length).error(), format("Missing asset bytes {}+16, length {}", length, length));
}

TEST(AreaMapBuild, FromNodesLaysOutRowsAndBounds) {
    auto map = AreaMap::from_nodes({
        {10, {flat_node(-5, 3, 7, 9, 1), flat_node(2, -8, 4, 30, 2)}},
        {-3, {}},
    });
    ASSERT_TRUE(map.ok()) << map.error();
    ASSERT_EQ(map->rows.size(), 2u);
    EXPECT_EQ(map->rows[0].level, 12);
    EXPECT_EQ(map->rows[0].bounds, (std::array<int16_t, 4>{-5, -8, 7, 30}));
    // Three 16-byte table entries come first, the last one the terminator, so nodes start at 48.
    EXPECT_EQ(map->rows[0].offset, 48u);
    EXPECT_EQ(map->rows[0].count, 2u);
    EXPECT_EQ(*map->node(64), flat_node(2, -8, 4, 30, 2));
    EXPECT_EQ(map->rows[1].level, -1);
    EXPECT_EQ(map->rows[1].count, 0u);
    // An empty row still gets an offset, here the end of the image after two nodes: 48 + 32.
    EXPECT_EQ(map->rows[1].offset, 80u);
    // The minimum starts at the largest value and the maximum at the smallest, so that the first
    // node replaces both. With no nodes these inverted bounds remain.
    EXPECT_EQ(map->rows[1].bounds, (std::array<int16_t, 4>{32767, 32767, -32768, -32768}));
    EXPECT_EQ(map->bytes.size(), 80u);
}

TEST(AreaMapBuild, FromGridSizesAndLimits) {
    const Grid ok_grid{{-100, 50}, 3, 2, 20};
    std::vector<std::vector<Node>> cells(6);
    cells[4] = {flat_node(-80, 70, -61, 89, 7)};
    auto map = AreaMap::from_grid(ok_grid, cells);
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(map->grid, ok_grid);
    ASSERT_EQ(map->rows.size(), 6u);
    // Cell rows share the highest int16_t level instead of one worked out from their nodes.
    for (const Row& r : map->rows) EXPECT_EQ(r.level, 32767);
    // Cell 4 is column 1 of row 1.
    EXPECT_EQ(map->rows[4].bounds, (std::array<int16_t, 4>{-80, 70, -61, 89}));
    // Cell bounds include both edges, so a cell of size 20 starting at -100 ends at -81 and the
    // next starts at -80.
    EXPECT_EQ(map->rows[0].bounds, (std::array<int16_t, 4>{-100, 50, -81, 69}));
    EXPECT_EQ(map->rows[5].bounds, (std::array<int16_t, 4>{-60, 70, -41, 89}));
    EXPECT_EQ(map->rows[4].count, 1u);

    struct Case {
        const char* what;
        Grid grid;
        size_t cells;
        const char* error;
    };
    // The far edge is start + cells * size - 1 and must not pass 32767: 32761 + 2 * 4 - 1 = 32768
    // fails, while -32768 + 2 * 16384 - 1 = -1 passes. A grid of 64 x 64 has valid sides, but its
    // 4096 cells need more table entries than the row table can hold. The number of cell lists
    // must equal columns times rows.
    const Case cases[] = {
        {"63 x 64", {{0, 0}, 63, 64, 8}, 63 * 64, ""},
        {"64 x 64", {{0, 0}, 64, 64, 8}, 64 * 64, "Unterminated ACM row table"},
        {"size 0", {{0, 0}, 2, 2, 0}, 4, "Invalid terrain cell grid"},
        {"negative size", {{0, 0}, 2, 2, -4}, 4, "Invalid terrain cell grid"},
        {"no columns", {{0, 0}, 0, 2, 4}, 0, "Invalid terrain cell grid"},
        {"65 rows", {{0, 0}, 1, 65, 4}, 65, "Invalid terrain cell grid"},
        {"cell lists", {{0, 0}, 2, 2, 4}, 5, "Invalid terrain cell grid"},
        {"x range", {{32761, 0}, 2, 1, 4}, 2, "Terrain grid exceeds coordinate range"},
        {"z range", {{0, -32768}, 1, 2, 16384}, 2, ""},
        {"z beyond", {{0, -32767}, 1, 4, 16384}, 4, "Terrain grid exceeds coordinate range"},
    };
    for (const Case& c : cases) {
        auto built = AreaMap::from_grid(c.grid, std::vector<std::vector<Node>>(c.cells));
        if (*c.error)
            EXPECT_EQ(built.error(), c.error) << c.what;
        else
            EXPECT_TRUE(built.ok()) << c.what << ": " << built.error();
    }
    // One node more than 32767, the largest count an int16_t can hold.
    std::vector<std::vector<Node>> crowded(1, std::vector<Node>(32768));
    EXPECT_EQ(AreaMap::from_grid({{0, 0}, 1, 1, 4}, crowded).error(), "Excessive terrain cell");
}

TEST(GridCell, CellNumbers) {
    const Grid grid{{-10, 20}, 4, 3, 5};
    struct Case {
        int32_t x, z;
        std::optional<uint32_t> cell;
    };
    // The grid covers x -10 to 9 and z 20 to 34. For 9,34 the column is 19 / 5 = 3 and the row 14
    // / 5 = 2, so the cell is 2 * 4 + 3 = 11. The point at x -11 needs a check before the
    // division, because -1 / 5 is 0 and would pass for column 0.
    const Case cases[] = {
        {-10, 20, 0},         {-6, 24, 0},           {-5, 20, 1},
        {9, 34, 11},          {10, 20, std::nullopt}, // far x edge
        {-10, 35, std::nullopt},                     // far z edge
        {-11, 20, std::nullopt}, {-10, 19, std::nullopt}, {0, 27, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.cell(c.x, c.z), c.cell) << c.x << "," << c.z;
    // A cell size of 0 gives no cell instead of a division by zero.
    EXPECT_EQ((Grid{{0, 0}, 4, 4, 0}).cell(1, 1), std::nullopt);
}

TEST(NodeContains, EdgesBelongToTheRectangle) {
    // All four edges count as inside, which matches the inclusive bounds of grid cells.
    const Node n = flat_node(-3, 4, 5, 9, 0);
    for (auto [x, z] : {std::pair{-3, 4}, {5, 4}, {-3, 9}, {5, 9}, {0, 6}}) EXPECT_TRUE(n.contains(x, z));
    for (auto [x, z] : {std::pair{-4, 6}, {6, 6}, {0, 3}, {0, 10}}) EXPECT_FALSE(n.contains(x, z));
}

TEST(AreaMapCodec, BinaryRoundTripAndShortGridRefused) {
    auto map = AreaMap::from_grid({{0, 0}, 2, 2, 10}, {{flat_node(0, 0, 9, 9, 3)}, {}, {}, {}});
    ASSERT_TRUE(map.ok());
    const Bytes encoded = codec::encode(*map);
    auto back = codec::decode<AreaMap>(encoded);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *map);

    AreaMap shorter = *map;
    // Encoding does not object to the lost row; decoding compares the 2 x 2 cells with the rows it
    // read.
    shorter.rows.pop_back();
    EXPECT_EQ(codec::decode<AreaMap>(codec::encode(shorter)).error(), "Terrain grid of 4 cells has only 3 rows");

    auto plain = AreaMap::parse(two_row_fixture());
    ASSERT_TRUE(plain.ok());
    // Decoding restores levels as they are and does not raise them by 2 as parse does, or the maps
    // would differ.
    EXPECT_EQ(*codec::decode<AreaMap>(codec::encode(*plain)), *plain);
}

TEST(NodeJson, ObjectAndArrayForms) {
    const Node n = flat_node(-1, 2, 3, 4, -7, 0x8001, 0xF0F0, 9);
    EXPECT_EQ(codec::to_json(n).dump(),
              R"({"y":-7,"dy":9,"bounds":[-1,2,3,4],"attributes":32769,"division":61680})");
    struct Case {
        const char* text;
        const char* error;
    };
    // Object members may come in any order and unknown ones are skipped, while the array form
    // relies on the order y, dy, bounds, attributes, division. The columns in the messages point
    // to where reading stopped: the closing brace or bracket for a missing value, the last digit
    // of 40000 for one too large for int16_t.
    const Case cases[] = {
        {R"({"y":-7,"dy":9,"bounds":[-1,2,3,4],"attributes":32769,"division":61680})", ""},
        {R"({"division":61680,"attributes":32769,"bounds":[-1,2,3,4],"dy":9,"y":-7,"note":1})", ""},
        {R"([-7,9,[-1,2,3,4],32769,61680])", ""},
        {R"({"y":-7,"dy":9,"bounds":[-1,2,3,4],"attributes":32769})", "missing field `division` at line 1 column 54"},
        {R"([-7,9,[-1,2,3,4],32769])", "invalid length 4, expected struct Node with 5 elements at line 1 column 23"},
        {R"({"y":40000,"dy":9,"bounds":[-1,2,3,4],"attributes":1,"division":1})",
         "invalid value: integer `40000`, expected i16 at line 1 column 10"},
    };
    for (const Case& c : cases) {
        auto read = codec::read_json<Node>(c.text);
        if (*c.error) {
            EXPECT_EQ(read.error(), c.error) << c.text;
        } else {
            ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
            EXPECT_EQ(*read, n);
        }
    }
}

}  // namespace
}  // namespace morvek_assets::terrain
