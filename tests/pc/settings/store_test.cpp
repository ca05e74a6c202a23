/*
 * Checks the settings file's life on disk with real files in temporary folders: finding the path,
 * loading, first-run defaults, refusals and writing back. The store carries state from one call to
 * the next, so the order of calls matters: load() of a missing file arms the first-run answer, a
 * failed load() makes the next write() move the unreadable file aside, and the override calls
 * remember the user's own values for write() to put back. Loading itself leaves the disk as it
 * was.
 */
#include "pc/settings/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "pc/settings/presets.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::store {
namespace {

namespace fs = std::filesystem;
using morvek_test::folder_names;
using morvek_test::read_text;
using morvek_test::write_text;

TEST(SettingsStore, PathFromTheFileTable) {
    morvek_test::TempDir dir;
    {
        morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", (dir / "mine.json").string()}});
        EXPECT_EQ(Store::make()->path(), dir / "mine.json");
    }
    {
        // With none of these four variables set there is no place to fall back on, and make()
        // returns an error in place of a store.
        morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt},
                                    {"XDG_CONFIG_HOME", std::nullopt},
                                    {"APPDATA", std::nullopt},
                                    {"HOME", std::nullopt}});
        EXPECT_EQ(Store::make().error(), "Set HOME, XDG_CONFIG_HOME or MORVEK_SETTINGS");
    }
    EXPECT_TRUE(folder_names(dir.path()).empty());
}

TEST(SettingsStore, MissingFileIsANewInstallation) {
    // The second name has parent folders that do not exist: load() must treat that as a missing
    // file too, and write() must create them.
    for (const fs::path& name : {fs::path("settings.json"), fs::path("missing") / "folder" / "settings.json"}) {
        morvek_test::TempDir dir;
        const fs::path path = dir.path() / name;
        Store store(path);
        const auto loaded = store.load();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        Settings want;
        // A missing file gives preset 11 with sharp text, whereas an existing file holding {}
        // gives plain Settings{}.
        want.graphics = presets::preset(11);
        want.sharp_text = true;
        EXPECT_EQ(*loaded, want);
        EXPECT_TRUE(loaded->graphics.asset_pack);
        EXPECT_EQ(loaded->graphics.weather.mode, weather::WeatherMode::Original);
        Settings validated = *loaded;
        validated.validate();
        EXPECT_EQ(validated, *loaded) << "already within range";
        EXPECT_TRUE(folder_names(dir.path()).empty());
        ASSERT_TRUE(store.write(*loaded).ok());
        EXPECT_TRUE(fs::is_regular_file(path));
    }
}

// Only a missing file is a first run, and the answer is given once: a
// second view made in the same run does not choose again over the
// player's edits.
TEST(SettingsStore, OnlyAMissingFileIsAFirstRunAndOnlyOnce) {
    morvek_test::TempDir dir;
    Store store(dir.path() / "settings.json");
    ASSERT_TRUE(store.load().ok());
    EXPECT_TRUE(store.take_first_run());
    EXPECT_FALSE(store.take_first_run());
    // Both files exist, one readable and one not, and loading either must not raise the flag
    // again.
    for (const char* text : {"{}", "{ not json"}) {
        SCOPED_TRACE(text);
        write_text(dir.path() / "settings.json", text);
        (void)store.load();
        EXPECT_FALSE(store.take_first_run());
    }
}

