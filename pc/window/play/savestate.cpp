// Save states from the shell: the numbered slots, and the capture and
// restore that rewind shares.
#include "pc/window/savestate/state.h"

#include <cstdio>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/shared.h"
#include "pc/campaign/sound.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/savestate/container.h"
#include "pc/startup/select.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

namespace container = ::morvek_pc::savestate;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::game::Game;

constexpr std::string_view kStartMission = "Start a mission before saving a state";
constexpr std::string_view kSameSandbox = "Open the same Morvek 2 sandbox map and sequence before loading this state";

// The recorded game and options in the campaign's place for as long as
// the object lives, so that what reads the campaign reads the record.
class Borrowed {
public:
    // Construction and destruction run the same swap, so the second undoes the first, and an early
    // return from the scope also puts the running game back. In between, the state argument holds
    // the running game, so code in that scope must not read it as the record.
    Borrowed(campaign::Campaign& campaign, savestate::State& state) : campaign_(campaign), state_(state) { swap(); }
    ~Borrowed() { swap(); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    // Just the game and its options change places; progress, seed and screen remain the campaign's
    // own meanwhile.
    void swap() {
        std::swap(campaign_.game, state_.game);
        std::swap(campaign_.options, state_.options);
    }
    campaign::Campaign& campaign_;
    savestate::State& state_;
};

// A second-game map is restored only into the same map and sequence.
bool same_sandbox(const Game& running, const Game& recorded) {
    // The running game's map is tested before it is read, but the recorded one is dereferenced
    // untested. The caller has to know that the record holds a sandbox map, as restore_snapshot
    // does through sandbox_map.
    const auto& a = running.assets;
    const auto& b = recorded.assets;
    return a.sandbox_vram && a.stage == b.stage && a.scripts->language == b.scripts->language &&
           morvek_assets::same_content(*a.sandbox_vram, *b.sandbox_vram);
}

// The scene assets the two games of one scene share: the running game's
// copies go to the restored one (and the restored one's to the running
// game, which is dropped), so everything built on them keeps serving.
void exchange_shared(morvek_assets::stage::MissionAssets& restored, morvek_assets::stage::MissionAssets& running) {
    // Members not swapped here, such as the stage and the scripts, stay with their own game. The
    // exchange needs two whole games, so it has to come before either one is moved from.
    std::swap(restored.map, running.map);
    std::swap(restored.objects, running.objects);
    std::swap(restored.models, running.models);
    std::swap(restored.item_models, running.item_models);
    std::swap(restored.weapons.models, running.weapons.models);
    std::swap(restored.weapons.grips, running.weapons.grips);
    std::swap(restored.weapons.imported_models, running.weapons.imported_models);
    std::swap(restored.imported_models, running.imported_models);
    std::swap(restored.sandbox_vram, running.sandbox_vram);
    std::swap(restored.voice_sets, running.voice_sets);
}

// The match is on the exact, case-sensitive prefix: "disc:x" passes, "Disc:x" and "my-disc:x" do
// not.
bool names_library_body(std::string_view body) { return body.starts_with("disc:") || body.starts_with("resource:"); }

}  // namespace

// The common gate of snapshot, state_action and restore_snapshot. The tests run in order and the
// first that matches gives the message, so an open studio is reported even if a demo is also
// running.
Status play::Controller::state_tools_available() const {
    if (app_.studio.open())
        return fail("Return from Level Studio before using campaign savestates or rewind; save the project to keep your map");
    if (app_.showcase.player || app_.benchmarks.running()) return fail("Finish the demo or benchmark before using savestates");
    if (app_.tiles.editor.open || app_.randomizer.editor.open) return fail("Close the mission/randomizer editor before using savestates");
    return {};
}

// The result refers to campaign.game through std::cref instead of owning a copy, so it must be
// used up before the game advances or is replaced. state_action encodes it at once for that
// reason.
Result<savestate::LiveState> play::Controller::snapshot() const {
    MORVEK_TRY(state_tools_available());
    const bool running = campaign::on<campaign::screen::Playing>(campaign) ||
                         campaign::on<campaign::screen::DeathHold>(campaign);
    if (!running || app_.halted) return fail(std::string(kStartMission));
    // Null while playing, which leaves death_state empty; restore_snapshot picks the screen by
    // whether that value is present.
    const auto* dying = std::get_if<campaign::screen::DeathHold>(&campaign.screen);
    std::optional<audio::State> sound;
    // After a rewind step the output is paused and the sound belonging to the shown frame waits in
    // held_audio. That one is taken first, so the state's sound matches its game; without audio
    // the field stays empty.
    if (app_.audio) sound = app_.rewind.playback.held_audio ? app_.rewind.playback.held_audio : app_.audio->capture_state();
    return savestate::LiveState{
        .game = std::cref(campaign.game),
        .options = campaign.options,
        .progress = campaign.progress,
        .starting_seed = campaign.starting_seed,
        .randomizer = campaign.randomized,
        .death_state = dying ? std::optional<uint32_t>(dying->seed) : std::nullopt,
        .frontend_flag = campaign.ending_available,
        .campaign_flag = campaign.use_launcher,
        .settings = app_.settings,
        .orbit = orbit,
        .imported = app_.debug.imported_actor_models,
        .edited = app_.debug.actors_edited,
        .view = app_.view ? std::optional<view::state::State>(app_.view->capture_state()) : std::nullopt,
        .audio = std::move(sound),
    };
}

