/*
 * Checks how a trial mission is created, validated, timed and converted between its memory-card
 * image, JSON and binary forms. Many tests start from one of two baselines, the mission that
 * fresh() builds or the raw bytes that Image lays out, then make a small edit and compare the
 * result or the exact error text. Success is turned into the word "accepted", so one table can
 * hold good and bad cases. The card tests use literal offsets, which checks encode and decode
 * against fixed bytes as well as against each other.
 */
#include "assets/trial/mission.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/bytes.h"
#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/trial/card_save.h"
#include "tests/support/json_round_trip.h"

namespace morvek_assets::trial::mission {
namespace {

// Callers must pass arguments that create accepts, such as a theme from 0 to 11, because the
// result is dereferenced whether or not the expectation held.
Mission fresh(uint64_t theme = 0, Objective objective = Objective::ReachLord, int16_t target = 0) {
    auto m = Mission::create(theme, objective, target);
    EXPECT_TRUE(m.ok()) << m.error();
    return *m;
}

std::string error_of(const Status& s) { return s.ok() ? "accepted" : s.error(); }
template <class T>
std::string error_of(const Result<T>& r) {
    return r.ok() ? "accepted" : r.error();
}

// An edit of a fresh mission and what it makes of the operation.
struct MissionEdit {
    const char* what;
    // A plain function pointer, so the lambdas in the tables can't capture; whatever an edit needs
    // has to be written inside it.
    void (*edit)(Mission&);
    std::string error;
};

// A mission image written slot by slot at the memory-card offsets.
struct Image {
    // By offset: checksum 0, settings 4, theme 6, title 8, author 40, password 58, ten 16-byte
    // records from 76, 1,024 two-byte cells from 236 and ten 520-byte placement slots from 2284,
    // ending at 2284 + 5200 = 7484. The checksum word stays 0 unless a test sets it, since decode
    // takes any value there.
    Bytes b = Bytes(kImageSize, 0);

