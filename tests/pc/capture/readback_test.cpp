// Read-back of rendered textures: strides, PNG files, screenshot names and
// the reusable buffer, on the recording device and on Mesa.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

#include "pc/capture/png.h"
#include "pc/capture/readback.h"
#include "pc/renderer/renderer.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace capture = morvek_pc::capture;
namespace gpu = morvek_pc::gpu;
namespace fs = std::filesystem;
using morvek_pc::renderer::Renderer;
using morvek_test::TempDir;

// A renderer that is only its device and queue, which is all read-back uses.
Renderer bare_renderer(const gpu::Device& device) {
    Renderer renderer;
    // The queue has to be this device's own: fill and clear submit through it, and a read must
    // come after what they submitted.
    renderer.device = device;
    renderer.queue = device.queue();
    return renderer;
}

gpu::Texture texture(const gpu::Device& device, uint32_t width, uint32_t height,
                     gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
    gpu::TextureDescriptor d;
    d.label = "Read";
    d.size = {width, height, 1};
    d.format = format;
    // Each use serves one helper: CopySrc lets the read-back copy out, CopyDst lets fill write
    // pixels and RenderAttachment lets clear draw.
    d.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::RenderAttachment;
    return device.create_texture(d);
}

// Every byte its own value: byte i of row y is (y * 7 + i) mod 251.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height) {
    // Byte 0 of row 1 is 7 and byte 399 of row 0 is 399 mod 251 = 148. The values repeat every 251
    // bytes, out of step with pixels and with the 256-byte alignment, and each row starts 7
    // further on, so a row taken from the wrong offset does not match.
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t i = 0; i < width * 4; ++i) bytes[size_t(y) * width * 4 + i] = uint8_t((y * 7 + i) % 251);
    return bytes;
}

// The rows go in tightly packed, width * 4 bytes each, without the padding the read-back has. The
// bytes must be in the texture's own channel order and the format must have four bytes a pixel.
void fill(const gpu::Device& device, const gpu::Texture& target, const std::vector<uint8_t>& bytes) {
    const auto size = target.size();
    device.queue().write_texture({target}, bytes, {0, size.width * 4, size.height}, {size.width, size.height, 1});
}

// A row is width * 4 bytes, raised to the next multiple of 256. Width 64 is exactly 256 and stays,
// 65 needs 260 and gets 512, and 1280 is already 20 * 256 = 5120. The pairs on both sides of 64
// catch a rounding that always adds a step.
TEST(RowStride, RaisedToTheCopyAlignment) {
    struct Case {
        uint32_t width;
        uint32_t stride;
    };
    for (const Case c : {Case{1, 256}, {64, 256}, {65, 512}, {100, 512}, {1280, 5120}, {3840, 15360}})
        EXPECT_EQ(capture::row_stride(c.width), c.stride) << c.width;
}

// The same file is written once per format, so every round also replaces the picture of the round
// before.
TEST(ReadTexture, RowsWithoutTheirTails) {
    const morvek_test::RecordingDevice recording;
    const Renderer renderer = bare_renderer(recording.device);
    const TempDir dir;
    for (const auto format : {gpu::TextureFormat::Rgba8Unorm, gpu::TextureFormat::Rgba8UnormSrgb,
                              gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Bgra8UnormSrgb}) {
        SCOPED_TRACE(std::string(gpu::format_name(format)));
        // 100 wide: 400 bytes of a 512-byte stride.
        const auto target = texture(recording.device, 100, 3, format);
        auto bytes = pattern(100, 3);
        // Four clearly different values, so any exchange of channels in the first pixel shows.
        bytes[0] = 10, bytes[1] = 20, bytes[2] = 30, bytes[3] = 40;
        fill(recording.device, target, bytes);
        testing::internal::CaptureStderr();
        const auto saved = capture::read_texture(renderer, target, dir / "read.png");
        // Ended before the assertions, so a failure cannot leave stderr redirected.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(err, "Saved " + (dir / "read.png").string() + "\n");
        const auto png = morvek_test::read_png(dir / "read.png");
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 100u);
        EXPECT_EQ(png->height, 3u);
        // The first pixel 10, 20, 30, 40 as stored; a blue-first texture's
        // red and blue change places.
        const bool bgra = format == gpu::TextureFormat::Bgra8Unorm || format == gpu::TextureFormat::Bgra8UnormSrgb;
        // The expectation is changed, not the texture: PNG stores red first, so the pixel stored
        // as 10, 20, 30, 40 must come out as 30, 20, 10, 40. Alpha stays in its place.
        if (bgra)
            for (size_t i = 0; i < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
        // All 1200 bytes are compared. Had the 112 bytes of padding after each row reached the
        // file, the second row would already differ.
        EXPECT_EQ(png->rgba, bytes);
    }
}

