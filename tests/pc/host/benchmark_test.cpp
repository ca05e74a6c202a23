// The benchmark request and its command line, the per-scene distributions
// and the JSON report with its summary lines and replacing write.
#include "pc/host/benchmark.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cmath>
#include <limits>
#include <sstream>
#include <system_error>
#include <variant>

#include "assets/format.h"
#include "pc/settings/presets.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/profiled_program.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using morvek_pc::host::benchmark::Distribution;
using morvek_pc::host::benchmark::Options;
using morvek_pc::host::benchmark::Report;
using morvek_pc::host::benchmark::SceneResult;
using morvek_test::TempDir;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the command line gives: a run that closes the program when it ends.
Options with(auto change) {
    Options o;
    // The parser sets this on every accepted command line, even an empty one, so the expected
    // options carry it too. A request stored by the window's buttons leaves it at its default.
    o.close_when_done = true;
    change(o);
    return o;
}

TEST(BenchmarkOptions, TheCommandLineWalk) {
    // The variant's type states the outcome: an Options means the arguments are accepted, a string
    // is the exact refusal.
    struct Case {
        std::vector<std::string> args;
        std::variant<Options, std::string> expected;
    };
    // The bytes 0xff and 0xfe can never occur in UTF-8, so the text is malformed both as an
    // option's value and as part of an option's name.
    const std::string bad_text = "\xff\xfe";
    // The limits are inclusive, so 2 and 120 pass while 1 and 121 fail. 65538 is 65536 + 2 and
    // would pass as 2 if it were cut to 16 bits before the range check. A repeated option keeps
    // its last value. Sizes split at a small x: a capital X gives the format message, while a part
    // that is no number, as in 1280x720x2, gives the range message. Preset names ignore case but
    // not spaces, and index 0 is a real choice, distinct from no preset.
    const std::vector<Case> cases = {
        {{}, with([](Options&) {})},
        {{"--offscreen", "--seconds", "2", "--offscreen"}, with([](Options& o) { o.offscreen = true, o.seconds = 2; })},
        {{"--seconds", "120"}, with([](Options& o) { o.seconds = 120; })},
        {{"--seconds", "1"}, "--seconds needs 2\u2013120 seconds per scene"},
        {{"--seconds", "121"}, "--seconds needs 2\u2013120 seconds per scene"},
        {{"--seconds", "8s"}, "--seconds needs 2\u2013120 seconds per scene"},
        {{"--seconds", "65538"}, "--seconds needs 2\u2013120 seconds per scene"},
        {{"--auto", "60"}, with([](Options& o) { o.automatic = true, o.target_fps = 60; })},
        {{"--auto", "120", "--auto", "30"}, with([](Options& o) { o.automatic = true, o.target_fps = 30; })},
        {{"--auto", "45"}, "--auto needs a target of 30, 60 or 120 FPS"},
        {{"--auto", "-60"}, "--auto needs a target of 30, 60 or 120 FPS"},
        {{"--size", "320x7680"}, with([](Options& o) { o.size = std::array<uint32_t, 2>{320, 7680}; })},
        {{"--size", "319x200"}, "Benchmark dimensions must be 320\u20137680 pixels"},
        {{"--size", "1280x7681"}, "Benchmark dimensions must be 320\u20137680 pixels"},
        {{"--size", "1280x720x2"}, "Benchmark dimensions must be 320\u20137680 pixels"},
        {{"--size", "1280X720"}, "--size needs WIDTHxHEIGHT"},
        {{"--preset", "moonlit"}, with([](Options& o) { o.preset = 6; })},
        {{"--preset", "MODERN ULTRA"}, with([](Options& o) { o.preset = 9; })},
        {{"--preset", "Original"}, with([](Options& o) { o.preset = 0; })},
        {{"--preset", "Custom"}, "Unknown visual preset name"},
        {{"--preset", "Moonlit "}, "Unknown visual preset name"},
        {{"--output", "r.json"}, with([](Options& o) { o.output = fs::path("r.json"); })},
        {{"--seconds"}, "Benchmark options need a value"},
        {{"--offscreen", "--output"}, "Benchmark options need a value"},
        {{"--output", bad_text}, "Invalid benchmark option"},
        {{"--" + bad_text, "1"}, "Invalid benchmark option"},
        {{"--fps", "60"}, "Unknown benchmark option --fps"},
        {{"--auto", "60", "--preset", "nowhere"}, "Unknown visual preset name"},
        // Both are refused only after every option was read.
        {{"--preset", "Moonlit", "--auto", "60", "--seconds", "3"}, "Choose --auto or --preset, not both"},
        {{"--auto", "60", "--preset", "Moonlit", "--seconds", "1"}, "--seconds needs 2\u2013120 seconds per scene"},
    };
    for (const Case& c : cases) {
        // The joined arguments label a failure, since every case goes through the same assertions.
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const auto got = Options::parse(c.args);
        if (const auto* ok = std::get_if<Options>(&c.expected)) {
            // The assertion stops the test here on a refusal, because the value is read on the
            // next line. The error is only fetched when the assertion fails, as gtest evaluates
            // the streamed text on failure alone.
            ASSERT_TRUE(got.ok()) << shown << got.error();
            EXPECT_EQ(got.value(), *ok) << shown;
        } else {
            ASSERT_FALSE(got.ok()) << shown;
            EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << shown;
        }
    }
}

