/*
 * Checks the loaders behind the screens around the game: pictures and their palette rules, movies,
 * narration cues, prologue, introductions, results and title. For most of them FrontendFiles
 * describes a valid set of files, a case replaces one of them, frontend_disc builds the disc and
 * the loaded value or exact error is compared. Picture and title tests fill their discs directly,
 * and the narration test passes its own executable with a cue table. Several cases exist to fix
 * the order of checks, such as an unknown number being refused before the volume is opened.
 */
#include "assets/morvek2/frontend.h"

#include <gtest/gtest.h>

#include <variant>

#include "assets/executable.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/title.h"
#include "assets/morvek2/volume.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::frontend {
namespace {

using edition::Edition;
using morvek_assets::executable::Executable;
using morvek_test::cue_table;
using morvek_test::CueRecord;
using morvek_test::FrontendFiles;
using morvek_test::Morvek2Disc;
using morvek_test::tim;

const std::string kMenuFolder = "o:\\cdimage\\menu\\image";
const std::string kIntro = std::string(kIntroFolder);
const std::string kImage = std::string(kGameImageFolder);

// A 4-bit picture of 4 x 2 pixels drawing entries 0, 1, 2, 3, 15, 15, 14, 0
// of the palette (0, 0, 14, 0 in the second row for a shorter palette).
Bytes palette_picture(std::vector<uint16_t> palette) {
    // The palette is stored as a block one row high, so its entry count is also the block's width.
    const uint16_t width = uint16_t(palette.size());
    // Pixels are taken from the lowest four bits upwards: 0x0EFF gives 15, 15, 14, 0. A palette of
    // 15 entries has no entry 15, so 0x0E00 draws entry 0 in those two places.
    const uint16_t second_row = width > 15 ? 0x0EFF : 0x0E00;
    // Block widths count 16-bit words, and a word holds four 4-bit pixels, so a block of 1 x 2
    // words is a picture of 4 x 2 pixels.
    return tim(8, {{.x = 0, .y = 480, .width = width, .height = 1, .words = palette},
                   {.x = 64, .y = 0, .width = 1, .height = 2, .words = {0x3210, second_row}}});
}

std::vector<uint16_t> plain_palette() {
    std::vector<uint16_t> palette(16);
    // Multiplying by 0x0421 puts i into each of the three 5-bit colour channels: entry 3 is 0x0C63
    // and entry 14 is 0x39CE, both without bit 15.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(0x0421 * i);
    // Exactly 0x8000 does not make a palette count as authored; a value above it does. Entries 2
    // and 15 sit on that border.
    palette[2] = 0x8000;
    palette[15] = 0x8000;
    return palette;
}

TEST(Morvek2Frontend, PictureRulesOfTheScreens) {
    using Pixels = std::vector<uint16_t>;
    std::vector<uint16_t> authored = plain_palette();
    // One entry above 0x8000 is enough to switch the rule off, so the other colours stay without
    // bit 15.
    authored[3] = 0x8001;
    std::vector<uint16_t> short_palette = plain_palette();
    short_palette.resize(15);
    std::vector<uint16_t> without_bit = plain_palette();
    // The results rule turns 0x0042 into 0x8042. That is above 0x8000, so the palette rule then
    // leaves entry 1 at 0x0421 instead of making it 0x8421.
    without_bit[15] = 0x0042;
    const Bytes direct = tim(2, {{.width = 2, .height = 1, .words = {0x0000, 0x1234}}});
    struct Case {
        const char* name;
        Bytes picture;
        // Selects results_image, which needs a palette entry 15, over image, which does without.
        bool results;
        std::variant<Pixels, std::string> want;
    };
    // In a palette with no entry above 0x8000, non-zero entries gain bit 15 and zero stays zero:
    // 0x0421 becomes 0x8421, while 0x0000 and 0x8000 are unchanged.
    const Case cases[] = {
        {"plain colours gain bit 15", palette_picture(plain_palette()), false,
         Pixels{0x0000, 0x8421, 0x8000, 0x8C63, 0x8000, 0x8000, 0xB9CE, 0x0000}},
        {"an entry of 0x8001 keeps the pixels", palette_picture(authored), false,
         Pixels{0x0000, 0x0421, 0x8000, 0x8001, 0x8000, 0x8000, 0x39CE, 0x0000}},
        {"a 16-bit picture is unchanged", direct, false, Pixels{0x0000, 0x1234}},
        {"a 16-bit picture has no results palette", direct, true, std::string("Missing results palette")},
        {"15 entries without the results rule", palette_picture(short_palette), false,
         Pixels{0x0000, 0x8421, 0x8000, 0x8C63, 0x0000, 0x0000, 0xB9CE, 0x0000}},
        {"15 entries with the results rule", palette_picture(short_palette), true,
         std::string("Missing results palette")},
        // Entry 15 then lies above 0x8000, so the palette counts as authored.
        {"entry 15 gains bit 15", palette_picture(without_bit), true,
         Pixels{0x0000, 0x0421, 0x8000, 0x0C63, 0x8042, 0x8042, 0x39CE, 0x0000}},
        {"entry 15 with bit 15 is left to the palette rule", palette_picture(plain_palette()), true,
         Pixels{0x0000, 0x8421, 0x8000, 0x8C63, 0x8000, 0x8000, 0xB9CE, 0x0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvek2Disc game;
        game.volume.add(kImage, "sheet.tim", c.picture);
        const auto files = game.files();
        const auto volume = volume::Volume::open(game.input(files)).value();
        const auto got = c.results ? results_image(volume, kImage, "sheet.tim") : image(volume, kImage, "sheet.tim");
        if (const auto* pixels = std::get_if<Pixels>(&c.want)) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->pixels, *pixels);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
    Morvek2Disc game;
    const auto files = game.files();
    const auto volume = volume::Volume::open(game.input(files)).value();
    EXPECT_EQ(image(volume, kImage, "none.tim").error(), "Missing Morvek 2 resource o:\\cdimage\\game\\image/none.tim");
    // The file is looked up before the palette is examined, so a missing picture is not reported
    // as a missing palette.
    EXPECT_EQ(results_image(volume, kImage, "none.tim").error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\image/none.tim");
}

struct Disc {
    Morvek2Disc game;
    Morvek2Disc::Files files;
    DiscInput input;
};

// Builds a disc from the described files. The defaults give a valid Japanese disc, so a test names
// only what it changes.
Disc frontend_disc(const FrontendFiles& frontend = {}, Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.add_frontend_files(frontend);
    auto files = game.files();
    auto input = game.input(files);
    // The files and the input are made from game before anything is moved; moving game earlier
    // would leave them to be built from an emptied object.
    return {std::move(game), std::move(files), std::move(input)};
}

Track movie_track(std::string path, uint32_t end) {
    return {.path = std::move(path), .channel = 1, .start = 0, .end = end, .repeat = false};
}

TEST(Morvek2Frontend, MoviesFromTheLengthTable) {
    const Disc disc = frontend_disc();
    // The number is padded to two digits in the file name: 3 gives MOV03S.STR and 12 gives
    // MOV12S.STR.
    EXPECT_EQ(Movie::load(disc.input, 3).value(),
              (Movie{.track = movie_track("MORVEK2/MOVIE/MOV03S.STR", 10), .frames = 120}));
    EXPECT_EQ(Movie::load(disc.input, 12).value(),
              (Movie{.track = movie_track("MORVEK2/MOVIE/MOV12S.STR", 6), .frames = 15000}));
    // Movie 0 is a success without a movie, which callers must tell apart from the error given for
    // 13.
    EXPECT_EQ(Movie::load(disc.input, 0).value(), std::nullopt);
    EXPECT_EQ(Movie::load(disc.input, 13).error(), "Unsupported Japanese Morvek 2 movie");
    const Disc europe = frontend_disc({}, Edition::Europe);
    EXPECT_EQ(Movie::load(europe.input, 3).error(), "Unsupported Japanese Morvek 2 movie");

    struct Case {
        uint32_t length;
        bool accepted;
    };
    // Lengths from 3 to 15000 frames are accepted, both ends included.
    for (const Case c : {Case{2, false}, Case{3, true}, Case{15000, true}, Case{15001, false}}) {
        SCOPED_TRACE(c.length);
        FrontendFiles files;
        files.movie_lengths[3] = c.length;
        const auto got = Movie::load(frontend_disc(files).input, 3);
        if (c.accepted) {
            EXPECT_EQ(got.value()->frames, c.length);
        } else {
            EXPECT_EQ(got.error(), "Invalid Japanese Morvek 2 movie length");
        }
    }
    FrontendFiles missing;
    // A length of 100 is valid, so the check passes and the load goes on to look for a file that
    // the default disc does not hold.
    missing.movie_lengths[4] = 100;
    EXPECT_EQ(Movie::load(frontend_disc(missing).input, 4).error(), "Missing disc file MORVEK2/MOVIE/MOV04S.STR");

    // The flag chooses between two fixed movies, each with its own frame count: TITLE.STR without
    // it and OP_MOV.STR with it.
    EXPECT_EQ(Movie::title(disc.input, false).value(),
              (Movie{.track = movie_track("MORVEK2/MOVIE/TITLE.STR", 3), .frames = 213}));
    EXPECT_EQ(Movie::title(disc.input, true).value(),
              (Movie{.track = movie_track("MORVEK2/MOVIE/OP_MOV.STR", 8), .frames = 2690}));
    DiscInput unverified = frontend_disc().input;
    // A well-formed digest that does not match, so the failure is one of revision and not of form.
    // The title movies depend on MENU.EXE being verified.
    unverified.profile.japan.menu_executable_digest = std::string(64, 'f');
    EXPECT_EQ(Movie::title(unverified, false).error(), "Unsupported Japanese Morvek 2 MENU.EXE revision");
}

TEST(Morvek2Frontend, NarrationTrackTakesTheFirstMatchBeforeCueZero) {
    constexpr uint32_t kTable = 0x80020000;
    const std::string invalid = "Invalid Japanese Morvek 2 narration cue",
                      missing = "Missing Japanese Morvek 2 narration cue";
    // The times are binary-coded decimal, and the low digit of 0x1A is 10, which no decimal digit
    // can be.
    const std::array<uint8_t, 2> bad_time{0x1A, 0x00};
    // A cue's times are multiplied by 150, so start 1 and end 2 become 150 and 300.
    const Track found{.path = "MORVEK2/XA/NARAT_J.XA", .channel = 7, .start = 150, .end = 300};
    struct Case {
        const char* name;
        std::vector<CueRecord> records;
        // False leaves the table without its closing record, so that the search has to stop by
        // count.
        bool end_marker;
        uint16_t cue;
        std::variant<Track, std::string> want;
    };
    // The match stands in record 65, behind 64 others. The search gives up after 64 records, so
    // the cue is reported as missing.
    std::vector<CueRecord> unmatched(64, CueRecord{.number = 5, .channel = 1, .start = 0, .end = 1});
    unmatched.push_back({.number = 6, .channel = 7, .start = 1, .end = 2});
    // The search takes the first record with the wanted number and stops at cue 0. Records passed
    // over are not validated, so channel 40 with a bad time does no harm before the match. The
    // match itself needs a channel up to 31, a start below its end, and an end inside the file: an
    // end of 3 means 450, which is too far.
    const Case cases[] = {
        {"cue 0 first",
         {{.number = 0, .channel = 1, .start = 0, .end = 1}, {.number = 6, .start = 0, .end = 1}},
         true,
         6,
         missing},
        {"after two others, one malformed",
         {{.number = 3, .channel = 1, .start = 0, .end = 1},
          {.number = 4, .channel = 40, .raw_start = bad_time},
          {.number = 6, .channel = 7, .start = 1, .end = 2}},
         true,
         6,
         found},
        {"a second record ignored",
         {{.number = 6, .channel = 7, .start = 1, .end = 2}, {.number = 6, .channel = 9, .start = 0, .end = 1}},
         true,
         6,
         found},
        {"a zero end word does not end the table",
         {{.number = 3, .raw_start = std::array<uint8_t, 2>{0, 0}, .raw_end = std::array<uint8_t, 2>{0, 0}},
          {.number = 6, .channel = 7, .start = 1, .end = 2}},
         true,
         6,
         found},
        {"after cue 0", {{.number = 0}, {.number = 6, .channel = 7, .start = 1, .end = 2}}, true, 6, missing},
        {"start equal to end", {{.number = 6, .channel = 7, .start = 1, .end = 1}}, true, 6, invalid},
        {"channel 32", {{.number = 6, .channel = 32, .start = 1, .end = 2}}, true, 6, invalid},
        {"channel 31",
         {{.number = 6, .channel = 31, .start = 1, .end = 2}},
         true,
         6,
         Track{.path = "MORVEK2/XA/NARAT_J.XA", .channel = 31, .start = 150, .end = 300}},
        {"an end past NARAT_J.XA", {{.number = 6, .channel = 7, .start = 1, .end = 3}}, true, 6, invalid},
        {"64 records without a match", unmatched, false, 6, missing},
        {"a BCD fault in the match",
         {{.number = 6, .channel = 7, .start = 1, .raw_end = bad_time}},
         true,
         6,
         std::string("Invalid Morvek 2 music time")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Disc disc = frontend_disc();
        morvek_test::ExeBuilder builder;
        // The table is poked into a separate executable, so the disc supplies NARAT_J.XA while the
        // cues come from here.
        builder.poke(kTable, cue_table(c.records, c.end_marker));
        const Bytes bytes = builder.build();
        const Executable exe = Executable::create(bytes).value();
        const auto got = narration_track(disc.input, exe, kTable, c.cue);
        if (const auto* track = std::get_if<Track>(&c.want)) {
            EXPECT_EQ(got.value(), *track);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
    // A table opening with cue 0 holds no cue at all.
    {
        const Disc disc = frontend_disc();
        morvek_test::ExeBuilder builder;
        builder.poke(kTable, cue_table({{.number = 0, .channel = 1, .start = 0, .end = 1},
                                        {.number = 1, .channel = 1, .start = 0, .end = 1},
                                        {.number = 117, .channel = 1, .start = 0, .end = 1}}));
        const Bytes bytes = builder.build();
        const Executable exe = Executable::create(bytes).value();
        // The records for 1 and 117 lie behind the opening cue 0 and are out of reach. Asking for
        // 0 fails as well, because that number ends the table and is no entry.
        for (const uint16_t cue : {1, 117, 0})
            EXPECT_EQ(narration_track(disc.input, exe, kTable, cue).error(), missing) << cue;
    }
    // The file is found first.
    FrontendFiles no_file;
    no_file.narration_bytes.reset();
    const Disc without = frontend_disc(no_file);
    morvek_test::ExeBuilder builder;
    const Bytes bytes = builder.build();
    // No table was poked at 0x70000000, so a message about the file shows that the file was looked
    // up before the table was read.
    EXPECT_EQ(narration_track(without.input, Executable::create(bytes).value(), 0x70000000, 1).error(),
              "Missing disc file MORVEK2/XA/NARAT_J.XA");
}

TEST(Morvek2Frontend, PrologueColumnsAndNarration) {
    const Disc disc = frontend_disc();
    const Prologue prologue = Prologue::load(disc.input).value();
    EXPECT_EQ(prologue.columns.width, 256u);
    EXPECT_EQ(prologue.columns_tail.width, 64u);
    EXPECT_EQ(prologue.narration_image, texture::image(tim(2, {{.width = 8, .height = 8, .fill = 0x0300}})).value());
    EXPECT_EQ(prologue.narration, (Track{.path = "MORVEK2/XA/NARAT_J.XA", .channel = 9, .start = 150, .end = 300}));

    // The default columns are 256 and 64 wide; each pass gives one of the two pictures another
    // width.
    for (const auto& [name, width] : {std::pair{"kmozi01.tim", 320}, std::pair{"kmozi02.tim", 65}}) {
        SCOPED_TRACE(name);
        FrontendFiles files;
        files.replace[{kMenuFolder, name}] = tim(2, {{.width = uint16_t(width), .height = 2}});
        Morvek2Disc game;
        game.add_frontend_files(files);
        const auto built = game.files();
        auto log = std::make_shared<morvek_test::ReadList>();
        const DiscInput input = game.logged_input(built, log);
        EXPECT_EQ(Prologue::load(input).error(), "Invalid Japanese prologue columns");
        // The log shows that katari.tim was not read, so the column widths are checked before the
        // narration picture is fetched.
        EXPECT_EQ(morvek_test::resource_reads(input, *log, kMenuFolder, "katari.tim"), 0u);
    }
    FrontendFiles missing;
    missing.replace[{kMenuFolder, "kmozi01.tim"}] = std::nullopt;
    EXPECT_EQ(Prologue::load(frontend_disc(missing).input).error(),
              "Missing Morvek 2 resource o:\\cdimage\\menu\\image/kmozi01.tim");
    FrontendFiles no_cue;
    // The table holds one valid cue, but under number 116, which is not the one the prologue asks
    // for. No nearby cue is used instead.
    no_cue.menu_cues = {{.number = 116, .channel = 9, .start = 1, .end = 2}};
    EXPECT_EQ(Prologue::load(frontend_disc(no_cue).input).error(), "Missing Japanese Morvek 2 narration cue");
    EXPECT_EQ(Prologue::load(frontend_disc({}, Edition::Europe).input).error(),
              "Native Morvek 2 menus require the Japanese disc");
}

TEST(Morvek2Frontend, IntroductionsByNumber) {
    const Disc disc = frontend_disc();
    // Expected results for one introduction. The rows follow no single remainder: 9, 10 and 11
    // give their number modulo 3, while 2 gives row 0 and not 2.
    struct Row {
        uint16_t number;
        uint8_t sheet_row;
        uint8_t cue;  // 0: no narration
    };
    const FrontendFiles defaults;
    // The known numbers have a gap between 4 and 8. Cues run from 1 to 6 and skip introduction 9,
    // so introduction 10 uses cue 5.
    for (const Row row :
         {Row{2, 0, 1}, Row{3, 1, 2}, Row{4, 2, 3}, Row{8, 2, 4}, Row{9, 0, 0}, Row{10, 1, 5}, Row{11, 2, 6}}) {
        SCOPED_TRACE(row.number);
        const Introduction got = Introduction::load(disc.input, row.number).value();
        EXPECT_EQ(got.sheet_row, row.sheet_row);
        EXPECT_EQ(got.title_sheet.height, 18u);
        EXPECT_EQ(got.title_sheet_small.height, 9u);
        if (row.cue == 0) {
            EXPECT_FALSE(got.narration);
            continue;
        }
        ASSERT_TRUE(got.narration);
        // Cue numbers start at 1 and the list at 0, so cue 5 is element 4.
        const CueRecord& cue = defaults.game_cues[row.cue - 1];
        EXPECT_EQ(got.narration->track, (Track{.path = "MORVEK2/XA/NARAT_J.XA",
                                               .channel = cue.channel,
                                               .start = cue.start * 150,
                                               .end = cue.end * 150}));
        // The fill carries the introduction's number, for example 0x100A for columns 10 and 0x200A
        // for background 10, so pictures of another introduction would fail here.
        EXPECT_EQ(got.narration->columns,
                  texture::image(tim(2, {{.width = 256, .height = 2, .fill = uint16_t(0x1000 + row.number)}})).value());
        EXPECT_EQ(got.narration->background,
                  texture::image(tim(2, {{.width = 4, .height = 4, .fill = uint16_t(0x2000 + row.number)}})).value());
    }

    // Unknown numbers are refused before the (here unreadable) volume.
    Disc broken = frontend_disc();
    broken.input.profile.japan.volume_identity = 1;
    // Makes sure that the volume really cannot be opened; otherwise the loop below would prove
    // nothing about the order of checks.
    ASSERT_FALSE(volume::Volume::open(broken.input).ok());
    // Covers the gap 5 to 7, the first number past the end, and both ends of the 16-bit range.
    for (const uint16_t number : {5, 6, 7, 12, 0, 65535}) {
        EXPECT_EQ(Introduction::load(broken.input, number).error(),
                  "Unknown Japanese Morvek 2 introduction " + std::to_string(number));
    }
    EXPECT_EQ(Introduction::load(frontend_disc({}, Edition::Europe).input, 2).error(),
              "Native Morvek 2 introductions require the Japanese disc");

    using Replace = std::map<std::pair<std::string, std::string>, std::optional<Bytes>>;
    const auto picture = [](uint16_t width, uint16_t height) { return tim(2, {{.width = width, .height = height}}); };
    const std::string sheet = "Invalid Japanese Morvek 2 title sheet";
    struct Case {
        const char* name;
        Replace replace;
        uint16_t number;
        std::optional<std::string> error;
    };
    // Sheet rows run from 0 to 2, and the accepted heights 18, 12 and 9 divide by three, while the
    // refused 13 and 10 do not. Introduction 9 loads without its two pictures because it has no
    // narration to show them with.
    const Case cases[] = {
        {"introx.tim 12 high", {{{kIntro, "introx.tim"}, picture(4, 12)}}, 2, std::nullopt},
        {"introx.tim 13 high", {{{kIntro, "introx.tim"}, picture(4, 13)}}, 2, sheet},
        {"introxx.tim 10 high", {{{kIntro, "introxx.tim"}, picture(4, 10)}}, 2, sheet},
        {"a 255-wide intro10.tim",
         {{{kIntro, "intro10.tim"}, picture(255, 2)}},
         10,
         std::string("Invalid Japanese Morvek 2 narration columns")},
        {"no nback10.tim",
         {{{kIntro, "nback10.tim"}, std::nullopt}},
         10,
         std::string("Missing Morvek 2 resource o:\\cdimage\\game\\image\\intro/nback10.tim")},
        {"introduction 9 needs neither picture",
         {{{kIntro, "intro9.tim"}, std::nullopt}, {{kIntro, "nback9.tim"}, std::nullopt}},
         9,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = Introduction::load(frontend_disc({.replace = c.replace}).input, c.number);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            EXPECT_TRUE(got.ok()) << got.error();
        }
    }
    FrontendFiles no_cue;
    // Removes the last cue, number 6, which introduction 11 needs.
    no_cue.game_cues.pop_back();
    EXPECT_EQ(Introduction::load(frontend_disc(no_cue).input, 11).error(), "Missing Japanese Morvek 2 narration cue");
}

TEST(Morvek2Frontend, ResultsSheets) {
    const Disc disc = frontend_disc();
    const Results results = Results::load(disc.input).value();
    EXPECT_EQ(results.numbers.width, 12u);
    EXPECT_EQ(results.numbers.height, 24u);
    EXPECT_EQ(results.rank.height, 14u);
    // Entry 15 of the plain palettes gains bit 15 and so makes them count
    // as authored.
    EXPECT_EQ(results.result.palette[15], 0x8000 | (0x0421 * 15));
    EXPECT_EQ(results.result.pixels[1], 0x0421);

    const std::string invalid = "Invalid Japanese results image sheets";
    // Sixteen entries satisfy the results palette rule, so the number sheets below can fail by
    // their size alone.
    std::vector<uint16_t> palette(16, 0x0001);
    // Takes the width in pixels and divides by four for the block, so 12 becomes 3 words. Use
    // multiples of four, since the division drops a remainder.
    const auto sheet = [&](uint16_t width, uint16_t height) {
        return tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                       {.x = 64, .y = 0, .width = uint16_t(width / 4), .height = height}});
    };
    struct Case {
        const char* name;
        std::string file;
        Bytes picture;
        std::optional<std::string> error;
    };
    // Halving the default height passes (24 to 12, 14 to 7), while one more row fails. Without a
    // palette rank.tim loads but result.tim does not, so the results palette rule is not applied
    // to the rank sheet.
    const Case cases[] = {
        {"rsltnum 16 wide", "rsltnum.tim", sheet(16, 24), invalid},
        {"rsltnum 25 high", "rsltnum.tim", sheet(12, 25), invalid},
        {"rsltnum 12 high", "rsltnum.tim", sheet(12, 12), std::nullopt},
        {"rank 15 high", "rank.tim", tim(2, {{.width = 4, .height = 15}}), invalid},
        {"rank 7 high", "rank.tim", tim(2, {{.width = 4, .height = 7}}), std::nullopt},
        {"rank without a palette", "rank.tim", tim(2, {{.width = 4, .height = 14}}), std::nullopt},
        {"result without a palette", "result.tim", tim(2, {{.width = 4, .height = 14}}),
         std::string("Missing results palette")},
        {"no rank.tim", "rank.tim", {}, std::string("Missing Morvek 2 resource o:\\cdimage\\game\\image/rank.tim")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontendFiles files;
        // An empty picture means that the file is left off the disc, not that it is present with
        // no bytes.
        files.replace[{kImage, c.file}] = c.picture.empty() ? std::nullopt : std::optional<Bytes>(c.picture);
        const auto got = Results::load(frontend_disc(files).input);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            EXPECT_TRUE(got.ok()) << got.error();
        }
    }
    EXPECT_EQ(Results::load(frontend_disc({}, Edition::Europe).input).error(),
              "Native Morvek 2 results require the Japanese disc");
}

TEST(Morvek2Title, FourImagesOfTitleArc) {
    std::vector<Bytes> pictures;
    // The pictures differ in width (2 to 5) and in fill (0 to 3), so two swapped images cannot
    // compare equal.
    for (uint16_t i = 0; i < 4; ++i) pictures.push_back(tim(2, {{.width = uint16_t(2 + i), .height = 1, .fill = i}}));
    Morvek2Disc game;
    game.add_menu_files({.title = pictures});
    const auto files = game.files();
    const title::Resources got = title::Resources::load(game.input(files)).value();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got.images[i], texture::image(pictures[i]).value()) << i;

    // With three entries the load fails as a whole; it does not return the images that are there.
    pictures.pop_back();
    Morvek2Disc three;
    three.add_menu_files({.title = pictures});
    const auto short_files = three.files();
    EXPECT_EQ(title::Resources::load(three.input(short_files)).error(), "Invalid unrelocated ARC entry");
    Morvek2Disc none;
    none.add_menu_files({.replace = {{"title.arc", std::nullopt}}});
    const auto no_files = none.files();
    EXPECT_EQ(title::Resources::load(none.input(no_files)).error(),
              "Missing Morvek 2 resource o:\\cdimage\\menu\\image/title.arc");
}

}  // namespace
}  // namespace morvek_assets::morvek2::frontend
