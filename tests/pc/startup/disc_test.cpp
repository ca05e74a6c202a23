/*
 * Runs the program as a child process on small discs written to temporary folders, and checks its
 * exit status, both output streams and the files it leaves behind. Fixture holds the disc's
 * contents, ProfiledProgram is given the digests of those contents, and User provides the
 * environment of one person across several runs. The profile must be made from the same files that
 * are written, so a test that edits the game takes its files again first. A play run that accepts
 * its disc still ends with status 1, at the first missing stage file, and that message is how
 * these tests recognise success. Some tests call the profile functions or the command line entry
 * in this process instead.
 */
#include "pc/startup/disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "assets/sha256.h"
#include "pc/cli.h"
#include "pc/startup/supported_build.h"
#include "tests/support/box_log.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/guarded_fifo.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"

namespace morvek_pc::startup {
namespace {

namespace fs = std::filesystem;
using morvek_test::DravelDisc;
using morvek_test::ProfiledProgram;
using morvek_test::RunResult;
using morvek_test::SectorFormat;
using morvek_test::TempDir;
using morvek_assets::Bytes;

// A std::string copy, so the expected messages below can be joined with +.
const std::string kExplanationText(kExplanation);

// Past the disc choice, start-up builds the campaign, which finds no stage
// files on the plain test disc.
std::string no_stage(int stage) {
    // Takes a stage of one digit, since the 0 before it is fixed: 3 gives STAGE/ST03/TIM.TPD.
    return "Missing AFS asset K:/WORK/CDIMAGE/STAGE/ST0" + std::to_string(stage) + "/TIM.TPD\n";
}

// A user's world for one run of the program: a fresh HOME, the per-user
// files under it, no display, and a search path with a fake zenity when
// the test writes one.
struct User {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    TempDir home;
    // Nothing here creates this file or its folder, so finding the file after a run means that the
    // program wrote it.
    fs::path last_disc = home / "config" / "last-disc.json";
    fs::path bin = home / "bin";

    // The folder has to exist before zenity() can write its script there.
    User() { fs::create_directories(bin); }

    RunResult run(const fs::path& program, const std::vector<std::string>& args,
                  std::optional<std::string> cwd = std::nullopt) const {
        std::vector<std::string> argv = {program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The per-user paths all lie under home, so a run neither reads nor changes the files of
        // whoever runs the tests. DISPLAY has a value because the picker refuses to start zenity
        // without a display, while the dummy video driver keeps SDL from needing a real one. The
        // bin folder leads PATH, so a script written there is found before an installed zenity.
        morvek_test::RunOptions o;
        o.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"APPDATA", std::nullopt},
                 {"LOCALAPPDATA", std::nullopt},
                 {"MORVEK_LAST_DISC", last_disc.string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()},
                 {"SDL_VIDEODRIVER", "dummy"},
                 {"DISPLAY", ":97"},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"PATH", bin.string() + ":/usr/bin:/bin"}};
        o.cwd = cwd;
        return morvek_test::run(argv, o);
    }

    // zenity answering with a script body; it logs each start to `zenity.log`.
    void zenity(const std::string& body) const {
        // The log line comes before the body, so a start is recorded even when the body is just
        // "exit 1". Calling this again replaces the earlier script.
        const fs::path script = bin / "zenity";
        morvek_test::write_text(script, "#!/bin/sh\necho started >> '" + (home / "zenity.log").string() + "'\n" + body + "\n");
        // The script needs its execute permission, or it could not be started as a command.
        fs::permissions(script, fs::perms::owner_all);
    }
    // Tells only that some run has started zenity since the log was last removed. A test that
    // checks a second run deletes zenity.log first.
    bool zenity_started() const { return fs::exists(home / "zenity.log"); }
};