// The file is taken apart with Python's struct and zlib alone, so this check does not depend on
// the reader the other tests use.
TEST(ReadTexture, IsAnEightBitRgbaPngToPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "no python3";
    const morvek_test::RecordingDevice recording;
    const Renderer renderer = bare_renderer(recording.device);
    const TempDir dir;
    const auto target = texture(recording.device, 100, 2);
    fill(recording.device, target, pattern(100, 2));
    // Captured only to keep the line about the saved file out of the test's output.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture::read_texture(renderer, target, dir / "p.png"));
    testing::internal::GetCapturedStderr();
    // Colour type 6, depth 8, not interlaced; each unfiltered row is a
    // filter byte and 400 pixel bytes.
    const auto r = morvek_test::run(
        {"python3", "-c",
         "import struct,sys,zlib\n"
         "d=open(sys.argv[1],'rb').read()\n"
         "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
         "w,h,depth,colour,comp,filt,lace=struct.unpack('>IIBBBBB',d[16:29])\n"
         "i=8;idat=b''\n"
         "while i<len(d):\n"
         "  n,=struct.unpack('>I',d[i:i+4]);t=d[i+4:i+8]\n"
         "  if t==b'IDAT': idat+=d[i+8:i+8+n]\n"
         "  i+=12+n\n"
         "raw=zlib.decompress(idat)\n"
         "print(w,h,depth,colour,lace,len(raw)//h-1)\n",
         (dir / "p.png").string()});
    // The script steps from chunk to chunk by the data length plus 12, for the length, type and
    // checksum fields, and joins the IDAT data. A wrong signature or a damaged zlib stream raises
    // an error, which ends Python with a non-zero status.
    EXPECT_EQ(r.status, 0) << r.err;
    // Two rows of 401 bytes are 802, and 802 // 2 - 1 = 400: the 512-byte stride of the buffer did
    // not get into the file.
    EXPECT_EQ(r.out, "100 2 8 6 0 400\n");
}

// The float format has eight bytes a pixel, so the stride worked out from width * 4 would not hold
// a row: 8 pixels need 64 bytes, not 32.
TEST(ReadTexture, RefusesOtherFormatsBeforeAnyGpuWork) {
    const morvek_test::RecordingDevice recording;
    const Renderer renderer = bare_renderer(recording.device);
    const TempDir dir;
    const auto target = texture(recording.device, 8, 8, gpu::TextureFormat::Rgba16Float);
    // Counted after the target is made, so that only what read_texture itself does can change the
    // numbers.
    const size_t creations = recording.log().creations.size();
    const size_t submissions = recording.log().submissions.size();
    const auto refused = capture::read_texture(renderer, target, dir / "f.png");
    EXPECT_EQ(refused.error(), "Screenshot format rgba16float is unsupported");
    EXPECT_FALSE(fs::exists(dir / "f.png"));
    EXPECT_EQ(recording.log().creations.size(), creations);
    EXPECT_EQ(recording.log().submissions.size(), submissions);
}

