// One running mission of the main game: every actor, item, effect and prop,
// the camera, the HUD, the stage events, the cinematic, the optional
// tile-mission runtime, the generator and the clocks. Nothing of a mission
// lives outside it. The parts are declared in the order of the game's
// binary form; a save state is that form, so the order is a contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/frozen.h"
#include "assets/morvek2/moves.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/actor/combat.h"
#include "core/actor/context.h"
#include "core/ai/intelligence.h"
#include "core/camera/camera.h"
#include "core/collision.h"
#include "core/construction.h"
#include "core/drawing.h"
#include "core/effects/effects.h"
#include "core/game/activation.h"
#include "core/game/cinematic.h"
#include "core/game/events.h"
#include "core/game/hud.h"
#include "core/game/moveset.h"
#include "core/game/navigation.h"
#include "core/game/score.h"
#include "core/game/setup.h"
#include "core/game/sheathing.h"
#include "core/game/trial/state.h"
#include "core/game/walking.h"
#include "core/items/items.h"
#include "core/math/math.h"
#include "core/misc/misc.h"
#include "core/motion/pose_memo.h"
#include "core/packets.h"
#include "core/random.h"
#include "core/roster/roster.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_core::game {

using morvek_assets::Result;
using morvek_assets::Status;

// The mission clock's ceiling in a result: one hour less one second.
inline constexpr int32_t kRecordClockLimit = 107970;

struct Game {
    std::optional<trial::State> trial;  // present exactly for a tile mission
    morvek_assets::stage::MissionAssets assets;
    math::Math math;
    roster::Roster roster;
    size_t player = 0;  // the player's roster index; never removed
    setup::Statistics statistics;
    random::Random random;
    effects::Effects effects;
    items::Items items;
    misc::Misc misc;
    hud::Hud hud;
    uint64_t tick = 0;   // updates begun
    int32_t clock = 0;   // the mission clock, 30 per second
    uint16_t input = 0;  // the pad word of the last update begun outside a cinematic
    math::Matrix view;   // the camera's view at the end of the last update
    cinematic::Cinematic cinematic;
    events::Events events;
    // Music requests of this update: a stream to start, or none to stop the
    // scripted one.
    std::vector<std::optional<int16_t>> stream_requests;
    scene::Scene scene;
    collision::Collision collision;
    camera::Camera camera;
    ai::Intelligence intelligence;
    actor::combat::Combat combat;
    std::vector<size_t> visible_actors;  // drawn this update, in the order found
    activation::Activation activation;
    drawing::Drawing drawing;
    // Made with the mission and never changed after: held frozen, so that a
    // rewind frame copies its form without comparing it.
    morvek_assets::Frozen<construction::Construction> construction;
    moveset::State moveset;
    navigation::Navigation navigation;
    std::optional<walking::State> walking;
    morvek_assets::executable::BodyTables body_tables;
    std::vector<morvek_assets::executable::Command> commands;
    terrain::Cursor cursor;  // the game's own, for camera and placement probes
    std::vector<int16_t> appearance;

    // Not state: the drawn actors' packet counts remembered across
    // updates (equal in every game, empty in a copy).
    packets::CountMemo counts;
    // Not state either: the clip samples the cast's poses take.
    motion::PoseMemo poses;
    // Nor the cast's contact probes (empty in a copy).
    terrain::ProbeMemo probes;
    // Nor the shadows' packet bytes.
    drawing::ShadowMemo shadows;

    MORVEK_FIELDS(trial, assets, math, roster, player, statistics, random, effects, items, misc, hud, tick, clock,
                  input, view, cinematic, events, stream_requests, scene, collision, camera, intelligence, combat,
                  visible_actors, activation, drawing, construction, moveset, navigation, walking, body_tables,
                  commands, cursor, appearance)
    MORVEK_VALUE_OUT_OF_LINE(Game)
    bool operator==(const Game&) const;

    // --- Construction ----------------------------------------------------
    // A new mission of the assets (consumed in every case) for the hero of
    // `player_kind`; the first error is returned and nothing is kept.
    static Result<Game> with_random(morvek_assets::stage::MissionAssets assets,
                                    const morvek_assets::executable::Executable& executable, uint16_t player_kind,
                                    random::Random random);
    // The same with the generator at `seed` and no calls.
    static Result<Game> create(morvek_assets::stage::MissionAssets assets,
                               const morvek_assets::executable::Executable& executable, uint16_t player_kind,
                               uint32_t seed);

    // --- Queries ---------------------------------------------------------
    // The player actor; a missing one breaks the game's invariant.
    const actor::Actor& player_actor() const;
    actor::Actor& player_actor();
    // Whether the user may turn the camera around the player now.
    bool player_can_orbit() const;
    // Whether analogue steering may turn the player now.
    bool player_can_steer() const;
    // The mission's result as the campaign records it.
    score::Record record() const;
    // The mission's score and grade, the record scored on the stage's number.
    score::Breakdown score() const;