    Image() {
        std::fill(b.begin() + 76, b.begin() + 236, uint8_t(0xFF));  // no best times
        // 0xFFFF, which is -1 as a signed kind, marks a slot as empty. Left at zero, the slots
        // would read as placements of kind 0.
        for (size_t i = 0; i < 10; ++i) kind(i, 0xFFFF);
        // The odd byte of each pair is the ornament, where 0xFF means none. The even byte, the
        // ground, stays 0.
        for (size_t i = 0; i < 1024; ++i) b[236 + 2 * i + 1] = 0xFF;
        // Decode refuses a mission whose first placement isn't kind 0. These two placements are
        // the ones a fresh ReachLord mission has.
        kind(0, 0);
        point(0, 16, 18);
        kind(1, 6);
        point(1, 16, 14);
        text(8, "Tested");
    }
    void settings(uint16_t v) { store_u16_le(&b[4], v); }
    void theme(uint16_t v) { store_u16_le(&b[6], v); }
    // Copies without a bounds check and adds no terminator. A short text ends at the zero already
    // in the field, so writing over a longer one would leave its tail behind.
    void text(size_t at, std::string_view t) { std::copy(t.begin(), t.end(), b.begin() + long(at)); }
    // A slot is a 4-byte time, a 10-byte name and two more bytes. The name is zeroed first because
    // the constructor filled it with 0xFF, which would otherwise follow the new text.
    void record(size_t slot, int32_t ticks, std::string_view name) {
        store_u32_le(&b[76 + 16 * slot], uint32_t(ticks));
        std::fill(b.begin() + long(80 + 16 * slot), b.begin() + long(90 + 16 * slot), uint8_t(0));
        text(80 + 16 * slot, name);
    }
    uint8_t* slot(size_t i) { return &b[2284 + 520 * i]; }
    void kind(size_t i, uint16_t k) { store_u16_le(slot(i), k); }
    void point(size_t i, uint16_t x, uint16_t z) {
        store_u16_le(slot(i) + 2, x);
        store_u16_le(slot(i) + 4, z);
    }
    // Stores the index of the last waypoint, not a count: 0 means no route, 1 means two waypoints
    // and 63 means 64. A route of one waypoint therefore has no card form.
    void last(size_t i, uint16_t n) { store_u16_le(slot(i) + 6, n); }
    // Waypoints follow the slot's 8-byte header, so k runs from 0 to 63: 8 + 64 * 8 = 520. Writing
    // one doesn't lengthen the route; last() must be set as well.
    void waypoint(size_t i, size_t k, uint16_t x, uint16_t z, uint16_t facing, uint16_t wait) {
        uint8_t* w = slot(i) + 8 + 8 * k;
        store_u16_le(w, x);
        store_u16_le(w + 2, z);
        store_u16_le(w + 4, facing);
        store_u16_le(w + 6, wait);
    }
    Result<Mission> decode() const { return Mission::decode(b); }
};

// ---------------------------------------------------------------------------
// The record and its rules

TEST(TrialMission, CreateByThemeAndObjective) {
    EXPECT_EQ(error_of(Mission::create(12, Objective::ReachLord, 0)), "Unknown trial theme");
    EXPECT_TRUE(Mission::create(11, Objective::ReachLord, 0).ok());
    // Pairs of a theme and the ground that fills its whole map: theme 4 starts on ground 11, theme
    // 7 on ground 1, and themes 0 and 11 on ground 0.
    const std::pair<uint64_t, uint8_t> grounds[] = {{4, 11}, {7, 1}, {0, 0}, {11, 0}};
    for (const auto& [theme, want] : grounds) {
        // The lambda below can capture an ordinary variable under any C++ standard, which isn't
        // true of a structured binding before C++20.
        const uint8_t ground = want;
        const Mission m = fresh(theme);
        ASSERT_EQ(m.map.size(), 1024u);
        EXPECT_TRUE(std::all_of(m.map.begin(), m.map.end(), [&](const Cell& c) {
            return c.ground == ground && c.ornament == 0xFF;
        })) << theme;
        EXPECT_EQ(m.theme, theme);
    }
    const Mission m = fresh();
    EXPECT_EQ(m.title, "New mission");
    EXPECT_EQ(m.author, "");
    EXPECT_EQ(m.limits, (Limits{10, 64, 64}));
    EXPECT_FALSE(m.stealth);
    EXPECT_TRUE(m.records.empty());
    EXPECT_TRUE(m.validate().ok());

    struct Case {
        Objective objective;
        std::vector<Placement> placements;
    };
    const Case cases[] = {
        {Objective::ReachLord, {{0, {16, 18}, {}}, {6, {16, 14}, {}}}},
        {Objective::Assassinate, {{0, {16, 18}, {}}, {16, {16, 14}, {}}}},
        {Objective::EliminateEnemies, {{0, {16, 18}, {}}, {16, {16, 14}, {}}}},
        {Objective::ProtectPrincess, {{0, {16, 18}, {}}, {6, {16, 14}, {}}, {5, {16, 16}, {}}}},
        {Objective::FindHerb, {{0, {16, 18}, {}}, {170, {16, 14}, {}}}},
    };
    for (const auto& c : cases) {
        // The target is 16 in all five calls, yet ReachLord and ProtectPrincess place kind 6 and
        // FindHerb places kind 170, so those three don't take their kinds from it.
        Mission made = fresh(0, c.objective, 16);
        EXPECT_EQ(made.placements, c.placements) << int(c.objective);
        EXPECT_TRUE(made.validate().ok());
        // Moving a placement first shows that reset_placements rebuilds the list from the
        // objective and keeps no earlier edit.
        made.placements[0].point = {1, 1};
        made.reset_placements(16);
        EXPECT_EQ(made.placements, c.placements);
    }
}

TEST(TrialMission, CellLookup) {
    Mission m = fresh();
    // Cells are stored row by row at index 32 * z + x: (31, 31) is 992 + 31 = 1023 and (0, 1) is
    // 32.
    EXPECT_EQ(m.cell(31, 31), &m.map[1023]);
    EXPECT_EQ(m.cell(0, 1), &m.map[32]);
    // By the formula alone x = 32 would give index 32, a real cell of the next row, so the
    // coordinates need their own range check besides the one on the index.
    EXPECT_EQ(m.cell(32, 0), nullptr);
    EXPECT_EQ(m.cell(0, -1), nullptr);
    // With 100 cells left, (3, 3) is index 99, the last one, and (4, 3) is index 100.
    m.map.resize(100);
    EXPECT_EQ(m.cell(3, 3), &m.map[99]);
    EXPECT_EQ(m.cell(4, 3), nullptr);  // outside a short map
    EXPECT_TRUE((Point{31, 0}).valid());
    EXPECT_FALSE((Point{-1, 0}).valid());
}

TEST(TrialMission, BestTimes) {
    Mission m = fresh();
    // The pair says whether the time was kept and at which index it belongs.
    EXPECT_EQ(m.record(300, "a"), std::pair(true, size_t(0)));
    EXPECT_EQ(m.record(300, "b"), std::pair(true, size_t(1)));  // a tie goes after
    EXPECT_EQ(m.records, (std::vector<Record>{{300, "a"}, {300, "b"}}));

    Mission full = fresh();
    for (int i = 0; i < 10; ++i) full.records.push_back({100 + i, "n" + std::to_string(i)});
    const auto before = full.records;
    // The table holds ten. 300 is slower than all of 100 to 109, so its place would be index 10,
    // past the end, and the table must stay as it was.
    EXPECT_EQ(full.record(300, "late"), std::pair(false, size_t(10)));
    EXPECT_EQ(full.records, before);

    Mission slow = fresh();
    for (int i = 0; i < 10; ++i) slow.records.push_back({200 + i, "n" + std::to_string(i)});
    // 100 beats all ten, goes in at index 0 and pushes out the slowest entry, 209, which leaves
    // 208 at the back.
    EXPECT_EQ(slow.record(100, "fast"), std::pair(true, size_t(0)));
    ASSERT_EQ(slow.records.size(), 10u);
    EXPECT_EQ(slow.records.front(), (Record{100, "fast"}));
    EXPECT_EQ(slow.records.back(), (Record{208, "n8"}));

    // A table in file order: the first greater time decides.
    Mission unsorted = fresh();
    // The scan for 200 stops at 500, index 0, and doesn't go on to 100. Sorting the table first
    // would give index 1 instead.
    unsorted.records = {{500, "x"}, {100, "y"}};
    EXPECT_EQ(unsorted.record(200, "z"), std::pair(true, size_t(0)));
}

TEST(TrialMission, Validation) {
    const std::string limits = "Invalid mission authoring limits";
    const std::string layout = "Invalid trial mission layout";
    const std::string placement = "Invalid trial placement or patrol";
    // The limit cases step one past an edge of 3 to 256 characters, 0 to 1,024 ornaments and 2 to
    // 1,024 patrol points. In the placement cases a route is either empty or has at least two
    // waypoints, with facings 0 to 3 and waits 0 to 9.
    const MissionEdit cases[] = {
        {"characters 2", [](Mission& m) { m.limits.characters = 2; }, limits},
        {"characters 257", [](Mission& m) { m.limits.characters = 257; }, limits},
        {"patrol 1", [](Mission& m) { m.limits.patrol = 1; }, limits},
        {"patrol 1025", [](Mission& m) { m.limits.patrol = 1025; }, limits},
        {"ornaments 1025", [](Mission& m) { m.limits.ornaments = 1025; }, limits},
        {"low edges", [](Mission& m) { m.limits = {3, 0, 2}; }, "accepted"},
        {"high edges", [](Mission& m) { m.limits = {256, 1024, 1024}; }, "accepted"},
        {"princess with two",
         [](Mission& m) {
             // This objective needs a third placement, while the fresh mission has two.
             m.objective = Objective::ProtectPrincess;
             m.placements.resize(2);
         },
         layout},
        {"first kind 6", [](Mission& m) { m.placements[0].kind = 6; }, layout},
        {"over the limit",
         [](Mission& m) {
             // Four placements would fit a card's ten slots; it is the mission's own limit of 3
             // that refuses them.
             m.limits.characters = 3;
             const Placement p = m.placements[1];
             m.placements.resize(4, p);
         },
         layout},
        {"1,023 cells", [](Mission& m) { m.map.pop_back(); }, layout},
        {"eleven records", [](Mission& m) { m.records.resize(11); }, layout},
        {"theme 12", [](Mission& m) { m.theme = 12; }, layout},
        {"one waypoint", [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 0, 0}}; }, placement},
        {"waypoint x 32",
         [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 0, 0}, Waypoint{{32, 1}, 0, 0}}; }, placement},
        {"waypoint z -1",
         [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 0, 0}, Waypoint{{1, -1}, 0, 0}}; }, placement},
        {"facing 4", [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 4, 0}, Waypoint{{1, 2}, 0, 0}}; },
         placement},
        {"facing -1", [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, -1, 0}, Waypoint{{1, 2}, 0, 0}}; },
         placement},
        {"wait 10", [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 0, 10}, Waypoint{{1, 2}, 0, 0}}; },
         placement},
        {"point off the map", [](Mission& m) { m.placements[1].point = {0, 32}; }, placement},
        {"route over patrol",
         [](Mission& m) {
             // The limit applies to each route: two waypoints are allowed and three are present.
             // Their points, facings and waits are all valid, so the length alone causes the
             // error.
             m.limits.patrol = 2;
             m.placements[1].route.assign(3, Waypoint{{1, 1}, 0, 0});
         },
         placement},
        {"two waypoints", [](Mission& m) { m.placements[1].route = {Waypoint{{1, 1}, 3, 9}, Waypoint{{31, 31}, 0, 0}}; },
         "accepted"},
        // Limits come first, then the layout, then the placements.
        {"all three",
         [](Mission& m) {
             m.limits.characters = 2;
             m.map.clear();
             m.placements[1].point = {-1, 0};
         },
         limits},
    };
    for (const auto& c : cases) {
        Mission m = fresh();
        c.edit(m);
        EXPECT_EQ(error_of(m.validate()), c.error) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The memory-card form

TEST(TrialMissionCard, FreshMissionChecksum) {
    const Bytes image = fresh().encode().value();
    ASSERT_EQ(image.size(), kImageSize);
    // Worked out: the title's bytes add up to 1,100 and weigh 2,048 each, the 1,024 ornament bytes
    // of 255 weigh 1, and the placement bytes add up to 4,150 and weigh 64. That is 2,252,800 +
    // 261,120 + 265,600 = 2,779,520. Of the 4,150, eight empty slots give 510 each and the two
    // placements 34 and 36.
    EXPECT_EQ(checksum(image), 2779520u);
    // The same number as a little-endian word: 2,779,520 is 0x002A6980.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0x80, 0x69, 0x2A, 0x00}));
    // Kind 0 at (16, 18), kind 6 at (16, 14), eight empty slots.
    EXPECT_EQ(load_u16_le(&image[2284]), 0);
    EXPECT_EQ(load_u16_le(&image[2286]), 16);
    EXPECT_EQ(load_u16_le(&image[2288]), 18);
    EXPECT_EQ(load_u16_le(&image[2284 + 520]), 6);
    EXPECT_EQ(load_u16_le(&image[2288 + 520]), 14);
    for (size_t i = 2; i < 10; ++i) EXPECT_EQ(load_u16_le(&image[2284 + 520 * i]), 0xFFFF);
    EXPECT_TRUE(std::all_of(image.begin() + 76, image.begin() + 236, [](uint8_t b) { return b == 0xFF; }));

    Mission kept = fresh();
    // Bit 27 lies just above the 27 bits of the checksum, so in the stored word it appears as 0x08
    // in the fourth byte, and the lower bits don't change.
    kept.preserved_checksum_bit = true;
    const Bytes marked = kept.encode().value();
    EXPECT_EQ(Bytes(marked.begin(), marked.begin() + 4), (Bytes{0x80, 0x69, 0x2A, 0x08}));
    EXPECT_EQ(Mission::decode(marked).value(), kept);
}

TEST(TrialMissionCard, ChecksumCoversHeaderMapAndPlacements) {
    // A sum of 0 is replaced by 1. The 1 isn't added in general: the 0xFF image at the end of this
    // test gives its plain sum.
    EXPECT_EQ(checksum(Bytes(kImageSize, 0)), 1u);
    Bytes image = fresh().encode().value();
    const uint32_t base = checksum(image);
    Bytes times = image;
    // The checksum word and the best times, offsets 76 to 235, have no weight, so a new best time
    // leaves the checksum unchanged.
    times[76] = 7;      // a best time
    times[80] = 'Q';    // a record name
    times[0] ^= 0x55;   // the checksum word itself
    EXPECT_EQ(checksum(times), base);
    // One byte weighs 2,048 in offsets 4 to 75, 1 in the map and 64 in the placements, which is
    // why adding 2 to the last byte adds 128.
    image[8] += 1;  // one title byte
    EXPECT_EQ(checksum(image), base + 2048);
    image[236] += 1;  // one map byte
    EXPECT_EQ(checksum(image), base + 2049);
    image[7483] += 2;  // the last placement byte
    EXPECT_EQ(checksum(image), base + 2049 + 128);
    // Modulo 2^27: every covered byte 0xFF.
    Bytes full(kImageSize, 0xFF);
    // 72 bytes run from the settings to the end of the password, 5,200 are placements and 2,048
    // are map. The sum is 122,987,520, still below 2^27 = 134,217,728, so the remainder here
    // equals the sum.
    EXPECT_EQ(checksum(full), uint32_t((72ull * 255 * 2048 + 5200ull * 255 * 64 + 2048ull * 255) % (1u << 27)));
}

TEST(TrialMissionCard, DecodeLengthsAndBlocks) {
    const Image image;
    // The neighbours of each accepted length, and empty input. The length is judged before the
    // content, so zero bytes are enough to get this message.
    for (const size_t size : {size_t(7483), size_t(7485), size_t(0), size_t(8191), size_t(8193), size_t(8319),
                              size_t(8321)})
        EXPECT_EQ(error_of(Mission::decode(Bytes(size, 0))),
                  "Expected a 7484-byte .msn mission, an 8192-byte memory-card block or an 8320-byte .mcs save; this "
                  "one has " + std::to_string(size) + " bytes");
    const Mission plain = image.decode().value();
    EXPECT_EQ(plain.title, "Tested");

    Bytes block(kBlockSize, 0x11);
    // A block that starts with SC holds its mission at offset 512. The 0x11 filler shows that the
    // rest of the header and the bytes after the image have no effect.
    block[0] = 'S';
    block[1] = 'C';
    std::copy(image.b.begin(), image.b.end(), block.begin() + 512);
    EXPECT_EQ(Mission::decode(block).value(), plain);

    // Without SC in front, the mission is read from offset 0. The image takes this path because
    // its first two bytes, part of the checksum word, are zero.
    Bytes other(kBlockSize, 0x22);
    std::copy(image.b.begin(), image.b.end(), other.begin());
    EXPECT_EQ(Mission::decode(other).value(), plain);
}

// A memory-card manager's single save: the card's directory frame for the
// block (in use, first of one, 8,192 bytes, a file name, the exclusive-or
// of the frame's bytes last), then the block.
Bytes manager_save(ByteSpan block) {
    Bytes save(kFrameSize, 0);
    save[0] = 0x51;
    save[5] = 0x20;  // 8,192, little-endian
    save[8] = save[9] = 0xFF;  // no next block
    const std::string name = "BESCES-00000TRIAL";
    std::copy(name.begin(), name.end(), save.begin() + 10);
    // Has to run after the other fields are set. The bound i + 1 < kFrameSize leaves out the check
    // byte itself, which starts at 0 and gathers the 127 bytes before it.
    for (size_t i = 0; i + 1 < kFrameSize; ++i) save[kFrameSize - 1] ^= save[i];
    save.insert(save.end(), block.begin(), block.end());
    return save;
}

TEST(TrialMissionCard, AManagersSaveIsReadAsItsBlock) {
    const Image image;
    const Mission plain = image.decode().value();
    Bytes block(kBlockSize, 0x11);
    block[0] = 'S';
    block[1] = 'C';
    std::copy(image.b.begin(), image.b.end(), block.begin() + 512);
    const Bytes save = manager_save(block);
    ASSERT_EQ(save.size(), 8320u);
    EXPECT_EQ(Mission::decode(save).value(), plain);

    struct Case {
        const char* what;
        size_t byte;
        uint8_t value;
    };
    // Each with its check byte made to match again, but the last.
    const Case broken[] = {
        {"a free frame", 0, 0xA0},
        {"a frame of a later block", 0, 0x52},
        {"two blocks long", 5, 0x40},
        {"a wrong check byte", kFrameSize - 1, uint8_t(save[kFrameSize - 1] ^ 1)},
    };
    for (const Case& c : broken) {
        Bytes bad = save;
        bad[c.byte] = c.value;
        // Exclusive-or lets the check byte be patched: the old value is taken out and the new one
        // put in. Without this, the cases would fail on the check byte and prove nothing about the
        // field they change.
        if (c.byte != kFrameSize - 1) bad[kFrameSize - 1] = uint8_t(save[kFrameSize - 1] ^ save[c.byte] ^ c.value);
        EXPECT_EQ(error_of(Mission::decode(bad)),
                  "The 8320-byte .mcs save has no valid memory-card directory frame")
            << c.what;
    }
}

TEST(TrialMissionCard, DecodeChecks) {
    struct Case {
        const char* what;
        void (*edit)(Image&);
        std::string error;
    };
    // The settings word keeps the objective in its low three bits, 0 to 4, and stealth in the bit
    // worth 8. So 5 and 13 (8 + 5) name no objective, 16 has objective 0 but a bit that isn't
    // allowed, and 12 is stealth with FindHerb.
    const Case cases[] = {
        {"settings 5", [](Image& i) { i.settings(5); }, "Unknown trial objective"},
        {"settings 13", [](Image& i) { i.settings(13); }, "Unknown trial objective"},
        {"settings 16", [](Image& i) { i.settings(16); }, "Invalid trial settings"},
        {"theme 12", [](Image& i) { i.theme(12); }, "Invalid trial settings"},
        {"x 32", [](Image& i) { i.point(1, 32, 0); }, "Invalid trial placement"},
        {"z -1", [](Image& i) { i.point(1, 0, 0xFFFF); }, "Invalid trial placement"},
        {"last waypoint 64", [](Image& i) { i.last(1, 64); }, "Invalid trial placement"},
        {"waypoint x 32",
         [](Image& i) {
             // Puts waypoints 0 and 1 in the route. With the default of 0 there would be no route
             // and the bad waypoint would not be read.
             i.last(1, 1);
             i.waypoint(1, 1, 32, 0, 0, 0);
         },
         "Invalid trial patrol waypoint"},
        {"facing 4",
         [](Image& i) {
             i.last(1, 1);
             i.waypoint(1, 0, 0, 0, 4, 0);
         },
         "Invalid trial patrol waypoint"},
        {"wait 10",
         [](Image& i) {
             i.last(1, 1);
             i.waypoint(1, 1, 0, 0, 0, 10);
         },
         "Invalid trial patrol waypoint"},
        {"kind 6 first",
         [](Image& i) {
             // Each slot is still valid by itself after this swap; what breaks is the rule on the
             // first placement, which is checked for the mission as a whole.
             i.kind(0, 6);
             i.kind(1, 0);
         },
         "Invalid trial mission layout"},
        {"princess with two", [](Image& i) { i.settings(3); }, "Invalid trial mission layout"},
        {"stealth find herb", [](Image& i) { i.settings(12); }, "accepted"},
        {"theme 11", [](Image& i) { i.theme(11); }, "accepted"},
        // The objective is checked before the placements.
        {"both", [](Image& i) {
             i.settings(6);
             i.last(1, 64);
         },
         "Unknown trial objective"},
    };
    for (const auto& c : cases) {
        Image image;
        c.edit(image);
        EXPECT_EQ(error_of(image.decode()), c.error) << c.what;
    }
}

TEST(TrialMissionCard, DecodeFields) {
    Image image;
    image.settings(8 + 4);
    image.theme(9);
    image.text(40, "Author");
    image.text(58, "pw");
    image.record(0, 900, "Slow");
    // A time of -1 marks an unused slot whatever its name says, while a time of 0 is kept. The
    // kept records stay in slot order and aren't sorted.
    image.record(1, -1, "Gone");
    image.record(2, 0, "Zero");
    image.record(3, 300, "Fast");
    // Cell 33 is (1, 1) on the 32-wide map; its ground byte comes first, then its ornament.
    image.b[236 + 2 * 33] = 5;
    image.b[236 + 2 * 33 + 1] = 2;
    image.kind(1, 170);
    image.last(1, 1);
    image.waypoint(1, 0, 3, 4, 1, 2);
    image.waypoint(1, 1, 5, 6, 3, 9);
    image.waypoint(1, 2, 7, 7, 7, 7);  // past the route's end: not read
    image.kind(2, 0xFFFF);
    image.kind(3, 12);  // slots after an empty one still count
    image.point(3, 31, 31);
    store_u32_le(&image.b[0], 0xF8000000u);  // any checksum reads; bit 27 kept

    const Mission m = image.decode().value();
    EXPECT_TRUE(m.stealth);
    EXPECT_EQ(m.objective, Objective::FindHerb);
    EXPECT_EQ(m.theme, 9u);
    EXPECT_EQ(m.author, "Author");
    EXPECT_EQ(m.password, "pw");
    EXPECT_EQ(m.records, (std::vector<Record>{{900, "Slow"}, {0, "Zero"}, {300, "Fast"}}));
    EXPECT_EQ(m.map[33], (Cell{5, 2}));
    ASSERT_EQ(m.placements.size(), 3u);
    EXPECT_EQ(m.placements[1].route, (std::vector<Waypoint>{{{3, 4}, 1, 2}, {{5, 6}, 3, 9}}));
    EXPECT_EQ(m.placements[2], (Placement{12, {31, 31}, {}}));
    EXPECT_TRUE(m.preserved_checksum_bit);
    // The card has no field for limits, so a decoded mission gets the defaults of 10, 64 and 64.
    EXPECT_EQ(m.limits, Limits{});

    Image longest;
    longest.last(1, 63);
    // Fills the slot to its end, the longest route it can hold. k % 32 keeps x within 0 to 31, as
    // a waypoint at 32 would be refused.
    for (size_t k = 0; k < 64; ++k) longest.waypoint(1, k, uint16_t(k % 32), 1, 0, 0);
    EXPECT_EQ(longest.decode().value().placements[1].route.size(), 64u);
}

TEST(TrialMissionCard, Texts) {
    struct Case {
        Bytes field;
        std::string text;
    };
    // A field is cut at its first zero byte, then decoded by its mark: EF BB BF for UTF-8, FF FE
    // or FE FF for UTF-16 in either byte order, no mark for Shift_JIS. Bad input gives U+FFFD and
    // no error. In an unassigned Shift_JIS pair the first byte is replaced and the second read by
    // itself, so 85 40 gives U+FFFD and then @.
    const Case cases[] = {
        {{'a', 'b', 0, 'c'}, "ab"},
        {{'a', 'b', 'c'}, "abc"},  // no zero byte: the whole field
        {{0x82, 0xA0, 0xB1}, "\u3042\uff71"},
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, "\u00e9"},
        {{0xEF, 0xBB, 0xBF, 0xC3}, "\ufffd"},
        {{0xFF, 0xFE, 0x42, 0x30, 0x44, 0x30}, "\u3042\u3044"},
        {{0xFF, 0xFE, 'h', 0x00, 0x42, 0x30}, "\ufffd"},  // the zero byte ends the text
        {{0xFE, 0xFF, 0x30, 0x42}, "\u3042"},
        {{0xFF, 0xFE, 'h'}, "\ufffd"},   // an odd byte
        {{0xEF, 0xBB}, "\ufffd\uff7b"},   // too short for the mark: Shift_JIS
        {{0x85, 0x40, 'x'}, "\ufffd@x"},  // an unassigned pair
    };
    for (const auto& c : cases) EXPECT_EQ(read_text(c.field), c.text);

    // The 0x77 filler would show up wherever write_text left a byte alone; the rest of the field
    // after the text must become zero.
    Bytes field(10, 0x77);
    EXPECT_TRUE(write_text(field, "\u3042bc").ok());
    EXPECT_EQ(field, (Bytes{0x82, 0xA0, 'b', 'c', 0, 0, 0, 0, 0, 0}));
    // One of the ten bytes is kept for the ending zero. The limit counts Shift_JIS bytes, not
    // characters: eight digits and one two-byte kana, tried below, make ten and are refused.
    EXPECT_EQ(error_of(write_text(field, "123456789")), "accepted");
    EXPECT_EQ(error_of(write_text(field, "1234567890")), "Text must fit 9 Shift-JIS bytes: 1234567890");
    EXPECT_EQ(error_of(write_text(field, "12345678\u3042")), "Text must fit 9 Shift-JIS bytes: 12345678\u3042");
    EXPECT_EQ(field, (Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0}));  // a failure leaves it

    // Texts that have marks decode from an image too.
    Image marked;
    // The explicit length of 5 keeps the zero byte, which a view made from the bare literal would
    // drop.
    marked.text(8, std::string_view("\xFF\xFE\x42\x30\0", 5));
    EXPECT_EQ(marked.decode().value().title, "\u3042");
    Image utf8;
    utf8.text(40, "\xEF\xBB\xBF\xE5\xBF\x8D");
    EXPECT_EQ(utf8.decode().value().author, "\u5fcd");
}

