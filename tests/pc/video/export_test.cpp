// The offline MP4 export: the chapter timeline, opening, writing and
// finishing against a stand-in encoder on the recording GPU device, the
// placement of the finished files, and a small export through the real
// ffmpeg on Mesa, checked with ffprobe and sox.
#include "pc/video/export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "pc/demo/player.h"
#include "pc/renderer/renderer.h"
#include "tests/support/demo_clip.h"
#include "tests/support/audio_clips.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/process.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::video {
namespace {

namespace fs = std::filesystem;
using morvek_pc::renderer::Renderer;
using morvek_test::ScopedEnv;
using morvek_test::TempDir;
using Env = std::map<std::string, std::optional<std::string>>;

// Drives Export from opening to finish() and checks the files left on disk, the error texts and
// the messages on stderr. Most tests use Fixture: fake() selects the encoder program and its mode
// through the environment, open() starts an export in a temporary folder, and write() puts known
// pixels into the capture texture and hands them on frame by frame. The environment has to be set
// before opening, frames have to come in order, and finish() consumes the export. The last test
// uses ffmpeg itself with rendered frames and measures the picture, chapters and sound of the
// result.
constexpr uint32_t kSmallWidth = 8;  // rows of 32 bytes, read back padded to 256
constexpr uint32_t kSmallHeight = 4;
// 8 × 4 pixels of 4 bytes, 128 in all. File sizes are checked against this, so padding from the
// readback rows must not reach the encoder.
constexpr size_t kSmallFrame = kSmallWidth * kSmallHeight * 4;

// Sets just the device and the queue, which is what the export needs to copy and read back a
// texture; the other members keep their defaults.
Renderer bare_renderer(const gpu::Device& device) {
    Renderer renderer;
    renderer.device = device;
    renderer.queue = device.queue();
    return renderer;
}

// The tests hold the result in a local for as long as the export lives, since the program is
// looked up at opening and may be run again for the audio mux.
ScopedEnv fake(const std::string& mode, std::optional<fs::path> record = std::nullopt) {
    return ScopedEnv(Env{{"MORVEK_FFMPEG", MORVEK_FAKE_FFMPEG},
                         {"MORVEK_FAKE_FFMPEG_MODE", mode},
                         {"MORVEK_FAKE_FFMPEG_RECORD", record ? std::optional(record->string()) : std::nullopt}});
}

// The names in a folder.
std::set<std::string> entries(const fs::path& folder) {
    // Hidden names are listed too, so a leftover .morvek-video- folder shows up in the
    // comparisons. Subfolders are not entered.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// No child of this process is left, running or as a zombie.
bool no_children() {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid for one it has just
    // collected; it fails with ECHILD when there are no children at all. It asks about the whole
    // process, so a test using this must have no other child.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Frame n: byte i of it is (n × 13 + i) mod 251.
std::vector<uint8_t> frame_pixels(uint64_t n, uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    // The modulus is prime and so doesn't line up with rows of 32 or 256 bytes, and each frame is
    // shifted by 13. A swapped frame, a shifted row or padding left in therefore changes the
    // bytes: frame 2 starts with 26, its second row with 58.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((n * 13 + i) % 251);
    return bytes;
}

Chapters chapters(std::vector<Chapter> list, uint64_t total) {
    auto made = Chapters::timeline("Show", list, total);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    // Lists meant to be refused go to Chapters::timeline directly.
    EXPECT_TRUE(made.ok()) << made.error();
    return std::move(made).value();
}

// A stand-in encoder's export on the recording device.
struct Fixture {
    // The order of the members matters: the renderer is built from gpu.device, and the destination
    // from dir.
    morvek_test::RecordingDevice gpu;
    Renderer renderer = bare_renderer(gpu.device);
    TempDir dir;
    fs::path destination = dir / "clip.mp4";

    Result<Export> open(const Chapters& c, uint32_t width = kSmallWidth, uint32_t height = kSmallHeight) {
        // gtest allows one stderr capture at a time, so no capture may be open when this is
        // called.
        testing::internal::CaptureStderr();
        auto opened = Export::timeline(renderer, destination, c, width, height, gpu::TextureFormat::Rgba8Unorm);
        last_err = testing::internal::GetCapturedStderr();
        return opened;
    }
    // Frames `from` to `to` - 1, each with its own pixels. The recording
    // device cannot draw: a twin of the capture texture that also takes
    // uploads stands in for the rendered frame.
    Status write(Export& e, uint64_t from, uint64_t to) {
        const gpu::Extent3d size = e.texture.size();
        // A texture's usage is fixed when it is created, so the flag needs a new texture. The swap
        // happens on the first write; later calls find CopyDst set and keep the twin.
        if (!(e.texture.descriptor().usage & gpu::TextureUsage::CopyDst)) {
            gpu::TextureDescriptor twin = e.texture.descriptor();
            twin.usage |= gpu::TextureUsage::CopyDst;
            e.texture = gpu.device.create_texture(twin);
        }
        for (uint64_t n = from; n < to; ++n) {
            // The upload's rows are tight, width × 4 bytes. Padding to 256 arises in the export's
            // own readback, which is the part under test.
            gpu.device.queue().write_texture({e.texture}, frame_pixels(n, size.width, size.height),
                                             {0, size.width * 4, size.height}, size);
            // The first refused frame ends the loop, and its error goes back to the test.
            MORVEK_TRY(e.write_frame(renderer, n, "clip"));
        }
        return {};
    }
    // The work folders beside the destination.
    size_t work_folders() const {
        size_t n = 0;
        // rfind with position 0 matches at the start of the name alone, and the comparison adds 1
        // or 0.
        for (const std::string& name : entries(dir.path())) n += name.rfind(".morvek-video-", 0) == 0;
        return n;
    }
    std::string last_err;
};

// --- Chapters ----------------------------------------------------------------------

TEST(VideoChapters, TwoChaptersOfTwoMinutes) {
    // At 60 frames a second the second chapter starts at one minute and the whole lasts two.
    const Chapters c = chapters({{0, "Harbour"}, {3600, "Gate"}}, 7200);
    // A chapter ends where the next one starts, the last at the total. The 1/60 time base lets
    // frame numbers stand in the metadata as they are.
    EXPECT_EQ(c.ffmetadata,
              ";FFMETADATA1\ntitle=Show\n"
              "\n[CHAPTER]\nTIMEBASE=1/60\nSTART=0\nEND=3600\ntitle=Harbour\n"
              "\n[CHAPTER]\nTIMEBASE=1/60\nSTART=3600\nEND=7200\ntitle=Gate\n");
    EXPECT_EQ(c.listing, "00:00 Harbour\n01:00 Gate\n");
    EXPECT_EQ(c.starts, (std::vector<uint64_t>{0, 3600}));
    EXPECT_EQ(c.total, 7200u);
    EXPECT_EQ(key_frame_times(c.starts), "0,60");
    // The times are seconds, start / 60, with as many digits as they need: 750 gives 12.5 and
    // frame 1 keeps its full fraction. The starts need not be in order here.
    EXPECT_EQ(key_frame_times({0, 750, 1800, 1}), "0,12.5,30,0.016666666666666666");
}

TEST(VideoChapters, TitlesAreCleanedAndEscapedForTheMetadataOnly) {
    const Chapters c = chapters({{0, "A=B; #1"}, {60, "back\\slash"}, {120, "two\nlines\r"}}, 180);
    const Chapters programme = std::move(Chapters::timeline("Show #2\n=", {{0, "x"}}, 1)).value();
    EXPECT_NE(c.ffmetadata.find("title=A\\=B\\; \\#1\n"), std::string::npos) << c.ffmetadata;
    EXPECT_NE(c.ffmetadata.find("title=back\\\\slash\n"), std::string::npos) << c.ffmetadata;
    EXPECT_NE(c.ffmetadata.find("title=two lines \n"), std::string::npos) << c.ffmetadata;
    EXPECT_EQ(c.listing, "00:00 A=B; #1\n00:01 back\\slash\n00:02 two lines \n");
    // The programme's own title is treated like a chapter's. The 32 characters are the 13 of the
    // header line and 19 for the title line with the blank line after it.
    EXPECT_EQ(programme.ffmetadata.substr(0, 32), ";FFMETADATA1\ntitle=Show \\#2 \\=\n\n");
}

TEST(VideoChapters, StartTimesPastAnHourShowTheHours) {
    struct Case {
        uint64_t start;
        const char* shown;
    };
    // Seconds are rounded down: 215999 frames are just short of an hour and read 59:59. From
    // 216000 on the hours come first, without a leading zero, so 223500 frames, 3725 seconds, read
    // 1:02:05.
    const Case cases[] = {{7500, "02:05"}, {215'999, "59:59"}, {216'000, "1:00:00"}, {223'500, "1:02:05"},
                          {2'376'000, "11:00:00"}};
    for (const Case& c : cases) {
        // The total is one frame past the start, the smallest that is valid, as a chapter has to
        // begin before the end.
        const Chapters made = chapters({{0, "a"}, {c.start, "b"}}, c.start + 1);
        EXPECT_EQ(made.listing, std::string("00:00 a\n") + c.shown + " b\n") << c.start;
    }
}

TEST(VideoChapters, InvalidTimelines) {
    struct Case {
        const char* name;
        std::vector<Chapter> list;
        uint64_t total;
    };
    // Each case breaks one rule: there is a chapter, the first starts at 0, starts rise strictly,
    // and the last lies below the total.
    const Case cases[] = {
        {"no chapters", {}, 60},
        {"first start above 0", {{1, "a"}}, 60},
        {"two equal starts", {{0, "a"}, {30, "b"}, {30, "c"}}, 60},
        {"falling starts", {{0, "a"}, {40, "b"}, {30, "c"}}, 60},
        {"last start at the total", {{0, "a"}, {60, "b"}}, 60},
        {"a total of 0", {{0, "a"}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chapters::timeline("Show", c.list, c.total).error(), "Invalid video chapter timeline") << c.name;
}

TEST(VideoThreads, TheProcessorsReportedUpToSixteen) {
    const unsigned n = thread_count();
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, 16u);
    const unsigned reported = std::thread::hardware_concurrency();
    // The library may report 0 when it can't tell the number of processors; four threads are used
    // then. A machine with 32 gets 16.
    EXPECT_EQ(n, reported == 0 ? 4u : std::min(reported, 16u));
}

// --- Opening -------------------------------------------------------------------------

TEST(VideoOpen, TheDestinationMustBeAnMp4File) {
    const auto env = fake("encode");
    const Chapters c = chapters({{0, "a"}}, 1);
    // The extension decides, not the last letters. A bare ".mp4" is a hidden file without an
    // extension to std::filesystem, and "clipmp4" has no dot.
    for (const char* name : {"clip.mp4v", ".mp4", "clip", "..", "clip.mp", "clipmp4"}) {
        Fixture f;
        f.destination = f.dir / name;
        EXPECT_EQ(f.open(c).error(), "--video needs an .mp4 destination") << name;
        // The refusal has to come before a work folder is made or an encoder started.
        EXPECT_TRUE(entries(f.dir.path()).empty()) << name;
    }
    // Case doesn't matter, and only what follows the last dot counts.
    for (const char* name : {"clip.MP4", "x.Mp4", "a.b.mp4"}) {
        Fixture f;
        f.destination = f.dir / name;
        auto opened = f.open(c);
        EXPECT_TRUE(opened.ok()) << name << ": " << opened.error();
    }
}

TEST(VideoOpen, NothingIsReplacedAndNothingCreated) {
    const auto env = fake("encode");
    struct Case {
        const char* name;
        const char* taken;
        bool dangling;
    };
    const Case cases[] = {{"the destination", "clip.mp4", false},
                          {"the chapters destination", "clip.chapters.txt", false},
                          {"a dangling link at the destination", "clip.mp4", true},
                          {"a dangling link at the chapters", "clip.chapters.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const fs::path taken = f.dir / c.taken;
        // A link to a missing target looks absent to a check that follows links, yet the name is
        // taken. The refusal has to look at the link itself.
        if (c.dangling)
            fs::create_symlink(f.dir / "nowhere", taken);
        else
            ASSERT_TRUE(morvek_test::write_text(taken, "mine"));
        EXPECT_EQ(f.open(chapters({{0, "a"}}, 1)).error(), "Refusing to overwrite " + taken.string());
        // The taken name is still alone in the folder: no work folder was left beside it.
        EXPECT_EQ(entries(f.dir.path()), std::set<std::string>{c.taken});
        if (!c.dangling) {
            // The file's contents are compared as well, because opening it for writing would empty
            // it and keep the name.
            EXPECT_EQ(morvek_test::read_text(taken), "mine");
        }
    }
}

TEST(VideoOpen, OnlyRgbaCapturesAreTaken) {
    const auto env = fake("encode");
    Fixture f;
    // Called directly because Fixture::open fixes the format to RGBA.
    testing::internal::CaptureStderr();
    const auto refused = Export::timeline(f.renderer, f.destination, chapters({{0, "a"}}, 1), kSmallWidth,
                                          kSmallHeight, gpu::TextureFormat::R8Unorm);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.error(), "Video capture format r8unorm is unsupported");
    EXPECT_TRUE(entries(f.dir.path()).empty());
    // The sRGB variant has the same byte order, so it goes to ffmpeg under the same name.
    EXPECT_EQ(pixel_format(gpu::TextureFormat::Rgba8UnormSrgb), "rgba");
}

TEST(VideoOpen, AMissingProgramGivesTheStartMessageAndLeavesNothing) {
    Fixture f;
    // A path inside the new, empty folder is sure not to exist, whatever is installed on the
    // machine.
    ScopedEnv env(Env{{"MORVEK_FFMPEG", (f.dir / "no-such-ffmpeg").string()}});
    EXPECT_EQ(f.open(chapters({{0, "a"}}, 1)).error(),
              "Cannot start FFmpeg: No such file or directory. Install FFmpeg or set MORVEK_FFMPEG.");
    // Whatever was made before the failed start has to be removed again.
    EXPECT_TRUE(entries(f.dir.path()).empty());
}

// A destination folder named like an option and a protocol changes nothing
// ffmpeg is told: every path goes through the file protocol.
TEST(VideoOpen, TheEncoderIsStartedWithTheseArguments) {
    // Comes before fake() because the record file lies in its folder; the environment is still set
    // before f.open.
    Fixture f;
    const fs::path record = f.dir / "arguments.txt";
    const auto env = fake("encode", record);
    const fs::path folder = f.dir / "-x" / "concat:a|b";
    fs::create_directories(folder);
    f.destination = folder / "show.mp4";
    auto opened = f.open(chapters({{0, "a"}, {750, "b"}, {1800, "c"}}, 1900));
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(f.last_err, "Exporting 1900 frames at 3840×2160 / 60 fps to " + f.destination.string() + "\n");
    const fs::path work = opened->files.folder;
    EXPECT_TRUE(work.is_absolute());
    // The work folder stands beside the destination so that the finished files can be linked or
    // renamed into place, which works within one file system.
    EXPECT_EQ(work.parent_path(), fs::absolute(folder).lexically_normal());
    const std::string name = work.filename().string();
    // The process number in the name keeps two programs exporting to the same folder apart.
    EXPECT_EQ(name.rfind(".morvek-video-" + std::to_string(getpid()) + "-", 0), 0u) << name;
    // The encoder runs from here on: on a busy machine it may already have
    // made its output.
    std::set<std::string> made = entries(work);
    made.erase("video.mp4");
    EXPECT_EQ(made, (std::set<std::string>{"chapters.ffmetadata", "chapters.txt", "encoder.log"}));
    EXPECT_EQ(morvek_test::read_text(work / "chapters.txt"), "00:00 a\n00:12 b\n00:30 c\n");
    EXPECT_EQ(opened->texture.descriptor().label, "Offline video");
    EXPECT_EQ(opened->texture.descriptor().usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc);
    EXPECT_EQ(opened->total, 1900u);
    // Closing the pipe tells the encoder that the input has ended. Waiting first would block, with
    // the encoder still expecting frames.
    opened->input.close();
    // The record is read below, once the encoder has ended and written all of it.
    ASSERT_TRUE(opened->encoder->wait().ok());

    // The whole list is compared in order, since ffmpeg applies options to the input or output
    // that follows them. The size is the capture's 8 by 4, and the forced key frames are the
    // chapter starts in seconds: 750 / 60 = 12.5 and 1800 / 60 = 30.
    const std::vector<std::string> expected = {
        "-hide_banner", "-loglevel", "warning", "-nostdin",
        "-f", "rawvideo", "-pixel_format", "rgba", "-video_size", "8x4", "-framerate", "60", "-i", "pipe:0",
        "-f", "ffmetadata", "-i", "file:" + (work / "chapters.ffmetadata").string(),
        "-map", "0:v:0", "-map_metadata", "1", "-map_chapters", "1", "-an",
        "-vf",
        "scale=in_range=full:out_range=tv:out_color_matrix=bt709,format=yuv420p,setparams=range=limited:"
        "color_primaries=bt709:color_trc=bt709:colorspace=bt709,setsar=1",
        "-c:v", "libx264", "-preset", "fast", "-crf", "16", "-maxrate", "68M", "-bufsize", "136M",
        "-profile:v", "high", "-level:v", "5.2", "-g", "30", "-bf", "2", "-x264-params", "open-gop=0",
        "-fps_mode", "passthrough",
        "-color_range", "tv", "-colorspace", "bt709", "-color_trc", "bt709", "-color_primaries", "bt709",
        "-movflags", "+faststart+negative_cts_offsets", "-use_editlist", "0", "-video_track_timescale", "60000",
        "-threads", std::to_string(thread_count()),
        "-force_key_frames", "0,12.5,30",
        "-f", "mp4", "file:" + (work / "video.mp4").string(), "--"};
    std::vector<std::string> seen;
    // The record holds one argument to a line, so an argument with a line break in it would be
    // seen as two.
    std::istringstream lines(morvek_test::read_text(record));
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// --- Writing and finishing ------------------------------------------------------------

TEST(VideoWrite, FramesComeInOrderAndReachTheEncoderUnpadded) {
    const auto env = fake("encode");
    Fixture f;
    auto opened = f.open(chapters({{0, "a"}, {3, "b"}}, 6));
    ASSERT_TRUE(opened.ok()) << opened.error();
    // Moved out of the Result because finish() takes the export as an rvalue.
    Export e = std::move(opened).value();
    ASSERT_TRUE(f.write(e, 0, 4).ok());
    // Four frames are in, so frame 4 is the one expected: 5 would skip it and 3 repeat one.
    // Neither refusal may change the count.
    EXPECT_EQ(e.write_frame(f.renderer, 5, "clip").error(), "Video timeline skipped or repeated a frame");
    EXPECT_EQ(e.write_frame(f.renderer, 3, "clip").error(), "Video timeline skipped or repeated a frame");
    EXPECT_EQ(e.frames, 4u);
    // Going on with frame 4 shows that the refused calls neither ended the export nor, by the
    // bytes compared below, reached the encoder.
    ASSERT_TRUE(f.write(e, 4, 6).ok());
    testing::internal::CaptureStderr();
    const Status finished = std::move(e).finish();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished.ok()) << finished.error();
    // Six frames last a tenth of a second, shown as 0s.
    EXPECT_EQ(err, "Saved " + f.destination.string() + " (6 frames, 0s)\nYouTube description chapters: " +
                       (f.dir / "clip.chapters.txt").string() + "\n");
    std::vector<uint8_t> expected;
    for (uint64_t n = 0; n < 6; ++n) {
        const auto frame = frame_pixels(n, kSmallWidth, kSmallHeight);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    // In this mode the output equals what was sent to the encoder, so the file must be the six
    // frames end to end, 768 bytes, without row padding.
    EXPECT_EQ(morvek_test::read_bytes(f.destination), expected);
    EXPECT_EQ(morvek_test::read_text(f.dir / "clip.chapters.txt"), "00:00 a\n00:00 b\n");
    EXPECT_EQ(entries(f.dir.path()), (std::set<std::string>{"clip.mp4", "clip.chapters.txt"}));
    EXPECT_TRUE(no_children());
}

TEST(VideoWrite, RowsThatNeedNoPaddingAreWrittenWhole) {
    const auto env = fake("encode");
    Fixture f;
    auto opened = f.open(chapters({{0, "a"}}, 2), 64, 3);  // 256-byte rows
    ASSERT_TRUE(opened.ok()) << opened.error();
    Export e = std::move(opened).value();
    // Makes sure this is the other case: 64 × 4 is 256 already, so the rows of the readback have
    // no padding to strip.
    ASSERT_EQ(e.readback.bytes_per_row, 256u);
    ASSERT_TRUE(f.write(e, 0, 2).ok());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(std::move(e).finish().ok());
    testing::internal::GetCapturedStderr();
    auto expected = frame_pixels(0, 64, 3);
    const auto second = frame_pixels(1, 64, 3);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(morvek_test::read_bytes(f.destination), expected);
}

TEST(VideoWrite, AnEncoderThatHasGoneFailsTheFrameWithItsLog) {
    const auto env = fake("encode-quit");
    Fixture f;
    auto opened = f.open(chapters({{0, "a"}}, 10));
    ASSERT_TRUE(opened.ok()) << opened.error();
    Export e = std::move(opened).value();
    // Wait until it has exited, leaving it to the export to collect.
    siginfo_t info{};
    // Without this wait the first frame could still fit into the pipe and be written without
    // error. WNOWAIT leaves the exited child uncollected, so the export can still collect it.
    ASSERT_EQ(waitid(P_PID, id_t(e.encoder->pid()), &info, WEXITED | WNOWAIT), 0);
    const Status written = f.write(e, 0, 1);
    // Writing to the closed pipe has to come back as an error and not end the test program by
    // SIGPIPE. The encoder's log follows the system's text.
    EXPECT_EQ(written.error(), "Video frame 0: Broken pipe\nencoder stopped reading\n");
    // A frame that failed is not counted.
    EXPECT_EQ(e.frames, 0u);
}

TEST(VideoFinish, FailuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        const char* mode;
        bool sound;
        uint64_t written;
        bool skew_sound;
        std::string error;
    };
    // Two clips of one second each make 120 frames. Writing 100 of them is an interruption; the
    // other cases write all and fail at a later step of finish().
    const Case cases[] = {
        {"interrupted", "encode", false, 100, false, "Video interrupted after 100 of 120 frames"},
        {"the encoder fails", "encode-fail", false, 120, false, "FFmpeg exit status: 1: x264 refused the frames\n"},
        {"sound and picture differ", "encode", true, 120, true, "Video and audio frame counts differ"},
        {"the mux fails", "mux-fail", true, 120, false, "Audio mux: mux broke\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto env = fake(c.mode);
        Fixture f;
        demo::Player run;
        run.video = f.destination;
        run.sound = c.sound;
        run.clips = {morvek_test::demo_clip("first", "First", 1),
                     morvek_test::demo_clip("second", "Second", 1)};
        run.order = {0, 1};
        testing::internal::CaptureStderr();
        // Export::create takes the chapters, the total and the sound setting from the run, where
        // Export::timeline is given a chapter list.
        auto opened = Export::create(f.renderer, run, kSmallWidth, kSmallHeight, gpu::TextureFormat::Rgba8Unorm);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened.ok()) << opened.error();
        Export e = std::move(opened).value();
        ASSERT_EQ(e.sound.has_value(), c.sound);
        ASSERT_TRUE(f.write(e, 0, c.written).ok());
        // Leaves the sound one frame short, 119 against 120, after all writes have succeeded, so
        // that finish() alone can notice.
        if (c.skew_sound) --e.sound->frames;
        EXPECT_EQ(std::move(e).finish().error(), c.error);
        // Neither the video nor the chapter list may appear when a step fails, and the work folder
        // goes too.
        EXPECT_TRUE(entries(f.dir.path()).empty());
        // The encoder has to be collected on every one of these paths, also when finish() gives up
        // early.
        EXPECT_TRUE(no_children());
    }
}

TEST(VideoFinish, AnExportDroppedMidwayEndsItsEncoderAndRemovesItsFolder) {
    const auto env = fake("encode");
    Fixture f;
    {
        auto opened = f.open(chapters({{0, "a"}}, 10));
        ASSERT_TRUE(opened.ok()) << opened.error();
        // Writes through the Result instead of moving the export out, so it is destroyed at the
        // end of this block, before the checks after it.
        ASSERT_TRUE(f.write(*opened, 0, 2).ok());
        // Shows that there was a folder to remove, so the empty folder below means something.
        EXPECT_EQ(f.work_folders(), 1u);
    }
    EXPECT_TRUE(entries(f.dir.path()).empty());
    EXPECT_TRUE(no_children());
}

TEST(VideoExportRun, NinetySecondsWithSound) {
    const auto env = fake("encode");
    Fixture f;
    demo::Player run;
    run.video = f.destination;
    run.sound = true;
    run.clips = {morvek_test::demo_clip("unused", "Unused", 5),
                 morvek_test::demo_clip("harbour", "Harbour", 30),
                 morvek_test::demo_clip("gate", "Gate = #2", 60)};
    // The order lists indices into the clips: gate for 60 seconds, then harbour for 30, which
    // makes 5400 frames. Clip 0 is not in the order and adds neither time nor a chapter.
    run.order = {2, 1};
    testing::internal::CaptureStderr();
    auto opened = Export::create(f.renderer, run, kSmallWidth, kSmallHeight, gpu::TextureFormat::Rgba8Unorm);
    const std::string opening = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error();
    Export e = std::move(opened).value();
    EXPECT_EQ(opening, "Exporting 5400 frames at 3840×2160 / 60 fps to " + f.destination.string() + "\n");
    EXPECT_EQ(e.starts, (std::vector<uint64_t>{0, 3600}));
    EXPECT_EQ(morvek_test::read_text(e.files.folder / "chapters.ffmetadata"),
              ";FFMETADATA1\ntitle=Morvek: Kelvash Dravel — Native PC Showcase\n"
              "\n[CHAPTER]\nTIMEBASE=1/60\nSTART=0\nEND=3600\ntitle=Gate \\= \\#2\n"
              "\n[CHAPTER]\nTIMEBASE=1/60\nSTART=3600\nEND=5400\ntitle=Harbour\n");
    // The run's clock drives the frame numbers; a clip's ticks past its
    // start that skip a frame are refused.
    for (run.position = 0; run.position < 2; ++run.position) {
        const uint64_t ticks = run.position == 0 ? 3600 : 1800;
        // The frame number is the clip's start plus its ticks, so the first clip gives 0 to 3599
        // and the second goes on from 3600 to 5399.
        for (run.ticks = 0; run.ticks < ticks; ++run.ticks) ASSERT_TRUE(e.write(f.renderer, run).ok()) << run.ticks;
    }
    run.position = 1;
    run.ticks = 0;
    // Position 1 at tick 0 is frame 3600 again, while the export expects 5400.
    EXPECT_EQ(e.write(f.renderer, run).error(), "Video timeline skipped or repeated a frame");
    // One frame of sound goes with each picture, and the refused write must not have added one, or
    // finish() would find the counts different.
    EXPECT_EQ(e.sound->frames, 5400u);
    // Kept now because finish() consumes the export.
    const fs::path work = e.files.folder;
    testing::internal::CaptureStderr();
    const Status finished = std::move(e).finish();
    const std::string saved = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(saved, "Saved " + f.destination.string() + " (5400 frames, 90s)\nYouTube description chapters: " +
                         (f.dir / "clip.chapters.txt").string() + "\n");
    EXPECT_FALSE(fs::exists(work));
    // The stand-in's mux copied the encoder's output.
    EXPECT_EQ(fs::file_size(f.destination), 5400 * kSmallFrame);
    // The listing is for reading and keeps = and # as they are, unlike the metadata above.
    EXPECT_EQ(morvek_test::read_text(f.dir / "clip.chapters.txt"), "00:00 Gate = #2\n01:00 Harbour\n");
}

TEST(VideoExportRun, WithoutADestinationThereIsNoExport) {
    Fixture f;
    demo::Player run;
    run.clips = {morvek_test::demo_clip("a", "A", 2)};
    run.order = {0};
    // No encoder is set up here: the missing destination alone has to refuse the run.
    EXPECT_EQ(Export::create(f.renderer, run, kSmallWidth, kSmallHeight, gpu::TextureFormat::Rgba8Unorm).error(),
              "No video destination");
}

TEST(VideoProgress, ALineEveryTenSeconds) {
    const auto env = fake("encode");
    Fixture f;
    // The export reads the time through the lambda below, which refers to this variable, so the
    // test moves the clock without waiting.
    Clock::time_point now{};
    testing::internal::CaptureStderr();
    auto opened = Export::timeline(f.renderer, f.destination, chapters({{0, "a"}}, 8), kSmallWidth, kSmallHeight,
                                   gpu::TextureFormat::Rgba8Unorm, [&] { return now; });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error();
    Export e = std::move(opened).value();
    // The clock reads 9.999, 10, 15 and 30 seconds at the four frames. The first is 1 ms too early
    // for a line, the second is due, the third comes 5 seconds after that line and the fourth 20.
    const std::chrono::milliseconds steps[] = {std::chrono::milliseconds(9999), std::chrono::milliseconds(1),
                                               std::chrono::milliseconds(5000), std::chrono::milliseconds(15000)};
    std::string lines;
    for (uint64_t n = 0; n < 4; ++n) {
        // Moved before the write, so the frame already sees the new time.
        now += steps[n];
        testing::internal::CaptureStderr();
        ASSERT_TRUE(e.write_frame(f.renderer, n, n == 3 ? "gate" : "harbour").ok());
        lines += testing::internal::GetCapturedStderr();
    }
    // Two frames in ten seconds give the 0.2. The name at the end is the one passed with the frame
    // that caused the line.
    EXPECT_EQ(lines,
              "Video 2/8 frames (25.0%) · 0.2 rendered fps · harbour\n"
              "Video 4/8 frames (50.0%) · 0.1 rendered fps · gate\n");
}

// --- Placement --------------------------------------------------------------------------

TEST(VideoPlacement, FinishedWorkIsNeverLostNorHalfPlaced) {
    struct Case {
        const char* name;
        // The errno of each call (link or rename, to the video or the
        // chapters); absent calls go to the system.
        std::map<std::pair<Placing, bool>, int> refused;
        bool ok;
        std::string error;  // before "; the exported files are kept in …"
    };
    // True stands for the video and false for the chapters, as in the map's keys.
    const std::pair<Placing, bool> link_video{Placing::Link, true}, link_chapters{Placing::Link, false},
        rename_chapters{Placing::Rename, false};
    // Linking is tried first. EPERM, EOPNOTSUPP and EMLINK mean that links can't be used here, and
    // a rename follows; EIO and EEXIST end the placement at once.
    const Case cases[] = {
        {"no hard links: both renamed", {{link_video, EPERM}, {link_chapters, EOPNOTSUPP}}, true, ""},
        {"too many links: renamed", {{link_video, EMLINK}, {link_chapters, EMLINK}}, true, ""},
        {"the chapters cannot be linked", {{link_chapters, EIO}}, false, "Input/output error"},
        {"the chapters cannot be renamed either",
         {{link_video, EPERM}, {link_chapters, EPERM}, {rename_chapters, EACCES}},
         false,
         "Permission denied"},
        {"a file appeared at the destination", {{link_video, EEXIST}}, false, "File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto env = fake("encode");
        Fixture f;
        auto opened = f.open(chapters({{0, "a"}}, 2));
        ASSERT_TRUE(opened.ok()) << opened.error();
        Export e = std::move(opened).value();
        ASSERT_TRUE(f.write(e, 0, 2).ok());
        const fs::path work = e.files.folder;
        // Returns an errno value, or 0 for success. Calls without an entry reach the system, so
        // files really move and a failure at the second file has a first one to take back.
        const Place place = [&](Placing how, const fs::path& from, const fs::path& to) {
            const auto found = c.refused.find({how, to.extension() == ".mp4"});
            return found != c.refused.end() ? found->second : system_place(how, from, to);
        };
        testing::internal::CaptureStderr();
        const Status finished = std::move(e).finish(place);
        testing::internal::GetCapturedStderr();
        if (c.ok) {
            ASSERT_TRUE(finished.ok()) << finished.error();
            EXPECT_EQ(fs::file_size(f.destination), 2 * kSmallFrame);
            EXPECT_EQ(morvek_test::read_text(f.dir / "clip.chapters.txt"), "00:00 a\n");
            EXPECT_FALSE(fs::exists(work));
            continue;
        }
        // The encoding is complete by now and may have taken long, so the message names the folder
        // where the result can be found.
        EXPECT_EQ(finished.error(), c.error + "; the exported files are kept in " + work.string());
        // Where the chapters fail, the video had already been placed. It has to be withdrawn, so
        // that a video never stands there without its chapter list.
        EXPECT_FALSE(fs::exists(f.destination));
        EXPECT_FALSE(fs::exists(f.dir / "clip.chapters.txt"));
        // In the case with renames the video had left the work folder, so it must have been moved
        // back, whole.
        EXPECT_EQ(fs::file_size(work / "video.mp4"), 2 * kSmallFrame);
        EXPECT_EQ(morvek_test::read_text(work / "chapters.txt"), "00:00 a\n");
        EXPECT_TRUE(no_children());
    }
}

TEST(VideoPlacement, TheSystemsRenameNeverReplacesAFile) {
    TempDir dir;
    ASSERT_TRUE(morvek_test::write_text(dir / "a", "new"));
    ASSERT_TRUE(morvek_test::write_text(dir / "b", "old"));
    // The plain rename call replaces an existing file without a word. Placement has to report
    // EEXIST instead, so a file that appears during a long export survives.
    EXPECT_EQ(system_place(Placing::Rename, dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(system_place(Placing::Link, dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(morvek_test::read_text(dir / "b"), "old");
    EXPECT_EQ(system_place(Placing::Rename, dir / "a", dir / "c"), 0);
    EXPECT_EQ(morvek_test::read_text(dir / "c"), "new");
}

// --- Through the real ffmpeg on Mesa --------------------------------------------------------

// ffprobe's flat output as a map: "streams.stream.0.width" → "64".
std::map<std::string, std::string> probe(const fs::path& file, const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error", "-of", "flat"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(file.string());
    const auto ran = morvek_test::run(argv);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::map<std::string, std::string> out;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        // The first = ends the key; later ones belong to the value, as in a chapter title that
        // contains one.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // Takes off the quotes round a string. Escapes inside it are left as ffprobe wrote them.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        out[line.substr(0, eq)] = value;
    }
    return out;
}

// Provides device(), which really draws, so the frames here are rendered and not uploaded.
class VideoExport : public morvek_test::GlTest {};

TEST_F(VideoExport, ASmallExportThroughFfmpegWithChaptersAndSound) {
    for (const char* tool : {"ffmpeg", "ffprobe", "sox"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    constexpr uint32_t kW = 64, kH = 36;
    const Renderer renderer = bare_renderer(device());
    const fs::path out = morvek_test::output_dir();
    const fs::path destination = out / "export.mp4";
    // The output folder outlives the test, and opening refuses to overwrite, so the files of an
    // earlier run have to go first.
    fs::remove(destination);
    fs::remove(out / "export.chapters.txt");
    ScopedEnv env(Env{{"MORVEK_FFMPEG", std::nullopt}});

    // Frame 45 is 0.75 seconds in and not a multiple of 30, so a key frame there must come from
    // the forced list and not from the regular spacing.
    const Chapters c = chapters({{0, "Harbour = night; #1"}, {45, "Back\\gate"}}, 120);
    testing::internal::CaptureStderr();
    auto opened = Export::timeline(renderer, destination, c, kW, kH, gpu::TextureFormat::Rgba8Unorm);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error();
    Export e = std::move(opened).value();
    // Export::timeline is given no sound, so the test adds its own. The file goes into the work
    // folder and is removed with it.
    auto made = sound::Sound::create(e.files.folder / "audio.f32le");
    ASSERT_TRUE(made.ok()) << made.error();
    e.sound.emplace(std::move(made).value());
    e.sound->studio_music(morvek_test::sine_clip(48000, 1000, 48000, 0.5));
    // Each frame rendered into the texture: a grey that brightens.
    for (uint64_t n = 0; n < 120; ++n) {
        auto encoder = device().create_command_encoder("Frame");
        {
            gpu::RenderPassDescriptor pass;
            // Frame n has the level 2n of 255, so frame 100 is 200 and the last, 119, is 238.
            // Distinct levels allow one frame to be recognised after encoding.
            const double grey = double(n * 2) / 255.0;
            pass.color_attachments.emplace_back(e.view, std::nullopt, gpu::LoadOp::Clear,
                                                gpu::Color{grey, grey, grey, 1.0});
            // The clear does all the drawing. The pass ends when this variable leaves the block,
            // which has to happen before encoder.finish().
            auto drawn = encoder.begin_render_pass(pass);
        }
        // Submitted before write_frame, which copies the texture as it then stands.
        device().queue().submit(encoder.finish());
        ASSERT_TRUE(e.write_frame(renderer, n, "small").ok());
    }
    testing::internal::CaptureStderr();
    const Status finished = std::move(e).finish();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished.ok()) << finished.error();

    // -count_frames makes ffprobe decode the stream and count, so the 120 below are frames that
    // can be read and not a number from the header.
    const auto s = probe(destination, {"-count_frames", "-show_streams", "-show_chapters"});
    const auto at = [&](const std::string& key) {
        const auto found = s.find(key);
        // A missing key gives a visible "(none)" in the failed comparison.
        return found == s.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(at("streams.stream.0.codec_name"), "h264");
    EXPECT_EQ(at("streams.stream.0.width"), "64");
    EXPECT_EQ(at("streams.stream.0.height"), "36");
    EXPECT_EQ(at("streams.stream.0.pix_fmt"), "yuv420p");
    EXPECT_EQ(at("streams.stream.0.color_range"), "tv");
    EXPECT_EQ(at("streams.stream.0.color_primaries"), "bt709");
    EXPECT_EQ(at("streams.stream.0.color_transfer"), "bt709");
    EXPECT_EQ(at("streams.stream.0.color_space"), "bt709");
    EXPECT_EQ(at("streams.stream.0.r_frame_rate"), "60/1");
    EXPECT_EQ(at("streams.stream.0.nb_read_frames"), "120");
    EXPECT_EQ(at("streams.stream.1.codec_name"), "aac");
    EXPECT_EQ(at("streams.stream.1.sample_rate"), "48000");
    EXPECT_EQ(at("streams.stream.1.channels"), "2");
    // AAC comes in frames of 1024 samples, so the sound's length may differ from the picture's by
    // one of them.
    EXPECT_NEAR(std::stod(at("streams.stream.1.duration")), std::stod(at("streams.stream.0.duration")),
                1024.0 / 48000.0);
    EXPECT_EQ(at("chapters.chapter.0.tags.title"), "Harbour = night; #1");
    EXPECT_EQ(at("chapters.chapter.1.tags.title"), "Back\\\\gate");  // flat output escapes the backslash
    EXPECT_DOUBLE_EQ(std::stod(at("chapters.chapter.0.start_time")), 0.0);
    EXPECT_DOUBLE_EQ(std::stod(at("chapters.chapter.0.end_time")), 0.75);
    EXPECT_DOUBLE_EQ(std::stod(at("chapters.chapter.1.start_time")), 0.75);
    EXPECT_DOUBLE_EQ(std::stod(at("chapters.chapter.1.end_time")), 2.0);

    // Key frames at both chapter starts, 45 frames being off the 30-frame GOP.
    const auto keys = morvek_test::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-skip_frame", "nokey",
                                        "-show_entries", "frame=pts_time", "-of", "csv=p=0", destination.string()});
    ASSERT_EQ(keys.status, 0) << keys.err;
    // Exact lookups in a set of doubles work here because 0 and 0.75 have exact binary values.
    std::set<double> key_times;
    std::istringstream lines(keys.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) key_times.insert(std::stod(line));
    EXPECT_TRUE(key_times.count(0.0)) << keys.out;
    EXPECT_TRUE(key_times.count(0.75)) << keys.out;

    // Frame 100's grey (200) back through limited range and BT.709.
    const fs::path picture = morvek_test::output_dir() / "export-frame-100.gray";
    const auto grey = morvek_test::run({"ffmpeg", "-v", "error", "-y", "-i", destination.string(), "-vf",
                                        "select=eq(n\\,100)", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray",
                                        picture.string()});
    ASSERT_EQ(grey.status, 0) << grey.err;
    const auto levels = morvek_test::read_bytes(picture);
    // One byte for each pixel: exactly one grey picture was written.
    ASSERT_EQ(levels.size(), size_t(kW) * kH);
    // In limited range 200 becomes 16 + 200 × 219 / 255, about 188, and comes back as 200. The
    // tolerance of 2 is for the lossy encoding.
    for (const uint8_t level : levels) ASSERT_NEAR(level, 200, 2);
    fs::remove(picture);

    // The sound decoded back: the tone's frequency and level.
    TempDir dir;
    const fs::path decoded = dir / "decoded.f32le";
    const auto decode = morvek_test::run({"ffmpeg", "-v", "error", "-i", destination.string(), "-map", "0:a:0", "-f",
                                          "f32le", "-ac", "2", "-ar", "48000", decoded.string()});
    ASSERT_EQ(decode.status, 0) << decode.err;
    // Raw samples have no header, so sox has to be told their format, rate and channels.
    const std::vector<std::string> raw = {"-t", "raw", "-e", "floating-point", "-b", "32", "-r", "48000", "-c", "2"};
    // The level the offline mixer gives the tone.
    double sum = 0;
    morvek_audio::Mixer level = morvek_audio::Mixer::make(48000);
    // The same tone as in the export, played through the mixer, gives the level to expect, so a
    // change of the mixer's volume doesn't need a new number here.
    level.music_clip(morvek_test::sine_clip(48000, 1000, 48000, 0.5), true);
    // 96000 samples at 48000 a second are the two seconds that 120 frames last.
    for (int i = 0; i < 96000; ++i) {
        const float left = level.frame()[0];
        sum += double(left) * left;
    }
    const double expected_rms = std::sqrt(sum / 96000);
    const auto stat = morvek_test::sox_stat(decoded, {}, raw);
    ASSERT_TRUE(stat.count("RMS amplitude"));
    // Five per cent leaves room for what AAC changes; a lost channel or a wrong gain would be far
    // outside it.
    EXPECT_NEAR(stat.at("RMS amplitude"), expected_rms, expected_rms * 0.05);
    const morvek_test::Peak peak = morvek_test::peak_frequency(decoded, 1, raw);
    // The peak is known to the width of a frequency bin, so the tolerance is two of those and not
    // a fixed number of hertz.
    EXPECT_NEAR(peak.hz, 1000, 2 * peak.bin);

    // The second chapter starts at 0.75 seconds, which rounds down to 00:00, and the backslash
    // stands alone here.
    EXPECT_EQ(morvek_test::read_text(out / "export.chapters.txt"), "00:00 Harbour = night; #1\n00:00 Back\\gate\n");
}

}  // namespace
}  // namespace morvek_pc::video
