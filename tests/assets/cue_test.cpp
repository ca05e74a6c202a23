#include "assets/cue.h"

#include <gtest/gtest.h>

namespace morvek_assets::cue {
namespace {

using disc::SectorFormat;

struct TrackCase {
    const char* label;
    std::string sheet;
    std::string file;  // empty: `error` expected
    uint64_t start = 0;
    SectorFormat format = SectorFormat::Iso;
    std::string error;
};

TEST(CueDataTrack, Table) {
    const std::string one = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 ";
    const TrackCase cases[] = {
        {"plain", one + "00:00:00\n", "disc.bin", 0, SectorFormat::Mode2, ""},
        {"two seconds", one + "00:02:00", "disc.bin", 150, SectorFormat::Mode2, ""},
        {"one minute", one + "1:00:00", "disc.bin", 4500, SectorFormat::Mode2, ""},
        {"frames", one + "00:00:74", "disc.bin", 74, SectorFormat::Mode2, ""},
        {"leading plus and long minutes", one + "+100:00:00", "disc.bin", 450000, SectorFormat::Mode2, ""},
        {"MODE1/2048", "FILE \"a.iso\" BINARY\nTRACK 1 MODE1/2048\nINDEX 01 00:00:00", "a.iso", 0, SectorFormat::Iso, ""},
        {"MODE1/2352", "FILE a.bin BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:01", "a.bin", 1, SectorFormat::Mode1, ""},
        {"MODE2/2336", "FILE a.bin BINARY\nTRACK 1 MODE2/2336 extra words\nINDEX 01 00:00:00", "a.bin", 0,
         SectorFormat::Mode2_2336, ""},
        {"audio first, data in its own file",
         "FILE \"track1.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n"
         "FILE \"track2.bin\" BINARY\n TRACK 02 MODE2/2352\n  PREGAP 00:02:00\n  INDEX 01 00:03:05\n",
         "track2.bin", 230, SectorFormat::Mode2, ""},
        {"byte-order marks and CRLF",
         "\xEF\xBB\xBF\xEF\xBB\xBF" "FILE \"disc.bin\" BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:02:00\r\n", "disc.bin",
         150, SectorFormat::Mode2, ""},
        {"quoted name with spaces", "FILE \"My Disc (Track 1).bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00",
         "My Disc (Track 1).bin", 0, SectorFormat::Mode2, ""},
        {"unquoted name with spaces", "FILE My Disc.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00", "My Disc.bin",
         0, SectorFormat::Mode2, ""},
        {"comments, unicode spaces and other lines ignored",
         "REM hello\nCATALOG 0000\n\u3000FILE \"d.bin\" BINARY\u00A0\nTITLE \"x\"\nTRACK 01 MODE1/2352\nFLAGS DCP\n"
         "INDEX 00 00:00:00\nINDEX 01 00:00:02\t\nINDEX 01 bad",
         "d.bin", 2, SectorFormat::Mode1, ""},
        {"two FILE lines, data track in the second",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\n"
         "INDEX 01 00:00:00",
         "b.bin", 0, SectorFormat::Mode1, ""},
        {"INDEX 01 before TRACK is ignored",
         "FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\nTRACK 01 MODE2/2352\nINDEX 01 00:00:07", "a.bin", 7,
         SectorFormat::Mode2, ""},
        {"later errors are not reached", one + "00:00:00\nFILE \"x\nTRACK 02 WHAT", "disc.bin", 0, SectorFormat::Mode2, ""},

        {"seconds out of range", one + "00:60:00", "", 0, {}, "CUE index time out of range"},
        {"frames out of range", one + "00:00:75", "", 0, {}, "CUE index time out of range"},
        {"two pieces", one + "00:02", "", 0, {}, "CUE index must be minutes:seconds:frames"},
        {"four pieces", one + "0:0:0:0", "", 0, {}, "CUE index must be minutes:seconds:frames"},
        {"space in a piece", one + "00: 02:00", "", 0, {}, "Invalid CUE index time"},
        {"empty piece", one + "00::00", "", 0, {}, "Invalid CUE index time"},
        {"not a number", one + "aa:00:00", "", 0, {}, "Invalid CUE index time"},
        {"piece too large", one + "99999999999999999999:00:00", "", 0, {}, "Invalid CUE index time"},
        {"overflow in minutes", one + "4099276460824344804:00:00", "", 0, {}, "CUE index overflow"},
        {"overflow in frames", one + "5000000000000000:00:00", "", 0, {}, "CUE index overflow"},
        {"WAVE file", "FILE \"a.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00", "", 0, {},
         "Data track has no BINARY file"},
        {"no FILE at all", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00", "", 0, {}, "Data track has no BINARY file"},
        {"unknown mode", "FILE a.bin BINARY\nTRACK 01 MODE2/2048\nINDEX 01 00:00:00", "", 0, {},
         "Unsupported CUE track mode MODE2/2048"},
        {"lower-case mode", "FILE a.bin BINARY\nTRACK 01 mode2/2352", "", 0, {}, "Unsupported CUE track mode mode2/2352"},
        {"missing mode", "FILE a.bin BINARY\nTRACK 01\nINDEX 01 00:00:00", "", 0, {}, "Missing track mode"},
        {"unclosed quote", "FILE \"a.bin BINARY\n", "", 0, {}, "Unclosed CUE filename"},
        {"no file type", "FILE a.bin\n", "", 0, {}, "Missing CUE file type"},
        {"empty quoted name", "FILE \"\" BINARY\n", "", 0, {}, "Empty CUE filename"},
        {"audio only", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00", "", 0, {},
         "CUE has no supported data track with INDEX 01"},
        {"lower-case keywords", "file \"a.bin\" BINARY\ntrack 01 MODE2/2352\nindex 01 00:00:00", "", 0, {},
         "CUE has no supported data track with INDEX 01"},
        {"FILE after TRACK clears the layout",
         "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nFILE b.bin BINARY\nINDEX 01 00:00:00", "", 0, {},
         "CUE has no supported data track with INDEX 01"},
        {"empty", "", "", 0, {}, "CUE has no supported data track with INDEX 01"},
    };
    for (const TrackCase& c : cases) {
        auto got = data_track(c.sheet);
        if (c.file.empty()) {
            EXPECT_EQ(got.error(), c.error) << c.label;
        } else if (!got.ok()) {
            ADD_FAILURE() << c.label << ": " << got.error();
        } else {
            EXPECT_EQ(*got, (DataTrack{c.file, c.start, c.format})) << c.label;
        }
    }
}

TEST(CueFileEntry, Names) {
    struct Case {
        std::string_view rest, name, type, error;
    };
    const Case cases[] = {
        {"\"a b.bin\" BINARY", "a b.bin", "BINARY", ""},
        {"\"a.bin\"", "a.bin", "", ""},
        {"\"a.bin\"BINARY  ", "a.bin", "BINARY", ""},
        {"my disc.bin  BINARY", "my disc.bin ", "BINARY", ""},
        {" \"x.bin\" BINARY", " \"x.bin\"", "BINARY", ""},
        {"\"a.bin BINARY", "", "", "Unclosed CUE filename"},
        {"a.bin", "", "", "Missing CUE file type"},
        {" BINARY", "", "", "Empty CUE filename"},
        {"\"\" BINARY", "", "", "Empty CUE filename"},
    };
    for (const Case& c : cases) {
        auto got = file_entry(c.rest);
        if (!c.error.empty()) {
            EXPECT_EQ(got.error(), c.error) << c.rest;
            continue;
        }
        ASSERT_TRUE(got.ok()) << c.rest << ": " << got.error();
        EXPECT_EQ(got->name, c.name) << c.rest;
        EXPECT_EQ(got->type, c.type) << c.rest;
    }
}

TEST(CueBinaryFiles, Table) {
    using List = std::vector<std::string_view>;
    auto files = binary_files(
        "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\r\nTRACK 01 MODE2/2352\r\nFILE \"b b.bin\" BINARY\r\nFILE \"a.bin\" BINARY\r\n"
        "FILE c.bin BINARY");
    ASSERT_TRUE(files.ok()) << files.error();
    EXPECT_EQ(*files, (List{"a.bin", "b b.bin", "c.bin"}));

    const std::pair<std::string, std::string> failures[] = {
        {"FILE \"a.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00", "Unsupported CUE file type WAVE"},
        // Every FILE line is checked, also after the data track.
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE \"b.bin\" MP3", "Unsupported CUE file type MP3"},
        {"FILE a.bin BINARY\nFILE \"b", "Unclosed CUE filename"},
        {"TRACK 01 MODE1/2352\nINDEX 01 00:00:00", "CUE has no BINARY files"},
        {"", "CUE has no BINARY files"},
    };
    for (const auto& [sheet, message] : failures) EXPECT_EQ(binary_files(sheet).error(), message) << sheet;
}

}  // namespace
}  // namespace morvek_assets::cue
