// The whole simulated state of one playable mission area of the second
// game: every actor (its AI agent with the actor inside, and its rig and
// feet), the live items, effects, the stage's collision and environment, the
// camera, the AI's shared state, the random generator, the mission and its
// statistics, and the optional training course.
//
// Actor slots: entry i of `agents` and entry i of `instances` describe the
// same actor; slots are handed out in creation order and never reordered.
//
// A World never holds the Assets it was built from. A copy is deep except
// for the immutable data it shares with the original: the training course's
// tutorial and each actor's imported unarmed moves (referred to, never
// copied), and the stage collision's grid (shared until one side writes to
// it). The binary form is the fields in declaration order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/game/bleeding.h"
#include "core/game/sheathing.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/effects/surface.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/motion.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/tutorial.h"
#include "core/morvek2/visibility.h"
#include "core/morvek2/world/rotation_memo.h"
#include "core/morvek2/world/controls.h"
#include "core/random.h"
#include "core/roster/reinforcement.h"
#include "core/scene.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_core::morvek2::world::assets {
struct Assets;
}

namespace morvek_core::morvek2::world::frame {
struct Frame;
}

namespace morvek_core::morvek2::world {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Vector3;

// Actor kinds of the guards.
inline constexpr int16_t kFirstGuardKind = 32;
inline constexpr int16_t kLastGuardKind = 95;
// `Instance::cast_slot` of an actor whose kind is not in the cast (the
// heroes); a cast kind gets kCastSlotBase + its place in the cast.
inline constexpr uint8_t kHeroCastSlot = 4;
inline constexpr uint8_t kCastSlotBase = 5;
// `Instance::instance_state` while the actor is hidden (invisibility, a
// resurrection under way).
inline constexpr uint8_t kInstanceHidden = 1;

// One cell without surfaces: the smallest stage collision a decoded state
// accepts, with no floor anywhere; a World holds it until it is built from
// its assets.
morvek_assets::morvek2::collision::Collision empty_stage_collision();

// One foot's sample: where it is and the floor under it.
struct Foot {
    Vector3<int32_t> position{};
    std::optional<int32_t> floor = 0;

    MORVEK_FIELDS(position, floor)
    bool operator==(const Foot&) const = default;

    // Where the foot's ground shadow lies: the floor height replaces Y only
    // when the foot is above its floor (Y grows downward).
    Vector3<int32_t> floor_point() const;
};

// The per-slot part of an actor that the World keeps beside its agent.
struct Instance {
    rig::Rig rig;
    // The actor's voice set (the high four bits of its voice numbers): the
    // bank program its voices come from.
    uint8_t cast_slot = kHeroCastSlot;
    int16_t bounds_height = 0;  // model height above the root when built
    std::array<Foot, 2> feet{};  // left, right
    uint16_t motion_mark = 0;    // the motion counter seen at the last animation step
    // kInstanceHidden while the renderer leaves the actor out: set by the
    // control cues, cleared by the item step.
    uint8_t instance_state = 0;

    MORVEK_FIELDS(rig, cast_slot, bounds_height, feet, motion_mark, instance_state)
    bool operator==(const Instance&) const = default;
};

// Kill statistics of the mission, each counter wrapping.
struct Statistics {
    uint8_t killed = 0;
    uint8_t stealth_kills = 0;
    uint8_t combat_kills = 0;
    uint8_t innocents = 0;