TEST(BenchmarkDistribution, NearestRankPercentilesAndTheMean) {
    EXPECT_EQ(Distribution::make(std::vector<float>{}), Distribution{});
    // Every value is filtered out here, which must give the same zero result as an empty input and
    // not a division by a count of 0.
    EXPECT_EQ(Distribution::make(std::vector<float>{kNaN, -1.0f, kInf, -kInf}), Distribution{});
    EXPECT_EQ(Distribution::make(std::vector<float>{7.25f}), (Distribution{1, 7.25f, 7.25f, 7.25f, 7.25f}));

    std::vector<float> twenty;
    // The values go in from largest to smallest, so the ranks below come out right only if make
    // sorts them itself.
    for (int i = 20; i >= 1; --i) twenty.push_back(float(i));
    // The rank is the share of the count rounded up: 0.95 * 20 = 19 gives the 19th value and 0.99
    // * 20 = 19.8 gives the 20th. The median is the 10th value, not the average of two middle
    // ones, while the mean is 210 / 20 = 10.5.
    EXPECT_EQ(Distribution::make(twenty), (Distribution{20, 10.5f, 10, 19, 20}));

    // 420 distinct values: the value at each index is the index itself.
    std::vector<float> many;
    for (int i = 419; i >= 0; --i) many.push_back(float(i));
    // With 420 samples the ranks are 210, 399 and 416 (415.8 rounded up), and each index is one
    // lower: 209, 398 and 415.
    const Distribution d = Distribution::make(many);
    EXPECT_EQ(d.samples, 420u);
    EXPECT_EQ(d.p50_ms, 209.0f);
    EXPECT_EQ(d.p95_ms, 398.0f);
    EXPECT_EQ(d.p99_ms, 415.0f);

    // Non-finite and negative values are dropped; -0 counts and sorts
    // before +0: {-0, -0, +0}.
    const Distribution zeros = Distribution::make(std::vector<float>{0.0f, kNaN, -0.0f, -2.0f, -0.0f, kInf});
    EXPECT_EQ(zeros.samples, 3u);
    // Positive and negative zero compare equal, so only signbit can tell them apart. Of the three
    // values kept, the median is the second, a -0, and p99 is the third, the +0.
    EXPECT_TRUE(std::signbit(zeros.p50_ms));
    EXPECT_FALSE(std::signbit(zeros.p99_ms));
    // All -0: the sum starts from -0, so the mean keeps its sign.
    EXPECT_TRUE(std::signbit(Distribution::make(std::vector<float>{-0.0f, -0.0f}).mean_ms));
}

