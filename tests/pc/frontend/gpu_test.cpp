// Front-end frames replayed through the GPU layer: the image cache and the
// draws on the recording device, and on Mesa the same pictures as the
// software canvas, the shop room's lighting, an sRGB target and the GUI
// paint callback inside the real OpenGL3 painter.
#include "pc/frontend/gpu.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <tuple>

#include "assets/texture/vram.h"
#include "pc/frontend/raster.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/recording.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gl_gui_test.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace fgpu = morvek_pc::frontend::gpu;
namespace draw = morvek_pc::frontend::draw;
namespace raster = morvek_pc::frontend::raster;
namespace overlay = morvek_pc::renderer::overlay;
namespace pixels = morvek_pc::visuals::pixels;
using morvek_test::word;
using raster::Blend;
using raster::Vertex;

using morvek_test::at;

// All four texels carry one colour. Each call allocates a new image, so two frames built
// separately hold different image objects under the same key; the cache tests rely on this to show
// that a picture is recognised by its key.
pixels::SharedImage solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return std::make_shared<const pixels::Image>(pixels::Image{2, 2, {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a}});
}

// A frame drawing one triangle from each key, with the given blends.
std::shared_ptr<const draw::Frame> frame_of(const std::vector<std::pair<std::string, Blend>>& batches,
                                            std::set<std::string> smooth = {},
                                            draw::SharedReplacements replacements = nullptr) {
    // Every batch adds three vertices covering the upper left half of the 64 × 64 canvas, so batch
    // n starts at vertex 3n. A key may appear in several batches; the picture under it then counts
    // as one cached image. `smooth` lists the keys to be sampled with filtering.
    auto frame = draw::Frame::create({64, 64}, std::move(replacements));
    for (const auto& [key, blend] : batches) frame.textured(key, solid(9, 9, 9), {at(0, 0), at(64, 0), at(0, 64)}, blend);
    frame.smooth = std::move(smooth);
    return std::make_shared<const draw::Frame>(std::move(frame));
}

// The device is declared first, so it is destroyed last: the resources, with the buffers and
// textures in them, go before the device that made them.
struct Recorded {
    morvek_test::RecordingDevice r;
    overlay::Resources resources;
    overlay::Screen screen{64, 64, 1};

    // The target format has to be registered before the first prepare; the replay and the painter
    // test further down keep the same order.
    Recorded() { fgpu::register_target(resources, gpu::TextureFormat::Rgba8Unorm); }

    // The encoder is never finished or submitted. The tests look at what prepare creates on the
    // device and writes through its queue, and prepare is expected to hand back no command buffers
    // of its own. `key` selects the renderer inside the shared resources.
    void prepare(const std::shared_ptr<const draw::Frame>& frame, uint8_t key = 0) {
        auto encoder = r.device.create_command_encoder("Test prepare");
        const auto buffers = fgpu::Paint{key, frame}.prepare(r.device, r.device.queue(), screen, encoder, resources);
        EXPECT_TRUE(buffers.empty());
    }
    // Call this only after a prepare with the same key, since that is what puts the renderer into
    // the map; `at` does not create one.
    fgpu::Renderer& renderer(uint8_t key = 0) { return resources.get<fgpu::Renderers>()->at(key); }
    // Counts texture creations by label over the whole life of the device, so the number only
    // grows and released textures still count. Frames using A and B, then B and C, give 3 although
    // only two textures are left.
    size_t artwork_uploads() const {
        return size_t(std::count(r.log().creations.begin(), r.log().creations.end(),
                                 gpu::recording::Creation{"texture", "Frontend artwork"}));
    }
};

TEST(FrontendPaint, TheRendererIsMadeOnceWithItsResources) {
    Recorded f;
    f.prepare(frame_of({{"A", Blend::Opaque}}));
    // A reference into the log, not a copy, so the last count below also sees the pipelines made
    // for the second key.
    const auto& creations = f.r.log().creations;
    EXPECT_EQ(std::count(creations.begin(), creations.end(), gpu::recording::Creation{"render pipeline", "Frontend sprite blend"}),
              6);
    EXPECT_EQ(std::count(creations.begin(), creations.end(), gpu::recording::Creation{"sampler", "Frontend texture sampling"}),
              2);
    const auto& renderer = f.renderer();
    // Six rows of four floats, 6 × 4 × 4 = 96 bytes: the whole lighting block in one buffer.
    EXPECT_EQ(renderer.lighting.size(), 96u);
    // A second key gets its own renderer; the first is kept.
    f.prepare(frame_of({{"A", Blend::Opaque}}), 1);
    EXPECT_EQ(f.resources.get<fgpu::Renderers>()->size(), 2u);
    EXPECT_EQ(std::count(creations.begin(), creations.end(), gpu::recording::Creation{"render pipeline", "Frontend sprite blend"}),
              12);
}

TEST(FrontendPaint, TheSameFrameUploadsNothing) {
    Recorded f;
    const auto frame = frame_of({{"A", Blend::Opaque}, {"B", Blend::Add}});
    f.prepare(frame);
    EXPECT_EQ(f.artwork_uploads(), 2u);
    // Both totals are taken after the first prepare. Handing in the same shared frame again must
    // leave them unchanged, so not even the lighting or the vertices are written a second time.
    const size_t creations = f.r.log().creations.size();
    const size_t writes = f.r.log().writes.size();
    f.prepare(frame);
    EXPECT_EQ(f.r.log().creations.size(), creations);
    EXPECT_EQ(f.r.log().writes.size(), writes);
    // An equal frame that is not the same shared one writes its lighting and
    // vertices but uploads no picture.
    f.prepare(frame_of({{"A", Blend::Opaque}, {"B", Blend::Add}}));
    EXPECT_EQ(f.artwork_uploads(), 2u);
}

TEST(FrontendPaint, KeepsWhatTheNextFrameUsesAndReleasesTheRest) {
    Recorded f;
    f.prepare(frame_of({{"A", Blend::Opaque}, {"B", Blend::Opaque}}));
    // This copy keeps B's texture alive, so the comparison at the end cannot be fooled by a new
    // texture that happens to reuse a freed address.
    const auto b_texture = f.renderer().images.at("B").texture;
    // Held weakly so that the test itself does not keep the texture alive. It expires only when
    // the last owner lets go, which includes the cache entry and any bind group that refers to it.
    std::weak_ptr<const void> a_texture = f.renderer().images.at("A").texture.object();
    f.prepare(frame_of({{"B", Blend::Opaque}, {"C", Blend::Opaque}}));
    // A and B were uploaded by the first frame and C by the second; B is found in the cache and
    // adds nothing.
    EXPECT_EQ(f.artwork_uploads(), 3u);
    const auto& images = f.renderer().images;
    EXPECT_EQ(images.size(), 2u);
    EXPECT_FALSE(images.contains("A"));
    EXPECT_EQ(images.at("B").texture.object(), b_texture.object());
    EXPECT_TRUE(a_texture.expired()) << "A's texture is released";
}

