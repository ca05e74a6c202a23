// The settings menu's requests carried out over its host's window state:
// actor placement, campaign slots, randomizer runs, the tools' queued work,
// the marker sound preview and the moves export.
#include "assets/format.h"
#include "assets/morvek2/moves.h"
#include "pc/campaign_saves/menu.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/settings/settings.h"
#include "pc/storage/storage.h"
#include "pc/sheathing/imports.h"

namespace morvek_pc::morvek2::native::preferences {

namespace {

namespace events = ::morvek_pc::randomizer::menu::events;

constexpr std::string_view kExported =
    "Exported Brennomar moves from the running JP disc. Import the .m2moves file in M1 on your other devices; "
    "native M2 already has these moves.";

}  // namespace

// Treats the placement as done once the playback returns an actor number. On failure the error
// becomes the notice, and the return comes before the changed flag and the tools are touched, so a
// refused placement leaves them as they were.
void Menu::apply_spawn(Host& host, const spawning::Request& request,
                       const visuals::appearance::library::Library* gallery) {
    const Result<size_t> placed = host.playback.spawn_actor(request, gallery);
    if (!placed.ok()) {
        notice(placed.error());
        return;
    }
    changed = true;
    // The tools are matched to the playback's present content and generation first; the edit flag
    // and the new actor's selection are then set on the synced tools.
    tools.sync(host.playback.content, host.playback.generation);
    tools.debug.actors_edited = true;
    tools.debug.selected_actor = placed.value();
    notice(morvek_assets::format("Placed actor #{}. Retry restores the original layout.", placed.value()));
}

// Needs a loaded save catalog and a playback that accepts the slot. Either failure returns before
// the lines that close the menus, so the settings menu keeps its state.
Status Menu::select_campaign(Host& host, uint64_t slot) {
    if (!settings.campaign_saves.catalog) return morvek_assets::fail(std::string(campaign_saves::menu::kNoCatalog));
    MORVEK_TRY(host.playback.select_campaign(*settings.campaign_saves.catalog, slot));
    settings.campaign_saves.visible = false;
    settings.subwindow_open = false;
    settings.open = false;
    fast_forward = false;
    // Cameras, actor selection and the edit flag live in the tools and belong to the campaign
    // being left, so the set starts afresh. The randomizer editor is dropped as well;
    // toggle_randomizer builds a new one when next called.
    tools = tools::Tools{};
    randomizer.reset();
    return {};
}

Status Menu::toggle_randomizer(Host& host, const std::optional<std::filesystem::path>& dravel_disc) {
    benchmark.shared.open = false;
    // The editor is made on first use and then kept, so closing and reopening it does not lose its
    // setup. If the storage path cannot be found, the error returns before an editor exists.
    if (!randomizer) {
        std::filesystem::path path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Randomizer));
        randomizer = ::morvek_pc::randomizer::menu::Editor::for_source(std::move(path),
                                                                      ::morvek_pc::randomizer::Source::morvek2());
    }
    randomizer->open = !randomizer->open;
    if (randomizer->open) {
        settings.open = false;
        // A failed preparation is shown inside the editor, which stays open, and the function
        // still reports success.
        if (const Status prepared = host.playback.prepare_randomizer(dravel_disc); !prepared.ok())
            randomizer->notice = prepared.error();
    }
    return {};
}

std::optional<::morvek_pc::randomizer::menu::Event> Menu::show_randomizer(ImGuiContext& context, Host& host) {
    if (!randomizer) return std::nullopt;
    const auto& active = host.playback.runtime.randomizer;
    // A run started or moved on elsewhere (a save state, the next round) is
    // remembered with the setup.
    if (active && randomizer->current != active->run) {
        randomizer->current = active->run;
        randomizer->save();
    }
    const auto& resources = host.playback.runtime.resources;
    std::optional<::morvek_pc::randomizer::menu::Active> shown;
    if (active) shown = ::morvek_pc::randomizer::menu::Active{&active->run, &active->plan};
    return randomizer->show(context, resources ? &resources->catalog : nullptr, shown, true);
}

Status Menu::randomizer_action(Host& host, const ::morvek_pc::randomizer::menu::Event& outcome) {
    const auto* start = std::get_if<events::Start>(&outcome.change);
    // An event that holds no Start is taken as a request to end the run.
    if (!start) {
        host.playback.end_randomizer();
        if (randomizer) randomizer->open = false;
        settings.open = false;
        changed = true;
        return {};
    }
    // The error goes two ways: into the editor, reopened so the player sees it, and back to the
    // caller. The changed flag stays untouched because no new run began.
    if (const Status started = host.playback.start_randomizer(start->run); !started.ok()) {
        if (randomizer) {
            randomizer->notice = started.error();
            randomizer->open = true;
        }
        return started;
    }
    if (randomizer) randomizer->started(start->run);
    settings.open = false;
    changed = true;
    return {};
}

void Menu::apply_tools(Host& host, uint32_t width, uint32_t height) {
    // Copied before the tools run, because apply may replace the notice. Comparing the at values
    // rather than the texts lets a repeated message show again: 5 before and 9 now copies the
    // text, while 5 and 5 leaves the menu's notice alone.
    const std::optional<debug::Notice> before = tools.debug.notice;
    if (const Status applied = tools.apply(host.playback.content, width, height); !applied.ok())
        notice(applied.error());
    const std::optional<debug::Notice>& now = tools.debug.notice;
    if (now && (!before || before->at != now->at)) settings.notice = now->text;
    // A picked actor position brings back the page that places actors.
    if (std::exchange(tools.position_picked, false)) {
        settings.open = true;
        settings.select_page(settings::menu::Page::TeleportActor);
        settings.selected = 0;
        settings.hovered.reset();
        settings.notice.clear();
        settings.editing.reset();
        settings.moved = false;
    }
}

void Menu::preview_audio(Host& host, audio::output::Output* output) {
    if (const Status played = tools.preview_audio(host.playback.disc, host.playback.content, output); !played.ok())
        notice(played.error());
}

void Menu::export_unarmed(Host& host, ::morvek_pc::startup::Dialogs& dialogs) {
    const Result<morvek_assets::morvek2::Moves> moves = morvek_assets::morvek2::import(host.playback.disc);
    if (!moves.ok()) {
        notice(moves.error());
        return;
    }
    // A cancelled dialog leaves the notice as it was.
    const Result<bool> saved = ::morvek_pc::sheathing::imports::export_moves(moves.value(), dialogs);
    if (!saved.ok())
        notice(saved.error());
    else if (saved.value())
        notice(std::string(kExported));
}

}  // namespace morvek_pc::morvek2::native::preferences
