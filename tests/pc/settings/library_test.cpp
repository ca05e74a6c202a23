/*
 * Covers the preset library: its JSON file, the naming rules, how a look is applied to the
 * settings and recognised again, and the Manager that ties a library to a path. Manager::make
 * reads and checks the file; on an error it leaves a message in status and an empty library.
 * Saving checks the new library, writes it with a rename as the last step on disk, and only then
 * adopts it in memory. A file that was refused at load is first moved aside by the next save.
 * Injected rename functions stand in for a failing disk.
 */
#include "pc/settings/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/preset_library.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::library {
namespace {

namespace fs = std::filesystem;
using morvek_test::folder_names;
using morvek_test::preset_library;
using morvek_test::preset_look;
using morvek_test::read_text;
using morvek_test::write_text;

// Choices name a preset by kind and index. A user choice is a position in Library::custom, not an
// identity, so it can point past the end of the list, and apply() has to check it.
Choice builtin(uint16_t n) { return Choice{Choice::BuiltIn{n}}; }
Choice user(size_t i) { return Choice{Choice::User{i}}; }
const Choice kAuto{Choice::Auto{}};

std::string repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

Auto tuned() {
    Auto record;
    record.visual = preset_look(500);
    record.quality = "High, 2x MSAA";
    record.adapter = "Test GPU";
    record.size = {1920, 1080};
    record.target_fps = 60;
    record.met_target = true;
    record.note = "Lowered the shadow maps";
    return record;
}

TEST(PresetLibrary, MissingFileIsAnEmptyLibrary) {
    morvek_test::TempDir dir;
    // The file is never created, and that counts as a fresh start rather than an error: status
    // stays empty. A file that exists but holds no text is different;
    // RefusedFilesLeaveTheLibraryEmpty expects an error for it.
    const Manager manager = Manager::make(dir / "presets.json");
    EXPECT_EQ(manager.library, Library{});
    EXPECT_EQ(manager.status, "");
    EXPECT_FALSE(manager.selected);
    EXPECT_EQ(manager.name_input, "");
    EXPECT_FALSE(manager.open);
    const auto choices = manager.library.choices();
    ASSERT_EQ(choices.size(), 13u);
    for (uint16_t n = 0; n < 13; ++n) {
        EXPECT_EQ(choices[n].first, builtin(n));
        EXPECT_EQ(choices[n].second, presets::builtin_names[n]);
    }
    EXPECT_TRUE(folder_names(dir.path()).empty()) << "loading writes nothing";
}

TEST(PresetLibrary, ChoicesListAutoThenUserPresets) {
    Library library = preset_library(2);
    library.automatic = tuned();
    // The built-in presets take places 0 to 12. The automatic look is listed only if one is
    // stored, as the 13 entries of the empty library show; here it takes place 13 and the user
    // presets follow at 14 and 15. A list position is therefore not a user index: entry 14 carries
    // user(0).
    const auto choices = library.choices();
    ASSERT_EQ(choices.size(), 16u);
    EXPECT_EQ(choices[12].second, "Modern Medium");
    EXPECT_EQ(choices[13], std::make_pair(kAuto, std::string("Auto-optimised")));
    EXPECT_EQ(choices[14], std::make_pair(user(0), std::string("Preset 1")));
    EXPECT_EQ(choices[15], std::make_pair(user(1), std::string("Preset 2")));
}

TEST(PresetLibrary, ReadsTheFileForms) {
    struct Case {
        const char* text;
        Library want;
    };
    Library two = preset_library(2);
    Library one_auto;
    one_auto.automatic = tuned();
    // Both top-level fields may be absent, in either form. In the array form auto comes first and
    // custom second, so [null] is a library without an automatic look.
    const Case cases[] = {
        {"{}", {}},
        {R"({"custom": []})", {}},
        {R"({"auto": null})", {}},
        {"[]", {}},
        {"[null]", {}},
        {" \n{\"auto\": null, \"custom\": []}\n\t", {}},
    };
    morvek_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(write_text(dir / "presets.json", c.text));
        const Manager manager = Manager::make(dir / "presets.json");
        EXPECT_EQ(manager.status, "");
        EXPECT_EQ(manager.library, c.want);
    }
    // Everything a writer gives reads back, with unknown keys skipped at
    // every level and records given as arrays.
    for (const Library& library : {two, one_auto}) {
        ASSERT_TRUE(write_text(dir / "presets.json", library.text()));
        EXPECT_EQ(Manager::make(dir / "presets.json").library, library);
    }
    const std::string graphics = R"({"fog_distance": 30, "unknown": [1, {"x": 2}]})";
    // Preset A is an object with unknown keys around and inside it, while preset B and the
    // automatic look are arrays. The seven places of the latter are visual, quality, adapter,
    // size, target_fps, met_target and note, so [1, 2] becomes the size and 30 the target. The fog
    // distance of 30 lies within the 25 to 400 that validation allows and so comes back unchanged.
    const std::string text = R"({"extra": 1, "custom": [{"name": "A", "visual": {"graphics": )" + graphics +
                             R"(, "sharp_text": true, "more": null}, "note": "x"}, ["B", [{}, false]]],)" +
                             R"( "auto": [[{}, false], "q", "a", [1, 2], 30, false, "n"]})";
    ASSERT_TRUE(write_text(dir / "presets.json", text));
    const Manager manager = Manager::make(dir / "presets.json");
    ASSERT_EQ(manager.status, "");
    ASSERT_EQ(manager.library.custom.size(), 2u);
    EXPECT_EQ(manager.library.custom[0].name, "A");
    EXPECT_EQ(manager.library.custom[0].visual.graphics.fog_distance, 30);
    EXPECT_TRUE(manager.library.custom[0].visual.sharp_text);
    EXPECT_EQ(manager.library.custom[1], (Named{"B", Visual{}}));
    ASSERT_TRUE(manager.library.automatic);
    EXPECT_EQ(manager.library.automatic->size, (std::array<uint32_t, 2>{1, 2}));
    EXPECT_EQ(manager.library.automatic->target_fps, 30);
}

