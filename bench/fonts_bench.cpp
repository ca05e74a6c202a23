// The program font: installed into a fresh GUI context (once per context),
// twenty typical HUD runs painted (CPU, per displayed frame) and the same
// runs drawn onto a 1280 × 720 texture on Mesa with the kept atlas, beside
// the pass with a fresh context and atlas that the kept one avoids.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "bench/mesa.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/fonts/capture.h"
#include "pc/fonts/game_text.h"
#include "pc/fonts/install.h"
#include "pc/fonts/paint.h"
#include "pc/renderer/renderer.h"
#include "pc/ui/ui.h"
#include "tests/support/mission_kit.h"

namespace {

namespace fonts = morvek_pc::fonts;
namespace gpu = morvek_pc::gpu;

// Twenty runs as a HUD shows them: digits, a counter, a label and captions.
std::vector<fonts::Text> hud_runs() {
    std::vector<fonts::Text> runs;
    for (int i = 0; i < 14; ++i)
        runs.push_back({std::string(1, char('0' + i % 10)), -150.0f + 8 * i, -110, {255, 255, 255, 255}, 9, 5, true});
    runs.push_back({"Enemies remaining: 12", 0, 90, {255, 255, 255, 255}, 10, 180, true});
    runs.push_back({"Bandage", 100, 60, {255, 255, 255, 255}, 9, 60, true});
    runs.push_back({"忍術皆伝", 0, -40, {255, 220, 120, 255}, 14, 300, true});
    runs.push_back({"The guards change at dawn.", 0, 90, {255, 255, 255, 255}, 14, 300, true});
    runs.push_back({"夜明けに見張りが交代する。", 0, 106, {255, 255, 255, 255}, 14, 300, true});
    runs.push_back({"12:34", 120, -110, {255, 255, 255, 255}, 11, 40, true});
    return runs;
}

void BM_FontsInstall(benchmark::State& state) {
    for (auto _ : state) {
        ImGuiContext* context = ImGui::CreateContext();
        fonts::install(*context, 1.0f);
        benchmark::DoNotOptimize(context->IO.Fonts->TexHeight);
        state.counters["atlas_width"] = float(context->IO.Fonts->TexWidth);
        state.counters["atlas_height"] = float(context->IO.Fonts->TexHeight);
        ImGui::DestroyContext(context);
    }
}
BENCHMARK(BM_FontsInstall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FontsPaintHud(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    fonts::install(*context, 1.0f);
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = context->IO;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    io.IniFilename = nullptr;
    const auto runs = hud_runs();
    for (auto _ : state) {
        ImGui::NewFrame();
        fonts::paint(*context, {160, 0, 1120, 720}, runs);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_FontsPaintHud)->Unit(benchmark::kMicrosecond);

// The runs onto a 1280 × 720 texture; the argument is 1 for a fresh context
// and atlas every time.
void BM_FontsCapture(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    auto made = morvek_pc::renderer::Renderer::create(gl->adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, {});
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    gpu::TextureDescriptor d;
    d.size = {1280, 720, 1};
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture target = made->device.create_texture(d);
    const auto runs = hud_runs();
    const bool fresh = state.range(0) == 1;
    // The kept atlas is built before the timing starts.
    if (!fresh) (void)fonts::capture(*made, target, runs);
    for (auto _ : state) {
        const auto status = fresh ? fonts::capture_fresh(*made, target, runs) : fonts::capture(*made, target, runs);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
        made->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_FontsCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's texts of one refreshed picture: 200 HUD sprites (every fourth
// a small digit) and a two-line caption, every option on.
void BM_FontsGameText(benchmark::State& state) {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    const auto& strip = game.assets.images->at(morvek_core::hud::kDigitImage);
    game.hud.sprites.clear();
    for (int i = 0; i < 200; ++i) {
        morvek_core::hud::Sprite sprite = morvek_core::hud::Sprite::make(strip, {int16_t(i - 100), 80});
        if (i % 4 == 0) {
            sprite.image.width = 4;
            sprite.image.uv[0] = uint8_t(strip.uv[0] + 4 * (i / 4 % 10));
        }
        game.hud.sprites.push_back(sprite);
    }
    const std::string caption = "The guards change at dawn.\nWait by the gate.";
    game.cinematic.active = true;
    game.cinematic.text.assign(caption.begin(), caption.end());
    game.cinematic.sprites.assign(40, morvek_core::hud::Sprite{});
    size_t runs = 0;
    for (auto _ : state) {
        const auto texts = fonts::game_text(game, true, true, true, std::nullopt);
        runs = texts.size();
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["runs"] = float(runs);
}
BENCHMARK(BM_FontsGameText)->Unit(benchmark::kMicrosecond);

// The results screen's lines into the program font's list.
void BM_FontsResultsScreen(benchmark::State& state) {
    morvek_pc::campaign::Campaign campaign;
    campaign.game = morvek_test::MissionKit::shared();
    morvek_pc::campaign::Report report;
    report.breakdown = {40, 10, -30, 300, 320, 3};
    report.result.clock = 1830;
    report.placement = 1;
    campaign.screen = morvek_pc::campaign::screen::Results{report};
    morvek_pc::render_effects::Geometry out;
    std::vector<fonts::Text> texts;
    for (auto _ : state) {
        out = {};
        texts.clear();
        morvek_pc::ui::build(out, campaign, false, false, std::nullopt, &texts);
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["lines"] = float(texts.size());
}
BENCHMARK(BM_FontsResultsScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