TEST(FrontendPaint, ChangedFilteringUploadsAgainWithTheOtherSampler) {
    Recorded f;
    f.prepare(frame_of({{"A", Blend::Opaque}}));
    EXPECT_FALSE(f.renderer().images.at("A").smooth);
    // Same key and equal picture, but A is now in the smooth set. The cache entry remembers the
    // filtering it was made with, so a mismatch replaces the entry: one upload for each setting,
    // two in all.
    f.prepare(frame_of({{"A", Blend::Opaque}}, {"A"}));
    EXPECT_EQ(f.artwork_uploads(), 2u);
    const auto& image = f.renderer().images.at("A");
    EXPECT_TRUE(image.smooth);
    // The bind group fixes the sampler at creation, which is why a filtering change needs a new
    // group. Slot 1 is the sampler, with index 1 of the renderer's pair for smooth pictures, and
    // slot 2 is the lighting buffer shared by the renderer's images.
    const auto& resources = image.group.object()->resources;
    EXPECT_EQ(resources.at(1).sampler, f.renderer().samplers[1].object());
    EXPECT_EQ(resources.at(2).buffer, f.renderer().lighting.object());
}

TEST(FrontendPaint, ANewReplacementMapEmptiesTheCacheOnce) {
    Recorded f;
    const auto empty = std::make_shared<const draw::Replacements>();
    // No batch uses the key "x", so the second upload of A comes from the change of map alone and
    // not from a replaced picture. Each frame here is a new object, so prepare is not cut short by
    // the check for an identical frame.
    const auto installed = std::make_shared<const draw::Replacements>(draw::Replacements{{"x", solid(1, 2, 3)}});
    f.prepare(frame_of({{"A", Blend::Opaque}}, {}, empty));
    f.prepare(frame_of({{"A", Blend::Opaque}}, {}, std::make_shared<const draw::Replacements>()));
    EXPECT_EQ(f.artwork_uploads(), 1u) << "two empty maps keep the cache";
    f.prepare(frame_of({{"A", Blend::Opaque}}, {}, installed));
    EXPECT_EQ(f.artwork_uploads(), 2u);
    // The same shared map again: the cache was emptied when the map changed and is kept from then
    // on.
    f.prepare(frame_of({{"A", Blend::Opaque}}, {}, installed));
    EXPECT_EQ(f.artwork_uploads(), 2u);
}

TEST(FrontendPaint, WritesTheLightingAndTheVertices) {
    Recorded f;
    auto frame = draw::Frame::create({64, 64}, nullptr);
    frame.textured("A", solid(1, 1, 1), {at(0, 0), at(1, 0), at(0, 1)}, Blend::Opaque);
    // Row 5 starts at byte 5 × 16 = 80 of the lighting buffer, which is where the values are read
    // back below.
    frame.lighting[5] = {0.25f, 0.5f, 3, -1};
    // The frame is copied rather than moved, because its vertices are compared with the buffer at
    // the end.
    f.prepare(std::make_shared<const draw::Frame>(frame));
    const auto& r = f.renderer();
    ASSERT_TRUE(r.vertices);
    // A vertex takes 48 bytes, so three take 144. A change to the vertex struct has to be matched
    // by the pipeline's vertex layout and by this number.
    EXPECT_EQ(r.vertices->size(), 3u * 48);
    const auto lighting = gpu::recording::contents(r.lighting);
    float last[4];
    std::memcpy(last, lighting.data() + 80, 16);
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{0.25f, 0.5f, 3, -1}));
    const auto bytes = gpu::recording::contents(*r.vertices);
    // The buffer must be a plain byte copy of the frame's vertices, with no conversion on the way
    // to the GPU.
    EXPECT_EQ(0, std::memcmp(bytes.data(), frame.vertices.data(), bytes.size()));
}

// The draws `paint` records, in a pass of its own on a recording target.
std::vector<std::string> painted(Recorded& f, const std::shared_ptr<const draw::Frame>& frame) {
    const auto target = f.r.device.create_texture(
        {"Target", {64, 64, 1}, 1, 1, gpu::TextureDimension::D2, gpu::TextureFormat::Rgba8Unorm,
         gpu::TextureUsage::RenderAttachment});
    auto encoder = f.r.device.create_command_encoder("Paint");
    {
        auto pass = encoder.begin_render_pass({"Paint", {{target.create_view(), std::nullopt, gpu::LoadOp::Load}}, std::nullopt});
        // Paint only reads what an earlier prepare with key 0 left in the resources, so the caller
        // has to prepare the same frame first.
        fgpu::Paint{0, frame}.paint(pass, f.resources);
        pass.end();
    }
    f.r.device.queue().submit(encoder.finish());
    auto lines = f.r.log().submissions.back();
    // The first and last recorded lines begin and end the pass; dropping them leaves just what
    // paint itself recorded. This needs a submission of at least two lines, which the pass above
    // guarantees.
    return {lines.begin() + 1, lines.end() - 1};
}

TEST(FrontendPaint, EachBatchDrawsOnceOrTwiceWithItsConstant) {
    Recorded f;
    // A and B alternate, so each batch sets its bind group again even though both pictures are
    // already cached. An opaque batch takes one draw. The other four blends take two over the same
    // vertices, with the blend constant set before the second: 0.25 for AddQuarter and 0.5 for the
    // rest.
    const auto frame = frame_of({{"A", Blend::Opaque},
                                 {"B", Blend::Average},
                                 {"A", Blend::Add},
                                 {"B", Blend::Subtract},
                                 {"A", Blend::AddQuarter}});
    f.prepare(frame);
    // The draw arguments are vertex count, instance count, first vertex and first instance, so the
    // fifth batch starts at vertex 4 × 3 = 12. The vertex buffer is set once for the whole frame.
    // The pipelines share one label, so these lines show when a pipeline is set but not which
    // variant; the comparison with the canvas depends on the variant.
    const std::vector<std::string> expected{
        "set vertex buffer 0 \"Frontend triangles\"",
        "set bind group 0 \"Frontend artwork\"", "set pipeline \"Frontend sprite blend\"", "draw 3 1 0 0",
        "set bind group 0 \"Frontend artwork\"", "set pipeline \"Frontend sprite blend\"", "draw 3 1 3 0",
        "set blend constant 0.5 0.5 0.5 1", "set pipeline \"Frontend sprite blend\"", "draw 3 1 3 0",
        "set bind group 0 \"Frontend artwork\"", "set pipeline \"Frontend sprite blend\"", "draw 3 1 6 0",
        "set blend constant 0.5 0.5 0.5 1", "set pipeline \"Frontend sprite blend\"", "draw 3 1 6 0",
        "set bind group 0 \"Frontend artwork\"", "set pipeline \"Frontend sprite blend\"", "draw 3 1 9 0",
        "set blend constant 0.5 0.5 0.5 1", "set pipeline \"Frontend sprite blend\"", "draw 3 1 9 0",
        "set bind group 0 \"Frontend artwork\"", "set pipeline \"Frontend sprite blend\"", "draw 3 1 12 0",
        "set blend constant 0.25 0.25 0.25 1", "set pipeline \"Frontend sprite blend\"", "draw 3 1 12 0",
    };
    EXPECT_EQ(painted(f, frame), expected);
}

