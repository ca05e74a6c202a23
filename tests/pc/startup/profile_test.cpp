/*
 * Runs the built program as a child process on small discs made for the tests, and checks how a
 * disc's digests are printed, saved and then accepted by the commands that open a disc. The
 * profile saved in the user's configuration folder is what carries over from one run to the next,
 * so the order of runs inside a test matters: refused, saved, accepted. Expected digests come from
 * the kits that wrote the discs, not from the program's output. The last test skips the child
 * process and calls the function that words the save command.
 */
#include "pc/startup/profile.h"

#include <gtest/gtest.h>

#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "tests/support/files.h"
#include "tests/support/iso_builder.h"
#include "tests/support/kit_program.h"
#include "tests/support/kit_replay.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::startup::profile {
namespace {

namespace fs = std::filesystem;
using morvek_assets::morvek2::edition::Edition;
using morvek_test::RunResult;
using morvek_test::TempDir;

// The built program, whose data folder holds the shipped profiles without
// digests, run for a user with a configuration folder of their own.
struct Owner {
    // Stays ahead of config, whose initializer reads it; members are initialized in the order they
    // are declared.
    TempDir home;
    // The program works this path out for itself from XDG_CONFIG_HOME, so it has to agree with the
    // value that run passes.
    fs::path config = home / "config" / "morvek-kelvash-dravel-pc";

    // Takes the list by value because the program's path is put in front of it; callers give just
    // the command and its arguments. Files the child leaves under home stay there for the next
    // run.
    RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), morvek_test::program().string());
        morvek_test::RunOptions o;
        // Home, configuration, data and cache all lie below the temporary folder, which keeps a
        // run apart from the files of the account running the tests. The nullopt entries are
        // variables that should carry no value, such as a profile override or a real display.
        o.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()},
                 {"MORVEK_PROFILE", std::nullopt},
                 {"MORVEK_M2_PROFILE", std::nullopt},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"SDL_VIDEODRIVER", "dummy"},
                 {"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt}};
        o.timeout_seconds = 240;
        return morvek_test::run(args, o);
    }
};

// A parse error is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The caller then goes on with an empty profile.
morvek_assets::game::BuildProfile main_profile(const std::string& json) {
    auto p = morvek_assets::game::BuildProfile::parse(json, "test");
    EXPECT_TRUE(p.ok()) << p.error();
    return p.ok() ? *p : morvek_assets::game::BuildProfile{};
}

// Takes a path because it checks what the program left on disk. Errors are handled as in
// main_profile.
morvek_assets::morvek2::BuildProfile morvek2_profile(const fs::path& file) {
    auto p = morvek_assets::morvek2::BuildProfile::load(file);
    EXPECT_TRUE(p.ok()) << p.error();
    return p.ok() ? *p : morvek_assets::morvek2::BuildProfile{};
}

// Compares the main executable by digest alone and the other required files by size and digest.
void expect_same_files(const morvek_assets::game::BuildProfile& got, const morvek_assets::game::BuildProfile& want) {
    EXPECT_EQ(got.main_exe.sha256, want.main_exe.sha256);
    // The pairs hold addresses, so the loop compares the originals without copying them. The three
    // files must share one type for the braced list to be deduced.
    for (auto [g, w] : {std::pair{&got.data_vol, &want.data_vol}, std::pair{&got.menu_exe, &want.menu_exe},
                        std::pair{&got.ending_exe, &want.ending_exe}}) {
        EXPECT_EQ(g->size, w->size);
        EXPECT_EQ(g->sha256, w->sha256);
    }
    // Guards the step below, which reads both optionals after testing just one. A failed ASSERT
    // leaves this helper, not the test that called it.
    ASSERT_EQ(got.trial_exe.has_value(), want.trial_exe.has_value());
    if (got.trial_exe) {
        EXPECT_EQ(got.trial_exe->sha256, want.trial_exe->sha256);
    }
}

