/*
 * Checks the JSON save file of the second game, from finding its path to writing, decoding and
 * refusing it. The path comes from MORVEK_M2_SAVE through locate() or is given directly, and
 * decode() is also tested alone on documents held in memory. Most documents start as the valid
 * progress of busy_progress() and have one thing changed, so a refusal can be traced to that
 * change. Python's JSON module serves as an independent reader of what was written.
 */
#include "pc/campaign_saves/morvek2_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::save {
namespace {

namespace fs = std::filesystem;
namespace codec = morvek_assets::codec;
using morvek_test::busy_progress;
namespace progress = morvek_core::morvek2::progress;
using morvek_test::read_text;
using morvek_test::ScopedEnv;
using morvek_test::write_text;

// The document of `p` with `edit` applied to its tree.
template <class F>
std::string edited(const Progress& p, F&& edit) {
    // Starts from a document of the current version that decodes as it is, so whatever edit
    // changes is the only reason for a refusal.
    codec::Json j = codec::to_json(Save{kVersion, p});
    edit(j);
    return codec::pretty(j);
}

TEST(Morvek2SaveFile, NoFileGivesTheDefaultAndCreatesNothing) {
    morvek_test::TempDir dir;
    // The parent folder is missing as well, and loading must not create it: a missing file is no
    // error and gives the default progress.
    const fs::path target = dir / "saves/m2.json";
    ScopedEnv env({{"MORVEK_M2_SAVE", target.string()}});
    const SaveFile file = SaveFile::locate().value();
    EXPECT_EQ(file.path, target);
    const auto loaded = file.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, Progress{});
    EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST(Morvek2SaveFile, WrittenDocumentLoadsBackAndReadsAsPythonWritesIt) {
    morvek_test::TempDir dir;
    ScopedEnv env({{"MORVEK_M2_SAVE", (dir / "m2.json").string()}});
    const SaveFile file = SaveFile::locate().value();
    const Status written = file.write(busy_progress());
    ASSERT_TRUE(written.ok()) << written.error();
    const auto loaded = file.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, busy_progress());

    const std::string text = read_text(file.path);
    ASSERT_FALSE(text.empty());
    // The text ends at the closing brace without a newline; the comparison with Python's output
    // below is exact and relies on that.
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.substr(0, 18), "{\n  \"version\": 1,\n");
    // python3 reads it, and writes the same text with two-space indentation.
    EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
    const std::vector<std::string> pairs = morvek_test::python_json_pairs({text});
    ASSERT_EQ(pairs.size(), 1u);
    // Objects come back as lists of key and value pairs, so the order of the keys is checked too.
    // In items the position is the item's number and null means none held: here item 1 has a count
    // of 3, and items 4 and 5 have 10 each.
    EXPECT_EQ(pairs[0].substr(0, 72), R"([["version",1],["progress",[["stock",[[["items",[null,3,null,null,10,10,)");
    EXPECT_NE(pairs[0].find(R"([["rank",5],["stealth_kills",200],["score",-1200],["time_tenths",70000]])"),
              std::string::npos);
    EXPECT_NE(pairs[0].find(R"(["brennomar_unlocked",true],["all_grand_master",true]]]])"), std::string::npos);
    // Writing leaves no temporary or backup file beside the save.
    EXPECT_EQ(morvek_test::folder_names(dir.path()), std::vector<std::string>{"m2.json"});
}

TEST(Morvek2SaveFile, DecodeChecksVersionRanksAndSupplies) {
    struct Case {
        const char* name;
        std::string document;
        std::string message;  // empty: accepted
    };
    const Progress p = busy_progress();
    // Built by hand because Save always carries a version. The missing field is reported at the
    // closing brace, so the expected column equals the length of this one-line text.
    const std::string unversioned = R"({"progress":)" + codec::compact(codec::to_json(p)) + "}";
    const Case cases[] = {
        {"as written", edited(p, [](codec::Json&) {}), ""},
        {"version 2", edited(p, [](codec::Json& j) { j["version"] = 2; }),
         "Unsupported Japanese Morvek 2 save version 2"},
        {"rank 7", edited(p, [](codec::Json& j) { j["progress"]["records"][1][4]["rank"] = 7; }),
         "Invalid Japanese Morvek 2 records or supplies"},
        {"count 100", edited(p, [](codec::Json& j) { j["progress"]["stock"][1]["items"][3] = 100; }),
         "Invalid Japanese Morvek 2 records or supplies"},
        {"only item 0", edited(p, [](codec::Json& j) {
             // Clears the whole stock first, so that item 0 is the only one held. That is refused,
             // while item 20 held alone is accepted in the next case.
             for (auto& item : j["progress"]["stock"][2]["items"]) item = nullptr;
             j["progress"]["stock"][2]["items"][0] = 4;
         }),
         "Invalid Japanese Morvek 2 records or supplies"},
        {"only item 20", edited(p, [](codec::Json& j) {
             for (auto& item : j["progress"]["stock"][2]["items"]) item = nullptr;
             j["progress"]["stock"][2]["items"][20] = 4;
         }),
         ""},
        {"rank 6 and count 99", edited(p, [](codec::Json& j) {
             // The highest accepted values, next to the refused rank 7 and count 100 above.
             j["progress"]["records"][2][9]["rank"] = 6;
             j["progress"]["stock"][0]["items"][1] = 99;
         }),
         ""},
        {"an unknown key", edited(p, [](codec::Json& j) { j["comment"] = "mine"; }), ""},
        {"progress as an array", R"({"version":1,"progress":)" +
                                     codec::compact(codec::Json::array({codec::to_json(p.stock),
                                                                        codec::to_json(p.records), true, false})) +
                                     "}",
         ""},
        {"no version", unversioned,
         "missing field `version` at line 1 column " + std::to_string(unversioned.size())},
        {"truncated", edited(p, [](codec::Json&) {}).substr(0, 40), "EOF while parsing a string at line 4 column 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = SaveFile::decode(
            morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(c.document.data()), c.document.size()));
        if (!c.message.empty()) {
            EXPECT_EQ(decoded.error(), c.message);
        } else {
            ASSERT_TRUE(decoded.ok()) << decoded.error();
        }
    }
}

TEST(Morvek2SaveFile, LoadErrorsNameThePath) {
    morvek_test::TempDir dir;
    const fs::path target = dir / "m2.json";
    // Made straight from a path, without locate(), so no environment variable is needed.
    const SaveFile file{target};

    ASSERT_TRUE(write_text(target, edited(busy_progress(), [](codec::Json& j) { j["version"] = 2; })));
    EXPECT_EQ(file.load().error(), target.string() + ": Unsupported Japanese Morvek 2 save version 2");

    // The second line is a space, "progress" in quotes, a colon and a space, 13 characters in all,
    // which gives column 13.
    ASSERT_TRUE(write_text(target, "{\"version\": 1,\n \"progress\": "));
    EXPECT_EQ(file.load().error(), target.string() + ": EOF while parsing a value at line 2 column 13");

    const fs::path folder = dir / "folder.json";
    // The path exists but is no file, so this must be an error and not the default progress of a
    // missing file.
    fs::create_directory(folder);
    EXPECT_EQ(SaveFile{folder}.load().error(), folder.string() + ": Is a directory");

    const fs::path blocked = dir / "file/below/m2.json";
    // A plain file stands where the path needs a folder, so the parent folders cannot be created
    // and the write has to report failure.
    ASSERT_TRUE(write_text(dir / "file", "x"));
    EXPECT_FALSE(SaveFile{blocked}.write(Progress{}).ok());
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::save
