// play-m2-jp and render-m2-jp: their options, checked before any disc is
// read, and the built program on the second game's kit.
#include "pc/morvek2/command.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2 {
namespace {

namespace fs = std::filesystem;

// The disc named here does not exist: every case must fail on its options.
TEST(Morvek2NativeCommand, OptionErrorsComeBeforeTheDisc) {
    // The messages are compared whole, so these texts must match the program's byte for byte, the
    // dashes in the ranges included.
    const std::string menu = "Use --menu with play-m2-jp, without --sequence or --loadout";
    const std::string dravel =
        "Use --dravel CUE with --stage 0–10, --hero 0–2 and --layout 1–3, without --menu or --sequence";
    // Raised by the presence of such an option and not by its value: --water-depth 0 without
    // --dravel is refused too.
    const std::string stage = "--stage, --hero, --layout and --water-depth require --dravel CUE";
    // Several cases sit one past a limit: stage 11, hero 3, item 21, a count of 256, ticks of
    // 2^32, and buttons 10000, which is read as hexadecimal and needs 17 bits. The byte ff and a
    // lone c3 are not valid UTF-8, one as a value and one inside a name. The water depth of 40000
    // stands before --dravel, so its own range error must win over the message that --dravel is
    // required.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"render-m2-jp", "none.cue", "out.png", "--menu"}, menu},
        {{"play-m2-jp", "none.cue", "--menu", "--sequence", "3"}, menu},
        {{"play-m2-jp", "none.cue", "--loadout", "1:1", "--menu"}, menu},
        {{"play-m2-jp", "none.cue", "--stage", "3"}, stage},
        {{"play-m2-jp", "none.cue", "--water-depth", "0"}, stage},
        {{"render-m2-jp", "none.cue", "out.png", "--hero", "1"}, stage},
        {{"play-m2-jp", "none.cue", "--dravel", "m1.cue", "--stage", "11"}, dravel},
        {{"play-m2-jp", "none.cue", "--dravel", "m1.cue", "--hero", "3"}, dravel},
        {{"play-m2-jp", "none.cue", "--dravel", "m1.cue", "--layout", "0"}, dravel},
        {{"play-m2-jp", "none.cue", "--dravel", "m1.cue", "--sequence", "9"}, dravel},
        {{"play-m2-jp", "none.cue", "--dravel", "m1.cue", "--menu"}, dravel},
        {{"play-m2-jp", "none.cue", "--loadout", "21:1"}, "Native JP inventory item must be 0–20"},
        {{"play-m2-jp", "none.cue", "--loadout", "4"}, "Use --loadout ITEM:COUNT,ITEM:COUNT"},
        {{"play-m2-jp", "none.cue", "--loadout", "4:1,5"}, "Use --loadout ITEM:COUNT,ITEM:COUNT"},
        {{"play-m2-jp", "none.cue", "--loadout", "4:256"}, "number too large to fit in target type"},
        {{"play-m2-jp", "none.cue", "--frobnicate", "1"}, "Unknown native JP option --frobnicate"},
        {{"play-m2-jp", "none.cue", "--seed"}, "Native JP options require a value"},
        {{"play-m2-jp", "none.cue", "--seed", "4", "--ticks"}, "Native JP options require a value"},
        {{"play-m2-jp", "none.cue", "--seed", "\xff"}, "Invalid native JP option"},
        {{"play-m2-jp", "none.cue", "--se\xc3", "1"}, "Invalid native JP option"},
        {{"play-m2-jp", "none.cue", "--seed", "-1"}, "invalid digit found in string"},
        {{"play-m2-jp", "none.cue", "--seed", ""}, "cannot parse integer from empty string"},
        {{"play-m2-jp", "none.cue", "--ticks", "4294967296"}, "number too large to fit in target type"},
        {{"play-m2-jp", "none.cue", "--water-depth", "40000", "--dravel", "m1.cue"},
         "number too large to fit in target type"},
        {{"render-m2-jp", "none.cue", "out.png", "--buttons", "0x"}, "cannot parse integer from empty string"},
        {{"render-m2-jp", "none.cue", "out.png", "--buttons", "0x1G"}, "invalid digit found in string"},
        {{"render-m2-jp", "none.cue", "out.png", "--buttons", "10000"}, "number too large to fit in target type"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Status status = native_command(args);
        // native_command runs the whole command in this process. An error about the missing disc
        // in place of the expected text would show that the options were checked too late.
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), message);
    }
}