TEST(ReadTexture, AFailedSaveIsAnErrorAndNothingIsSaved) {
    const TempDir dir;
    // A plain file, used below as if it were a folder: no path under it can be created, whatever
    // rights the test runs with.
    std::ofstream(dir / "file") << "x";
    const morvek_test::RecordingDevice recording;
    const Renderer renderer = bare_renderer(recording.device);
    const auto target = texture(recording.device, 16, 16);
    fill(recording.device, target, pattern(16, 16));
    testing::internal::CaptureStderr();
    const fs::path below = dir / "file" / "a.png";
    const auto written = capture::read_texture(renderer, target, below);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.error(), "Save " + below.string() + ": Not a directory");
    // The line about a saved file may be printed only after the save has succeeded.
    EXPECT_EQ(err, "");
}

// A picture replaces the file whole: a failed save names the file and
// leaves the earlier picture as it was, with no temporary beside it.
TEST(WritePng, FailuresNameTheFileAndLeaveTheOldOneWhole) {
    const TempDir dir;
    const std::vector<uint8_t> pixel{1, 2, 3, 4};
    const fs::path picture = dir / "a.png";
    // This first picture is the one the failures below must leave alone.
    ASSERT_TRUE(capture::write_png(picture, 1, 1, pixel).ok());
    const auto before = fs::file_size(picture);
    // A folder with something in it takes the place of the picture, so the save can neither
    // replace nor remove it.
    fs::create_directories(dir / "folder.png" / "inside");
    EXPECT_EQ(capture::write_png(dir / "folder.png", 1, 1, pixel).error(),
              "Save " + (dir / "folder.png").string() + ": Is a directory");
    EXPECT_EQ(capture::write_png(picture / "b.png", 1, 1, pixel).error(),
              "Save " + (picture / "b.png").string() + ": Not a directory");
    // Two pixels need eight bytes and only four are given. The size is checked before the existing
    // picture is touched, as the next check shows.
    EXPECT_EQ(capture::write_png(picture, 2, 1, pixel).error(), "PNG pixels do not match the size");
    EXPECT_EQ(fs::file_size(picture), before);
    // A folder that is missing is made, as every save makes its own.
    EXPECT_TRUE(capture::write_png(dir / "missing" / "c.png", 1, 1, pixel).ok());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    // The exact list would also show a temporary file left by one of the failures.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "folder.png", "missing"}));
}

// One buffer, sized for the 3 x 2 texture when it is created, serves every read here, and neither
// kind of failure may spoil it for the next. At the end a 70-wide texture, whose rows need 512
// bytes and so 1024 for two, is refused because the buffer has only 512.
TEST(Readback, ReadTwiceGivesTheSecondFrameAndSurvivesAFailedMapping) {
    const morvek_test::RecordingDevice recording;
    const Renderer renderer = bare_renderer(recording.device);
    const auto target = texture(recording.device, 3, 2);
    const auto readback = capture::Readback::create(renderer, target);
    // Three pixels are 12 bytes, raised to 256; two such rows make the 512 bytes of the buffer.
    EXPECT_EQ(readback.bytes_per_row, 256u);
    EXPECT_EQ(readback.buffer.size(), 512u);
    EXPECT_EQ(readback.buffer.label(), "Capture readback");
    std::vector<uint8_t> seen;
    // The reader sees the padded rows as they lie in the buffer. It copies what it wants, here the
    // 12 bytes of the first row, because the mapping does not outlast the read.
    const capture::Reader keep = [&](std::span<const uint8_t> mapped, uint32_t stride) -> capture::Status {
        EXPECT_EQ(mapped.size(), 512u);
        EXPECT_EQ(stride, 256u);
        seen.assign(mapped.begin(), mapped.begin() + 12);
        return {};
    };
    auto first = pattern(3, 2);
    fill(recording.device, target, first);
    ASSERT_TRUE(readback.read(renderer, target, keep));
    EXPECT_EQ(seen, std::vector<uint8_t>(first.begin(), first.begin() + 12));

    // The next mapping fails: the GPU layer's text, and the buffer unmapped.
    recording.script().failing.insert(recording.script().fences + 1);
    // The script fails only the fence that comes next, so this one read goes wrong and the later
    // ones work again.
    EXPECT_EQ(readback.read(renderer, target, keep).error(), capture::kMapFailed);
    // A buffer left mapped could not take the next copy.
    EXPECT_EQ(readback.buffer.map_state(), gpu::MapState::Unmapped);

    // A reader's failure is returned unchanged, the buffer unmapped after it.
    const auto refused = readback.read(renderer, target, [](std::span<const uint8_t>, uint32_t) -> capture::Status {
        return morvek_assets::fail("Encoder closed");
    });
    EXPECT_EQ(refused.error(), "Encoder closed");
    EXPECT_EQ(readback.buffer.map_state(), gpu::MapState::Unmapped);

    std::vector<uint8_t> second(first.size(), 0);
    // The values run from 200 down to 177, while the first frame's are all below 19, so bytes left
    // over from the first frame cannot pass for the second.
    for (size_t i = 0; i < second.size(); ++i) second[i] = uint8_t(200 - i);
    fill(recording.device, target, second);
    ASSERT_TRUE(readback.read(renderer, target, keep));
    EXPECT_EQ(seen, std::vector<uint8_t>(second.begin(), second.begin() + 12));

    // A texture of another size does not fit the buffer.
    EXPECT_FALSE(readback.read(renderer, texture(recording.device, 70, 2), keep));
}

