// Renderer construction and scene shader assembly on Mesa. Compiles are
// cold: Mesa's shader cache is switched off before its first context (run
// this program on its own, or with MESA_SHADER_CACHE_DISABLE=true), and
// every iteration uses a new device, whose program cache starts empty.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/mesa.h"
#include "pc/render_mesh/culling.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/effects.h"
#include "pc/renderer/feedback.h"
#include "pc/renderer/frame_camera.h"
#include "pc/renderer/light_grid.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shadows.h"
#include "pc/renderer/shadows/bounds.h"
#include "pc/renderer/shadows/rain_haze.h"
#include "pc/renderer/shadows/weather_bounds.h"
#include "pc/renderer/sky.h"
#include "pc/renderer/sun.h"
#include "pc/renderer/timing.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/blood_pages.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/posing_frame.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/texture_files.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace renderer = morvek_pc::renderer;
using renderer::pipelines::Options;

const gpu::Adapter* mesa(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    return gl ? &gl->adapter : nullptr;
}

Options all_on() { return {3, 2, 2, true, true, true, true, true, true, true, true, true}; }

void BM_RendererNew(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    const auto vram = morvek_test::patterned_vram();
    for (auto _ : state) {
        auto made = renderer::Renderer::create(*adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, vram);
        if (!made) state.SkipWithError(made.error().c_str());
        made->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_RendererNew)->Unit(benchmark::kMillisecond);

void BM_OptionsModuleText(benchmark::State& state) {
    const Options options = state.range(0) ? all_on() : Options::startup();
    const gpu::ShaderSource piece{"blood composite", renderer::scene_program::blood_composite()};
    for (auto _ : state) {
        auto pieces = options.source(false, true, piece);
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_OptionsModuleText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Module and the twenty pipelines (weather on), compiled and linked.
void BM_SceneCompileAndLink(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    const Options options = state.range(0) ? all_on() : Options::startup();
    for (auto _ : state) {
        state.PauseTiming();
        auto device = adapter->request_device({"Bench", 0, adapter->limits()});
        if (!device) {
            state.SkipWithError(device.error().c_str());
            return;
        }
        const auto queue = device->queue();
        gpu::TextureDescriptor words;
        words.label = "Texture words";
        words.size = {1024, 512, 1};
        words.format = gpu::TextureFormat::R16Uint;
        words.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
        const auto vram = device->create_texture(words);
        const auto materials = renderer::materials::Materials::create(*device, queue, {});
        const auto shadows = renderer::shadows::Shadows::create(*device, vram, materials.layout(), false);
        const auto layout = device->create_pipeline_layout(
            {"Scene and effects", {renderer::scene_bindings(*device), shadows.layout(), materials.layout()}});
        state.ResumeTiming();
        const auto module = options.shader(*device, false);
        const auto set = renderer::pipelines::create(*device, gpu::TextureFormat::Rgba8Unorm, layout, module, 1, true);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_SceneCompileAndLink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One displayed frame's camera work on the CPU: the view-projection, the
// camera record with both inversions (rain haze asks for the rays), its
// float list, the sun's projection and the sky quad.
void BM_FrameCameraWork(benchmark::State& state) {
    morvek_pc::settings::Graphics graphics;
    graphics.sky.enabled = true;
    graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    morvek_pc::visuals::sky::Daylight daylight;
    daylight.direction = {0.3f, -0.8f, 0.52f};
    morvek_core::math::Matrix camera;
    camera.rotation = {{{3547, 0, -2048}, {0, 4096, 0}, {2048, 0, 3547}}};
    camera.translation = {-1500, 800, 12000};
    const glm::vec3 light(-daylight.direction[0], -daylight.direction[1], -daylight.direction[2]);
    for (auto _ : state) {
        const glm::mat4 matrix = renderer::game_camera(camera, 16.0f / 9.0f);
        const auto record = renderer::Camera::make(
            matrix, {graphics, {1920, 1080}, true, std::nullopt, &daylight, 1.5f, false, false});
        auto values = record.values();
        const glm::mat4 sun = renderer::sun::matrix(graphics.lighting.directional, matrix, light);
        const auto sky = renderer::sky::geometry(matrix);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(sun);
        benchmark::DoNotOptimize(sky);
    }
}
BENCHMARK(BM_FrameCameraWork)->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------------------
// Meshes, posing and the lit frame

namespace rm = morvek_pc::render_mesh;

std::optional<renderer::Renderer> lit_renderer(benchmark::State& state, renderer::Size size = {1280, 720}) {
    const auto* adapter = mesa(state);
    if (!adapter) return std::nullopt;
    auto made = renderer::Renderer::create(*adapter, size, gpu::TextureFormat::Rgba8Unorm,
                                           morvek_test::patterned_vram());
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return std::nullopt;
    }
    return std::move(*made);
}

// Scenery in runs of 300 triangles alternating plain and water.
std::vector<rm::Vertex> bench_stage(size_t vertices) {
    morvek_test::VertexBuilder b;
    for (size_t t = 0; t < vertices / 3; ++t) {
        const float x = float(t % 300) * 10 - 1500;
        const float z = float(t / 300) * 10 + 1000;
        b.flags(rm::SCENERY | ((t / 300) % 2 ? rm::WATER : 0)).color({0.5f, 0.5f, 0.5f});
        b.triangle({x, 500, z}, {x + 10, 500, z}, {x, 500, z + 10});
    }
    return b.build();
}

// `characters` parts of `vertices` each, all posed, in one indexed mesh.
rm::Indexed bench_characters(size_t characters, size_t vertices) {
    const morvek_test::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const auto source = morvek_test::source(morvek_test::rest_line(vertices));
    morvek_test::PosingFrameBuilder frame;
    for (size_t c = 0; c < characters; ++c)
        frame.part(source, morvek_test::placement(identity, {float(c) * 100, 0, 3000}), c * vertices);
    auto built = frame.build(64 << 20);
    rm::Indexed mesh;
    mesh.vertices = std::move(built.output);
    for (uint32_t i = 0; i + 3 <= mesh.vertices.size(); ++i) mesh.indices.push_back(i);
    mesh.pose = std::move(built.frame);
    return mesh;
}

gpu::TextureView capture_view(const renderer::Renderer& r) {
    gpu::TextureDescriptor d;
    d.label = "Capture";
    d.size = {r.size.width, r.size.height, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    return r.device.create_texture(d).create_view();
}

// The looks of the lit frame: post-processing off; on with bloom,
// occlusion and the filmic curve; and that with four flame lights in view
// and heat shimmer.
std::vector<morvek_pc::lighting::Light> post_look(renderer::Renderer& r, int64_t look) {
    morvek_pc::settings::Graphics g;
    g.post.enabled = look >= 1;
    g.post.bloom = 30;
    g.post.occlusion = 50;
    g.post.filmic = true;
    std::vector<morvek_pc::lighting::Light> lights;
    if (look == 2) {
        g.lighting.enabled = true;
        g.lighting.heat_shimmer = 100;
        for (int i = 0; i < 4; ++i) {
            morvek_pc::lighting::Light l;
            l.flame = true;
            l.flame_size = 400;
            l.position = {float(i) * 600 - 900, 400, 3000};
            l.color = {1.0f, 0.6f, 0.3f};
            l.radius = 2000;
            lights.push_back(l);
        }
    }
    r.configure(g);
    return lights;
}

// One lit frame's recording and replay on the CPU: a 100,000-vertex stage
// in batches and 30 posed characters of 2,000 vertices, at 1280 × 720,
// under the look of the argument.
void BM_DrawLit(benchmark::State& state) {
    auto r = lit_renderer(state);
    if (!r) return;
    const auto lights = post_look(*r, state.range(0));
    renderer::Mesh stage = r->upload(bench_stage(100'000));
    auto list = bench_characters(30, 2000);
    renderer::Mesh characters = r->upload({});
    const auto target = capture_view(*r);
    const glm::mat4 camera = renderer::game_camera(morvek_core::math::Matrix::identity(), 16.0f / 9.0f);
    const std::array<renderer::Mesh*, 2> casters{&stage, &characters};
    for (auto _ : state) {
        state.PauseTiming();
        r->update_indexed_mesh(characters, list);
        r->device.poll(gpu::PollMode::Wait);
        state.ResumeTiming();
        auto drawn = r->draw_lit(target, camera, {{&stage}, {&characters}, {}}, nullptr, lights, casters);
        benchmark::DoNotOptimize(drawn);
        state.PauseTiming();
        r->device.poll(gpu::PollMode::Wait);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawLit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The post-processing passes alone at 1280 x 720 (occlusion, bloom, heat
// over four flames), waiting for the GPU.
void BM_PostDraw(benchmark::State& state) {
    auto r = lit_renderer(state);
    if (!r) return;
    const auto lights = post_look(*r, 2);
    const auto target = capture_view(*r);
    const glm::mat4 camera = renderer::game_camera(morvek_core::math::Matrix::identity(), 16.0f / 9.0f);
    for (auto _ : state) {
        r->post->prepare(r->queue, camera, r->graphics, lights, 1.0f);
        auto encoder = r->device.create_command_encoder("");
        r->post->draw(encoder, target, true);
        r->queue.submit(encoder.finish());
        r->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_PostDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Preparing and dispatching the posing of 30 characters of 2,000 vertices,
// waiting for the GPU.
void BM_PosingDispatch(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    auto list = bench_characters(30, 2000);
    renderer::Mesh characters = r->upload({});
    r->update_indexed_mesh(characters, list);
    for (auto _ : state) {
        characters.posing->prepare(r->device, r->queue, *list.pose, characters.buffers.poses);
        auto encoder = r->device.create_command_encoder("");
        characters.posing->draw(encoder);
        r->queue.submit(encoder.finish());
        r->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_PosingDispatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 10,000 effect vertices per frame into the settled buffers.
void BM_UpdateEffects(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    morvek_pc::render_effects::Geometry geometry;
    geometry.vertices = bench_stage(10'000);
    for (auto& v : geometry.vertices) v.flags = 0;
    geometry.batches = {{{0, uint32_t(geometry.vertices.size())}, 1}};
    const auto filled = geometry.vertices;
    renderer::EffectMesh effects = r->upload_effects(geometry);
    std::vector<rm::Vertex> buffer;
    for (auto _ : state) {
        buffer.assign(filled.begin(), filled.end());
        morvek_pc::render_effects::Geometry frame{std::move(buffer), geometry.batches};
        buffer = r->update_effects(effects, std::move(frame));
    }
    r->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_UpdateEffects)->Unit(benchmark::kMicrosecond);

// 60,000 vertices whose index list does not change.
void BM_UpdateIndexedMesh(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    rm::Indexed list;
    list.vertices = bench_stage(60'000);
    for (uint32_t i = 0; i < list.vertices.size(); ++i) list.indices.push_back(i);
    renderer::Mesh mesh = r->upload({});
    r->update_indexed_mesh(mesh, list);
    for (auto _ : state) r->update_indexed_mesh(mesh, list);
    r->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_UpdateIndexedMesh)->Unit(benchmark::kMicrosecond);

// The CPU cost of timing a frame on Mesa: a tiny frame with (1) and without
// (0) the timer's begin, twelve marks, resolve and mapping request; the
// difference is the timing. The frame never waits for the GPU.
void BM_TimeFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto& device = gl->device;
    auto timer = renderer::timing::Timer::create(device, device.queue());
    if (!timer) return state.SkipWithError("no timestamps");
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.usage = gpu::TextureUsage::RenderAttachment;
    const auto target = device.create_texture(d).create_view();
    const bool timed = state.range(0) != 0;
    for (auto _ : state) {
        auto encoder = device.create_command_encoder("");
        if (timed) timer->begin(device, encoder);
        morvek_test::mark_every_stage(*timer, encoder, target);
        device.queue().submit(encoder.finish());
        timer->submitted();
    }
    state.counters["timed"] = double(timer->frame_counter);
    device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_TimeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Frame feedback's two full-screen passes at 1280 x 720 on Mesa, waiting
// for the GPU.
void BM_FeedbackPasses(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto& device = gl->device;
    auto feedback = renderer::feedback::Feedback::create(device, {1280, 720}, gpu::TextureFormat::Rgba8Unorm);
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {1280, 720, 1};
    d.usage = gpu::TextureUsage::RenderAttachment;
    const auto target = device.create_texture(d).create_view();
    uint64_t frame = 0;
    for (auto _ : state) {
        feedback.prepare(device.queue(), {++frame, 1, 0});
        auto encoder = device.create_command_encoder("");
        feedback.combine(encoder);
        feedback.present(encoder, target);
        device.queue().submit(encoder.finish());
        device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_FeedbackPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
// ---------------------------------------------------------------------------
// Decals and effects

// `count` pages of four stains of two triangles, each stain on a floor
// triangle of its own.
std::vector<morvek_test::StoredPage> bench_pages(size_t count, float offset = 0) {
    std::vector<morvek_test::StoredPage> pages;
    for (size_t p = 0; p < count; ++p) {
        morvek_test::PageBuilder b;
        for (int s = 0; s < 4; ++s) {
            const float x = float(p % 25) * 40 - 500 + offset, z = float(p / 25) * 40 + float(s) * 8 + 1000;
            b.stain(morvek_test::floor_source({x - 20, 500, z - 20}, 60), {x, 500, z}, 3);
        }
        pages.push_back(b.build());
    }
    return pages;
}

// The common frame: the blood storage hands back the same 500 pages (arg
// 0), or 10 of them are new (arg 10).
void BM_SetProjectedDecals(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    const auto kept = bench_pages(500);
    const size_t fresh = size_t(state.range(0));
    auto views = morvek_test::pages_of(kept);
    r->set_projected_decals(views);
    for (auto _ : state) {
        if (fresh > 0) {
            state.PauseTiming();
            // The next frame's list: the oldest pages gone, new ones last.
            const auto added = bench_pages(fresh, 7);
            views = morvek_test::pages_of(kept);
            views.erase(views.begin(), views.begin() + std::ptrdiff_t(fresh));
            for (const auto& a : morvek_test::pages_of(added)) views.push_back(a);
            r->set_projected_decals(morvek_test::pages_of(kept));
            state.ResumeTiming();
            benchmark::DoNotOptimize(r->set_projected_decals(views));
            state.PauseTiming();
            r->set_projected_decals(morvek_test::pages_of(kept));
            state.ResumeTiming();
        } else {
            benchmark::DoNotOptimize(r->set_projected_decals(views));
        }
    }
    r->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_SetProjectedDecals)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// The cache over 400 stain decals (100 receivers of 16 stamps): the same
// list again (arg 0), or a list that gained one decal (arg 1).
void BM_CachePrepare(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    r->blood_cache = morvek_test::cache_for(*r);
    std::vector<morvek_test::StoredPage> pages;
    std::vector<std::shared_ptr<const renderer::decals::projected::Source>> receivers;
    for (int i = 0; i < 100; ++i)
        receivers.push_back(morvek_test::floor_source({float(i % 10) * 100, 500, float(i / 10) * 100}, 80));
    for (int d = 0; d < 401; ++d) {
        morvek_test::PageBuilder b;
        const int k = d % 100;
        for (int s = 0; s < 4; ++s)
            b.stain(receivers[size_t(k)], {float(k % 10) * 100 + 10 + float(s) * 5, 500, float(k / 10) * 100 + 10}, 3);
        pages.push_back(b.build());
    }
    const auto all = morvek_test::pages_of(pages);
    const std::vector<renderer::decals::Page> base(all.begin(), all.end() - 1);
    r->set_projected_decals(base);
    r->blood_cache->prepare(r->device, r->decals);
    const bool gain = state.range(0) != 0;
    for (auto _ : state) {
        if (gain) {
            state.PauseTiming();
            r->set_projected_decals(r->decals.size() == base.size() ? all : base);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(r->blood_cache->prepare(r->device, r->decals));
    }
    r->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_CachePrepare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 1280 x 720 frame of a floor of two receiver triangles under 400
// overlapping stains (four pages of 100), drawn plainly (arg 0), through
// the cache (arg 1) and through composition (arg 2), the GPU waited for.
void BM_DrawLitStains(benchmark::State& state) {
    auto r = lit_renderer(state);
    if (!r) return;
    const morvek_test::ReceiverFloor ground;
    const auto& receivers = ground.receivers;
    renderer::Mesh floor = r->upload(ground.vertices);
    std::vector<morvek_test::StoredPage> pages;
    for (int page = 0; page < 4; ++page) {
        morvek_test::PageBuilder builder;
        for (int i = 0; i < 100; ++i) {
            const float x = -60.0f + float((i * 37 + page * 11) % 120);
            const float z = -60.0f + float((i * 53 + page * 29) % 120);
            builder.stain(receivers[x > z ? 0 : 1], {x, 0, z}, 30.0f, 0.2f);
        }
        pages.push_back(builder.build());
    }
    const int mode = int(state.range(0));
    if (mode == 1) r->blood_cache = morvek_test::cache_for(*r);
    if (mode == 2) r->blood_composite = morvek_test::composite_for(*r);
    r->set_projected_decals(morvek_test::pages_of(pages));
    // x and z in [-100, 100] fill the view from above.
    glm::mat4 camera(0.0f);
    camera[0][0] = 0.01f;
    camera[2][1] = -0.01f;
    camera[1][2] = 0.005f;
    camera[3][2] = 0.5f;
    camera[3][3] = 1.0f;
    const auto target = capture_view(*r);
    // The first frame lays the cache's masks.
    benchmark::DoNotOptimize(r->draw_lit(target, camera, {{&floor}, {}, {}}, nullptr, {}, {}));
    r->device.poll(gpu::PollMode::Wait);
    if (mode == 2 && !(r->blood_composite && r->blood_composite->targets))
        return state.SkipWithError("composition was not chosen");
    for (auto _ : state) {
        benchmark::DoNotOptimize(r->draw_lit(target, camera, {{&floor}, {}, {}}, nullptr, {}, {}));
        r->device.poll(gpu::PollMode::Wait);
    }
    state.counters["stains"] = 400;
}
BENCHMARK(BM_DrawLitStains)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 visible pieces (500 decals of four).
void BM_CompositionDecision(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    r->blood_composite = morvek_test::composite_for(*r);
    const auto pages = bench_pages(500);
    r->set_projected_decals(morvek_test::pages_of(pages));
    const glm::mat4 camera = renderer::game_camera(morvek_core::math::Matrix::identity(), 16.0f / 9.0f);
    for (auto _ : state) benchmark::DoNotOptimize(renderer::decals::composition(r->decals, camera, nullptr));
    state.counters["pieces"] = 2000;
}
BENCHMARK(BM_CompositionDecision)->Unit(benchmark::kMicrosecond);

// Recording 10,000 effect vertices in 200 spans of every mode into a pass
// of the recording device (both phases, world selection).
void BM_DrawEffectsRecording(benchmark::State& state) {
    morvek_test::RecordingDevice device;
    auto made = renderer::Renderer::create(device.recorder.adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    if (!made) return state.SkipWithError(made.error().c_str());
    auto& r = *made;
    morvek_pc::render_effects::Geometry geometry;
    geometry.vertices = bench_stage(10'002);
    for (size_t i = 0; i < geometry.vertices.size(); ++i) {
        const size_t t = i / 3;
        geometry.vertices[i].flags = (t % 4 == 3 ? rm::ALPHA : 0) | (t % 50 == 0 ? rm::UI : 0);
    }
    for (uint32_t s = 0; s < 200; ++s) {
        const uint32_t first = s * 10'002 / 200 / 3 * 3;
        const uint32_t end = (s + 1) * 10'002 / 200 / 3 * 3;
        geometry.batches.push_back({{first, end}, uint8_t(s % 6)});
    }
    const auto effects = r.upload_effects(geometry);
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {64, 64, 1};
    d.usage = gpu::TextureUsage::RenderAttachment;
    const auto target = r.device.create_texture(d).create_view();
    for (auto _ : state) {
        auto encoder = r.device.create_command_encoder("Effects");
        auto pass = encoder.begin_render_pass({"Effects", {{target}}, {{r.depth_view, gpu::LoadOp::Clear, 1.0f}}});
        pass.set_bind_group(0, r.scene_bind_group);
        pass.set_bind_group(1, r.shadows.bind_group());
        pass.set_bind_group(2, r.materials.bind_group());
        renderer::draw_effects(pass, r.pipelines.layered, effects, renderer::Selection::World, renderer::Phase::Both);
        pass.end();
        benchmark::DoNotOptimize(encoder.finish());
    }
}
BENCHMARK(BM_DrawEffectsRecording)->Unit(benchmark::kMicrosecond);

// A typical settings window (a heading, 12 sliders, 8 check boxes, a
// combo and buttons) drawn over a 1280 × 720 frame; the GUI's own frame
// building is not timed.
void BM_DrawOverlay(benchmark::State& state) {
    auto r = lit_renderer(state);
    if (!r) return;
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {1280, 720};
    io.IniFilename = nullptr;
    {
        auto painter = renderer::overlay::Painter::create(r->device);
        if (!painter) return state.SkipWithError("no GL painter");
        std::vector<renderer::overlay::TextureId> waiting;
        r->update_overlay_textures(*painter, waiting, {true, {}, {}});
        const auto target = capture_view(*r);
        float values[12] = {};
        bool checks[8] = {};
        int choice = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ImGui::NewFrame();
            ImGui::SetNextWindowPos({100, 80});
            ImGui::SetNextWindowSize({520, 560});
            ImGui::Begin("Settings");
            ImGui::Text("Graphics");
            for (int i = 0; i < 12; ++i) ImGui::SliderFloat(("Value " + std::to_string(i)).c_str(), &values[i], 0, 1);
            for (int i = 0; i < 8; ++i) ImGui::Checkbox(("Switch " + std::to_string(i)).c_str(), &checks[i]);
            ImGui::Combo("Preset", &choice, "Original\0Modern\0Custom\0");
            ImGui::Button("Apply");
            ImGui::SameLine();
            ImGui::Button("Cancel");
            ImGui::End();
            ImGui::Render();
            state.ResumeTiming();
            r->draw_overlay(target, *painter, ImGui::GetDrawData(), {1280, 720, 1.0f});
        }
        r->device.poll(gpu::PollMode::Wait);
    }
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_DrawOverlay)->Unit(benchmark::kMicrosecond);

// The light grid over 256 lights spread over a stage, on the recording
// device (its queue write copies the rows): a first frame (the lights
// move each iteration) and an unchanged one.
std::vector<morvek_pc::lighting::Light> stage_lights(float shift) {
    std::vector<morvek_pc::lighting::Light> lights;
    for (size_t i = 0; i < 256; ++i)
        lights.push_back({0, {float(i % 16) * 4000 + shift, -600, -float(i / 16) * 4000}, {1, 0.7f, 0.4f}, 6000,
                          false});
    return lights;
}

void BM_LightGridUpdate(benchmark::State& state) {
    morvek_test::RecordingDevice gpu;
    auto grid = renderer::light_grid::Grid::create(gpu.device);
    const auto lights = stage_lights(0);
    const auto moved = stage_lights(1000);
    const bool unchanged = state.range(0) == 1;
    grid.update(gpu.device.queue(), lights, 16);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(grid.update(gpu.device.queue(), unchanged || flip ? lights : moved, 16));
        gpu.log().writes.clear();
    }
}
BENCHMARK(BM_LightGridUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The kit stage's shadow chunks culled for a 2048-texel cube face above the
// start.
void BM_ShadowFaceCull(benchmark::State& state) {
    const auto& game = morvek_test::MissionKit::shared();
    const auto vertices = renderer::culling::spatial(rm::shadow_stage(game, game.math, nullptr));
    std::vector<renderer::culling::Chunk> chunks;
    renderer::culling::update_chunks(vertices, chunks);
    const glm::mat4 face = glm::perspectiveRH_ZO(glm::radians(90.0f), 1.0f, 20.0f, 12000.0f) *
                           glm::lookAtRH(glm::vec3(10000, -1500, -10000), glm::vec3(10000, -1500, -20000),
                                         glm::vec3(0, -1, 0));
    const auto frustum = renderer::culling::Frustum::create(face);
    for (auto _ : state) {
        auto culled = frustum.cull(chunks, 0.5f, false, face, 2048);
        benchmark::DoNotOptimize(culled);
    }
    state.counters["chunks"] = double(chunks.size());
}
BENCHMARK(BM_ShadowFaceCull)->Unit(benchmark::kMicrosecond);

// One light's 512-texel cube faces over the kit stage on Mesa: drawn whole
// (Arg 0, every face invalidated first) or up to date (Arg 1: the cull
// reuse and the comparison, no pass).
void BM_ShadowPointFaces(benchmark::State& state) {
    auto r = lit_renderer(state, {64, 64});
    if (!r) return;
    const auto& game = morvek_test::MissionKit::shared();
    const renderer::Mesh stage = r->upload_shadow(rm::shadow_stage(game, game.math, nullptr));
    renderer::shadows::FrameLighting lighting;
    lighting.settings.enabled = lighting.settings.shadows = true;
    lighting.settings.count = 16;
    lighting.settings.shadow_count = 1;
    lighting.settings.resolution = 512;
    lighting.settings.directional.intensity = 0;
    r->shadows.configure(r->device, lighting, 1, false);
    const morvek_pc::lighting::Light light{0, {10000, -1500, -10000}, {1, 1, 1}, 12000};
    const glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 16.0f / 9.0f, 50.0f, 250000.0f) *
                             glm::lookAtRH(glm::vec3(10000, -1500, -9000), glm::vec3(10000, -1500, -20000),
                                           glm::vec3(0, -1, 0));
    const renderer::shadows::ShadowCasters casters{{&stage}, nullptr, r->materials.bind_group()};
    const bool whole = state.range(0) == 0;
    for (auto _ : state) {
        if (whole) r->shadows.invalidate();
        auto encoder = r->device.create_command_encoder("");
        r->shadows.draw_point_faces(encoder, r->queue, lighting, camera, light, 0, casters);
        r->queue.submit(encoder.finish());
        r->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_ShadowPointFaces)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The kit mission at 1280 × 720 on Mesa, drawn through `draw_lit`:
// 0 lighting, shadows and post off; 1 lighting and the light grid with two
// point lights, shadows off; 2 shadows (the two lights, the sun, no
// shelter) and post on, every face drawn (invalidated first); 3 the same
// with the faces cached (the steady frame); 4 the steady frame without
// post, for the post chain's share.
struct KitLit {
    std::optional<renderer::Renderer> r;
    renderer::Mesh scene, casters;
    std::vector<morvek_pc::lighting::Light> lights;
    glm::mat4 camera{1.0f};
    gpu::Texture target;

    KitLit(benchmark::State& state, bool lit, bool shadows, bool post) {
        const auto* adapter = mesa(state);
        if (!adapter) return;
        const auto& game = morvek_test::MissionKit::shared();
        auto made = renderer::Renderer::create(*adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, game.assets.vram);
        if (!made) {
            state.SkipWithError(made.error().c_str());
            return;
        }
        r = std::move(*made);
        morvek_pc::settings::Graphics g;
        g.lighting.enabled = lit;
        g.lighting.shadows = shadows;
        g.lighting.count = 4;
        g.lighting.shadow_count = 2;
        g.lighting.resolution = 512;
        g.lighting.directional.intensity = shadows ? 100 : 0;
        g.lighting.directional.resolution = 2048;
        g.post.enabled = post;
        r->configure(g);
        scene = r->upload(rm::stage(game, game.math, nullptr));
        casters = r->upload_shadow(rm::shadow_stage(game, game.math, nullptr));
        const auto& p = game.player_actor().position;
        if (lit)
            for (const float side : {-800.0f, 800.0f})
                lights.push_back({0, {float(p.x) + side, float(p.y) - 900, float(p.z) + 600}, {1.0f, 0.8f, 0.6f}, 5000});
        camera = renderer::game_camera(game.view, 16.0f / 9.0f);
        gpu::TextureDescriptor d;
        d.label = "Capture";
        d.size = {1280, 720, 1};
        d.format = gpu::TextureFormat::Rgba8Unorm;
        d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
        target = r->device.create_texture(d);
    }
};

void BM_KitLitFrame(benchmark::State& state) {
    const int64_t look = state.range(0);
    KitLit k(state, look >= 1, look >= 2, look == 2 || look == 3);
    if (!k.r) return;
    const auto view = k.target.create_view();
    renderer::Mesh* caster = &k.casters;
    const bool whole = state.range(0) == 2;
    // The first frame draws every face; the steady frames start after it.
    auto frame = [&] {
        auto drawn = k.r->draw_lit(view, k.camera, {{&k.scene}, {}, {}}, nullptr, k.lights, {&caster, 1});
        if (!drawn) state.SkipWithError(drawn.error().c_str());
        k.r->device.poll(gpu::PollMode::Wait);
    };
    frame();
    for (auto _ : state) {
        if (whole) k.r->shadows.invalidate();
        frame();
    }
}
BENCHMARK(BM_KitLitFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// `Shadows::draw` alone in the steady kit frame of look 3: selection, the
// grid's comparison, the staging array, the face checks with their culling
// reuse and the one uniform write; no face pass is recorded.
void BM_ShadowsDrawSteady(benchmark::State& state) {
    KitLit k(state, true, true, true);
    if (!k.r) return;
    const auto view = k.target.create_view();
    renderer::Mesh* caster = &k.casters;
    auto drawn = k.r->draw_lit(view, k.camera, {{&k.scene}, {}, {}}, nullptr, k.lights, {&caster, 1});
    if (!drawn) state.SkipWithError(drawn.error().c_str());
    k.r->device.poll(gpu::PollMode::Wait);
    auto lighting = renderer::frame_lighting(k.r->graphics, nullptr, k.r->weather, k.r->clock, k.r->frame_delta);
    lighting.adaptive = k.r->adaptive_shadows;
    const renderer::shadows::ShadowCasters casters{{&k.casters}, nullptr, k.r->materials.bind_group()};
    for (auto _ : state) {
        auto encoder = k.r->device.create_command_encoder("");
        k.r->shadows.configure(k.r->device, lighting, uint32_t(k.lights.size()), k.r->coarse_shadows);
        k.r->shadows.draw(encoder, k.r->queue, lighting, k.camera, k.lights, casters);
        k.r->queue.submit(encoder.finish());
    }
    k.r->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_ShadowsDrawSteady)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The steady kit frame of look 3 with soft shadows (`softness` 8) under
// clear weather: Arg 0 without the coarse bounds (every tap filtered),
// Arg 1 with them (runs settled by the pyramid).
void BM_KitCoarseFrame(benchmark::State& state) {
    KitLit k(state, true, true, true);
    if (!k.r) return;
    auto g = k.r->graphics;
    g.lighting.softness = 8;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Clear;
    k.r->configure(g);
    if (state.range(0) == 0) k.r->coarse_shadows = false;
    const auto view = k.target.create_view();
    renderer::Mesh* caster = &k.casters;
    auto frame = [&] {
        auto drawn = k.r->draw_lit(view, k.camera, {{&k.scene}, {}, {}}, nullptr, k.lights, {&caster, 1});
        if (!drawn) state.SkipWithError(drawn.error().c_str());
        k.r->device.poll(gpu::PollMode::Wait);
    };
    frame();
    state.counters["bounds"] = k.r->shadows.coarse_bounds() ? 1 : 0;
    for (auto _ : state) frame();
}
BENCHMARK(BM_KitCoarseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

gpu::TextureView depth_layers(const gpu::Device& device, uint32_t side, uint32_t layers) {
    gpu::TextureDescriptor d;
    d.label = "Bench depth";
    d.size = {side, side, layers};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    return device.create_texture(d).create_view({"", gpu::TextureViewDimension::D2Array, 0, 1, 0, layers});
}

// The coarse reduction of one 2048-texel point layer: Arg 0 the whole
// layer (64 × 64 tiles, 7 levels), Arg 1 one 64-texel damage rectangle.
void BM_CoarseReduction(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto& device = gl->device;
    const auto depth = depth_layers(device, 2048, 6);
    auto b = renderer::shadows::bounds::Bounds::create(device, 2048, 6, depth);
    auto run = [&] {
        auto encoder = device.create_command_encoder("");
        b.reduce(encoder, device.queue());
        device.queue().submit(encoder.finish());
        device.poll(gpu::PollMode::Wait);
    };
    run();  // the creation's whole-array reduction
    const renderer::culling::Rect rect =
        state.range(0) == 0 ? renderer::culling::Rect{0, 0, 2048, 2048} : renderer::culling::Rect{1000, 1000, 1064, 1064};
    for (auto _ : state) {
        b.report(0, rect);
        run();
    }
}
BENCHMARK(BM_CoarseReduction)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The height pyramid over one whole 1024-texel shelter layer (9 levels).
void BM_WeatherPyramid(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto& device = gl->device;
    const auto shelter = depth_layers(device, 1024, 2);
    auto b = renderer::shadows::weather_bounds::Bounds::create(device, 1024, shelter);
    const glm::mat4 matrix = glm::orthoRH_ZO(-20000.0f, 20000.0f, -20000.0f, 20000.0f, 0.0f, 40000.0f);
    for (auto _ : state) {
        b.report(0, {0, 0, 1024, 1024});
        auto encoder = device.create_command_encoder("");
        b.draw(encoder, device.queue(), 0, matrix);
        device.queue().submit(encoder.finish());
        device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_WeatherPyramid)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The rain haze pass: 128 × 72 × 64 texels over a 1024 shelter.
void BM_RainHaze(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const auto& device = gl->device;
    const auto shelter = renderer::shadows::weather_targets(device, 1024);
    auto v = renderer::shadows::rain_haze::Volume::create(device, false);
    gpu::SamplerDescriptor d;
    d.label = "Shadow comparison filter";
    d.mag_filter = d.min_filter = gpu::FilterMode::Linear;
    d.compare = gpu::CompareFunction::LessEqual;
    const auto sampler = device.create_sampler(d);
    std::array<float, 60> u{};
    u[2] = 1;                                    // straight ahead
    u[4] = 0.7f, u[9] = 0.4f, u[15] = 1;         // spread over the screen, the eye at the origin
    for (int layer = 0; layer < 2; ++layer) {
        u[16 + layer * 16] = u[21 + layer * 16] = 1.0f / 20000;
        u[26 + layer * 16] = 1.0f / 40000;
        u[30 + layer * 16] = 0.5f;
        u[31 + layer * 16] = 1;
        u[48 + layer * 4] = u[49 + layer * 4] = 40000;
    }
    u[59] = 1;
    std::array<uint8_t, 240> bytes;
    std::memcpy(bytes.data(), u.data(), 240);
    for (auto _ : state) {
        auto encoder = device.create_command_encoder("");
        v.draw(device, device.queue(), encoder, shelter.array, sampler, bytes);
        device.queue().submit(encoder.finish());
        device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_RainHaze)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// A 1280 × 720 rain frame over the synthetic stage with a shadowed point
// light, waiting for the GPU: 0 through the forward path (a non-batched
// mesh out of view keeps the wet path off), 1 through the deferred wet
// passes. The difference is the wet path's cost.
struct WetBench {
    std::optional<renderer::Renderer> r;
    renderer::Mesh stage, casters, blocker;
    std::vector<morvek_pc::lighting::Light> lights{{0, {-1000, 300, 3000}, {1.0f, 1.0f, 1.0f}, 3000}};
    glm::mat4 camera = morvek_test::stage_camera(16.0f / 9.0f);
    gpu::TextureView target;

    explicit WetBench(benchmark::State& state) {
        const auto* adapter = mesa(state);
        if (!adapter) return;
        auto made = renderer::Renderer::create(*adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm,
                                               morvek_test::stage_vram());
        if (!made) {
            state.SkipWithError(made.error().c_str());
            return;
        }
        r = std::move(*made);
        morvek_pc::settings::Graphics g;
        g.lighting.enabled = true;
        g.lighting.shadows = true;
        g.lighting.count = 4;
        g.lighting.shadow_count = 2;
        g.lighting.resolution = 256;
        g.lighting.source_size = 100;
        g.post.enabled = true;
        g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
        g.weather.amount = 100;
        g.weather.reflections = 100;
        r->configure(g);
        r->weather = {.wetness = 1.0f};
        stage = r->upload(morvek_test::synthetic_stage());
        casters = r->upload_shadow(morvek_test::synthetic_stage());
        morvek_test::VertexBuilder b;
        b.flags(morvek_pc::render_mesh::TEXTURED);
        blocker = r->upload(b.triangle({0, 0, -500}, {10, 0, -500}, {0, 10, -500}).build());
        target = capture_view(*r);
    }
    void frame(benchmark::State& state, bool wet) {
        std::vector<renderer::Mesh*> scenery{&stage};
        if (!wet) scenery.push_back(&blocker);
        renderer::Mesh* caster = &casters;
        auto drawn = r->draw_lit(target, camera, {scenery, {}, {}}, nullptr, lights, {&caster, 1});
        if (!drawn) state.SkipWithError(drawn.error().c_str());
        r->device.poll(gpu::PollMode::Wait);
    }
};

void BM_WetRainFrame(benchmark::State& state) {
    WetBench w(state);
    if (!w.r) return;
    const bool wet = state.range(0) == 1;
    w.frame(state, wet);
    for (auto _ : state) w.frame(state, wet);
}
BENCHMARK(BM_WetRainFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quarter-resolution point visibility alone, over the surfaces of one
// wet frame, waiting for the GPU.
void BM_WetScreenShadows(benchmark::State& state) {
    WetBench w(state);
    if (!w.r) return;
    w.frame(state, true);
    auto& r = *w.r;
    const auto& wet = *r.wet_lighting;
    const auto& t = *wet.targets;
    for (auto _ : state) {
        auto encoder = r.device.create_command_encoder("");
        auto pass = encoder.begin_render_pass(
            {renderer::wet_lighting::kVisibilityPass, {{t.shadow_a}, {t.shadow_b}}, std::nullopt});
        pass.set_pipeline(wet.prepare_pipeline);
        pass.set_bind_group(0, r.scene_bind_group);
        pass.set_bind_group(1, r.shadows.bind_group());
        pass.set_bind_group(2, r.materials.bind_group());
        pass.set_bind_group(3, t.geometry_group);
        pass.draw(3);
        pass.end();
        r.queue.submit(encoder.finish());
        r.device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_WetScreenShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
