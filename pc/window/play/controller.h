// The main game's play as a mode of the main window: the campaign and its
// game, the menu commands into them, the gameplay options and practice tools
// changed together in settings and game, the navigation camera and the actor
// tools, the numbered save states, the progress auto-save and the diagnostic
// report of the running session. The window hosts it under every other mode;
// those modes ask it for the game (a snapshot, a restore, a reload with a
// studio preview) through `Access`, never through the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/result.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/camera.h"
#include "pc/host/mode.h"
#include "pc/navigation/navigation.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"

namespace morvek_pc::window {

class Application;

namespace savestate {
template <class Held>
struct BasicState;
struct State;
using LiveState = BasicState<std::reference_wrapper<const morvek_core::game::Game>>;
}  // namespace savestate

namespace play {

// What the window's other modes ask of the main game: the running mission
// captured and restored, and the game rebuilt around a studio preview.
class Access {
public:
    // The running mission as a save state, the game referenced.
    virtual morvek_assets::Result<savestate::LiveState> snapshot() const = 0;
    // Applies a decoded state; `rewinding` for states of the rewind history
    // or a rewind recording. Every refusal leaves the running game as it was.
    virtual morvek_assets::Status restore_snapshot(savestate::State state, bool rewinding) = 0;
    // Whether the state tools may act now; their refusal otherwise.
    virtual morvek_assets::Status state_tools_available() const = 0;
    // A freshly built game given the user's gameplay options (unless
    // `keep_options`) and everything that depends on it reloaded; with a
    // studio terrain (the game it was edited from) refreshed in place, true
    // when the view did not need a reload.
    virtual morvek_assets::Result<bool> reload_game_with_preview(const morvek_core::game::Game* studio_terrain,
                                                                 bool keep_options) = 0;
    // The encoded report of the running session, redacted, or the encoder's
    // error.
    virtual morvek_assets::Result<std::vector<uint8_t>> diagnostic_report() const = 0;
    // The front end's title shown again, as a mode that left the game ends.
    virtual void open_title() = 0;

protected:
    ~Access() = default;
};

class Controller final : public Access {
public:
    explicit Controller(Application& app) : app_(app) {}
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    campaign::Campaign campaign;
    navigation::Orbit orbit;

    // --- The game's updates (play/tick) ----------------------------------------
    // Whether the game's updates run: in play, or in a death hold whose
    // world keeps running.
    bool simulating() const;
    // One update with `pad`; false stops the frame's updates.
    bool game_tick(uint16_t pad);
    // The pad mask of the coming update, with the player's walking,
    // bandage and sheathe latches and the game's navigation input.
    uint16_t update_pad();
    // The progress auto-save: the campaign's pending checkpoint stored.
    // A failed write halts with the file's error and keeps the checkpoint
    // pending for `retry_save` or `skip_save`.
    void save();
    // Whether a front-end page or the quick launcher stands halted by a
    // failed progress save. In a mission the stopped screen's own keys
    // lead on: its retry and its leaving both save again.
    bool save_failed() const;
    // The halted save written again; a success resumes.
    void retry_save();
    // Play resumes without the save, the checkpoint kept pending for the
    // next save point.
    void skip_save();

    // --- Menu commands (play/campaign, play/frontend) --------------------------
    // The launcher's second-game row first, then the campaign.
    void action(campaign::Command code);
    // A menu command to the campaign and what a new game needs of the rest
    // of the application.
    void campaign_action(campaign::Command code);
    // Whether the game plays other than the retail game, so that no input
    // recording may be made of it.
    bool gameplay_modified() const;
    void frontend_events();
    void frontend_action(campaign::Command code);
    // Makes that campaign save slot the active campaign.
    morvek_assets::Status select_campaign(uint64_t campaign);
    void start_ending();
    void open_title() override;
    bool in_play() const;
    bool frontend_screen() const;

