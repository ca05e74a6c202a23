// The headless mission frame of `render` on the kit's full-cast mission,
// whole and split into its parts: opening the disc image and loading the
// mission, the 30 updates, the model-set build, the renderer's creation, the
// draw and the 1280 × 720 read-back to a PNG file. Mesa's llvmpipe, with
// its shader cache off, as a user without one meets it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/capture/frame.h"
#include "pc/capture/materials.h"
#include "pc/capture/readback.h"
#include "pc/capture/review.h"
#include "pc/gpu/context.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/session/options.h"
#include "pc/settings/graphics.h"
#include "pc/source/disc_source.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace {

namespace capture = morvek_pc::capture;
namespace gpu = morvek_pc::gpu;
using morvek_core::game::Game;
using morvek_pc::renderer::Renderer;

// The disc image as `render` opens it, written once per process.
struct KitImage {
    // Holds the files that cue points into, so the image can be opened only while this object
    // lives.
    morvek_test::TempDir dir;
    std::filesystem::path cue;
    morvek_assets::game::BuildProfile profile;
    KitImage() {
        // The kit's file list is taken once and serves both the written image and the profile, so
        // the profile describes exactly the files that open_kit later finds on the disc.
        const morvek_test::DravelDisc disc = morvek_test::MissionKit(true).dravel();
        const auto files = disc.files();
        cue = disc.write(dir.path(), files, morvek_assets::disc::SectorFormat::Mode2, "dravel").cue;
        profile = morvek_test::DravelDisc::profile(files);
    }
};
// Built on the first call and never deleted, so the cue and the profile stay valid for every
// benchmark in the process.
const KitImage& kit_image() {
    static const auto* image = new KitImage;
    return *image;
}

// Each call opens the cue again and gives the caller its own assets. A disc that fails to open
// returns its error through MORVEK_TRY, before the profile is used.
morvek_assets::Result<morvek_assets::game::GameAssets> open_kit() {
    auto disc = MORVEK_TRY(morvek_pc::source::platform::open_disc_recording(kit_image().cue, nullptr));
    return morvek_assets::game::GameAssets::open(std::move(disc), kit_image().profile);
}

// Only the mission is set; every other option keeps its default, so all the benchmarks here load
// the same game.
morvek_pc::session::Options kit_options() {
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    return options;
}

// The kit's game after the capture's updates; stops the benchmark when it
// cannot be made.
const Game* rendered_game(benchmark::State& state) {
    // The lambda runs once per process and its result is shared. A failure is kept too: a null
    // pointer stays null, and each later benchmark that asks for the game is skipped without
    // another load. The pointer is const because the benchmarks must leave the shared game as they
    // found it.
    static const auto* game = [] {
        auto assets = open_kit();
        if (!assets) return static_cast<Game*>(nullptr);
        auto loaded = kit_options().load(*assets);
        if (!loaded) return static_cast<Game*>(nullptr);
        auto* g = new Game(std::move(*loaded));
        // The same number of updates as BM_CaptureUpdates times, so the other parts are measured
        // on the state that the capture draws.
        for (uint32_t i = 0; i < capture::kRenderUpdates; ++i)
            if (!g->step(0)) return static_cast<Game*>(nullptr);
        return g;
    }();
    // SkipWithError only marks the run and does not leave the caller, so callers must still return
    // on null.
    if (!game) state.SkipWithError("the kit mission does not load");
    return game;
}

// The environment and the driver choice must be in place before the first instance is made, since
// Mesa reads its variables when it starts. The instance made here is only a probe and is dropped
// on return. On false the skip message is already set and the caller just returns.
bool pin_mesa(benchmark::State& state) {
    // The last argument 0 keeps a value that the environment already has, so the cache setting can
    // be chosen from outside.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    morvek_test::pin_software_driver();
    auto instance = gpu::Instance::headless();
    if (!instance) state.SkipWithError(("no GL device: " + instance.error()).c_str());
    return instance.ok();
}

// Standard error holds the renderer and saved lines of every capture.
struct QuietErr {
    // Must stay declared before the saved pointer: members are initialised in this order, and the
    // next initialiser already hands this buffer to std::cerr.
    std::ostringstream sink;
    std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
    // The destructor body runs before the members are destroyed, so std::cerr has its own buffer
    // back before the sink goes away.
    ~QuietErr() { std::cerr.rdbuf(old); }
};

void BM_CaptureDiscAndMission(benchmark::State& state) {
    for (auto _ : state) {
        auto assets = open_kit();
        if (!assets) return state.SkipWithError(assets.error().c_str());
        auto game = kit_options().load(*assets);
        if (!game) return state.SkipWithError(game.error().c_str());
        benchmark::DoNotOptimize(game->tick);
    }
}
BENCHMARK(BM_CaptureDiscAndMission)->Unit(benchmark::kMillisecond);

