// Switching to another campaign save slot: everything of the new campaign
// is built before anything of the running one is replaced.
#include "pc/window/application.h"

namespace morvek_pc::window {

// Each check returns its own error text at once. Up to the activation below, a refusal leaves the
// running campaign, its front end and its debug tools in place.
Status play::Controller::select_campaign(uint64_t slot) {
    if (app_.studio.open()) return fail("Return from Level Studio before switching campaigns");
    if (app_.showcase.player || app_.benchmarks.running()) return fail("Finish the demo or benchmark before switching campaigns");
    // The running campaign's checkpoint is stored first; a failed write
    // keeps it pending and the campaign running rather than losing it with
    // the switch.
    if (!campaign.randomized && !campaign.game.trial && campaign.pending && app_.settings.frontend.auto_save) {
        if (const Status written = app_.storage.write(*campaign.pending); !written.ok()) return fail(written.error());
        // The written checkpoint becomes the saved one. The reset that follows is needed because a
        // moved-from optional still holds a value, so pending would go on testing true.
        campaign.saved = std::move(campaign.pending);
        campaign.pending.reset();
    }
    auto& saves = app_.menu.campaign_saves;
    if (!saves.catalog) return fail("Campaign catalog unavailable");
    Result<std::filesystem::path> file = saves.catalog->path(slot);
    if (!file.ok()) return fail(file.error());
    const storage::Storage slot_storage{std::move(file).value()};
    Result<std::optional<morvek_core::progress::save::Save>> record = slot_storage.load();
    if (!record.ok()) return fail(record.error());
    // The new campaign takes over the running one's options; the record may be an empty optional,
    // which resume receives as it is.
    Result<campaign::Campaign> made = campaign::Campaign::resume(campaign.options, app_.assets, std::move(record).value());
    if (!made.ok()) return fail(made.error());
    campaign::Campaign next = std::move(made).value();
    // These fields are set before the front end is created, because it is given this campaign.
    next.ending_available = true;
    next.use_launcher = false;
    next.screen = campaign::screen::Frontend{};
    Result<frontend::Frontend> title = frontend::Frontend::create(app_.assets, app_.disc_path, next, app_.settings.frontend);
    if (!title.ok()) return fail(title.error());
    frontend::Frontend next_frontend = std::move(title).value();
    if (const Status entered = next_frontend.enter_title(app_.assets); !entered.ok()) return fail(entered.error());
    Result<debug::Debug> tools = debug::Debug::create(next.game);
    if (!tools.ok()) return fail(tools.error());
    // The last step that can refuse. It follows all the building, so a slot that fails to load
    // never becomes the active one, and nothing below returns an error.
    if (const Status activated = saves.activate(slot); !activated.ok()) return fail(activated.error());
    // The recording and the rewind history belong to the old campaign, so both end before it is
    // replaced.
    app_.recording.finish();
    app_.rewind.clear(app_.rewind_session);
    campaign = std::move(next);
    app_.storage = slot_storage;
    app_.debug = std::move(tools).value();
    app_.frontend = std::move(next_frontend);
    app_.tiles.editor.open = false;
    app_.tiles.parked.reset();
    app_.randomizer.editor.open = false;
    app_.launcher.menu.connecting = false;
    app_.menu.open = false;
    app_.release_pointer();
    app_.controls.clear();
    app_.controls.clear();
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.sync_pause();
    app_.update_view();
    return {};
}

}  // namespace morvek_pc::window
