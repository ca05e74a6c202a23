// Decoding the largest front-end picture, a palette animation step,
// drawing one Japanese caption line, repainting front-end screens on the
// canvas, painted and recorded, the start sequence's pages and those between
// missions, sharpening brush text and resampling; the front end made from
// the kit's disc and a quarter second of title ticks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "assets/font/japanese.h"
#include "assets/frontend/image.h"
#include "bench/mesa.h"
#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/calligraphy.h"
#include "pc/frontend/characters.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/gpu.h"
#include "pc/frontend/paint.h"
#include "pc/frontend/preparation.h"
#include "pc/frontend/raster.h"
#include "pc/frontend/results.h"
#include "pc/frontend/room.h"
#include "pc/frontend/screen.h"
#include "pc/settings/settings.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/timing.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/texture_recipe/resize.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/gui_harness.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/texture_files.h"

namespace {

using namespace morvek_assets;

// Builds the TIM bytes for a 4096 by 512 picture with a 256-entry palette. The pixel block is
// declared 2048 wide because its width counts 16-bit words, and one word holds two one-byte
// indices.
std::vector<uint8_t> largest_8bit_tim() {
    std::vector<uint16_t> palette(256);
    // The products rise from 0 to 255 * 129 = 32895, so they fit 16 bits and no two palette
    // entries are equal.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i * 129);
    std::vector<uint8_t> pixels(4096 * 512);
    // 7 is odd, so each run of 256 texels uses every palette index once and the whole palette
    // takes part in the decode.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    return morvek_test::tim(9,
                            {morvek_test::TimBlock{.width = 256, .height = 1, .data = morvek_test::word_bytes(palette)},
                             morvek_test::TimBlock{.width = 2048, .height = 512, .data = pixels}});
}

// Decodes the same bytes afresh on every iteration. The picture is a local of the loop body, so
// freeing it is timed along with decoding it. Throughput is reported in texels.
void BM_ParseLargest8BitTim(benchmark::State& state) {
    const auto tim = largest_8bit_tim();
    for (auto _ : state) {
        auto image = frontend::Image::parse(tim);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 512);
}
BENCHMARK(BM_ParseLargest8BitTim)->Unit(benchmark::kMillisecond);