TEST(FrontendPaint, AFrameWithoutVerticesDrawsNothing) {
    Recorded f;
    f.prepare(frame_of({{"A", Blend::Opaque}}));
    // Weak again, so that expiry proves the renderer dropped the buffer instead of keeping it for
    // a later frame.
    std::weak_ptr<const void> old = f.renderer().vertices->object();
    const auto empty = std::make_shared<const draw::Frame>(draw::Frame::create({64, 64}, nullptr));
    f.prepare(empty);
    EXPECT_FALSE(f.renderer().vertices);
    EXPECT_TRUE(old.expired());
    // The empty frame uses no picture, so the usual rule of keeping only what the current frame
    // needs clears the cache as well.
    EXPECT_TRUE(f.renderer().images.empty());
    EXPECT_TRUE(painted(f, empty).empty());
}

TEST(FrontendPaint, TheCallbackDrawsInItsRectangleAndClip) {
    // The callback as the painter calls it, with the mirrored clip rectangle
    // of a 64-point display: rows 24 to 32 of the target, top down.
    Recorded f;
    // The rectangle is left, top, right, bottom, while the recorded viewport is left, top, width,
    // height: 16 to 48 becomes 16 16 32 32.
    const fgpu::Placed placed{{16, 16, 48, 48}, {0, frame_of({{"A", Blend::Add}})}};
    ImDrawList list(nullptr);
    ImDrawCmd command;
    command.UserCallback = fgpu::paint_callback;
    // ImGui stores callback data as a plain `void*`, hence the cast. Only the address is stored,
    // so `placed` has to outlive the draw list's use.
    command.UserCallbackData = const_cast<fgpu::Placed*>(&placed);
    // Mirrored in y, this is 20, 32, 40, 40. The callback turns it back with the display height of
    // 64: the top is 64 − 40 = 24 and the height 8, which gives the scissor 20 24 20 8.
    command.ClipRect = {20, 64 - 32, 40, 64 - 24};
    list.CmdBuffer.push_back(command);
    ImDrawList* lists[] = {&list};
    ImDrawData jobs;
    jobs.CmdLists = lists;
    jobs.CmdListsCount = 1;
    // Walks the draw lists for front-end callbacks and prepares each frame found. This has to
    // happen before painting, because the callback itself only draws.
    fgpu::prepare_all(jobs, f.r.device, f.r.device.queue(), f.screen, f.resources);
    EXPECT_EQ(f.renderer().frame, placed.paint.frame) << "prepared before any draw";

    const auto target = f.r.device.create_texture({"Interface target", {64, 64, 1}, 1, 1, gpu::TextureDimension::D2,
                                                   gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::RenderAttachment});
    const overlay::Painting painting{f.r.device, target.create_view(), {64, 64}, 1.0f, 64.0f, {0, 0}, &f.resources};
    {
        // The callback learns its device, target and resources from the painting that is current
        // while this scope lives. Leaving the scope ends that, which the second call at the end
        // depends on.
        const overlay::PaintingScope scope(painting);
        fgpu::paint_callback(&list, &list.CmdBuffer[0]);
    }
    EXPECT_EQ(f.r.log().passes.back().label, "Frontend paint");
    // The pass must load the target instead of clearing it, or the interface already painted
    // underneath would be lost.
    EXPECT_EQ(f.r.log().passes.back().colours.at(0).load, gpu::LoadOp::Load);
    const std::vector<std::string> expected{"begin render pass \"Frontend paint\"",
                                            "set viewport 16 16 32 32",
                                            "set scissor 20 24 20 8",
                                            "set vertex buffer 0 \"Frontend triangles\"",
                                            "set bind group 0 \"Frontend artwork\"",
                                            "set pipeline \"Frontend sprite blend\"",
                                            "draw 3 1 0 0",
                                            "set blend constant 0.5 0.5 0.5 1",
                                            "set pipeline \"Frontend sprite blend\"",
                                            "draw 3 1 0 0",
                                            "end render pass"};
    EXPECT_EQ(f.r.log().submissions.back(), expected);
    // Outside a painter's run the callback does nothing.
    const size_t submissions = f.r.log().submissions.size();
    fgpu::paint_callback(&list, &list.CmdBuffer[0]);
    EXPECT_EQ(f.r.log().submissions.size(), submissions);
    list.CmdBuffer.clear();
}

TEST(FrontendPaint, TheShaderCompilesForEveryStageWithGlslang) {
    // The validator is an external tool, so a machine without it skips the test instead of failing
    // it.
    if (!morvek_test::have_tool("glslangValidator")) GTEST_SKIP() << "no glslangValidator";
    for (const char* srgb : {"0", "1"}) {
        // The define is the first piece so that it precedes the shader text that tests it. Two
        // settings with four entry points each make eight shaders.
        const std::vector<gpu::ShaderSource> pieces{{"srgb_target", std::string("#define SRGB_TARGET ") + srgb + "\n"},
                                                    {"frontend_images", fgpu::shader_text()}};
        for (const auto& [stage, entry, suffix] :
             {std::tuple{gpu::ShaderStage::Vertex, "vs_main", "vert"}, std::tuple{gpu::ShaderStage::Fragment, "fs_all", "frag"},
              std::tuple{gpu::ShaderStage::Fragment, "fs_opaque", "frag"},
              std::tuple{gpu::ShaderStage::Fragment, "fs_semi", "frag"}}) {
            std::string text;
            for (const auto& part : gpu::stage_texts(pieces, stage, entry)) text += part;
            morvek_test::TempDir dir;
            // glslangValidator picks the shader stage from the file extension, so the suffix has
            // to match the stage of the entry point.
            const auto path = dir / (std::string("frontend.") + suffix);
            {
                // The inner block closes the stream, which flushes the text to disk before the
                // validator opens the file.
                std::ofstream out(path);
                out << text;
            }
            const auto result = morvek_test::run({"glslangValidator", path.string()});
            EXPECT_EQ(result.status, 0) << entry << " srgb " << srgb << "\n" << result.out << result.err;
        }
    }
}

// ---------------------------------------------------------------------------
// On Mesa