TEST(PresetLibrary, RefusedFilesLeaveTheLibraryEmpty) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "presets.json";
    const std::string prefix = "Could not read " + path.string() + ": ";
    struct Case {
        std::string text;
        std::string message;
    };
    // Two stages speak here. Messages with a line and column come from the JSON reader; those
    // without, for the clash of Mine and MINE and for the blank name, come from the checks on what
    // was read. Graphics keys may be missing, but visual and sharp_text may not, and these records
    // need their full length as arrays: six of the seven Auto values are refused at the closing
    // bracket, column 51.
    const Case cases[] = {
        {R"({"custom": [{"name": "Mine", "visual": {"graphics": {}, "sharp_text": false}},)"
         R"( {"name": "MINE", "visual": {"graphics": {}, "sharp_text": false}}]})",
         "A user preset already has that name"},
        {R"({"custom": [{"name": "x"}]})", "missing field `visual` at line 1 column 25"},
        {R"({"custom": [["x", [{}]]]})", "invalid length 1, expected struct Visual with 2 elements at line 1 column 22"},
        {R"({"custom": [["x"]]})", "invalid length 1, expected struct Named with 2 elements at line 1 column 17"},
        {R"({"custom": [{"name": "x", "visual": {"graphics": {}}}]})",
         "missing field `sharp_text` at line 1 column 52"},
        {R"({"auto": [[{}, false], "q", "a", [1, 2], 30, false]})",
         "invalid length 6, expected struct Auto with 7 elements at line 1 column 51"},
        {R"({"auto": null, "auto": null})", "duplicate field `auto` at line 1 column 21"},
        {R"({"custom": [{"name": "x", "name": "y"}]})", "duplicate field `name` at line 1 column 32"},
        {R"({"custom": [{"name": "x", "visual": {"graphics": {"fog": 1}, "sharp_text": false}}]})",
         "invalid type: integer `1`, expected a boolean at line 1 column 58"},
        {R"({"auto": [[{}, false], "q", "a", [1], 30, false, "n"]})",
         "invalid length 1, expected an array of length 2 at line 1 column 36"},
        {R"({"custom": [{"name": " ", "visual": [{}, false]}]})", "Use a name of 1–64 visible characters"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(write_text(path, c.text));
        const Manager manager = Manager::make(path);
        EXPECT_EQ(manager.status, prefix + c.message);
        EXPECT_EQ(manager.library, Library{});
        EXPECT_EQ(read_text(path), c.text) << "loading moves nothing";
    }
    // text() writes a library as it stands, without the checks, which is how a file with 129
    // presets can be made here.
    Library many = preset_library(129);
    ASSERT_TRUE(write_text(path, many.text()));
    EXPECT_EQ(Manager::make(path).status, prefix + "At most 128 user presets are supported");
}

