/*
 * Carries a choice from the setup window to the session in a fixed order: the run starts or ends,
 * the game is reinstalled, then pause and view are synced. A failed step skips the rest.
 */
#include "pc/randomizer/mode.h"

#include <utility>
#include <variant>

namespace morvek_pc::randomizer::mode {

using morvek_assets::Status;

namespace {

constexpr const char* kFinishModeFirst = "Finish the demo or benchmark first";

}  // namespace

void Controller::toggle(Session& session) {
    if (session.blocked()) return;
    editor.open = !editor.open;
    if (editor.open) session.opened();
    session.release_pointer();
    session.flush_recording();
    session.sync_pause();
    session.update_view();
}

void Controller::act(Session& session, const menu::Event& event) {
    // Reopens the window so the notice is seen, even when started() has already closed it and
    // reinstall() then fails.
    const auto refuse = [&](std::string text) {
        editor.notice = std::move(text);
        editor.open = true;
        session.sync_pause();
    };
    if (session.blocked()) return refuse(kFinishModeFirst);
    if (const auto* start = std::get_if<menu::Event::Start>(&event.change)) {
        if (const Status started = session.start_run(start->run); !started.ok()) return refuse(started.error());
        // Comes after the session accepts the run, so a refused one is not saved as current.
        editor.started(start->run);
    } else {
        if (const Status ended = session.end_run(); !ended.ok()) return refuse(ended.error());
        editor.open = false;
    }
    if (const Status reinstalled = session.reinstall(); !reinstalled.ok()) return refuse(reinstalled.error());
    session.sync_pause();
    session.update_view();
}

}  // namespace morvek_pc::randomizer::mode