    MORVEK_FIELDS(killed, stealth_kills, combat_kills, innocents)
    bool operator==(const Statistics&) const = default;
};

// How the player enters an area.
struct Start {
    inventory::Inventory inventory;  // the player's, whole
    size_t hero = 0;                 // 0 to 2; also the player's kind
    uint32_t seed = 0;               // of the area's random generator
    uint8_t difficulty = 1;          // 1 to 3
};

// A built actor before it takes its slot.
struct BuiltActor {
    ai::runtime::Agent agent;
    Instance instance;
};

// A live edit's request to place an actor: what `create_defined_actor`
// builds, the layout program code it runs and where it stands.
struct Placement {
    Vector3<int32_t> position{};
    int16_t definition = 0;
    int16_t kind = 0;
    uint16_t program = 0;  // a layout AI code
    int16_t facing = 0;    // 4096 to the turn
    bool snap = false;     // onto the floor below `position`
};

// What the items' frame hands the step: the item surface quads (the body
// quads of a fading-in invisibility), the aiming reticle and the screen fade
// a closing resurrection asks for.
struct ItemOutput {
    std::vector<effects::surface::Quad> quads;
    std::optional<morvek2::items::aim::Reticle> reticle;
    std::optional<uint8_t> fade;  // 0 to 255
};

struct World {
    std::optional<tutorial::Training> training;  // only on a training course
    audio::Audio audio;
    morvek2::items::Items items;
    effects::Effects effects;
    camera::Camera camera;
    // The World's own copy of the assets' stage collision; trigger floors
    // rewrite its surfaces.
    morvek_assets::morvek2::collision::Collision stage_collision = empty_stage_collision();
    environment::Environment environment;
    bool hidden_scene = false;  // trigger floors do not fire while set
    std::vector<ai::runtime::Agent> agents;  // by actor slot
    std::vector<Instance> instances;         // by actor slot
    scene::Scene scene;
    collision::Collision collision;  // the slot table of bodies, weapons and items
    ai::runtime::System ai;
    random::Random random;
    size_t area = 0;  // the map number
    int32_t view_distance = 0;
    bool keep_all_active = false;
    std::set<size_t> script_hidden;  // actor slots the story script hid
    // The campaign sequence of the area; from 94 on, hero 0 does not keep a
    // request to draw its weapon while standing ready.
    uint16_t sequence = 0;
    size_t player_id = 0;
    uint8_t difficulty = 1;  // 1 to 3
    uint32_t tick = 0;       // display counter, wrapping
    uint16_t script = 0;     // story-script state; 0 when no script holds play
    terrain::Cursor cursor;  // the general-purpose terrain cursor
    terrain::probe::Probe probe;
    physics::Water water;
    terrain::probe::Options terrain_options;
    // The slot the player's head turns toward: the World's copy of the
    // player's target, which the attack body writes.
    std::optional<size_t> tracking;
    int32_t travel = 0;
    uint16_t effort = 0;
    controls::Controls controls;
    Statistics statistics;
    mission::Mission mission;
    // Decreased by some stealth kills while not 0.
    uint8_t stealth_counter = 0;
    // Where a resurrection returns the player when no marker is placed.
    Vector3<int32_t> fallback_point{};
    bool resurrecting = false;  // a resurrection has started and not finished
    // The alternate outfit the equipment screen chose, which the campaign
    // run carries from area to area.
    bool alternate = false;
    // Raised by one, skipping 0, whenever the player's model is rebuilt.
    uint32_t model_revision = 0;
    // The guards' floor samples, remembered; not part of the World's form.
    ai::navigation::SampleMemo samples;
    // The guards' sight measures, remembered; not part of the World's form.
    ai::sight::MeasureMemo sight_measures;
    // The actors' track samples, remembered; not part of the World's form.
    motion::TrackMemo track_samples;
    // The actors' root rotations, remembered; not part of the World's form.
    RotationMemo rotations;

    MORVEK_FIELDS(training, audio, items, effects, camera, stage_collision, environment, hidden_scene, agents,
                  instances, scene, collision, ai, random, area, view_distance, keep_all_active, script_hidden,
                  sequence, player_id, difficulty, tick, script, cursor, probe, water, terrain_options, tracking,
                  travel, effort, controls, statistics, mission, stealth_counter, fallback_point, resurrecting,
                  alternate, model_revision)
    MORVEK_VALUE_OUT_OF_LINE(World)
    bool operator==(const World&) const;
    // A restored World: its item table against its scene.
    Status validate() const;

