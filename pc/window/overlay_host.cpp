// The main window's GUI frame over the host's GUI host: the keyboard filter
// and the in-game layout.
#include "pc/controls/controls.h"
#include "pc/level_editor/editor.h"
#include "pc/randomizer/menu.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/menu.h"
#include "pc/trial/editor.h"
#include "pc/window/overlay.h"
#include "pc/window/overlay/layout.h"

namespace morvek_pc::window::overlay {

namespace {

// A settings-window prompt that takes the keyboard: one of its modal
// dialogs (the campaign saves too), or a value being typed.
bool settings_prompt(const settings::menu::Menu& menu) {
    return menu.picker_open || menu.touch_open || menu.editing.has_value() || menu.campaign_saves.visible;
}

}  // namespace

bool keys_reach_gui(bool text_field, const settings::menu::Menu& settings_window, const Extras& extras) {
    if (text_field || settings_prompt(settings_window)) return true;
    if (extras.trial && extras.trial->editor && extras.trial->editor->open) return true;
    if (extras.studio && extras.studio->editor && extras.studio->editor->active) return true;
    if (extras.controls && extras.controls->editor.open) return true;
    if (extras.randomizer && extras.randomizer->editor && extras.randomizer->editor->open) return true;
    return false;
}

Outcome update(Overlay& overlay, SDL_Window* window, renderer::Renderer& renderer,
               settings::menu::Menu& settings_window, const Record& record, Extras extras, const Layout& layout) {
    const bool trial_open = extras.trial && extras.trial->editor && extras.trial->editor->open;
    overlay.hide_text = extras.frontend.has_value() || extras.launcher.has_value() || trial_open;
    // The wishes of the last frame decide.
    Feed feed;
    feed.filtered = !keys_reach_gui(overlay.editing(), settings_window, extras);
    feed.export_time = extras.export_time;
    // The randomizer's pages are widgets, not rows a cursor walks.
    feed.keyboard_navigation = extras.randomizer && extras.randomizer->editor && extras.randomizer->editor->open;
    Outcome outcome;
    overlay.frame(window, renderer, feed, [&](ImGuiContext& gui) {
        const Frame frame{overlay.hide_text, settings_window, record, renderer.timer.has_value(), renderer.sample_counts,
                          renderer.configuring()};
        if (layout)
            layout(gui, frame, extras, outcome);
        else
            layout::run(gui, frame, extras, outcome);
    });
    return outcome;
}

}  // namespace morvek_pc::window::overlay
