/*
 * Checks the M2 retail comparison at three depths: state() holds one World against one RAM image,
 * check() replays a recording against the native game and prints a summary or returns the first
 * difference, and the built program does the same from the command line. The recordings come from
 * morvek2_mirror_run, which runs a native World and paints it, so they match until a test changes
 * an option or pokes an image. run_check() wraps check() with a temporary file and captured
 * output, and summary() builds the JSON line it is expected to print.
 */
#include "pc/retail/morvek2.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/morvek2/input.h"
#include "core/morvek2/world/world.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::retail::morvek2 {
namespace {

using morvek_test::Morvek2Mirror;
using morvek_test::Morvek2MirrorOptions;
using morvek_test::Morvek2Phase;
using morvek_test::TempDir;
namespace m2 = morvek_core::morvek2;
namespace input = morvek_core::morvek2::input;

// Forward for a second, then forward and right, a pause, back.
uint16_t walk(size_t u) {
    // The bounds count updates: a run of 12 only goes forward, one of 40 also reaches the turn at
    // 30, and one of 130 takes in the pause and the way back.
    if (u < 30) return input::kUp;
    if (u < 50) return input::kUp | input::kRight;
    if (u < 60) return 0;
    return input::kDown;
}

struct Checked {
    std::string result;  // "ok" or the message
    std::string out;
    std::string err;
};

Checked run_check(const morvek_test::RetailRecording& recording, Coverage coverage, uint64_t limit) {
    // The directory goes away with this function, so the recording's path is cut from the message
    // here and the cases can be written without it.
    TempDir dir;
    EXPECT_TRUE(recording.write(dir / "m2.ram.gz"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Status s = check(morvek_test::Morvek2Kit::shared().input(), dir / "m2.ram.gz", coverage, limit);
    Checked c{s.ok() ? "ok" : s.error(), testing::internal::GetCapturedStdout(),
              testing::internal::GetCapturedStderr()};
    // A refusal of what the recording holds names it in front, once; one
    // of the request does not.
    const std::string named = (dir / "m2.ram.gz").string() + ": ";
    // These two refusals concern the arguments and come before the file is opened, so they carry
    // no path.
    const bool of_request = c.result == "The update limit must be positive" ||
                            c.result.starts_with("M2 retail checking currently covers bounded gameplay");
    if (!s.ok() && !of_request) {
        EXPECT_TRUE(c.result.starts_with(named)) << c.result;
        if (c.result.starts_with(named)) c.result.erase(0, named.size());
        EXPECT_EQ(c.result.find(named), std::string::npos) << c.result;
    }
    return c;
}

// Entry i of advances counts the updates that moved the display clock on by i, and the four add up
// to matched, as in 0 + 6 + 0 + 6 = 12. The keys stand in alphabetical order without spaces, and
// the tests compare the text byte for byte, newline included.
std::string summary(std::array<int, 4> advances, int matched, bool pending, bool trailing) {
    return morvek_assets::format(
        "{{\"display_clock_advances\":[{},{},{},{}],\"matched_updates\":{},\"pending_display_boundary\":{},"
        "\"state_corrections_after_initialization\":0,\"trailing_partial_update\":{}}}\n",
        advances[0], advances[1], advances[2], advances[3], matched, pending, trailing);
}

TEST(Morvek2RetailCheck, AMirrorRecordingValidatesWithAnExactSummary) {
    Morvek2MirrorOptions o;
    o.updates = 12;
    o.pad = walk;
    // Displayed, skipped twice, shown after two; the advances 1 and 3.
    o.decisions = [](size_t u) { return std::vector<uint32_t>{std::array<uint32_t, 4>{0, 5, 1, 6}[u % 4]}; };
    const auto run = morvek_test::morvek2_mirror_run(morvek_test::Morvek2Kit::shared().input(), o);
    // A limit of 0 goes with Coverage::Scenario and runs the whole recording; with
    // Coverage::Prefix it is refused.
    const Checked c = run_check(run.recording, Coverage::Scenario, 0);
    ASSERT_EQ(c.result, "ok") << c.err;
    EXPECT_EQ(c.out, summary({0, 6, 0, 6}, 12, false, false));
    EXPECT_EQ(c.err, morvek_assets::format("M2 sequence 28 initialized at field {} seed {:08x}\n",
                                           run.boundary_field, run.boundary_seed));
    // Six updates that advance the clock by 1 and six by 3 make 6 + 18 = 24, so the tick follows
    // the display clock and not the number of updates.
    EXPECT_EQ(run.world->tick, 24u);
    // The stretch moved the player and ran the guards' patrol.
    EXPECT_NE(run.world->agents[0].actor.position, run.world->agents[0].actor.previous);
}

TEST(Morvek2RetailCheck, EachRecordingEndsWithItsResult) {
    const auto& kit = morvek_test::Morvek2Kit::shared();
    struct Case {
        const char* name;
        std::function<void(Morvek2MirrorOptions&)> edit;
        Coverage coverage = Coverage::Scenario;
        uint64_t limit = 0;
        std::string result;
        std::string out = "";
    };
    // Ignores phase and update, so the wrong value stands in every image from the first on.
    // Address and value are captured by copy, as the lambda outlives this call.
    const auto poke_every = [](uint32_t address, uint16_t value) {
        return [=](Morvek2Phase, size_t, morvek_assets::Bytes& ram) {
            morvek_test::put_retail_half(ram, address, value);
        };
    };
    // The summaries follow from ten updates. Without a decision all ten advance by 0; a missing
    // last end leaves 9 matched and one pending; a limit of 4 stops there, and one of 50 is no
    // error, since the recording ends first. The slot and terrain pokes are in the image at
    // initialization too, yet the line names field 102 before display, because the initial
    // comparison leaves both out.
    const std::vector<Case> cases = {
        {"a sequence boundary at clock 5 builds nothing", [](auto& o) { o.boundary_clock = 5; },
         Coverage::Scenario, 0, "No native M2 gameplay updates validated"},
        {"no actor initialization boundary", [](auto& o) { o.actors_boundary = false; }, Coverage::Scenario, 0,
         "Missing native M2 actor initialization boundary"},
        {"two decisions", [](auto& o) { o.decisions = [](size_t) { return std::vector<uint32_t>{1, 1}; }; },
         Coverage::Scenario, 0, "Unsupported M2 display decision"},
        {"decision 2", [](auto& o) { o.decisions = [](size_t) { return std::vector<uint32_t>{2}; }; },
         Coverage::Scenario, 0, "Unsupported M2 display decision"},
        {"decision 3", [](auto& o) { o.decisions = [](size_t) { return std::vector<uint32_t>{3}; }; },
         Coverage::Scenario, 0, "Unsupported M2 display decision"},
        {"decision 4", [](auto& o) { o.decisions = [](size_t) { return std::vector<uint32_t>{4}; }; },
         Coverage::Scenario, 0, "Unsupported M2 display decision"},
        {"no decision advances 0", [](auto& o) { o.decisions = [](size_t) { return std::vector<uint32_t>{}; }; },
         Coverage::Scenario, 0, "ok", summary({10, 0, 0, 0}, 10, false, false)},
        {"a begin while pending", [](auto& o) { o.repeated_begin = 2; }, Coverage::Scenario, 0,
         "Invalid M2 update boundary"},
        {"limit 4 of 10", [](auto& o) { o.trailing_boundary = true; }, Coverage::Prefix, 4, "ok",
         summary({0, 4, 0, 0}, 4, false, false)},
        {"a limit past the recording", [](auto&) {}, Coverage::Prefix, 50, "ok", summary({0, 10, 0, 0}, 10, false, false)},
        {"ending mid-update", [](auto& o) { o.last_end = false; }, Coverage::Scenario, 0, "ok",
         summary({0, 9, 0, 0}, 9, true, false)},
        {"a trailing sequence boundary", [](auto& o) { o.trailing_boundary = true; }, Coverage::Scenario, 0, "ok",
         summary({0, 10, 0, 0}, 10, false, true)},
        {"actor pointer 0",
         [](auto& o) {
             o.poke = [](Morvek2Phase phase, size_t, morvek_assets::Bytes& ram) {
                 // Poked at the boundary alone, so the refusal comes from initialization. The
                 // pointers are words from 0x800C2F58 on, and + 4 is that of actor 1.
                 if (phase == Morvek2Phase::Boundary) morvek_test::put_retail_word(ram, 0x800C2F58 + 4, 0);
             };
         },
         Coverage::Scenario, 0, "Field 101 initialization: Invalid actor 1 address 0x0"},
        {"a slot difference passes the initial comparison",
         [&](auto& o) { o.poke = poke_every(Morvek2Mirror::slot(0) + 0x16, 0x7777); }, Coverage::Scenario, 0,
         "Field 102 clock 0 before display: slot.flags: native "},
        {"a terrain difference passes the initial comparison",
         [&](auto& o) { o.poke = poke_every(Morvek2Mirror::actor(0) + 0x114, 0x7777); }, Coverage::Scenario, 0,
         "Field 102 clock 0 before display: actor 0: actor.terrain.material: native "},
        {"a difference after display",
         [](auto& o) {
             o.poke = [](Morvek2Phase phase, size_t u, morvek_assets::Bytes& ram) {
                 // Update 1 is the second one; with one clock step for each, the difference is
                 // found at clock 2, after display.
                 if (phase == Morvek2Phase::End && u == 1) morvek_test::put_retail_half(ram, 0x8008EBC8, 99);
             };
         },
         Coverage::Scenario, 0, "Field 107 clock 2 after display: world.camera.mode: native "},
    };
    for (const Case& c : cases) {
        Morvek2MirrorOptions o;
        o.pad = walk;
        c.edit(o);
        const auto run = morvek_test::morvek2_mirror_run(kit.input(), o);
        const Checked got = run_check(run.recording, c.coverage, c.limit);
        if (c.result == "ok") {
            EXPECT_EQ(got.result, "ok") << c.name;
            EXPECT_EQ(got.out, c.out) << c.name;
        } else {
            // A line's values follow its prefix.
            EXPECT_EQ(got.result.substr(0, c.result.size()), c.result) << c.name << ": " << got.result;
            EXPECT_EQ(got.out, "") << c.name;
        }
    }
}

TEST(Morvek2RetailCheck, DiscAndCoverageAreRefusedBeforeTheRecordingIsRead) {
    const TempDir dir;
    // No such file exists, so a refusal that came after opening it would show the file error
    // instead. The last check gets past the arguments and does show it.
    const auto missing = dir / "missing.ram.gz";
    morvek_test::Morvek2Disc europe(morvek_test::Edition::Europe);
    const auto european = europe.input(europe.files());
    EXPECT_EQ(check(european, missing, Coverage::Scenario, 0).error(),
              "The native M2 retail comparison requires the Japanese disc");
    const auto japan = morvek_test::Morvek2Kit::shared().input();
    EXPECT_EQ(check(japan, missing, Coverage::CompleteMissions, 0).error(),
              "M2 retail checking currently covers bounded gameplay; use --scenario or an update limit");
    EXPECT_EQ(check(japan, missing, Coverage::Prefix, 0).error(), "The update limit must be positive");
    // Only now is the recording opened.
    EXPECT_EQ(check(japan, missing, Coverage::Prefix, 1).error(), missing.string() + ": No such file or directory");
}

// One difference at a time in the image of a walked World, each with its
// line.
TEST(Morvek2RetailState, EachFieldGivesItsLine) {
    Morvek2MirrorOptions o;
    o.pad = walk;
    o.updates = 40;
    const auto run = morvek_test::morvek2_mirror_run(morvek_test::Morvek2Kit::shared().input(), o);
    const m2::world::World& world = *run.world;
    const auto ram_of = [](const morvek_assets::Bytes& bytes) {
        observation::Ram ram;
        std::copy(bytes.begin(), bytes.end(), ram.image().begin());
        return ram;
    };
    // The image must match before anything is poked; false asks for the full comparison, true for
    // the initial one.
    ASSERT_EQ(state(world, ram_of(run.ram), false), std::nullopt);
    ASSERT_GE(world.agents.size(), 2u);
    // Whatever the guards run in this stretch, the first one runs its
    // patrol in a copy, painted again.
    m2::world::World patrol = world;
    const size_t patrolling = 1;
    patrol.agents[patrolling].behavior.active = m2::ai::behavior::active::Patrol{};
    patrol.agents[patrolling].behavior.patrol.next = 1;
    // The copy of the world is painted over a copy of the run's image, so world and run.ram stay
    // as they are for the other cases.
    morvek_assets::Bytes patrol_ram = run.ram;
    Morvek2Mirror::paint(patrol, patrol_ram);
    ASSERT_EQ(state(patrol, ram_of(patrol_ram), false), std::nullopt);
    ASSERT_TRUE(world.agents[0].actor.motion.clip.has_value());
    ASSERT_FALSE(world.collision.live().empty());
    const auto& pose = world.agents[0].actor.motion.pose.rotations.at(1);
    const uint64_t next = 1;
    std::string contacts = "[";
    // Each number brings a comma after it. Contacts {3} give "[3,": the native text drops the
    // comma and closes as "[3]", the retail text adds the poked contact as "[3,63]". With no
    // contacts there is no comma to drop, and "[" stays whole.
    for (const size_t s : world.collision.live()[0].contacts) contacts += morvek_assets::format("{},", s);

    struct Case {
        std::function<void(morvek_assets::Bytes&)> poke;
        std::string line;
    };
    using morvek_test::put_retail_half;
    using morvek_test::put_retail_word;
    // Bit 0x80 of the slot's byte at 0x2B is contact 63, and offset 2 into a bone's rotation is y.
    // The snap poke writes the opposite of the native flag, so it differs whatever the run left
    // there.
    const Case cases[] = {
        {[&](auto& ram) { put_retail_word(ram, 0x8008EAA4, world.tick + 1); },
         morvek_assets::format("world.tick: native {}, retail {}", world.tick, world.tick + 1)},
        {[&](auto& ram) { put_retail_word(ram, Morvek2Mirror::actor(0) + 0x84, 0); },
         morvek_assets::format("actor 0: actor.motion.clip: native Some({}), retail None",
                               *world.agents[0].actor.motion.clip)},
        {[&](auto& ram) { put_retail_half(ram, Morvek2Mirror::bone(0, 1) + 0x4C + 2, uint16_t(pose.y + 1)); },
         morvek_assets::format("actor 0: actor.motion.pose.rotation[1]: native Vector3 {{ x: {}, y: {}, z: {} }}, "
                               "retail Vector3 {{ x: {}, y: {}, z: {} }}",
                               pose.x, pose.y, pose.z, pose.x, pose.y + 1, pose.z)},

        {[&](auto& ram) { put_retail_half(ram, 0x8008EBD0, world.camera.snap ? 0 : 1); },
         morvek_assets::format("world.camera.snap: native {}, retail {}", world.camera.snap, !world.camera.snap)},
        {[&](auto& ram) { ram[(Morvek2Mirror::slot(0) + 0x2B) & 0x1FFFFF] |= 0x80; },
         "slot.to_json()[\"contacts\"]: native " + (contacts.size() > 1 ? contacts.substr(0, contacts.size() - 1)
                                                                        : std::string("[")) +
             "], retail " + contacts + "63]"},
        {[&](auto& ram) { put_retail_word(ram, 0x800C2F58 + 4, 0x801FFE00); }, "Invalid actor 1 address 0x801ffe00"},
    };
    for (const Case& c : cases) {
        morvek_assets::Bytes bytes = run.ram;
        c.poke(bytes);
        // The whole result is compared, so a poke must give its own line and no second one.
        EXPECT_EQ(state(world, ram_of(bytes), false), c.line);
    }
    // The patrol's fields count only while the patrol runs.
    put_retail_half(patrol_ram, Morvek2Mirror::actor(patrolling) + 0xD8, uint16_t(next + 1));
    EXPECT_EQ(state(patrol, ram_of(patrol_ram), false),
              morvek_assets::format("actor {}: agent.behavior.patrol.next: native {}, retail {}", patrolling, next,
                                    next + 1));
    morvek_assets::Bytes ignored = run.ram;
    put_retail_half(ignored, Morvek2Mirror::actor(patrolling) + 0xD8, uint16_t(next + 1));
    // Whether agent 1 is on patrol after 40 updates depends on the run. If it is, the poked field
    // counts and a line is right, so the check applies only to other behaviours.
    if (!std::holds_alternative<m2::ai::behavior::active::Patrol>(world.agents[patrolling].behavior.active)) {
        EXPECT_EQ(state(world, ram_of(ignored), false), std::nullopt);
    }
    // The initial comparison leaves the terrain and the slots out.
    morvek_assets::Bytes bytes = run.ram;
    put_retail_half(bytes, Morvek2Mirror::actor(0) + 0x11A, 0x5555);
    put_retail_half(bytes, 0x8008E816, 63);
    EXPECT_EQ(state(world, ram_of(bytes), true), std::nullopt);
    // The same image under both modes shows that the pokes do reach compared fields.
    EXPECT_NE(state(world, ram_of(bytes), false), std::nullopt);
}

TEST(Morvek2RetailCheck, TheBuiltProgramChecksAMirrorRecording) {
    TempDir dir;
    const morvek_test::Morvek2KitFiles files = morvek_test::write_morvek2_kit(dir.path());
    const morvek_test::ProfiledProgram program{morvek_test::source_profile_json(), files.profile_json};
    Morvek2MirrorOptions o;
    o.updates = 130;
    o.pad = walk;
    const auto run = morvek_test::morvek2_mirror_run(morvek_test::Morvek2Kit::shared().input(), o);
    ASSERT_TRUE(run.recording.write(dir / "mirror.ram.gz"));
    const TempDir home;
    morvek_test::RunOptions options;
    // Home, config, data and cache all point into a temporary directory, which keeps the run apart
    // from the user's own settings and cached discs.
    options.env = {{"HOME", home.path().string()},
                   {"XDG_CONFIG_HOME", (home / "config").string()},
                   {"XDG_DATA_HOME", (home / "data").string()},
                   {"MORVEK_DISC_CACHE", (home / "cache").string()}};
    options.timeout_seconds = 240;
    // The last argument is the update limit. The recording has 130 updates, so 120 ends the check
    // inside it, and each one advances the clock by 1.
    const auto checked = morvek_test::run(
        {program.path().string(), "check-retail", files.cue.string(), (dir / "mirror.ram.gz").string(), "120"},
        options);
    ASSERT_EQ(checked.status, 0) << checked.err;
    // Python parses the output, writes it again with sorted keys and no spaces, and compares the
    // text: True means the program already printed that form, with one newline at the end.
    const auto sorted = morvek_test::run({"python3", "-c",
                                          "import json,sys; t=sys.stdin.read(); d=json.loads(t); "
                                          "print(json.dumps(d, sort_keys=True, separators=(',', ':')) + '\\n' == t, "
                                          "d['matched_updates'], d['display_clock_advances'])"},
                                         {.input = checked.out});
    EXPECT_EQ(sorted.out, "True 120 [0, 120, 0, 0]\n") << checked.out;

    // Without a limit the same recording is refused: the message goes to standard error and the
    // exit status is 1.
    const auto bounded = morvek_test::run(
        {program.path().string(), "check-retail", files.cue.string(), (dir / "mirror.ram.gz").string()}, options);
    EXPECT_EQ(bounded.status, 1);
    EXPECT_NE(bounded.err.find("M2 retail checking currently covers bounded gameplay; use --scenario or an update "
                               "limit"),
              std::string::npos)
        << bounded.err;
}

}  // namespace
}  // namespace morvek_pc::retail::morvek2
