// play-m2, render-m2 and inspect-m2 run in process through the dispatcher:
// the second game's sandbox discs (Japanese and European) and the main kit
// written as disc images, the profiles that verify them, and the main
// window replaced by one that records what it was handed.
#include "pc/morvek2/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "assets/morvek2/layout.h"
#include "pc/cli.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/session/options.h"
#include "pc/source/disc_source.h"
#include "pc/window/run.h"
#include "tests/support/application_builder.h"
#include "tests/support/box_log.h"
#include "tests/support/env.h"
#include "tests/support/kit_replay.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2 {
namespace {

namespace fs = std::filesystem;
using morvek_test::kSandboxBareMap;
using morvek_test::kSandboxMap;
using morvek_test::kSandboxSequence;
using morvek_test::Morvek2Sandbox;

// What the window was handed, and whether the disc registry had been
// written when the main disc was opened.
struct Handed {
    // Stays empty unless the replaced window ran, so the tests also read an empty value as proof
    // that a command ended before reaching the window.
    std::optional<WindowStart> startup;
    fs::path main_path;
    bool main_opened = false;
    // Sampled inside open_main. After the command has returned, the file's existence would no
    // longer tell which of the two steps came first.
    bool registry_before_main = false;
};

// The discs, written once.
struct WrittenDiscs {
    // Must stay the first member: the discs below are written into this folder while the members
    // are initialised in declaration order, and on destruction the folder goes last.
    morvek_test::TempDir dir;
    morvek_test::WrittenDisc japan = Morvek2Sandbox::shared().game.write(dir / "jp", Morvek2Sandbox::shared().files,
                                                                         morvek_test::SectorFormat::Mode2);
    morvek_test::WrittenDisc europe = Morvek2Sandbox::europe().game.write(dir / "eu", Morvek2Sandbox::europe().files,
                                                                          morvek_test::SectorFormat::Mode2);
    morvek_test::KitReplayFiles main = morvek_test::write_kit_replay(dir / "main");
    // One profile for both discs: the Japanese kit's profile with its europe part taken from the
    // European kit. A test can then hand either disc to the same command parts.
    morvek_assets::morvek2::BuildProfile profile = [] {
        auto p = Morvek2Sandbox::shared().game.profile(Morvek2Sandbox::shared().files);
        p.europe = Morvek2Sandbox::europe().game.profile(Morvek2Sandbox::europe().files).europe;
        return p;
    }();

    // Destroyed at exit, which removes the folder and its images.
    static const WrittenDiscs& shared() {
        // A function-local static, so the images are written on the first call and reused by each
        // later fixture. Tests must treat them as read-only, or one test's change would show up in
        // the next.
        static const WrittenDiscs discs;
        return discs;
    }
};

// A fresh disc registry and window for each test.
struct Fixture {
    const WrittenDiscs& discs = WrittenDiscs::shared();
    // Declared before registry and env, which are built from its path; moving it below them would
    // use a folder that does not exist yet.
    morvek_test::TempDir home;
    fs::path registry = home / "morvek2-disc.json";
    // In force for the fixture's whole life, so that the registry a command writes lands in this
    // test's own folder and a test starts with no remembered disc.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", registry.string()}, {"MORVEK_SETTINGS", std::nullopt}}};
    Handed handed;
    CommandParts parts;
    // Shorthands for the discs' paths.
    fs::path dir = discs.dir.path();
    morvek_test::WrittenDisc japan = discs.japan;
    morvek_test::WrittenDisc europe = discs.europe;
    morvek_test::KitReplayFiles main = discs.main;

