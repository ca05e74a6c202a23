/*
 * Tests how music tracks and map ambience are read from a built disc. The small decoders for BCD
 * times, cue records and stream paths come first. Then tracks() joins them: it finds a path and a
 * cue table at the edition's addresses, keeps the cues that have a slot, and turns their times
 * into sector ranges checked against the size of the stream file. The ambience tests cover a
 * second reader, which takes one program out of a map's sound bank and pairs it with an interval
 * that depends on the edition.
 */
#include "assets/morvek2/music.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::music {
namespace {

using edition::Edition;
using morvek_assets::audio::bank::Bank;
using morvek_assets::audio::stream::Track;
using morvek_test::CueRecord;
using morvek_test::cue_table;
using morvek_test::Morvek2Disc;
using morvek_test::program_bank;
using morvek_test::ReadList;

TEST(Morvek2Music, TimeIsBcdSecondsThenMinutes) {
    struct Case {
        std::array<uint8_t, 2> bytes;
        // Holds either the sector count or the error text. The counts are written as unsigned
        // values because a plain int would have to narrow to reach the uint32_t alternative.
        std::variant<uint32_t, std::string> want;
    };
    const std::string invalid = "Invalid Morvek 2 music time", minute = "Morvek 2 music seconds outside minute";
    // A second is 150 sectors, so 30 02 is 2 minutes 30 seconds, or 150 * 150 = 22,500. Seconds
    // stop at 59, but minutes may go up to 99. Both digits of a byte must be decimal.
    const Case cases[] = {
        {{0x30, 0x02}, 22500u},
        {{0x00, 0x00}, 0u},
        {{0x59, 0x99}, (99u * 60 + 59) * 150},
        {{0x60, 0x00}, minute},
        {{0x1A, 0x00}, invalid},
        {{0xA0, 0x00}, invalid},
        {{0x00, 0xA0}, invalid},
        {{0x00, 0x1A}, invalid},
        {{0x60, 0xA0}, minute},   // the seconds byte is checked first
        {{0x1A, 0x60}, invalid},  // minutes of 60 or more are fine, but not before bad seconds
        {{0x00, 0x60}, 60u * 60 * 150},
    };
    for (const Case& c : cases) {
        // The casts make the bytes print as numbers and not as characters.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]));
        const auto got = time(c.bytes);
        if (const auto* sectors = std::get_if<uint32_t>(&c.want)) {
            EXPECT_EQ(got.value(), *sectors);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
}

// A record is eight bytes with the number stored low byte first, so 0D 01 is 0x010D. It sits at
// offset 8 behind filler to show that the offset is used. The times stay raw, which lets a table
// hold unused cues with malformed times.
TEST(Morvek2Music, CueRecordKeepsItsBytes) {
    Bytes bytes(16, 0xEE);
    const uint8_t record[] = {0x0D, 0x01, 0x55, 0x1F, 0x30, 0x02, 0x59, 0x99};
    std::copy(std::begin(record), std::end(record), bytes.begin() + 8);
    EXPECT_EQ(cue(bytes, 8).value(),
              (Cue{.number = 0x010D, .flag = 0x55, .channel = 31, .start = {0x30, 0x02}, .end = {0x59, 0x99}}));
    // One byte further on, the record would need 9 + 8 = 17 bytes of the 16.
    EXPECT_EQ(cue(bytes, 9).error(), "Missing asset bytes 9+8, length 16");
    // Both end bytes must be zero to close the table. A cue that ends at one second or at one
    // minute is still a cue.
    EXPECT_TRUE((Cue{.end = {0, 0}}).ends_table());
    EXPECT_FALSE((Cue{.end = {0, 1}}).ends_table());
    EXPECT_FALSE((Cue{.end = {1, 0}}).ends_table());
}

// Leading backslashes are dropped, the others become slashes, and the text is cut at the first
// semicolon. When nothing is left the result is an empty path, not an error.
TEST(Morvek2Music, StreamPathBecomesADiscPath) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\\MORVEK2\\XA\\M.XA;1", "MORVEK2/XA/M.XA"},
        {"\\\\A\\B", "A/B"},
        {"A;1;2", "A"},
        {"\\\\\\", ""},
        {"", ""},
    };
    for (const auto& [text, path] : cases) EXPECT_EQ(stream_path(text), path) << text;
}

// The same stream in two spellings: the tests plant this one in the game's data and expect the
// next one in the tracks.
constexpr const char* kPathText = "\\MORVEK2\\XA\\M.XA;1";
constexpr const char* kPath = "MORVEK2/XA/M.XA";
// 300 sectors, the last one holding a single byte.
constexpr uint64_t kStreamSize = 299 * 2048 + 1;

// Every slot filled, out of slot order, with an unused cue of malformed
// times, a second record for slot 3 and records past the end marker that
// would fail if read.
Bytes full_table() {
    // The start and end fields are in seconds, while the raw fields set the stored bytes directly.
    // Of the two records for cue 9 the later one wins, so its slot gets channel 9 and not 3. Cue 4
    // has no slot and is passed over before its channel or times are checked.
    const Bytes cues = cue_table({
        {.number = 13, .channel = 31, .start = 1, .end = 2},
        {.number = 1, .flag = 0x55, .channel = 0, .start = 0, .end = 1},
        {.number = 2, .channel = 1, .start = 0, .end = 2},
        {.number = 4, .channel = 99, .raw_start = {{0xFF, 0xFF}}, .raw_end = {{0x1A, 0xA0}}},
        {.number = 3, .channel = 2, .start = 1, .end = 2},
        {.number = 9, .channel = 3, .start = 0, .end = 1},
        {.number = 10, .channel = 4, .start = 0, .end = 1},
        {.number = 11, .channel = 5, .start = 1, .end = 2},
        {.number = 12, .channel = 6, .start = 0, .end = 2},
        {.number = 9, .channel = 9, .start = 1, .end = 2},
    });
    // Built without a marker and placed behind the one that ends the first table. Its channel is
    // out of range and it ends before it starts, so reading on would fail.
    Bytes after = cue_table({{.number = 1, .channel = 32, .start = 2, .end = 1}}, false);
    Bytes out = cues;
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

// The slots follow cue numbers 1, 2, 3, 9, 10, 11, 12 and 13, whatever the order of the records.
// One second becomes sector 150 and two seconds sector 300.
std::vector<Track> full_tracks() {
    const auto t = [](uint8_t channel, uint32_t start, uint32_t end) {
        return Track{.path = kPath, .channel = channel, .start = start * 150, .end = end * 150, .repeat = true};
    };
    return {t(0, 0, 1), t(1, 0, 2), t(2, 1, 2), t(9, 1, 2), t(4, 0, 1), t(5, 1, 2), t(6, 0, 2), t(31, 1, 2)};
}

// The stream size is separate from the cues so that a case can move the end of the file while the
// table stays the same.
Morvek2Disc music_disc(Edition edition, Bytes cues, uint64_t stream_size = kStreamSize) {
    Morvek2Disc game(edition);
    game.add_sound_banks({.music_path = kPathText, .music_cues = std::move(cues), .stream = {{kPath, stream_size}}});
    return game;
}

Result<std::vector<Track>> tracks_of(Morvek2Disc game) {
    const auto files = game.files();
    return tracks(game.input(files));
}

TEST(Morvek2Music, TracksFillEverySlotFromEitherEdition) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        Morvek2Disc game = music_disc(edition, full_table());
        // The other edition's places hold a path and a table that would fail.
        const auto& other = edition::addresses(edition == Edition::Japan ? Edition::Europe : Edition::Japan);
        // The decoy path names a file that is not on the disc, and the decoy cue ends before it
        // starts, so a read from the wrong edition's addresses cannot pass.
        game.game.poke_text(other.music_tables[0], "\\NO.XA;1")
            .poke(other.music_tables[1], cue_table({{.number = 1, .start = 1, .end = 0}}, false));
        const auto got = tracks_of(game);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(*got, full_tracks());
        for (const Track& track : *got) EXPECT_TRUE(track.validate().ok());
    }
}