void BM_CaptureUpdates(benchmark::State& state) {
    auto assets = open_kit();
    if (!assets) return state.SkipWithError(assets.error().c_str());
    const auto fresh = kit_options().load(*assets);
    if (!fresh) return state.SkipWithError(fresh.error().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        // An update changes the game, so each iteration starts from a new copy of the untouched
        // one. The copy is made while the clock is paused, which leaves only the updates in the
        // result.
        Game game = *fresh;
        state.ResumeTiming();
        for (uint32_t i = 0; i < capture::kRenderUpdates; ++i)
            if (!game.step(0)) return state.SkipWithError("an update failed");
        benchmark::DoNotOptimize(game.tick);
    }
}
BENCHMARK(BM_CaptureUpdates)->Unit(benchmark::kMillisecond);

void BM_CaptureModelSet(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game) return;
    const morvek_pc::settings::Graphics graphics;
    for (auto _ : state) {
        const auto pack = morvek_pc::visuals::pack::Pack::configured(
            morvek_pc::visuals::pack::Selection::mission(game->assets));
        // Built anew in every iteration because with_player takes the set by move and leaves
        // nothing to reuse. Pack selection, build and player step are therefore all timed
        // together.
        auto models = morvek_pc::visuals::models::Models::build(game->assets, *pack, graphics);
        auto posed = morvek_pc::visuals::models::Models::with_player(std::move(*models), game->assets, "", *pack, *pack,
                                                                     graphics, nullptr);
        benchmark::DoNotOptimize(posed.ok());
    }
}
BENCHMARK(BM_CaptureModelSet)->Unit(benchmark::kMicrosecond);

void BM_CaptureRendererCreation(benchmark::State& state) {
    const Game* game = rendered_game(state);
    // The game is checked first, so the driver is not touched when the mission failed to load.
    // Whichever check fails has already recorded its reason.
    if (!game || !pin_mesa(state)) return;
    for (auto _ : state) {
        // Made inside the loop, so the instance counts towards the time along with the renderer.
        // The renderer is declared after it and so is destroyed first, also within the iteration.
        auto instance = gpu::Instance::headless();
        auto renderer = Renderer::create(instance->adapter(), capture::kFrameSize, gpu::TextureFormat::Rgba8Unorm,
                                         game->assets.vram);
        if (!renderer) return state.SkipWithError(renderer.error().c_str());
        renderer->configure(morvek_pc::settings::Graphics{});
    }
}
BENCHMARK(BM_CaptureRendererCreation)->Unit(benchmark::kMillisecond);

// The renderer with the game's meshes uploaded into one drawn target.
void BM_CaptureDraw(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game || !pin_mesa(state)) return;
    auto instance = gpu::Instance::headless();
    auto renderer = Renderer::create(instance->adapter(), capture::kFrameSize, gpu::TextureFormat::Rgba8Unorm,
                                     game->assets.vram);
    if (!renderer) return state.SkipWithError(renderer.error().c_str());
    // Creation and configuration happen once, outside the loop; BM_CaptureRendererCreation covers
    // their cost.
    renderer->configure(morvek_pc::settings::Graphics{});
    gpu::TextureDescriptor d;
    d.label = "Capture";
    d.size = {capture::kFrameSize.width, capture::kFrameSize.height, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const auto target = renderer->device.create_texture(d);
    const auto view = target.create_view();
    // The casts keep the fraction: 1280 / 720 is about 1.78, while integer division would give 1
    // and a wrong aspect ratio. The game stands still here, so one camera serves all iterations.
    const auto camera = morvek_pc::renderer::game_camera(game->view, float(capture::kFrameSize.width) / float(capture::kFrameSize.height));
    for (auto _ : state) {
        // Mesh building is part of the measured draw. The characters are appended to the stage's
        // vertices, so a single upload and a single mesh carry both.
        auto vertices = morvek_pc::render_mesh::stage(*game, game->math, nullptr);
        const auto characters = morvek_pc::render_mesh::characters(*game, nullptr);
        vertices.insert(vertices.end(), characters.begin(), characters.end());
        auto mesh = renderer->upload(vertices);
        auto effects = renderer->upload_effects({});
        if (!renderer->draw_lit(view, camera, {{&mesh}, {}, {}}, &effects, {}, {}))
            return state.SkipWithError("draw failed");
        // Waits for the submitted work to finish. Without it an iteration would end at submission,
        // and the rendering itself would be left out or spill into later iterations.
        renderer->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_CaptureDraw)->Unit(benchmark::kMillisecond);

void BM_CaptureReadback(benchmark::State& state) {
    if (!pin_mesa(state)) return;
    auto instance = gpu::Instance::headless();
    auto device = instance->adapter().request_device({"Read-back", 0, instance->adapter().limits()});
    if (!device) return state.SkipWithError(device.error().c_str());
    // A bare renderer with just a device and its queue, so the read-back is measured without
    // creating or configuring a full one.
    Renderer renderer;
    renderer.device = *device;
    renderer.queue = device->queue();
    gpu::TextureDescriptor d;
    d.label = "Capture";
    d.size = {capture::kFrameSize.width, capture::kFrameSize.height, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    // Nothing is drawn into this texture; the loop times only the copy, the encoding and the file
    // write. CopySrc is the usage that lets it be read back.
    const auto target = device->create_texture(d);
    const morvek_test::TempDir dir;
    const QuietErr quiet;
    for (auto _ : state)
        if (!capture::read_texture(renderer, target, dir / "frame.png")) return state.SkipWithError("read failed");
}
BENCHMARK(BM_CaptureReadback)->Unit(benchmark::kMillisecond);

// `capture::frame` whole: settings, GPU, renderer, packs, model set, lights,
// meshes, draw and read-back.
void BM_CaptureFrame(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game || !pin_mesa(state)) return;
    // The shared game does not give access to the disc, so the assets that capture::frame needs
    // are opened here, before timing starts.
    auto assets = open_kit();
    if (!assets) return state.SkipWithError(assets.error().c_str());
    // Settings or a model directory from the user's environment would change what is drawn. The
    // variables are removed for the whole process, so benchmarks that run later do not see them
    // either.
    unsetenv("MORVEK_SETTINGS");
    unsetenv("MORVEK_MODEL_DIR");
    const morvek_test::TempDir dir;
    const QuietErr quiet;
    for (auto _ : state) {
        const auto saved = capture::frame(*game, dir / "frame.png", *assets);
        if (!saved) return state.SkipWithError(saved.error().c_str());
    }
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond);

// The asset review's renderer for the kit mission, made once a preview.
void BM_ReviewCreate(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game || !pin_mesa(state)) return;
    unsetenv("MORVEK_SETTINGS");
    for (auto _ : state) {
        // The review lives for one iteration, so its destruction is timed as well as its creation.
        auto review = capture::review::Review::create(*game);
        if (!review) return state.SkipWithError(review.error().c_str());
        benchmark::DoNotOptimize(review->graphics);
    }
}
BENCHMARK(BM_ReviewCreate)->Unit(benchmark::kMillisecond);