    // The mission is in progress: no script holds play and the mission is
    // playing with no outcome pending.
    bool mission_in_progress() const;
    // Playing with no outcome pending, whatever the script.
    bool free_play() const;

    // The area of `layout` for `start`, from the assets loaded for them: the
    // player, the layout's cast, the environment, the pickups, the camera,
    // the first activation and the mission. The first failure is returned.
    static Result<World> create(const morvek_assets::morvek2::layout::Layout& layout, const Start& start,
                                const assets::Assets& assets);
    // Builds an actor of registry `kind` with the definition `definition`
    // for `slot`, its models in the scene and its body in the collision
    // table, without taking the slot. Scene models pushed before a failure
    // stay.
    Result<BuiltActor> build_actor(size_t slot, int16_t definition, int16_t kind, const Vector3<int32_t>& position,
                                   int16_t facing, const assets::Assets& assets);
    // `build_actor` for the next slot, which it then takes.
    Result<size_t> create_defined_actor(int16_t definition, int16_t kind, const Vector3<int32_t>& position,
                                        int16_t facing, const assets::Assets& assets);
    // Completes a built actor from its layout entry: motion, place, target,
    // programs, route and stock.
    Status configure_actor(size_t slot, const morvek_assets::morvek2::layout::Actor& placed,
                           const assets::Assets& assets);

    // The player's actor, or none when `player_id` names no slot.
    actor::Actor* player();
    const actor::Actor* player() const;

    // An actor of kind 32 to 95.
    bool is_guard(size_t slot) const;
    // A living guard, not protected, whose idle program is neither player
    // program and whose combat program is not disabled.
    bool on_duty_guard(size_t slot) const;

    // Activation and posing. `assets` is the Assets the World was built
    // from; each call returns the first message met, keeping what was done.
    // The initial pass: actors farther than the view distance from the
    // player go to sleep.
    void initialize_activation(const math::Math& math);
    // Every 30 display-counter units: deactivates far actors, wakes those in
    // the ring beyond the view distance, within `budget` (4 to 8).
    Status update_activation(const Vector3<int32_t>& eye, const Vector3<int32_t>& look, uint8_t budget,
                             const assets::Assets& assets);
    Status activate_actor(size_t slot, const assets::Assets& assets);
    // Puts one actor to sleep, sending a living one far from `eye` home.
    Status deactivate_actor(size_t slot, const Vector3<int32_t>& eye, const assets::Assets& assets);
    // The story script's show and hide.
    Status set_script_visible(size_t slot, bool visible, const assets::Assets& assets);
    // Frames the controlled actor; `reset` cuts to it first.
    Status update_camera(const assets::Assets& assets, bool reset);
    // The actor's rotation, position and pose into the scene.
    Status publish(size_t slot, const assets::Assets& assets);
    // One active actor into the scene: its root, whether it is on screen,
    // the player's travel, the motion's frame, the feet and the head.
    Status animate_actor(size_t slot, const assets::Assets& assets);
    // Turns the head (the third pose joint) toward what the actor looks at.
    Status turn_head(size_t slot, const math::Math& math);
    // Suspends the attack slots of the rig's joints whose attack bit is clear.
    void sync_attack_contacts(size_t slot);
    // Feeds every running weapon ribbon the edge of its weapon on screen.
    Status sample_weapon_ribbons(const assets::Assets& assets);
    // The effect pool's frame, then perhaps a ripple by the player.
    Result<effects::Frame> update_effects(const assets::Assets& assets);
    // The same into `out`, its lists' room kept.
    Status update_effects(const assets::Assets& assets, effects::Frame& out);
    // After each step: the mission's update and its three reactions.
    Result<std::optional<audio::Sound>> advance_mission(const assets::Assets& assets);
    // What the mission is told after a step; none without a player.
    std::optional<mission::Input> mission_input() const;
    Result<std::optional<audio::Sound>> apply_mission_flags(const mission::Flags& flags,
                                                            const assets::Assets& assets);
    // Where animation and effects look from: the camera's look point while
    // the stage holds the camera, else the controlled actor.
    Vector3<int32_t> reference_point() const;
    // The camera's view as the visibility tests take it.
    visibility::View view() const;
    // The actor a fighting actor's head follows: its own target, while of
    // the flag bits 0, 1 and 8 to 11 only bit 1 is set and it stands ready
    // or attacks.
    // Defined here, where the head's turn sees it: an optional returned out
    // of line is put together in memory and read back whole.
    static std::optional<size_t> head_target(const std::vector<ai::runtime::Agent>& agents, size_t slot) {
        constexpr uint32_t kFightingBits = 0xF03;
        constexpr uint32_t kFighting = 0x2;
        if (slot >= agents.size()) return std::nullopt;
        const actor::Actor& a = agents[slot].actor;
        if ((a.flags & kFightingBits) != kFighting) return std::nullopt;
        if (a.state != actor::State::Ready && a.state != actor::State::Attack) return std::nullopt;
        if (!a.target || *a.target >= agents.size()) return std::nullopt;
        return a.target;
    }