class GlFrontend : public morvek_test::GlTest {
protected:
    // The frame replayed into a new target of its size, cleared to opaque
    // black as the canvas's clear leaves it.
    morvek_test::Pixels replay(const std::shared_ptr<const draw::Frame>& frame,
                               gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
        const uint32_t w = uint32_t(frame->size[0]), h = uint32_t(frame->size[1]);
        // RenderAttachment is for the replay pass and CopySrc for reading the pixels back at the
        // end.
        const auto target = device().create_texture(
            {"Target", {w, h, 1}, 1, 1, gpu::TextureDimension::D2, format,
             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        // New resources for every replay, so each one starts with an empty cache and with
        // pipelines for its own target format.
        overlay::Resources resources;
        fgpu::register_target(resources, format);
        auto encoder = device().create_command_encoder("Replay");
        const fgpu::Paint paint{0, frame};
        // Prepare receives the command encoder, so it runs before a render pass is opened on it;
        // paint then records inside the pass.
        paint.prepare(device(), device().queue(), {w, h, 1}, encoder, resources);
        {
            auto pass = encoder.begin_render_pass(
                {"Replay", {{target.create_view(), std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 1}}}, std::nullopt});
            paint.paint(pass, resources);
            pass.end();
        }
        device().queue().submit(encoder.finish());
        return morvek_test::read_texture(device(), target);
    }
};

// Texel (i, j) of a 16 × 16 picture: transparent, opaque, flagged or
// flagged black, by (i + j) mod 4.
morvek_assets::frontend::Image mixed_picture() {
    std::vector<uint16_t> words;
    for (uint16_t j = 0; j < 16; ++j) {
        for (uint16_t i = 0; i < 16; ++i) {
            // Each component stays within 0 to 31, and the first is at least 4, so a colour never
            // equals 0x0000, the transparent word. Neighbouring texels differ, which makes a
            // shifted or mirrored picture visible in the comparison.
            const uint16_t colour = word(4 + i, 31 - j, (3 * i + j) % 32);
            // Along the top row, texel 0 is transparent, 1 opaque, 2 the colour with bit 15 set
            // and 3 black with bit 15 set, and then the pattern repeats. One sprite thus covers
            // all four cases under whichever blend it is drawn with.
            switch ((i + j) % 4) {
                case 0: words.push_back(0x0000); break;
                case 1: words.push_back(colour); break;
                case 2: words.push_back(colour | 0x8000); break;
                default: words.push_back(0x8000); break;
            }
        }
    }
    return morvek_test::picture(16, 16, words);
}

morvek_assets::frontend::Image background_picture() {
    // The first two components run from 0 to 31 across the width and the height. The third runs
    // from 1 to 30 and is never 0, so no texel is the transparent word and the background covers
    // the whole canvas.
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            words.push_back(word(uint16_t(x * 31 / 319), uint16_t(y * 31 / 239), uint16_t(1 + (x + y) % 30)));
    return morvek_test::picture(320, 240, words);
}

// A 4-bit page at word 128 (page 2) whose texel (u, v) is palette entry
// (u + 2 v) mod 16; the palette at row 490.
constexpr uint16_t kFourBitPage = 2;
// The palette word holds the row above its low six bits; those bits are zero here, which puts the
// palette at the start of row 490. It has to agree with the address `four_bit_vram` writes to.
constexpr uint16_t kPalette = 490 << 6;
morvek_assets::texture::Vram four_bit_vram() {
    morvek_assets::texture::Vram vram;
    // A row of video memory is 1024 words. The components stay in range, 2 × 15 = 30 at most, and
    // the constant 20 keeps every entry different from the transparent word.
    for (uint32_t i = 0; i < 16; ++i) vram.pixels.set(490 * 1024 + i, word(uint16_t(2 * i), uint16_t(31 - i), 20));
    for (uint32_t v = 0; v < 64; ++v)
        for (uint32_t u = 0; u < 64; ++u) {
            // A word holds four 4-bit texels, so texel u lies in word 128 + u / 4 of its row.
            uint16_t& w = vram.pixels.all()[v * 1024 + 128 + u / 4];
            // Clears the texel's four bits and puts the index there, with the leftmost texel in
            // the lowest bits. Texel (5, 1) goes to word 129 of row 1, shifted by 4, with index 5
            // + 2 = 7.
            w = uint16_t((w & ~(0xF << (u % 4 * 4))) | ((u + 2 * v) % 16) << (u % 4 * 4));
        }
    return vram;
}

// One fixed set of draws that can be run on any canvas. Running it on a painting canvas and on a
// recording one gives two results that should agree. The sprites take pointers to the images held
// here, so the scene has to stay alive while it is drawn.
struct Scene {
    morvek_assets::frontend::Image background = background_picture();
    morvek_assets::frontend::Image mixed = mixed_picture();
    morvek_assets::texture::Vram vram = four_bit_vram();
    // Centres of the 32-pixel squares drawn as two triangles whose shared
    // diagonal runs through pixel centres.
    std::vector<std::array<float, 2>> squares;

