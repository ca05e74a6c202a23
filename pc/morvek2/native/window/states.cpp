// Save states and rewind in the native window, in their smallest form
// until the slots and the rewind rows come: each request says so.
#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

void Application::state_action(bool save) {
    menu.state_result(save, morvek_assets::fail("Save states are not available in this build"));
    last_frame = clock();
}

void Application::rewind_action(const rewind::Action&) {
    rewind_result(savestate::Failure{"Rewind is not available in this build", false});
}

void Application::rewind_result(const savestate::Outcome<std::optional<std::string>>& result) {
    if (!result.ok()) {
        if (result.failure().rebuild && view) view->generation = playback.generation - 1;
        menu.notice(result.error());
        return;
    }
    if (result.value()) menu.notice(*result.value());
}

}  // namespace morvek_pc::morvek2::native::window