TEST(TrialMissionCard, EncodeMessagesAndLimits) {
    const std::string retail =
        "Retail .msn export allows 10 characters, 64 ornaments and 64 patrol points. Export a .morvek project to "
        "retain this map.";
    // Each text gives up one byte of its field to the ending zero: 32 for the title, 18 for author
    // and password, 10 for a record name. The emoji title is short enough but has no Shift_JIS
    // form, which gives the same message. The last row shows that encode also reports validation
    // errors.
    const MissionEdit cases[] = {
        {"title 31", [](Mission& m) { m.title = std::string(31, 'T'); }, "accepted"},
        {"title 32", [](Mission& m) { m.title = std::string(32, 'T'); },
         "Text must fit 31 Shift-JIS bytes: " + std::string(32, 'T')},
        {"author 18", [](Mission& m) { m.author = std::string(18, 'A'); },
         "Text must fit 17 Shift-JIS bytes: " + std::string(18, 'A')},
        {"password 18", [](Mission& m) { m.password = std::string(18, 'P'); },
         "Text must fit 17 Shift-JIS bytes: " + std::string(18, 'P')},
        {"name 10", [](Mission& m) { m.records = {{5, "abcdefghij"}}; }, "Text must fit 9 Shift-JIS bytes: abcdefghij"},
        {"emoji title", [](Mission& m) { m.title = "Hi \U0001F600"; }, "Text must fit 31 Shift-JIS bytes: Hi \U0001F600"},
        {"kanji title 15",
         [](Mission& m) {
             // Fifteen two-byte kanji take 30 of the 31 bytes, though the same text is 45 bytes in
             // UTF-8.
             m.title.clear();
             for (int i = 0; i < 15; ++i) m.title += "\u5fcd";
         },
         "accepted"},
        {"eleven characters",
         [](Mission& m) {
             // Raising the mission's own limit lets eleven placements pass validation, so the
             // refusal comes from the card form and its ten slots.
             m.limits.characters = 11;
             const Placement p = m.placements[1];
             m.placements.resize(11, p);
         },
         retail},
        {"ten characters",
         [](Mission& m) {
             // The limit is raised here too, which shows that encode judges what the mission holds
             // and not what its limits would allow.
             m.limits.characters = 11;
             const Placement p = m.placements[1];
             m.placements.resize(10, p);
         },
         "accepted"},
        {"route of 65",
         [](Mission& m) {
             // A limit of 100 lets the route pass validation; it is then one waypoint too long for
             // a slot.
             m.limits.patrol = 100;
             m.placements[1].route.assign(65, Waypoint{{2, 2}, 0, 0});
         },
         retail},
        {"route of 64", [](Mission& m) { m.placements[1].route.assign(64, Waypoint{{2, 2}, 0, 0}); }, "accepted"},
        {"65 ornaments",
         [](Mission& m) {
             // Cells are counted, not distinct ornaments, so the same ornament on 65 cells is
             // already too many.
             for (size_t i = 0; i < 65; ++i) m.map[i].ornament = 3;
         },
         retail},
        {"64 ornaments",
         [](Mission& m) {
             for (size_t i = 0; i < 64; ++i) m.map[i].ornament = 3;
         },
         "accepted"},
        {"invalid", [](Mission& m) { m.placements[0].kind = 2; }, "Invalid trial mission layout"},
    };
    for (const auto& c : cases) {
        Mission m = fresh();
        c.edit(m);
        EXPECT_EQ(error_of(m.encode()), c.error) << c.what;
    }
}