// A software renderer's first run gets the retail look and the reason; a
// GPU keeps the first run's preset without a word.
TEST(SettingsStore, TheFirstRunsPresetFollowsTheRenderer) {
    struct Case {
        const char* renderer;
        bool software;
        uint16_t preset;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, 0},
        {"softpipe", true, 0},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        Settings document = first_run();
        const auto notice = choose_for_renderer(document, c.renderer, c.software);
        // Comparing whole documents also covers fields outside graphics, such as sharp_text, which
        // ends up off with preset 0.
        Settings want = first_run();
        want.set_visual_preset(c.preset);
        EXPECT_EQ(document, want);
        EXPECT_EQ(document.graphics, presets::preset(c.preset));
        // Graphics already changed from the first run's stay as they are.
        Settings edited = first_run();
        // One flipped switch is enough to count as the player's choice, so even a software
        // renderer gets neither the preset nor the notice.
        edited.graphics.sky.enabled = !edited.graphics.sky.enabled;
        const Settings before = edited;
        EXPECT_FALSE(choose_for_renderer(edited, c.renderer, c.software));
        EXPECT_EQ(edited, before);
        if (c.software) {
            ASSERT_TRUE(notice);
            EXPECT_EQ(*notice, std::string("Graphics preset Original: ") + c.renderer +
                                   " is a software renderer, which draws the modern presets too slowly");
            EXPECT_FALSE(document.sharp_text);
        } else {
            EXPECT_FALSE(notice);
        }
    }
}

TEST(SettingsStore, LoadsValidatedAndLeavesTheFile) {
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    ASSERT_TRUE(write_text(store.path(), "{}"));
    EXPECT_EQ(*store.load(), Settings{});
    // Validation lowers 250 to 100 in the returned settings only; the file keeps 250 until
    // something writes it.
    ASSERT_TRUE(write_text(store.path(), R"({"volume": 250})"));
    EXPECT_EQ(store.load()->volume, 100);
    EXPECT_EQ(read_text(store.path()), R"({"volume": 250})");
}

TEST(SettingsStore, Refusals) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "settings.json";
    const std::string prefix = path.string() + ": ";
    struct Case {
        const char* name;
        std::string contents;
        std::string message;
    };
    // Messages give the path, then the reason. Five MiB of spaces would otherwise parse as an
    // empty document with an EOF error, so the size message shows that the limit is checked before
    // parsing. The array [1] fails at its first value because arrays fill the fields in order and
    // the first one is a boolean.
    const Case cases[] = {
        {"empty", "", prefix + "EOF while parsing a value at line 1 column 0"},
        {"truncated", R"({"volume": 3, "graph)", prefix + "EOF while parsing a string at line 1 column 20"},
        {"wrong kind", "[1]", prefix + "invalid type: integer `1`, expected a boolean at line 1 column 2"},
        {"five MiB", std::string(size_t{5} << 20, ' '), prefix + "Larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_text(path, c.contents));
        EXPECT_EQ(Store(path).load().error(), c.message) << c.name;
    }
    fs::remove(path);
    fs::create_directory(path);
    const auto folder = Store(path).load();
    ASSERT_FALSE(folder.ok());
    EXPECT_TRUE(folder.error().starts_with(prefix)) << folder.error();
    EXPECT_GT(folder.error().size(), prefix.size());
}