TEST(BenchmarkDistribution, TheMeanIsSummedInAscendingOrderInSinglePrecision) {
    // Summed from the largest, the small values vanish; ascending they add up.
    std::vector<float> values(1000, 1.0f);
    // The large value stands first, so a sum taken in input order would begin with it.
    values.insert(values.begin(), 1.0e8f);
    // Floats near 1.0e8 are 8 apart, so adding 1 to such a value rounds back to it. The thousand
    // ones are added up first to 1000, which is big enough to count: the total is 100001000, where
    // the other order stays at 100000000.
    float ascending = -0.0f;
    for (int i = 0; i < 1000; ++i) ascending += 1.0f;
    ascending += 1.0e8f;
    EXPECT_EQ(Distribution::make(values).mean_ms, ascending / 1001.0f);
    // The two means differ by about 1 (99901.1 against 99900.1), far more than a float's step at
    // that size, so this check really separates the two orders.
    EXPECT_NE(Distribution::make(values).mean_ms, 1.0e8f / 1001.0f);
}

// Frame and CPU work have 420 samples each; only the GPU count varies. The title is the same for
// every scene and differs from the id, so a summary line with "rooftops" in it was built from the
// id.
SceneResult scene(std::string quality, std::string id, float frame_mean, float frame_p95, float cpu_p95,
                  float gpu_p95, uint64_t gpu_samples) {
    SceneResult s;
    s.quality = std::move(quality);
    s.id = std::move(id);
    s.title = "Rooftops";
    s.artwork = "Original assets";
    s.frame = {420, frame_mean, frame_mean, frame_p95, frame_p95};
    s.cpu_work = {420, 1.0f, 1.0f, cpu_p95, cpu_p95};
    s.gpu = {gpu_samples, gpu_p95, gpu_p95, gpu_p95, gpu_p95};
    return s;
}

// The report mixes ordinary and awkward content: floats without a short exact form, text outside
// ASCII, quotation marks that JSON must escape, and a second scene of zeros without GPU samples.
Report sample_report() {
    Report r;
    r.adapter = "llvmpipe (LLVM 15.0.7, 256 bits)";
    r.backend = "Gl";
    r.size = {1280, 720};
    r.frames_per_scene = 480;
    r.artwork = "Original assets";
    r.scenes.push_back(scene("Modern Ultra", "rooftops", 16.666666f, 18.25f, 9.126f, 12.0625f, 399));
    // Index 3 is the fourth entry of gpu_scene_columns, "actors". Five different values in one
    // entry would reveal swapped fields, which the scene's other distributions, with their
    // repeated figures, could not.
    r.scenes.back().gpu_scene[3] = {12, 0.1f, 0.2f, 0.3f, 1.0f / 3.0f};
    r.scenes.push_back(scene("Trial 2 \u00b7 Local shadow maps \u2264 1024", "garden", 0.0f, 0.0f, 0.0f, 0.0f, 0));
    r.trials.push_back({0, 1, "Modern Ultra", true, 0.123456789f, "Initial measurement"});
    r.selected_trial = 0;
    morvek_pc::settings::library::Auto a;
    a.quality = "Modern Ultra";
    a.adapter = r.adapter;
    a.size = r.size;
    a.target_fps = 60;
    a.note = "Kept \"all\".";
    r.recommendation = a;
    return r;
}

