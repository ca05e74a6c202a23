// Mission screens and briefings from the main executable's tables.
#include "assets/frontend/mission.h"

#include <gtest/gtest.h>

#include "assets/audio/catalog.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "tests/support/exe_builder.h"
#include "tests/support/sound_catalog.h"

namespace morvek_assets::frontend::mission {
namespace {

using morvek_test::ExeBuilder;

// The loaders over an executable's bytes, as the front end calls them.
Result<Screens> load_screens(ByteSpan main, uint8_t language) {
    // A malformed image fails here and its error is returned unchanged, so the fault tests can
    // expect header and table messages from the same call.
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    return Screens::load(exe, language);
}
Result<Briefing> load_briefing(ByteSpan main, uint8_t language, uint64_t mission, uint16_t hero) {
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    return Briefing::load(exe, language, mission, hero);
}

// The order is that of Screens::names, not of the addresses: entry 1 lies far below the rest and
// entry 4 lies above entry 5. Each table is four 4-byte pointers, one per language, so it fills 16
// bytes.
constexpr uint32_t kScreenTables[6] = {0x8008EF28, 0x800138F8, 0x8008EF38, 0x8008EF48, 0x8008EF68, 0x8008EF58};

// Every entry of every language points at its own text.
ExeBuilder with_screens() {
    ExeBuilder exe;
    // Texts go into 32-byte slots, wide enough for the 15 characters of SCREEN/E0L0.TIM and their
    // terminator. No two pointers share a text, so a swapped entry or language shows up as a wrong
    // name.
    uint32_t text = 0x80020000;
    for (uint32_t entry = 0; entry < 6; ++entry)
        for (uint32_t language = 0; language < 4; ++language) {
            exe.poke_u32(kScreenTables[entry] + 4 * language, text);
            exe.poke_text(text, format("SCREEN/E{}L{}.TIM", entry, language));
            text += 32;
        }
    return exe;
}

TEST(MissionScreens, ReadsEachEntrysPointerForTheLanguage) {
    const Bytes main = with_screens().build();
    for (uint8_t language = 0; language < 4; ++language) {
        auto screens = load_screens(main, language);
        ASSERT_TRUE(screens.ok()) << screens.error();
        for (size_t entry = 0; entry < 6; ++entry)
            EXPECT_EQ(screens->names[entry], format("SCREEN/E{}L{}.TIM", entry, language));
    }
}

TEST(MissionScreens, Faults) {
    EXPECT_EQ(load_screens(Bytes(8, 0), 0).error(), "Invalid PS-X EXE header");
    // Entry 3's pointer leads below the executable's base.
    EXPECT_EQ(load_screens(with_screens().poke_u32(0x8008EF48 + 4, 0x80000000).build(), 1).error(),
              "EXE string before base");
    // The faulty pointer is that of language 1 (4 * 1 bytes into the table), so the load must ask
    // for language 1 to meet it.
    EXPECT_EQ(load_screens(with_screens().poke_u32(0x8008EF48 + 4, 0x80200000).build(), 1).error(),
              "EXE string outside file");
    // A language index past the tables reads whatever follows; here the end.
    const Bytes main = with_screens().build();
    // Language 255 reads 4 * 255 = 1020 bytes past the start of a table. Only the beginning of the
    // message is compared below, because the offset and length in it depend on the size of the
    // built image.
    auto far = load_screens(main, 255);
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error().rfind("Missing asset bytes ", 0), 0u) << far.error();
}

// The sound catalog of every language's sound stage, and 44 briefing
// records whose narration is music 5 unless a test says otherwise.
ExeBuilder with_briefings(std::vector<std::pair<uint32_t, uint16_t>> narration = {}) {
    ExeBuilder exe;
    auto tables = morvek_test::catalog::sample();
    // Languages 2 and 3 are loaded below, and a briefing looks its narration up in the catalog of
    // its language, so their stages need a voice file and an entry too.
    tables.voice_files.push_back("\\MORVEK\\XA\\STAGE2.XA;1");
    tables.voice_files.push_back("\\MORVEK\\XA\\STAGE3.XA;1");
    tables.stages[2] = {};
    tables.stages[3] = {};
    morvek_test::catalog::poke(exe, tables);
    uint32_t text = 0x800C0000;
    // A row is 11 * language + mission: four languages of eleven missions give 44 rows.
    for (uint32_t row = 0; row < 44; ++row) {
        // A record takes 12 bytes: two page pointers, the narration number at 8 and a halfword at
        // 10. The two values lie outside it, in separate halfword arrays indexed by the same row.
        const uint32_t record = kBriefingRecords + 12 * row;
        for (uint32_t page = 0; page < 2; ++page) {
            exe.poke_u32(record + 4 * page, text);
            exe.poke_text(text, format("BRIEF{}{}.TIM", row, page == 0 ? 'A' : 'B'));
            text += 16;
        }
        exe.poke_u16(record + 8, 5);
        exe.poke_u16(record + 10, 0xFFFF);  // not read
        // The values run from -200 in row 0 to 230 in row 43, so both signs are covered and each
        // row can be told from the others.
        exe.poke_i16(kBriefingFirstValues + 2 * row, int16_t(10 * row - 200));
        exe.poke_i16(kBriefingSecondValues + 2 * row, int16_t(-int(row)));
    }
    // Overrides come after the loop, which would otherwise put 5 back. The first of each pair is
    // the row, not the mission.
    for (auto [row, number] : narration) exe.poke_u16(kBriefingRecords + 12 * row + 8, number);
    return exe;
}

TEST(MissionBriefing, ReadsTheRecordOfTheLanguageAndMission) {
    const Bytes main = with_briefings({{0, 3}}).build();
    auto first = load_briefing(main, 0, 0, 0);
    ASSERT_TRUE(first.ok()) << first.error();
    // The table holds the bare name BRIEF0A.TIM; the loader puts the DEMO folder in front.
    EXPECT_EQ(first->first_page, "DEMO/BRIEF0A.TIM");
    EXPECT_EQ(first->second_page, "DEMO/BRIEF0B.TIM");
    EXPECT_EQ(first->narration, *audio::catalog::Catalog::load(executable::Executable::create(main).value(), 0)->music(3));
    EXPECT_EQ(first->narration.path, "MORVEK/XA/M03.XA");
    EXPECT_EQ(first->values, (std::array<int16_t, 2>{-200, 0}));

    // Language 3, mission 10: row 43, the record at 0x8008EC94.
    auto last = load_briefing(main, 3, 10, 1);
    ASSERT_TRUE(last.ok()) << last.error();
    EXPECT_EQ(last->first_page, "DEMO/BRIEF43A.TIM");
    EXPECT_EQ(last->values, (std::array<int16_t, 2>{230, -43}));
    EXPECT_EQ(last->narration.channel, 5);

    // Row 26 = 11 * 2 + 4. A wrong row stride would pick another file name here.
    auto again = load_briefing(main, 2, 4, 0);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->second_page, "DEMO/BRIEF26B.TIM");
}

