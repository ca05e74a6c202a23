// The frame's steps both windows of the second game share: the pad's own
// buttons, the rewind play-back, the drawing brought to the content and
// updated, and the GUI pass with its frame rate and question areas.
#include <imgui.h>

#include <cmath>
#include <utility>
#include <vector>

#include "assets/format.h"
#include "assets/texture/vram.h"
#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/host/controller.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/performance/performance.h"
#include "pc/renderer/renderer.h"
#include "pc/startup/dialogs.h"
#include "pc/visuals/models/options.h"

namespace morvek_pc::morvek2::native::host {

namespace {

constexpr float kFpsMargin = 12.0f;
// The controls' newly pressed pad bits carry the console's two bytes
// exchanged.
constexpr uint16_t kPolledCircle = 0x0020, kPolledCross = 0x0040, kPolledStart = 0x0800;

}  // namespace

std::string fps_label(float fps) { return morvek_assets::format("{} FPS", std::lround(fps)); }

// Draws in the given context and then puts the previously current one back, so a caller working in
// another ImGui context is not disturbed.
void fps_area(ImGuiContext& context, float fps) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (1, 0) pins the window's top right corner, so a longer label grows to the left.
    // With a work area 1280 wide at the origin the corner lies at (1268, 12).
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - kFpsMargin,
                                   viewport->WorkPos.y + kFpsMargin),
                            ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(kFpsWindow, nullptr, kFlags)) ImGui::TextUnformatted(fps_label(fps).c_str());
    // ImGui wants End after every Begin, even when Begin returned false, so it stays outside the
    // condition.
    ImGui::End();
    ImGui::SetCurrentContext(previous);
}

void question_area(ImGuiContext& context, const std::optional<std::string>& failure, bool quit_asked,
                   std::string_view way) {
    // With nothing to ask, the current context is never touched.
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
        // A failure wins over the quit question: when both are set, only the failure and its way
        // out are shown.
        if (failure) {
            ImGui::TextUnformatted(kFailureTitle.data(), kFailureTitle.data() + kFailureTitle.size());
            ImGui::TextUnformatted(failure->c_str());
            // A string_view need not end in a zero byte, so the end pointer is passed along with
            // the start.
            ImGui::TextUnformatted(way.data(), way.data() + way.size());
        } else {
            ImGui::TextUnformatted(kQuitQuestion.data(), kQuitQuestion.data() + kQuitQuestion.size());
        }
    }
    ImGui::End();
    ImGui::SetCurrentContext(previous);
}

bool Controller::menu_busy() const { return p_.menu.open() || p_.menu.modal_open() || p_.menu.benchmarking(); }

// The disconnect is handled before the focus and menu test, so a lost pad pauses even an unfocused
// window. It only ever sets the pause; reconnecting does not lift it here.
void Controller::pad(const ::morvek_pc::controls::Polled& polled, bool focused) {
    if (polled.disconnected) {
        p_.paused = true;
        window_.pause_changed();
    }
    if (!focused || menu_busy()) return;
    const uint16_t confirm = p_.settings.circle_confirm ? kPolledCircle : kPolledCross;
    // While a hold is pending, Start continues instead of toggling the pause. With circle_confirm
    // off the accepted bits are 0x0040 | 0x0800 = 0x0840, so Circle alone does nothing.
    if (p_.playback.hold.pending) {
        if ((polled.pressed & (confirm | kPolledStart)) != 0) p_.playback.action = campaign::action::Continue{};
    } else if ((polled.pressed & kPolledStart) != 0 && p_.playback.content.kind() == Content::Gameplay) {
        p_.paused = !p_.paused;
        window_.pause_changed();
    }
}

void Controller::play_rewind(std::chrono::nanoseconds elapsed, bool focused) {
    if (!p_.rewind.playing) return;
    // Lost focus and an open menu hold the play-back only if their settings say so; otherwise it
    // runs on behind them.
    if (!focused && p_.settings.pause_on_defocus) return;
    if (p_.settings.pause_in_menu && p_.menu.open()) return;
    renderer::Renderer* renderer = window_.view_renderer();
    presentation::ContentDrawing* slot = window_.drawing_slot();
    // Returning before advance leaves the play-back where it is, and this call's elapsed time is
    // not made up later.
    if (!renderer || !slot) return;
    rewind::Context context{p_.playback, *slot, p_.settings, p_.menu, startup::native_dialogs(), renderer,
                            &window_.file_jobs()};
    const savestate::Outcome<bool> moved = p_.rewind.advance(elapsed, context);
    // A failure hands on its message and a true value reports success with an empty optional.
    // False reports nothing, so rewind_result is not called on such frames.
    if (!moved.ok())
        rewind_result(moved.failure());
    else if (moved.value())
        rewind_result(std::optional<std::string>{});
}

