/*
 * Exercises the replay of input files, from the text of the runs to the built program.
 * parse_inputs turns text into runs of a tick count and a button word, play steps a game through
 * them and writes a row after each update, and replay adds the reading of the file, the choice of
 * options and the trace's header. The later tests start the program and the kit_disc tool as
 * processes and compare their output, exit status and files. Many checks rest on exact row counts,
 * where a trace from replay has one line more than its updates and one from play does not.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/os_error.h"
#include "core/game/game.h"
#include "pc/session/replay.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/peak_memory.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::session {
namespace {

namespace fs = std::filesystem;
using morvek_core::game::Game;
using morvek_test::MissionKit;
using morvek_test::TempDir;

const std::string kHeader = std::string(kTraceHeader) + "\n";

// The assets are built on the first call and kept until the process ends, so the tests share one
// copy and the returned reference stays valid.
const morvek_assets::game::GameAssets& kit_assets() {
    static const auto assets = MissionKit().game_assets().value();
    return assets;
}

// The kit's mission as the launch options pick it.
Options kit_options() {
    Options options;
    options.mission = MissionKit::kMission;
    return options;
}

// Keeps the trace beside the game or error, because a refused replay must also be shown to have
// written nothing.
struct Replayed {
    morvek_assets::Result<Game> game;
    std::string trace;
};

// Runs a text through the real file path of replay. The explicit_options flag says that the caller
// chose launch options, which a recording refuses.
Replayed replay_text(const std::string& text, bool explicit_options = false, const Options& options = kit_options()) {
    TempDir dir;
    const fs::path input = dir / "run.txt";
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before replay opens it.
    std::ofstream(input, std::ios::binary) << text;
    std::ostringstream trace;
    auto game = replay(kit_assets(), options, input, explicit_options, trace);
    return {std::move(game), trace.str()};
}

// The line break that ends the last row adds no empty row, so the size is the header plus one for
// each update.
std::vector<std::string> rows_of(const std::string& trace) {
    std::vector<std::string> rows;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

// Counts from 0 and reads the fields up to the one asked for, keeping the last. The index must lie
// within the row, 0 to 18 for a trace; the fields hold no quoted commas, so a plain split is
// enough.
std::string column(const std::string& row, size_t index) {
    std::istringstream in(row);
    std::string field;
    for (size_t i = 0; i <= index; ++i) std::getline(in, field, ',');
    return field;
}

// ---------------------------------------------------------------------------
// Input files

TEST(ParseInputs, LinesAndTheirRefusals) {
    // Counts are decimal and fit 32 bits, buttons are hexadecimal and fit 16, so "1 10000" is
    // refused. A lower-case 0x may be left out or repeated, but digits must follow it. The line
    // number in a message counts blank and comment lines as well, so the bad third line of "\n#
    // c\n1 2 3\n" is reported as 3.
    const struct {
        const char* text;
        std::vector<InputRun> runs;
        const char* error;
    } cases[] = {
        {"", {}, nullptr},
        {"# only a comment\n\n   \t\n#\n", {}, nullptr},
        {"30 0x0010\n", {{30, 0x10}}, nullptr},
        {"0 ffff", {{0, 0xFFFF}}, nullptr},
        {"5 0x20 # then a comment\n", {{5, 0x20}}, nullptr},
        {"+7 +1F\r\n2 0x0x0x10\r\n", {{7, 0x1F}, {2, 0x10}}, nullptr},
        {"  4\t\tAbCd  \n", {{4, 0xABCD}}, nullptr},
        {"4294967295 0", {{4294967295u, 0}}, nullptr},
        {"1 0\n10\n", {}, "2: expected tick count and hexadecimal buttons"},
        {"\n# c\n1 2 3\n", {}, "3: expected tick count and hexadecimal buttons"},
        {"x 10", {}, "1: expected tick count and hexadecimal buttons"},
        {"1 10000", {}, "1: expected tick count and hexadecimal buttons"},
        {"-1 10", {}, "1: expected tick count and hexadecimal buttons"},
        {"4294967296 0", {}, "1: expected tick count and hexadecimal buttons"},
        {"1 0X10", {}, "1: expected tick count and hexadecimal buttons"},
        {"1 0x", {}, "1: expected tick count and hexadecimal buttons"},
        {"1 -1", {}, "1: expected tick count and hexadecimal buttons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = parse_inputs(c.text);
        if (c.error) {
            ASSERT_FALSE(runs.ok());
            EXPECT_EQ(runs.error(), c.error);
        } else {
            ASSERT_TRUE(runs.ok()) << runs.error();
            EXPECT_EQ(*runs, c.runs);
        }
    }
}

// ---------------------------------------------------------------------------
// The trace

TEST(Replay, RowsFollowTheRuns) {
    // A run of zero ticks is valid and leaves no row. The buttons pointer may be null in such
    // cases, because the loop over the rows does not run for them.
    const struct {
        const char* text;
        size_t rows;
        const char* buttons;
    } cases[] = {
        {"# nothing\n\n", 0, nullptr},
        {"30 0x0010\n", 30, "0010"},
        {"0 ffff\n", 0, nullptr},
        {"5 0x20 # a comment\n", 5, "0020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Replayed r = replay_text(c.text);
        ASSERT_TRUE(r.game.ok()) << r.game.error();
        const auto rows = rows_of(r.trace);
        ASSERT_EQ(rows.size(), c.rows + 1);
        EXPECT_EQ(rows[0] + "\n", kHeader);
        for (size_t i = 1; i < rows.size(); ++i) {
            // The tick column is the number of updates done, so the row at index 1, just after the
            // header, says 1.
            EXPECT_EQ(column(rows[i], 0), std::to_string(i));
            EXPECT_EQ(column(rows[i], 1), c.buttons);
            EXPECT_EQ(column(rows[i], 18), "Running");
        }
        EXPECT_EQ(r.game->tick, c.rows);
    }
}

TEST(Replay, EmptyInputReturnsTheFreshGame) {
    const Replayed r = replay_text("");
    ASSERT_TRUE(r.game.ok()) << r.game.error();
    EXPECT_EQ(r.trace, kHeader);
    // The encoded bytes are compared, which covers the encoded state of the game and not just the
    // columns a trace shows.
    EXPECT_EQ(morvek_assets::codec::encode(*r.game), morvek_assets::codec::encode(kit_options().load(kit_assets()).value()));
}

TEST(Replay, RowIsTheGamesStateAfterTheUpdate) {
    Game game = MissionKit::shared();
    Game stepped = game;
    ASSERT_TRUE(stepped.step(0x1000).ok());
    const Replayed r = replay_text("1 1000\n");
    ASSERT_TRUE(r.game.ok()) << r.game.error();
    const auto& p = r.game->player_actor();
    char expected[256];
    // A single update is replayed, so the returned game is in the very state its row describes.
    // The action is cut to 16 bits before printing, since a negative one would otherwise widen to
    // eight digits. The 0 before the outcome is the cinematic flag.
    std::snprintf(expected, sizeof expected, "1,1000,%d,%d,%d,%d,%d,%d,%d,%04x,%d,%d,%04x,%08x,%llu,%d,%d,0,Running",
                  p.position.x, p.position.y, p.position.z, p.velocity[0], p.velocity[1], p.velocity[2],
                  p.rotation[1], unsigned(uint16_t(p.motion.action)), p.motion.count, p.motion.loops,
                  unsigned(p.attribute), unsigned(r.game->random.seed), (unsigned long long)r.game->random.calls,
                  p.health, r.game->clock);
    EXPECT_EQ(rows_of(r.trace).at(1), expected);
}

// The attack button (J on the keyboard, the pad's square) plays the kit
// hero's attack: the trace's motion turns from standing (0501) to 0700 on
// the first update it is held, and the attack runs on after it is let go.
TEST(Replay, TheAttackButtonPlaysTheHerosAttack) {
    const Replayed r = replay_text("10 0\n6 0x0080\n10 0\n");
    ASSERT_TRUE(r.game.ok()) << r.game.error();
    const std::vector<std::string> rows = rows_of(r.trace);
    // The runs add up to 10 + 6 + 10 = 26 updates, and the header makes 27. Row 10 is the last
    // before the press, rows 11 to 16 hold the button, and row 17 is the first after it is let go.
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(column(rows.at(10), 9), "0501");
    EXPECT_EQ(column(rows.at(11), 1), "0080");
    EXPECT_EQ(column(rows.at(11), 9), "0700");
    EXPECT_EQ(column(rows.at(17), 9), "0700");
}

// The kit disc's full cast with the hero standing at the start: the
// guards come, and a blow lands within 900 updates (the health column).
TEST(Replay, StandingBeforeTheKitsGuardsTheHeroIsHurtWithin900Updates) {
    // These assets are built with the full cast, so the shared kit_assets cannot be used here.
    const auto assets = MissionKit(true).game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    TempDir dir;
    const fs::path input = dir / "run.txt";
    std::ofstream(input, std::ios::binary) << "900 0\n";
    std::ostringstream trace;
    ASSERT_TRUE(replay(*assets, kit_options(), input, false, trace).ok());
    const std::vector<std::string> rows = rows_of(trace.str());
    ASSERT_EQ(rows.size(), 901u);
    std::optional<size_t> hurt;
    // Stops at the first row whose health is below 100, and leaves the optional empty if there is
    // none, in which case the last row is printed for the failure.
    for (size_t i = 1; i < rows.size() && !hurt; ++i)
        if (std::stoi(column(rows[i], 15)) < 100) hurt = i;
    ASSERT_TRUE(hurt) << rows.back();
    EXPECT_EQ(column(rows.at(*hurt), 18), "Running");
}

// Sets the fields by hand instead of playing, so that signs, padding and extremes can be reached.
// Position and velocity are signed decimals, while the buttons, motion, attributes and seed are
// lower-case hexadecimal of fixed width.
TEST(Replay, FormatsOfTheColumns) {
    Game game = MissionKit::shared();
    auto& p = game.player_actor();
    p.motion.action = -1;
    p.attribute = 0x80;
    p.position = {-5, 0, 2147483647};
    game.random.seed = 0x1234;
    // The largest 64-bit count: read as a signed number it would print as -1.
    game.random.calls = 18446744073709551615ull;
    game.tick = 12;
    game.cinematic.active = true;
    game.events.outcome = morvek_core::game::events::Outcome::GameOver;
    EXPECT_EQ(trace_row(game, 0xBEEF),
              "12,beef,-5,0,2147483647," + std::to_string(p.velocity[0]) + "," + std::to_string(p.velocity[1]) + "," +
                  std::to_string(p.velocity[2]) + "," + std::to_string(p.rotation[1]) + ",ffff," +
                  std::to_string(p.motion.count) + "," + std::to_string(p.motion.loops) +
                  ",0080,00001234,18446744073709551615," + std::to_string(p.health) + "," +
                  std::to_string(game.clock) + ",1,GameOver\n");
    // The widest values of each column.
    p.position = {INT32_MIN, INT32_MAX, -1};
    p.velocity = {-32768, 32767, 0};
    p.motion.count = -32768;
    p.attribute = 0xFFFF;
    game.random.seed = 0xFFFFFFFFu;
    game.random.calls = 0;
    game.tick = 0;
    game.cinematic.active = false;
    game.events.outcome = morvek_core::game::events::Outcome{};
    const std::string row = trace_row(game, 0);
    EXPECT_TRUE(row.starts_with("0,0000,-2147483648,2147483647,-1,-32768,32767,0,")) << row;
    // Attributes, seed and calls stand side by side, so the search also proves that a full-width
    // seed runs into neither neighbour.
    EXPECT_NE(row.find(",ffff,ffffffff,0,"), std::string::npos) << row;
    // A value-initialised outcome must print under the first name in the enum's list.
    EXPECT_TRUE(row.ends_with(",0," + std::string(enum_names(game.events.outcome)[0]) + "\n")) << row;
}

TEST(Replay, LineEndingsDoNotChangeTheTrace) {
    const Replayed lf = replay_text("# run\n12 1000\n3 0040\n\n6 2000\n");
    const Replayed crlf = replay_text("# run\r\n12 1000\r\n3 0040\r\n\r\n6 2000\r\n");
    ASSERT_TRUE(lf.game.ok() && crlf.game.ok());
    // The runs give 12 + 3 + 6 = 21 updates and the header one line more; the blank line and the
    // comment add none.
    EXPECT_EQ(rows_of(lf.trace).size(), 22u);
    EXPECT_EQ(lf.trace, crlf.trace);
}

TEST(Replay, MalformedLineNamesTheFileAndTheLine) {
    TempDir dir;
    const fs::path input = dir / "run.txt";
    // Two good runs stand before the bad line, so an empty trace shows that they were not played
    // before the error was found. The 5 on the fifth line has no buttons.
    std::ofstream(input, std::ios::binary) << "1 0\n2 0\n\n# c\n5\n";
    std::ostringstream trace;
    const auto game = replay(kit_assets(), kit_options(), input, false, trace);
    ASSERT_FALSE(game.ok());
    EXPECT_EQ(game.error(), input.string() + ":5: expected tick count and hexadecimal buttons");
    EXPECT_EQ(trace.str(), "");  // nothing runs before the whole file is read
}

// Every input a replay cannot read ends it before an update with the file's
// path and the reason, without waiting or filling memory.
TEST(Replay, UnreadableInputsNameTheFile) {
    TempDir dir;
    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    const fs::path fifo = dir / "fifo";
    // Opening a FIFO for reading waits until a writer comes, so replay must find out what kind of
    // file it has without such a wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = dir / "large.txt";
    std::ofstream(large, std::ios::binary) << "1 0\n";
    // Stretches the file to one byte past the limit of 67108864 without writing that much data.
    // The first line is a valid run, so the size alone is at fault.
    fs::resize_file(large, kInputFileLimit + 1);
    const fs::path invalid = dir / "invalid.txt";
    // The bad bytes sit on the third line, after a valid run and a comment, so the message must
    // count lines up to them.
    std::ofstream(invalid, std::ios::binary) << "1 0\n# fine\n2 \xff\xfe\n3 0\n";
    struct Case {
        const char* name;
        fs::path input;
        std::string message;
    };
    const Case cases[] = {
        {"a folder", folder, folder.string() + ": Is a directory"},
        {"a FIFO without a writer", fifo, fifo.string() + ": Not a regular file"},
        {"a device without an end", "/dev/zero", "/dev/zero: Not a regular file"},
        {"missing", dir / "none.txt", (dir / "none.txt").string() + ": No such file or directory"},
        {"not UTF-8", invalid, invalid.string() + ":3: not UTF-8 text"},
        {"over the limit", large, large.string() + ": File exceeds 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream trace;
        const auto game = replay(kit_assets(), kit_options(), c.input, false, trace);
        ASSERT_FALSE(game.ok());
        EXPECT_EQ(game.error(), c.message);
        EXPECT_EQ(trace.str(), "");
    }
}

// Many blank lines are walked, never listed: the input's own bytes are the
// most a replay of them holds.
TEST(ParseInputs, BlankLinesAreNotListed) {
    const std::string text(8 * 1024 * 1024, '\n');  // a list of its lines would take 128 MiB
    // The lambda hands its result back as text, which becomes the answer: "0" for a text without
    // runs, or the parser's message.
    const auto peak = morvek_test::peak_in_child(
        [&] {
            const auto runs = parse_inputs(text);
            return runs.ok() ? std::to_string(runs->size()) : runs.error();
        },
        512u << 20);
    ASSERT_TRUE(peak.finished);
    EXPECT_EQ(peak.answer, "0");
    // The bound of 16 MiB is twice the size of the text and an eighth of what a list of its lines
    // would take.
    EXPECT_LT(peak.growth, 16u << 20);
}

TEST(Replay, RecordingSuppliesItsOwnOptions) {
    const std::string header =
        "# morvek-recording 1\n"
        "# options --character quira --mission 3 --layout 2 --difficulty hard --language french\n"
        "# seed 77\n"
        "# inventory 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 0\n";
    // The flag is true here, so the recording must be refused before the first update and leave
    // even the header unwritten.
    const Replayed refused = replay_text(header + "3 1000\n", true);
    ASSERT_FALSE(refused.game.ok());
    EXPECT_EQ(refused.game.error(), "Recorded sessions supply their own launch options");
    EXPECT_EQ(refused.trace, "");

    // The command line's options (the training, which the kit lacks) are
    // not used.
    Options training;
    training.mission = 0;
    const Replayed r = replay_text(header + "3 1000\n", false, training);
    ASSERT_TRUE(r.game.ok()) << r.game.error();
    Options recorded;
    recorded.mission = 3;
    recorded.character = 1;
    recorded.layout = 2;
    recorded.difficulty = morvek_core::ai::Difficulty::Hard;
    recorded.language = morvek_assets::script::Language::French;
    Equipment inventory{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
    // The expected game is built from the recorded options, seed and counts and then stepped by
    // hand, three times with the recorded buttons. Its encoding must equal that of the replayed
    // game. The inventory is not const because load_equipped writes to it.
    Game expected = recorded.load_equipped(kit_assets(), 77, inventory).value();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(expected.step(0x1000).ok());
    EXPECT_EQ(morvek_assets::codec::encode(*r.game), morvek_assets::codec::encode(expected));
    EXPECT_EQ(r.game->player_actor().inventory[18], 19);
    EXPECT_EQ(rows_of(r.trace).size(), 4u);

    // A recording of another version must end the replay with its own message and not be played as
    // ordinary input, although its first line would pass for a comment.
    const Replayed bad = replay_text("# morvek-recording 2\n1 0\n");
    ASSERT_FALSE(bad.game.ok());
    EXPECT_EQ(bad.game.error(), "Unsupported recording header: # morvek-recording 2");
}

TEST(Replay, FailingUpdateEndsAfterTheRowsWritten) {
    // An armed event whose actor is gone fails the update it is looked at in.
    Game game = MissionKit::shared();
    std::ostringstream trace;
    // Two updates succeed first, so the trace holds two rows and the game's tick stands at 2 when
    // the fault is set up.
    ASSERT_TRUE(play(game, std::vector<InputRun>{{2, 0}}, trace).ok());
    game.roster.slots.emplace_back();
    // Points the event at the empty slot just added. The slot must be appended first, since its
    // index is taken from the new size.
    game.events.slots[0] = morvek_core::game::events::Slot{0, game.roster.slots.size() - 1};
    const auto failed = play(game, std::vector<InputRun>{{4, 0}}, trace);
    ASSERT_FALSE(failed.ok());
    // The tick comes from the game and not from this call's runs, so the first update of the
    // second play is reported as 3.
    EXPECT_EQ(failed.error(), "Tick 3: Actor no longer exists");
    // Just the rows of the first play are there: the failed update writes none, and play writes no
    // header.
    EXPECT_EQ(rows_of(trace.str()).size(), 2u);
}

// Saves and restores a game in the middle of a run, then plays the same inputs on both. State that
// the codec left out would make the traces or the final encodings differ, if it has an effect on
// them.
TEST(Replay, RestoredGameContinuesTheTraceExactly) {
    const std::vector<InputRun> first = {{40, 0x1000}, {10, 0x3000}, {5, 0x0040}};
    const std::vector<InputRun> rest = {{30, 0x1000}, {8, 0x0080}, {20, 0x4000}};
    Game straight = MissionKit::shared(true);
    std::ostringstream ignored, a, b;
    // The first 55 updates bring the game into a state worth saving; their rows are not compared.
    ASSERT_TRUE(play(straight, first, ignored).ok());
    auto restored = morvek_assets::codec::decode<Game>(morvek_assets::codec::encode(straight));
    ASSERT_TRUE(restored.ok()) << restored.error();
    ASSERT_TRUE(play(straight, rest, a).ok());
    ASSERT_TRUE(play(*restored, rest, b).ok());
    // 30 + 8 + 20 updates and no header, because play is called directly.
    EXPECT_EQ(rows_of(a.str()).size(), 58u);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(morvek_assets::codec::encode(*restored), morvek_assets::codec::encode(straight));
}

// ---------------------------------------------------------------------------
// The replay command of the built program

struct Command {
    // Members are initialised in the order they are declared: the kit is written into dir, and the
    // program takes its profile from those files, so neither may move ahead of what it uses.
    TempDir dir;
    morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    morvek_test::ProfiledProgram program{files.profile_json};
    TempDir home;

    // Takes the arguments by value, because the program's path has to be put in front of them.
    morvek_test::RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), program.path().string());
        morvek_test::RunOptions o;
        // Points the home, settings, data and disc cache at the temporary folder, so a run does
        // not depend on the user's own. The dummy video driver and software rendering let it work
        // without a screen or graphics hardware.
        o.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                 {"SDL_VIDEODRIVER", "dummy"}};
        o.timeout_seconds = 240;
        return morvek_test::run(args, o);
    }
};

// Reads the expected trace from the source tree, so the tests work from whatever folder they are
// started in.
std::string golden_trace() {
    return morvek_test::read_text(fs::path(MORVEK_SOURCE_DIR) / "tests/pc/session/kit_replay.csv");
}

TEST(ReplayCommand, PrintsTheKitTraceTheSameEveryRun) {
    const Command c;
    const auto args = std::vector<std::string>{"replay", c.files.cue.string(), c.files.inputs.string(), "--mission",
                                               "3"};
    const auto first = c.run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const auto second = c.run(args);
    // Comparing two runs first tells an output that varies from one that is steady but differs
    // from the stored trace.
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(first.out, golden_trace());

    // Every row has the header's nineteen columns, read as CSV.
    const fs::path csv = c.dir / "trace.csv";
    std::ofstream(csv, std::ios::binary) << first.out;
    // An independent CSV reader checks the shape: nineteen fields in each row, ticks from 1
    // without a gap, and fixed widths for the hexadecimal columns. A failed assert ends Python
    // with a status other than 0, and the printed number is the count of rows without the header.
    const auto checked = morvek_test::run(
        {"python3", "-c",
         "import csv,sys\n"
         "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
         "assert rows[0]==['tick','buttons','x','y','z','vx','vy','vz','yaw','motion','count','loops',"
         "'attributes','rng','rng_calls','health','clock','cinematic','outcome'], rows[0]\n"
         "assert all(len(r)==19 for r in rows)\n"
         "assert [int(r[0]) for r in rows[1:]]==list(range(1,len(rows)))\n"
         "assert all(len(r[1])==4 and len(r[9])==4 and len(r[12])==4 and len(r[13])==8 for r in rows[1:])\n"
         "print(len(rows)-1)\n",
         csv.string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "90\n");
}

// The full cast's guards cut down a hero that stands still: the trace ends
// with the update that decided the mission, and the command says how.
// Off until knock-backs stop at terrain walls (see the kit campaign's idle
// hero): the idle hero ends 3,000 updates inside the wall at x 14,308.
TEST(ReplayCommand, StopsWhereTheMissionEndsAndSaysHow) {
    const Command c;
    const fs::path input = c.dir / "idle.txt";
    std::ofstream(input, std::ios::binary) << "3000 0\n";
    const auto r = c.run({"replay", c.files.cue.string(), input.string(), "--mission", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = rows_of(r.out);
    ASSERT_GE(rows.size(), 3u);
    // All 3000 updates would give 3001 lines with the header, so fewer means that the replay
    // stopped early. The row before the last must still be running, which proves that no update
    // follows the deciding one.
    ASSERT_LT(rows.size(), 3001u) << rows.back();
    EXPECT_EQ(column(rows.back(), 18), "GameOver");
    EXPECT_EQ(column(rows[rows.size() - 2], 18), "Running");
    EXPECT_EQ(r.err, "Mission over at tick " + column(rows.back(), 0) + ": GameOver\n");
}

// The kit's own tool, as the README runs it: usage on request, and never
// into a folder of someone else's files; the two kits may share one.
TEST(KitDiscTool, UsageAndFoldersItDidNotWrite) {
    const fs::path tool = morvek_test::program().parent_path() / "kit_disc";
    ASSERT_TRUE(fs::exists(tool)) << "build the kit_disc target beside the tests";
    TempDir dir;
    morvek_test::RunOptions in_dir;
    // Runs the tool inside the empty folder, so an argument taken for a relative output name would
    // leave a folder there for the check below to find.
    in_dir.cwd = dir.path().string();
    const auto help = morvek_test::run({tool.string(), "--help"}, in_dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kit_disc [--morvek2 | --morvek2-sandbox] OUT_DIR\n", 0), 0u) << help.out;
    EXPECT_TRUE(morvek_test::folder_names(dir.path()).empty()) << "no folder named --help";
    // A call without an output folder is a usage error with status 2, unlike the refusal of a
    // folder, which gives 1.
    EXPECT_EQ(morvek_test::run({tool.string()}, in_dir).status, 2);

    const fs::path foreign = dir / "foreign";
    morvek_test::write_text(foreign / "notes.txt", "mine");
    const auto refused = morvek_test::run({tool.string(), foreign.string()});
    EXPECT_EQ(refused.status, 1);
    // The refusal names the file that stands in the way, and the listing after it shows that
    // nothing was added or removed.
    EXPECT_NE(refused.err.find("notes.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(morvek_test::folder_names(foreign), (std::vector<std::string>{"notes.txt"}));

    const fs::path kit = dir / "kit";
    // Written twice, because files of the tool's own names must not count as someone else's.
    for (int run = 0; run < 2; ++run) {  // the second run replaces its own files
        const auto written = morvek_test::run({tool.string(), kit.string()});
        EXPECT_EQ(written.status, 0) << written.err;
    }
    EXPECT_EQ(morvek_test::folder_names(kit),
              (std::vector<std::string>{"dravel.bin", "dravel.cue", "run.txt", "supported-build.json", "trace.txt"}));

    // The second game's kit, into a folder of its own files only.
    const fs::path second = dir / "kit2";
    const auto morvek2 = morvek_test::run({tool.string(), "--morvek2", second.string()});
    EXPECT_EQ(morvek2.status, 0) << morvek2.err;
    EXPECT_EQ(morvek_test::folder_names(second),
              (std::vector<std::string>{"fight.txt", "morvek2-supported-build.json", "morvek2.bin", "morvek2.cue"}));

    // Both kits in one folder, as scripts/play-kit2 reads them: each kit's
    // files have names of their own.
    const auto both = morvek_test::run({tool.string(), "--morvek2", kit.string()});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(morvek_test::folder_names(kit),
              (std::vector<std::string>{"dravel.bin", "dravel.cue", "fight.txt", "morvek2-supported-build.json",
                                        "morvek2.bin", "morvek2.cue", "run.txt", "supported-build.json",
                                        "trace.txt"}));
    // The first kit can be written again after the second has joined it: the other kit's files in
    // the folder are no reason to refuse.
    EXPECT_EQ(morvek_test::run({tool.string(), kit.string()}).status, 0);
}

TEST(ReplayCommand, CaptureOptions) {
    const Command c;
    // Two captures are refused before the disc is looked at.
    const auto twice = c.run({"replay", (c.dir / "missing.cue").string(), c.files.inputs.string(), "--capture", "a.png",
                              "--capture", "b.png"});
    // The disc named here does not exist, so a message about the capture instead of the disc shows
    // which check comes first. Nothing may reach the standard output.
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_NE(twice.err.find("Replay accepts one --capture OUTPUT.png"), std::string::npos) << twice.err;
    // A --capture without a file name gets the same message as two of them.
    const auto lone = c.run({"replay", (c.dir / "missing.cue").string(), c.files.inputs.string(), "--capture"});
    EXPECT_NE(lone.err.find("Replay accepts one --capture OUTPUT.png"), std::string::npos) << lone.err;

    // The trace comes first, then the picture of the replayed game.
    const auto capture = c.run({"replay", c.files.cue.string(), c.files.inputs.string(), "--mission", "3",
                                "--capture", (c.dir / "frame.png").string()});
    EXPECT_EQ(capture.status, 0) << capture.err;
    // The trace has the standard output to itself and must match the stored one exactly, so the
    // note about the saved picture goes to the error stream.
    EXPECT_EQ(capture.out, golden_trace());
    // Just the end is compared, which leaves room for other text on the error stream before the
    // note.
    EXPECT_TRUE(capture.err.ends_with("Saved " + (c.dir / "frame.png").string() + "\n")) << capture.err;
    EXPECT_TRUE(std::filesystem::exists(c.dir / "frame.png"));
}

}  // namespace
}  // namespace morvek_pc::session