host::mode::Told play::Controller::state_action(bool load) {
    // Refused before the file is touched, so that every slot action gives
    // the same answer while the tools are unavailable.
    if (const Status refused = state_tools_available(); !refused.ok()) return fail(refused.error());
    const Result<std::filesystem::path> folder = campaign_saves::state_directory(campaign_saves::Game::Main);
    if (!folder.ok()) return fail(folder.error());
    // The stored slot counts from zero and the shown one from one: a stored 0 gives "Saved state
    // 1" and slot-1.mstate.
    const uint64_t slot = uint64_t(app_.debug.savestate_slot) + 1;
    const std::filesystem::path path = *folder / format("slot-{}.mstate", slot);
    if (!load) {
        Result<savestate::LiveState> state = snapshot();
        if (!state.ok()) return fail(state.error());
        // The whole state is encoded in memory before the write, so a failed capture or encode
        // leaves the slot's earlier file as it was.
        const Result<std::vector<uint8_t>> bytes = container::encode(*state);
        if (!bytes.ok()) return fail(bytes.error());
        if (const Status written = storage::atomic_write(path, *bytes); !written.ok()) return fail(written.error());
        app_.reset_frame_clock();
        return host::mode::Notice{
            format("Saved state {} \u00b7 M{} \u00b7 tick {}", slot, campaign.options.mission, campaign.game.tick)};
    }
    const Result<std::vector<uint8_t>> bytes = container::read(path);
    if (!bytes.ok()) return fail(bytes.error());
    Result<savestate::State> state = container::decode<savestate::State>(*bytes);
    if (!state.ok()) {
        morvek_assets::Error refused = std::move(state).take_error();
        // Decoding has already failed here; the bytes are looked at again just to give a clearer
        // reason when they hold a second-game state.
        if (container::holds_second_game_state(*bytes)) refused = fail(container::kSecondGameState);
        return fail(container::of_file(path, std::move(refused)).message);
    }
    // What the file held may still be refused by the restore's checks.
    if (Status restored = restore_snapshot(std::move(state).value(), false); !restored.ok())
        return fail(container::of_file(path, std::move(restored).take_error()).message);
    return host::mode::Notice{format("Loaded state {} \u00b7 F3 to resume", slot)};
}

