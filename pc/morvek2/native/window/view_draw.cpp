// One frame of the native window's view: the content, the GUI over it, a
// requested screenshot and the present.
#include <imgui.h>

#include <utility>

#include "pc/morvek2/native/preferences_action.h"
#include "pc/morvek2/native/screenshot.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/pack/pack.h"
#include "pc/host/surface.h"

namespace morvek_pc::morvek2::native::window {

namespace {

using Clock = std::chrono::steady_clock;

// A negative span counts as 0 ms, so a phase total in Timing can't shrink; 1500 microseconds gives
// 1.5.
float elapsed_ms(Clock::duration d) {
    return d < Clock::duration::zero() ? 0.0f : float(std::chrono::duration<double, std::milli>(d).count());
}

}  // namespace

// Each phase adds its time to the matching field of timing and resets none, so the caller decides
// how many frames a total covers. The returned action keeps its default value unless the GUI
// callback assigns one.
Result<preferences::Action> View::draw(Application& app, const DrawArguments& arguments, Timing& timing) {
    preferences::Action action;
    // A surface whose window changed size is made again; this frame is
    // skipped.
    const Clock::time_point start = app.clock();
    // The early returns here and at the resize come before the screenshot flag is taken, so a
    // pending request waits for the next frame that is drawn.
    if (!surface || !window) return action;
    if (const auto missed = window->missed_resize({configuration.width, configuration.height})) {
        MORVEK_TRY(resize(missed->width, missed->height));
        return action;
    }
    Result<gpu::Texture> image = surface->acquire();
    if (!image.ok()) return morvek_assets::fail(image.error());
    timing.acquire += elapsed_ms(app.clock() - start);
    // Reading and clearing in one step makes one request give one screenshot. It happens after the
    // acquire for the same reason: a frame without an image must not use the request up.
    const bool screenshot = std::exchange(app.menu.screenshot, false);
    const gpu::TextureView target = image.value().create_view();
    const Clock::time_point drawing_start = app.clock();
    campaign::Content& content = app.playback.content;
    // The content has to reach the target first, because the overlay is drawn over the same view
    // further down.
    MORVEK_TRY(drawing.draw(target, content, renderer));
    timing.content += elapsed_ms(app.clock() - drawing_start);
    // 4, 5, 6 (the texture changes go up as the pass ends).
    const Clock::time_point gui_start = app.clock();
    if (overlay) {
        // Stands in when the gallery has no bodies. Being static, it is built once and outlives
        // the picker that is given it.
        static const visuals::pack::Pack no_bodies;
        // Declared outside the branch because services keeps a pointer to it, which must stay
        // valid through the overlay call below.
        std::optional<visuals::appearance::picker::State> picker;
        if (app.gallery && app.gallery->game)
            picker.emplace(std::nullopt, app.gallery->picker, app.gallery->bodies ? *app.gallery->bodies : no_bodies,
                           *app.gallery->game, &app.gallery->library);
        // A null pointer or an empty optional tells the GUI that the gallery, the picker or the
        // character is absent this frame.
        preferences::Services services{nullptr,      app.gallery ? &app.gallery->library : nullptr,
                                       app.settings, app.paused,
                                       app.controls, app.presets,
                                       renderer.sample_counts,
                                       arguments.lights,
                                       picker ? &*picker : nullptr,
                                       arguments.character.empty() ? std::nullopt
                                                                   : std::optional<std::string>(arguments.character)};
        preferences::Host reach{app.playback, app.settings, app.controls, app.audio ? &*app.audio : nullptr,
                                app.gallery ? &app.gallery->library : nullptr, app.paused};
        host::GuiPass pass{drawing, services, reach, performance};
        pass.gpu_timer = static_cast<bool>(renderer.timer);
        pass.fps = app.fps;
        pass.quit_asked = app.quit_asked;
        // The callback captures the locals by reference and writes the user's choice into action,
        // which is how it leaves this function.
        overlay->custom(window->sdl(), renderer,
                        [&](ImGuiContext& gui) { action = app.controller().gui(gui, pass).action; });
    }
    timing.upload += elapsed_ms(app.clock() - gui_start);
    const Clock::time_point paint_start = app.clock();
    if (overlay) overlay->draw(renderer, target);
    // The result is handed to the menu instead of being unwrapped, so a failed save is reported
    // there and the frame is still presented.
    if (screenshot) {
        const Result<std::filesystem::path> path =
            save_screenshot(renderer, configuration.width, configuration.height, configuration.format,
                            app.playback.run.sequence, content, drawing, overlay ? &*overlay : nullptr);
        app.menu.screenshot_result(path);
    }
    timing.paint += elapsed_ms(app.clock() - paint_start);
    window->set_title(host::window_title(kTitle, app.playback));
    const Clock::time_point present_start = app.clock();
    (void)::morvek_pc::host::surface::notify_before_present(configuration.present_mode, app.focused);
    // Must follow all drawing into the acquired image.
    surface->present();
    timing.present += elapsed_ms(app.clock() - present_start);
    (void)arguments;
    return action;
}

}  // namespace morvek_pc::morvek2::native::window