TEST(BenchmarkReport, PublishPrintsOneLinePerSceneAndNothingWithoutScenes) {
    std::ostringstream out;
    // Without a path no file is written and the summary is the only result. An empty optional
    // returned from publish means success.
    EXPECT_EQ(sample_report().publish(std::nullopt, out), std::nullopt);
    // 1000 / 16.666666 gives the 60.0. "Timed" is the frame distribution's sample count and
    // "drawn" is the report's frames per scene. The 999999.9 for a mean of 0 is what single
    // precision gives for 1000 / 0.001f, which lands on 999999.9375. With no GPU samples this line
    // prints 0.00, where the window's table says "Unavailable".
    EXPECT_EQ(out.str(),
              "Benchmark Modern Ultra / rooftops: 60.0 FPS, frame p95 18.25 ms, CPU p95 9.13 ms, GPU p95 12.06 ms "
              "(420 frames timed of 480 drawn, 399 GPU samples)\n"
              "Benchmark Trial 2 \u00b7 Local shadow maps \u2264 1024 / garden: 999999.9 FPS, frame p95 0.00 ms, CPU "
              "p95 0.00 ms, GPU p95 0.00 ms (420 frames timed of 480 drawn, 0 GPU samples)\n");

    Report cancelled;
    cancelled.cancelled = "Cancelled by user";
    TempDir dir;
    std::ostringstream quiet;
    // A run cancelled before its first scene prints nothing, yet its report is still written and
    // holds the reason.
    EXPECT_EQ(cancelled.publish(dir / "report.json", quiet), std::nullopt);
    EXPECT_EQ(quiet.str(), "");
    const std::string text = morvek_test::read_text(dir / "report.json");
    EXPECT_NE(text.find("\"scenes\": [],"), std::string::npos) << text;
    EXPECT_NE(text.find("\"trials\": [],\n  \"selected_trial\": null,\n  \"cancelled\": \"Cancelled by user\",\n"
                        "  \"recommendation\": null\n}"),
              std::string::npos)
        << text;
}

TEST(BenchmarkReport, TheDocumentIsWhatPythonWritesAndItsFloatsReadBack) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const Report r = sample_report();
    const std::string text = r.text();
    ASSERT_FALSE(text.empty());
    // The text ends at its closing brace, as python's dump does; the next comparison depends on
    // that too.
    EXPECT_NE(text.back(), '\n');
    // The document is parsed and written again by python. Equal text means that indentation,
    // escapes and the form of each number match python's own.
    EXPECT_EQ(text, morvek_test::python_json_dump(text, true));

    // The keys in their order, and every float of interest read as a
    // single-precision value by python, bit for bit.
    const auto checked = morvek_test::run(
        {"python3", "-c",
         "import collections, json, struct, sys\n"
         "d = json.loads(sys.stdin.read(), object_pairs_hook=collections.OrderedDict)\n"
         "print(','.join(d.keys()))\n"
         "print(','.join(d['scenes'][0].keys()))\n"
         "print(','.join(d['scenes'][0]['frame'].keys()))\n"
         "print(','.join(d['trials'][0].keys()))\n"
         "print(','.join(d['recommendation'].keys()))\n"
         "g = d['scenes'][0]['gpu_scene'][3]\n"
         "vals = [d['scenes'][0]['frame']['mean_ms'], g['mean_ms'], g['p50_ms'], g['p95_ms'], g['p99_ms'],"
         " d['trials'][0]['budget_excess']]\n"
         "print(' '.join(struct.pack('<f', v)[::-1].hex() for v in vals))\n"},
        {.input = text});
    // A failed script would leave its output empty or partial, so its error text is shown and the
    // comparison below is not reached.
    ASSERT_EQ(checked.status, 0) << checked.err;
    std::string bits;
    // The order must match the script's list: the frame mean, the four figures of gpu_scene[3],
    // then the trial's budget excess. The script packs each value as a little-endian float and
    // reverses the bytes, which gives the same eight hex digits as printing the bits as one
    // number.
    for (const float f : {16.666666f, 0.1f, 0.2f, 0.3f, 1.0f / 3.0f, 0.123456789f})
        bits += morvek_assets::format("{:08x} ", std::bit_cast<uint32_t>(f));
    // The last separator becomes the line end that python's print adds.
    bits.back() = '\n';
    EXPECT_EQ(checked.out,
              "schema,gpu_scene_columns,adapter,backend,size,browser,offscreen,warmup_frames,frames_per_scene,graphics,"
              "artwork,scenes,trials,selected_trial,cancelled,recommendation\n"
              "quality,graphics,id,title,artwork,frame,cpu_work,simulation_audio,geometry_uploads,overlay,submit,"
              "present_wait,gpu,gpu_passes,gpu_scene\n"
              "samples,mean_ms,p50_ms,p95_ms,p99_ms\n"
              "first_scene,scene_count,change,accepted,budget_excess,reason\n"
              "visual,quality,adapter,size,target_fps,met_target,note\n" +
                  bits);
    // These names give meaning to the positions in each scene's gpu_scene array, so their order
    // has to follow the order in which that array is filled.
    EXPECT_NE(text.find("\"gpu_scene_columns\": [\n    \"visibility\",\n    \"sky_clear\",\n    \"terrain_props\",\n"
                        "    \"actors\",\n    \"blood_decals\",\n    \"particles_effects\",\n"
                        "    \"in_scene_overlays\",\n    \"resolve_finish\"\n  ],"),
              std::string::npos);

    // Without the tuner: no trials, no selection, no recommendation.
    Report plain;
    // A default report must already be a complete document: empty lists are written as [] and
    // unset optionals as null, so no key is dropped.
    const std::string bare = plain.text();
    EXPECT_NE(bare.find("\"trials\": [],\n  \"selected_trial\": null,\n  \"cancelled\": null,\n"
                        "  \"recommendation\": null\n}"),
              std::string::npos)
        << bare;
}