    // Reports one event of the actor at `slot`: the player's controls see it
    // first, then the sink with the actor's emitter. Defined in frame.h, over
    // any `controls::Events` sink.
    template <class Sink>
    Status emit(size_t slot, const controls::Event& event, Sink& sink);

    // Live editing by the host's tools, between steps. A refusal is a short
    // message and changes nothing; the edits that build actors work on a
    // copy and replace the World only when every step succeeded.
    //
    // The destination test: inside the stage collision grid, onto the floor
    // below with `snap`, and room for a body of `radius` and `height`. The
    // destination (snapped) and the probe sampled there.
    Result<std::pair<Vector3<int32_t>, terrain::probe::Probe>> edit_destination(Vector3<int32_t>& destination,
                                                                                int16_t radius, int16_t height,
                                                                                bool snap,
                                                                                const assets::Assets& assets) const;
    // Whether removal and repositioning may touch the actor: free play with a
    // living player, not the player, a story actor or a mission target.
    Status editable_actor(size_t index) const;
    // Plays the actor's death and credits the kill; a draw is spent only
    // when the kill succeeds.
    Status kill_actor(size_t index, const assets::Assets& assets);
    // The new actor's slot.
    Result<size_t> place_actor(const Placement& request, const assets::Assets& assets);
    // Hides the actor for good and drops every reference to it.
    Status remove_actor(size_t index, const assets::Assets& assets);
    // Consumes no draw: the camera refresh runs on the World's generator,
    // which is put back after it.
    Status teleport_player(Vector3<int32_t> destination, bool snap, const assets::Assets& assets);
    Status reposition_actor(size_t index, Vector3<int32_t> destination, int16_t facing, bool snap,
                            const assets::Assets& assets);
    Status set_actor_behavior(size_t index, std::optional<morvek_core::ai::profiles::Idle> idle,
                              std::optional<morvek_core::ai::profiles::Combat> combat);
    // Rebuilds an actor as another kind in its own slot before the mission
    // starts, inheriting what the mission and the layout know of it.
    Status replace_actor(size_t index, int16_t kind, int16_t definition, const assets::Assets& assets);
    // The navigation tool: whether the camera may orbit the player and the
    // player be turned, and the turn.
    bool player_can_orbit() const;
    bool player_can_steer() const;
    Status steer_player(int16_t facing, const assets::Assets& assets);