// The function only chooses a name and makes the folder, including missing parents; the file
// itself is left to the save.
TEST(ScreenshotPath, CreatesTheNamedFolderAndATimedName) {
    const TempDir dir;
    const fs::path folder = dir / "a" / "b" / "shots";
    {
        const morvek_test::ScopedEnv env({{"MORVEK_SCREENSHOTS", folder.string()}});
        const auto first = capture::screenshot_path("morvek-");
        ASSERT_TRUE(first) << first.error();
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(first->parent_path(), folder);
        // The prefix already ends in a dash and the function adds one before the number, hence the
        // two dashes. The number has no leading zero.
        EXPECT_TRUE(std::regex_match(first->filename().string(), std::regex("morvek--[1-9][0-9]*\\.png")))
            << *first;
        EXPECT_FALSE(fs::exists(*first));
        // The first name was never written to disk, so looking for existing files would not be
        // enough to make the second call give another name.
        const auto second = capture::screenshot_path("morvek-");
        ASSERT_TRUE(second);
        EXPECT_NE(*second, *first);
    }
    // A folder that cannot be made: the system's text.
    std::ofstream(dir / "file") << "x";
    const morvek_test::ScopedEnv blocked({{"MORVEK_SCREENSHOTS", (dir / "file" / "shots").string()}});
    // Unlike a failed picture save, the error carries the system's text alone, without the path.
    EXPECT_EQ(capture::screenshot_path("x").error(), "Not a directory");
}

TEST(ScreenshotPath, DefaultsToScreenshotsInTheWorkingFolder) {
    const TempDir dir;
    // The working folder belongs to the whole process, so it is kept here and put back.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const morvek_test::ScopedEnv env({{"MORVEK_SCREENSHOTS", std::nullopt}});
    const auto path = capture::screenshot_path("demo-");
    // Put back before any assertion can end the test; otherwise later tests would run in a folder
    // that TempDir has removed.
    fs::current_path(before);
    ASSERT_TRUE(path) << path.error();
    // The path is relative to the working folder. Since that has been changed back, the next check
    // looks for the folder through dir.
    EXPECT_EQ(path->parent_path(), fs::path("screenshots"));
    EXPECT_TRUE(fs::is_directory(dir / "screenshots"));
}

// ---------------------------------------------------------------------------
// On Mesa

class GlReadback : public morvek_test::GlTest {};