TEST(TrialMissionCard, RoundTrips) {
    Mission m = fresh(7, Objective::Assassinate, 33);
    m.stealth = true;
    m.title = "\u9ed2\u5fcd\u8005\uff76\uff9e";
    m.author = "Ryo \u00a5";  // comes back as a backslash
    m.password = "secret";
    m.records = {{900, "Slow"}, {0, "\u5fcd"}, {300, "Fast"}};
    m.placements[1].route = {Waypoint{{1, 2}, 3, 9}, Waypoint{{31, 0}, 0, 0}};
    m.placements.push_back(Placement{-1, {4, 4}, {}});  // written as an empty slot
    // Lands in slot 3, because the empty placement before it still takes up slot 2.
    m.placements.push_back(Placement{40, {0, 31}, std::vector<Waypoint>(64, Waypoint{{5, 5}, 2, 1})});
    m.map[1023] = Cell{200, 9};
    m.preserved_checksum_bit = true;

    const Bytes image = m.encode().value();
    EXPECT_EQ(load_u16_le(&image[2284 + 3 * 520 + 6]), 63);  // the last waypoint's index
    Mission back = Mission::decode(image).value();
    Mission want = m;
    want.author = "Ryo \\";
    // Decoding drops empty slots, so the placement of kind -1, third in the list, must not be in
    // the expected mission.
    want.placements.erase(want.placements.begin() + 2);
    EXPECT_EQ(back, want);
    EXPECT_EQ(back.encode().value(), want.encode().value());

    // Encoding a read image keeps every covered field and zeroes the rest.
    Image dirty;
    dirty.text(8, std::string("Title\0junk", 10));
    dirty.record(4, 77, "Nine");
    dirty.b[76 + 4 * 16 + 14] = 0x12;  // bytes 14 and 15 of a record slot: not read
    dirty.last(1, 1);
    dirty.waypoint(1, 0, 1, 1, 0, 0);
    dirty.waypoint(1, 1, 2, 2, 0, 0);
    dirty.waypoint(1, 5, 9, 9, 9, 9);  // past the route's end
    const Bytes again = dirty.decode().value().encode().value();
    Bytes want_image = dirty.b;
    // "Title" ends at offset 12, so the field comes out zero from 13 to its end at 39, the junk
    // included.
    std::fill(want_image.begin() + 13, want_image.begin() + 40, uint8_t(0));
    // The record moves to the first slot.
    std::fill(want_image.begin() + 76, want_image.begin() + 236, uint8_t(0xFF));
    store_u32_le(&want_image[76], 77);
    // Clears the ten name bytes only. Bytes 90 and 91, the last two of the slot, are expected to
    // stay 0xFF as in an unused one.
    std::fill(want_image.begin() + 80, want_image.begin() + 90, uint8_t(0));
    std::copy_n("Nine", 4, want_image.begin() + 80);
    // Slot 1, past its 8-byte header, waypoint 5: it lay beyond the two waypoints in use, so it
    // isn't carried over.
    std::fill_n(want_image.begin() + 2284 + 520 + 8 + 5 * 8, 8, uint8_t(0));
    // Comes last, because the title and waypoint bytes changed above count towards the checksum.
    store_u32_le(&want_image[0], checksum(want_image));
    EXPECT_EQ(again, want_image);
}