// Calls the parser alone, so the file names here need not exist. A repeated plain option keeps its
// last value, while repeated loadouts add up.
TEST(Morvek2NativeCommand, OptionsTakeTheirDefaultsAndTheirValues) {
    const NativeOptions none = native_options({"play-m2-jp", "d.cue"}).value();
    // With no options given, these are the values a plain start plays with; a changed default has
    // to be changed here as well.
    EXPECT_EQ(none.hero, 0u);
    EXPECT_EQ(none.seed, 1u);
    EXPECT_EQ(none.stage, 0u);
    EXPECT_EQ(none.ticks, 30u);
    EXPECT_EQ(none.layout, 1u);
    EXPECT_EQ(none.buttons, 0u);
    EXPECT_EQ(none.sequence, 9u);
    EXPECT_EQ(none.water_depth, 4000);
    EXPECT_FALSE(none.menu);
    EXPECT_FALSE(none.dravel);
    EXPECT_TRUE(none.loadout.empty());

    const NativeOptions set =
        native_options({"render-m2-jp", "d.cue", "o.png", "--buttons", "0x0x1F", "--seed", "4", "--seed", "7",
                        "--loadout", "4:20,0:3", "--loadout", "20:2", "--ticks", "0", "--sequence", "28"})
            .value();
    // The doubled prefix is taken off as a whole, so 0x0x1F reads as 1F.
    EXPECT_EQ(set.buttons, 0x001F);
    EXPECT_EQ(set.seed, 7u);  // the later pair
    EXPECT_EQ(set.ticks, 0u);
    EXPECT_EQ(set.sequence, 28u);
    // The pairs keep the order in which they were given, across both options: item 0 stays after
    // item 4 and is not sorted to the front.
    const std::vector<std::pair<uint64_t, uint8_t>> loadout = {{4, 20}, {0, 3}, {20, 2}};
    EXPECT_EQ(set.loadout, loadout);
    // Buttons are hexadecimal without a prefix too, and upper and lower case may mix.
    EXPECT_EQ(native_options({"play-m2-jp", "d.cue", "--buttons", "aBc"}).value().buttons, 0x0ABC);

    // --menu wherever it stands after the disc; the rest still pairs up.
    const NativeOptions menu = native_options({"play-m2-jp", "d.cue", "--seed", "--menu", "5", "--menu"}).value();
    EXPECT_TRUE(menu.menu);
    // Both --menu words are taken out before the pairs are formed, so what remains is --seed 5,
    // although --menu stood between the name and its value.
    EXPECT_EQ(menu.seed, 5u);

    // The highest accepted stage, hero and layout together; one more of each is refused in the
    // test above. The depth shows that a value may begin with a dash without being taken for an
    // option's name.
    const NativeOptions stage = native_options({"play-m2-jp", "d.cue", "--dravel", "m1.cue", "--stage", "10",
                                                "--hero", "2", "--layout", "3", "--water-depth", "-10"})
                                    .value();
    EXPECT_EQ(stage.dravel, fs::path("m1.cue"));
    EXPECT_EQ(stage.stage, 10u);
    EXPECT_EQ(stage.hero, 2u);
    EXPECT_EQ(stage.layout, 3u);
    EXPECT_EQ(stage.water_depth, -10);
}

// ---- The built program on the kit ------------------------------------------

std::map<std::string, std::optional<std::string>> program_env(const morvek_test::TempDir& home) {
    // Home, configuration, data and cache lie in the temporary folder, so a run neither reads nor
    // changes the files of the user who starts the tests. Leak detection is switched off for
    // builds with the address sanitizer, whose leak report would otherwise change the exit status
    // the tests check.
    return {{"ASAN_OPTIONS", "detect_leaks=0"},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"MORVEK_SETTINGS", std::nullopt},
            {"MORVEK_DISC_CACHE", (home / "cache").string()}};
}

// The built program with the kit in a fresh home.
struct KitProgram {
    // The order of these members is needed: the kit is written into home, the program takes the
    // kit's profile, and the options take their paths from home. Each initialiser uses members
    // declared above it.
    morvek_test::TempDir home;
    morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program{morvek_test::source_profile_json(), kit.profile_json};
    // The limit is for one run of the program, in seconds.
    morvek_test::RunOptions o{.env = program_env(home), .timeout_seconds = 240};
};