    // Gameplay settings on a running area and the training course driver.
    // Settings are clamped, never refused; every profile, sheathing, walking
    // and bleeding effect waits for the mission to be in progress.
    //
    // An on-duty guard the profiles may steer: flag bit 0x10, health, not a
    // tracked mission actor, not hidden by the story script.
    bool profile_eligible(size_t slot) const;
    // The profile pair the settings give the guard now; none while profiles
    // are not allowed, outside a mission in progress or for an ineligible slot.
    std::optional<ai::profiles::Selection> profile_selection(size_t slot) const;
    // Stores a changed selection (restarting the behaviour it steers) and
    // keeps or drops a pending reinforcement request; the agent's profile
    // after, or null for a slot past the agents.
    const ai::profiles::Profile* refresh_profile(size_t slot);
    // Stores the settings, decides whether profiles are allowed in this
    // mission, then refreshes every slot.
    void configure_profiles(const morvek_core::ai::profiles::Settings& settings, const assets::Assets& assets);
    // Switching escalation on or off restarts every actor's encounters; the
    // stored maximum is returned.
    uint16_t set_damage_escalation(uint16_t increment, uint16_t maximum);
    // `settings` is clamped in place; a speed change reaches a walking or
    // running player at once.
    Status set_player_sheathing(morvek_core::game::sheathing::Settings& settings, const assets::Assets& assets);
    // `settings` is clamped in place; the player's wound is made, updated or
    // removed, then the HUD follows.
    void set_bleeding(morvek_core::game::bleeding::Settings& settings);
    // The HUD's bandage count and selection from the player's wound.
    void sync_bandages();
    // One frame of the player's wound: a requested bandage, the damage and
    // the countdown.
    void bleeding_tick();
    // Starts, changes or ends the player's scripted walk with a native clip.
    Status set_player_walk(bool on, int16_t clip, const assets::Assets& assets);
    // One frame of the training course: the tutorial's step on
    // `training_input`, then `apply_training`; an empty output outside
    // training.
    Result<tutorial::Output> update_training(const assets::Assets& assets);
    // What the tutorial's step is told this frame; "Missing training
    // narration" for a playing cue the course data lacks.
    Result<tutorial::Input> training_input(const assets::Assets& assets) const;
    // The step's requests in order: the narration started, the course
    // entered (its failure returned at once), the global alert reset.
    Status apply_training(const tutorial::Output& output, const assets::Assets& assets);
    // Prepares a course the player just entered: shuriken pickups for course
    // 2, the dummies revived for course 3.
    Status enter_training_course(size_t course, const assets::Assets& assets);
    // The half extents of an actor's body slot: half its width across, half
    // its height up, an eighth of it for a corpse lying down.
    static Vector3<int16_t> body_half_box(const actor::Actor& a, bool dead);
    // One active actor's frame within the step (core/morvek2/world/update/
    // actor.h): its move and floors, falling death and trigger floors,
    // ceilings, water, slopes and conveyors, contacts, death events, the AI
    // decision, severing, control, air and item selection, dismemberment and
    // animation. `pad` is the step's, after its gate; `sink` hears both the
    // controls' and the environment's events. The first message ends the
    // frame, keeping what was done.
    template <class Sink>
    Status update_actor(size_t slot, uint16_t pad, assets::Assets& assets, Sink& sink);
    // The AI's frame for the actor at `index` (core/morvek2/world/decision.h):
    // the buttons it pressed on the actor's pad. `input` holds player one's
    // pad in its low half and player two's in its high half; `voices` hears
    // the voices and motions the decision asks for.
    template <class Voices>
    Result<uint16_t> decide_actor(size_t index, uint32_t input, const assets::Assets& assets, Voices& voices);

    // Dismemberment: a dead actor's head or arm cut off, flying, at rest on
    // the stage and put back when the actor lives again.
    // Whether the actor at `slot` (health exactly 0) is at the frame where
    // its death cuts: a stealth kill's cut event of `stealth`, or the fifth
    // frame of a falling death. The first stealth-kill frame arms its Death.
    bool severing_frame(size_t slot, const morvek_assets::morvek2::registry::stealth::Table& stealth);
    // After the actor's control step: a living actor gets its part back
    // (and is published again), a loose part moves one step, and with
    // `sever` a dead actor's Death may cut a part off.
    Status update_dismemberment(size_t slot, const assets::Assets& assets, bool sever);
    // Takes the Death away; true when a loose part was put back on.
    bool restore_dismemberment(size_t slot);