// ---------------------------------------------------------------------------
// The JSON form

TEST(TrialMissionJson, KeysInOrderAndRoundTrip) {
    Mission m = fresh();
    const std::string text = codec::compact(codec::to_json(m));
    const std::string head =
        R"({"limits":{"characters":10,"ornaments":64,"patrol":64},"title":"New mission","author":"","password":"",)"
        R"("theme":0,"objective":"ReachLord","stealth":false,"map":[{"ground":0,"ornament":255},)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(R"("placements":[{"kind":0,"point":{"x":16,"z":18},"route":[]},)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"(,"records":[],"preserved_checksum_bit":false})")) << text.substr(text.size() - 60);

    // Beyond the retail limits, and invalid ones too: reading only builds.
    Mission big = fresh(3, Objective::FindHerb, 0);
    big.limits = {256, 1024, 1024};
    // The first two placements stay and 38 copies follow, each with 300 waypoints: far more than a
    // card holds, but within the limits set above.
    big.placements.resize(40, Placement{9, {3, 3}, std::vector<Waypoint>(300, Waypoint{{1, 2}, 3, 4})});
    big.records = {{-7, "\u5fcd"}};
    big.preserved_checksum_bit = true;
    big.stealth = true;
    EXPECT_EQ(morvek_test::json_round_trip(big).value(), big);
    Mission invalid = fresh();
    invalid.placements[0].kind = 5;
    // Both a first kind of 5 and a map of three cells would fail validate, yet they must come back
    // unchanged.
    invalid.map.resize(3);
    EXPECT_EQ(morvek_test::json_round_trip(invalid).value(), invalid);
}