// Returns true when the renderer was configured or the drawing replaced, and false when both
// already match the content and settings.
Result<bool> Controller::build_drawing(presentation::ContentDrawing& drawing, Built& built,
                                       const settings::Graphics& graphics, bool bodies_changed,
                                       renderer::Renderer& renderer) {
    // Taking the flag also clears it, so one change made in the menu causes one rebuild and not
    // one per frame.
    const bool placed = std::exchange(p_.menu.changed, false);
    const bool same_content = built.generation == p_.playback.generation;
    const bool changed = bodies_changed || placed;
    if (same_content && !changed && built.graphics == graphics) return false;
    renderer.configure(graphics);
    // Has to be compared before built.graphics is overwritten below; afterwards both sides would
    // be equal and a changed model option would go unnoticed.
    const bool same_models = visuals::models::options::Options::from(built.graphics) ==
                             visuals::models::options::Options::from(graphics);
    built.generation = p_.playback.generation;
    built.graphics = graphics;
    // A graphics change that leaves the model options equal ends with the renderer's
    // configuration, and the drawing is kept.
    if (!same_content || changed || !same_models) {
        Status replaced =
            drawing.replace(p_.playback.content, morvek_assets::texture::Vram{}, graphics, renderer, same_content);
        // A drawing that could not be rebuilt is built again next frame.
        if (!replaced.ok()) {
            // An empty generation equals no real one, so same_content is false on the next call.
            // That forces the rebuild even though the menu's flag was already taken and the
            // graphics are already recorded.
            built.generation.reset();
            return morvek_assets::fail(replaced.error());
        }
    }
    window_.restart_clock();
    return true;
}

// The order matters: the blend is set first because the camera reads it, and the rewind records
// only after the drawing was updated without error.
Status Controller::update_drawing(presentation::ContentDrawing& drawing, const Ticked& ticked,
                                  renderer::Renderer& renderer) {
    transport::Campaign steppable{p_.playback, ticked.graphics};
    // A drawing without a blend gives null and the camera then gets 1. The same 1 is stored when
    // interpolation is switched off.
    if (float* blend = drawing.blend())
        *blend = ticked.graphics.interpolation ? p_.transport.interpolation(steppable, ticked.word) : 1.0f;
    p_.menu.tools.update_camera(p_.playback.content, drawing, p_.settings, drawing.blend() ? *drawing.blend() : 1.0f,
                                &renderer);
    MORVEK_TRY(drawing.update(p_.playback.content, renderer, p_.menu.tools, p_.settings));
    // A message from the recording becomes a menu notice and does not fail the frame.
    if (std::optional<std::string> message = p_.rewind.record(p_.playback, drawing, p_.settings, p_.menu))
        p_.menu.notice(*message);
    p_.rewind.sync(p_.menu);
    return {};
}

Gui Controller::gui(ImGuiContext& context, GuiPass& pass) {
    Gui out;
    campaign::Content& content = p_.playback.content;
    const bool clean = p_.menu.tools.clean();
    // Read once, before the menu is drawn: a menu that opens during this pass hides the game's
    // controls from the next pass on.
    const bool game_gui = !menu_busy();
    const settings::Graphics graphics = frame_graphics(p_.settings);
    const transport::Campaign steppable{p_.playback, graphics};
    const bool film = is_film(content.kind()) || steppable.cinematic();
    out.open_studio = p_.menu.title_tools(context, content.kind() == Content::Title, pass.title_studio);
    pass.drawing.paint(content, context);
    if (game_gui) {
        // A failure's panel stands alone: the content's buttons would lie
        // under it and queue an action for the screen Enter leads to.
        if (!p_.failure)
            if (std::optional<campaign::Action> chosen = content.controls(context, p_.settings.circle_confirm, false))
                p_.playback.action = std::move(chosen);
        // Without a failure the message is empty; the readout and the inspection get the same
        // text.
        const std::string message = p_.failure.value_or(std::string());
        const std::vector<campaign::panels::Line> readout = campaign::panels::readout(p_.playback, p_.paused, message);
        content.inspect(context, p_.playback.run, p_.menu.diagnostics, p_.paused, message, readout, clean);
    }
    p_.menu.cutscene_controls(context, film);
    if (game_gui && p_.playback.hold.pending && !clean) p_.playback.death_controls(context, false);
    if (p_.settings.show_performance && !clean) {
        // The panel can clear this flag, and the result is written back to the setting so that it
        // stays closed on later frames.
        bool open = true;
        pass.performance.show(context, open, p_.menu.open(), pass.gpu_timer, false);
        if (!open) p_.settings.show_performance = false;
    }
    // This assigns the whole action, so it has to run before the randomizer's event is put into
    // it; the other way round the event would be overwritten.
    out.action = p_.menu.show(context, pass.services);
    if (std::optional<::morvek_pc::randomizer::menu::Event> event = p_.menu.show_randomizer(context, pass.host))
        out.action.randomizer = std::move(event);
    if (p_.settings.show_fps && !clean) fps_area(context, pass.fps);
    // Shown even in a clean view: it waits for the player.
    question_area(context, p_.failure, pass.quit_asked, failure_to_title() ? kFailureToTitle : pass.failure_leave);
    return out;
}

}  // namespace morvek_pc::morvek2::native::host