    // --- The update -------------------------------------------------------
    // The first half: requests, stage events, camera, every actor, effects,
    // items, HUD, props, drawing. True when the world moved and the second
    // half must follow.
    Result<bool> begin_update(uint16_t pad, drawing::Step step, bool cinematic_only);
    // The second half: the scene's revision (only for a presented frame),
    // the tile-mission rules, the running cinematic.
    Status finish_recorded_update(bool presented);
    // One ordinary update.
    Status step(uint16_t pad);
    // An update that moves the world only while a cinematic plays; true when
    // one was playing or the world moved.
    Result<bool> step_cinematic(uint16_t pad);
    // The first half with a recorded drawing step.
    Result<bool> begin_recorded_update(uint16_t pad, drawing::Step step);
    // Turns the player toward `facing` when steering is allowed.
    void steer_player(int16_t facing);
    // Updates left before the defeat, once the death sequence has run.
    std::optional<int32_t> death_wait_ticks() const;
    // One update after the player's death with the stage events held back.
    Status observe_death();

    // --- Tile missions ----------------------------------------------------
    // The tile-mission activation: at construction (`first`) and every 30th
    // update.
    Status activate_trial(bool first);
    // The tile mission's own HUD sprites, after the HUD's.
    void draw_trial_hud();
    // The traps and crumbling floors, after the actors' draw preparation.
    Status trial_traps();
    // The tile mission's second half: its clock, penalties and result.
    Status trial_finish();
    // The first update of the cleared or failed sequence, on the state the
    // finish step took out of the game.
    Status begin_trial_result(trial::State& state, bool cleared);
    // Actor i turns toward actor j; only its facing changes.
    Status trial_face(size_t i, size_t j);
    // Actor i starts a motion, its pose sampled once.
    Status trial_motion(size_t i, uint16_t motion);

    // --- Stage events and activation ----------------------------------------
    // Hands off and re-arms the stage events before the world moves; may
    // start a cinematic or decide the mission.
    Status stage_events();
    // The hand-off of a triggered event: the clock it triggered at, its
    // follow-ups armed; true when it decided the mission.
    Result<bool> event_handoff(const events::Pending& pending);
    // Wakes and lays to rest the actors by distance and the packet budget.
    Status activate();

    // --- Cinematics ----------------------------------------------------------
    // Starts the scene of `sequence` for a triggered event; false when it
    // does not begin.
    Result<bool> start_cinematic(uint8_t sequence);
    // Moves the camera along the running cinematic's pan instead of the
    // gameplay camera.
    Status cinematic_camera(uint16_t pad);
    // Lays out the running cinematic's caption sprites.
    void cinematic_text();
    // The running cinematic's second half: its actors, its clock, the next
    // command batch and its end.
    Status cinematic_step();
    // Runs the active table from `position` to the next wait: true when the
    // scene goes on, false when it is over (or does not begin).
    Result<bool> cinematic_commands();
    // One actor command of a batch; false ends the scene.
    Result<bool> cinematic_actor(const morvek_assets::script::command::Actor& command);
    // One camera command of a batch; false ends the scene.
    Result<bool> cinematic_camera_command(const morvek_assets::script::command::CameraAction& framing);

    // --- The hero's gameplay options ------------------------------------------
    // Each installer checks everything first and refuses with a message,
    // leaving the game as it was, except where noted.
    // Moves the player with another character's moveset built from the
    // player's own definition; none restores the native one. A failure
    // after the attack was ended keeps what was installed so far.
    Status set_player_moveset(const std::optional<morvek_assets::executable::Character>& source,
                              const std::vector<morvek_assets::motion::Clip>& clips, bool player_movement,
                              bool no_idle_taunts);
    // The same for a second-game moveset, with its transitions, attacks,
    // weapons and voice.
    Status set_imported_player_moveset(const moveset::Imported& moveset, bool player_movement, bool no_idle_taunts);
    // Puts weapon models into the player's hands; every entry is checked
    // before the slots change.
    Status import_player_weapons(const morvek_assets::weapon::Equipment& equipment);
    // The index of an equal clip in the shared clip list, else of an
    // appended copy; the list is never shared with another game after.
    size_t import_clip(const morvek_assets::motion::Clip& clip);
    // Turns the draw / sheathe edit on or off, or swaps its settings
    // (clamped in place). Switching off during an unarmed attack ends it
    // and draws the weapon.
    Status set_player_sheathing(sheathing::Settings& settings,
                                const std::optional<sheathing::Motions<morvek_assets::motion::Clip>>& motions);
    // Installs the boss's unarmed attacks: (action, clip) pairs.
    Status set_player_unarmed(const std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>& attacks);
    // Installs the third hero's imported moves as unarmed attacks.
    Status set_player_brennomar(const morvek_assets::morvek2::Moves& moves);
    // Installs or replaces the walking clip; none removes the edit,
    // putting a walking player back to running.
    Status set_player_walk(const std::optional<morvek_assets::motion::Clip>& clip);