TEST(TrialMissionJson, ReadingRules) {
    const std::string cell = R"({"ground":1,"ornament":255})";
    // Builds a whole mission object. A field is dropped if its text begins with the given key, so
    // keys nested deeper, such as "kind", don't match; extra goes in as the last member.
    const auto mission = [&](std::string_view extra, std::string_view drop = "") {
        std::string fields[] = {
            R"("limits":{"characters":5,"ornaments":6,"patrol":7})",
            R"("title":"T")",
            R"("author":"A")",
            R"("password":"")",
            R"("theme":2)",
            R"("objective":"FindHerb")",
            R"("stealth":true)",
            R"("map":[)" + cell + "]",
            R"("placements":[{"kind":-1,"point":{"x":1,"z":2},"route":[{"point":{"x":3,"z":4},"facing":1,"wait":2}]}])",
            R"("records":[{"ticks":300,"name":"R"}])",
            R"("preserved_checksum_bit":false)",
        };
        std::string out = "{";
        for (const auto& f : fields) {
            if (!drop.empty() && f.find("\"" + std::string(drop) + "\"") == 0) continue;
            if (out.size() > 1) out += ",";
            out += f;
        }
        if (!extra.empty()) out += "," + std::string(extra);
        return out + "}";
    };
    const auto read = [](const std::string& text) { return codec::read_json<Mission>(std::string_view(text)); };

    const Mission m = read(mission("")).value();
    EXPECT_EQ(m.limits, (Limits{5, 6, 7}));
    EXPECT_EQ(m.objective, Objective::FindHerb);
    EXPECT_EQ(m.map, (std::vector<Cell>{{1, 255}}));
    EXPECT_EQ(m.placements, (std::vector<Placement>{{-1, {1, 2}, {{{3, 4}, 1, 2}}}}));
    EXPECT_EQ(m.records, (std::vector<Record>{{300, "R"}}));
    // Without limits the mission gets the defaults. The five keys tried next have no such
    // fallback, and the error must name the absent one.
    EXPECT_EQ(read(mission("", "limits")).value().limits, (Limits{10, 64, 64}));

    for (const char* key : {"preserved_checksum_bit", "records", "stealth", "title", "map"}) {
        const auto r = read(mission("", key));
        ASSERT_FALSE(r.ok()) << key;
        EXPECT_NE(r.error().find(std::string("missing field `") + key + "`"), std::string::npos) << r.error();
    }
    // The object already has a theme, so this is a second one. It fails instead of replacing the
    // first value.
    const auto twice = read(mission(R"("theme":3)"));
    ASSERT_FALSE(twice.ok());
    EXPECT_NE(twice.error().find("duplicate field `theme`"), std::string::npos) << twice.error();

    // Besides a plain string, an objective can be an object with the name as its key and null as
    // its value. Names are case-sensitive, and the error for an unknown one lists all five.
    EXPECT_EQ(codec::read_json<Objective>(std::string_view(R"({"FindHerb": null})")).value(), Objective::FindHerb);
    const auto lower = codec::read_json<Objective>(std::string_view(R"("findherb")"));
    ASSERT_FALSE(lower.ok());
    for (const char* name : {"ReachLord", "Assassinate", "EliminateEnemies", "ProtectPrincess", "FindHerb"})
        EXPECT_NE(lower.error().find(name), std::string::npos) << lower.error();

    // Numbers out of range fail instead of wrapping: 256 is one past a byte, 32,768 one past a
    // signed 16-bit coordinate and 2,147,483,648 one past a signed 32-bit time.
    EXPECT_FALSE(codec::read_json<Cell>(std::string_view(R"({"ground":1,"ornament":256})")).ok());
    EXPECT_FALSE(codec::read_json<Cell>(std::string_view(R"({"ground":-1,"ornament":2})")).ok());
    EXPECT_EQ(codec::read_json<Cell>(std::string_view(R"({"ground":1,"ornament":255})")).value(), (Cell{1, 0xFF}));
    EXPECT_FALSE(codec::read_json<Point>(std::string_view(R"({"x":32768,"z":0})")).ok());
    EXPECT_FALSE(codec::read_json<Record>(std::string_view(R"({"ticks":2147483648,"name":""})")).ok());
    // A mission may leave out its limits altogether, but limits that are present without patrol
    // are refused.
    EXPECT_FALSE(codec::read_json<Limits>(std::string_view(R"({"characters":1,"ornaments":2})")).ok());
    // Goes in right after the opening brace, so the null comes first and the real limits are the
    // repeat.
    EXPECT_FALSE(read(mission("", "").replace(1, 0, R"("limits":null,)")).ok());  // repeated, null or not

    // An unknown key in every object kind is skipped with its value.
    const std::string extra = R"("extra":{"deep":[1,{"x":2}]})";
    // Apart from the extra keys this holds the same values as the object read into m, so the two
    // results must be equal.
    const std::string every =
        R"({"limits":{"characters":5,"ornaments":6,"patrol":7,)" + extra +
        R"(},"title":"T","author":"A","password":"","theme":2,"objective":"FindHerb","stealth":true,)"
        R"("map":[{"ground":1,"ornament":255,)" + extra +
        R"(}],"placements":[{"kind":-1,"point":{"x":1,"z":2,)" + extra +
        R"(},"route":[{"point":{"x":3,"z":4},"facing":1,"wait":2,)" + extra +
        R"(}],)" + extra + R"(}],"records":[{"ticks":300,"name":"R",)" + extra +
        R"(}],"preserved_checksum_bit":false,)" + extra + "}";
    EXPECT_EQ(read(every).value(), m);
}