TEST(Morvek2NativeCommand, RefusesASequencePastTheKitsCampaign) {
    KitProgram k;
    // The names refer to k's own members, in the order of their declaration, so reordering
    // KitProgram would silently change what they stand for wherever the types still fit.
    auto& [home, kit, program, o] = k;
    const morvek_test::RunResult past = morvek_test::run(
        {program.path().string(), "render-m2-jp", kit.cue.string(), (home / "past.png").string(), "--sequence",
         "259"},
        o);
    EXPECT_EQ(past.status, 1) << past.err;
    // The text is looked for anywhere in the error output, and the status must be 1, so a crash
    // does not pass for a refusal.
    EXPECT_NE(past.err.find("Missing Morvek 2 sequence"), std::string::npos) << past.err;
    // The refusal must come before the picture is created, so no empty or half-written file is
    // left behind.
    EXPECT_FALSE(fs::exists(home / "past.png"));
}

// A main-game stage plays on the second game's host map: a disc without it
// names the map it lacks instead of blaming the map's empty record.
TEST(Morvek2NativeCommand, NamesTheHostMapTheDiscLacks) {
    // Set up by hand and not through KitProgram, because this program needs the profiles of two
    // discs: the main game's from the replay kit and the second game's from its own.
    morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    const morvek_test::KitReplayFiles main = morvek_test::write_kit_replay(home / "main");
    const morvek_test::ProfiledProgram program{main.profile_json, kit.profile_json};
    const morvek_test::RunOptions o{.env = program_env(home), .timeout_seconds = 240};
    const morvek_test::RunResult r =
        morvek_test::run({program.path().string(), "render-m2-jp", kit.cue.string(), (home / "stage.png").string(),
                          "--dravel", main.cue.string(), "--stage", "3"},
                         o);
    EXPECT_EQ(r.status, 1) << r.err;
    // Compares the complete error output, so a second message or a warning would fail it too. Each
    // doubled backslash in the literal is a single one in the text.
    EXPECT_EQ(r.err, "Missing Morvek 2 map o:\\cdimage\\game\\stage\\map8\n");
    EXPECT_FALSE(fs::exists(home / "stage.png"));
}

// replay-m2 on the kit's first area: forward held until the area's goal
// is reached prints a row per actor and update, ends at the outcome, and
// prints the same bytes again.
TEST(Morvek2NativeCommand, ReplaysTheKitsWalkToItsGoalTheSameTwice) {
    // Both runs share one home, so the second starts with whatever the first left in the cache and
    // must still print the same bytes.
    KitProgram k;
    auto& [home, kit, program, o] = k;
    const fs::path input = home / "walk.txt";
    // After the remark, each line holds a number of updates and the buttons held during them in
    // hexadecimal: 600 updates with 0010 down, then 10 with none.
    morvek_test::write_text(input, "# forward, then standing\n600 0010\n10 0\n");
    std::vector<std::string> outputs;
    for (int run = 0; run < 2; ++run) {
        const morvek_test::RunResult r = morvek_test::run(
            {program.path().string(), "replay-m2", kit.cue.string(), input.string(), "--sequence", "9"}, o);
        // Stops at the first failed run, so the comparison below always has two complete outputs.
        ASSERT_EQ(r.status, 0) << r.err;
        outputs.push_back(r.out);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    const std::string& out = outputs[0];
    // The header fixes the order of the columns that the checks below rely on: the update comes
    // first and the outcome last.
    ASSERT_TRUE(out.starts_with("tick,actor,kind,x,y,z,health,action,state,phase,outcome\n")) << out.substr(0, 200);
    // The first update: the hero (slot 0 alone) standing at the start.
    EXPECT_NE(out.find("\n1,0,0,0,"), std::string::npos) << out.substr(0, 300);
    // The last row: the area finished on reaching its goal, well before the
    // input ran out.
    const size_t last = out.rfind('\n', out.size() - 2);
    // The search above starts one character before the closing line break and so finds the break
    // in front of the last row. In "a\nb\n" it starts at index 2 and finds index 1, which leaves
    // "b\n" as the row.
    const std::string row = out.substr(last + 1);
    EXPECT_TRUE(row.ends_with(",Finished,Arrived\n")) << row;
    // The row's first field is its update number. Under 600 means that the goal was reached while
    // forward was still held, before the ten idle updates.
    EXPECT_LT(std::stoi(row.substr(0, row.find(','))), 600);
}

TEST(Morvek2NativeCommand, ReplayRefusesAMissingInputAndTheMenu) {
    KitProgram k;
    auto& [home, kit, program, o] = k;
    const fs::path missing = home / "missing.txt";
    const morvek_test::RunResult none = morvek_test::run(
        {program.path().string(), "replay-m2", kit.cue.string(), missing.string(), "--sequence", "9"}, o);
    EXPECT_EQ(none.status, 1);
    // The message must name the file it could not read; the exact wording is left open.
    EXPECT_NE(none.err.find(missing.string()), std::string::npos) << none.err;
    // Not even the header row may be printed before the input has been read.
    EXPECT_TRUE(none.out.empty());
    // Called in this process with names that do not exist, so the refusal must come from the
    // options and not from opening the disc or the input.
    const Status menu = replay_command({"replay-m2", "none.cue", "in.txt", "--menu"});
    ASSERT_FALSE(menu.ok());
    EXPECT_EQ(menu.error(), "replay-m2 replays one area: use --sequence ID, without --menu or --dravel");
}

// The capture of the kit's first area: the frame a reviewer looks at.
TEST(Morvek2NativeCommand, RendersTheKitsFloor) {
    KitProgram k;
    auto& [home, kit, program, o] = k;
    const fs::path frame = home / "frame.png";
    const morvek_test::RunResult r = morvek_test::run(
        {program.path().string(), "render-m2-jp", kit.cue.string(), frame.string(), "--sequence", "9"}, o);
    // Both outputs are shown on failure, and the test stops there, since no picture could be read.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::optional<morvek_test::Picture> picture = morvek_test::read_png(frame);
    ASSERT_TRUE(picture);
    // The temporary home goes away with the test, so the picture is copied to the output folder,
    // over the one of an earlier run.
    fs::copy_file(frame, morvek_test::output_dir() / "morvek2_kit_frame.png", fs::copy_options::overwrite_existing);
    EXPECT_EQ(picture->width, 1280u);
    EXPECT_EQ(picture->height, 720u);
    // The floor fills the bottom of the picture: green near the player,
    // redder towards the horizon above it.
    auto pixel = [&](uint32_t x, uint32_t y) {
        // Rows are stored from the top, with four bytes a pixel: pixel (640, 700) starts at (700 x
        // 1280 + 640) x 4 = 3,586,560. The caller must stay inside the picture, for the offset is
        // not checked.
        const size_t at = (size_t(y) * picture->width + x) * 4;
        return std::array<int, 3>{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]};
    };
    // The centre column, 20 rows above the bottom edge, where the floor is nearest to the camera.
    const std::array<int, 3> near = pixel(640, 700);
    EXPECT_GT(near[1], near[0]) << near[0] << " " << near[1] << " " << near[2];
    EXPECT_GT(near[1], near[2]);
}

