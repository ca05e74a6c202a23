/*
 * Checks how XA cues are decoded from an executable's tables and how game numbers are turned into
 * tracks. The first tests go upwards from a BCD time to a five-byte cue record and then to whole
 * tables, which are poked into a built executable and read back through Catalog::load. The lookup
 * tests bypass the executable: lookup_catalog() constructs a Catalog whose track names tell which
 * table and key they came from. expect_lookups then runs a list of numbers through either the
 * music or the event lookup.
 */
#include "assets/audio/catalog.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/sound_catalog.h"

namespace morvek_assets::audio::catalog {
namespace {

Bytes exe_of(const morvek_test::catalog::Tables& tables) {
    morvek_test::ExeBuilder exe;
    morvek_test::catalog::poke(exe, tables);
    return exe.build();
}

// The catalog of an executable's bytes.
Result<Catalog> load(ByteSpan main, uint8_t sound_stage) {
    // An error from opening the executable is returned as it is, so callers see the same kind of
    // Result whether the image or one of its tables is at fault.
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    return Catalog::load(exe, sound_stage);
}

Track cue(std::string path, uint8_t channel, uint32_t start, uint32_t end, bool repeat = false) {
    return Track{std::move(path), channel, start, end, repeat};
}

// A time becomes a position at 150 units per second: 01:30 is 90 seconds, or 13500. Each hex digit
// must be a decimal digit, and this is tested before the limit of 59 seconds, so 0xA0 is an
// invalid time while 0x60 is outside the minute.
TEST(CueTime, BcdMinutesAndSeconds) {
    struct Case {
        uint8_t minutes, seconds;
        Result<uint32_t> expected;
    } cases[] = {
        {0x00, 0x00, 0u},
        {0x01, 0x30, 13500u},
        {0x99, 0x59, (99u * 60 + 59) * 150},
        {0x00, 0x5A, fail("Invalid XA cue time")},
        {0x00, 0xA0, fail("Invalid XA cue time")},
        {0x00, 0x60, fail("XA cue seconds outside minute")},
        // The seconds are checked before the minutes.
        {0x0A, 0x60, fail("XA cue seconds outside minute")},
        {0x0A, 0x00, fail("Invalid XA cue time")},
        {0xA0, 0x00, fail("Invalid XA cue time")},
    };
    for (const Case& c : cases) {
        auto got = time(c.minutes, c.seconds);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.minutes) << " " << int(c.seconds));
        // Both sides must agree on success before either the value or the error is read.
        ASSERT_EQ(got.ok(), c.expected.ok());
        if (got.ok())
            EXPECT_EQ(*got, *c.expected);
        else
            EXPECT_EQ(got.error(), c.expected.error());
    }
}

TEST(CueTrack, PathChannelAndRange) {
    // The record holds the channel, then minutes and seconds of the start and of the end. Here
    // that is channel 3 from 1 to 2 seconds, or 150 to 300.
    const std::array<uint8_t, 5> ok{3, 0x00, 0x01, 0x00, 0x02};
    auto t = track("\\MORVEK\\XA\\VOICE.XA;1", ok, true);
    ASSERT_TRUE(t.ok());
    // Backslashes become slashes and the ";1" version suffix is dropped, but the leading slash
    // stays. A path without any of these passes through unchanged.
    EXPECT_EQ(*t, cue("/MORVEK/XA/VOICE.XA", 3, 150, 300, true));
    EXPECT_EQ(track("MORVEK/XA/A.XA", ok, false)->path, "MORVEK/XA/A.XA");

    // Start and end are equal, so nothing would be played, and channel 40 is accepted. The same
    // channel with a range of one second is refused below.
    const std::array<uint8_t, 5> empty_high_channel{40, 0x00, 0x02, 0x00, 0x02};
    EXPECT_EQ(*track("X", empty_high_channel, false), cue("X", 40, 300, 300));
    const std::array<uint8_t, 5> high_channel{40, 0x00, 0x02, 0x00, 0x03};
    EXPECT_EQ(track("X", high_channel, false).error(), "Invalid XA cue channel or range");
    const std::array<uint8_t, 5> backwards{3, 0x00, 0x03, 0x00, 0x02};
    EXPECT_EQ(track("X", backwards, false).error(), "Invalid XA cue channel or range");
    // The end time has a bad digit, so its own error is reported and the range is not judged.
    const std::array<uint8_t, 5> bad_end{3, 0x00, 0x03, 0x00, 0x6A};
    EXPECT_EQ(track("X", bad_end, false).error(), "Invalid XA cue time");
}