TEST(BenchmarkReport, AWriteThatFailsHalfWayKeepsTheEarlierReportWhole) {
    // The file size limit stops the write after a few bytes, for root too.
    TempDir dir;
    const fs::path file = dir / "report.json";
    ASSERT_TRUE(morvek_test::write_text(file, "{\"earlier\": true}"));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges. The sample report is far longer than 64 bytes, so its
    // write is certain to hit the limit.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored
    // the write fails with EFBIG instead, whose text is "File too large".
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::ostringstream out;
    // The error is only stored here. The limit and the signal handler are restored before the
    // first assertion, because a failing ASSERT leaves the test at once and later tests would
    // inherit the 64-byte limit.
    const auto error = sample_report().publish(file, out);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Benchmark report " + file.string() + ": File too large");
    EXPECT_EQ(morvek_test::read_text(file), "{\"earlier\": true}");
    // The half-written temporary file must be gone as well: the folder holds the report and
    // nothing else.
    EXPECT_EQ(morvek_test::folder_names(dir.path()), std::vector<std::string>{"report.json"});
}

TEST(BenchmarkReport, AFailedWriteKeepsTheEarlierReportWhole) {
    // No temporary file can be opened beside the report: the descriptor
    // limit at the lowest free number holds for root too.
    TempDir dir;
    // The report gets a folder of its own, so that warm.json, written one level up, does not
    // appear in the folder listing checked at the end.
    const fs::path folder = dir / "reports";
    const fs::path file = folder / "report.json";
    ASSERT_TRUE(morvek_test::write_text(file, "{\"earlier\": true}"));
    // One publish first, elsewhere, and the error texts: the sanitizers
    // check a type's dynamic form once and need a descriptor for it, which
    // the limit would refuse.
    {
        std::ostringstream ignored;
        ASSERT_EQ(sample_report().publish(dir / "warm.json", ignored), std::nullopt);
        EXPECT_FALSE(std::system_category().message(EMFILE).empty());
        EXPECT_FALSE(std::generic_category().message(EMFILE).empty());
    }
    // open returns the lowest free descriptor number, so this call finds that number and gives it
    // back at once.
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    // The limit is one more than the highest number allowed. If the lowest free number were 5, a
    // limit of 5 would allow 0 to 4, all in use, so the next open fails with EMFILE. Descriptors
    // that are already open keep working.
    none.rlim_cur = rlim_t(lowest_free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    std::ostringstream out;
    const auto error = sample_report().publish(file, out);
    ::setrlimit(RLIMIT_NOFILE, &old);
    // The old limit is back by now. The checks below open the report and its folder themselves and
    // would fail under the lowered one.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Benchmark report " + file.string() + ": Too many open files");
    EXPECT_EQ(morvek_test::read_text(file), "{\"earlier\": true}");
    EXPECT_EQ(morvek_test::folder_names(folder), std::vector<std::string>{"report.json"});
    // The summary came first, failure or not.
    EXPECT_EQ(out.str().rfind("Benchmark Modern Ultra / rooftops: ", 0), 0u);

    // A second publish replaces the file.
    EXPECT_EQ(sample_report().publish(file, out), std::nullopt);
    // The file is compared with a newly built report, so text must give the same result for equal
    // reports.
    EXPECT_EQ(morvek_test::read_text(file), sample_report().text());
}

// The sub-command as a child process on the kit disc: a refusal before the
// disc is read, and an accepted request run to its end.
TEST(BenchmarkCommand, RefusesBadOptionsAndRunsAGoodRequestToItsEnd) {
    TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program(files.profile_json);
    // The child's home, settings, data and disc cache all lie in this fresh folder, so neither a
    // user's own files nor an earlier test can affect the run, and it starts as a first run.
    TempDir home;
    const auto run = [&](std::vector<std::string> args) {
        // The arguments are taken by value, so the program's path can be put in front without
        // changing the caller's list.
        args.insert(args.begin(), program.path().string());
        morvek_test::RunOptions o;
        // The GL driver keeps allocations past the leak check (as in the
        // window run test), so the child runs without it.
        o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
                 {"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"SDL_VIDEODRIVER", "offscreen"}};
        // The accepted run draws 600 frames under the sanitizers.
        o.timeout_seconds = 900;
        return morvek_test::run(args, o);
    };
    // The refusal has to reach both the exit status and the error stream: a script sees the 1, a
    // person the message.
    const auto refused = run({"benchmark", files.cue.string(), "--auto", "45"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--auto needs a target of 30, 60 or 120 FPS"), std::string::npos) << refused.err;
    // The disc file named here does not exist. Getting the message about the options, and not one
    // about the file, shows that the options are checked first.
    const auto both = run({"benchmark", (dir / "missing.cue").string(), "--preset", "Moonlit", "--auto", "60"});
    EXPECT_NE(both.err.find("Choose --auto or --preset, not both"), std::string::npos) << both.err;

    // A good request runs the main game's five scenes offscreen, prints a
    // line for each and writes the report, then the program ends.
    const auto accepted = run({"benchmark", files.cue.string(), "--seconds", "2", "--offscreen", "--size", "320x320",
                               "--preset", "Original", "--output", (dir / "report.json").string()});
    // The drawing takes 5 scenes of 2 seconds at 60 frames a second, 600 frames in all, which is
    // why the child has so long a time limit.
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    const std::vector<std::string> ids = {"village-lights", "snow-courtyard", "garden-water", "checkpoint-guards",
                                          "waterfall"};
    // The lines are searched for one by one, so their order is not checked here; the list read
    // from the report below does that.
    for (const std::string& id : ids)
        EXPECT_NE(accepted.out.find("Benchmark Original / " + id + ": "), std::string::npos) << accepted.out;
    // A first run on the software renderer, but the run names its preset:
    // no word of the look a first run would have chosen.
    EXPECT_EQ(accepted.out.find("is a software renderer"), std::string::npos) << accepted.out;
    ASSERT_TRUE(fs::exists(dir / "report.json"));
    // Without python the test ends here as passed and not as skipped, since the command itself has
    // already been checked.
    if (!morvek_test::have_tool("python3")) return;
    const auto read = morvek_test::run(
        {"python3", "-c",
         "import json, sys\nd = json.load(open(sys.argv[1]))\n"
         "print(' '.join(s['id'] for s in d['scenes']), d['size'], d['offscreen'], d['cancelled'])",
         (dir / "report.json").string()});
    // The text is python's view of the JSON: a list for the size, True for true and None for null,
    // so the run was offscreen and not cancelled.
    EXPECT_EQ(read.out, "village-lights snow-courtyard garden-water checkpoint-guards waterfall [320, 320] True None\n");
}

}  // namespace