// The patrolled sequence's frame: its corner's slate wall, orange ledge and
// yellow crate stand on the green slab, each plainly in sight.
TEST(Morvek2NativeCommand, RendersTheKitsCornerWithItsWallLedgeAndCrate) {
    KitProgram k;
    auto& [home, kit, program, o] = k;
    const fs::path frame = home / "corner.png";
    const morvek_test::RunResult r = morvek_test::run(
        {program.path().string(), "render-m2-jp", kit.cue.string(), frame.string(), "--sequence", "28"}, o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::optional<morvek_test::Picture> picture = morvek_test::read_png(frame);
    ASSERT_TRUE(picture);
    fs::copy_file(frame, morvek_test::output_dir() / "morvek2_kit_corner.png", fs::copy_options::overwrite_existing);
    // The size is required and not just expected, because the pixel minimums below are counts for
    // a picture of 1280 x 720; 5,000 is about half a percent of it.
    ASSERT_EQ(picture->width, 1280u);
    ASSERT_EQ(picture->height, 720u);
    struct Kind {
        std::string name;
        // A plain function pointer, so the tests of colour in the table can be lambdas as long as
        // they capture nothing. Orange and yellow part at a green of 150: the ledge must lie below
        // it and the crate above, and exactly 150 counts for neither.
        bool (*is)(int r, int g, int b);
        // The count has to exceed this number; reaching it is not enough.
        size_t least;  // pixels
    };
    // The crate's lower half stands behind the hero's closed body.
    const std::vector<Kind> kinds = {
        {"slate wall", [](int r, int g, int b) { return b > r + 25 && b > g + 15 && b < 180; }, 5000},
        {"orange ledge", [](int r, int g, int b) { return r > 150 && g > 60 && g < 150 && b < 60; }, 5000},
        {"yellow crate", [](int r, int g, int b) { return r > 150 && g > 150 && b < 90; }, 1500},
        {"green slab", [](int r, int g, int b) { return g > r + 40 && g > b + 40; }, 5000},
    };
    // Each kind is counted over the whole picture, wherever it stands, so a small shift of the
    // camera does not fail the test, but an object that is missing or mostly hidden does.
    for (const Kind& kind : kinds) {
        size_t count = 0;
        for (size_t at = 0; at + 3 < picture->rgba.size(); at += 4)
            count += kind.is(picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]) ? 1 : 0;
        EXPECT_GT(count, kind.least) << kind.name;
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2