// The list is refused as the first preset too many begins: nothing of it is
// read (a broken 129th is never reached) and thousands cost no memory.
TEST(PresetLibrary, PresetsPastTheLimitAreNeverRead) {
    const std::string preset = R"({"name": "P", "visual": {"graphics": {}, "sharp_text": false}})";
    // Joins count copies of the preset and appends after, which must close the brackets that the
    // caller opened.
    const auto list = [&](size_t count, const std::string& after) {
        std::string out;
        for (size_t i = 0; i < count; ++i) out += (i ? ", " : "") + preset;
        return out + after;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // In the first two cases the 129th item would raise a type error if it were read, so getting
    // the limit message shows that the count is checked before the item.
    const Case cases[] = {
        {"a broken 129th", R"({"custom": [)" + list(128, R"(, {"name": 5}]})")},
        {"the array form", R"([null, [)" + list(128, R"(, "not a preset"]])")},
        {"after the automatic look", R"({"auto": null, "custom": [)" + list(129, "]}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view text = c.text;
        const auto library = morvek_pc::settings::library::read(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        ASSERT_FALSE(library.ok());
        EXPECT_EQ(library.error(), "At most 128 user presets are supported");
    }
    // 128 are read as ever (names repeat here, so the check after the read
    // speaks).
    const std::string fits = R"({"custom": [)" + list(128, "]}");
    const auto read = morvek_pc::settings::library::read(
        std::span(reinterpret_cast<const uint8_t*>(fits.data()), fits.size()));
    EXPECT_EQ(read.error(), "A user preset already has that name");

    // About 64 bytes of text per preset make some 3.2 million bytes, built before the measured
    // lambda runs. The growth limit of 16 MiB leaves about 335 bytes for each of the 50000
    // presets, so a reader that first collected the whole list would be likely to exceed it.
    const std::string thousands = R"({"custom": [)" + list(50000, "]}");
    const auto peak = morvek_test::peak_in_child(
        [&] {
            const auto library = morvek_pc::settings::library::read(
                std::span(reinterpret_cast<const uint8_t*>(thousands.data()), thousands.size()));
            return library.ok() ? std::string("read") : library.error();
        },
        1024u << 20);
    ASSERT_TRUE(peak.finished);
    EXPECT_EQ(peak.answer, "At most 128 user presets are supported");
    EXPECT_LT(peak.growth, 16u << 20);
}

TEST(PresetLibrary, StoredNamesAreTrimmed) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "presets.json";
    // The doubled backslashes put JSON escapes into the file, not the characters themselves: the
    // name is an ideographic space, a space, Night, a space and a tab. Loading trims it in memory;
    // the file gets the short name only when save_auto() writes the whole library again.
    ASSERT_TRUE(write_text(path, "{\"custom\": [[\"\\u3000 Night \\t\", [{}, false]]]}"));
    Manager manager = Manager::make(path);
    ASSERT_EQ(manager.status, "");
    ASSERT_EQ(manager.library.custom.size(), 1u);
    EXPECT_EQ(manager.library.custom[0].name, "Night");
    ASSERT_TRUE(manager.save_auto(tuned()).ok());
    const std::string text = read_text(path);
    EXPECT_NE(text.find("\"name\": \"Night\""), std::string::npos) << text;
}

TEST(PresetLibrary, Names) {
    Library library = preset_library(2);
    const std::string kLength = "Use a name of 1–64 visible characters";
    const std::string kBuiltin = "That name belongs to a built-in preset";
    const std::string kTaken = "A user preset already has that name";
    struct Case {
        std::string text;
        std::optional<size_t> own;
        std::string result;  // the name, or the message
    };
    // Names are trimmed first and then measured in characters, not bytes: 64 times é is 128 bytes
    // and passes, 65 times is refused. Control characters and broken UTF-8 get the length message
    // too. own is the index of the preset being renamed, which does not clash with itself: "PRESET
    // 1" is accepted for index 0 and taken for index 1. Names are compared as a whole, so
    // "Original look" is free although "Original" is not.
    const Case cases[] = {
        {repeat("é", 64), {}, repeat("é", 64)},
        {repeat("😀", 64), {}, repeat("😀", 64)},
        {repeat("é", 65), {}, kLength},
        {"  " + repeat("a", 64) + "\u2003", {}, repeat("a", 64)},
        {"", {}, kLength},
        {" \t\u00a0\u3000", {}, kLength},
        {"a\u0085b", {}, kLength},
        {"a\x1f", {}, kLength},
        {"a\x7f", {}, kLength},
        {"tab\there", {}, kLength},
        {"bad\xff", {}, kLength},
        {"modern low", {}, kBuiltin},
        {"AUTO-OPTIMISED", {}, kBuiltin},
        {"custom", {}, kBuiltin},
        {" Original ", {}, kBuiltin},
        {"Original look", {}, "Original look"},
        {"Modern Lowest", {}, "Modern Lowest"},
        {"preset 2", {}, kTaken},
        {"PRESET 1", 1, kTaken},
        {"PRESET 1", 0, "PRESET 1"},
        {"Préset 1", {}, "Préset 1"},
        {"PRÉSET 2", {}, "PRÉSET 2"},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = library.name(c.text, c.own);
        EXPECT_EQ(got.ok() ? *got : got.error(), c.result);
    }
}

TEST(PresetLibrary, ValidateBringsLooksIntoRange) {
    Library library = preset_library(1);
    library.custom[0].name = " Spaced ";
    library.custom[0].visual.graphics.exposure = 1000;
    library.automatic = tuned();
    library.automatic->visual.graphics.samples = 3;
    // Looks out of range are repaired, not refused: exposure 1000 becomes 300 and samples 3
    // becomes 1, in user presets and the automatic look alike.
    ASSERT_TRUE(library.validate().ok());
    EXPECT_EQ(library.custom[0].name, "Spaced");
    EXPECT_EQ(library.custom[0].visual.graphics.exposure, 300);
    EXPECT_EQ(library.automatic->visual.graphics.samples, 1u);
}

TEST(PresetLibrary, ApplyBuiltIn) {
    const Library library;
    Settings s;
    // A built-in preset does not replace the whole graphics group. asset_pack keeps its false both
    // times, while the weather mode is kept by preset 9 but put back to Original by preset 2.
    // retro is cleared, and sharp_text follows the preset: on for 9, off for 2.
    s.graphics.weather.mode = weather::WeatherMode::Snowstorm;
    s.graphics.asset_pack = false;
    s.retro = true;
    s.volume = 40;
    ASSERT_TRUE(library.apply(builtin(9), s).ok());
    Graphics want = presets::preset(9);
    want.weather.mode = weather::WeatherMode::Snowstorm;
    want.asset_pack = false;
    EXPECT_EQ(s.graphics, want);
    EXPECT_TRUE(s.sharp_text);
    EXPECT_FALSE(s.retro);
    EXPECT_EQ(s.volume, 40) << "nothing but the look changes";

    ASSERT_TRUE(library.apply(builtin(2), s).ok());
    want = presets::preset(2);
    want.asset_pack = false;
    EXPECT_EQ(s.graphics, want);
    EXPECT_EQ(s.graphics.weather.mode, weather::WeatherMode::Original);
    EXPECT_FALSE(s.sharp_text);
}

TEST(PresetLibrary, ApplyAutoAndUserTakeTheLookAsStored) {
    Library library = preset_library(2);
    // These are the two fields that a built-in preset can leave alone. A user preset must bring
    // them along, so the whole stored graphics group is expected in the settings.
    library.custom[1].visual.graphics.asset_pack = false;
    library.custom[1].visual.graphics.weather.mode = weather::WeatherMode::Rain;
    library.automatic = tuned();
    Settings s;
    s.retro = true;
    s.fullscreen = true;
    ASSERT_TRUE(library.apply(user(1), s).ok());
    EXPECT_EQ(s.graphics, library.custom[1].visual.graphics);
    EXPECT_EQ(s.sharp_text, library.custom[1].visual.sharp_text);
    EXPECT_FALSE(s.retro);
    EXPECT_TRUE(s.fullscreen);
    s.retro = true;
    ASSERT_TRUE(library.apply(kAuto, s).ok());
    EXPECT_EQ(s.graphics, library.automatic->visual.graphics);
    EXPECT_EQ(s.sharp_text, library.automatic->visual.sharp_text);
    EXPECT_FALSE(s.retro);
}

TEST(PresetLibrary, ApplyFailuresLeaveTheSettings) {
    const Library library = preset_library(3);
    Settings s;
    s.retro = true;
    s.graphics.exposure = 77;
    const Settings before = s;
    // The indexes start just past the end: built-in presets run from 0 to 12 and the three user
    // presets from 0 to 2. The automatic choice fails because no record is stored. An error must
    // leave s untouched, so the lookup has to succeed before the first field changes.
    const std::pair<Choice, const char*> cases[] = {
        {builtin(13), "Unknown visual preset"},
        {builtin(65535), "Unknown visual preset"},
        {kAuto, "Run automatic optimisation first"},
        {user(5), "User preset no longer exists"},
        {user(3), "User preset no longer exists"},
    };
    for (const auto& [choice, message] : cases) {
        EXPECT_EQ(library.apply(choice, s).error(), message);
        EXPECT_EQ(s, before);
    }
}

TEST(PresetLibrary, Current) {
    Library library;
    Settings s;
    s.set_visual_preset(11);
    EXPECT_EQ(library.current(s), builtin(11));
    // Several entries hold the same look from here on, and order decides between them: the
    // automatic look first, then the user presets from the front, then the built-in ones.
    library.custom.push_back(Named{"Low copy", Visual{s.graphics, true}});
    library.custom.push_back(Named{"Low again", Visual{s.graphics, true}});
    EXPECT_EQ(library.current(s), user(0)) << "a user preset before a built-in one";
    library.automatic = tuned();
    library.automatic->visual = Visual{s.graphics, true};
    EXPECT_EQ(library.current(s), kAuto);
    library.automatic->visual.sharp_text = false;
    EXPECT_EQ(library.current(s), user(0)) << "the sharp text flag is part of the look";

    const Library none;
    s.set_visual_preset(8);
    EXPECT_EQ(none.current(s), builtin(8));
    // Presets 8 and 3 expect opposite sharp_text values, so flipping the flag alone is enough to
    // match nothing. The next set_visual_preset() call sets the flag again and so undoes the flip.
    s.sharp_text = false;
    EXPECT_EQ(none.current(s), std::nullopt);
    s.set_visual_preset(3);
    EXPECT_EQ(none.current(s), builtin(3));
    s.sharp_text = true;
    EXPECT_EQ(none.current(s), std::nullopt);
    s.set_visual_preset(0);
    s.graphics.exposure = 101;
    EXPECT_EQ(none.current(s), std::nullopt);
}

TEST(PresetLibrary, WrittenForm) {
    Library library = preset_library(2);
    // Accents, quotation marks and a symbol in the name exercise escaping and non-ASCII output at
    // once. Python's own dump of the same text is the reference for the layout; where python3 is
    // missing, the checks on the first characters, the key order and the last brace remain.
    library.custom[0].name = "Nuit étoilée \"☾\"";
    library.automatic = tuned();
    const std::string text = library.text();
    EXPECT_EQ(text.substr(0, 12), "{\n  \"auto\": ");
    EXPECT_LT(text.find("\"auto\""), text.find("\"custom\""));
    EXPECT_EQ(text.back(), '}') << "no final newline";
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(text, morvek_test::python_json_dump(text, true));
    }

    const std::string empty = Library{}.text();
    EXPECT_EQ(empty, "{\n  \"auto\": null,\n  \"custom\": []\n}");
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(empty, morvek_test::python_json_dump(empty, true));
    }
}

TEST(PresetManager, ReplaceWritesThenAdopts) {
    morvek_test::TempDir dir;
    // The folder does not exist yet, so replace() has to create it before it can write.
    const fs::path path = dir / "folder" / "presets.json";
    Manager manager = Manager::make(path);
    Library next = preset_library(3);
    next.custom[2].name = "  Third ";
    ASSERT_TRUE(manager.replace(next).ok());
    EXPECT_EQ(manager.library.custom[2].name, "Third") << "adopted as validated";
    EXPECT_EQ(read_text(path), manager.library.text());
    EXPECT_EQ(Manager::make(path).library, manager.library);
    EXPECT_EQ(manager.status, "");

    ASSERT_TRUE(manager.save_auto(tuned()).ok());
    EXPECT_EQ(manager.library.custom.size(), 3u) << "the user presets stay";
    Auto again = tuned();
    again.note = "second run";
    ASSERT_TRUE(manager.save_auto(again).ok());
    EXPECT_EQ(Manager::make(path).library.automatic, again);
}

TEST(PresetManager, RefusedReplaceChangesNothing) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "presets.json";
    ASSERT_TRUE(write_text(path, morvek_test::presets_json(128)));
    Manager manager = Manager::make(path);
    ASSERT_EQ(manager.library.custom.size(), 128u);
    const std::string before = read_text(path);

    Library more = manager.library;
    more.custom.push_back(Named{"One more", preset_look(200)});
    EXPECT_EQ(manager.replace(more).error(), "At most 128 user presets are supported");
    Library clash = manager.library;
    clash.custom[5].name = "preset 1";
    EXPECT_EQ(manager.replace(clash).error(), "A user preset already has that name");

    // The first function takes the place of the rename and reports an errno value. The second
    // receives a waiting time and returns at once, so no real wait can slow the test.
    const storage::detail::RenameOps refuse{
        [](const fs::path&, const fs::path&) { return EIO; },
        [](std::chrono::milliseconds) {},
    };
    manager = Manager::make(path, refuse);
    // One preset fewer is still a valid library, so the checks pass and the failure comes from the
    // rename. Both the library in memory and the file keep their old content, which holds only if
    // adopting comes last.
    Library fewer = manager.library;
    fewer.custom.pop_back();
    EXPECT_EQ(manager.replace(fewer).error(), "Save " + path.string() + ": Input/output error");
    EXPECT_EQ(manager.library.custom.size(), 128u);
    EXPECT_EQ(read_text(path), before);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"presets.json"}) << "no temporary file left";
}

