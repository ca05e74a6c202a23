// Switching to another campaign save slot: everything of the new campaign
// is built before anything of the running one is replaced.
#include "pc/window/application.h"

namespace morvek_pc::window {

// Each refusal is returned to the caller as a failed Status, not shown here as a notice. On
// success the player lands on the new slot's title page, unpaused, with the options of the
// campaign just left passed on to the new one.
Status Application::select_campaign(uint64_t slot) {
    if (studio.open()) return fail("Return from Level Studio before switching campaigns");
    if (showcase.player || benchmarks.running()) return fail("Finish the demo or benchmark before switching campaigns");
    // 1. The running campaign's checkpoint is stored first; a failed write
    // keeps it pending and the campaign running rather than losing it with
    // the switch.
    if (!campaign.randomized && !campaign.game.trial && campaign.pending && settings.frontend.auto_save) {
        if (const Status written = storage.write(*campaign.pending); !written.ok()) return fail(written.error());
        // Moving from an optional leaves it engaged with an emptied record, so the reset is what
        // makes later checks of pending see nothing to write.
        campaign.saved = std::move(campaign.pending);
        campaign.pending.reset();
    }
    auto& saves = menu.campaign_saves;
    if (!saves.catalog) return fail("Campaign catalog unavailable");
    Result<std::filesystem::path> file = saves.catalog->path(slot);
    if (!file.ok()) return fail(file.error());
    const storage::Storage slot_storage{std::move(file).value()};
    Result<std::optional<morvek_core::progress::save::Save>> record = slot_storage.load();
    if (!record.ok()) return fail(record.error());
    // A copy, because the record itself is moved into create below and its progress and seed are
    // still needed after that.
    const std::optional<morvek_core::progress::save::Save> saved = record.value();
    Result<campaign::Campaign> made = campaign::Campaign::create(campaign.options, assets, std::move(record).value());
    if (!made.ok()) return fail(made.error());
    campaign::Campaign next = std::move(made).value();
    // A slot without a record skips this and keeps the progress and seed that create gave it.
    if (saved) {
        next.progress = saved->progress;
        next.starting_seed = saved->rng;
    }
    next.ending_available = true;
    next.use_launcher = false;
    next.screen = campaign::screen::Frontend{};
    Result<frontend::Frontend> title = frontend::Frontend::create(assets, disc_path, next, settings.frontend);
    if (!title.ok()) return fail(title.error());
    frontend::Frontend next_frontend = std::move(title).value();
    if (const Status entered = next_frontend.enter_title(assets); !entered.ok()) return fail(entered.error());
    Result<debug::Debug> tools = debug::Debug::create(next.game);
    if (!tools.ok()) return fail(tools.error());
    // The last step that can refuse the switch. Everything built so far is local, so an earlier
    // return just drops it.
    if (const Status activated = saves.activate(slot); !activated.ok()) return fail(activated.error());
    recording.finish();
    // Playback finds its entries by game tick, so the old campaign's history would otherwise
    // answer for ticks of the new one.
    rewind.clear(rewind_session);
    campaign = std::move(next);
    // Changes together with the campaign: the front end's Save event writes through this member,
    // and would otherwise put the new progress into the old slot.
    storage = slot_storage;
    debug = std::move(tools).value();
    frontend = std::move(next_frontend);
    tiles.editor.open = false;
    tiles.parked.reset();
    randomizer.editor.open = false;
    launcher.menu.connecting = false;
    menu.open = false;
    release_pointer();
    controls.clear();
    controls.clear();
    paused = false;
    halted = false;
    pause_diagnostic.reset();
    sync_pause();
    update_view();
    return {};
}

}  // namespace morvek_pc::window