// ---------------------------------------------------------------------------
// The binary form

TEST(TrialMissionBinary, FieldsInDeclaredOrder) {
    Mission m = fresh(4);
    m.stealth = true;
    const Bytes b = codec::encode(m);
    // Counts and lengths are written seven bits at a time, lowest first, with the high bit set
    // while more follow. 10 and 64 fit in one byte; the cell count 1,024 is 8 * 128, hence 0x80
    // 0x08. 0x0B is the title's length, and the two zeros after the title are the empty author and
    // password.
    const Bytes head = {0x0A, 0x40, 0x40, 0x0B, 'N', 'e', 'w', ' ', 'm', 'i', 's', 's', 'i', 'o', 'n',
                        0x00, 0x00, 0x04, 0x00, 0x01, 0x80, 0x08};
    ASSERT_GT(b.size(), head.size() + 2048);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + long(head.size())), head);
    // A cell is two raw bytes, here ground 11 for theme 4 and then the ornament. 0xFF takes one
    // byte and no continuation, as the total of 2,048 map bytes confirms.
    EXPECT_EQ(b[head.size()], 11);
    EXPECT_EQ(b[head.size() + 1], 0xFF);
    // Placements: count, then kind, x, z zig-zagged and the route count;
    // then no records and the checksum bit.
    const Bytes tail = {0x02, 0x00, 0x20, 0x24, 0x00, 0x0C, 0x20, 0x1C, 0x00, 0x00, 0x00};
    // Zig-zag doubles a number that isn't negative, so 16 is 0x20, 18 is 0x24, 6 is 0x0C and 14 is
    // 0x1C.
    EXPECT_EQ(Bytes(b.end() - long(tail.size()), b.end()), tail);
    EXPECT_EQ(b.size(), head.size() + 2048 + tail.size());
}