// Reads the file with Python's JSON parser, so the program's own reader is not the judge of what
// its writer produced. The value must be one string and not an object. It is written back without
// a newline, so the result can be compared to a path directly.
std::string python_json_string(const fs::path& file) {
    const RunResult r = morvek_test::run(
        {"python3", "-c", "import json,sys; v=json.load(open(sys.argv[1],encoding='utf-8')); "
                          "assert isinstance(v,str); sys.stdout.write(v)",
         file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

struct Fixture {
    DravelDisc game;
    // A copy taken when the fixture is made. Later edits to game do not reach it until files is
    // assigned again, as the inspect test does after changing stage 10.
    DravelDisc::Files files = game.files();
    TempDir discs;

    // The disc image with one byte of `file` changed.
    morvek_test::WrittenDisc changed(Bytes DravelDisc::Files::*file) const {
        // Works on a copy, so files still matches a profile made from it and only the written disc
        // differs. The exclusive or always changes the byte, whatever its value was, and at()
        // throws if the file is shorter than 2101 bytes.
        auto changed = files;
        (changed.*file).at(2100) ^= 1;
        return game.write(discs.path(), changed, SectorFormat::Iso);
    }
};

// Four layouts, each opened by its image and by its cue sheet, make eight runs against one
// profile. The digests cover the contents of the files, so the sector layout must make no
// difference.
TEST(VerifyCommand, EveryLayoutAndTheCueSheet) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    const std::string verified = std::string(kVerifiedLine) + "\n";
    for (auto format : {SectorFormat::Iso, SectorFormat::Mode1, SectorFormat::Mode2, SectorFormat::Mode2_2336}) {
        const std::string stem(morvek_assets::disc::name(format));
        SCOPED_TRACE(stem);
        // The layout's name is the stem of the file names, so the four discs lie side by side in
        // one folder.
        const auto written = f.game.write(f.discs.path(), f.files, format, stem);
        for (const fs::path& path : {written.image, written.cue}) {
            const RunResult r = user.run(program.path(), {"verify", path.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, verified);
            EXPECT_EQ(r.err, "");
        }
    }
    EXPECT_FALSE(fs::exists(user.last_disc));  // verify remembers nothing
}

TEST(VerifyCommand, AMissingDiscIsNamedOnce) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    // The first path is relative to the working folder given to run, the second absolute. Each
    // must come back just as it was typed, once, followed by the explanation of discs.
    for (const std::string& path : {std::string("GAME.cue"), (f.discs / "none.cue").string()}) {
        SCOPED_TRACE(path);
        const RunResult r = user.run(program.path(), {"verify", path}, f.discs.path().string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, path + ": No such file or directory\n\n" + kExplanationText + "\n");
    }
}

// A copy stopped early: the image is named with what to do, by whichever
// path reached it, and not taken for another game's disc.
TEST(VerifyCommand, AnImageCutShortSaysSoAndNamesTheImage) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    const auto written = f.game.write(f.discs.path(), f.files, SectorFormat::Mode2, "cut");
    const uint64_t whole = fs::file_size(written.image);
    // Integer division rounds down to whole 2352-byte sectors. An image of 1,000,000 bytes would
    // be halved to 500,000 and cut to 212 sectors, 498,624 bytes. The image thus ends between two
    // sectors, and only its length is wrong.
    fs::resize_file(written.image, whole / 2 / 2352 * 2352);
    const std::string said = written.image.string() + " looks cut short: ";
    const std::string advice = " ends past the end of the image. Copy the image again and check its size against "
                               "the disc's: it must hold the whole data track";
    for (const fs::path& path : {written.image, written.cue}) {
        SCOPED_TRACE(path.string());
        for (const char* command : {"verify", "inspect"}) {
            const RunResult r = user.run(program.path(), {command, path.string()});
            EXPECT_EQ(r.status, 1);
            // Opened directly, the image is named once. Opened through the cue sheet, the sheet's
            // path comes first and the image's path still follows, because the image is what has
            // to be copied again.
            const std::string named = path == written.image ? said : path.string() + ": " + said;
            EXPECT_EQ(r.err.rfind(named, 0), 0u) << r.err;
            EXPECT_NE(r.err.find(advice), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(VerifyCommand, OneChangedByteInEachFile) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    // The same digests that the program was given, kept here as values so that the expected
    // messages can quote them.
    const auto profile = DravelDisc::profile(f.files);
    User user;
    const std::string advice =
        ". Use an unmodified Kelvash Dravel VKRM-662.07 disc; put custom artwork in a replacement pack.";
    // The member pointer chooses which file is damaged, whose digest is computed and which ending
    // the message gets, so one loop serves all four files.
    const struct {
        Bytes DravelDisc::Files::*file;
        std::string message_start;
    } cases[] = {
        {&DravelDisc::Files::main, "Unsupported MAIN.EXE "},
        {&DravelDisc::Files::data_vol, "MORVEK/DATA.VOL: SHA-256 mismatch: "},
        {&DravelDisc::Files::menu, "MORVEK/MENU.EXE: SHA-256 mismatch: "},
        {&DravelDisc::Files::ending, "MORVEK/ENDING.EXE: SHA-256 mismatch: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message_start);
        // Starts from the intact files in each round, so exactly one file is wrong and the message
        // can only be about that one.
        auto changed = f.files;
        (changed.*c.file).at(2100) ^= 0x80;
        const auto written = f.game.write(f.discs.path(), changed, SectorFormat::Mode2, "changed");
        const RunResult r = user.run(program.path(), {"verify", written.cue.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The message quotes the digest of the damaged contents, which is computed here from the
        // bytes that went onto the disc.
        const std::string digest = morvek_assets::sha256::hex_digest(changed.*c.file);
        std::string message = c.message_start + digest;
        // One of these four lines applies in each round. MAIN.EXE is answered with the name of the
        // expected release alone; the other three quote the expected digest and add the advice
        // about replacement packs.
        if (c.file == &DravelDisc::Files::main) message += "; expected original VKRM-662.07";
        if (c.file == &DravelDisc::Files::data_vol) message += "; expected " + *profile.data_vol.sha256 + advice;
        if (c.file == &DravelDisc::Files::menu) message += "; expected " + *profile.menu_exe.sha256 + advice;
        if (c.file == &DravelDisc::Files::ending) message += "; expected " + *profile.ending_exe.sha256 + advice;
        EXPECT_EQ(r.err, written.cue.string() + ": " + message + "\n\n" + kExplanationText + "\n");
    }
}

TEST(InspectCommand, StagesFormatAndAssetSize) {
    Fixture f;
    // The listing shows only the last part of the folder path, here A_VERY_LONG_FOLDER. It is
    // wider than its column and must push the title along and not be cut.
    f.game.stages[10].folder_path = "DATA/A_VERY_LONG_FOLDER";
    // Leading, trailing and repeated white space, the tab included, is reduced to single spaces in
    // the listing.
    f.game.stages[10].title = "  The  Very\tLong Name Of A  Mission ";
    // The largest and smallest 32-bit values must print in full. The smallest is written as a
    // subtraction because 2147483648 does not fit a 32-bit int, so negating that literal would
    // give a wider type.
    f.game.stages[10].focus = {-1, 2147483647, -2147483647 - 1};
    f.game.add_asset("SYSTEM/FONT.BIN", Bytes(12345, 1));
    // Taken again after the edits and before the profile is made; otherwise the disc would hold
    // the old stage and lack the font.
    f.files = f.game.files();
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    const auto written = f.game.write(f.discs.path(), f.files, SectorFormat::Mode2_2336);
    // The asset was added as SYSTEM/FONT.BIN and is asked for in lower case. It must be found all
    // the same, and the last line of output repeats the name as it was typed.
    const RunResult r = user.run(program.path(), {"inspect", written.cue.string(), "system/font.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Morvek: Kelvash Dravel (VKRM-662.07), Mode2_2336\n"
              "MAIN.EXE verified; 12 archived assets\n"
              " 0  ST00         Training                 start [0, 0, 3000]\n"
              " 1  ST01         Mission 1                start [1000, -250, 2990]\n"
              " 2  ST02         Mission 2                start [2000, -500, 2980]\n"
              " 3  ST03         Mission 3                start [3000, -750, 2970]\n"
              " 4  ST04         Mission 4                start [4000, -1000, 2960]\n"
              " 5  ST05         Mission 5                start [5000, -1250, 2950]\n"
              " 6  ST06         Mission 6                start [6000, -1500, 2940]\n"
              " 7  ST07         Mission 7                start [7000, -1750, 2930]\n"
              " 8  ST08         Mission 8                start [8000, -2000, 2920]\n"
              " 9  ST09         Mission 9                start [9000, -2250, 2910]\n"
              "10  A_VERY_LONG_FOLDER The Very Long Name Of A Mission start [-1, 2147483647, -2147483648]\n"
              "system/font.bin: 12345 bytes\n");
}

TEST(InspectCommand, DoesNotVerifyTheOtherFiles) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    // The menu file no longer matches the profile, which verify would refuse. Here the header is
    // still printed, and the status of 1 comes from the asset that does not exist.
    const auto written = f.changed(&DravelDisc::Files::menu);
    User user;
    const RunResult r = user.run(program.path(), {"inspect", written.image.string(), "STAGE/ST01/NONE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Morvek: Kelvash Dravel (VKRM-662.07), Iso\n", 0), 0u);
    EXPECT_EQ(r.err,
              "No asset is named STAGE/ST01/NONE. Name a file of the data volume by its path, as "
              "STAGE/ST03/MAP.MAD for a file in the folder of stage 3 listed above.\n");
    // A folder's name alone is no asset; it gets the same answer as an unknown path.
    const RunResult folder = user.run(program.path(), {"inspect", written.image.string(), "ST03"});
    EXPECT_EQ(folder.err.rfind("No asset is named ST03. ", 0), 0u) << folder.err;

    // The byte FF cannot occur in UTF-8, so this name is refused as a path and is not reported as
    // an asset that was not found.
    const RunResult bad = user.run(program.path(), {"inspect", written.image.string(), std::string("A\xFF")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Invalid asset path\n");
}

TEST(ShippedProfile, RefusesEveryDiscWithTheConfigurationMessage) {
    Fixture f;
    const auto written = f.game.write(f.discs.path(), f.files, SectorFormat::Mode2);
    // These runs use the program as built, with the profile in the data folder beside it, and not
    // a ProfiledProgram.
    const fs::path profile = morvek_test::program().parent_path() / "data" / "supported-build.json";
    // Said once, naming the file and what it must hold; not the disc's
    // fault, so no explanation of discs and no picker.
    morvek_assets::game::BuildProfile shipped;
    // Only the origin is filled in. The digests stay absent, as in the shipped file, and the
    // message needs the path to name that file.
    shipped.origin = profile.string();
    // It ends with the command that records the disc named, or DISC when
    // none is.
    const auto message = [&](const std::optional<fs::path>& disc) { return unconfigured_message(shipped, disc) + "\n"; };
    // The added newline is the one that the program prints after its message, so the result can be
    // compared to the whole of standard error.
    EXPECT_EQ(message(std::nullopt).rfind("Supported-build digests are not configured: " + profile.string() + "\n", 0),
              0u);
    EXPECT_TRUE(message(std::nullopt).ends_with("\nmorvek-pc profile DISC --save\n")) << message(std::nullopt);
    EXPECT_TRUE(message(written.cue).ends_with("\nmorvek-pc profile " + written.cue.string() + " --save\n"));
    User user;
    // This picker would answer with a readable disc. The checks that it was not started therefore
    // show that play stops at the missing digests before it asks for anything.
    user.zenity("printf '%s\\n' '" + written.cue.string() + "'");

    const RunResult v = user.run(morvek_test::program(), {"verify", written.cue.string()});
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.err, message(written.cue));

    const RunResult i = user.run(morvek_test::program(), {"inspect", written.image.string()});
    EXPECT_EQ(i.status, 1);
    // The refusal comes before the header and the stage list, so standard output stays empty.
    EXPECT_EQ(i.out, "");
    EXPECT_EQ(i.err, message(written.image));

    const RunResult p = user.run(morvek_test::program(), {"play"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, message(std::nullopt));
    EXPECT_FALSE(user.zenity_started());
    const RunResult given = user.run(morvek_test::program(), {"play", written.cue.string()});
    EXPECT_EQ(given.status, 1);
    EXPECT_EQ(given.err, message(written.cue));
    EXPECT_FALSE(user.zenity_started());
    // A plain launch, as from a desktop, refuses alike: its box, then status 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {written.cue.string()}}) {
        const RunResult plain = user.run(morvek_test::program(), args);
        EXPECT_EQ(plain.status, 1);
        // The message follows the arguments: without a disc it ends with the DISC placeholder,
        // with one it ends with that path.
        EXPECT_EQ(plain.err, message(args.empty() ? std::nullopt : std::optional<fs::path>(written.cue)));
    }
    EXPECT_FALSE(user.zenity_started());

    // Checks before the digest still speak first.
    TempDir empty;
    // A readable image that lacks the game's main program. The missing file is reported, and not
    // the missing digests, because the file has to be found before its digest can matter.
    morvek_test::write_disc(empty.path(), morvek_test::IsoBuilder().add("README.TXT", "x").build_iso(),
                            SectorFormat::Iso);
    const RunResult m = user.run(morvek_test::program(), {"inspect", (empty / "disc.iso").string()});
    EXPECT_EQ(m.err, (empty / "disc.iso").string() + ": Missing disc file MORVEK/MAIN.EXE\n");
}

// The second game's profile is read from the same data folder, and ships
// with every value absent.
TEST(ShippedProfile, Morvek2ProfileBesideTheProgram) {
    // No profile of the user's stands in.
    const morvek_test::TempDir none;
    // Names a file that does not exist, so a profile recorded by whoever runs the tests cannot
    // fill in the values expected to be absent.
    const morvek_test::ScopedEnv env({{"MORVEK_M2_PROFILE", (none / "absent.json").string()}});
    const auto profile = morvek2_supported_build();
    ASSERT_TRUE(profile.ok()) << profile.error();
    // A default Proof has no values, so equality shows that the shipped file holds none for either
    // region.
    EXPECT_EQ(profile->europe, morvek_assets::morvek2::Proof{});
    EXPECT_EQ(profile->japan, morvek_assets::morvek2::Proof{});
    const fs::path file = data_folder().value() / "morvek2-supported-build.json";
    // Without a profile of the user's either, the message says how to
    // record one.
    EXPECT_EQ(profile->not_configured().message,
              "Morvek 2 supported-build digests are not configured: " + file.string() + "; MORVEK_M2_PROFILE names " +
                  (none / "absent.json").string() +
                  ", which does not exist; to play your own copy, record its profile with: morvek-pc profile DISC "
                  "--save");
}

// A profile variable naming no file stands in for nothing, and the message
// names the file it named beside the program's own.
TEST(ShippedProfile, AVariableNamingNoFileIsNamedInTheMessage) {
    const TempDir none;
    const fs::path missing = none / "mine.json";
    const fs::path data = data_folder().value();
    // Functions and not strings, because the profile must be looked up after the loop has set the
    // variable for its case. Calling them while the table is built would read the environment too
    // early.
    const auto main_message = [] { return supported_build().value().not_configured().message; };
    const auto second_message = [] { return morvek2_supported_build().value().not_configured().message; };
    const struct {
        const char* variable;
        std::optional<fs::path> value;
        std::function<std::string()> message;
        std::string expected;
    } cases[] = {
        {"MORVEK_PROFILE", missing, main_message,
         "Supported-build digests are not configured: " + (data / "supported-build.json").string() +
             "; MORVEK_PROFILE names " + missing.string() + ", which does not exist"},
        {"MORVEK_PROFILE", std::nullopt, main_message,
         "Supported-build digests are not configured: " + (data / "supported-build.json").string()},
        {"MORVEK_M2_PROFILE", missing, second_message,
         "Morvek 2 supported-build digests are not configured: " + (data / "morvek2-supported-build.json").string() +
             "; MORVEK_M2_PROFILE names " + missing.string() +
             ", which does not exist; to play your own copy, record its profile with: morvek-pc profile DISC --save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        // Unset, the per-user folder is an empty one.
        const morvek_test::ScopedEnv env({{c.variable, c.value ? std::optional(c.value->string()) : std::nullopt},
                                          {"XDG_CONFIG_HOME", none.path().string()}});
        // Has to run while env is in scope, since the variables hold their test values only until
        // the end of this round.
        EXPECT_EQ(c.message(), c.expected);
    }
}

// The first run's box on a real X server of 1280 × 800: SDL's box does not
// wrap, so the text is wrapped for it and the window fits the screen. A
// screenshot of it is written for a person to look at.
TEST(PlayCommand, FirstRunBoxFitsTheScreen) {
    for (const char* tool : {"Xvfb", "xwininfo", "ffmpeg"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    const fs::path png = morvek_test::output_dir() / "first_run_message_box.png";
    fs::create_directories(png.parent_path());
    // A picture left by an earlier run would satisfy the last check even if no screenshot was
    // taken this time.
    fs::remove(png);
    // Polls the window tree up to 400 times with 0.05 seconds between, about 20 seconds of
    // waiting, until a title contains the expected words. The pattern keeps the size and the
    // second pair of offsets, which xwininfo gives relative to the screen; the first pair is
    // relative to the parent window. One more second lets the box be drawn before the picture is
    // taken. The program is then killed, since nobody will answer the box, and the four numbers or
    // the word none are printed.
    const std::string script =
        "import os, re, subprocess, sys, time\n"
        "p = subprocess.Popen([sys.argv[1], 'play'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
        "found = None\n"
        "for _ in range(400):\n"
        "    tree = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True, text=True).stdout\n"
        "    lines = [l for l in tree.splitlines() if 'game disc required' in l]\n"
        "    if lines:\n"
        "        found = re.search(r'(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+([+-]-?\\d+)([+-]-?\\d+)', lines[0])\n"
        "        break\n"
        "    time.sleep(0.05)\n"
        "if found:\n"
        "    time.sleep(1)\n"
        "    subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1280x800',\n"
        "                    '-i', os.environ['DISPLAY'], '-frames:v', '1', sys.argv[2]])\n"
        "p.kill()\n"
        "p.wait()\n"
        "print(' '.join(found.groups()) if found else 'none')\n";
    // User::run would choose the dummy video driver and a display that is not there. This
    // environment keeps the private folders but leaves the driver unset, and DISPLAY is left to
    // the Xvfb wrapper, so that SDL opens a real window.
    morvek_test::RunOptions o;
    o.env = {{"HOME", user.home.path().string()},
             {"XDG_CONFIG_HOME", (user.home / "config").string()},
             {"XDG_DATA_HOME", (user.home / "data").string()},
             {"MORVEK_LAST_DISC", user.last_disc.string()},
             {"SDL_VIDEODRIVER", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"PATH", user.bin.string() + ":/usr/bin:/bin"}};
    const RunResult r = morvek_test::run(morvek_test::under_xvfb({"python3", "-c", script,
                                          program.path().string(), png.string()}),
                                         o);
    ASSERT_EQ(r.status, 0) << r.err;
    int width = 0, height = 0, x = 0, y = 0;
    // If no window appeared the script printed none, which yields no numbers, and the test stops
    // here with that output shown.
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %d %d %d", &width, &height, &x, &y), 4) << r.out;
    EXPECT_GE(x, 0);
    // Position and size are checked together: a box 700 wide at x 600 would reach 1300 and fail,
    // although its width alone fits.
    EXPECT_LE(x + width, 1280);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + height, 800);
    EXPECT_TRUE(fs::exists(png));
}

TEST(PlayCommand, PickedDiscIsRememberedAndReused) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    const auto written = f.game.write(f.discs.path(), f.files, SectorFormat::Mode2);
    User user;
    user.zenity("printf '%s\\n' '" + written.cue.string() + "'");

    const RunResult first = user.run(program.path(), {"play"});
    EXPECT_EQ(first.status, 1);
    EXPECT_TRUE(user.zenity_started());
    // The order matters: the explanation comes first, as no disc was known, then the hint for the
    // command line, then the missing stage that shows the picked disc was accepted.
    EXPECT_EQ(first.err, kExplanationText + "\n\nCommand line: morvek-pc play '/path/to/game.cue'\n" + no_stage(1));
    EXPECT_EQ(python_json_string(user.last_disc), written.cue.string());

    // Clears the record of the first start; without this the check after the second run would see
    // the old log.
    fs::remove(user.home / "zenity.log");
    // The picker could still answer, so its silence shows that the remembered path was used. The
    // explanation is gone from standard error, and the reused disc is named on standard output.
    const RunResult second = user.run(program.path(), {"play", "--quick", "--difficulty", "hard"});
    EXPECT_EQ(second.status, 1);
    EXPECT_FALSE(user.zenity_started());
    EXPECT_EQ(second.out, "Using previous disc: " + written.cue.string() + "\n");
    EXPECT_EQ(second.err, no_stage(1));
}

TEST(PlayCommand, RelativeDiscIsRememberedAbsolute) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    f.game.write(f.discs.path(), f.files, SectorFormat::Iso, "game");
    User user;
    // The disc is named relative to the working folder, but the saved path must be absolute, or a
    // later run from another folder would not find it. Mission 3 also appears in the missing
    // stage, which shows that the option reached the campaign.
    const RunResult r = user.run(program.path(), {"play", "game.cue", "--mission", "3"}, f.discs.path().string());
    EXPECT_EQ(r.err, no_stage(3));
    EXPECT_EQ(python_json_string(user.last_disc), (f.discs / "game.cue").string());
}

TEST(PlayCommand, PathThatCannotBeSavedIsOnlyANote) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    const auto written = f.game.write(f.discs.path(), f.files, SectorFormat::Iso);
    User user;
    // last-disc.json would go into a folder that is a file.
    morvek_test::write_text(user.last_disc.parent_path(), "not a folder");
    const RunResult r = user.run(program.path(), {"play", written.image.string()});
    EXPECT_EQ(r.status, 1);
    // The disc itself is good, so start-up continues past this note to the missing stage.
    const std::string note = "Game disc opened, but its path could not be saved: ";
    EXPECT_EQ(r.err.rfind(note, 0), 0u) << r.err;
    const std::string window = "\n" + no_stage(1);
    // Strictly greater, so some reason must stand between the two known parts. It also keeps the
    // subtraction in the next line from wrapping below zero.
    ASSERT_GT(r.err.size(), note.size() + window.size());
    EXPECT_EQ(r.err.substr(r.err.size() - window.size()), window);
    // The settings file would be in that folder too: start-up goes on with defaults.
    EXPECT_NE(r.err.find("\nSettings: "), std::string::npos) << r.err;
    // Exactly three lines: the note about the path, the one about the settings and the missing
    // stage.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3);
}

// A disc the configured digests refuse ends a plain launch with status 1,
// after its message, and asks for no other disc.
TEST(PlayCommand, RefusedDiscExitsWithStatusOne) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    // The digests are configured but MAIN.EXE differs by one byte, so this is a refusal of the
    // disc and not of the configuration.
    const auto written = f.changed(&DravelDisc::Files::main);
    User user;
    // The script is there only so that a start would leave its log; the test expects none.
    user.zenity("exit 1");
    const RunResult r = user.run(program.path(), {written.cue.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(written.cue.string() + ": Unsupported MAIN.EXE ", 0), 0u) << r.err;
    EXPECT_FALSE(user.zenity_started());
}

TEST(PlayCommand, CancelledPickerExitsQuietly) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    user.zenity("exit 1");
    const RunResult r = user.run(program.path(), {});
    // Closing the picker is a choice and not a failure, so the status is 0 and no path is
    // remembered.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(user.zenity_started());
    EXPECT_FALSE(fs::exists(user.last_disc));
}

TEST(PlayCommand, BadOptionsEndBeforeAnyDisc) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    user.zenity("exit 1");
    // None of the discs named here exists. In the first row the complaint is still about the
    // option without a value, so the options are checked before the disc is opened. Both spellings
    // of --mission give the same message, and a flag such as --quick refuses a value.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"play", "game.cue", "--mission"}, "Launch options require a value\n"},
        {{"play", "--record", "a", "--record", "b"}, "Play accepts one --record DIRECTORY\n"},
        {{"play", "--mission", "11"}, "Mission must be 1–10 or training\n"},
        {{"play", "--mission=11"}, "Mission must be 1–10 or training\n"},
        {{"play", "--quick=1"}, "--quick takes no value\n"},
        {{"play", "--morvek2", "m2.cue"}, "m2.cue: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult r = user.run(program.path(), c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(user.zenity_started());
}

// A second-game disc on the command line is connected and remembered before
// the main game's disc is looked for.
TEST(PlayCommand, ASecondGameDiscIsRememberedBeforeTheMainDisc) {
    Fixture f;
    User user;
    user.zenity("exit 1");
    // Written below the user's home, which is removed with it.
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(user.home / "kit");
    // The second argument gives the program the digests of the second game's disc; with the first
    // alone that disc could not be recognised.
    ProfiledProgram program(DravelDisc::profile_json(f.files), kit.profile_json);
    const RunResult r = user.run(program.path(), {"play", "--morvek2", kit.cue.string()});
    EXPECT_EQ(r.status, 0) << r.err;  // the main disc's picker cancelled: a quiet exit
    // Searches the whole home by file name, so the test does not depend on which per-user folder
    // holds the registry.
    std::optional<fs::path> registry;
    for (const auto& e : fs::recursive_directory_iterator(user.home.path()))
        if (e.path().filename() == "morvek2-disc.json") registry = e.path();
    ASSERT_TRUE(registry) << r.err;
    const std::string text = morvek_test::read_text(*registry);
    // The saved path has its symbolic links resolved. Resolving the expected one as well keeps the
    // comparison true when the temporary folder is itself reached through a link.
    const std::string canonical = fs::canonical(kit.cue).string();
    EXPECT_NE(text.find("\"selected\":\"" + canonical + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Japan"), std::string::npos) << text;
}

// A FIFO named as a disc, given or remembered in last-disc.json, is refused
// by name before it is opened: an open without a writer would never return.
TEST(PlayCommand, AFifoIsNoDiscWhereverItIsNamed) {
    Fixture f;
    ProfiledProgram program(DravelDisc::profile_json(f.files));
    User user;
    user.zenity("exit 1");
    const morvek_test::GuardedFifo fifo(user.home / "fifo.cue");
    // All three cases share this text. Only what stands before it differs: nothing for a path
    // given on the command line, a note about the previous disc for a remembered one.
    const std::string refused = fifo.path().string() + " is not a file or folder";
    // The remembered disc is stored as one JSON string, so the path is put in quotes. It must be
    // in place before the last case, which names no disc of its own.
    ASSERT_TRUE(morvek_test::write_text(user.last_disc, "\"" + fifo.path().string() + "\""));
    // A FIFO given as an argument is an error, status 1. A remembered one only leads back to the
    // picker, and since that is cancelled here the run ends with status 0.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of standard error
    } cases[] = {
        {{"inspect", fifo.path().string()}, 1, refused + "\n"},
        {{"play-m2-jp", fifo.path().string()}, 1, refused + "\n"},
        {{"play"}, 0, "Previous disc could not be opened; choose it again: " + refused + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const RunResult r = user.run(program.path(), c.args);
        // A program stuck in opening the FIFO would run into the time limit; this reports that
        // case by itself, before the status is compared.
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Compares only the start, because play goes on to print more after the note.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
    EXPECT_FALSE(fifo.opened());
}

TEST(PlayCommand, TerminalFailureIsPrintedWithoutABox) {
    TempDir dir;
    // This test calls the command line entry in its own process, so the variable is set here and
    // not in a child's environment. It keeps the user's real last disc out of the test.
    setenv("MORVEK_LAST_DISC", (dir / "last-disc.json").c_str(), 1);
    morvek_test::BoxLog log;
    cli::Handlers handlers = cli::default_handlers();
    // Only the dialogs are replaced, by a log that records each box; the other handlers are the
    // program's own. The log must outlive the calls, as handlers keeps just a pointer to it.
    handlers.dialogs = &log;
    const std::string missing = (dir / "x.iso").string();
    // Returns the exit status with all that the call wrote to standard error, so the two ways of
    // starting can be compared.
    auto main_with = [&](std::vector<std::string> args) {
        testing::internal::CaptureStderr();
        const int status = cli::main_with(args, handlers);
        return std::pair(status, testing::internal::GetCapturedStderr());
    };
    // The word play marks a start from a terminal, where the printed message is enough and a box
    // would only be in the way.
    const auto [terminal, terminal_err] = main_with({"play", missing});
    EXPECT_EQ(terminal, 1);
    EXPECT_NE(terminal_err.find(missing + ": "), std::string::npos);
    EXPECT_TRUE(log.boxes.empty());

    // The same missing disc without a command counts as a start from a desktop, where printed text
    // may go unseen, so a box must appear as well.
    const auto [graphical, graphical_err] = main_with({missing});
    EXPECT_EQ(graphical, 1);
    ASSERT_EQ(log.boxes.size(), 1u);
    // The box carries the title and the same message as standard error, less the newline that ends
    // the printed form.
    EXPECT_EQ(log.boxes[0], std::string(kErrorTitle) + ": " + graphical_err.substr(0, graphical_err.size() - 1));
}

}  // namespace
}  // namespace morvek_pc::startup