TEST(CueTrack, DescribeAndCodec) {
    const Track t = cue("MORVEK/XA/M1.XA", 3, 0, 150, true);
    EXPECT_EQ(describe(t), "Track { path: \"MORVEK/XA/M1.XA\", channel: 3, start: 0, end: 150, repeat: true }");
    // The path is preceded by its length, 15. The end position 150 takes two bytes, with the low
    // seven bits first: 150 = 22 + 128, which gives 0x96 and 0x01. The last byte is the repeat
    // flag.
    EXPECT_EQ(codec::encode(t), (Bytes{15, 'M', 'O', 'R', 'V', 'E', 'K', '/', 'X', 'A', '/', 'M', '1', '.', 'X', 'A',
                                       3, 0, 0x96, 0x01, 1}));
    EXPECT_EQ(*codec::decode<Track>(codec::encode(t)), t);
    // Decoding applies the same range rule as reading a cue from the executable, so a track that
    // ends before it starts can be encoded but not read back.
    EXPECT_EQ(codec::decode<Track>(codec::encode(cue("X", 3, 10, 5))).error(), "Invalid XA cue channel or range");
}

TEST(CatalogLoad, ReadsEveryTable) {
    // The executable's bytes are a temporary that is gone after this statement, so the catalog
    // must own its paths and tables.
    auto catalog = load(exe_of(morvek_test::catalog::sample()), 1);
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    ASSERT_EQ(catalog->music().size(), 19u);
    EXPECT_EQ(catalog->music()[0], cue("MORVEK/XA/M00.XA", 0, 0, 9000, true));
    EXPECT_EQ(catalog->music()[18], cue("MORVEK/XA/M18.XA", 18, 0, 9000, true));
    EXPECT_EQ(catalog->music_numbers()[4], 204);

    // Sound stage 1: its table pointer and voice-file entry 3.
    ASSERT_EQ(catalog->stage_voices().size(), 1u);
    EXPECT_EQ(catalog->stage_voices()[0].first, 31);
    EXPECT_EQ(catalog->stage_voices()[0].second, cue("/MORVEK/XA/STAGE1.XA", 11, 750, 1350));
    EXPECT_EQ(catalog->low_voices(), (Voices{{2, cue("/MORVEK/XA/LOW.XA", 4, 1500, 3000)},
                                             {12, cue("/MORVEK/XA/LOW.XA", 5, 3000, 4500)}}));
    EXPECT_EQ(catalog->high_voices(), (Voices{{1, cue("/MORVEK/XA/HIGH.XA", 6, 9000, 9750)}}));
    ASSERT_EQ(catalog->shared_voices().size(), 3u);
    EXPECT_EQ(catalog->shared_voices()[2].second, cue("/MORVEK/XA/SHARED.XA", 9, 27000, 27150));

    // The combined list has a fixed order: music at 0 to 18, then the stage voice at 19, the low
    // voices at 20 and 21, the high voice at 22 and the shared voices last.
    const auto all = catalog->tracks();
    ASSERT_EQ(all.size(), 19u + 1 + 2 + 1 + 3);
    EXPECT_EQ(all[19], catalog->stage_voices()[0].second);
    EXPECT_EQ(all[20], catalog->low_voices()[0].second);
    EXPECT_EQ(all[22], catalog->high_voices()[0].second);
    EXPECT_EQ(all.back(), catalog->shared_voices()[2].second);

    auto stage0 = load(exe_of(morvek_test::catalog::sample()), 0);
    ASSERT_TRUE(stage0.ok());
    // Stage 0 takes its file name from the shared table's entry.
    EXPECT_EQ(stage0->stage_voices()[0].second, cue("/MORVEK/XA/SHARED.XA", 10, 0, 750));
}

TEST(CatalogLoad, VoiceTableEnds) {
    auto tables = morvek_test::catalog::sample();
    // Only the end marker is left in the shared table. That is a valid empty table, not an error.
    tables.shared.clear();
    auto empty = load(exe_of(tables), 0);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_TRUE(empty->shared_voices().empty());

    morvek_test::ExeBuilder exe;
    morvek_test::catalog::poke(exe, tables);
    // 256 records, none with key 255; a 257th record does not count.
    for (uint32_t r = 0; r < 256; ++r) {
        // Key 7, then channel 1 with an empty range at time 0. The record is valid in itself, so
        // the only reason to fail is the missing end marker.
        const uint8_t record[6] = {7, 1, 0, 0, 0, 0};
        exe.poke(0x80012CBC + 6 * r, record);
    }
    // The marker lies one record past the limit of 256. A reader that went one too far would find
    // it and succeed.
    exe.poke_u8(0x80012CBC + 6 * 256, 255);
    const Bytes bytes = exe.build();
    auto unterminated = load(bytes, 0);
    ASSERT_FALSE(unterminated.ok());
    EXPECT_EQ(unterminated.error(), "Unterminated XA voice table");
}