TEST(SettingsStore, DevicesAndPipesAreRefusedWithoutWaiting) {
    morvek_test::TempDir dir;
    const fs::path fifo = dir / "settings.json";
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never ends,
    // so load() must check the kind of file without waiting on an open or reading to the end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Store(fifo).load().error(), fifo.string() + ": Not a regular file");
    EXPECT_EQ(Store("/dev/zero").load().error(), "/dev/zero: Not a regular file");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(SettingsStore, WritesThePrettyText) {
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    Settings s;
    s.volume = 31;
    ASSERT_TRUE(store.write(s).ok());
    const std::string text = read_text(store.path());
    EXPECT_EQ(text, morvek_assets::codec::pretty(morvek_assets::codec::to_json(s)));
    EXPECT_EQ(*store.load(), s);
}

TEST(SettingsStore, UnreadableFileKeptAsideBeforeTheFirstWrite) {
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    ASSERT_TRUE(write_text(store.path(), R"({"volume": 3,})"));
    // The plain .bad name is already taken, so the kept file must go to .bad-2 and leave the older
    // one alone.
    ASSERT_TRUE(write_text(dir / "settings.json.bad", "older"));
    ASSERT_FALSE(store.load().ok());
    EXPECT_EQ(read_text(store.path()), R"({"volume": 3,})") << "loading moves nothing";
    // A successful write() returns the path of the kept file, or nullopt when nothing had to be
    // moved.
    const auto kept = store.write(Settings{});
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(*kept, dir / "settings.json.bad-2");
    EXPECT_EQ(read_text(dir / "settings.json.bad-2"), R"({"volume": 3,})");
    EXPECT_EQ(read_text(dir / "settings.json.bad"), "older");
    EXPECT_EQ(*store.load(), Settings{});
    // Only the first write after the failed load keeps anything.
    EXPECT_EQ(*store.write(Settings{}), std::nullopt);
    EXPECT_EQ(folder_names(dir.path()),
              (std::vector<std::string>{"settings.json", "settings.json.bad", "settings.json.bad-2"}));
}

TEST(SettingsStore, AGoodLoadKeepsNothing) {
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    ASSERT_TRUE(write_text(store.path(), "{}"));
    ASSERT_TRUE(store.load().ok());
    EXPECT_EQ(*store.write(Settings{}), std::nullopt);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(SettingsStore, AFailedKeepWritesNothing) {
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    ASSERT_TRUE(write_text(store.path(), "{"));
    ASSERT_FALSE(store.load().ok());
    int calls = 0;
    // The first callable replaces the rename and returns an errno value, whose text ends the error
    // message. EACCES must end the attempt after one call, with no retry.
    const storage::detail::RenameOps refuse{
        [&](const fs::path&, const fs::path&) {
            ++calls;
            return EACCES;
        },
        [](std::chrono::milliseconds) {},
    };
    EXPECT_EQ(store.write(Settings{}, refuse).error(),
              "Could not keep the unreadable file " + store.path().string() + ": Permission denied");
    EXPECT_EQ(calls, 1);
    // The new settings must not replace a file that could not be kept, since that would destroy
    // the only copy of the player's text.
    EXPECT_EQ(read_text(store.path()), "{");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"settings.json"});

    // A file that vanished meanwhile leaves nothing to keep.
    fs::remove(store.path());
    // The same store goes on without another load(): an earlier refusal must not block later
    // writes.
    const auto written = store.write(Settings{});
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, std::nullopt);
    EXPECT_EQ(*store.load(), Settings{});
}

TEST(SettingsStore, RunOverridesAreNeverWrittenBack) {
    using morvek_core::game::sheathing::UnarmedStyle;
    morvek_test::TempDir dir;
    Store store(dir / "settings.json");
    ASSERT_TRUE(write_text(store.path(),
                           R"({"model_directory": "a", "sheathing": {"unarmed_style": "Brennomar"}})"));
    Settings document = *store.load();
    store.override_model_directory(document, "b");
    store.override_unarmed_style(document, UnarmedStyle::Murreth);
    EXPECT_EQ(document.model_directory, "b");
    EXPECT_EQ(document.sheathing.unarmed_style, UnarmedStyle::Murreth);

    // Another field is edited and saved while both overrides are active. The document keeps b and
    // Murreth, but the file gets a and Brennomar back.
    document.volume = 40;
    ASSERT_TRUE(store.write(document).ok());
    Settings written = *store.load();
    EXPECT_EQ(written.volume, 40);
    EXPECT_EQ(written.model_directory, "a");
    EXPECT_EQ(written.sheathing.unarmed_style, UnarmedStyle::Brennomar);
    EXPECT_EQ(document.model_directory, "b") << "the override stays in effect";

    // A value that differs from the override counts as the user's own edit: c is written and that
    // override is dropped, while the other one stays.
    document.model_directory = "c";
    ASSERT_TRUE(store.write(document).ok());
    EXPECT_EQ(store.load()->model_directory, "c");
    EXPECT_FALSE(store.overrides().model_directory);
    EXPECT_TRUE(store.overrides().unarmed_style);
    // Overriding twice keeps the user's first value.
    store.override_unarmed_style(document, UnarmedStyle::Murreth);
    ASSERT_TRUE(store.write(document).ok());
    EXPECT_EQ(store.load()->sheathing.unarmed_style, UnarmedStyle::Brennomar);
}

}  // namespace
}  // namespace morvek_pc::settings::store