// Works in two stages. Checks and loads come first and keep the bank, catalog, tools and library
// in locals, so a refusal there leaves the campaign's game in place; then the record is moved in
// piece by piece. A new step that can fail belongs in the first stage.
Status play::Controller::restore_snapshot(savestate::State state, bool rewinding) {
    MORVEK_TRY(state_tools_available());
    MORVEK_TRY(state.validate());
    const bool sandbox_map = state.game.assets.sandbox_vram.has_value();
    // A record without a sandbox map skips this test and may be loaded from inside a sandbox,
    // which is then closed below.
    if (sandbox_map && !(campaign.sandbox && same_sandbox(campaign.game, state.game)))
        return fail(std::string(kSameSandbox));
    // The recorded settings came through the recorded-document reader,
    // which validated them; validating again costs nothing and holds for
    // states built in memory too.
    const bool recorded_graphics = rewinding && app_.rewind.playback.recorded();
    bool graphics_change = false;
    if (recorded_graphics) {
        state.settings.validate();
        // Compared now because the recorded graphics are copied into the settings further down,
        // after which no difference would show.
        graphics_change = !(state.settings.graphics == app_.settings.graphics) || state.settings.retro != app_.settings.retro;
    }
    // The short path needs a rewind, the same model directory and a matching scene. A slot load
    // therefore takes the full path even within the same mission.
    const bool same_scene = rewinding && state.settings.model_directory == app_.settings.model_directory &&
                            Game::same_scene(state.game, campaign.game);
    std::optional<audio::Bank> bank;
    std::optional<audio::Catalog> catalog;
    std::optional<debug::Debug> tools;
    if (!same_scene) {
        uint8_t selector = 0;
        {
            // The bank loader and sound_stage read the campaign, so the record stands in for it
            // within these braces. The selector is copied out for the catalog, which is loaded
            // after the running game is back.
            const Borrowed recorded(campaign, state);
            Result<audio::Bank> loaded = audio::game_bank(app_.assets, campaign);
            if (!loaded.ok()) return std::move(loaded).take_error();
            bank = std::move(loaded).value();
            selector = campaign::sound_stage(campaign);
        }
        const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(app_.assets.main));
        catalog = MORVEK_TRY(audio::Catalog::load(main, selector));
        tools = MORVEK_TRY(debug::Debug::create(state.game));
    }
    // A run has no body of its own yet: the recorded player model.
    std::optional<visuals::appearance::library::Library> library;
    if (app_.view && !app_.view->library && names_library_body(state.settings.player_model))
        library = MORVEK_TRY(visuals::appearance::library::Library::load(app_.assets));
    const bool playtest = state.game.trial.has_value();
    if (!same_scene && playtest) {
        if (!state.game.assets.trial_setup) return morvek_assets::fail("Invalid tile-mission setup");
        MORVEK_TRY(app_.tiles.editor.restore_playtest(app_.assets, state.game.assets.trial_setup->mission,
                                          int16_t(state.options.character)));
    }

    // Nothing below fails but the view's steps. A rewind restores out
    // of its own history, which stays.
    app_.recording.flush();
    app_.recording.finish();
    if (!rewinding) app_.rewind.clear(app_.rewind_session);
    app_.release_pointer();
    if (app_.frontend) app_.frontend->leave();
    // Has to precede the move of state.game into the campaign, while both games are still whole.
    if (same_scene) exchange_shared(state.game.assets, campaign.game.assets);
    if (playtest) {
        // This moves the running game out, so campaign.game must not be read again until the
        // recorded game is assigned below.
        app_.tiles.park(std::move(campaign.game), campaign.options);
    } else {
        app_.tiles.parked.reset();
        app_.tiles.editor.open = false;
    }
    campaign.game = std::move(state.game);
    campaign.options = state.options;
    campaign.progress = std::move(state.progress);
    campaign.starting_seed = state.starting_seed;
    campaign.randomized = std::move(state.randomizer);
    if (!sandbox_map) campaign.sandbox.reset();
    campaign.ending_available = state.frontend_flag;
    campaign.use_launcher = state.campaign_flag;
    // The presence of the seed decides, not its value: a recorded seed of 0 still returns to the
    // death hold.
    if (state.death_state)
        campaign.screen = campaign::screen::DeathHold{*state.death_state};
    else
        campaign.screen = campaign::screen::Playing{};
    // A save still waiting belongs to the run being left; kept, the next call of save() could
    // write it over the stored progress.
    campaign.pending.reset();
    campaign.cursor = 0;
    // Takes the restored game as an argument, so it has to follow the assignment of campaign.game.
    app_.settings.restore_gameplay(state.settings, campaign.game);
    if (recorded_graphics) {
        app_.settings.graphics = state.settings.graphics;
        app_.settings.retro = state.settings.retro;
    }
    // The new tools replace the old ones whole, so the chosen slot is carried across; otherwise
    // loading could change which slot the next save goes to.
    if (tools) {
        const uint8_t slot = app_.debug.savestate_slot;
        app_.debug = std::move(*tools);
        app_.debug.savestate_slot = slot;
    }
    (void)app_.debug.update(campaign.game);
    app_.debug.imported_actor_models = std::move(state.imported);
    app_.debug.actors_edited = state.edited;
    orbit = state.orbit;
    orbit.mouse_look = false;
    app_.recent_inputs = {};
    if (app_.audio) {
        // The bank and the catalog are filled in the same branch, so a bank being present means
        // the catalog can be dereferenced too.
        if (bank) app_.audio->restore_state(campaign, std::move(*catalog), std::move(*bank), state.audio);
        if (rewinding) {
            app_.audio->pause(true);
            app_.rewind.playback.held_audio = state.audio;
        } else if (!bank) {
            app_.audio->restore_playback(campaign, state.audio);
        }
    }
    if (app_.view) {
        if (library)
            app_.view->library = std::make_shared<const visuals::appearance::library::Library>(std::move(*library));
        app_.view->forced_model = campaign.randomized
                                 ? std::optional<std::string>(campaign.randomized->plan.player_model.value_or(""))
                                 : std::nullopt;
        if (same_scene) {
            if (graphics_change) MORVEK_TRY(app_.view->settings(app_.settings, campaign.game));
        } else if (const Status reloaded = app_.view->reload(campaign.game, app_.settings); !reloaded.ok()) {
            // The game has already been replaced by now, so a failed reload is printed and the
            // restore carries on.
            startup::print_line(stderr, "Savestate restored with original models: " + reloaded.error());
        }
        // Comes after the reload or settings change, so the recorded view state is applied to the
        // view as it will be shown.
        if (state.view) app_.view->restore_state(std::move(*state.view), campaign.game);
    }
    app_.controls.clear();
    app_.step_accumulator = 0;
    if (!rewinding) app_.last_frame = app_.clock();
    app_.paused = true;
    // A loaded slot waits under the tools' pause, the game in view.
    if (!rewinding) app_.debug.pause_view = true;
    // snapshot refuses while halted, so clearing this lets a state be saved again after a restore
    // out of an error.
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.exit_error.reset();
    if (!rewinding) {
        app_.rewind.forget_playback();
        app_.sync_pause();
        app_.update_view();
    }
    return {};
}

}  // namespace morvek_pc::window