    // --- The world step ---------------------------------------------------
    // One frame in the order recordings of the retail game rely on. The
    // first half (core/morvek2/world/step.h) runs every phase up to the
    // frame's assembly; the second half ends the frame: the scene stamp, the
    // texture phase and scrolls, the display counter advanced by `cadence`
    // (0, 1 or 3), activation within `budget` and the collision pass. A
    // message ends the step with what ran kept; the host then calls
    // `advance_mission`. The assets are written too: a wall alignment
    // rewrites the playing clip's first keys in the shared clip map.
    template <class Sink>
    Result<frame::Frame> step(uint16_t pad, assets::Assets& assets, Sink& sink);
    template <class Sink>
    Result<frame::Frame> begin_recorded_update(uint16_t pad, assets::Assets& assets, Sink& sink);
    // Both into `out`, whose lists keep their room from the frames before,
    // so a host stepping every update into the same frames allocates none
    // for them. `out` is left partly written by a message.
    template <class Sink>
    Status step(frame::Frame& out, uint16_t pad, assets::Assets& assets, Sink& sink);
    template <class Sink>
    Status begin_recorded_update(frame::Frame& out, uint16_t pad, assets::Assets& assets, Sink& sink);
    Status finish_recorded_update(const assets::Assets& assets, uint8_t budget, uint8_t cadence);
    // `finish_recorded_update` with cadence 1.
    Status finish_tick(const assets::Assets& assets, uint8_t budget);
    // The items' frame: the live items and the aim advance
    // (core/morvek2/world/update/items.h).
    template <class Sink>
    Result<ItemOutput> update_items(const assets::Assets& assets, Sink& sink);
    // Every live item one frame, oldest first (core/morvek2/world/update/
    // items.h): its kind's step, its sounds, a resurrection's voice, rice,
    // markers and pickups, its removal and the fire blasts it leaves, which
    // advance later in the same frame. Quads and the fade go into `frame`.
    template <class Sink>
    Status advance_items(const assets::Assets& assets, Sink& sink, ItemOutput& frame);
    // The HUD's frame under the items gate: the bandages, `Hud::step` of the
    // player and the reticle; with the gate closed only its strip offset is
    // cleared.
    Status update_hud(bool open, const std::optional<morvek2::items::aim::Reticle>& reticle);

    // The environment phase of the step: fires, emitters, object contacts,
    // running triggers, object activation and placement, and the frame's
    // scenery. Events go to `sink` through the alert-aware wrapper; the first
    // failure ends the phase, keeping what was done.
    Result<environment::scenery::Frame> update_environment(const assets::Assets& assets, environment::Events& sink);
    // --- Reinforcements: guards calling hidden recruits ---------------------
    // The host's settings: the call (its count kept at most 32) and the
    // population cap of all-active mode, 0 for none. Witnessed kills start from the agents' present health.
    void configure_reinforcements(const morvek_core::roster::ReinforcementCall& call, uint16_t limit);
    // Whether the stage terrain blocks the straight line from `from` to `to`,
    // walked in segments of at most 30,000 units per axis. The walk keeps its
    // own terrain cursor, so the World's queries see no change.
    Result<bool> reinforcement_cover(const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                     const math::Math& math) const;
    // Whether one more call or recruit fits: a count, the agent bounds of the
    // mode and the eliminate-all quota.
    bool reinforcement_capacity() const;
    // Once per step: the witnesses of guards' deaths and the calls of guards
    // asking for aid. Errors of the motion, weapon, placement and alert
    // operations end the step with what was done kept.
    Status update_reinforcements(const assets::Assets& assets);

    // Writes the World into a rewind frame or save state in field order: the
    // tutorial shared by identity, the stage collision by content, every
    // other field as a value. The first failure ends the capture.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};
MORVEK_CODEC_COMPILED(World)

}  // namespace morvek_core::morvek2::world