    // --- Editing -----------------------------------------------------------------
    // The host's tools, between updates. Each checks first and refuses with
    // a message, changing nothing; an inner step's error comes back after
    // what was changed before it.
    // An actor the tools may move or remove: not the player, the disguise's
    // hidden actor, a scripted one, a story actor or an objective.
    Status editable_actor(size_t index) const;
    // The destination within ±320000, snapped onto the floor found from 1000
    // above it, with the terrain contact for a body of `radius`.
    Result<std::pair<math::Vector3<int32_t>, terrain::Probe>> edit_destination(math::Vector3<int32_t>& point,
                                                                               int16_t radius, bool snap) const;
    // Puts the player down at the destination standing, the camera moved
    // along by the same displacement.
    Status teleport_player(math::Vector3<int32_t> destination, bool snap);
    Status move_actor(size_t index, math::Vector3<int32_t> destination, int16_t facing, bool snap);
    // A new actor of a definition, targeting the player; its roster index.
    Result<size_t> place_actor(size_t definition, uint16_t kind, ai::programs::Programs program,
                               math::Vector3<int32_t> destination, int16_t facing, bool snap);
    Status remove_actor(size_t index);
    Status kill_actor(size_t index);
    // Before the first update only: another character in the actor's slot
    // under its old identity, route and standing.
    Status replace_actor(size_t index, size_t definition, uint16_t kind, uint16_t program);
    // One of the player's 19 equipment counts; the HUD's selection moves to
    // the lowest stocked slot when its own runs out.
    Status set_inventory(size_t slot, uint8_t count);
    Status set_actor_behavior(size_t index, const ai::profiles::Overrides& overrides);
    void set_behavior_profiles(const ai::profiles::Settings& settings);
    // Limits 100 and 400; switching escalation on or off starts every actor's
    // encounters afresh.
    void set_damage_escalation(uint16_t increment, uint16_t maximum);
    // Clamps the settings in place.
    void set_bleeding(bleeding::Settings& settings);
    // The player's weapons as an equipment to share, in the sheathed
    // layout; models the mission drew itself get `image`.
    Result<morvek_assets::weapon::Equipment> player_equipment(
        const std::shared_ptr<const morvek_assets::texture::Vram>& image) const;
    // Installs an equipment of another identity with its voice; false when
    // that identity is already installed.
    Result<bool> set_player_equipment(const morvek_assets::Bytes& identity,
                                      const std::optional<morvek_assets::weapon::Equipment>& equipment,
                                      const std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>& voice);

    // --- Sound cues ------------------------------------------------------------
    // The update's sounds, ready to mix: the voice requests, then the extra
    // positioned sounds, then the burning fires, each heard by `listener`
    // when given, else at the player. The first error drops them all.
    Result<std::vector<audio::SourcedSound>> audio(const std::optional<audio::Listener>& listener,
                                                   std::span<const effects::Sound> extra,
                                                   const std::optional<audio::BurningSound>& burning) const;
    // The same into a list the host keeps, emptied first.
    Status audio(std::vector<audio::SourcedSound>& out, const std::optional<audio::Listener>& listener,
                 std::span<const effects::Sound> extra, const std::optional<audio::BurningSound>& burning) const;
    // --- Saved state ---------------------------------------------------------
    // The invariants the update, the events, the cinematics, the tile
    // missions and the tools rely on; run after every read, so a foreign
    // state is refused before it is stepped. The message names the first
    // broken one.
    Status validate() const;
    // Writes the game into a rewind frame: the assets' large parts and the
    // math tables shared, everything else as values, in the binary form's
    // order.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
    // Whether two games play the same mission on the same shared assets, so
    // that what a host built from one's assets serves the other.
    static bool same_scene(const Game& a, const Game& b);

    // --- What an update builds on --------------------------------------------
    // The world the actors, items and props of this update are given.
    actor::Context context();
    // The rules of this update as the actors' steps read them.
    actor::ActionContext action_context();

private:
    // The finish step's rules by phase, on the state taken out.
    Status trial_rules(trial::State& state);
    // Every active actor in roster order, each taken out for its steps.
    Status actor_pass(uint16_t pad);
    Status update_actor(actor::Actor& actor, uint16_t pad, const ai::profiles::Mission* mission);
    // The closing tail after a cinematic: the scene stands still.
    void cinematic_tail();
    // The end of a scene: control and the camera back to the player.
    Status end_cinematic();
    // No cinematic, a living player outside script control, and with the
    // camera rule not in the stealth-kill camera.
    bool player_can_edit(bool camera_rule) const;
    // The three phases of `audio`, appending.
    Status gather(std::vector<audio::SourcedSound>& out, const std::optional<audio::Listener>& listener,
                  std::span<const effects::Sound> extra, const std::optional<audio::BurningSound>& burning) const;
};
MORVEK_CODEC_COMPILED(Game)

}  // namespace morvek_core::game