// One view's pair of images (the disc's textures, then the pack's) at
// 1280 x 720: what the previews pay 6 to 12 times a subject.
void BM_ReviewCapturePair(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game || !pin_mesa(state)) return;
    unsetenv("MORVEK_SETTINGS");
    auto review = capture::review::Review::create(*game);
    if (!review) return state.SkipWithError(review.error().c_str());
    // One backdrop is uploaded before the loop and passed by pointer to each capture, so it must
    // outlive the loop.
    morvek_pc::renderer::Mesh backdrop = review->backdrop(0.5f);
    morvek_pc::renderer::Mesh* meshes[] = {&backdrop};
    const morvek_test::TempDir dir;
    const QuietErr quiet;
    for (auto _ : state) {
        // An iteration writes two images, a.png without the pack and b.png with it, so the
        // reported time is for the pair and one image takes about half. Later iterations write to
        // the same two names.
        for (const bool pack : {false, true}) {
            const auto saved = review->capture(glm::mat4(1.0f), meshes, nullptr, pack, dir / (pack ? "b.png" : "a.png"));
            if (!saved) return state.SkipWithError(saved.error().c_str());
        }
    }
}
BENCHMARK(BM_ReviewCapturePair)->Unit(benchmark::kMillisecond);

// The material preview's candidate search over the kit's scenery triangles
// for every texture identity the mission has (each region hashed once a
// search).
void BM_MaterialCandidates(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game) return;
    // A flat list of corners, three per triangle, which is why the counter below divides by 3: 300
    // corners count as 100 triangles. This search and the next benchmark need no GL device, so
    // pin_mesa is not called.
    const auto triangles = capture::materials::scenery(*game).triangles();
    std::vector<std::string> identities;
    for (const auto& entry : morvek_pc::visuals::catalog::regions(game->assets)) identities.push_back(entry.second);
    size_t found = 0;
    for (auto _ : state) {
        const auto candidates = capture::materials::candidates(*game, triangles, identities);
        found = candidates.size();
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["triangles"] = double(triangles.size() / 3);
    state.counters["textures"] = double(found);
}
BENCHMARK(BM_MaterialCandidates)->Unit(benchmark::kMillisecond);

// One `visible` test: a ray over the whole triangle list, unblocked.
void BM_MaterialVisible(benchmark::State& state) {
    const Game* game = rendered_game(state);
    if (!game) return;
    const auto triangles = capture::materials::scenery(*game).triangles();
    // Both ends share x and z, so the ray runs 10,000 units along y, far out from the origin.
    const glm::vec3 from(0.0f, -200'000.0f, 0.0f), to(0.0f, -190'000.0f, 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(capture::materials::visible(game->assets.vram.pixels, triangles, from, to));
    state.counters["triangles"] = double(triangles.size() / 3);
}
BENCHMARK(BM_MaterialVisible)->Unit(benchmark::kMicrosecond);

}  // namespace