    // Without `blends` every draw is opaque.
    void draw(raster::Canvas& canvas, int32_t fade, bool blends = true) {
        // The same scene is drawn on two canvases, so the list starts afresh each time instead of
        // collecting duplicates.
        squares.clear();
        canvas.clear();
        canvas.sprite({.width = 320, .height = 240, .image = &background});
        constexpr Blend kBlends[] = {Blend::Opaque, Blend::Average, Blend::Add, Blend::Subtract, Blend::AddQuarter};
        for (int i = 0; i < 5; ++i) {
            // At scale 2 a sprite is 32 pixels wide and the step is 60, so the five blends never
            // overlap and each shows against the background alone.
            const std::array<float, 2> position{-120.0f + 60 * i, -70};
            canvas.sprite({.width = 16, .height = 16, .position = position, .scale = {2, 2}, .image = &mixed,
                           .blend = blends ? kBlends[i] : Blend::Opaque});
        }
        // Mirrored, with light.
        canvas.sprite({.width = 16, .height = 16, .position = {0, 0}, .scale = {-2, 2}, .image = &mixed,
                       .light = {200, 90, 128}, .blend = blends ? Blend::Add : Blend::Opaque});
        const auto corner = [](float x, float y, float u, float v, std::array<float, 3> light = {128, 128, 128}) {
            return Vertex{{x, y}, {u, v}, light};
        };
        // The triangle spans 60 × 59.6 pixels and the same number of texels, one texel to a pixel,
        // and stays within the 64 × 64 texels that were filled in. The fractional lower corner
        // keeps that edge off whole pixel rows.
        canvas.model_triangle(vram, raster::texture_word(kFourBitPage, kPalette),
                              {corner(20, 150, 0, 0), corner(80, 150, 60, 0), corner(20, 209.6f, 0, 59.6f)}, Blend::Opaque);
        const std::array<float, 3> light{64, 128, 255};
        canvas.model_triangle(vram, 0, {corner(240, 150, 0, 0, light), corner(300, 150, 0, 0, light), corner(240, 209.6f, 0, 0, light)},
                              Blend::Opaque);
        // Two triangles sharing the diagonal of a square, both covering its
        // pixels (the shared edge is opposite the second corner of each).
        const std::array<Vertex, 6> square{corner(100, 180, 0, 0),   corner(132, 180, 16, 0), corner(132, 212, 16, 16),
                                           corner(132, 212, 16, 16), corner(100, 212, 0, 16), corner(100, 180, 0, 0)};
        canvas.image_triangles(mixed, square, 6, blends ? Blend::Add : Blend::Opaque);
        // The centre is the corner (100, 180) plus 16 each way. `on_shared_edge` subtracts the
        // same 16, so moving the square means changing this line too.
        squares.push_back({116, 196});
        // The fade comes last so that it acts on everything drawn before it.
        canvas.fade(fade);
    }
};

// Whether a pixel centre lies on the shared diagonal of one of the squares.
bool on_shared_edge(const std::vector<std::array<float, 2>>& squares, uint32_t x, uint32_t y) {
    for (const auto& [cx, cy] : squares) {
        // Pixel centre relative to the square's top left corner. For the square at (116, 196),
        // pixel (100, 180) gives (0.5, 0.5) and is on the diagonal, while (101, 180) gives (1.5,
        // 0.5) and is not.
        const float px = float(x) + 0.5f - (cx - 16), py = float(y) + 0.5f - (cy - 16);
        if (px > 0 && px < 32 && std::abs(px - py) < 0.01f) return true;
    }
    return false;
}

TEST_F(GlFrontend, ReplaysAsTheCanvasPaints) {
    for (const int32_t fade : {0, 32, 128, 200}) {
        Scene scene;
        auto painted = raster::Canvas::create(320);
        scene.draw(painted, fade);
        auto recording = raster::Canvas::create(320);
        // A canvas that holds a frame records its draws there for the replay; the one above has
        // none and paints its own pixels.
        recording.frame = draw::Frame::create({320, 240}, nullptr);
        scene.draw(recording, fade);
        const auto frame = std::make_shared<const draw::Frame>(std::move(*recording.frame));
        const auto gpu_pixels = replay(frame);
        const std::string name = "frontend_replay_fade_" + std::to_string(fade);
        gpu_pixels.write_png(name + "_gpu");
        EXPECT_EQ(morvek_test::write_canvas_png(name + "_canvas", painted), "");

        size_t edges = 0, off_edge = 0, rounded = 0;
        for (uint32_t y = 0; y < 240; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                const auto want = morvek_test::canvas_rgba(painted, x, y);
                const auto got = gpu_pixels.rgba(x, y);
                int worst = 0;
                // The largest difference over the four channels decides the pixel: up to 1 passes
                // as rounding, and more is accepted only on the shared diagonal.
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(want[c]) - int(got[c])));
                if (worst == 1) ++rounded;
                if (worst <= 1) continue;
                // A GPU gives a pixel centre on a shared edge to just one of the two triangles,
                // while the canvas covers it with both and so applies the blend twice.
                if (on_shared_edge(scene.squares, x, y)) {
                    // Only the first five mismatches are reported one by one; the counter goes on,
                    // so the check after the loop still shows the full number.
                    ++edges;
                } else if (++off_edge <= 5) {
                    ADD_FAILURE() << "fade " << fade << " pixel " << x << ',' << y << ": canvas " << int(want[0]) << ' '
                                  << int(want[1]) << ' ' << int(want[2]) << ", GPU " << int(got[0]) << ' ' << int(got[1])
                                  << ' ' << int(got[2]);
                }
            }
        }
        EXPECT_EQ(off_edge, 0u) << "fade " << fade;
        // Below a full fade the blended squares differ on their diagonals.
        if (fade < 128) {
            // Requiring some differences proves that the exemption for the diagonal is really
            // used. From a fade of 128 on, the double blend no longer shows and the diagonal has
            // to match like everything else.
            EXPECT_GT(edges, 0u) << "fade " << fade;
        } else {
            EXPECT_EQ(edges, 0u) << "fade " << fade;
        }
        if (fade == 0) {
            EXPECT_GT(rounded, 0u) << "the GPU rounds where the canvas truncates";
        }
    }
}

// Opaque draws only: an sRGB target blends in linear light, so blended
// texels cannot keep the canvas's bytes there.
TEST_F(GlFrontend, AnSrgbTargetShowsTheLinearTargetsBytes) {
    Scene scene;
    auto recording = raster::Canvas::create(320);
    recording.frame = draw::Frame::create({320, 240}, nullptr);
    scene.draw(recording, 0, false);
    const auto frame = std::make_shared<const draw::Frame>(std::move(*recording.frame));
    const auto linear = replay(frame);
    // An sRGB target encodes whatever is written to it, so equal bytes are possible only if the
    // shader converts its colour to linear first. That conversion and the encoding may cost one
    // step, hence the tolerance of 1.
    const auto srgb = replay(frame, gpu::TextureFormat::Rgba8UnormSrgb);
    srgb.write_png("frontend_replay_srgb");
    size_t beyond = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            if (!srgb.near(x, y, linear.rgba(x, y), 1)) ++beyond;
    EXPECT_EQ(beyond, 0u);
}

// ---------------------------------------------------------------------------
// The shop room's lighting, transcribed in single precision.

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 splat(float k) { return {k, k, k}; }
// Uses floor, so the result lies in 0 to 1 for negative input as well: −0.25 gives 0.75. The
// falling flakes depend on this, because their coordinates turn negative as time grows.
float fract(float v) { return v - std::floor(v); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Needs e0 below e1, as equal limits would divide by zero. The calls below keep to this, including
// the one with cosines, where the larger angle comes first because cosine falls.
float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float mix(float a, float b, float t) { return a * (1 - t) + b * t; }
V3 mix(V3 a, V3 b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)}; }
V3 rgb_of(const std::array<float, 4>& v) { return {v[0], v[1], v[2]}; }

// Maps picture coordinates to 0 to 1 across the painted window, whose top and bottom edges slant.
// At the left edge, x = 0.106, the window runs from y = 0.157 to 0.547; at the right edge, x =
// 0.319, from 0.185 to 0.5. Nothing is clamped, so points outside fall below 0 or above 1.
V2 window_of(V2 p) {
    const float x = (p.x - 0.106f) / 0.213f;
    return {x, (p.y - 0.157f - x * 0.028f) / (0.39f - x * 0.075f)};
}
// Distance to the nearest window edge: 0.5 at the centre, 0 on an edge and negative outside, which
// lets the callers soften the border on both sides.
float inside_of(V2 w) { return std::min(std::min(w.x, 1 - w.x), std::min(w.y, 1 - w.y)); }
float bars_of(V2 w) { return std::min(fract(8 * w.x), 1 - fract(8 * w.x)); }
float crossbar_of(V2 w) { return std::min(std::abs(w.y - 0.33f), std::abs(w.y - 0.74f)); }

// Turns a grid cell into three repeatable values from 0 to below 1, so a flake keeps its place and
// size within its cell from frame to frame. Cell (0, 0) gives three zeros. The constants and the
// order of operations have to equal the shader's, or the flakes appear elsewhere.
V3 cell_hash(V2 c) {
    V3 h{fract(c.x * 0.1031f), fract(c.y * 0.1030f), fract(c.x * 0.0973f)};
    const float d = h.x * (h.y + 33.33f) + h.y * (h.x + 33.33f) + h.z * (h.z + 33.33f);
    h = h + splat(d);
    return {fract((h.x + h.y) * h.z), fract((h.x + h.z) * h.y), fract((h.y + h.z) * h.x)};
}