// Clears the view to a colour in one pass.
capture::Status clear(const gpu::Device& device, const gpu::TextureView& view, gpu::Color colour) {
    // The pass draws nothing; its clear value alone paints the view. The work is submitted but not
    // waited for, so whoever reads the texture has to do the waiting. The status is there so that
    // the function can serve as a draw step.
    auto encoder = device.create_command_encoder("Clear");
    gpu::RenderPassColorAttachment attachment(view);
    attachment.clear_value = colour;
    encoder.begin_render_pass({"Clear", {attachment}, {}}).end();
    device.queue().submit(encoder.finish());
    return {};
}

// A `width` x `height` target of `format` cleared red, saved as a PNG:
// every pixel of the file must be opaque red.
void expect_red_png(Renderer& renderer, uint32_t width, uint32_t height, gpu::TextureFormat format,
                    const fs::path& path) {
    testing::internal::CaptureStderr();
    const auto drawn = capture::render_to_png(
        renderer, width, height, format, path,
        [](Renderer& r, const gpu::TextureView& view) { return clear(r.device, view, {1.0, 0.0, 0.0, 1.0}); });
    testing::internal::GetCapturedStderr();
    // A failed ASSERT leaves only this helper, so a caller that goes on to other steps has to ask
    // for HasFatalFailure itself.
    ASSERT_TRUE(drawn) << drawn.error();
    const auto png = morvek_test::read_png(path);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, width);
    EXPECT_EQ(png->height, height);
    // ASSERT stops at the first wrong pixel and prints its byte offset, where EXPECT would report
    // each of them.
    for (size_t i = 0; i < png->rgba.size(); i += 4)
        ASSERT_EQ((std::array{png->rgba[i], png->rgba[i + 1], png->rgba[i + 2], png->rgba[i + 3]}),
                  (std::array<uint8_t, 4>{255, 0, 0, 255}))
            << i;
}

TEST_F(GlReadback, RenderToPngWritesWhatTheDrawStepPainted) {
    Renderer renderer = bare_renderer(device());
    const TempDir dir;
    // At 100 pixels a row fills 400 bytes of a 512-byte stride, so the padding is removed on a
    // real driver too.
    expect_red_png(renderer, 100, 10, gpu::TextureFormat::Rgba8Unorm, dir / "s.png");
    if (HasFatalFailure()) return;

    // A failing draw step: its text, and no file.
    const auto failed = capture::render_to_png(renderer, 4, 4, gpu::TextureFormat::Rgba8Unorm, dir / "f.png",
                                               [](Renderer&, const gpu::TextureView&) -> capture::Status {
                                                   return morvek_assets::fail("Window lost");
                                               });
    EXPECT_EQ(failed.error(), "Window lost");
    // The draw step's failure ends the call before anything is saved.
    EXPECT_FALSE(fs::exists(dir / "f.png"));

    // A blue-first target drawn red is red in the file.
    expect_red_png(renderer, 8, 2, gpu::TextureFormat::Bgra8Unorm, dir / "b.png");
}

