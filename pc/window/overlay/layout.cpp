/*
 * Lays out one frame of GUI in a fixed order and collects what the user asked for in `outcome`.
 * `run` offers the frame to the level studio first, and an open studio ends the pass there;
 * otherwise the mission editor, front end, text, charts, demo, settings, tools, launcher and touch
 * controls follow. The order matters for data as well as for drawing: the settings overlay assigns
 * `outcome.edits` as a whole, so steps that append edits come after it. Labels and the notice come
 * last, because they depend on whether the settings window and the rewind panel are up.
 */
#include "pc/window/overlay/layout.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/controls/controls.h"
#include "pc/debug/debug.h"
#include "pc/debug/overlay.h"
#include "pc/demo/overlay.h"
#include "pc/fonts/paint.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/screen.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui.h"
#include "pc/morvek2/menu.h"
#include "pc/performance/performance.h"
#include "pc/randomizer/menu.h"
#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/overlay/rewind.h"
#include "pc/settings/settings.h"
#include "pc/startup/dialogs.h"
#include "pc/touch/overlay.h"
#include "pc/trial/editor.h"
#include "pc/trial/status.h"
#include "pc/ui/theme.h"
#include "pc/window/host.h"

namespace morvek_pc::window::overlay::layout {

namespace {

using settings::overlay::Edit;

// The fallback is static, so the returned reference stays valid after the call even when the
// record carries no settings.
const settings::Settings& current_settings(const Record& record) {
    static const settings::Settings defaults;
    return record.settings ? *record.settings : defaults;
}

// Each level may be absent, so the checks go from the group to the editor to its flag; a missing
// one counts as closed.
bool randomizer_open(const Extras& extras) {
    return extras.randomizer && extras.randomizer->editor && extras.randomizer->editor->open;
}

// The tile-mission editor fills the screen; the tools strip would cover its
// tabs and take their clicks.
bool trial_editor_open(const Extras& extras) {
    return extras.trial && extras.trial->editor && extras.trial->editor->open;
}

// Step 1, the level-studio workspace: true when it is open, which ends the
// layout; closed, the playtest bar over a studio playtest.
bool studio(ImGuiContext& context, const Frame& frame, Extras& extras, Outcome& outcome) {
    // With no editor the function leaves `outcome.studio_command` alone and lets the rest of the
    // layout run.
    if (!extras.studio || !extras.studio->editor) return false;
    level_editor::Editor& editor = *extras.studio->editor;
    // `show` needs the disc's assets. Without them nothing is drawn, yet an active editor still
    // ends the layout, so no other window appears beneath a studio that is waiting for its disc.
    const bool shown = extras.studio->disc ? editor.show(context, *extras.studio->disc) : editor.active;
    if (shown) {
        // Taking the command also clears it in the editor, so one request is reported in one frame
        // and not repeated in the next.
        outcome.studio_command = std::exchange(editor.command, std::nullopt);
        // Returning true makes `run` stop before its own demo step, so the demo overlay has to be
        // laid out here or it would vanish while the studio is open.
        if (extras.demo)
            outcome.demo_action = demo::overlay::show(context, *extras.demo, current_settings(frame.record),
                                                      frame.record.debug, frame.record.paused);
        return true;
    }
    // Starts from no request; the bar is handed the same optional and can fill it.
    outcome.studio_command.reset();
    if (editor.testing && !frame.settings_window.open && !frame.hide_text)
        level_editor::ui::playtest_bar(context, editor, outcome.studio_command);
    return false;
}

// The running tile mission's status area at the top centre.
void trial_status(ImGuiContext& context, const trial::Editor& editor, const morvek_core::game::Game& game) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5 centres the window on the point given: on a 1280 wide display x is 640, and
    // a 300 wide area spans 490 to 790 however its automatic size changes.
    ImGui::SetNextWindowPos(ImVec2(screen.x / 2, kTrialStatusTop), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    const auto& fill = trial::kStatusFill;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(trial::kStatusMargin, trial::kStatusMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(fill[0], fill[1], fill[2], fill[3]));
    // `NoInputs` lets clicks pass through to what lies below, and the focus and navigation flags
    // keep the area from taking the keyboard when it appears.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoInputs;
    // Dereferences both the trial and its setup without a check; the caller tests them first.
    if (ImGui::Begin(kTrialStatus, nullptr, flags))
        trial::status(context, game.assets.trial_setup->mission, editor.preview, *game.trial, true);
    // ImGui wants `End` after `Begin` whatever `Begin` returned, so it stands outside the
    // condition. The pops below must match the one colour and three style variables pushed above.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// Step 2, the tile-mission editor: open, its window and shortcuts; closed,
// the running mission's status area.
void trial(ImGuiContext& context, Extras& extras, Outcome& outcome) {
    if (!extras.trial || !extras.trial->editor) return;
    trial::Editor& editor = *extras.trial->editor;
    if (editor.open) {
        std::optional<trial::Action> asked;
        // Without the disc the editor is not drawn, but an action already pending in it is still
        // taken and cleared, so it is neither lost nor sent twice.
        if (extras.trial->disc)
            asked = editor.show(context, *extras.trial->disc, startup::native_dialogs());
        else
            asked = std::exchange(editor.action, std::nullopt);
        // The action travels as a plain byte because the outcome's header only forward-declares
        // the trial editor and does not know the `Action` type.
        outcome.trial_action = asked ? std::optional<uint8_t>(uint8_t(*asked)) : std::nullopt;
        return;
    }
    outcome.trial_action.reset();
    // A level-studio playtest runs a tile mission too, but shows its own bar
    // in the same place instead.
    if (extras.studio && extras.studio->editor && extras.studio->editor->testing) return;
    const morvek_core::game::Game* game = extras.trial->game;
    if (game && game->trial && game->assets.trial_setup) trial_status(context, editor, *game);
}

// Over a front-end page whose picture reaches the strip's corner (1280 x
// 720, 1024 x 768: the shop's first stock slot, the title's artwork) the
// strip folds into one button in the corner below the picture, beside the
// page's own lines; a click unfolds the panel above it.
bool tools_folded(const Extras& extras, bool compact) {
    // The strip can only collide with a front-end picture, so without a front end and its host it
    // stays unfolded.
    if (!extras.frontend || !extras.frontend->frontend || !extras.frontend->host) return false;
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    const frontend::screen::Rect whole{view.Pos.x, view.Pos.y, view.Pos.x + view.Size.x, view.Pos.y + view.Size.y};
    const frontend::screen::Placement placement =
        frontend::screen::place(whole, extras.frontend->frontend->page.tag, compact);
    // The right edge the unfolded strip would reach. If the sum came to 190, a picture starting at
    // 160 would fold the strip, while one starting at exactly 190 would not.
    const float right = kToolsOffset + ImGui::GetStyle().WindowPadding.x + ui::theme::kToolWidth +
                        2 * ui::theme::kPanelMargin;
    return right > placement.picture.left;
}

// Draws the tool buttons directly, or behind one button and a popup when `folded`. Requests go
// into three different fields of `outcome`, so a caller must not reset those fields afterwards.
void tools_strip(ImGuiContext& context, const Extras& extras, Outcome& outcome, bool folded) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The pivot (0, 1) pins the window's bottom left corner: on a 720 high display it sits at y
    // 706 and the window grows upwards, not off the screen.
    if (folded)
        ImGui::SetNextWindowPos(ImVec2(kToolsOffset, screen.y - kToolsOffset), ImGuiCond_Always, ImVec2(0, 1));
    else
        ImGui::SetNextWindowPos(ImVec2(kToolsOffset, kToolsOffset), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    // Shared by the open strip and the popup. It returns whether a tool was clicked, which only
    // the popup needs, to close itself.
    const auto panel = [&] {
        bool clicked = false;
        ui::theme::tools(context, [&] {
            if (ui::theme::tool(context, kRandomizerTool, "F7")) {
                outcome.edits.push_back(Edit{Edit::ToggleRandomizer{}});
                clicked = true;
            }
            if (ui::theme::tool(context, kStudioTool, "Shift+F10")) {
                outcome.studio_command = level_editor::Command{level_editor::Command::Open{}};
                clicked = true;
            }
            // The button is left out while the launcher is open, since `extras.launcher` is
            // present just then.
            if (!extras.launcher && ui::theme::tool(context, kLauncherTool, "F6")) {
                outcome.menu_action =
                    ::morvek_pc::morvek2::menu::Action{::morvek_pc::morvek2::menu::Action::OpenLauncher{}};
                clicked = true;
            }
        });
        return clicked;
    };
    if (ImGui::Begin(kToolsStrip, nullptr, flags)) {
        if (!folded) {
            panel();
        } else {
            if (ImGui::Button(kToolsButton)) ImGui::OpenPopup(kToolsPopup);
            // `GetItemRectMin` refers to the last item submitted, so it must be read directly
            // after the button. With the pivot (0, 1) the popup's bottom left corner lands on the
            // button's top left, and the panel opens upwards over the button's place.
            const ImVec2 button = ImGui::GetItemRectMin();
            ImGui::SetNextWindowPos(button, ImGuiCond_Always, ImVec2(0, 1));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
            ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
            // `EndPopup` belongs only to a `BeginPopup` that returned true, whereas the styles
            // were pushed before the test and are popped in both cases.
            if (ImGui::BeginPopup(kToolsPopup, ImGuiWindowFlags_NoMove)) {
                if (panel()) ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
            ImGui::PopStyleColor();
            ImGui::PopStyleVar(2);
        }
    }
    ImGui::End();
}

// Where the settings window stands this frame, if it is drawn: an earlier
// notice's label and the prompt lines keep clear of it.
std::optional<debug::overlay::Area> settings_area() {
    // The lookup gives null for a window that was never created, and `Active` rules out one that
    // exists but was not submitted this frame. Call this after the settings overlay has run, or
    // the answer describes an earlier state.
    const ImGuiWindow* window = ImGui::FindWindowByName(settings::overlay::kWindowTitle);
    if (!window || !window->Active) return std::nullopt;
    return debug::overlay::Area{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                                window->Pos.y + window->Size.y};
}

}  // namespace

// The caller's ImGui context is saved on entry and put back on both ways out; a new early return
// must restore it too.
void run(ImGuiContext& context, const Frame& frame, Extras& extras, Outcome& outcome) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const settings::Settings& settings = current_settings(frame.record);
    settings::menu::Menu& settings_window = frame.settings_window;
    const bool exporting = extras.export_time.has_value();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;

    if (studio(context, frame, extras, outcome)) {
        ImGui::SetCurrentContext(before);
        return;
    }
    trial(context, extras, outcome);
    if (extras.frontend && extras.frontend->frontend && extras.frontend->host) {
        // The front end still draws when something lies over it, but gets no input while the
        // settings window or randomizer is open or a demo plays.
        const bool input = !settings_window.open && !extras.demo && !randomizer_open(extras);
        outcome.frontend_action =
            extras.frontend->frontend->show(context, *extras.frontend->host, input, exporting, settings);
    }
    if (!frame.hide_text) fonts::paint(context, fonts::Rect{0, 0, screen.x, screen.y}, extras.text);
    // The charts window works on this local copy, as the settings are read-only here. A difference
    // from the earlier value becomes an edit further down, so the setting changes through the same
    // list as other edits.
    bool performance_open = settings.show_performance;
    const bool performance_before = performance_open;
    const bool photo = frame.record.debug && frame.record.debug->photo_mode;
    // Photo mode hides the charts without touching `performance_open`, so the setting survives and
    // no edit is made.
    if (settings.show_performance && !photo && extras.performance)
        extras.performance->show(context, performance_open, settings_window.open, frame.gpu_timing, false);
    if (extras.demo)
        outcome.demo_action =
            demo::overlay::show(context, *extras.demo, settings, frame.record.debug, frame.record.paused);
    static const debug::Debug no_tools = debug::Debug::defaults();
    // This assignment replaces the whole list, so an edit pushed before it would be lost. The
    // presets, the tools strip and the charts' close button append theirs afterwards.
    outcome.edits = settings::overlay::show(
        context, settings_window, frame.samples, frame.record.scene_lights, settings,
        frame.record.debug ? *frame.record.debug : no_tools, settings::runtime::Runtime::Main, frame.record.paused,
        extras.presets ? &extras.presets->library : nullptr, extras.settings_extra, frame.preparing);
    if (settings_window.open && extras.presets)
        if (auto chosen = extras.presets->show(context, settings))
            outcome.edits.push_back(Edit{Edit::VisualPreset{std::move(*chosen)}});
    if (extras.benchmarks && extras.benchmarks->show(context)) outcome.benchmark_cancelled = true;
    if (settings_window.open && extras.controls && extras.controls->editor.open)
        extras.controls->show_bindings(context);
    if (extras.randomizer) {
        Extras::Randomizer& group = *extras.randomizer;
        const bool morvek2_window = extras.morvek2_menu && extras.morvek2_menu->connecting;
        // The strip gives way to windows that need its space or its clicks. It is independent of
        // the editor below, which is called even when the strip is not shown.
        if (group.tools && !settings_window.open && !randomizer_open(extras) && !morvek2_window &&
            !trial_editor_open(extras))
            tools_strip(context, extras, outcome, tools_folded(extras, exporting));
        if (group.editor) {
            std::optional<randomizer::menu::Active> active;
            // A run is passed on only together with its plan; either one alone counts as no active
            // run.
            if (group.run && group.plan) active = randomizer::menu::Active{group.run, group.plan};
            // Persistence is switched off while a demo plays, whatever the group asks for.
            outcome.randomizer_event = group.editor->show(context, group.catalog ? &*group.catalog : nullptr, active,
                                                          group.persist && !extras.demo);
        }
    }
    if (extras.morvek2_menu) {
        ::morvek_pc::morvek2::menu::Menu& menu = *extras.morvek2_menu;
        if (!settings_window.open && !menu.connecting && !randomizer_open(extras) && extras.launcher) {
            if (auto action = menu.show_launcher(context, *extras.launcher)) outcome.menu_action = std::move(action);
        }
        // Comes after the launcher, so if both return an action in one frame this one replaces the
        // launcher's.
        if (auto action = menu.show(context)) outcome.menu_action = std::move(action);
    }
    if (extras.touch && extras.touch->overlay) {
        touch::Overlay& controls = *extras.touch->overlay;
        // Positions are computed from the current display size before painting, so a resized
        // window is followed in the same frame.
        controls.layout(touch::Rect{{0, 0}, {screen.x, screen.y}}, settings.touch, extras.touch->mode,
                        extras.touch->hide, extras.touch->camera);
        controls.paint(context, settings.touch);
    }
    // The window's close button switches the setting off.
    if (performance_open != performance_before)
        outcome.edits.push_back(Edit{Edit::Apply{settings::menu::Item::Kind::PerformanceCharts, 1}});
    // The notice over everything, unless the settings window shows it
    // or the scene's labels already carry it (a state notice is also the
    // debug overlay's screen line). The rewind panel would cover the
    // label, and the notice over it its buttons: it rises above the panel.
    const std::optional<float> panel = settings::overlay::rewind::panel_top(context);
    // The test for an empty notice keeps labels with empty text from matching when there is no
    // notice at all.
    const auto is_notice = [&](const debug::overlay::Label& l) { return !extras.notice.empty() && l.text == extras.notice; };
    const bool labelled = std::any_of(extras.labels.begin(), extras.labels.end(), is_notice);
    if (!frame.hide_text) {
        std::vector<debug::overlay::Label> labels(extras.labels.begin(), extras.labels.end());
        // Works on a copy, so `extras.labels` and the `labelled` result taken from it stay as they
        // were.
        if (settings_window.open || panel) std::erase_if(labels, is_notice);
        debug::overlay::paint_labels(context, labels, settings_window.open ? settings_area() : std::nullopt);
    }
    // With the rewind panel up the notice is drawn here even if a label has the same text, because
    // that label was erased above. An export or an open settings window suppresses it.
    if (!exporting && !settings_window.open && (!labelled || panel)) ui::theme::notice(context, extras.notice, panel);
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::window::overlay::layout