TEST(PresetManager, UnreadableFileKeptAsideAtTheFirstSave) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "presets.json";
    // Correct JSON, but A and a clash because case is ignored. A file refused by the checks is
    // thus treated like one with broken JSON: it stays in place at load and is moved at the first
    // save.
    const std::string bad = R"({"custom": [["A", [{}, false]], ["a", [{}, false]]]})";
    ASSERT_TRUE(write_text(path, bad));
    Manager manager = Manager::make(path);
    ASSERT_FALSE(manager.status.empty());
    EXPECT_EQ(read_text(path), bad);

    manager.name_input = "Mine";
    manager.save(Settings{});
    EXPECT_EQ(manager.status, "Saved; the unreadable file was kept as presets.json.bad");
    EXPECT_EQ(read_text(dir / "presets.json.bad"), bad);
    EXPECT_EQ(Manager::make(path).library, manager.library);
    manager.save(Settings{});
    EXPECT_EQ(manager.status, "Saved") << "kept once only";

    // A second incident: the first name is taken.
    ASSERT_TRUE(write_text(path, "{"));
    Manager again = Manager::make(path);
    ASSERT_TRUE(again.save_auto(tuned()).ok());
    EXPECT_EQ(again.status, "Saved; the unreadable file was kept as presets.json.bad-2");
    // The next number is used for the new name, so the copy kept from the first incident survives
    // with its own text.
    EXPECT_EQ(read_text(dir / "presets.json.bad-2"), "{");
    EXPECT_EQ(read_text(dir / "presets.json.bad"), bad);
    EXPECT_EQ(folder_names(dir.path()),
              (std::vector<std::string>{"presets.json", "presets.json.bad", "presets.json.bad-2"}));
}