    Fixture() {
        // The profile is copied into this callback, but the two below capture this. A Fixture
        // therefore has to stay at one address once built; a copy or a move would leave them
        // pointing at the old object.
        parts.morvek2_profile = [profile = discs.profile] {
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(profile);
        };
        parts.open_main = [this](const fs::path& path) -> Result<morvek_assets::game::GameAssets> {
            // Both records are made before the disc is opened, because MORVEK_TRY returns early on
            // failure and a test would then see the defaults instead of what really happened.
            handed.main_opened = true;
            handed.registry_before_main = fs::exists(registry);
            auto disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
            // The disc comes from the path the command passed, but it is checked against the
            // replay kit's own profile file, whatever that path is.
            auto profile = MORVEK_TRY(morvek_assets::game::BuildProfile::load(main.profile));
            return morvek_assets::game::GameAssets::open(std::move(disc), std::move(profile));
        };
        parts.run_window = [this](morvek_assets::game::GameAssets&&, const session::Options&, const fs::path& path,
                                  WindowStart&& startup) -> Status {
            // No window opens: storing the arguments and returning success ends the command as if
            // the player had closed it. The opened game assets are left untouched.
            handed.startup = std::move(startup);
            handed.main_path = path;
            return {};
        };
    }
};

// The handler receives nothing but the arguments, so the fixture reaches it through this pointer.
// It is set by run and valid only as long as the fixture last given to run is alive.
Fixture* g_fixture = nullptr;
Status handler(const Args& args) { return command(args, g_fixture->parts); }
// These two fail with their own text, so a command line dispatched to the wrong handler shows up
// as status and stderr that no test expects.
Status no_play(const Args&, startup::Dialogs&) { return fail("play ran"); }
Status no_native(const Args&) { return fail("native ran"); }

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Sends one command line through the same dispatcher as the program and collects its status and
// both streams. What reached the window is not in the result but in f.handed, which holds until
// the next run on that fixture.
Outcome run(Fixture& f, const Args& args) {
    g_fixture = &f;
    // Cleared on entry, so that in a loop of cases one row cannot pass on what an earlier row
    // handed over.
    f.handed = {};
    morvek_test::BoxLog boxes;
    // GoogleTest allows one capture per stream at a time, so both must be fetched again below
    // before another run starts.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::main_with(args, cli::Handlers{cli::commands(), no_play, no_native, handler, &boxes});
    Outcome o;
    o.status = status;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}


// A row gives the whole of stdout and stderr, so unexpected extra output fails as surely as a
// wrong message. The rows cover refusals at successive stages: usage, option values, mode and
// disc, and finally the disc's contents.
TEST(Morvek2SubCommands, HelpUsageAndOptionRefusals) {
    Fixture f;
    const std::string d = f.main.cue.string(), j = f.japan.cue.string(), e = f.europe.cue.string();
    // A well-formed output path, so the render rows get past the usage check and fail on their
    // option. It must not exist when the test ends.
    const std::string out = (f.dir / "never.png").string();
    // Taken from help_text and usage_text instead of being spelled out, so rewording the help
    // needs no change here, unlike the literal messages below.
    const std::string help = help_text();
    const std::string usage = usage_text() + "\n";
    const std::string music = "--music needs off or a theme number from 1 to 8\n";
    const std::string native = "Native mode requires play-m2 and a Japanese disc\n";
    const std::string overrides =
        "Guard, character and theme overrides require --mode sandbox; native JP uses the selected sequence's cast "
        "and audio\n";
    // The expected message is produced by the options parser itself, which ties this row to
    // whatever text the parser gives for an unknown language.
    const std::string language = session::Options::parse(std::vector<std::string>{"--language", "klingon"}).error();
    // Boundary values in the rows: 0 and 9 lie just outside the themes 1 to 8, and
    // 18446744073709551616 is 2^64, one more than a 64-bit unsigned number can hold. The byte 0xFF
    // is not valid UTF-8: as a value it is refused outright, while in an option's name the message
    // shows it as U+FFFD, the bytes EF BF BD.
    const struct {
        // Starts with the subcommand; there is no program name in front. Note that render-m2 alone
        // prints the help with status 0, while play-m2 with a single disc is a usage error with
        // status 1.
        Args args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"play-m2", "--help"}, 0, help, ""},
        {{"render-m2"}, 0, help, ""},
        {{"inspect-m2", "--help", "x"}, 0, help, ""},
        {{"play-m2", d}, 1, "", usage},
        {{"render-m2", d, j}, 1, "", usage},
        {{"render-m2", d, j, out, "--music", "0"}, 1, "", music},
        {{"render-m2", d, j, out, "--music", "9"}, 1, "", music},
        {{"render-m2", d, j, out, "--music", "two"}, 1, "", music},
        {{"render-m2", d, j, out, "--map", "-1"}, 1, "", "invalid digit found in string\n"},
        {{"render-m2", d, j, out, "--map", ""}, 1, "", "cannot parse integer from empty string\n"},
        {{"render-m2", d, j, out, "--sequence", "18446744073709551616"}, 1, "",
         "number too large to fit in target type\n"},
        {{"render-m2", d, j, out, "--mission", "3"}, 1, "", "Unknown sandbox option --mission\n"},
        {{"render-m2", d, j, out, "--layout", "2"}, 1, "", "Unknown sandbox option --layout\n"},
        {{"render-m2", d, j, out, "--map", "5", "--guards"}, 1, "", "Sandbox options require a value\n"},
        {{"render-m2", d, j, out, "--map", "\xff"}, 1, "", "Invalid sandbox option\n"},
        {{"render-m2", d, j, out, "--ma\xff", "5"}, 1, "", "Unknown sandbox option --ma\xEF\xBF\xBD\n"},
        {{"render-m2", d, j, out, "--mode", "both"}, 1, "", "--mode needs native or sandbox\n"},
        {{"render-m2", d, j, out, "--guards", "axe"}, 1, "", "--guards needs sword, spear or archer\n"},
        // A bad passed-on value passes option reading and fails at the parse.
        {{"render-m2", d, j, out, "--language", "klingon"}, 1, "", language + "\n"},
        {{"render-m2", d, j, out, "--mode", "native"}, 1, "", native},
        {{"play-m2", d, e, "--mode", "native"}, 1, "", native},
        // Without --mode a European disc plays the sandbox, which reads its
        // layouts: the European kit's sequence table is not planted.
        {{"play-m2", d, e}, 1, "", "Missing Morvek 2 map o:\\cdimage\\game\\stage\\map0\n"},
        {{"play-m2", d, j, "--guards", "sword"}, 1, "", overrides},
        {{"play-m2", d, j, "--character", "quira"}, 1, "", overrides},
        {{"play-m2", d, j, "--music", "2"}, 1, "", overrides},
        {{"play-m2", d, j, "--map", std::to_string(kSandboxBareMap)}, 1, "",
         "No Japanese mission in that area; select a different --map or --sequence\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome o = run(f, c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_FALSE(f.handed.startup);
    }
    // Checked once after the loop. The rows share one fixture, so a picture or registry left by
    // any of them would still be found here.
    EXPECT_FALSE(fs::exists(f.dir / "never.png"));
    EXPECT_FALSE(fs::exists(f.registry));
}