// Two frames go through one buffer, blue and then green, so a second read that returned the old
// contents would show blue.
TEST_F(GlReadback, OneBufferReadsFrameAfterFrame) {
    const Renderer renderer = bare_renderer(device());
    const auto target = texture(device(), 70, 3);
    const auto view = target.create_view();
    const auto readback = capture::Readback::create(renderer, target);
    // 70 pixels are 280 bytes, so the stride is 512 and every row has padding after it.
    ASSERT_EQ(readback.bytes_per_row, 512u);
    for (const auto& [colour, expected] : {std::pair{gpu::Color{0, 0, 1, 1}, std::array<uint8_t, 4>{0, 0, 255, 255}},
                                           std::pair{gpu::Color{0, 1, 0, 1}, std::array<uint8_t, 4>{0, 255, 0, 255}}}) {
        ASSERT_TRUE(clear(device(), view, colour));
        std::vector<uint8_t> last;
        ASSERT_TRUE(readback.read(renderer, target, [&](std::span<const uint8_t> mapped, uint32_t stride) {
            // The last pixel of the last row.
            const size_t at = size_t(2) * stride + 69 * 4;
            last.assign(mapped.begin() + std::ptrdiff_t(at), mapped.begin() + std::ptrdiff_t(at + 4));
            return capture::Status{};
        }));
        EXPECT_EQ(last, std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

// A fragment that takes a software rasteriser long over a large target.
constexpr std::string_view kSlowFill = R"(
#ifdef MORVEK_VERTEX
void vertex() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.5, 1.0); }
#endif
#ifdef MORVEK_FRAGMENT
layout(location = 0) out vec4 colour;
void fragment() {
    float v = gl_FragCoord.x * 0.001;
    for (int i = 0; i < 5000; ++i) v = fract(v * 1.618 + 0.1);
    colour = vec4(v);
}
#endif
)";

// A screenshot or a video frame taken while a change of look is prepared
// beside waits for the window's own work, not for the work beside it.
TEST_F(GlReadback, AReadWaitsForItsQueueNotForWorkBeside) {
    // The test means something only where work can run beside the window's queue, so a device
    // without that fails here at once.
    ASSERT_TRUE(device().can_build_beside());
    // The loop's result goes into the colour, so a shader compiler cannot drop it as unused.
    const auto module = device().create_shader_module({"Slow fill", {{"slow", std::string(kSlowFill)}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "Slow fill";
    d.layout = device().create_pipeline_layout({"Slow fill", {}});
    d.vertex = {module, "vertex", {}};
    d.fragment = gpu::FragmentState{module, "fragment", {gpu::ColorTargetState(gpu::TextureFormat::Rgba8Unorm)}};
    const auto slow = device().create_render_pipeline(d);
    // About a million pixels at 5000 steps each keep the work beside busy for longer than the
    // small clear and read that follow.
    const auto large = texture(device(), 1024, 1024);
    // Made before the work beside starts: on a busy machine making a
    // renderer can take longer than the slow fill itself.
    const Renderer renderer = bare_renderer(device());
    const auto shown = texture(device(), 4, 4);
    const auto readback = capture::Readback::create(renderer, shown);
    auto encoder = device().create_command_encoder("Beside");
    {
        auto pass = encoder.begin_render_pass({"Slow fill", {{large.create_view()}}, std::nullopt});
        pass.set_pipeline(slow);
        // Three vertices, at (-1, -1), (3, -1) and (-1, 3), make one triangle that covers the
        // whole view, so the slow fragment runs for every pixel.
        pass.draw(3);
        pass.end();
    }
    device().submit_beside(encoder.finish());
    // Taken after the submission, so that the mark covers the slow fill; built(mark) turns true
    // only when that work is done.
    const uint64_t mark = device().build_mark();

    // This goes to the device's ordinary queue, the one the read has to wait for.
    ASSERT_TRUE(clear(device(), shown.create_view(), {0, 1, 0, 1}));
    std::vector<uint8_t> first;
    ASSERT_TRUE(readback.read(renderer, shown, [&](std::span<const uint8_t> mapped, uint32_t) {
        first.assign(mapped.begin(), mapped.begin() + 4);
        return capture::Status{};
    }));
    // Were the read to wait for everything on the device, the slow fill would be finished by now
    // and the mark reached.
    EXPECT_FALSE(device().built(mark)) << "the read waited for the work beside";
    // The other half of the rule: the read did wait for its own queue, or the green of the clear
    // would not be there yet.
    EXPECT_EQ(first, (std::vector<uint8_t>{0, 255, 0, 255}));
    // After a full wait the mark must be reached. This shows that the earlier false meant work
    // still running and not a mark that never turns true.
    device().poll(gpu::PollMode::Wait);
    EXPECT_TRUE(device().built(mark));
}

}  // namespace
