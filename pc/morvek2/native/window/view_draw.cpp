// One frame of the native window's view: the content, the GUI over it, a
// requested screenshot and the present.
#include <imgui.h>

#include <cmath>
#include <utility>

#include "assets/format.h"
#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/screenshot.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/pack/pack.h"
#include "pc/host/surface.h"

namespace morvek_pc::morvek2::native::window {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFpsMargin = 12.0f;

float elapsed_ms(Clock::duration d) {
    return d < Clock::duration::zero() ? 0.0f : float(std::chrono::duration<double, std::milli>(d).count());
}

}  // namespace

std::string fps_label(float fps) { return morvek_assets::format("{} FPS", std::lround(fps)); }

void fps_area(ImGuiContext& context, float fps) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - kFpsMargin,
                                   viewport->WorkPos.y + kFpsMargin),
                            ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(kFpsWindow, nullptr, kFlags)) ImGui::TextUnformatted(fps_label(fps).c_str());
    ImGui::End();
    ImGui::SetCurrentContext(previous);
}

void question_area(ImGuiContext& context, const std::optional<std::string>& failure, bool quit_asked, bool to_title) {
    if (!failure && !quit_asked) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x / 2,
                                   viewport->WorkPos.y + viewport->WorkSize.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(kQuestionWindow, nullptr, kFlags)) {
        if (failure) {
            ImGui::TextUnformatted(kFailureTitle.data(), kFailureTitle.data() + kFailureTitle.size());
            ImGui::TextUnformatted(failure->c_str());
            const std::string_view way = to_title ? kFailureToTitle : kFailureQuit;
            ImGui::TextUnformatted(way.data(), way.data() + way.size());
        } else {
            ImGui::TextUnformatted(kQuitQuestion.data(), kQuitQuestion.data() + kQuitQuestion.size());
        }
    }
    ImGui::End();
    ImGui::SetCurrentContext(previous);
}

Result<preferences::Action> View::draw(Application& app, const DrawArguments& arguments, Timing& timing) {
    preferences::Action action;
    // 1. A surface whose window changed size is made again; this frame is
    // skipped.
    const Clock::time_point start = app.clock();
    if (!surface || !window) return action;
    const std::array<uint32_t, 2> inner = window->size();
    if (inner[0] != 0 && inner[1] != 0 && (inner[0] != configuration.width || inner[1] != configuration.height)) {
        MORVEK_TRY(resize(inner[0], inner[1]));
        return action;
    }
    Result<gpu::Texture> image = surface->acquire();
    if (!image.ok()) return morvek_assets::fail(image.error());
    timing.acquire += elapsed_ms(app.clock() - start);
    const bool screenshot = std::exchange(app.menu.screenshot, false);
    const gpu::TextureView target = image.value().create_view();
    const Clock::time_point drawing_start = app.clock();
    campaign::Content& content = app.playback.content;
    MORVEK_TRY(drawing.draw(target, content, renderer));
    timing.content += elapsed_ms(app.clock() - drawing_start);
    // 4, 5, 6 (the texture changes go up as the pass ends).
    const Clock::time_point gui_start = app.clock();
    if (overlay) {
        const bool clean = app.menu.tools.clean();
        const bool game_gui = !app.menu.open() && !app.menu.modal_open() && !app.menu.benchmarking();
        static const visuals::pack::Pack no_bodies;
        std::optional<visuals::appearance::picker::State> picker;
        if (app.gallery && app.gallery->game)
            picker.emplace(std::nullopt, app.gallery->picker, app.gallery->bodies ? *app.gallery->bodies : no_bodies,
                           *app.gallery->game, &app.gallery->library);
        preferences::Services services{nullptr,      app.gallery ? &app.gallery->library : nullptr,
                                       app.settings, app.paused,
                                       app.controls, app.presets,
                                       renderer.sample_counts,
                                       arguments.lights,
                                       picker ? &*picker : nullptr,
                                       arguments.character.empty() ? std::nullopt
                                                                   : std::optional<std::string>(arguments.character)};
        preferences::Host host{app.playback, app.settings, app.controls, app.audio ? &*app.audio : nullptr,
                               app.gallery ? &app.gallery->library : nullptr, app.paused};
        overlay->custom(window->sdl(), renderer, [&](ImGuiContext& gui) {
            (void)app.menu.title_tools(gui, content.kind() == Content::Title, false);
            drawing.paint(content, gui);
            if (game_gui) {
                if (std::optional<campaign::Action> chosen = content.controls(gui, app.settings.circle_confirm, false))
                    app.playback.action = std::move(chosen);
                const std::string message = app.failure.value_or(std::string());
                const std::vector<campaign::panels::Line> readout =
                    campaign::panels::readout(app.playback, app.paused, message);
                content.inspect(gui, app.playback.run, app.menu.diagnostics, app.paused, message, readout, clean);
            }
            app.menu.cutscene_controls(gui, app.film());
            if (game_gui && app.death_hold() && !clean) app.playback.death_controls(gui, false);
            if (app.settings.show_performance && !clean) {
                bool open = true;
                performance.show(gui, open, app.menu.open(), false, false);
                if (!open) app.settings.show_performance = false;
            }
            action = app.menu.show(gui, services);
            if (std::optional<::morvek_pc::randomizer::menu::Event> event = app.menu.show_randomizer(gui, host))
                action.randomizer = std::move(event);
            if (app.settings.show_fps && !clean) fps_area(gui, app.fps);
            // 10. Shown even in a clean view: it waits for the player.
            question_area(gui, app.failure, app.quit_asked, app.controller().failure_to_title());
        });
    }
    timing.upload += elapsed_ms(app.clock() - gui_start);
    const Clock::time_point paint_start = app.clock();
    if (overlay) overlay->draw(renderer, target);
    if (screenshot) {
        const Result<std::filesystem::path> path =
            save_screenshot(renderer, configuration.width, configuration.height, configuration.format,
                            app.playback.run.sequence, content, drawing, overlay ? &*overlay : nullptr);
        app.menu.screenshot_result(path);
    }
    timing.paint += elapsed_ms(app.clock() - paint_start);
    const Clock::time_point present_start = app.clock();
    (void)::morvek_pc::host::surface::notify_before_present(configuration.present_mode, app.focused);
    surface->present();
    timing.present += elapsed_ms(app.clock() - present_start);
    (void)arguments;
    return action;
}

}  // namespace morvek_pc::morvek2::native::window