TEST(Morvek2SubCommands, TheHelpListsTheThemes) {
    const std::string help = help_text();
    // rfind with position 0 can match only at the very start, so a result of 0 means the help
    // begins with this text; otherwise it is npos.
    EXPECT_EQ(help.rfind(usage_text() + "\nSandbox music (repeats the selected theme):\n  1: Character selection\n", 0),
              0u);
    EXPECT_NE(help.find("\n  3: Editor menu\n"), std::string::npos);
    // The three escaped bytes are the UTF-8 form of the long dash. Comparing the end also pins the
    // last theme and the single closing newline.
    EXPECT_TRUE(help.ends_with("\n  8: Editor \xE2\x80\x94 cave / ship\n"));
    // The usage text must have no blank line and no final newline, because the callers here add
    // the newline themselves: the help continues after one, and the expected stderr is the usage
    // plus one.
    EXPECT_EQ(usage_text().find("\n\n"), std::string::npos);
    EXPECT_NE(usage_text().back(), '\n');
}

TEST(Morvek2SubCommands, InspectListsMapsAndSequences) {
    Fixture f;
    const Outcome o = run(f, {"inspect-m2", f.japan.cue.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // The bare map has no Japanese mission, as the refusal table shows, yet it must still be
    // listed: maps are reported for themselves and not through the sequences that use them.
    EXPECT_NE(o.out.find("map " + std::to_string(kSandboxBareMap) + ": "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("map " + std::to_string(kSandboxMap) + ": "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(" terrain chunks, "), std::string::npos) << o.out;
    // The whole line is compared, so the sequence's map, its start position and its actor count
    // are pinned together.
    EXPECT_NE(o.out.find("sequence " + std::to_string(kSandboxSequence) + ": map " + std::to_string(kSandboxMap) +
                         ", start [0, 0, 1000], 4 actor placements\n"),
              std::string::npos)
        << o.out;
    // Map lines first, every line ended.
    EXPECT_EQ(o.out.rfind("map ", 0), 0u);
    EXPECT_EQ(o.out.back(), '\n');
    // A path that does not exist: nothing may reach stdout, so a script reading the listing never
    // sees half of one. The wording on stderr is left open.
    const Outcome missing = run(f, {"inspect-m2", (f.dir / "none.cue").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

TEST(Morvek2SubCommands, NativePlayHandsTheSequenceToTheWindow) {
    Fixture f;
    // The expected numbers are derived from the disc's own layouts in the order available returns
    // them, since without options the first one is what play-m2 must choose.
    const auto layouts = morvek_assets::morvek2::layout::Layout::available(Morvek2Sandbox::shared().input()).value();
    ASSERT_FALSE(layouts.empty());
    const auto first_on_map = std::find_if(layouts.begin(), layouts.end(), [](const auto& l) { return l.map == kSandboxMap; });
    ASSERT_NE(first_on_map, layouts.end());
    // Several sequences may use one map; with --map alone the first listed is the one expected.
    const uint64_t on_map = first_on_map->sequence;
    // The words off and retail pass in native mode, while a theme number is refused there. In the
    // last row the bare map alone would be refused, but an explicit --sequence settles the choice,
    // so 77 is handed on as given.
    const struct {
        Args options;
        uint64_t sequence;
        std::optional<morvek_core::ai::Difficulty> difficulty;
    } cases[] = {
        {{}, layouts.front().sequence, std::nullopt},
        {{"--music", "off", "--difficulty", "hard"}, layouts.front().sequence, morvek_core::ai::Difficulty::Hard},
        {{"--music", "retail", "--map", std::to_string(kSandboxMap)}, on_map, std::nullopt},
        {{"--map", std::to_string(kSandboxBareMap), "--sequence", "77"}, 77, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        Args args = {"play-m2", f.main.cue.string(), f.japan.cue.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = run(f, args);
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_TRUE(f.handed.startup);
        EXPECT_EQ(f.handed.startup->morvek2, std::make_pair(fs::path(f.japan.cue), c.sequence));
        // The two ways to start exclude each other: native play fills morvek2 and leaves sandbox
        // empty, and sandbox play does the reverse.
        EXPECT_FALSE(f.handed.startup->sandbox);
        EXPECT_EQ(f.handed.startup->difficulty, c.difficulty);
        EXPECT_EQ(f.handed.main_path, f.main.cue);
    }
    // Native play leaves the registry to the window.
    EXPECT_FALSE(fs::exists(f.registry));
}

TEST(Morvek2SubCommands, SandboxPlayRemembersTheDiscBeforeOpeningTheMainOne) {
    Fixture f;
    const struct {
        const char* name;
        Args args;
        // Counted from 0, while --music counts from 1: "+3" gives theme 2. The row also shows that
        // a leading plus sign is accepted.
        std::optional<uint64_t> theme;
        // The number that the word given to --guards must turn into; sword gives 16.
        std::optional<int16_t> guards;
        fs::path disc;
    } cases[] = {
        {"a Japanese disc asking for the sandbox",
         {"play-m2", f.main.cue.string(), f.japan.cue.string(), "--mode", "sandbox", "--sequence",
          std::to_string(kSandboxSequence), "--music", "+3", "--guards", "sword", "--character", "quira"},
         2, int16_t(16), f.japan.cue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each run, so a registry seen when the main disc is opened can only have
        // been written by this command.
        fs::remove(f.registry);
        const Outcome o = run(f, c.args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
        // The map report goes to stderr and starts it, leaving stdout empty on success.
        EXPECT_EQ(o.err.rfind("Morvek 2 map " + std::to_string(kSandboxMap) + ": ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(" procedural effects not imported\n"), std::string::npos) << o.err;
        EXPECT_TRUE(f.handed.registry_before_main);
        ASSERT_TRUE(f.handed.startup && f.handed.startup->sandbox);
        const Sandbox& sandbox = *f.handed.startup->sandbox;
        EXPECT_EQ(sandbox.music.theme, c.theme);
        EXPECT_EQ(sandbox.guards, c.guards);
        EXPECT_EQ(sandbox.level.index, kSandboxMap);
        EXPECT_FALSE(f.handed.startup->morvek2);
        // Compared with the canonical path, since the registry gives back the resolved form and
        // not the spelling used on the command line.
        EXPECT_EQ(discs::disc_path(), fs::canonical(c.disc));
    }

    // The window takes the sandbox: the application builds its game.
    morvek_test::ApplicationBuilder b;
    // Still filled from the last row above, because run clears handed on entry and not on return.
    b.startup.sandbox = *f.handed.startup->sandbox;
    // Only the guards override is dropped; the level and the music theme stay as the command
    // handed them over.
    b.startup.sandbox->guards.reset();
    const auto app = b.build();
    EXPECT_TRUE(app.ok()) << app.error();
}

TEST(Morvek2SubCommands, RenderWritesTheSandboxFrameAndLeavesTheRegistry) {
    Fixture f;
    fs::remove(f.registry);
    const fs::path png = morvek_test::output_dir() / "m2_render_m2_sandbox.png";
    // A picture left by an earlier run would otherwise let the reading below succeed even if this
    // command wrote nothing.
    fs::remove(png);
    const Outcome o = run(f, {"render-m2", f.main.cue.string(), f.japan.cue.string(), png.string(), "--sequence",
                              std::to_string(kSandboxSequence), "--music", "5"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.rfind("Morvek 2 map " + std::to_string(kSandboxMap) + ": ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("Saved "), std::string::npos) << o.err;
    // render-m2 must draw without going through run_window, so the window callback stays unused.
    EXPECT_FALSE(f.handed.startup);
    EXPECT_FALSE(fs::exists(f.registry));
    const auto picture = morvek_test::read_png(png);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 1280u);
    ASSERT_EQ(picture->height, 720u);
    // The hero stands before the camera, below the centre: some pixel of
    // the middle of the lower half is not the corner's clear colour.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        // Rows follow each other with four bytes a pixel. In a picture 1280 wide, pixel (2, 1)
        // starts at (1280 + 2) * 4 = 5128. The alpha byte is left out of the comparison.
        const size_t at = (size_t(y) * picture->width + x) * 4;
        return std::array<uint8_t, 3>{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]};
    };
    const auto corner = pixel(0, 0);
    bool drawn = false;
    // Looks at every fourth pixel within 100 columns of the centre column 640 and stops at the
    // first one that differs from the corner.
    for (uint32_t y = 360; y < 700 && !drawn; y += 4)
        for (uint32_t x = 540; x < 740 && !drawn; x += 4) drawn = pixel(x, y) != corner;
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace morvek_pc::morvek2