float precipitation_at(const draw::Lighting& l, V2 p, V2 pixel) {
    const float rain = l[5][0];
    // Row 5 holds rain, snow, time and slope. The stronger amount sets the density, but any rain
    // above zero selects streaks, so rain wins when both are given.
    const float amount = std::max(rain, l[5][1]);
    if (amount == 0) return 0;
    const bool raining = rain > 0;
    const float slope = l[5][3], t = l[5][2];
    const float speed = raining ? 1.8f : 0.11f;
    float coverage = 0;
    // Three layers with cells of 1/9, 1/15 and 1/21 of the window; the finer ones fall faster and
    // weigh less, 0.65, 0.5 and 0.35. The offset of 17.7 per layer keeps them from using the same
    // cells.
    for (int k = 0; k < 3; ++k) {
        const float fk = float(k);
        const float scale = 9 + 6 * fk;
        const float fall = speed * (1 + 0.2f * fk);
        V2 q{p.x - slope * t * fall, p.y - t * fall};
        // Shears the grid so that the streaks lean along the direction in which they drift.
        if (raining) q.x -= slope * q.y;
        const V2 g{q.x * scale + 17.7f * fk, q.y * scale + 17.7f * fk};
        const V3 r = cell_hash({std::floor(g.x), std::floor(g.y)});
        // The centre lies between 0.3 and 0.7 of the cell. A flake's radius is at most 0.1 and a
        // streak's half length 0.23, so the shape stays inside its own cell and the neighbours
        // need not be examined.
        const V2 local{fract(g.x) - (0.3f + r.x * 0.4f), fract(g.y) - (0.3f + r.y * 0.4f)};
        const float distance = raining ? std::max(std::abs(local.x) - 0.014f, std::abs(local.y) - 0.23f)
                                       : std::hypot(local.x, local.y) - mix(0.045f, 0.1f, r.y);
        // The soft edge is about one pixel measured in cells, widened for slanted streaks. The
        // minimum of 0.005 also keeps the two limits of the smoothstep apart when the pixel size
        // is zero.
        const float aa = std::max(0.005f, std::max(pixel.x, pixel.y) * scale * (1 + std::abs(slope)));
        // The hash's third value decides whether the cell holds anything: at amount 1, cells with
        // a value up to 0.7 do. The layer weights add up to 1.5, which is why the sum is capped on
        // return.
        coverage += (1 - smoothstep(-aa, aa, distance)) * (r.z <= amount * 0.7f ? 1.0f : 0.0f) * (0.65f - 0.15f * fk);
    }
    return std::min(coverage, 1.0f);
}

// Must follow the shader step by step, since the test compares the two to within 2 of 255.
// Lettering leaves first; then the view through the window and the light on the room are worked
// out separately and mixed by the window mask. `pixel` is the size of one pixel in window
// coordinates, used to soften the precipitation.
V3 room_shading(const draw::Lighting& l, V2 uv, V3 painted, V2 pixel) {
    // The fourth components carry separate settings: direction's is the light's strength, colour's
    // switches the shadow of the bars, horizon's is the amount of cloud and zenith's scales the
    // sun's disc and glow.
    const auto& [direction, color, horizon, zenith, options, precipitation] = l;
    const float luminance = 0.2126f * painted.x + 0.7152f * painted.y + 0.0722f * painted.z;
    const float saturation = std::max({painted.x, painted.y, painted.z}) - std::min({painted.x, painted.y, painted.z});
    const bool lettering = (0.34f < uv.x && uv.x < 0.65f && uv.y < 0.38f) || (uv.x < 0.49f && uv.y > 0.85f);
    if (lettering && luminance > 0.5f && saturation < 0.13f) return painted;

    const V2 w = window_of(uv);
    // The mask fades in across the window's edge and also needs bright paint, so dark bars and
    // frame within the window keep the room's shading.
    const float pane = smoothstep(-0.035f, 0.01f, inside_of(w)) * smoothstep(0.14f, 0.6f, luminance);
    V3 ray{(w.x - 0.5f) * 0.75f, -1 + 1.2f * w.y, 1};
    const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    ray = ray * (1 / length);
    // Up is negative y, so the top of the window looks towards the zenith, and rays at or below
    // the horizon all take the horizon colour.
    const float height = clamp01(-ray.y);
    V3 sky = mix(rgb_of(horizon), rgb_of(zenith), std::pow(height, 0.45f));
    // Clamped at 0 so that a sun behind the view gives no glow: 500 is an even power, and a
    // negative alignment would otherwise count as a positive one.
    const float alignment = std::max(0.0f, ray.x * direction[0] + ray.y * direction[1] + ray.z * direction[2]);
    sky = sky + rgb_of(color) * ((2 * smoothstep(std::cos(0.007f), std::cos(0.0045f), alignment) +
                                  std::pow(alignment, 500.0f) * 0.12f) *
                                 std::min(1.0f, 12 * direction[3]) * zenith[3]);
    const V3 overcast = mix(V3{0.025f, 0.04f, 0.065f}, V3{0.22f, 0.28f, 0.34f}, options[0]);
    sky = mix(sky, overcast, horizon[3] * (0.5f + 0.4f * (1 - height)));
    // The sky is mixed in linear light and encoded here before it meets the painted colours. The
    // lower bound matters because a fractional power of a negative number is not a number.
    const auto gamma = [](float c) { return std::pow(std::max(c, 0.0f), 1 / 2.2f); };
    sky = {gamma(sky.x), gamma(sky.y), gamma(sky.z)};
    V3 outside = sky * (0.55f + 0.45f * luminance);
    // The mask reaches slightly beyond the window, so the position is tested as well: flakes
    // appear only strictly inside, and `opening` hides them behind the bars.
    if (pane > 0 && w.x > 0 && w.x < 1 && w.y > 0 && w.y < 1) {
        const float opening = smoothstep(0.07f, 0.1f, bars_of(w)) * smoothstep(0.014f, 0.022f, crossbar_of(w));
        const float flakes = precipitation_at(l, w, pixel) * opening;
        outside = mix(outside, mix(V3{0.45f, 0.55f, 0.7f}, V3{0.85f, 0.9f, 1.0f}, options[0]), flakes);
    }
    // The chest in the lower left receives the light at a shorter distance, 0.22 instead of 0.35,
    // which shifts the window's image less and gives it a sharper edge.
    const float chest = smoothstep(0.58f, 0.65f, uv.y) * (1 - smoothstep(0.38f, 0.45f, uv.x));
    const float distance = mix(0.35f, 0.22f, chest);
    const V2 offset{0.7f + 0.6f * direction[0], -0.9f * direction[1] + 0.15f};
    // Follows the light from the shaded point back to the window. The point is lit if it lands
    // inside the opening, and the distance to the edge softens the border.
    const V2 projected = window_of({uv.x - offset.x * distance, uv.y - offset.y * distance});
    const float soft = 0.045f + 0.008f * options[3] + 0.08f * distance;
    float aperture = smoothstep(-soft, soft, inside_of(projected));
    if (color[3] != 0) {
        aperture *= smoothstep(0.06f, 0.06f + 4 * soft, bars_of(projected)) *
                    smoothstep(0.012f, 0.012f + soft, crossbar_of(projected));
    }
    // Light whose third direction component is zero or negative does not enter the room at all.
    const float light = aperture * std::max(0.0f, direction[2]) * direction[3];
    const float receiver = smoothstep(0.28f, 0.34f, uv.y) * (1 - smoothstep(0.8f, 0.88f, uv.y));
    const V2 lamp{(uv.x - 0.665f) * 3.2f, (uv.y - 0.26f) * 2.4f};
    const float lantern = std::exp(-(lamp.x * lamp.x + lamp.y * lamp.y));
    // Three sources add up: ambient from 0.45 to 1 by options[1], the window's light, and a warm
    // lantern centred at (0.665, 0.26) that falls off like a bell curve.
    const V3 gain = splat(0.45f + 0.55f * options[1]) + rgb_of(color) * (light * receiver * 1.8f) +
                    V3{0.4f, 0.22f, 0.08f} * (lantern * options[2]);
    const V2 glow{(uv.x - 0.33f) / 0.12f, (uv.y - 0.4f) / 0.25f};
    // Darkens the area around the window by up to 60 percent as options[0] falls; at 1, as on the
    // clear day, it has no effect.
    const float spill = std::exp(-(glow.x * glow.x + glow.y * glow.y)) * (1 - options[0]) * 0.6f;
    const V3 result = painted * gain * (1 - spill);
    const V3 mixed = mix(result, outside, pane);
    return {clamp01(mixed.x), clamp01(mixed.y), clamp01(mixed.z)};
}