// Takes one disc through the whole sequence for one user. Each run depends on what the earlier
// ones did or did not leave in the configuration folder.
TEST(ProfileCommand, TheMainKitPlaysAfterItsProfileIsSaved) {
    TempDir discs;
    const morvek_test::KitReplayFiles kit = morvek_test::write_kit_replay(discs.path());
    const Owner owner;

    // Before: refused, and the message ends with the command to type.
    const RunResult before = owner.run({"verify", kit.cue.string()});
    EXPECT_EQ(before.status, 1);
    EXPECT_TRUE(before.err.ends_with("\nmorvek-pc profile " + kit.cue.string() + " --save\n")) << before.err;

    // Printing only writes nothing.
    const RunResult shown = owner.run({"profile", kit.cue.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text.
    EXPECT_EQ(shown.out.rfind("Kelvash Dravel VKRM-662.07\n", 0), 0u) << shown.out;
    const auto want = main_profile(kit.profile_json);
    for (const std::string& digest :
         {*want.main_exe.sha256, *want.data_vol.sha256, *want.menu_exe.sha256, *want.ending_exe.sha256})
        EXPECT_NE(shown.out.find(digest), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("MORVEK/DATA.VOL  " + std::to_string(*want.data_vol.size) + " bytes"), std::string::npos);
    EXPECT_NE(shown.out.find("vouches for your own copy of the disc, not for the supported build"),
              std::string::npos);
    EXPECT_TRUE(shown.out.ends_with("\nTo play this disc, record its profile with: morvek-pc profile " +
                                    kit.cue.string() + " --save\n"))
        << shown.out;
    EXPECT_FALSE(fs::exists(owner.config / "supported-build.json"));

    const RunResult saved = owner.run({"profile", kit.cue.string(), "--save"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const fs::path file = owner.config / "supported-build.json";
    EXPECT_NE(saved.out.find("Saved " + file.string()), std::string::npos) << saved.out;
    // Reading the file back through the parser compares the values, whatever the layout of the
    // text.
    expect_same_files(main_profile(morvek_test::read_text(file)), want);

    // The same command as the first run, which ended with status 1 before the profile was saved.
    const RunResult verified = owner.run({"verify", kit.cue.string()});
    EXPECT_EQ(verified.status, 0) << verified.err;
    // Shown again, the disc is said to be accepted already, with nothing to record.
    const RunResult again = owner.run({"profile", kit.cue.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out.ends_with("\nPlay and verify already accept this disc.\n")) << again.out;
    EXPECT_EQ(verified.out.rfind("Verified Kelvash Dravel", 0), 0u) << verified.out;
    // A headless game on the disc, through the same profile.
    const RunResult replay = owner.run({"replay", kit.cue.string(), kit.inputs.string(), "--mission", "3"});
    EXPECT_EQ(replay.status, 0) << replay.err;
}

// The program's own digests come first: a profile of the user's does not
// replace them.
TEST(ProfileCommand, TheProgramsOwnProfileComesFirst) {
    const TempDir dir;
    const morvek_test::KitProgram kit(dir.path());
    morvek_assets::game::BuildProfile other;
    // Sixty-four hex digits is the length of a SHA-256 digest, so this is well formed but does not
    // match the kit's disc. If it replaced the program's own digest, the verify below would fail.
    other.main_exe.sha256 = std::string(64, 'a');
    ASSERT_TRUE(morvek_test::write_text(dir / "home" / "config" / "morvek-kelvash-dravel-pc" / "supported-build.json",
                                        other.json_text()));
    const RunResult r = kit.run({"verify", kit.cue()});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Both editions go into one file, so the second save has to add to what the first one wrote.
TEST(ProfileCommand, BothSecondGameEditionsAreKeptSideBySide) {
    TempDir discs;
    const morvek_test::Morvek2KitFiles japan = morvek_test::write_morvek2_kit(discs / "jp");
    const morvek_test::Morvek2Sandbox& eu = morvek_test::Morvek2Sandbox::europe();
    const auto europe = eu.game.write(discs / "eu", eu.files, morvek_test::SectorFormat::Mode2);
    const Owner owner;

    const RunResult refused = owner.run({"inspect-m2", japan.cue.string()});
    EXPECT_EQ(refused.status, 1);
    // This message carries the placeholder DISC, the form save_command gives when it has no path.
    EXPECT_NE(refused.err.find("record its profile with: morvek-pc profile DISC --save"), std::string::npos)
        << refused.err;

    const RunResult jp = owner.run({"profile", japan.cue.string(), "--save"});
    ASSERT_EQ(jp.status, 0) << jp.err;
    EXPECT_EQ(jp.out.rfind("Morvek 2 (Japan)\n", 0), 0u) << jp.out;
    const RunResult en = owner.run({"profile", europe.cue.string(), "--save"});
    ASSERT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out.rfind("Morvek 2 (Europe)\n", 0), 0u) << en.out;

    const auto saved = morvek2_profile(owner.config / "morvek2-supported-build.json");
    const auto want_japan = morvek_assets::morvek2::BuildProfile::parse(japan.profile_json, "kit").value().japan;
    const auto want_europe = eu.game.profile(eu.files).europe;
    // Japan was saved first, so this fails if saving Europe dropped or changed the earlier entry.
    EXPECT_EQ(saved.japan, want_japan);
    EXPECT_EQ(saved.europe.executable_digest, want_europe.executable_digest);
    EXPECT_EQ(saved.europe.module_digest, want_europe.module_digest);
    EXPECT_EQ(saved.europe.volume_identity, want_europe.volume_identity);

    const RunResult read = owner.run({"inspect-m2", japan.cue.string()});
    EXPECT_EQ(read.status, 0) << read.err;
    const RunResult again = owner.run({"profile", japan.cue.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out.ends_with("\nPlay and verify already accept this disc.\n")) << again.out;
}

// Even with --save, a disc that is not recognized must end with status 1, one exact message and
// nothing written.
TEST(ProfileCommand, DiscsOfAnotherKindAreRefused) {
    TempDir discs;
    struct Case {
        // Serves both as the label in a failure report and as the name of the case's folder.
        const char* name;
        morvek_test::BuiltIso iso;
        std::string message;
    };
    // The first disc has no known executable and the second has one filled with x, which fails the
    // header check. The third has the same filler, yet the message is about the product named in
    // SYSTEM.CNF.
    const Case cases[] = {
        {"neither game", morvek_test::IsoBuilder().add("README.TXT", "x").build_iso(),
         "Not a copy of Kelvash Dravel or Morvek 2: the disc has neither MORVEK/MAIN.EXE nor MORVEK2/GAME.EXE"},
        {"main executable without its header", morvek_test::IsoBuilder().add("MORVEK/MAIN.EXE", std::string(4096, 'x')).build_iso(),
         "Not a copy of Kelvash Dravel: MORVEK/MAIN.EXE: Invalid PS-X EXE header"},
        {"another product's boot file",
         morvek_test::IsoBuilder()
             .add("SYSTEM.CNF", "BOOT = cdrom:\\SLUS_000.01;1\r\n")
             .add("MORVEK2/GAME.EXE", std::string(4096, 'x'))
             .build_iso(),
         "Not a copy of Morvek 2: Morvek 2 requires Europe (VKEM-51736) or Japan (VKRM-93815)"},
    };
    const Owner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = discs / c.name;
        fs::create_directories(folder);
        const fs::path image = morvek_test::write_disc(folder, c.iso, morvek_test::SectorFormat::Iso).image;
        const RunResult r = owner.run({"profile", image.string(), "--save"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, image.string() + ": " + c.message + "\n");
        // Checks the folder rather than the file, so creating an empty configuration folder fails
        // too. All cases share one owner.
        EXPECT_FALSE(fs::exists(owner.config));
    }
}

TEST(ProfileCommand, TheCommandQuotesPathsAShellWouldSplit) {
    EXPECT_EQ(save_command(std::nullopt), "morvek-pc profile DISC --save");
    EXPECT_EQ(save_command(fs::path("/discs/dravel.cue")), "morvek-pc profile /discs/dravel.cue --save");
    // The space calls for single quotes, and a shell cannot have an apostrophe inside them. The
    // quote is therefore closed, an escaped apostrophe added and the quote reopened: it's becomes
    // it'\''s. The path in the line before needs none of this and stays bare.
    EXPECT_EQ(save_command(fs::path("/my discs/it's.cue")), "morvek-pc profile '/my discs/it'\\''s.cue' --save");
}

}  // namespace
}  // namespace morvek_pc::startup::profile