void BM_RecolourLargest8BitTim(benchmark::State& state) {
    auto image = *frontend::Image::parse(largest_8bit_tim());
    uint16_t colour = 0;
    for (auto _ : state) {
        // The colour is stepped before each call and wraps from 65535 to 0, so two calls in a row
        // never pass the same one and a step cannot be skipped as unchanged.
        image.recolor(3, ++colour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 512);
}
BENCHMARK(BM_RecolourLargest8BitTim)->Unit(benchmark::kMillisecond);

void BM_DrawJapaneseCaption(benchmark::State& state) {
    // Sixteen kanji, each a binary search of the glyph table.
    std::vector<uint8_t> line;
    // Makes sixteen different two-byte codes, 32 bytes in all. The lead byte cycles through 0x88
    // to 0x8F while the trail byte climbs from 0x9F to 0xAE; i = 9 gives 0x89 0xA8.
    for (int i = 0; i < 16; ++i) line.insert(line.end(), {uint8_t(0x88 + i % 8), uint8_t(0x9F + i)});
    // One strip serves all iterations, so setting it up is not part of the time.
    font::japanese::Strip strip;
    for (auto _ : state) {
        auto drawn = font::japanese::draw_line(line, {}, strip);
        benchmark::DoNotOptimize(drawn);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawJapaneseCaption)->Unit(benchmark::kMicrosecond);

namespace raster = morvek_pc::frontend::raster;
namespace draw = morvek_pc::frontend::draw;

// Makes a repeatable noise picture. The multiplier is odd, so before the seed and the last bit are
// applied the low 16 bits run through all 65536 values before repeating. Pictures of one size with
// different seeds differ in content, which matters where pictures are told apart by hash.
frontend::Image picture_of(size_t width, size_t height, uint16_t seed) {
    std::vector<uint16_t> words(width * height);
    // The last bit is forced on so that no word is 0, the value brush_text uses for a transparent
    // texel. With seed 7 the first word is 7; with seed 0 it is 1 instead of 0.
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t((i * 2654435761u + seed) & 0xFFFF) | 1;
    return *frontend::Image::from_pixels(width, height, std::move(words));
}

// A title-like screen: the background as a 16 × 16 ripple mesh (1,536
// vertices), then twenty sprites from sixteen pictures under mixed blends.
struct TitleScreen {
    // Width of the canvas the screen is laid out for. The constructor replaces the default, and
    // the mesh is stretched to it, so paint needs a canvas created with the same width.
    uint32_t width = 320;
    frontend::Image background;
    std::vector<frontend::Image> pictures;
    std::vector<raster::Vertex> mesh;

    explicit TitleScreen(uint32_t canvas_width) : width(canvas_width), background(picture_of(canvas_width, 240, 7)) {
        // The sizes run from 32 x 24 to 152 x 54, so no two sprites' pictures share a size.
        for (uint16_t i = 0; i < 16; ++i) pictures.push_back(picture_of(32 + 8 * i, 24 + 2 * i, i));
        // Gives one grid corner. Only the position is rippled, by at most 2 pixels; the texture
        // coordinate stays on the regular grid, which is what bends the picture. The shift depends
        // on gx and gy alone, so cells that share a corner agree on it and no gap opens between
        // them. Corner (0, 0) has sin(0) = 0 and stays put.
        const auto corner = [&](int gx, int gy) {
            const float x = float(gx) * float(width) / 16;
            const float y = float(gy) * 15;
            const float ripple = 2 * std::sin(0.3f * float(gx + gy));
            return raster::Vertex{{x + ripple, y - ripple}, {x, y}, {128, 128, 128}};
        };
        // 16 * 16 cells of two triangles each give 512 triangles, or 1,536 vertices.
        for (int gy = 0; gy < 16; ++gy) {
            for (int gx = 0; gx < 16; ++gx) {
                // The corners run round the cell from the top left: a, b, c, d. Both triangles, a
                // b c and a c d, use the diagonal from a to c, so they cover the cell without
                // overlap.
                const auto a = corner(gx, gy), b = corner(gx + 1, gy), c = corner(gx + 1, gy + 1), d = corner(gx, gy + 1);
                mesh.insert(mesh.end(), {a, b, c, a, c, d});
            }
        }
    }

    // Draws the whole screen in back-to-front order. Later draws blend with what is already there,
    // so the order of the calls is part of the result. It leaves the screen unchanged, so every
    // repaint does the same work. Where the canvas holds a frame, the draws are recorded there.
    void paint(raster::Canvas& canvas, bool ripple) const {
        canvas.clear();
        if (ripple) {
            canvas.image_triangles(background, mesh, mesh.size(), raster::Blend::Opaque);
        } else {
            // The plain background is a single sprite at the default position, in place of the 512
            // mesh triangles.
            canvas.sprite({.width = uint32_t(background.width), .height = 240, .image = &background});
        }
        constexpr raster::Blend kBlends[] = {raster::Blend::Opaque, raster::Blend::Add, raster::Blend::Average,
                                             raster::Blend::AddQuarter};
        // Sprites 16 to 19 use pictures 0 to 3 again, so repeated pictures occur within one
        // repaint. Column and row come from i % 5 and i / 5. Sprite 7 uses picture 7 at (0, -20),
        // unrotated, with AddQuarter; sprite 18 uses picture 2 at (50, 60), turned by 0.2.
        for (uint32_t i = 0; i < 20; ++i) {
            const auto& image = pictures[i % 16];
            // The column and row are cast to int before the offset is taken off; in unsigned
            // arithmetic the positions left of and above the centre would wrap to huge values.
            canvas.sprite({.width = uint32_t(image.width),
                           .height = uint32_t(image.height),
                           .position = {float(int(i % 5) * 50 - 100), float(int(i / 5) * 40 - 60)},
                           .image = &image,
                           .angle = i % 3 == 0 ? 0.2f : 0.0f,
                           .blend = kBlends[i % 4]});
        }
        // The fade goes last so that it covers the background and all the sprites.
        canvas.fade(10);
    }
};

// The canvas has no frame here, so the draws are rasterised into its pixels. Screen and canvas are
// made before the loop, which leaves their allocation out of the time.
void BM_PaintTitle(benchmark::State& state) {
    const TitleScreen screen(320);
    auto canvas = raster::Canvas::create(320);
    for (auto _ : state) {
        screen.paint(canvas, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintTitle)->Unit(benchmark::kMicrosecond);

// Twice the width of the title canvas and no ripple, so it measures large sprite fills rather than
// many small triangles.
void BM_PaintMissionPage(benchmark::State& state) {
    const TitleScreen screen(640);
    auto canvas = raster::Canvas::create(640);
    for (auto _ : state) {
        screen.paint(canvas, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintMissionPage)->Unit(benchmark::kMicrosecond);

// Arg 1 keeps pictures and identities across repaints, 0 converts and
// hashes every picture of every repaint.
void BM_RecordTitle(benchmark::State& state) {
    const TitleScreen screen(320);
    auto canvas = raster::Canvas::create(320);
    // This is set before the first repaint. With it on, the first iteration fills the store of
    // pictures and the later ones find them there, since the canvas lives across the loop.
    canvas.pictures.enabled = state.range(0) != 0;
    for (auto _ : state) {
        // Each repaint records into a new frame, so vertices do not pile up from one iteration to
        // the next. Creating the frame and dropping the last one are both part of the time.
        canvas.frame = draw::Frame::create({320, 240}, nullptr);
        screen.paint(canvas, true);
        benchmark::DoNotOptimize(canvas.frame->vertices.data());
    }
}
BENCHMARK(BM_RecordTitle)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The title frame replayed on Mesa: prepare and paint of the same shared
// frame (arg 0, nothing uploaded), of a new frame whose pictures are all
// cached (arg 1, one vertex buffer) and of a cold frame of sixteen new
// pictures (arg 2). "gpu_ms" is the pass's time from timestamp queries.
void BM_ReplayTitle(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    // With no device there is nothing to replay on, so the function returns before it makes a GPU
    // object or enters the loop.
    if (!gl) return;
    namespace fgpu = morvek_pc::frontend::gpu;
    namespace gpu = morvek_pc::gpu;
    const auto& device = gl->device;
    const TitleScreen screen(320);
    auto canvas = raster::Canvas::create(320);
    // Records one repaint and moves it out as a shared, read-only frame. The canvas is left with a
    // moved-from frame, which the next call replaces before painting. Both calls use the same
    // canvas and screen, so the frames they give name the same pictures.
    const auto record = [&] {
        canvas.frame = draw::Frame::create({320, 240}, nullptr);
        screen.paint(canvas, true);
        return std::make_shared<const draw::Frame>(std::move(*canvas.frame));
    };
    // The target has the size of the recorded frame, and its format is the one registered with the
    // resources below; a pipeline can only draw in a pass whose colour format matches its own.
    const auto target = device.create_texture({"Target", {320, 240, 1}, 1, 1, gpu::TextureDimension::D2,
                                               gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::RenderAttachment});
    const auto view = target.create_view();
    // Lives across all the replays. What one prepare uploads is found here by the next, and the
    // difference between the three args rests on that.
    morvek_pc::renderer::overlay::Resources resources;
    fgpu::register_target(resources, gpu::TextureFormat::Rgba8Unorm);
    auto timer = morvek_pc::renderer::timing::Timer::create(device, device.queue());
    const auto steady = record();
    // Replays one frame in one command buffer: prepare, the pass, then submission. When timed, the
    // timer's calls have a fixed order as well: begin before the pass, the marks after it, resolve
    // before the encoder is finished, and submitted once the queue has the commands.
    const auto replay = [&](const std::shared_ptr<const draw::Frame>& frame, bool timed) {
        auto encoder = device.create_command_encoder("Replay");
        const fgpu::Paint paint{0, frame};
        // Prepare is given the encoder and so has to run before the pass opens; an encoder takes
        // no other commands while a pass on it is open. It also comes before the timer begins,
        // which keeps its work out of the pass's time.
        paint.prepare(device, device.queue(), {320, 240, 1}, encoder, resources);
        if (timed && timer) timer->begin(device, encoder);
        {
            // Load keeps the target's contents, so no clear is counted. The inner block drops the
            // pass object before the encoder is used again.
            auto pass = encoder.begin_render_pass({"Replay", {{view, std::nullopt, gpu::LoadOp::Load}}, std::nullopt});
            paint.paint(pass, resources);
            pass.end();
        }
        if (timed && timer) {
            // Slot 1 ends the pass; the other slots follow in the order the
            // timer checks.
            timer->mark(encoder, 1);
            if (timer->count == morvek_pc::renderer::timing::kAllSlots)
                for (uint32_t stage = 0; stage < 7; ++stage) timer->mark_scene_boundary(encoder, stage);
            timer->mark(encoder, 2);
            timer->mark(encoder, 3);
            timer->resolve(encoder);
        }
        device.queue().submit(encoder.finish());
        if (timed && timer) timer->submitted();
    };
    // An untimed first replay uploads the pictures of the steady frame, so the loop starts with
    // them in place for args 0 and 1.
    replay(steady, false);
    std::vector<std::shared_ptr<const draw::Frame>> cold;
    if (state.range(0) == 2) {
        // Every frame's pictures differ from the last frame's.
        for (uint16_t round = 0; round < 2; ++round) {
            TitleScreen other(320);
            // One changed pixel is enough to give a picture another content hash. The XOR value is
            // 1 in the first round and 2 in the second, so each round differs from the steady
            // pictures and from the other round; a value of 0 would change nothing. The background
            // is left as it is.
            for (auto& picture : other.pictures) picture.pixels[0] ^= uint16_t(round + 1);
            // A canvas of its own per round, so no picture identity is carried over from the
            // steady frame or from the other round.
            auto c = raster::Canvas::create(320);
            c.frame = draw::Frame::create({320, 240}, nullptr);
            other.paint(c, true);
            cold.push_back(std::make_shared<const draw::Frame>(std::move(*c.frame)));
        }
    }
    const auto cached = record();
    size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<const draw::Frame> frame = steady;
        if (state.range(0) == 1) {
            state.PauseTiming();
            // Copying the frame gives it a new address with the same contents, so it counts as a
            // new frame although its pictures are known. The clock is stopped meanwhile, since the
            // copy is not part of a replay.
            frame = std::make_shared<const draw::Frame>(*cached);
            state.ResumeTiming();
        } else if (state.range(0) == 2) {
            // Alternates between the two cold frames, so neither is replayed twice in a row.
            frame = cold[i++ % 2];
        }
        replay(frame, false);
        state.PauseTiming();
        // Waits for the GPU with the clock stopped. The reported time is thus the CPU's cost of
        // preparing, recording and submitting, and submissions do not queue up from one iteration
        // to the next.
        device.poll(gpu::PollMode::Wait);
        state.ResumeTiming();
    }
    // The GPU time is taken after the loop, on the steady frame whatever the arg. Eight timed
    // rounds are each waited for, so their results have time to arrive.
    if (timer) {
        for (int round = 0; round < 8; ++round) {
            replay(steady, true);
            device.poll(gpu::PollMode::Wait);
        }
        auto encoder = device.create_command_encoder("Collect");
        // One more begin, on an encoder that draws nothing, follows the last wait and comes before
        // the results are asked for. If there are none, the counter is left out and no zero is
        // shown.
        timer->begin(device, encoder);
        device.queue().submit(encoder.finish());
        if (timer->has_results()) state.counters["gpu_ms"] = timer->stages[0];
    }
}
BENCHMARK(BM_ReplayTitle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

namespace characters = morvek_pc::frontend::characters;

// Both heroes from the front-end kit with six boxes on every part: 1,080
// triangles each, about the retail bodies' size.
characters::Characters bench_characters() {
    // The kit's geometry is enlarged first and added to the assets afterwards, because load reads
    // the assets; boxes added after kit.add would not be in them.
    morvek_test::FrontendKit kit;
    for (auto& hero : kit.heroes)
        for (auto& part : hero) {
            // This has to be a copy. push_back below may move the geometry vector's storage, and a
            // reference to its front would then dangle.
            const auto box = part.geometry.front();
            // Adds five copies shrunk to 90, 80, 70, 60 and 50 percent. The product is formed as
            // int, so it cannot overflow 16 bits before the division, which rounds towards zero:
            // 100 at k = 3 becomes 70, and -15 at k = 1 becomes -13.
            for (int16_t k = 1; k < 6; ++k) {
                auto copy = box;
                for (auto& v : copy.vertices)
                    for (auto& c : v) c = int16_t(c * (10 - k) / 10);
                part.geometry.push_back(std::move(copy));
            }
        }
    morvek_test::FakeAssets game;
    kit.add(game);
    auto c = characters::Characters::load(game, kit.tables());
    if (!c) std::abort();
    return std::move(*c);
}

// Arg 0 paints the canvas's pixels, arg 1 records into a frame.
void BM_CharactersDraw(benchmark::State& state) {
    const auto c = bench_characters();
    const auto& math = morvek_test::synthetic_math();
    auto canvas = raster::Canvas::create(320);
    for (auto _ : state) {
        if (state.range(0) != 0) canvas.frame = draw::Frame::create({320, 240}, nullptr);
        c.draw(canvas, math);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["triangles"] = double(c.triangles(math).size());
}
BENCHMARK(BM_CharactersDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CharactersTick(benchmark::State& state) {
    auto c = bench_characters();
    const auto& math = morvek_test::synthetic_math();
    // The starting motions are put back before each tick. Without that the animation would move
    // on, and the cost per tick would depend on how many iterations ran. The assignment itself is
    // inside the timed part.
    const auto idle = c.motions;
    for (auto _ : state) {
        c.motions = idle;  // plays, never held
        benchmark::DoNotOptimize(c.tick(math));
    }
}
BENCHMARK(BM_CharactersTick)->Unit(benchmark::kMicrosecond);

void BM_ShopLightingSample(benchmark::State& state) {
    morvek_pc::settings::Graphics graphics;
    graphics.shop_lighting = true;
    graphics.sky.enabled = true;
    // The clock moves on by a sixtieth of a second per sample, so successive calls are given
    // different times and not one repeated input.
    double time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(morvek_pc::frontend::room::Lighting::sample(graphics, time, true));
        time += 1.0 / 60;
    }
}
BENCHMARK(BM_ShopLightingSample)->Unit(benchmark::kNanosecond);

// The kit's disc through the disc layer, counting what is read.
struct CountingAssets : AssetReader {
    const AssetReader& inner;
    mutable size_t reads = 0;
    mutable size_t bytes = 0;
    explicit CountingAssets(const AssetReader& r) : inner(r) {}
    Result<Bytes> asset(std::string_view name) const override {
        auto out = inner.asset(name);
        // A failed lookup counts as a read but adds no bytes. One missing asset and one of 2048
        // bytes give reads = 2 and bytes = 2048.
        ++reads;
        if (out.ok()) bytes += out->size();
        return out;
    }
    ByteSpan main_executable() const override { return inner.main_executable(); }
    Result<Bytes> menu_executable() const override { return inner.menu_executable(); }
};

struct KitFrontEnd {
    game::GameAssets assets;
    morvek_pc::campaign::Campaign campaign;
};

// Builds the assets and the campaign on the first call and returns the same object from then on.
// It is shared by several benchmarks and therefore const; those that need to change the campaign
// copy it. The callers ask for it before their loops, so the build is not timed.
const KitFrontEnd& kit_front_end() {
    static const KitFrontEnd kit = [] {
        const morvek_test::MissionKit mission;
        auto assets = mission.game_assets();
        if (!assets) std::abort();
        morvek_pc::session::Options options;
        options.mission = morvek_test::MissionKit::kMission;
        // The campaign is created from the assets before these are moved into the result; the
        // other way round it would be given a moved-from object.
        auto campaign = morvek_pc::campaign::Campaign::create(options, *assets, std::nullopt);
        if (!campaign) std::abort();
        return KitFrontEnd{std::move(*assets), std::move(*campaign)};
    }();
    return kit;
}

void BM_FrontendCreate(benchmark::State& state) {
    const KitFrontEnd& kit = kit_front_end();
    // A local, so each run of the benchmark starts counting from zero. The totals grow over all
    // iterations and are divided by their number at the end: 120 reads in 3 iterations are
    // reported as 40.
    CountingAssets counting(kit.assets);
    for (auto _ : state) {
        auto f = morvek_pc::frontend::Frontend::create(counting, "", kit.campaign, {});
        if (!f) std::abort();
        benchmark::DoNotOptimize(f->title_images.data());
    }
    state.counters["reads"] = double(counting.reads) / double(state.iterations());
    state.counters["read_kB"] = double(counting.bytes) / 1024.0 / double(state.iterations());
}
BENCHMARK(BM_FrontendCreate)->Unit(benchmark::kMillisecond);

// 15 title ticks without painting, from the same point each time.
void BM_FrontendTitleTicks(benchmark::State& state) {
    const KitFrontEnd& kit = kit_front_end();
    // A copy, since advance is handed the campaign to work on and the shared one is const.
    auto campaign = kit.campaign;
    auto f = morvek_pc::frontend::Frontend::create(kit.assets, "", campaign, {});
    if (!f) std::abort();
    const auto title = f->title;
    for (auto _ : state) {
        f->title = title;
        // The events are emptied on each pass; otherwise the list could grow with the number of
        // iterations and slow the later ones.
        f->events.clear();
        // A quarter second at 60 ticks a second is 15 ticks.
        if (!f->advance(0.25, false, campaign, kit.assets).ok()) std::abort();
        benchmark::DoNotOptimize(f->events.data());
    }
    // page_ticks is not put back along with the title, so it runs up over the whole loop. Dividing
    // by the iterations shows how many ticks one advance really made, a check on the figure of 15.
    state.counters["ticks"] = double(f->page_ticks) / double(state.iterations());
}
BENCHMARK(BM_FrontendTitleTicks)->Unit(benchmark::kMicrosecond);

// The start sequence's pages as the painter draws them, from pictures of
// about the retail sizes.
namespace paint = morvek_pc::frontend::paint;

// Makes a picture that has a palette and indices besides its pixels. The three agree: pixel n is
// always palette[indices[n]]. Texel 3 has index 21 % 16 = 5 and so the word 5 * 0x0842 + 1 =
// 0x294B. The added 1 keeps entry 0 from being the word 0.
frontend::Image palette_of(size_t width, size_t height) {
    frontend::Image image;
    image.width = width;
    image.height = height;
    for (uint16_t e = 0; e < 16; ++e) image.palette.push_back(uint16_t(e * 0x0842 + 1));
    for (size_t n = 0; n < width * height; ++n) {
        // The index is appended before the pixel because the next line reads it back from the end
        // of the list.
        image.indices.push_back(uint8_t(n * 7 % 16));
        image.pixels.push_back(image.palette[image.indices.back()]);
    }
    return image;
}

std::vector<frontend::Image> bench_title_pictures() {
    std::vector<frontend::Image> title;
    title.push_back(picture_of(320, 240, 1));
    title.push_back(palette_of(128, 64));
    for (uint16_t i = 2; i < 16; ++i) title.push_back(picture_of(48 + 6 * i, 24 + 2 * i, i));
    // Slots 5 and 6 were filled by the loop and are now replaced. Together with slot 1 they are
    // the pictures that carry a palette; the rest have only direct pixels.
    title[5] = palette_of(32, 80);
    title[6] = palette_of(32, 64);
    return title;
}

// Every element of the title at once: the ring, emblem, caption, pieces,
// footer and menu over the ripple.
morvek_core::frontend::Title busy_title() {
    // Starts from the menu state and then changes only the timer and the fade, so everything else
    // keeps the values at_menu gives.
    auto t = morvek_core::frontend::Title::at_menu();
    t.timers[morvek_core::frontend::Title::F] = 128;
    t.fade = 10;
    return t;
}

constexpr std::array<int64_t, 9> kBenchReveal = {1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<uint16_t, 9> kBenchReds = {22, 30, 17, 27, 27, 27, 18, 27, 20};

void BM_TitlePage(benchmark::State& state) {
    auto title = bench_title_pictures();
    const auto t = busy_title();
    auto canvas = raster::Canvas::create(320);
    for (auto _ : state) {
        canvas.clear();
        paint::title_page(canvas, title, t, kBenchReveal, kBenchReds);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TitlePage)->Unit(benchmark::kMicrosecond);

// Arg 1 keeps pictures and identities across repaints, 0 converts and
// hashes them on every repaint.
void BM_TitlePageRecorded(benchmark::State& state) {
    auto title = bench_title_pictures();
    const auto t = busy_title();
    auto canvas = raster::Canvas::create(320);
    canvas.pictures.enabled = state.range(0) != 0;
    for (auto _ : state) {
        // The frame is in place before clear and the page's draws, so that one repaint goes into
        // one frame.
        canvas.frame = draw::Frame::create({320, 240}, nullptr);
        canvas.clear();
        paint::title_page(canvas, title, t, kBenchReveal, kBenchReds);
        benchmark::DoNotOptimize(canvas.frame->vertices.data());
    }
}
BENCHMARK(BM_TitlePageRecorded)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_MissionsPage(benchmark::State& state) {
    std::vector<frontend::Image> stage;
    stage.push_back(picture_of(640, 240, 3));
    stage.push_back(picture_of(400, 120, 4));
    // Slots 2 to 12 are eleven pictures of 160 x 96, as many as there are stages below; slots 13
    // to 29 are seventeen of 96 x 24.
    for (uint16_t i = 2; i < 30; ++i) stage.push_back(picture_of(i < 13 ? 160 : 96, i < 13 ? 96 : 24, i));
    morvek_pc::campaign::Campaign campaign;
    campaign.stages.resize(11);
    for (uint64_t i = 0; i < 11; ++i) {
        campaign.stages[i].index = i;
        campaign.stages[i].mission = int32_t(i);
    }
    campaign.progress.records[0][4][0] = {.enemies = 4, .found = 1};
    campaign.progress.records[0][4][2] = {.enemies = 9};
    auto canvas = raster::Canvas::create(640);
    for (auto _ : state) {
        canvas.clear();
        // The page and the fade are both given tick 20, so they show the same moment of the page's
        // opening.
        paint::missions_page(canvas, stage, {-100, 20}, 4, 1, campaign, {.ticks = 20});
        canvas.fade(paint::fade_in(20, false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MissionsPage)->Unit(benchmark::kMicrosecond);

void BM_CharacterPage(benchmark::State& state) {
    const auto heroes = bench_characters();
    const std::vector<frontend::Image> player = {picture_of(320, 240, 5), picture_of(160, 24, 6),
                                                 picture_of(32, 32, 7)};
    const auto& math = morvek_test::synthetic_math();
    auto canvas = raster::Canvas::create(320);
    for (auto _ : state) {
        canvas.clear();
        paint::character_page(canvas, player, heroes, math, {.ticks = 20});
        canvas.fade(paint::fade_in(20, false));
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(heroes.triangles(math).size());
}
BENCHMARK(BM_CharacterPage)->Unit(benchmark::kMicrosecond);

// The front end in the window: one GUI pass with `Frontend::show` on an
// idle page (the layout and the lines alone), and with a repaint of an
// animating page on either road; a menu command and a click.
struct ShownFrontEnd {
    // A copy of the shared campaign, because the benchmarks change its progress and options.
    morvek_pc::campaign::Campaign campaign = kit_front_end().campaign;
    morvek_pc::frontend::Frontend frontend;
    morvek_test::GuiHarness gui{1280, 720};
    morvek_pc::renderer::overlay::TextureChanges changes;
    // Holds the address of the member above, and the GUI in turn is given the gallery's address.
    // The object must therefore stay where it was built; a copy or a moved one would keep pointing
    // into the old one.
    morvek_pc::renderer::overlay::Gallery gallery{&changes, nullptr};
    morvek_pc::settings::Settings settings;

    // The tick count is set after set_page, so the page stands at tick 200 whatever set_page does
    // to the count.
    explicit ShownFrontEnd(morvek_pc::frontend::Page page) : frontend(made()) {
        frontend.set_page(page);
        frontend.page_ticks = 200;
        gui.io().UserData = &gallery;
    }
    // Members are destroyed in reverse order, so the gallery goes before the GUI. Clearing the
    // pointer first keeps the GUI from holding the address of a dead gallery.
    ~ShownFrontEnd() { gui.io().UserData = nullptr; }
    // Static because it runs while the members are still being built and must not touch them.
    static morvek_pc::frontend::Frontend made() {
        auto f = morvek_pc::frontend::Frontend::create(kit_front_end().assets, "", kit_front_end().campaign, {});
        if (!f) std::abort();
        return std::move(*f);
    }
    // Runs one GUI frame and then drops the texture changes it queued. Nothing here applies them,
    // and left alone they would pile up with each repaint.
    void pass() {
        gui.frame([&] { frontend.show(*gui.context(), campaign, true, false, settings); });
        changes.set.clear();
    }
};

void BM_FrontendShowIdle(benchmark::State& state) {
    ShownFrontEnd shown(morvek_pc::frontend::Page{morvek_pc::frontend::Page::Tag::Options});
    // A first pass before the clock starts gives the page its initial paint, so the loop meets a
    // page with nothing to repaint.
    shown.pass();
    for (auto _ : state) shown.pass();
}
BENCHMARK(BM_FrontendShowIdle)->Unit(benchmark::kMicrosecond);

// Arg: 0 the title painted, 1 the title recorded, 2 the character page, 3
// the missions at 640 x 240.
void BM_FrontendShowRepaint(benchmark::State& state) {
    using Tag = morvek_pc::frontend::Page::Tag;
    const Tag pages[] = {Tag::Title, Tag::Title, Tag::Character, Tag::Missions};
    ShownFrontEnd shown(morvek_pc::frontend::Page{pages[state.range(0)]});
    // Arg 0 and arg 1 show the same title page; this setting alone sends it down the painted or
    // the recorded road.
    shown.settings.sharp_text = state.range(0) == 1;
    shown.frontend.title = morvek_core::frontend::Title::at_menu();
    shown.campaign.options.character = 1;
    for (auto _ : state) {
        // Asked for again before each pass; the request covers one pass, and without it the loop
        // would measure the idle page.
        shown.frontend.repaint = true;
        shown.pass();
    }
}
BENCHMARK(BM_FrontendShowRepaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_FrontendAction(benchmark::State& state) {
    ShownFrontEnd shown(morvek_pc::frontend::Page{morvek_pc::frontend::Page::Tag::Options});
    const auto& assets = kit_front_end().assets;
    bool down = false;
    for (auto _ : state) {
        // Goes down first and then up, so the cursor swings between two rows and does not drift
        // towards the end of the list.
        down = !down;
        const auto command = down ? morvek_pc::campaign::Command::Down : morvek_pc::campaign::Command::Up;
        if (!shown.frontend.action(command, shown.campaign, assets).ok()) std::abort();
        benchmark::DoNotOptimize(shown.frontend.options_cursor);
    }
}
BENCHMARK(BM_FrontendAction)->Unit(benchmark::kNanosecond);

void BM_FrontendClickMissions(benchmark::State& state) {
    ShownFrontEnd shown(morvek_pc::frontend::Page{morvek_pc::frontend::Page::Tag::Missions});
    shown.campaign.progress.mission_progress[0] = 9;
    float x = -300;
    for (auto _ : state) {
        // Sweeps the click across the page in steps of 7. From -293 it climbs to 302, the first
        // value above 300, and then starts again at -300, so hits and misses are both likely to be
        // measured.
        x = x > 300 ? -300 : x + 7;
        benchmark::DoNotOptimize(shown.frontend.click(x, -40, shown.campaign));
    }
}
BENCHMARK(BM_FrontendClickMissions)->Unit(benchmark::kNanosecond);

// The option pages from menu pictures of about the retail sizes; Arg 0
// paints, 1 records.
std::vector<frontend::Image> bench_menu_pictures() {
    constexpr std::array<std::array<uint16_t, 2>, 30> kSizes = {{
        {320, 240}, {96, 96}, {96, 80}, {160, 16}, {160, 16}, {180, 130}, {16, 16}, {150, 28}, {16, 8}, {100, 160},
        {240, 150}, {60, 72}, {64, 64}, {64, 112}, {80, 80}, {64, 32}, {64, 32}, {96, 32}, {240, 110}, {96, 8},
        {8, 16},    {140, 16}, {8, 100}, {64, 16}, {64, 16}, {48, 60}, {48, 132}, {240, 12}, {10, 10}, {4, 10},
    }};
    std::vector<frontend::Image> menu;
    // The table position is both the picture's slot in the menu and its seed, so the order of the
    // sizes matters.
    for (uint16_t i = 0; i < kSizes.size(); ++i) menu.push_back(picture_of(kSizes[i][0], kSizes[i][1], i));
    return menu;
}

// The loop shared by the option page benchmarks. The arg is read from the state, so each of them
// must be registered with one. The fade uses the page's own tick, which keeps the two in step.
void option_page_bench(benchmark::State& state, const paint::OptionState& page,
                       const morvek_pc::campaign::Campaign& campaign) {
    const auto menu = bench_menu_pictures();
    auto canvas = raster::Canvas::create(320);
    const bool record = state.range(0) != 0;
    for (auto _ : state) {
        if (record) canvas.frame = draw::Frame::create({320, 240}, nullptr);
        canvas.clear();
        paint::option_page(canvas, menu, page, campaign);
        canvas.fade(paint::fade_in(page.ticks, false));
        benchmark::ClobberMemory();
    }
}

void BM_OptionsPage(benchmark::State& state) {
    option_page_bench(state, {.page = 3, .ticks = 8, .options_cursor = 6}, {});
}
BENCHMARK(BM_OptionsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Eleven rows, every layout filled.
void BM_RecordsPage(benchmark::State& state) {
    morvek_pc::campaign::Campaign campaign;
    campaign.stages.resize(11);
    for (uint64_t i = 0; i < 11; ++i) {
        campaign.stages[i].index = i;
        campaign.stages[i].mission = int32_t(i);
        // Fills every record slot of all eleven stages, so no row is drawn short for want of data.
        for (auto& record : campaign.progress.records[0][i]) record = {.enemies = 3, .found = 1, .clock = 4000};
    }
    option_page_bench(state, {.page = 8, .ticks = 30}, campaign);
}
BENCHMARK(BM_RecordsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ControlsPage(benchmark::State& state) {
    paint::OptionState page{.page = 6, .ticks = 30, .value_cursor = 1};
    // Spreads eight labels from (-90, 20) to (85, 48) and gives entry p the same action in every
    // scheme. The actions repeat after six, so entries 6 and 7 share theirs with 0 and 1.
    for (size_t p = 0; p < 8; ++p) {
        page.label_points[p] = {int16_t(-90 + 25 * int(p)), int16_t(20 + 4 * int(p))};
        for (auto& scheme : page.actions) scheme[p] = int64_t(p % 6);
    }
    option_page_bench(state, page, {});
}
BENCHMARK(BM_ControlsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Between missions -------------------------------------------------------

// A brush-text picture: white strokes on transparent in 16-texel columns.
frontend::Image brush_text(size_t width, size_t height) {
    std::vector<uint16_t> words(width * height, 0);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            // u and v are the place within a 16 x 16 cell. A cell has an upright two texels wide,
            // a bar in row 4 and a second bar whose row, 2 to 13, depends on the cell: cell (3, 2)
            // has it in row 7, while in cell (2, 0) it falls on the fixed bar. Strokes keep to
            // columns 2 to 13, which leaves a transparent gap of four texels between neighbours.
            const size_t u = x % 16, v = y % 16;
            if ((u == 7 || u == 8 || v == 4 || v == (x / 16 + y / 16) % 12 + 2) && u > 1 && u < 14) words[y * width + x] = 0x7FFF;
        }
    return *frontend::Image::from_pixels(width, height, std::move(words));
}

// Once per briefing, when text mode first paints it.
void BM_SharpenBrushText(benchmark::State& state) {
    const auto text = brush_text(320, 240);
    for (auto _ : state) benchmark::DoNotOptimize(morvek_pc::frontend::calligraphy::sharpen(text).data());
}
BENCHMARK(BM_SharpenBrushText)->Unit(benchmark::kMillisecond);

void BM_Resize64To256(benchmark::State& state) {
    namespace tr = morvek_pc::visuals::texture_recipe;
    const auto filter = tr::Filter(state.range(0));
    morvek_pc::visuals::pixels::Image image{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
    uint32_t seed = 7;
    // Takes bits 16 to 23 of a linear congruential generator, as its lowest bits repeat after very
    // few steps. The unsigned product wraps by definition, so the bytes are the same on every run;
    // the first is 108. Alpha gets noise too.
    for (auto& b : image.pixels) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    for (auto _ : state) benchmark::DoNotOptimize(tr::resize::resize(image, {256, 256}, filter).pixels.data());
    // Indexed by the filter's numeric value, so the names must stand in the order of the
    // enumerators. The remainder keeps the index within the array.
    constexpr const char* kNames[] = {"nearest", "bilinear", "bicubic", "lanczos"};
    state.SetLabel(kNames[size_t(state.range(0)) % 4]);
}
BENCHMARK(BM_Resize64To256)
    ->Arg(int(morvek_pc::visuals::texture_recipe::Filter::nearest))
    ->Arg(int(morvek_pc::visuals::texture_recipe::Filter::bilinear))
    ->Arg(int(morvek_pc::visuals::texture_recipe::Filter::bicubic))
    ->Arg(int(morvek_pc::visuals::texture_recipe::Filter::lanczos))
    ->Unit(benchmark::kMicrosecond);

// The three pages from artwork of about the retail sizes: a mission's
// results at the top rank, the briefing scrolling ten columns (its text
// mode strips made once beforehand), the shop with a full stock and five
// kinds carried. Arg 0 paints, 1 records, 2 records in text mode.
struct BetweenMissions {
    morvek_pc::frontend::preparation::Artwork artwork;
    frontend::Image sheet = picture_of(320, 240, 41);
    frontend::Image strip = picture_of(156, 12, 42);
    std::vector<frontend::Image> ranks;
    morvek_pc::frontend::preparation::Briefing briefing;
    morvek_pc::campaign::Campaign results;
    morvek_pc::campaign::Campaign shop;

    BetweenMissions() {
        artwork.shop = picture_of(320, 240, 43);
        artwork.mission_results = picture_of(320, 240, 44);
        artwork.training_results = picture_of(320, 240, 45);
        for (uint16_t i = 0; i < 21; ++i) artwork.descriptions.push_back(picture_of(120, 48, uint16_t(50 + i)));
        for (uint16_t i = 0; i < 7; ++i) artwork.training_marks.push_back(picture_of(i < 5 ? 80 : 24, 20, uint16_t(80 + i)));
        for (uint16_t i = 0; i < 20; ++i) artwork.icons[i] = picture_of(24, 24, uint16_t(100 + i));
        artwork.cursor = picture_of(32, 32, 130);
        artwork.digits = picture_of(60, 9, 131);
        for (uint16_t i = 0; i < 5; ++i) ranks.push_back(picture_of(96, 24, uint16_t(140 + i)));
        briefing.first_picture = picture_of(320, 240, 150);
        briefing.second_picture = brush_text(320, 192);
        briefing.phase = morvek_pc::frontend::preparation::kScroll;
        briefing.fade = 0;
        briefing.scroll = 100 * 256;
        // Made after second_picture is filled, since it is derived from it, and kept so that the
        // loop does not pay for sharpening.
        briefing.sharpened = morvek_pc::frontend::calligraphy::sharpen(briefing.second_picture);

        results.stages.resize(11);
        for (uint64_t i = 0; i < 11; ++i) {
            results.stages[i].index = i;
            results.stages[i].mission = int32_t(i);
            results.stages[i].param = 5;
        }
        // The copy is taken here, before the mission and the results screen are set, so the shop
        // shares the eleven stages and nothing that belongs to the results.
        shop = results;
        results.options.mission = 3;
        morvek_core::progress::Outcome report;
        // The result differs from the stored record in every field but the bosses, so the page has
        // both better and worse values to show.
        report.result = {.bosses = 1, .enemies = 14, .found = 2, .murders = 3, .criticals = 6, .friend_hits = 1, .clock = 4321};
        report.breakdown = {.stealth_kills = 120, .other_kills = 15, .civilian_penalty = -30, .undetected_bonus = 160,
                            .total = 425, .grade = 4};
        report.stored = {.bosses = 1, .enemies = 9, .found = 1, .murders = 2, .criticals = 4, .friend_hits = 2, .clock = 5000};
        results.screen = morvek_pc::campaign::screen::Results{report};

        morvek_core::progress::inventory::Loadout loadout;
        for (size_t i = 0; i < loadout.stock.size(); ++i) loadout.stock[i] = uint8_t(i % 3 == 0 ? 0xFF : 10 + i);
        // Fills the even slots 0 to 8 with 0xFF, 4, 5, 6 and 7 and leaves the odd ones as they
        // were.
        for (size_t i = 0; i < 5; ++i) loadout.carried[2 * i] = uint8_t(i == 0 ? 0xFF : i + 3);
        loadout.count = 12;
        // Lays nineteen rows out in a grid of five columns, 32 apart across and 30 apart down. The
        // last, i = 18, is in column 3 of row 3, at (-36, 0).
        for (size_t i = 0; i < 19; ++i) {
            shop.shop.order[i] = uint8_t(i + 1);
            const auto x = uint16_t(int16_t(-132 + 32 * int(i % 5)));
            const auto y = uint16_t(int16_t(-90 + 30 * int(i / 5)));
            // Packs y into the high half and x into the low half. Both were cut to 16 unsigned
            // bits first; a negative x widened with its sign would overwrite y. The first entry,
            // (-132, -90), becomes 0xFFA6FF7C.
            shop.shop.row_values[i] = int32_t(uint32_t(y) << 16 | x);
        }
        shop.cursor = 6;
        shop.screen = morvek_pc::campaign::screen::Inventory{loadout};
    }
};

template <class Page>
void between_missions_bench(benchmark::State& state, Page page) {
    // Static in a template, so there is one scene per page type. Each benchmark passes a lambda of
    // its own type and thus gets its own scene, built on the first run and reused for the later
    // runs and args. The page receives it by mutable reference, so whatever it changed would stay
    // for the next iteration.
    static BetweenMissions scene;
    auto canvas = raster::Canvas::create(320);
    const bool record = state.range(0) != 0;
    // Arg 2 is also nonzero, so text mode is measured with recording on.
    canvas.text_mode = state.range(0) == 2;
    for (auto _ : state) {
        if (record) canvas.frame = draw::Frame::create({320, 240}, nullptr);
        canvas.clear();
        page(canvas, scene);
        canvas.fade(paint::fade_in(40, false));
        benchmark::ClobberMemory();
    }
}

void BM_ResultsPage(benchmark::State& state) {
    between_missions_bench(state, [](raster::Canvas& canvas, BetweenMissions& s) {
        morvek_pc::frontend::results::results_page(canvas, s.artwork, {&s.sheet, &s.strip, s.ranks}, s.results,
                                                   {.ticks = 40});
    });
}
BENCHMARK(BM_ResultsPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_BriefingPage(benchmark::State& state) {
    between_missions_bench(state, [](raster::Canvas& canvas, BetweenMissions& s) {
        morvek_pc::frontend::results::briefing_page(canvas, s.briefing);
    });
}
BENCHMARK(BM_BriefingPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ShopPage(benchmark::State& state) {
    between_missions_bench(state, [](raster::Canvas& canvas, BetweenMissions& s) {
        morvek_pc::frontend::results::shop_page(canvas, s.artwork, s.strip, {.page = {.ticks = 40}}, s.shop);
    });
}
BENCHMARK(BM_ShopPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