// The name is also part of the golden picture's name, so renaming an entry means renaming its
// picture.
struct NamedLighting {
    const char* name;
    draw::Lighting lighting;
};
const NamedLighting kLightings[] = {
    {"clear_day",
     {{{0.35f, -0.45f, 0.82f, 1.0f},
       {1.0f, 0.95f, 0.85f, 1.0f},
       {0.72f, 0.8f, 0.9f, 0.0f},
       {0.3f, 0.5f, 0.92f, 1.0f},
       {1.0f, 1.0f, 0.0f, 0.0f},
       {0.0f, 0.0f, 0.0f, 0.0f}}}},
    {"night",
     {{{-0.2f, -0.3f, 0.93f, 0.3f},
       {0.6f, 0.7f, 1.0f, 0.0f},
       {0.05f, 0.06f, 0.1f, 0.2f},
       {0.01f, 0.02f, 0.05f, 0.3f},
       {0.0f, 0.2f, 1.0f, 1.0f},
       {0.0f, 0.0f, 0.0f, 0.0f}}}},
    {"snow_with_wind",
     {{{0.0f, -0.6f, 0.8f, 0.5f},
       {0.9f, 0.9f, 1.0f, 1.0f},
       {0.6f, 0.6f, 0.65f, 0.8f},
       {0.5f, 0.5f, 0.55f, 0.0f},
       {0.6f, 0.7f, 0.3f, 0.5f},
       {0.0f, 1.0f, 12.5f, 0.4f}}}},
};

// A stand-in for the shop painting: a wall, a bright window, a chest and
// pale lettering, 320 × 240 so each pixel shows one texel.
morvek_assets::frontend::Image shop_picture() {
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            // Coordinates are taken at the pixel centre, as a GPU interpolates them, so the
            // painted areas line up with those the shader derives from the same window formula.
            const float u = (float(x) + 0.5f) / 320, v = (float(y) + 0.5f) / 240;
            const V2 w = window_of({u, v});
            uint16_t colour = word(uint16_t(12 + (x / 7) % 4), 10, 7);                      // wall
            if (w.x > 0 && w.x < 1 && w.y > 0 && w.y < 1) colour = word(26, 28, 30);         // window
            if (v > 0.62f && u < 0.42f) colour = word(16, 9, 4);                              // chest
            if (u > 0.38f && u < 0.6f && v > 0.1f && v < 0.2f && (x + y) % 5 < 3) colour = word(29, 29, 28);  // lettering
            words.push_back(colour);
        }
    }
    return morvek_test::picture(320, 240, words);
}

std::shared_ptr<const draw::Frame> shop_frame(const morvek_assets::frontend::Image& painting, const draw::Lighting& lighting,
                                              float room) {
    auto canvas = raster::Canvas::create(320);
    canvas.frame = draw::Frame::create({320, 240}, nullptr);
    canvas.clear();
    canvas.sprite({.width = 320, .height = 240, .image = &painting});
    canvas.frame->lighting = lighting;
    // Has to follow the sprite call, because it changes the vertices already recorded. 0 leaves
    // the picture as painted and 1 turns the room's shading on.
    for (auto& vertex : canvas.frame->vertices) vertex.room = room;
    return std::make_shared<const draw::Frame>(std::move(*canvas.frame));
}

TEST_F(GlFrontend, RoomZeroLeavesThePaintingAndRoomSparesPaleLettering) {
    const auto painting = shop_picture();
    const auto off = replay(shop_frame(painting, kLightings[0].lighting, 0));
    for (uint32_t y = 0; y < 240; y += 7)
        for (uint32_t x = 0; x < 320; x += 5) {
            const auto want = morvek_assets::texture::rgba8(painting.pixels[x + 320 * y]);
            ASSERT_TRUE(off.near(x, y, {want[0], want[1], want[2], 255}, 0)) << x << ',' << y;
        }
    // A pale, unsaturated colour of luminance above 0.5 at uv (0.4, 0.2).
    const auto pale = morvek_test::solid_picture(320, 240, word(26, 26, 25));
    const auto want = morvek_assets::texture::rgba8(pale.pixels[0]);
    for (const auto& [name, lighting] : kLightings) {
        const auto lit = replay(shop_frame(pale, lighting, 1));
        // Pixel (128, 48) lies inside the upper lettering area. The tolerance is 0 because the
        // painted colour must pass through untouched under every lighting.
        EXPECT_TRUE(lit.near(128, 48, {want[0], want[1], want[2], 255}, 0)) << name;
    }
}