TEST(PresetManager, AFailedKeepSavesNothing) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "presets.json";
    ASSERT_TRUE(write_text(path, "[1]"));
    int calls = 0;
    // The counter is captured by reference and so must outlive the manager. One call means that
    // the permission error is not retried and that the save stops before its own rename; carrying
    // on would have replaced the sole copy of the unreadable file.
    Manager manager = Manager::make(path, storage::detail::RenameOps{
                                              [&](const fs::path&, const fs::path&) {
                                                  ++calls;
                                                  return EACCES;
                                              },
                                              [](std::chrono::milliseconds) {},
                                          });
    EXPECT_EQ(manager.save_auto(tuned()).error(),
              "Could not keep the unreadable file " + path.string() + ": Permission denied");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager.library, Library{});
    EXPECT_EQ(read_text(path), "[1]");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"presets.json"});
}

TEST(PresetManager, PipesAndHugeFilesAreRefusedAtOnce) {
    morvek_test::TempDir dir;
    const fs::path fifo = dir / "fifo.json";
    // Opening a pipe for reading normally waits until a writer appears, and none does here, so a
    // load that did not check the file type would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.json";
    {
        std::error_code ec;
        ASSERT_TRUE(write_text(huge, "{}"));
        fs::resize_file(huge, (uint64_t{33} << 20), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [file, text] : {std::pair{fifo, "Not a regular file"}, std::pair{huge, "Larger than 32 MiB"}}) {
        morvek_test::ScopedEnv env({{"MORVEK_PRESETS", file.string()}});
        const auto path = storage::UserFile::path(storage::UserFile::Presets);
        ASSERT_TRUE(path.ok()) << path.error();
        const Manager manager = Manager::make(*path);
        EXPECT_EQ(manager.status, "Could not read " + file.string() + ": " + text);
        EXPECT_EQ(manager.library, Library{});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // The next save keeps the file aside, but never moves the pipe.
    for (const fs::path& file : {fifo, huge}) {
        // The huge file is renamed first, which is why huge.json.bad appears with its full size.
        // The pipe gets no such copy: the new file takes over its name, and the following load
        // reads it as a regular file.
        Manager manager = Manager::make(file);
        ASSERT_TRUE(manager.save_auto(tuned()).ok());
        EXPECT_EQ(Manager::make(file).library.automatic, tuned());
    }
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"fifo.json", "huge.json", "huge.json.bad"}));
    EXPECT_EQ(fs::file_size(dir / "huge.json.bad"), uint64_t{33} << 20);
}

}  // namespace
}  // namespace morvek_pc::settings::library
