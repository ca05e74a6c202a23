// A mission's scripted scenes: the start from a triggered event, the command
// batches that run between waits, the per-update step with its actor
// follow-ups, the end, the camera pans and the caption layout.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/game/game.h"

namespace morvek_core::game {

namespace w = morvek_assets::wrap;
namespace cmd = morvek_assets::script::command;
using morvek_assets::fail;
using morvek_assets::script::Command;
using PanValue = cmd::Pan::Value;

namespace {

constexpr uint64_t kEndingStage = 8;  // sequence 0 plays one of five endings by grade
constexpr int16_t kEndingBase = 5;
using morvek_assets::stage::kTankaStage;  // also the execution scene's
constexpr int16_t kExecutionSequences[] = {20, 100};
constexpr uint16_t kArmedIdle = 0x0501;
constexpr uint16_t kDrawWeapon = 0x080E;
constexpr uint16_t kDeathMotion = 0x1100;
constexpr int16_t kDeathCryKind = 167;
constexpr int16_t kDeathCrySound = 65;
constexpr int16_t kNever = 0x7FFF;  // a follow-up loop count that is never reached
constexpr int32_t kDormantHeight = 20000;  // cast this far above or below the player sleeps
constexpr uint8_t kTail = 30;
constexpr uint16_t kRootShown = 0x4000;
constexpr uint16_t kNodeFlag = 0x0001;
constexpr uint16_t kRevived = 0x0004;
constexpr int16_t kBloodSpread = 30;
constexpr int32_t kFlashLength = 5;

// Caption layout.
constexpr int16_t kCaptionY = 92;
constexpr int16_t kLineHeight = 16;
constexpr uint8_t kLineFeed = 10;
constexpr uint32_t kLayoutBytes = 48;
constexpr uint32_t kImageBytes = 40;
constexpr uint32_t kGlyphBytes = 52;
constexpr uint32_t kTankaBytes = 24;
constexpr uint8_t kTankaFull = 128;
constexpr uint8_t kTankaStep = 8;
constexpr std::array<std::array<int16_t, 2>, cinematic::kTanka> kTankaSpots = {
    {{50, -4}, {30, 4}, {10, 12}, {-10, -4}, {-30, 4}, {-58, 40}}};

// An index the cinematic holds: only a state written elsewhere can hold a
// stale one.
Result<actor::Actor*> cast_at(roster::Roster& roster, size_t index) {
    actor::Actor* a = roster.get_mut(index);
    if (!a) return fail("Cinematic actor no longer exists");
    return a;
}

// The same lookup as cast_at with another failure text. The start of a scene also uses it for each
// id of the live list, not just for the player.
Result<actor::Actor*> player_at(roster::Roster& roster, size_t index) {
    actor::Actor* a = roster.get_mut(index);
    if (!a) return fail("Actor no longer exists");
    return a;
}

bool is_dead(const actor::Actor& a) { return a.status == actor::state::State::Dead; }

// The point the camera frames on an actor: 300 below the top of its height.
Result<math::Vector3<int32_t>> head_point(const actor::Actor& a, const morvek_assets::stage::MissionAssets& assets) {
    const auto* definition = MORVEK_TRY(a.character(assets));
    math::Vector3<int32_t> p = a.position;
    // Smaller y is higher up, so the height is subtracted: an actor at y = 0 with height 1700 is
    // framed at -1400.
    p.y = w::add32(w::sub32(p.y, definition->height()), 300);
    return p;
}

// The horizontal offset of an eye `distance` away along `yaw`, in the
// console's mixed shifts.
std::array<int32_t, 2> orbit_offset(const math::Math& math, int16_t yaw, int16_t distance) {
    const auto [s, c] = math.pair(yaw);
    // Both axes come to the product divided by 4096, rounded down and kept to 16 bits. With
    // distance 100, a sine of 4096 gives x = -100, and a cosine of 4096 gives z = -6553600 >> 16 =
    // -100.
    const int32_t x = int16_t(uint16_t(uint32_t(w::mul32(w::neg32(s), distance)) >> 12));
    const int32_t z = w::neg32(w::mul32(w::mul32(c, distance), 16)) >> 16;
    return {x, z};
}

// Script positions are 16-bit and coarse. Blood is scaled by 10, camera points by 100 and
// placements by 1000, so -2900, -290 and -29 in the three commands all mean -29000 in the world.
math::Vector3<int32_t> scaled(const std::array<int16_t, 3>& p, int32_t by) {
    return {w::mul32(p[0], by), w::mul32(p[1], by), w::mul32(p[2], by)};
}

// The end-of-scene and start-of-scene idle: drawn weapon or bare.
uint16_t idle_motion(const actor::Actor& a) { return (a.attribute & actor::kWeaponDrawn) ? kArmedIdle : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The start

Result<bool> Game::start_cinematic(uint8_t sequence) {
    // Stage 8's ending by the grade so far.
    int16_t s = sequence;
    // Only a request for sequence 0 is redirected: a grade of 2 plays sequence 5 - 2 = 3.
    if (assets.stage.index == kEndingStage && s == 0) s = int16_t(kEndingBase - record().score(kEndingStage).grade);

    // An unknown sequence returns here, before the cast, the camera or the cinematic's state has
    // been touched.
    const auto marker = assets.scripts->cutscenes.sequence(s);
    if (!marker) return false;

    // The execution version of stage 10's scenes.
    const actor::Actor* hero = MORVEK_TRY(player_at(roster, player));
    const bool execution = combat.dismemberment.execution_scene && assets.stage.index == kTankaStage &&
                           !assets.trial_setup && hero->kind == 0 &&
                           std::find(std::begin(kExecutionSequences), std::end(kExecutionSequences), s) !=
                               std::end(kExecutionSequences);

    // Cleared first so that a table left from an execution scene is not used by this one: the
    // runner prefers cinematic.commands whenever it is set.
    cinematic.commands.reset();
    if (execution) cinematic.commands = cinematic::execution::commands(assets.scripts->cutscenes.commands);
    cinematic.sequence = s;
    cinematic.pad = input;
    cinematic.stream = marker->value;
    // The marker itself is skipped. The index comes from the shared table but is also used in the
    // execution table, so that table must keep the markers it is started from at the same index.
    cinematic.position = marker->index + 1;
    cinematic.controlled = {};
    // Until a camera command names another actor, orbits and the following pan work around the
    // player.
    cinematic.focus = player;
    cinematic.text.clear();

    // The cast stops where it stands.
    actor::Context world = context();
    // The flag is dropped for the whole live list first, including the dead and dormant actors
    // that the next loop passes over.
    for (const size_t id : roster.live) {
        actor::Actor* a = MORVEK_TRY(player_at(roster, id));
        a->scripted = false;
    }
    for (const size_t id : roster.live) {
        actor::Actor* a = MORVEK_TRY(player_at(roster, id));
        if (is_dead(*a) || (a->attribute & actor::kDormant)) continue;
        MORVEK_TRY(a->clear_attack(world, 3));
        if (id == player) MORVEK_TRY(camera.normal(camera::Focus::of(*a), math));
        MORVEK_TRY(a->enter(world, idle_motion(*a), 1));
        a->pad.held = 0;
    }

    // The first batch runs before active is raised. If it returns false, because of a wait of 0 or
    // a command that could not be carried out, no scene starts, though the cast has already been
    // put into its idle pose.
    if (!MORVEK_TRY(cinematic_commands())) return false;
    cinematic.active = true;
    cinematic.elapsed = 0;
    intelligence.cinematic_hold = true;
    // A halt of All is stronger than the scene's own and is left alone, here and in end_cinematic.
    if (intelligence.action_halt != ai::Halt::All) intelligence.action_halt = ai::Halt::Nearby;
    MORVEK_TRY(player_at(roster, player))->target_model.reset();
    // Motions in the first batch copied cinematic.active into scripted before this start had
    // raised it, so the actors holding a slot are marked here.
    for (const auto& slot : cinematic.controlled)
        if (slot) MORVEK_TRY(cast_at(roster, slot->actor))->scripted = true;
    if (cinematic.stream > 0) stream_requests.emplace_back(cinematic.stream);
    return true;
}

// ---------------------------------------------------------------------------
// The command runner

Result<bool> Game::cinematic_commands() {
    // Runs commands until a wait or a refusal. True means the scene goes on and position rests on
    // the wait that stopped it; false means the scene is over. An error is kept for broken data,
    // such as a table that ends without a wait.
    for (;;) {
        const std::vector<Command>& table =
            cinematic.commands ? *cinematic.commands : assets.scripts->cutscenes.commands;
        if (cinematic.position >= table.size()) return fail("Cinematic reached the table end without a wait command");
        // A copy: the actor and camera commands reach into the game.
        const Command command = table[cinematic.position];
        std::optional<bool> returned;
        if (const auto* marker = std::get_if<cmd::Sequence>(&command)) {
            // A marker does not stop the run. A sequence with no closing wait would go straight on
            // into the commands of the next one.
            if (marker->value == -1) stream_requests.emplace_back(std::nullopt);
        } else if (const auto* wait = std::get_if<cmd::Wait>(&command)) {
            cinematic.wait = wait->frame;
            // Frame 0 is the end mark of a sequence, so it returns false where any other wait
            // returns true.
            returned = wait->frame != 0;
        } else if (const auto* cast = std::get_if<cmd::Actor>(&command)) {
            if (!MORVEK_TRY(cinematic_actor(*cast))) returned = false;
        } else if (const auto* shot = std::get_if<cmd::Camera>(&command)) {
            if (!MORVEK_TRY(cinematic_camera_command(shot->action))) returned = false;
        } else if (const auto* pan = std::get_if<cmd::Pan>(&command)) {
            cinematic.pan = pan->value;
            cinematic.pan_speed = pan->duration;
        } else if (const auto* effect = std::get_if<cmd::Effect>(&command)) {
            if (const auto* blood = std::get_if<cmd::Blood>(&effect->action)) {
                MORVEK_TRY(effects.blood(scaled(blood->position, 10), blood->amount, kBloodSpread, random,
                                         assets.terrain, cursor));
            } else if (const auto* fade = std::get_if<cmd::Fade>(&effect->action)) {
                // The fade is given the current clock as its start and clock + 5 as its end,
                // whatever duration the command carries beside them.
                const size_t slot = effects.allocate();
                effects.slots[slot] = effects::fade::Fade{fade->colour, fade->duration, clock,
                                                          w::add32(clock, kFlashLength), 0};
            }
        } else if (const auto* caption = std::get_if<cmd::Text>(&command)) {
            cinematic.text.clear();
            // A text command without an offset just removes the caption, as the text was cleared
            // above.
            if (caption->offset) {
                const auto text = MORVEK_TRY(assets.scripts->cutscenes.text(*caption->offset));
                cinematic.text.assign(text.begin(), text.end());
            }
            // Stage 10's tanka are switched by digit texts, never shown.
            const actor::Actor* hero = MORVEK_TRY(player_at(roster, player));
            const auto& t = cinematic.text;
            // A text starting with '0' hides every tanka and '3' turns on the third, at index 2. A
            // digit above kTanka switches nothing, but its text is still cleared so that it is not
            // laid out as a caption.
            if (assets.stage.index == kTankaStage && hero->kind == 0 && !t.empty() && t[0] >= '0' && t[0] <= '9') {
                const size_t digit = size_t(t[0] - '0');
                if (digit == 0) cinematic.tanka.fill(false);
                if (digit >= 1 && digit <= cinematic::kTanka) cinematic.tanka[digit - 1] = true;
                cinematic.text.clear();
            }
        }
        // Returning before the increment leaves position on the wait. cinematic_step steps over it
        // once the time has come.
        if (returned) return *returned;
        cinematic.position += 1;
    }
}

Result<bool> Game::cinematic_actor(const cmd::Actor& command) {
    // A command for an actor that is not in the roster returns false, and the runner then ends the
    // scene.
    const std::optional<size_t> found = roster.find(command.actor);
    if (!found) return false;
    MORVEK_TRY(player_at(roster, player));
    const size_t id = *found;
    actor::Actor& a = *MORVEK_TRY(cast_at(roster, id));
    actor::Context world = context();

    if (const auto* place = std::get_if<cmd::Place>(&command.action)) {
        // The scene reset: the body whole again and in view.
        if (a.severed) {
            // The cut part is taken out of the actor and its model hung back on the parent it had,
            // with the loose flag and tick cleared, so the body moves as one again.
            const game::dismemberment::Part cut = *std::exchange(a.severed, std::nullopt);
            const size_t m = MORVEK_TRY(a.part(size_t(cut.index)));
            if (m >= scene.models.size()) return fail("Missing coordinate");
            scene::Model& node = scene.models[m];
            node.parent = cut.parent;
            node.flags &= uint16_t(~scene::kLoosePart);
            node.tick = 0;
        }
        a.attribute &= uint16_t(~actor::kDormant);
        a.motion.mask = 0x7FFF;
        // With all slots taken, a later Motion for an actor that holds none is refused. In that
        // case the armed idle is entered here, without a slot.
        const bool full = std::all_of(cinematic.controlled.begin(), cinematic.controlled.end(),
                                      [](const auto& slot) { return slot.has_value(); });
        if (full) MORVEK_TRY(a.enter(world, kArmedIdle, 1));
        a.velocity = {0, 0, 0};
        if (a.root_model >= scene.models.size()) return fail("Missing coordinate");
        scene.models[a.root_model].flags |= kRootShown;
        for (const size_t m : a.models) {
            if (m >= scene.models.size()) return fail("Missing coordinate");
            scene.models[m].flags &= uint16_t(~kNodeFlag);
        }
        // The Idle command leaves health at -1. Placing such an actor brings it back with full
        // health and marks it revived; the player is left out.
        if (id != player && a.health == -1) {
            a.attribute |= kRevived;
            a.health = a.max_health;
        }
        if (place->placement) {
            const cmd::Placement& at = *place->placement;
            const int32_t x = w::mul32(at.position[0], 1000);
            const int32_t y0 = w::mul32(at.position[1], 1000);
            const int32_t z = w::mul32(at.position[2], 1000);
            // The probe starts 1000 above the scripted height, so a floor slightly above that
            // height can still be found.
            const int32_t floor = MORVEK_TRY(terrain::level(assets.terrain, cursor, {x, w::sub32(y0, 1000), z}, 0));
            // The smaller y is the higher point. With y0 = 0, a floor at -200 lifts the actor to
            // -200, while a floor at 300 leaves it at 0: an actor is raised out of the ground but
            // not lowered onto it.
            const int32_t y = floor == terrain::kNoFloor ? y0 : std::min(y0, floor);
            a.position = {x, y, z};
            // Home moves along with the actor. Activation sends resting actors back to their home,
            // so an old one could pull the actor away from where the scene put it.
            a.home = {x, z};
            a.rotation[1] = at.facing;
            scene.models[a.root_model].set_local(a.root(math));
        }
        if (id != player) {
            const actor::Actor* hero = MORVEK_TRY(player_at(roster, player));
            // A placement 21 units above or below a player at height 0 is 21000 away and puts the
            // actor to sleep, unless the floor raised it back into range. The difference is taken
            // in 64 bits so that it cannot overflow.
            if (std::abs(int64_t(a.position.y) - hero->position.y) > kDormantHeight) a.attribute |= actor::kDormant;
        }
        return true;
    }

    if (std::holds_alternative<cmd::Idle>(command.action)) {
        a.health = -1;
        // The mask clears the bits 0x80, 0x04 and 0x02, and 0x82 sets the first and last again.
        // The net effect is that the revived bit 0x04 goes and the other two are on.
        a.attribute = uint16_t((a.attribute & 0xFF79) | 0x82);
        a.motion.action = -1;
        MORVEK_TRY(a.enter_cinematic(world, 0));
        MORVEK_TRY(a.play_pose(world));
        a.motion.count = w::sub16(a.motion.count, 1);
        return true;
    }

    const auto& play = std::get<cmd::Motion>(command.action);
    const uint16_t motion = uint16_t(play.motion);
    // The high byte of a motion is its status: 0x1100 gives 17 and 0x0109 gives 1.
    const uint16_t status = motion >> 8;
    // A status 17 motion kills an actor that is still alive: health drops to 0 at once, and the
    // life request passes the new value on to combat.
    if (status == 17 && a.health > 0) {
        a.health = 0;
        combat.request_life(id, 0, a.max_health);
    }
    // A dead actor takes only motions of status 16 and 17. Anything else returns false, which ends
    // the scene.
    if (status != 16 && status != 17 && is_dead(a)) return false;
    auto& slots = cinematic.controlled;
    // The actor's own slot is looked for before a free one, so a second motion replaces the first
    // and one actor does not fill two slots. With no slot left the command is refused.
    auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s && s->actor == id; });
    if (slot == slots.end()) slot = std::find_if(slots.begin(), slots.end(), [](const auto& s) { return !s; });
    if (slot == slots.end()) return false;
    a.motion.action = -1;
    MORVEK_TRY(a.enter_cinematic(world, motion));
    MORVEK_TRY(a.play_pose(world));
    a.motion.count = w::sub16(a.motion.count, 1);
    // Value 0 is the loop count at which the follow-up is due, and zero or less means it is not
    // reached. Value 1 is the motion to follow: 0 stands for the armed idle, and -1 is handled in
    // cinematic_step.
    const int16_t until = play.values[0] <= 0 ? kNever : play.values[0];
    const int16_t next = play.values[1] == 0 ? int16_t(kArmedIdle) : play.values[1];
    *slot = cinematic::Controlled{id, until, next};
    a.scripted = cinematic.active;
    if (motion == kDeathMotion && a.kind == kDeathCryKind) effects.sounds.push_back({{0, 0, 0}, kDeathCrySound});
    return true;
}

Result<bool> Game::cinematic_camera_command(const cmd::CameraAction& framing) {
    // Both points start from the present camera, so a command that names only the eye keeps the
    // look point, and the other way round.
    math::Vector3<int32_t> eye = camera.position;
    math::Vector3<int32_t> look = camera.reference;
    if (const auto* orbit = std::get_if<cmd::Orbit>(&framing)) {
        const actor::Actor* f = MORVEK_TRY(cast_at(roster, cinematic.focus));
        // The angle is relative to the way the focus actor faces, so the same command frames it
        // from the same side however it is turned. The eye is level with its head point.
        const auto [dx, dz] = orbit_offset(math, w::add16(orbit->angle, f->rotation[1]), orbit->distance);
        const auto head = MORVEK_TRY(head_point(*f, assets));
        eye = {w::add32(f->position.x, dx), head.y, w::add32(f->position.z, dz)};
    } else if (const auto* at = std::get_if<cmd::Eye>(&framing)) {
        eye = scaled(at->position, 100);
    } else if (const auto* on = std::get_if<cmd::EyeOnActor>(&framing)) {
        const std::optional<size_t> found = roster.find(on->actor);
        // A missing eye actor leaves the shot as it is and the scene goes on, whereas a missing
        // look target below returns false and ends it.
        if (!found) return true;
        eye = MORVEK_TRY(head_point(*MORVEK_TRY(cast_at(roster, *found)), assets));
        cinematic.focus = *found;
    } else if (const auto* target = std::get_if<cmd::LookAt>(&framing)) {
        look = scaled(target->position, 100);
    } else if (const auto* on_target = std::get_if<cmd::LookAtActor>(&framing)) {
        const std::optional<size_t> found = roster.find(on_target->actor);
        if (!found) return false;
        look = MORVEK_TRY(head_point(*MORVEK_TRY(cast_at(roster, *found)), assets));
        // The focus outlives this command: later orbits circle this actor, and pan P8 follows its
        // head.
        cinematic.focus = *found;
    }
    camera.position = eye;
    camera.reference = look;
    camera.view = MORVEK_TRY(camera::view_matrix(eye, look, 0, math));
    return true;
}

// ---------------------------------------------------------------------------
// The per-update step and the end

Status Game::cinematic_step() {
    // The follow-ups of the scripted motions.
    actor::Context world = context();
    // Follow-ups come before the commands of the same update, so a slot freed here can be claimed
    // by a Motion in the batch that runs below.
    for (auto& slot : cinematic.controlled) {
        if (!slot) continue;
        actor::Actor& a = *MORVEK_TRY(cast_at(roster, slot->actor));
        if (a.motion.loops < slot->until) continue;
        // With -1 the actor stays in its motion and keeps its slot. The loop count starts over
        // from -1 and the sideways movement stops, while the vertical speed is left alone.
        if (slot->next == -1) {
            a.motion.loops = -1;
            a.velocity[0] = 0;
            a.velocity[2] = 0;
        } else if (!is_dead(a)) {
            MORVEK_TRY(a.enter_cinematic(world, uint16_t(slot->next)));
            a.scripted = false;
            slot.reset();
        }
    }

    // Waits are absolute.
    cinematic.elapsed = w::add16(cinematic.elapsed, 1);
    if (cinematic.elapsed < cinematic.wait) return {};
    cinematic.position += 1;
    if (MORVEK_TRY(cinematic_commands())) return {};
    return end_cinematic();
}

Status Game::end_cinematic() {
    intelligence.cinematic_hold = false;
    if (intelligence.action_halt != ai::Halt::All) intelligence.action_halt = ai::Halt::Off;
    MORVEK_TRY(camera.normal(camera::Focus::of(*MORVEK_TRY(player_at(roster, player))), math));
    actor::Context world = context();
    for (const auto& slot : cinematic.controlled) {
        if (!slot) continue;
        actor::Actor& a = *MORVEK_TRY(cast_at(roster, slot->actor));
        a.scripted = false;
        if (is_dead(a)) continue;
        // Actors with a drawn weapon go back to the armed idle, those of kinds 0x80 to 0x8F
        // without one draw it, and the rest take motion 0. The dead were passed over above and
        // keep their pose.
        uint16_t motion = 0;
        if (a.attribute & actor::kWeaponDrawn)
            motion = kArmedIdle;
        else if ((a.kind & 0xF0) == 0x80)
            motion = kDrawWeapon;
        MORVEK_TRY(a.enter(world, motion, 1));
    }
    // With a stream playing, the scene is not closed yet: the tail is set to 30, active stays true
    // and no stop is queued. Without one it ends at once.
    if (cinematic.stream > 0) {
        cinematic.tail = kTail;
        return {};
    }
    cinematic.tail = 0;
    cinematic.active = false;
    stream_requests.emplace_back(std::nullopt);
    return {};
}

// ---------------------------------------------------------------------------
// The camera pan

Status Game::cinematic_camera(uint16_t pad) {
    math::Vector3<int32_t> eye = camera.position;
    math::Vector3<int32_t> look = camera.reference;
    const int32_t dx = w::sub32(eye.x, look.x);
    const int32_t dz = w::sub32(eye.z, look.z);
    const int32_t distance =
        dx == 0 && dz == 0 ? 0 : math.square_root(w::add32(w::mul32(dx, dx), w::mul32(dz, dz)));
    // Taken from the eye towards the look point, so that orbit_offset with this yaw and distance
    // leads back to the present eye, give or take rounding. The pans below change one of the two
    // and rebuild the eye.
    int16_t yaw = MORVEK_TRY(math.atan2(w::neg32(dx), w::neg32(dz)));
    // Both values are the same half turn; keeping one of them gives the pans a single starting
    // value.
    if (yaw == -2048) yaw = 2048;
    const int16_t speed = cinematic.pan_speed;
    const auto around = [&](int16_t turn, int16_t d) {
        const auto [ox, oz] = orbit_offset(math, turn, d);
        eye = {w::add32(look.x, ox), eye.y, w::add32(look.z, oz)};
    };

    switch (cinematic.pan) {
    // P0 leaves the camera and its view matrix untouched, while P9 keeps both points but still
    // rebuilds the matrix.
    case PanValue::P0: return {};
    // The player's normal camera takes over with the pad, so the eye and look computed above are
    // not written back.
    case PanValue::P1: {
        const actor::Actor* hero = MORVEK_TRY(player_at(roster, player));
        return camera.advance(camera::Focus::of(*hero), pad,
                              camera::Context{assets.terrain, cursor, math, body_tables, scene});
    }
    case PanValue::P2: around(w::add16(yaw, speed), w::to_i16(distance)); break;
    case PanValue::P3: around(w::sub16(yaw, speed), w::to_i16(distance)); break;
    case PanValue::P4: eye.y = w::sub32(eye.y, speed); break;
    case PanValue::P5: eye.y = w::add32(eye.y, speed); break;
    case PanValue::P6: around(yaw, w::sub16(w::to_i16(distance), speed)); break;
    case PanValue::P7: around(yaw, w::add16(w::to_i16(distance), speed)); break;
    // The look point is read again at each call, so the view follows the focus actor as it moves
    // while the eye stays put.
    case PanValue::P8: look = MORVEK_TRY(head_point(*MORVEK_TRY(cast_at(roster, cinematic.focus)), assets)); break;
    case PanValue::P9: break;
    }
    camera.position = eye;
    camera.reference = look;
    camera.view = MORVEK_TRY(camera::view_matrix(eye, look, 0, math));
    return {};
}

// ---------------------------------------------------------------------------
// The caption and the tanka

void Game::cinematic_text() {
    auto& c = cinematic;
    // A Japanese caption is drawn into video memory once per new text.
    if (c.text != c.laid_text) {
        // Comparing with laid_text keeps this to one call per change of text, and an emptied
        // caption counts as a change too.
        c.caption_image = assets.font->prepare_caption(c.text, assets.vram);
        c.laid_text = c.text;
    }

    c.sprites.clear();
    drawing.bytes += kLayoutBytes;

    if (c.caption_image) {
        hud::Sprite sprite;
        sprite.image = *c.caption_image;
        sprite.position = {int16_t(-(c.caption_image->width / 2)), kCaptionY};
        sprite.color = {255, 255, 255};
        c.sprites.push_back(sprite);
        drawing.bytes += kImageBytes;
    } else {
        // The stage font, centred on the whole text.
        const auto& font = assets.font;
        // Codes below 32 keep their number, 32 to 191 lose 32, and from 192 on they lose 96: 'A'
        // (65) is glyph 33 and 0xC0 (192) is glyph 96.
        const auto glyph = [](uint8_t c) {
            int32_t g = c - 96;
            if (c < 192) g += 64;
            if (c < 32) g += 32;
            return size_t(g);
        };
        // 0x92, the curly apostrophe of Windows-1252, is drawn with the plain one at 0x27.
        const auto mapped = [](uint8_t b) { return b == 0x92 ? uint8_t(0x27) : b; };
        int32_t total = 0;
        for (const uint8_t b : c.text) total += font->widths[glyph(mapped(b))];
        // All lines start here: widths adding up to 120 over the whole text give -60, and a line
        // feed returns to the same x.
        const int32_t x0 = -(total / 2);
        const uint16_t page = font->image.page;
        const uint32_t depth = (page >> 7) & 3;
        // The console's variable shifts: a depth of 3 shifts by 31.
        const uint32_t down = 2 - depth;
        // A glyph cell is three 16-bit words wide in video memory, which is 12 pixels at depth 0,
        // 6 at depth 1 and 3 at depth 2.
        const uint32_t width = uint32_t(w::sllv(3, down));
        int32_t x = x0;
        int32_t y = kCaptionY;
        for (const uint8_t b : c.text) {
            if (b == kLineFeed) {
                y += kLineHeight;
                x = x0;
                continue;
            }
            // Accented capitals are raised by 4 and small accented letters by 2 to make room for
            // the accent. The cedilla hangs below instead, so 0xC7 stays on the line and 0xE7 is
            // lowered by 3.
            int32_t dy = 0;
            if (b >= 0xC0 && b <= 0xDF)
                dy = b == 0xC7 ? 0 : -4;
            else if (b == 0xE7)
                dy = 3;
            else if (b >= 0xE0)
                dy = -2;
            const uint8_t ch = mapped(b);
            const size_t g = glyph(ch);
            // The column can be read from the character code because glyph() shifts codes by
            // multiples of 16 only. 'A' (65) has column 1 and row 33 / 16 = 2, so its cell lies 3
            // words right and 32 lines down from the font's corner.
            const uint32_t cell_x = 64 * (page & 0xF) + w::srlv(font->image.uv[0], down) + 3 * (ch & 0xF);
            const uint32_t cell_y = (font->image.uv[1] | ((page & 0x10) << 4)) + 16 * uint32_t(g / 16);
            hud::Sprite sprite;
            // The page is worked out anew for each glyph, since a cell may lie in another texture
            // page than the font's corner: bit 8 of cell_y becomes page bit 4, and cell_x / 64
            // gives the low four bits.
            sprite.image.page = uint16_t(0x20 | depth << 7 | ((cell_y >> 4) & 0x10) | ((cell_x >> 6) & 0xF));
            sprite.image.clut = font->image.clut;
            // Words are turned back into pixels and cut to the page's width: 256 at depth 0, 128
            // at depth 1 and 64 at depth 2.
            sprite.image.uv = {uint8_t(uint32_t(w::sllv(int32_t(cell_x), down)) & ((1u << (8 - depth)) - 1)),
                               uint8_t(cell_y & 0xFF)};
            sprite.image.width = uint16_t(width);
            sprite.image.height = 16;
            sprite.position = {w::to_i16(x), w::to_i16(y + dy)};
            sprite.color = {127, 127, 127};
            c.sprites.push_back(sprite);
            drawing.bytes += kGlyphBytes;
            x += font->widths[g];
        }
    }

    // The smaller of the two counts keeps the index inside the images as well as the per-tanka
    // arrays.
    const size_t shown = std::min(assets.tanka_images.size(), cinematic::kTanka);
    for (size_t i = 0; i < shown; ++i) {
        if (!c.tanka[i]) continue;
        uint8_t& level = c.tanka_levels[i];
        // Each call adds 8 while the tanka is on, so one that starts at 0 is at its full 128 after
        // 16 calls.
        if (level < kTankaFull) level = uint8_t(level + kTankaStep);
        hud::Sprite sprite = hud::Sprite::make(assets.tanka_images[i], kTankaSpots[i]);
        sprite.color = {level, level, level};
        c.sprites.push_back(sprite);
        drawing.bytes += kTankaBytes;
    }
}

// ---------------------------------------------------------------------------
// The execution scene

namespace cinematic::execution {

namespace {

Command eye_at(int16_t x, int16_t y, int16_t z) { return cmd::Camera{cmd::Eye{{x, y, z}}}; }
Command look_at(int16_t x, int16_t y, int16_t z) { return cmd::Camera{cmd::LookAt{{x, y, z}}}; }
Command look_at_actor(int16_t actor) { return cmd::Camera{cmd::LookAtActor{actor}}; }
Command pan(PanValue value, int16_t speed) { return cmd::Pan{value, speed}; }

constexpr int16_t kVictim = 143;
constexpr int16_t kHero = 0;
constexpr int16_t kBeheading = 0x1100;
constexpr int16_t kStrike = 0x0109;

bool plays(const cmd::Actor& a, int16_t actor, int16_t motion) {
    const auto* m = std::get_if<cmd::Motion>(&a.action);
    return a.actor == actor && m && m->motion == motion;
}

}  // namespace

// Builds an edited copy of the table. Commands are added or dropped only after a marker 100, and
// the change in sequence 20 swaps one for one, so the first marker 100 and those before it keep
// the index that start_cinematic looks up in the shared table.
std::vector<Command> commands(std::span<const Command> table) {
    std::vector<Command> out;
    out.reserve(table.size() + 8);
    std::optional<int16_t> sequence;
    int16_t last_wait = 0;
    bool p = false;  // inside the beheading's own shots
    bool q = false;  // the hero's strike seen; the caption closes the shots
    for (const Command& command : table) {
        const bool in_100 = sequence == 100;
        if (const auto* marker = std::get_if<cmd::Sequence>(&command)) {
            sequence = marker->id;
        } else if (const auto* wait = std::get_if<cmd::Wait>(&command)) {
            last_wait = wait->frame;
        } else if (const auto* cast = std::get_if<cmd::Actor>(&command)) {
            const auto* place = std::get_if<cmd::Place>(&cast->action);
            if (sequence == 20 && cast->actor == kVictim && place && place->placement &&
                place->placement->position == std::array<int16_t, 3>{-21, 0, -3}) {
                // The victim stands at x = -25000 instead of -21000, with a facing of 1024.
                out.push_back(cmd::Actor{kVictim, cmd::Place{cmd::Placement{{-25, 0, -3}, 1024}}});
                continue;
            }
            if (in_100 && plays(*cast, kVictim, kBeheading)) {
                // Waits are absolute, so repeating the last one holds the first shot for a single
                // update: if the batch ran at 300, the repeated wait of 300 is already over at 301
                // and the second shot begins, circling by 5 per update.
                out.insert(out.end(), {eye_at(-250, -60, -60), look_at_actor(kVictim), command,
                                       cmd::Wait{last_wait}, eye_at(-290, 0, -50), look_at(-290, -10, -20),
                                       pan(PanValue::P3, 5)});
                p = true;
                continue;
            }
            if (in_100 && p && plays(*cast, kHero, kStrike)) {
                // P0 holds this shot still, so the speed of 20 beside it has no effect.
                out.insert(out.end(),
                           {command, eye_at(-250, -60, -60), look_at_actor(kHero), pan(PanValue::P0, 20)});
                q = true;
                continue;
            }
        } else if (std::holds_alternative<cmd::Camera>(command) || std::holds_alternative<cmd::Pan>(command)) {
            // From the beheading to the closing caption the table's own shots and pans are
            // dropped, as they would replace the ones put in here.
            if (in_100 && p) continue;
        } else if (const auto* effect = std::get_if<cmd::Effect>(&command)) {
            const auto* blood = std::get_if<cmd::Blood>(&effect->action);
            if (in_100 && blood) {
                if (p) continue;
                // Ahead of the beheading, the blood at this spot is kept but its amount becomes
                // 60.
                if (blood->position == std::array<int16_t, 3>{-2900, -40, -200}) {
                    out.push_back(cmd::Effect{cmd::Blood{blood->position, 60}});
                    continue;
                }
            }
        } else if (const auto* caption = std::get_if<cmd::Text>(&command)) {
            if (in_100 && q && caption->offset) {
                // The closing shot goes in ahead of the caption and rises by 1 per update.
                // Clearing p and q afterwards lets the table's own shots through again.
                out.insert(out.end(), {eye_at(-330, -30, 10), look_at(-280, 0, -20), pan(PanValue::P4, 1)});
                out.push_back(command);
                p = false;
                q = false;
                continue;
            }
        }
        out.push_back(command);
    }
    return out;
}

}  // namespace cinematic::execution

}  // namespace morvek_core::game