TEST_F(GlFrontend, RoomShadingMatchesItsTranscription) {
    const auto painting = shop_picture();
    // The window, the wall, the chest, the lettering and the lantern's wall.
    const std::array<std::array<uint32_t, 2>, 5> probes{{{60, 60}, {250, 150}, {50, 180}, {136, 33}, {212, 62}}};
    for (const auto& [name, lighting] : kLightings) {
        const auto lit = replay(shop_frame(painting, lighting, 1));
        // The golden picture checks the whole image, while the probes below check single pixels
        // against the formulas, so a change made to the shader alone shows up in both.
        EXPECT_TRUE(morvek_test::matches_golden(lit, std::string("frontend_shop_") + name)) << name;
        for (const auto& [x, y] : probes) {
            const V2 uv{(float(x) + 0.5f) / 320, (float(y) + 0.5f) / 240};
            // The shader's derivative of the window coordinates: one pixel
            // across plus one pixel down.
            const V2 w = window_of(uv), right = window_of({uv.x + 1.0f / 320, uv.y}), down = window_of({uv.x, uv.y + 1.0f / 240});
            const V2 pixel{std::abs(right.x - w.x) + std::abs(down.x - w.x), std::abs(right.y - w.y) + std::abs(down.y - w.y)};
            const auto texel = morvek_assets::texture::rgba8(painting.pixels[x + 320 * y]);
            const V3 painted{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f};
            const V3 want = room_shading(lighting, uv, painted, pixel);
            // The shading returns values clamped to 0 to 1, so the rounded result always fits into
            // a byte.
            const auto byte = [](float c) { return uint8_t(std::lround(c * 255)); };
            EXPECT_TRUE(lit.near(x, y, {byte(want.x), byte(want.y), byte(want.z), 255}, 2))
                << name << " at " << x << ',' << y << ": " << want.x * 255 << ' ' << want.y * 255 << ' ' << want.z * 255;
        }
    }
}

TEST(RoomShading, PaleLetteringIsLeftAlone) {
    for (const auto& [name, lighting] : kLightings) {
        const V3 pale{0.8f, 0.82f, 0.78f};
        // Exact equality holds because the function returns its input before any arithmetic is
        // done on the colour.
        const V3 got = room_shading(lighting, {0.4f, 0.2f}, pale, {0.01f, 0.01f});
        EXPECT_EQ((std::array<float, 3>{got.x, got.y, got.z}), (std::array<float, 3>{pale.x, pale.y, pale.z})) << name;
    }
    // A saturated colour there is shaded: at night the ambient light darkens it.
    const V3 red = room_shading(kLightings[1].lighting, {0.4f, 0.2f}, {0.9f, 0.2f, 0.1f}, {0.01f, 0.01f});
    // The luminance of this red is about 0.34, so it is not taken for lettering. Ambient 0.56 plus
    // about 0.19 from the lantern gives a gain near 0.75, and the darkening around the window
    // takes it further, to roughly 0.52.
    EXPECT_LT(red.x, 0.8f);
}

// ---------------------------------------------------------------------------
// Inside the GUI through the real OpenGL3 painter

class GlFrontendCallback : public morvek_test::GlGuiTest {};

// A frame of 32 × 24 canvas pixels covered by one green quad.
std::shared_ptr<const draw::Frame> green_frame() {
    // The 32 × 24 canvas is placed in a 32 × 32 rectangle by the test below, so the quad is
    // stretched to fill it. Two triangles under one key need only one picture.
    auto frame = draw::Frame::create({32, 24}, nullptr);
    const auto green = solid(0, 255, 0);
    frame.textured("green", green, {at(0, 0), at(32, 0), at(32, 24)}, Blend::Opaque);
    frame.textured("green", green, {at(0, 0), at(32, 24), at(0, 24)}, Blend::Opaque);
    return std::make_shared<const draw::Frame>(std::move(frame));
}

// One GUI frame: a window over the target holding the callback (clipped to
// `clip` when given) and a blue rectangle drawn after it.
ImDrawData* callback_frame(const fgpu::Placed& placed, std::optional<std::array<float, 4>> clip = std::nullopt) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({64, 64});
    ImGui::Begin("Frontend", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // The last argument intersects the new rectangle with the window's own clip, so the callback
    // is never allowed beyond the window.
    if (clip) list.PushClipRect({(*clip)[0], (*clip)[1]}, {(*clip)[2], (*clip)[3]}, true);
    fgpu::add(list, placed);
    if (clip) list.PopClipRect();
    // Added after the callback, so it comes out right only if the painter carries on with its own
    // state once the callback has used the device.
    list.AddRectFilled({52, 52}, {60, 60}, IM_COL32(0, 0, 255, 255));
    ImGui::End();
    ImGui::Render();
    // ImGui owns the draw data and keeps it valid until the next NewFrame, so the caller has to
    // paint it before building another frame.
    return ImGui::GetDrawData();
}

TEST_F(GlFrontendCallback, LandsUprightInItsRectangleClippedAndThePainterGoesOn) {
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    // Registered in the painter's own resources, because that is where the callback looks up its
    // renderer while the painter runs.
    fgpu::register_target(painter->resources(), gpu::TextureFormat::Rgba8Unorm);
    const fgpu::Placed placed{{16, 16, 48, 48}, {0, green_frame()}};

    struct Case {
        const char* name;
        std::optional<std::array<float, 4>> clip;
        std::array<uint32_t, 4> green;  // left, top, right, bottom (exclusive)
    };
    // The clipped case lies above the middle of the target, so a clip taken upside down would
    // leave rows 32 to 40 green instead of 24 to 32.
    const Case cases[] = {
        {"whole", std::nullopt, {16, 16, 48, 48}},
        {"clipped", std::array<float, 4>{20, 24, 40, 32}, {20, 24, 40, 32}},
    };
    for (const auto& c : cases) {
        morvek_test::Target target(frame.renderer.device);
        {
            // The pass has no draws; its clear alone makes the target red, so any pixel the
            // callback or the GUI touches by mistake stands out.
            auto encoder = frame.renderer.device.create_command_encoder("Clear");
            auto pass = encoder.begin_render_pass({"Clear", {target.attachment({1, 0, 0, 1})}, std::nullopt});
            pass.end();
            frame.renderer.queue.submit(encoder.finish());
        }
        frame.renderer.draw_overlay(target.view(), *painter, callback_frame(placed, c.clip), {64, 64, 1.0f});
        const auto pixels = target.read();
        pixels.write_png(std::string("frontend_callback_") + c.name);
        // Prepare ran: the renderer of key 0 holds the frame.
        const auto* renderers = painter->resources().get<fgpu::Renderers>();
        ASSERT_TRUE(renderers && renderers->contains(0)) << c.name;
        EXPECT_EQ(renderers->at(0).frame, placed.paint.frame);
        size_t wrong = 0;
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                // The GUI's blue rectangle is left out of the comparison and checked by one pixel
                // at the end.
                if (x >= 52 && x < 60 && y >= 52 && y < 60) continue;
                const bool inside = x >= c.green[0] && x < c.green[2] && y >= c.green[1] && y < c.green[3];
                const std::array<uint8_t, 4> want = inside ? std::array<uint8_t, 4>{0, 255, 0, 255}
                                                           : std::array<uint8_t, 4>{255, 0, 0, 255};
                if (!pixels.near(x, y, want, 0) && ++wrong <= 4) ADD_FAILURE() << c.name << " at " << x << ',' << y;
            }
        }
        EXPECT_EQ(wrong, 0u) << c.name;
        EXPECT_TRUE(pixels.near(55, 55, {0, 0, 255, 255}, 0)) << c.name << ": the GUI drew on after the callback";
    }
}

}  // namespace