    // --- Gameplay options and practice tools (play/tools): settings and game
    // changed together ------------------------------------------------------------
    morvek_assets::Status mission_edit() const;
    morvek_assets::Status set_stealth(bool on);
    morvek_assets::Status set_god_mode(bool on);
    morvek_assets::Status set_inventory(size_t slot, uint8_t count);
    morvek_assets::Status set_walking(bool on);
    // The groups are clamped in place.
    morvek_assets::Status set_sheathing(morvek_core::game::sheathing::Settings& group);
    void set_bleeding(morvek_core::game::bleeding::Settings& group);
    void set_dismemberment(morvek_core::game::dismemberment::Settings& group);
    void set_circle_action();
    void set_guard_controls(bool on);
    void keep_enemies_active(bool on);
    void set_damage_escalation(uint16_t increment, uint16_t maximum);
    void set_reinforcement_call(uint16_t count, bool random, bool witnessed_kills);
    void set_reinforcement_limit(uint16_t limit);
    morvek_assets::Status set_gameplay_preset(uint64_t number);
    morvek_assets::Status sync_model_moveset();
    // The imported moves, read from the second game's disc or written for
    // another device; a notice says what was done.
    host::mode::Told import_unarmed();
    host::mode::Told export_unarmed();
    morvek_assets::Status edit_behavior(settings::menu::Item::Kind kind, int32_t direction, bool reset);
    void set_behavior_profiles(const morvek_core::ai::profiles::Settings& profiles);
    // The user's gameplay settings copied into the campaign's game; a
    // randomizer run keeps its own sight and enemy options.
    morvek_assets::Status apply_gameplay();
    // After a refused renderer step: every gameplay value again from the
    // restored settings.
    void resync_gameplay();
    // The optional enemy and attack rules off in settings and game.
    void enemy_tweaks_off();
    void attack_tweaks_off();
    morvek_assets::Status reset_simulation_tweaks();
    // What both resets begin with: god mode, the recording and never noticed
    // off, the debug tools updated.
    morvek_assets::Status practice_tools_off();
    // What both resets share later on: enemy activation, the optional enemy
    // and attack rules and the gameplay groups from guard controls to the
    // behaviour profiles back to their defaults.
    morvek_assets::Status gameplay_groups_to_defaults();
    // The gameplay copies after a restore: dismemberment clamped and stored.
    void apply_dismemberment();

    // --- Navigation camera, picking and actor tools (play/navigation) ----------
    bool orbit_enabled() const;
    bool orbit_available() const;
    // The navigation camera's view at `blend` between the last two updates,
    // its distance eased over `seconds`.
    std::optional<debug::camera::Camera> navigation_camera(float blend, float seconds = 0.0f);
    void advance_navigation(double seconds);
    void pick_debug_target();
    void recenter_orbit();
    // The player moved to the debug tools' destination.
    morvek_assets::Status teleport();
    // Arms the next click to teleport, from the free camera.
    morvek_assets::Status pick_teleport_destination();
    // One actor-tool button or row.
    morvek_assets::Status edit_actor(settings::menu::Item::Kind kind);

    // --- Save states (play/savestate) -------------------------------------------
    // The selected slot saved (F11) or loaded (`load`, F12); the notice to
    // show, success or refusal.
    host::mode::Told state_action(bool load);
    morvek_assets::Status state_tools_available() const override;
    morvek_assets::Result<savestate::LiveState> snapshot() const override;
    morvek_assets::Status restore_snapshot(savestate::State state, bool rewinding) override;
    morvek_assets::Result<bool> reload_game_with_preview(const morvek_core::game::Game* studio_terrain,
                                                         bool keep_options) override;

    // --- The diagnostic report (play/diagnostics) --------------------------------
    morvek_assets::Result<std::vector<uint8_t>> diagnostic_report() const override;
    // The same while a second-game session is hosted.
    morvek_assets::Result<std::vector<uint8_t>> native_diagnostic_report() const;
    // The report offered for saving under its suggested name; the error
    // when it cannot be built.
    morvek_assets::Status save_diagnostics();
    std::string report_file_name() const;
    // Once per frame: a finished save's notice.
    void poll_diagnostics();

private:
    // The orbit observes the debug follow target while it exists, else the
    // player.
    void observe_orbit();
    // The pending checkpoint written, and kept pending where that fails.
    morvek_assets::Status write_pending();
    // Play halted by a failed progress save with that error.
    void halt_save(std::string error);
    // The halt of a failed save lifted, `said` on the front end's key line.
    void resume_after_save(std::string said);
    // The failure and its keys kept on the front end's key line, which a
    // page switch empties.
    void show_save_failure() const;
    // The notice line of the menu shown: the quick launcher's or the front
    // end's.
    void menu_notice(std::string text) const;

    Application& app_;
};

}  // namespace play
}  // namespace morvek_pc::window