TEST(CatalogLoad, Failures) {
    struct Case {
        const char* what;
        std::function<void(morvek_test::catalog::Tables&)> edit;
        uint8_t stage;
        std::string message;
    };
    // Sound stage n takes its file name from voice-file entry n + 2, so stage 2 needs entry 4, and
    // cutting the list to two entries already breaks stage 0. Stage 2 lacks both a name and a
    // table: the name error comes first, and the table error appears once a name is added. In the
    // voice case the end drops from 1:05 to 0:05, before the start at 1:00.
    const Case cases[] = {
        {"music time", [](auto& t) { t.music[3].second.end_seconds = 0x7A; }, 0, "Invalid XA cue time"},
        {"music channel", [](auto& t) { t.music[5].second.channel = 32; }, 0, "Invalid XA cue channel or range"},
        {"a stage without a file name", [](auto&) {}, 2, "EXE string before base"},
        {"a stage without a table", [](auto& t) { t.voice_files.push_back("\\MORVEK\\XA\\STAGE2.XA"); }, 2,
         "EXE address before base"},
        {"a voice with an end before its start", [](auto& t) { t.high[0].cue.end_minutes = 0; }, 0,
         "Invalid XA cue channel or range"},
        {"missing file name", [](auto& t) { t.voice_files.resize(2); }, 0, "EXE string before base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tables = morvek_test::catalog::sample();
        c.edit(tables);
        auto catalog = load(exe_of(tables), c.stage);
        ASSERT_FALSE(catalog.ok());
        EXPECT_EQ(catalog.error(), c.message);
    }
    EXPECT_EQ(load(Bytes{1, 2, 3}, 0).error(), "Missing asset bytes 0+8, length 3");
}

// Several keys are present in more than one table on purpose: 30 is both a stage and a shared
// voice, 12 both low and shared, 54 both high and shared. The returned name therefore shows which
// table was preferred.
Catalog lookup_catalog(size_t music_size = 19) {
    std::vector<Track> music;
    for (uint8_t i = 0; i < music_size; ++i) music.push_back(cue("M" + std::to_string(i), i, 0, 1, true));
    std::array<uint8_t, 19> numbers{};
    // 250 serves as a filler that the other events in the tests do not reach; only event 350
    // matches it, at index 0.
    numbers.fill(250);
    numbers[3] = 25;
    numbers[7] = 25;  // only the first match counts
    numbers[10] = 40;
    auto v = [](const char* name) { return cue(name, 0, 0, 1); };
    return Catalog(std::move(music), numbers, {{30, v("stage30")}, {4, v("stage4")}},
                   {{2, v("low2")}, {12, v("low12")}}, {{0, v("high0")}, {54, v("high54")}},
                   {{12, v("shared12")}, {30, v("shared30")}, {5, v("shared5")}, {40, v("shared40")},
                    {42, v("shared42")}, {54, v("shared54")}});
}

// An empty path means that the number must not give a track.
struct Lookup {
    int32_t number;
    std::optional<std::string> path;
};

void expect_lookups(const Catalog& c, std::initializer_list<Lookup> cases, bool events) {
    for (const Lookup& k : cases) {
        SCOPED_TRACE(testing::Message() << (events ? "event " : "music ") << k.number);
        auto t = events ? c.event(int16_t(k.number)) : c.music(k.number);
        // This must stop the helper on a mismatch, because k.path is dereferenced below whenever a
        // track was found.
        ASSERT_EQ(t.has_value(), k.path.has_value());
        if (t) {
            EXPECT_EQ(t->path, *k.path);
        }
    }
}

// Numbers 0 to 18 index the music list. From 19 on, the number less 18 is a voice key, so 20 gives
// key 2 and 58 gives key 40. From 100 on, the number less 100 is a key of the high voices, so 154
// gives key 54.
TEST(CatalogLookup, MusicNumbers) {
    expect_lookups(lookup_catalog(),
                   {
                       {0, "M0"},
                       {18, "M18"},
                       {19, std::nullopt},  // key 1: in neither table
                       {20, "low2"},
                       {30, "low12"},       // the low voices before the shared ones
                       {58, "shared40"},    // key 40 only among the shared voices
                       {60, "shared42"},
                       {61, std::nullopt},
                       {99, std::nullopt},
                       {-1, std::nullopt},
                       {100, "high0"},
                       {154, "high54"},
                       {101, std::nullopt},
                       {355, std::nullopt},  // key 255 never exists
                   },
                   false);
    // With five tracks only numbers 0 to 4 have music; number 5 gives nothing and does not move on
    // to a voice.
    expect_lookups(lookup_catalog(5), {{4, "M4"}, {5, std::nullopt}}, false);
}

// Events below 100 are used directly as voice keys. From 100 on, 100 is subtracted and the rest is
// searched in music_numbers, where the position of the first match is the track. Without a match
// the rest is treated as a music number: 254 becomes 154, which is key 54 of the high voices.
TEST(CatalogLookup, Events) {
    expect_lookups(lookup_catalog(),
                   {
                       {30, "stage30"},  // the stage voices first
                       {5, "shared5"},   // then the shared voices
                       {6, std::nullopt},
                       {-1, std::nullopt},
                       {125, "M3"},      // 25 is music_numbers[3] (and [7])
                       {140, "M10"},     // a music number match wins over the key lookup
                       {105, "M5"},      // no match: music number 5
                       {120, "low2"},    // no match: music number 20, key 2 of the low voices
                       {130, "low12"},
                       {161, std::nullopt},
                       {254, "high54"},
                       {350, "M0"},      // 250 fills the other music numbers
                   },
                   true);
    // A match past the end of a short music list plays nothing.
    expect_lookups(lookup_catalog(5), {{140, std::nullopt}, {104, "M4"}}, true);
}

}  // namespace
}  // namespace morvek_assets::audio::catalog