TEST(MissionBriefing, TheJapaneseSecondHeroHearsTheNextCueInMissionsSixAndSeven) {
    // Every record names 19: key 1, found only in the shared voices (channel
    // 9). Number 20 is key 2 of the low voices (channel 4).
    std::vector<std::pair<uint32_t, uint16_t>> nineteen;
    for (uint32_t row = 0; row < 44; ++row) nineteen.push_back({row, 19});
    const Bytes main = with_briefings(nineteen).build();
    // Around the two cases that expect channel 4, the others change the mission to 5 or 8, the
    // hero to 0, or the language, and must keep the number stored in the record.
    const struct {
        uint8_t language;
        uint64_t mission;
        uint16_t hero;
        uint8_t channel;
    } cases[] = {
        {3, 6, 1, 4}, {3, 7, 1, 4}, {3, 5, 1, 9}, {3, 8, 1, 9},
        {3, 6, 0, 9}, {3, 7, 0, 9}, {2, 6, 1, 9}, {0, 7, 1, 9},
    };
    for (const auto& c : cases) {
        auto b = load_briefing(main, c.language, c.mission, c.hero);
        ASSERT_TRUE(b.ok()) << b.error();
        EXPECT_EQ(b->narration.channel, c.channel) << int(c.language) << "/" << c.mission << "/" << c.hero;
    }
}

TEST(MissionBriefing, Faults) {
    // Missions run from 0 to 10 and heroes from 0 to 1. The executable has no briefing tables, so
    // the selection has to be refused before a record is read.
    for (auto [mission, hero] : {std::pair<uint64_t, uint16_t>{11, 0}, {0, 2}, {12, 5}})
        EXPECT_EQ(load_briefing(ExeBuilder().build(), 0, mission, hero).error(), "Invalid mission briefing selection");
    EXPECT_EQ(load_briefing(Bytes(64, 0), 0, 0, 0).error(), "Invalid PS-X EXE header");

    // Row 39 is language 3, mission 6; the second hero's +1 turns 60 into 61.
    const Bytes main = with_briefings({{1, 61}, {2, 99}, {3, 100}, {39, 60}}).build();
    // Rows 1 to 3 are missions 1 to 3 of language 0. The message gives the number that was looked
    // up, after the second hero's step, which is why row 39 reports 61 for one hero and 60 for the
    // other.
    EXPECT_EQ(load_briefing(main, 0, 1, 0).error(), "Missing briefing narration cue 61");
    EXPECT_EQ(load_briefing(main, 0, 2, 0).error(), "Missing briefing narration cue 99");
    EXPECT_EQ(load_briefing(main, 0, 3, 0).error(), "Missing briefing narration cue 100");
    EXPECT_EQ(load_briefing(main, 3, 6, 1).error(), "Missing briefing narration cue 61");
    EXPECT_EQ(load_briefing(main, 3, 6, 0).error(), "Missing briefing narration cue 60");

    // A page pointer below the executable.
    EXPECT_EQ(load_briefing(with_briefings().poke_u32(kBriefingRecords + 4, 0x1000).build(), 0, 0, 0).error(),
              "EXE string before base");
}

}  // namespace
}  // namespace morvek_assets::frontend::mission
