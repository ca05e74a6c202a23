// The front end's events carried out on the application.
#include "pc/window/application.h"

namespace morvek_pc::window {

void Application::frontend_events() {
    if (!frontend) return;
    const std::vector<frontend::Event> events = std::exchange(frontend->events, {});
    for (const frontend::Event& event : events) {
        if (std::holds_alternative<frontend::Event::QuickLauncher>(event.value)) {
            if (recording) {
                flush_recording();
                recording.reset();
            }
            campaign.use_launcher = true;
            campaign.screen = campaign::screen::Launcher{};
            campaign.cursor = campaign.saved ? campaign::kContinueRow : campaign::kStartRow;
            paused = false;
            sync_pause();
            update_view();
        }
        // The other events come with the front-end glue.
    }
}

void Application::start_ending() {}

std::optional<std::string> Application::select_campaign(uint64_t) {
    return std::string("Campaign saves are not available in this build");
}

}  // namespace morvek_pc::window