TEST(TrialMissionBinary, SignedValuesAndRoundTrip) {
    Mission m = fresh(4);
    m.limits = {256, 1024, 1024};  // beyond the retail limits
    m.objective = Objective::FindHerb;
    m.stealth = true;
    m.placements[1].kind = -1;
    m.placements[1].route = {Waypoint{{1, 2}, 3, 9}, Waypoint{{0, 31}, 0, 0}};
    const Placement copy = m.placements[1];
    m.placements.resize(40, copy);
    m.records = {Record{300, "Ryo"}, Record{-5, "\u5fcd"}};
    m.preserved_checksum_bit = true;
    // 300 doubles to 600, which is 4 * 128 + 88: 0xD8 is 88 with the high bit set, then 0x04.
    // Negative numbers become odd, so the kind of -1 below is written as 1.
    EXPECT_EQ(codec::encode(Record{300, ""}), (Bytes{0xD8, 0x04, 0x00}));
    EXPECT_EQ(codec::encode(Placement{-1, {16, 0}, {}}), (Bytes{0x01, 0x20, 0x00, 0x00}));
    EXPECT_EQ(codec::encode(Placement{16, {0, 0}, {}}), (Bytes{0x20, 0x00, 0x00, 0x00}));
    EXPECT_EQ(codec::encode(Objective::FindHerb), (Bytes{0x04}));

    const Bytes b = codec::encode(m);
    const auto back = codec::decode<Mission>(b);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, m);
    EXPECT_EQ(codec::encode(*back), b);

    // The exact inverse of writing: a mission the rules refuse (an empty
    // one, as an unplayed set-up holds) reads back as it was.
    Mission empty;
    // Several rules are broken at once: there is no map, the point is off it, the route has a
    // single waypoint, and its facing and wait are too large.
    empty.placements = {Placement{4, {40, -2}, {Waypoint{{1, 1}, 7, 12}}}};
    ASSERT_FALSE(empty.validate().ok());
    EXPECT_EQ(codec::decode<Mission>(codec::encode(empty)).value(), empty);

    // A whole read fails on any fault.
    EXPECT_EQ(codec::decode<Objective>(Bytes{0x05}).error(), "Unknown variant index 5");
    Bytes bad_objective = b;
    // The limits of 256 and 1,024 need two bytes each, and the title has a length byte and eleven
    // letters, so the objective is at offset 21. Changing a value before it can move it, which the
    // assertion below would catch.
    const size_t objective_at = 6 + 12 + 1 + 1 + 1;  // limits, title, author, password, theme
    ASSERT_EQ(bad_objective[objective_at], 0x04);
    bad_objective[objective_at] = 5;
    EXPECT_FALSE(codec::decode<Mission>(bad_objective).ok());
    Bytes bad_stealth = b;
    // Stealth is the byte right after the objective, and 2 is neither false nor true.
    bad_stealth[objective_at + 1] = 2;
    EXPECT_FALSE(codec::decode<Mission>(bad_stealth).ok());
    Bytes bad_flag = b;
    bad_flag.back() = 2;
    EXPECT_EQ(codec::decode<Mission>(bad_flag).error(), "Invalid bool byte 2");
    Bytes bad_text = b;
    ASSERT_EQ(bad_text[7], uint8_t('N'));
    // 0xFF doesn't occur in valid UTF-8. It replaces the letter after the N, so the length still
    // fits and only the text itself is bad.
    bad_text[8] = 0xFF;  // a byte of the title
    EXPECT_FALSE(codec::decode<Mission>(bad_text).ok());
    // A cut at 20 ends right after the empty password, 6 + 12 + 1 + 1, and the last cut loses just
    // the final flag. Even one absent byte is an error and doesn't fall back to a default.
    for (size_t cut : {size_t(1), size_t(20), b.size() / 2, b.size() - 1})
        EXPECT_FALSE(codec::decode<Mission>(Bytes(b.begin(), b.begin() + long(cut))).ok()) << cut;
}

}  // namespace
}  // namespace morvek_assets::trial::mission