TEST(Morvek2Music, TracksRefuseBadTables) {
    const auto with = [](std::vector<CueRecord> extra, bool marker = true) {
        std::vector<CueRecord> records;
        // Starts with a good one-second record for each cue in use. Since later records win, an
        // extra record replaces the one for its cue and leaves the others good.
        for (uint16_t n : kMusicCues) records.push_back({.number = n, .start = 0, .end = 1});
        records.insert(records.end(), extra.begin(), extra.end());
        return cue_table(records, marker);
    };
    // With the eight used records: 63 records, or 64.
    const CueRecord skipped{.number = 4, .raw_start = {{0xFF, 0xFF}}, .raw_end = {{1, 1}}};
    // The skipped record has nonzero end bytes, as zeros would turn it into the marker. The marker
    // may come as late as the 64th record; 64 records without one are an error.
    const std::vector<CueRecord> unused(55, skipped), unused64(56, skipped);
    struct Case {
        const char* name;
        Bytes cues;
        uint64_t stream_size;
        std::string error;  // empty: accepted
    };
    // An end at 2 seconds is sector 300. A file of 299 * 2048 + 1 bytes counts as 300 sectors, so
    // the cue fits, while one byte less leaves 299 and it is refused. A table that starts with its
    // marker is properly ended, so its error is about the missing cues.
    const Case cases[] = {
        {"end at the last part-filled sector", with({{.number = 12, .start = 1, .end = 2}}), kStreamSize, ""},
        {"end one sector past the file", with({{.number = 12, .start = 1, .end = 2}}), 299 * 2048,
         "Invalid Morvek 2 music cue"},
        {"end equal to start", with({{.number = 3, .start = 1, .end = 1}}), kStreamSize, "Invalid Morvek 2 music cue"},
        {"end before start", with({{.number = 3, .start = 2, .end = 1}}), kStreamSize, "Invalid Morvek 2 music cue"},
        {"channel 32", with({{.number = 1, .channel = 32, .start = 0, .end = 1}}), kStreamSize,
         "Invalid Morvek 2 music cue"},
        {"bad start time", with({{.number = 2, .end = 1, .raw_start = {{0x60, 0}}}}), kStreamSize,
         "Morvek 2 music seconds outside minute"},
        {"bad end time", with({{.number = 2, .start = 0, .raw_end = {{0x0A, 0}}}}), kStreamSize,
         "Invalid Morvek 2 music time"},
        {"no cue 13", cue_table({{.number = 1, .end = 1}, {.number = 2, .end = 1}, {.number = 3, .end = 1},
                                 {.number = 9, .end = 1}, {.number = 10, .end = 1}, {.number = 11, .end = 1},
                                 {.number = 12, .end = 1}}),
         kStreamSize, "Missing Morvek 2 music cue"},
        {"marker as the 64th record", with(unused), kStreamSize, ""},
        {"64 records without a marker", with(unused64, false), kStreamSize, "Unterminated Morvek 2 music table"},
        {"marker first", cue_table({}), kStreamSize, "Missing Morvek 2 music cue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = tracks_of(music_disc(Edition::Japan, c.cues, c.stream_size));
        if (c.error.empty()) {
            EXPECT_TRUE(got.ok()) << got.error();
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

TEST(Morvek2Music, TracksNeedTheStreamFile) {
    Morvek2Disc game(Edition::Japan);
    // The table is good and the path is well formed, but no such file is planted, so there is no
    // size to check the cues against.
    game.add_sound_banks({.music_path = "\\MORVEK2\\XA\\GONE.XA;1", .music_cues = full_table()});
    EXPECT_FALSE(tracks_of(game).ok());
}

TEST(Morvek2Ambience, RateIntervalAndAlternatePerEdition) {
    struct Case {
        Edition edition;
        uint32_t map;
        int16_t stored;
        uint32_t rate;
        int16_t interval;
        bool alternate;
    };
    // Japan keeps the stored interval at rate 30. Europe runs at 25 and takes five sixths, with
    // the product wrapped to 16 bits before the division: 7000 * 5 = 35000 becomes -30536, and a
    // sixth of that is -5089. The fraction is dropped towards zero. The alternate flag is set for
    // maps 21 and 23 in Japan but not in Europe.
    const Case cases[] = {
        {Edition::Japan, 21, 90, 30, 90, true},     {Edition::Japan, 23, -6, 30, -6, true},
        {Edition::Japan, 22, 7000, 30, 7000, false}, {Edition::Japan, 0, 0, 30, 0, false},
        {Edition::Europe, 23, 600, 25, 500, false},  {Edition::Europe, 21, -6, 25, -5, false},
        {Edition::Europe, 2, 7000, 25, -5089, false}, {Edition::Europe, 3, 7, 25, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.edition) << " map " << c.map);
        Morvek2Disc game(c.edition);
        // The other maps hold 1, which would come out as 1 or, scaled, as 0. No row expects that,
        // so an interval taken from the wrong map is noticed.
        std::vector<int16_t> intervals(24, 1);
        intervals[c.map] = c.stored;
        game.add_sound_banks({.ambience_banks = {{c.map, program_bank(uint8_t(c.map), 3)}}, .intervals = intervals});
        const auto files = game.files();
        const auto got = ambience(game.input(files), c.map);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got->rate, c.rate);
        EXPECT_EQ(got->interval, c.interval);
        EXPECT_EQ(got->alternate, c.alternate);
    }
}

TEST(Morvek2Ambience, BankHoldsProgramTwoAlone) {
    const Bytes vab = program_bank(70, 4);
    const Bank source = Bank::parse(vab).value();
    Morvek2Disc game;
    game.add_sound_banks({.ambience_banks = {{7, vab}}, .intervals = std::vector<int16_t>(24, 5)});
    const auto files = game.files();
    const auto got = ambience(game.input(files), 7);
    ASSERT_TRUE(got.ok()) << got.error();
    const Bank& bank = *got->bank;

    EXPECT_EQ(bank.volume, source.volume);
    EXPECT_EQ(bank.pan, source.pan);
    ASSERT_EQ(bank.programs.size(), 1u);
    ASSERT_TRUE(bank.programs[0]);
    const auto& from = *source.programs[2];
    EXPECT_EQ(bank.programs[0]->volume, from.volume);
    ASSERT_EQ(bank.programs[0]->tones.size(), from.tones.size());
    // Every tone as in program 2, over a copy of the same sample.
    for (size_t t = 0; t < from.tones.size(); ++t) {
        // Samples are renumbered in the small bank, so the sound is compared by content first.
        // Putting the source index back into this copy then lets the rest of the tone be compared
        // at once.
        auto tone = bank.programs[0]->tones[t];
        ASSERT_LT(tone.sample, bank.samples.size());
        EXPECT_EQ(bank.samples[tone.sample], source.samples[from.tones[t].sample]) << t;
        tone.sample = from.tones[t].sample;
        EXPECT_EQ(tone, from.tones[t]) << t;
    }
    EXPECT_EQ(bank.samples[0], source.samples[0]);  // the empty sample it starts with
    EXPECT_TRUE(bank.samples[0].samples.empty());
    // Program 2's sound is the only one copied.
    const auto copies = [&](size_t i) { return std::ranges::count(bank.samples, source.samples[i]); };
    // Sample 3 is the one program 2 plays. It must appear once, however many tones point at it,
    // and the samples of the other programs must stay out.
    EXPECT_EQ(copies(3), 1);
    for (const size_t other : {1u, 2u, 4u}) EXPECT_EQ(copies(other), 0) << other;
}

TEST(Morvek2Ambience, Refusals) {
    {
        Morvek2Disc game;
        game.add_sound_banks({.intervals = std::vector<int16_t>(24, 5)});
        const auto files = game.files();
        const auto log = std::make_shared<ReadList>();
        const auto input = game.logged_input(files, log);
        // Emptied so that the log shows nothing but reads made by the calls below. Map 24 is one
        // past the last map and must be refused before anything is read.
        log->clear();
        EXPECT_EQ(ambience(input, 24).error(), "Invalid Morvek 2 ambience map");
        EXPECT_TRUE(log->empty());
        EXPECT_EQ(ambience(input, 5).error(), "Missing Morvek 2 resource o:\\cdimage\\game\\sound/R_E_05.vab");
    }
}

// Two programs are numbers 0 and 1, so number 2 is absent. That is not an error: the bank keeps
// its single slot, left empty, and holds just the empty first sample.
TEST(Morvek2Ambience, ABankWithoutProgramTwoGivesAnEmptySlot) {
    Morvek2Disc game;
    game.add_sound_banks({.ambience_banks = {{5, program_bank(5, 2)}}, .intervals = std::vector<int16_t>(24, 5)});
    const auto files = game.files();
    const auto got = ambience(game.input(files), 5);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_EQ(got->bank->programs.size(), 1u);
    EXPECT_FALSE(got->bank->programs[0]);
    EXPECT_EQ(got->bank->samples.size(), 1u);
}

}  // namespace
}  // namespace morvek_assets::morvek2::music
