/*
 * Pokes sequence, start and reward tables into a synthetic disc, loads them as a Campaign and
 * compares the result or the error text. Loader tests go through load, which with_record narrows
 * to a single sequence record. The queries mission and first_gameplay run on a Campaign that graph
 * builds directly, so it can hold links the loader would refuse. The closing tests fix the encoded
 * bytes and the JSON text, so a change of field order or of a tag shows up there.
 */
#include "assets/morvek2/campaign.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/json_read.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::campaign {
namespace {

using edition::Edition;
using morvek_test::CampaignTables;
using morvek_test::Morvek2Disc;
using morvek_test::SequenceRecord;

Result<Campaign> load(const CampaignTables& tables, Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.poke_ranges(morvek_test::sequence_table(tables));
    const auto files = game.files();
    return Campaign::load(game.input(files));
}

Result<Campaign> with_record(SequenceRecord record, size_t at = 5) {
    // Records before this one keep the builder's defaults, which load without error, so a failure
    // comes from the record under test.
    CampaignTables tables;
    tables.sequences.resize(at + 1);
    tables.sequences[at] = record;
    return load(tables);
}

TEST(Morvek2Campaign, RecordCodes) {
    // The same four words go into each record, and the code decides how they are read: Reach takes
    // three as the centre and the fourth as the radius, Weaken and Defeat take three targets,
    // EliminateUnseen takes the first as its count. The remaining kinds ignore them.
    const std::array<int16_t, 4> words = {-100, 200, 3000, 45};
    const auto gameplay = [](Objective o) { return SequenceKind{kind::Gameplay{o}}; };
    const Region region{{-100, 200, 3000}, 45};
    const std::pair<uint16_t, SequenceKind> accepted[] = {
        {0x00, kind::Introduction{}},
        {0x10, kind::Story{}},
        {0x20, kind::Movie{}},
        {0x31, gameplay(Reach{region, false})},
        {0x32, gameplay(Reach{region, true})},
        {0x33, gameplay(Weaken{{-100, 200, 3000}})},
        {0x34, gameplay(Defeat{{-100, 200, 3000}})},
        {0x35, gameplay(EliminateUnseen{-100})},
        {0x36, gameplay(EliminateAll{})},
        {0x40, kind::Results{}},
    };
    for (const auto& [code, kind] : accepted) {
        SCOPED_TRACE(code);
        const auto got = with_record({.code = code, .value = 77, .words = words});
        ASSERT_TRUE(got.ok()) << got.error();
        ASSERT_EQ(got->sequences.size(), kSequences);
        EXPECT_EQ(got->sequences[5], (Sequence{kind, 77, std::nullopt, std::nullopt}));
    }
    // Mostly neighbours of valid codes. 0x30 has the gameplay digit but no objective, and 0x100
    // would pass as the introduction if just its low byte were checked.
    for (const uint16_t code : {0x01, 0x0F, 0x11, 0x21, 0x30, 0x37, 0x3F, 0x41, 0x100, 0xFFFF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(with_record({.code = code}).error(), format("Unknown Morvek 2 sequence kind 0x{:x}", code));
    }
    // The loop builds its expected text with the same format call; this literal fixes the actual
    // wording.
    EXPECT_EQ(with_record({.code = 0x11}).error(), "Unknown Morvek 2 sequence kind 0x11");
}

TEST(Morvek2Campaign, LinksStartsAndRewards) {
    const std::string link = "Invalid Morvek 2 sequence link";
    // In a link, 0 means none, so no record can lead to sequence 0. Other values are plain
    // indices, not shifted by one: 258 is the last sequence and 259 is refused below.
    for (const auto& [stored, want] : std::vector<std::pair<uint16_t, std::optional<size_t>>>{
             {0, std::nullopt}, {1, 1}, {258, 258}}) {
        const auto next = with_record({.code = 0x10, .next = stored});
        ASSERT_TRUE(next.ok()) << next.error();
        EXPECT_EQ(next->sequences[5].next, want);
        const auto failure = with_record({.code = 0x10, .failure = stored});
        ASSERT_TRUE(failure.ok()) << failure.error();
        EXPECT_EQ(failure->sequences[5].failure, want);
    }
    for (const uint16_t stored : {259, 0x8000, 0xFFFF}) {
        EXPECT_EQ(with_record({.code = 0x10, .next = stored}).error(), link) << stored;
        EXPECT_EQ(with_record({.code = 0x10, .failure = stored}).error(), link) << stored;
    }

    CampaignTables tables;
    // Unlike in links, 0 is a real sequence here. A slot left at the builder's default loads as
    // absent, as starts[1][3] shows.
    tables.starts[0] = 0;
    // Starts are stored flat, eleven missions to a hero: 11 * 2 + 10 = 32 is the last mission of
    // the third hero.
    tables.starts[11 * 2 + 10] = 258;
    const auto starts = load(tables);
    ASSERT_TRUE(starts.ok()) << starts.error();
    EXPECT_EQ(starts->starts[0][0], 0u);
    EXPECT_EQ(starts->starts[2][10], 258u);
    EXPECT_FALSE(starts->starts[1][3]);
    for (const uint16_t stored : {259, 0x8000, 0xFFFE}) {
        CampaignTables bad;
        bad.starts[12] = stored;
        EXPECT_EQ(load(bad).error(), "Invalid Morvek 2 mission start") << stored;
    }

    tables.rewards[0] = {0, 20};
    tables.rewards[6] = {255, 1};
    const auto rewards = load(tables);
    ASSERT_TRUE(rewards.ok()) << rewards.error();
    EXPECT_EQ(rewards->rewards[0], (Reward{0, 20}));
    EXPECT_EQ(rewards->rewards[6], (Reward{255, 1}));
    EXPECT_EQ(rewards->rewards[3], (Reward{3, 4}));
    // The second byte of a reward must lie in 1 to 20, and these are the values just outside. The
    // first byte has no such limit: 0 and 255 both load above.
    for (const uint8_t item : {0, 21}) {
        CampaignTables bad;
        bad.rewards[4][1] = item;
        EXPECT_EQ(load(bad).error(), "Invalid Morvek 2 reward item") << int(item);
    }
}

TEST(Morvek2Campaign, EuropeanDiscAndShortExecutable) {
    EXPECT_EQ(load({}, Edition::Europe).error(), "Native Morvek 2 campaign requires the Japanese disc");

    // An executable that ends inside the reward table.
    morvek_test::ExeBuilder exe;
    exe.extend_to(kRewardsAddress + 14);
    Bytes bytes = exe.build();
    // Seven rewards of two bytes make 14, so 13 leaves out just the item of the last one. The 2048
    // is the file header that precedes the loaded image.
    bytes.resize(2048 + (kRewardsAddress - exe.load_address()) + 13);
    const auto parsed = Campaign::parse(executable::Executable::create(bytes).value());
    ASSERT_FALSE(parsed.ok());
    EXPECT_TRUE(parsed.error().starts_with("Missing asset bytes")) << parsed.error();
}

Sequence story(std::optional<size_t> next, std::optional<size_t> failure = std::nullopt) {
    return {kind::Story{}, 0, next, failure};
}
Sequence area(std::optional<size_t> next, std::optional<size_t> failure = std::nullopt) {
    return {kind::Gameplay{EliminateAll{}}, 3, next, failure};
}
Sequence results(std::optional<size_t> next) { return {kind::Results{}, 0, next, std::nullopt}; }

// Hero 0: mission 0 (absent), mission 2 from 1, mission 5 from 8; hero 1:
// mission 0 from 12.
//   1 story -> 2 area (failure 4) -> 3 results -> 8 (not followed)
//   4 story -> 6 (shared) ; 8 story -> 6 ; 6 area -> 7 story -> 6 (a cycle)
//   12 story -> 13 ; 13 area -> 400 (outside the table)
Campaign graph() {
    Campaign c;
    // Slots not set below stay stories that lead nowhere; 11 and 14 serve as such in the tests.
    c.sequences.assign(20, story(std::nullopt));
    c.sequences[1] = story(2);
    c.sequences[2] = area(3, 4);
    c.sequences[3] = results(8);
    c.sequences[4] = story(6);
    c.sequences[6] = area(7);
    c.sequences[7] = story(6);
    c.sequences[8] = story(6);
    // Mission 7 of hero 0 runs 9 -> 10 and ends on a results record. Hero 2 starts its mission 0
    // on that same record.
    c.sequences[9] = story(10);
    c.sequences[10] = results(std::nullopt);
    c.sequences[12] = story(13);
    c.sequences[13] = area(400);
    c.starts[0][2] = 1;
    c.starts[0][5] = 8;
    c.starts[0][7] = 9;
    c.starts[1][0] = 12;
    c.starts[2][0] = 10;
    return c;
}

TEST(Morvek2Campaign, MissionOfASequence) {
    const Campaign c = graph();
    struct Case {
        size_t hero, sequence;
        std::optional<size_t> mission;
    };
    // Both next and failure links count as reachable: 4 belongs to mission 2 through the failure
    // link of 2, and 6 follows from there. Since 6 and 7 lead to each other, a search for 11 must
    // remember where it has been or it would not end. Hero 3 has no row of starts and gives no
    // mission.
    const Case cases[] = {
        {0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {0, 4, 2},
        {0, 6, 2},             // reachable from missions 2 and 5: the lower
        {0, 7, 2},             // through the cycle
        {0, 8, 5},             // behind mission 2's results: not carried on
        {0, 10, 7},            // a results start
        {0, 11, std::nullopt},  // reached by nothing, after a cycle
        {1, 12, 0}, {1, 13, 0},
        {1, 14, std::nullopt},  // the walk reached 400 first: the search ends
        {2, 10, 0},
        {3, 1, std::nullopt},
    };
    for (const Case& c2 : cases)
        EXPECT_EQ(c.mission(c2.hero, c2.sequence), c2.mission) << c2.hero << " " << c2.sequence;
}

TEST(Morvek2Campaign, FirstGameplayOfAMission) {
    Campaign c = graph();
    // Starts at story 1 and follows next to area 2, which is the answer.
    EXPECT_EQ(c.first_gameplay(0, 2), 2u);
    c.starts[0][3] = 6;
    EXPECT_EQ(c.first_gameplay(0, 3), 6u);  // a gameplay start is its own answer
    c.starts[0][4] = 14;
    EXPECT_EQ(c.first_gameplay(0, 4), std::nullopt);  // only stories follow
    c.starts[0][6] = 400;
    EXPECT_EQ(c.first_gameplay(0, 6), std::nullopt);  // a decoded start past the table
    // An absent start, a mission past the eleventh and a hero past the third all give no answer
    // instead of an index out of range.
    EXPECT_EQ(c.first_gameplay(0, 0), std::nullopt);
    EXPECT_EQ(c.first_gameplay(0, 11), std::nullopt);
    EXPECT_EQ(c.first_gameplay(3, 2), std::nullopt);
}

TEST(Morvek2Campaign, BinaryForm) {
    Campaign c = graph();
    // None of the codes accepted in RecordCodes yields Scripted, so its binary form is covered
    // here.
    c.sequences[0] = {kind::Gameplay{Scripted{}}, 9, 1, std::nullopt};
    c.sequences[5] = {kind::Gameplay{Reach{{{-1, 2, -3}, 400}, true}}, 21, 6, 7};
    // A failure link of 0 must come back as sequence 0 and not as no link; the codec keeps the two
    // apart with a presence byte.
    c.sequences[11] = {kind::Gameplay{EliminateUnseen{-2}}, 1, std::nullopt, 0};
    c.rewards[2] = {9, 17};
    const auto decoded = codec::decode<Campaign>(codec::encode(c));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, c);

    Campaign one;
    one.sequences = {{kind::Gameplay{Weaken{{1, -1, 300}}}, 200, 2, std::nullopt}};
    one.starts[0][1] = 0;
    one.rewards[6] = {5, 20};
    // Signed numbers are zigzag coded and then written seven bits at a time, low bits first: 300
    // becomes 600 = 4 * 128 + 88, so 0xD8, 0x04. The value is unsigned and skips the zigzag: 200 =
    // 128 + 72 gives 0xC8, 0x01. An optional is a 0, or a 1 followed by its number.
    Bytes want = {1,                        // one sequence
                  3, 1, 2, 1, 0xD8, 0x04,   // Gameplay, Weaken, targets 1, -1, 300
                  0xC8, 0x01,               // value 200
                  1, 2, 0};                 // next 2, no failure
    want.insert(want.end(), {0, 1, 0});     // hero 0: mission 0 absent, mission 1 at 0
    // Two starts of hero 0 are written above, so 9 remain for that hero and 22 for the other two.
    // Fixed arrays carry no count.
    want.insert(want.end(), 9 + 22, 0);     // the other starts absent
    for (int r = 0; r < 6; ++r) want.insert(want.end(), {0, 0});
    want.insert(want.end(), {5, 20});
    EXPECT_EQ(codec::encode(one), want);

    // Byte 0 is the sequence count, so the kind tag sits at 1 and the objective tag at 2. Both
    // values tried are the first past their range of tags.
    Bytes bad = want;
    bad[1] = 5;  // kind tag
    EXPECT_FALSE(codec::decode<Campaign>(bad).ok());
    bad = want;
    bad[2] = 6;  // objective tag
    EXPECT_FALSE(codec::decode<Campaign>(bad).ok());
}

TEST(Morvek2Campaign, ObjectiveJson) {
    // An objective with fields becomes an object with its name as the single key; one without
    // fields is a bare string. The text is compared exactly, so field order matters too.
    const std::pair<Objective, std::string> cases[] = {
        {Reach{{{1, -2, 3}, 40}, true},
         R"({"Reach":{"region":{"center":[1,-2,3],"radius":40},"unseen":true}})"},
        {Weaken{{4, 5, 0}}, R"({"Weaken":{"targets":[4,5,0]}})"},
        {Defeat{{0, 0, 7}}, R"({"Defeat":{"targets":[0,0,7]}})"},
        {EliminateUnseen{3}, R"({"EliminateUnseen":{"count":3}})"},
        {EliminateAll{}, R"("EliminateAll")"},
        {Scripted{}, R"("Scripted")"},
    };
    for (const auto& [objective, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(codec::to_json(objective).dump(), text);
        const auto read = codec::read_json<Objective>(std::string_view(text));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, objective);
    }
    EXPECT_EQ(codec::to_json(Region{{1, 2, 3}, -4}).dump(), R"({"center":[1,2,3],"radius":-4})");
}

}  // namespace
}  // namespace morvek_assets::morvek2::campaign
