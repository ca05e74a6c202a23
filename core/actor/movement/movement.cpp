// Locomotion: walking, jumping, ledges, crouching, swimming, walls and the
// grappling hook, with the checks the control runs outside the handlers, the
// player's optional walking clip, the guard predicate and patrol steering.
#include <algorithm>
#include <cstdlib>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/actor/movement/wall.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using morvek_assets::motion::Clip;
using state::State;
namespace wrap = morvek_assets::wrap;
using namespace button;

namespace {

constexpr uint16_t kFalling = 0x0803;
constexpr uint16_t kLetGo = 0x8000;      // a hanging actor lets go
constexpr uint16_t kAirborneBits = 0x0A00;  // no floor, met the floor
constexpr uint16_t kAnyContact = 0xCE00;
constexpr uint16_t kDeepWater = 0x0004;
constexpr uint32_t kMaskNormal = 0x7FFF;
constexpr uint32_t kMaskEased = 0xFFFFFFFEu;  // -2: the root is eased in
constexpr int32_t kLedgeHeight = 400;
// Caps the let-go search in hang at 4096 steps of 100 units, 409600 units in all, so a ledge that
// keeps being found ends in an error and not an endless loop.
constexpr int32_t kReleaseTries = 4096;

// The height is an offset from the probe point. hang_check probes from 400 above the head, so 400
// is a ledge level with the head and smaller values lie higher. kNoFloor is ruled out by name, as
// it is a marker and not a distance.
bool is_ledge(int32_t h) { return h != terrain::kNoFloor && h <= kLedgeHeight; }

// The fold of an angle difference: past half a turn it mirrors rather than
// wraps, as the retail steering does.
int16_t fold(int16_t d) {
    if (d < -2047) return wrap::to_i16(int32_t(d) + 4096);
    // Only this side mirrors: 3000 gives 1096, where a true wrap would give -1096. On the other
    // side -3000 also gives 1096, which is the true wrap.
    if (d > 2048) return wrap::to_i16(4096 - int32_t(d));
    return d;
}

// The true wrap into -2048..2048.
int16_t wrapped(int16_t d) {
    // Both ends stay as they are, so half a turn may come out as 2048 or -2048. 3000 gives -1096
    // and -3000 gives 1096.
    if (d > 2048) return wrap::to_i16(int32_t(d) - 4096);
    if (d < -2048) return wrap::to_i16(int32_t(d) + 4096);
    return d;
}

// The yaw snapped to the nearest quarter turn.
int16_t quarter(int16_t yaw) { return wrap::to_i16((yaw & 0x0C00) + 2 * (yaw & 0x0200)); }

// (v * sin) >> 12 and (v * cos) >> 12 of an angle, as i16.
int16_t sin_times(const math::Math& math, int16_t angle, int32_t v) {
    // The sine is in 4096ths. The shift rounds down, not toward zero, so the sign of the speed
    // matters: with a sine of 2048 a speed of 35 gives 17, but -35 gives -18.
    return wrap::to_i16(wrap::mul32(math.pair(angle).first, v) >> 12);
}
int16_t cos_times(const math::Math& math, int16_t angle, int32_t v) {
    return wrap::to_i16(wrap::mul32(math.pair(angle).second, v) >> 12);
}

// Leaves the vertical speed alone, so a jump or fall in progress keeps its arc.
void set_planar(Actor& a, const math::Vector3<int16_t>& v) {
    a.velocity[0] = v.x;
    a.velocity[2] = v.z;
}

// Needs both the imported moveset and an entry for exactly this action. walk uses it to pick turn
// rates, since such a clip is steered differently from the stock one.
bool has_own_clip(const Actor& a, uint16_t action) {
    return a.imported_moveset && std::any_of(a.motion_table->begin(), a.motion_table->end(),
                                             [action](const auto& p) { return code(p.first) == action; });
}

// The pointer goes straight into the pose, so writing through it turns the body. It is good only
// while the rotation list is not resized.
Result<math::Vector3<int16_t>*> root_rotation(Actor& a) {
    if (a.motion.pose.rotations.empty()) return fail("Actor has no body part 0");
    return &a.motion.pose.rotations[0];
}

// The waist's local rotation rebuilt from the root angles, its flags cleared
// but for its collision slot.
Status place_waist(Actor& a, Context& ctx) {
    // Reads the root angles as they are now, so callers must write root.x and root.y before
    // calling; a later change would not reach the model.
    const math::Vector3<int16_t> angles = *MORVEK_TRY(root_rotation(a));
    const size_t waist = MORVEK_TRY(a.part(0));
    if (waist >= ctx.scene.models.size()) return fail("Missing coordinate");
    scene::Model& model = ctx.scene.models[waist];
    Matrix local = model.local;
    local.rotation = ctx.math.rotate_yxz(angles);
    model.set_local(local);
    // The collision table's bit stays: cleared, the body would drop out of
    // the contact steps and the slot would stop following it.
    model.flags &= scene::kHasSlot;
    return {};
}

Result<Vector3<int32_t>> part_position(Actor& a, Context& ctx, size_t number) {
    const size_t model = MORVEK_TRY(a.part(number));
    return MORVEK_TRY(ctx.scene.world(model)).translation;
}

void event(Actor& a, Context& ctx, int16_t code) { ctx.effects.sounds.emplace_back(a.position, code); }

// The look hand-off of a player whose climbing, swimming, wall or rope action ends.
Status hand_off(Actor& a, Context& ctx, const ActionContext& actx) {
    // For any actor but the player this does nothing and succeeds, so callers need not test who is
    // acting.
    if (a.id == actx.player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(a), ctx.math));
    return {};
}

// The first held direction as the crouch moves list it: up, down, right, left.
std::optional<uint16_t> crouch_move(uint16_t command) {
    // Right is 0x0B08 and left 0x0B07, against the numeric order. An empty result means the
    // command is no crouch move, and the callers go on to their other choices.
    switch (command) {
        case 17: return 0x0B05;
        case 18: return 0x0B06;
        case 19: return 0x0B08;
        case 20: return 0x0B07;
        default: return std::nullopt;
    }
}

// A failed lookup and a negative clip id both end up negative, so the jump code needs one test to
// learn that it can't play an action.
int16_t has_clip(Result<int16_t> id) { return id.ok() ? *id : int16_t(-1); }

}  // namespace

// ---------------------------------------------------------------------------
// Walking and running

Result<Answer> Actor::walk(Context& ctx, ActionContext& actx, uint16_t held, int32_t x, int32_t z) {
    const uint16_t a = code(motion.action);
    const int16_t t = MORVEK_TRY(character(ctx.assets))->turn();
    const bool own = has_own_clip(*this, a);
    int16_t& yaw = rotation[1];
    // This mode goes out with action 0 at the end of the function. It stays kKeep while the
    // current action goes on and becomes 1 when its button is released or its clip is finished.
    uint8_t entry = Answer::kKeep;
    if (a == 0x0200) {
        const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
        // Sounds twice per cycle, on the first count and halfway: a clip of duration 30 sounds at
        // counts 1 and 15.
        if (motion.count == 1 || motion.count == clip.duration / 2) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 17));
        if (!(held & kUp)) {
            entry = 1;
        } else if (attribute & kMetEdge) {
            // A ledge attempt: the grab is tested 400 units higher.
            const int32_t height = map.height, y = position.y;
            position.y = wrap::sub32(position.y, kLedgeHeight);
            // hang_check refuses an actor whose height is below 1, and a walking actor may stand
            // at 0, so the height is raised for the test. When the grab fails, height and y go
            // back; when it holds, the values hang_check left are kept.
            map.height = 1;
            if (!MORVEK_TRY(hang_check(ctx))) {
                map.height = height;
                position.y = y;
            }
        } else {
            if (held & (kLeft | kRight)) {
                // An actor with its own clip turns at half rate here. If Left and Right are both
                // held, Right wins.
                const int16_t d = own ? int16_t(t / 2) : t;
                yaw = (held & kRight) ? wrap::add16(yaw, d) : wrap::sub16(yaw, d);
            }
            MORVEK_TRY(motion_velocity(ctx));
        }
    } else if (a == 0x0201) {
        if (motion.count == 1) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 17));
        entry = (held & kDown) ? Answer::kKeep : 1;
        if (!own) {
            // Without an own clip the actor turns on every tick, right if Right is held and left
            // otherwise, so Down alone swings it left. With an own clip Down alone moves it
            // straight, and a side button turns it at twice the rate.
            yaw = (held & kRight) ? wrap::add16(yaw, t) : wrap::sub16(yaw, t);
        } else if ((held & kDown) && (held & (kLeft | kRight))) {
            const int16_t d = wrap::mul16(t, 2);
            yaw = (held & kRight) ? wrap::add16(yaw, d) : wrap::sub16(yaw, d);
        }
        MORVEK_TRY(motion_velocity(ctx));
    } else if (a >= 0x0202 && a <= 0x0205) {
        if (motion.count == 1) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 19));
        // These four actions ignore the direction buttons and play their clip to its end.
        entry = finished(motion) ? 1 : Answer::kKeep;
    }
    // The order sets the priority: jump, item, crouch, then 0x080E. Circle counts as long as it is
    // held, the others only on the press. The item step gets the mode worked out above, so it can
    // pass it on when it has nothing to do.
    if (pad.trigger & kCross) return start_jump(ctx, actx, held, x, z);
    if (pad.trigger & kTriangle) return selected_item(ctx, actx, 0, entry);
    if (held & kCircle) return Answer{0x0B00, 1};
    if (pad.trigger & kSquare) return Answer{0x080E, 1};
    return Answer{0, entry};
}

// ---------------------------------------------------------------------------
// Jumping

Answer Actor::start_jump(Context& ctx, ActionContext& actx, uint16_t held, int32_t x, int32_t z) {
    // Comes before the clip tests, so the burst appears even when the jump is then refused for
    // want of a clip.
    ctx.effects.smoke_burst(position, 150, 12, 8, ctx.random);
    const int16_t jump_clip = has_clip(motion_id(ctx, 0x0900));
    if (jump_clip < 0) return Answer::keep(uint16_t(jump_clip));
    const int16_t yaw = rotation[1];
    // Every action but 0x0607 takes the standing jump: back to the x and z passed in, vertical
    // speed cleared, and a push of 100 in the first held direction, tried as Up, Down, Right,
    // Left. 0x0607 goes on to the running jump below.
    if (code(motion.action) != 0x0607) {
        position.x = x;
        position.z = z;
        velocity[1] = 0;
        uint16_t action = 0x0900;
        int16_t forward = 0, side = 0;
        if (held & kUp) {
            action = 0x0902;
            forward = 100;
        } else if (held & kDown) {
            action = 0x0903;
            forward = -100;
        } else if (held & kRight) {
            action = 0x0904;
            side = -100;
        } else if (held & kLeft) {
            action = 0x0905;
            side = 100;
        }
        set_planar(*this, ctx.math.velocity(yaw, forward, side));
        // Without a clip for the chosen direction the plain jump plays, but the sideways or
        // forward speed set above stays.
        if (action != 0x0900 && has_clip(motion_id(ctx, action)) < 0) action = 0x0900;
        return Answer{action, 0};
    }
    const auto circle = actx.intelligence.circle_action;
    const bool long_jump = id == actx.player && (circle == input::CircleAction::Guard ||
                                                 (circle == input::CircleAction::Moveset && imported_moveset));
    // The short running jump can start only up to count 10 of 0x0607; the long jump has no such
    // limit and leaves at 150 instead of 127.
    if (!long_jump && motion.count > 10) return Answer::keep(uint16_t(jump_clip));
    const int16_t running = has_clip(motion_id(ctx, 0x0906));
    if (running < 0) return Answer::keep(uint16_t(running));
    const int32_t speed = long_jump ? 150 : 127;
    // Forward is minus sine and minus cosine of the yaw throughout this code, hence the negative
    // speed. At yaw 0 the actor moves along negative z.
    velocity[0] = sin_times(ctx.math, yaw, -speed);
    velocity[2] = cos_times(ctx.math, yaw, -speed);
    // A cue for an actor that left the roster has no listener; the jump stands.
    if (id == actx.player) (void)actx.voice(*this, ctx.camera, id, 72);
    (void)actx.voice(*this, ctx.camera, id, 23);
    return Answer{0x0906, 0};
}

// The arc is not integrated: each tick sets the vertical speed from the clip's count. Contact
// bits, the end of the clip or a press of Cross take the other paths.
Result<Answer> Actor::jump(Context& ctx, ActionContext& actx, uint16_t held) {
    const uint16_t a = code(motion.action);
    const Character& def = *MORVEK_TRY(character(ctx.assets));
    int16_t& yaw = rotation[1];
    if (a != 0x0901 && (pad.trigger & kCross)) {
        // The wall kick.
        const terrain::Probe probe = MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, position,
                                                                 wrap::add32(def.width(), 300), 0));
        // The probe's wall bits serve as an index into the direction table, so the range is
        // checked before any lookup.
        if (probe.walls >= ctx.directions.angles.size()) return fail("Invalid terrain probe corners");
        // enter stands last in the condition, so the action changes only when a wall is in reach
        // and no script drives the actor.
        if (probe.walls != 0 && !scripted && MORVEK_TRY(enter(ctx, 0x0901, 0))) {
            position.y = wrap::sub32(position.y, 500);
            const int16_t angle = ctx.directions.angles[probe.walls];
            // An angle of -1 means the touched corners give no single facing. The actor then goes
            // back the way it came and keeps its yaw.
            if (angle == -1) {
                velocity[0] = wrap::neg16(velocity[0]);
                velocity[2] = wrap::neg16(velocity[2]);
            } else {
                yaw = wrap::add16(angle, 0x0800);
                // The speed is positive, so the actor travels backwards relative to the yaw just
                // set.
                velocity[0] = sin_times(ctx.math, yaw, 100);
                velocity[2] = cos_times(ctx.math, yaw, 100);
            }
            MORVEK_TRY(actx.voice(*this, ctx.camera, id, 72));
        }
        // Reached after a refused kick too, so a press of Cross skips the arc and contact steps
        // for that tick.
        return Answer::keep();
    }
    const int16_t c = motion.count;
    // Contacts are ignored for counts 0 and 1, when the actor is still at the floor it leaves;
    // otherwise the jump could end as it starts.
    if (!(attribute & kAirborneBits) || c < 2) {
        // False only when the count is back at 0 after at least one loop, which means the clip has
        // run out in the air.
        if (c != 0 || motion.loops == 0) {
            const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
            const int32_t k = a == 0x0906 ? 10 : 20;
            // Y grows downward, so negative is up. With a duration of 30, count 2 gives 20 * (2 -
            // 15) = -260, count 15 gives 0 and count 25 gives 200. 0x0906 uses 10 and so flies a
            // flatter arc.
            velocity[1] = wrap::to_i16(k * (int32_t(c) - clip.duration / 2));
            if ((held & kDirections) && a != 0x0906) {
                int16_t forward = 0, side = 0;
                if (held & kUp)
                    forward = 10;
                else if (held & kDown)
                    forward = -10;
                else if (held & kRight)
                    side = -10;
                else
                    side = 10;
                const auto step = ctx.math.velocity(yaw, forward, side);
                const int32_t vx = velocity[0] + step.x, vz = velocity[2] + step.z;
                // Both axes must stay within 100 or the step is dropped whole: at x speed 95 a
                // step of 10 makes 105, and the z part is refused with it. 0x0906 takes no
                // steering at all.
                if (std::abs(vx) <= 100 && std::abs(vz) <= 100) {
                    velocity[0] = int16_t(vx);
                    velocity[2] = int16_t(vz);
                }
            }
            // The air attack needs a falling actor, so Square has no effect on the way up. An
            // actor whose weapon is neither drawn nor being sheathed gets kKeep as the mode,
            // others 0.
            if ((held & kSquare) && a != 0x0907 && velocity[1] > 0)
                return Answer{0x070F, uint8_t((!sheathing && !(attribute & kWeaponDrawn)) ? Answer::kKeep : 0)};
            return Answer::keep();
        }
        // The jump clip has finished in the air.
        if (!scripted) (void)MORVEK_TRY(enter(ctx, kFalling, 0));
        // The local copy still holds the action from before enter, so this asks which jump has
        // just ended. For 0x0907 the half turn moves from the root into the yaw, which keeps body
        // and heading in step once the root is cleared.
        if (a == 0x0907) {
            yaw = wrap::add16(yaw, 0x0800);
            MORVEK_TRY(root_rotation(*this))->y = 0;
        }
        if (a == 0x0906 || a == 0x0907) motion.count = int16_t(motion.count >> 1);
        return Answer::keep();
    }
    const int32_t floor = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, position, 0));
    // A floor at or above the feet means a landing. 0x0907 first folds what the root has turned so
    // far into the yaw, so the body does not jump round when the root goes to 0.
    if (floor <= position.y) {
        if (a == 0x0907) {
            math::Vector3<int16_t>& root = *MORVEK_TRY(root_rotation(*this));
            yaw = wrap::add16(yaw, root.y);
            root.y = 0;
            return Answer{0x0806, 1};
        }
        return Answer{0x0804, 0};
    }
    // Something was touched but the floor is still below: a bump in mid-air. The actor starts to
    // fall, with its clip count cut to a quarter, so 20 becomes 5.
    if (!scripted) (void)MORVEK_TRY(enter(ctx, kFalling, 0));
    MORVEK_TRY(actx.voice(*this, ctx.camera, id, 6));
    motion.count = int16_t(motion.count >> 2);
    ctx.effects.rumble(id, effects::RumbleAction::JumpCollision, 0xFF, 10, 0);
    return Answer::keep();
}

// ---------------------------------------------------------------------------
// Ledges

Result<int32_t> Actor::hang_probe(int32_t x, int32_t z, Context& ctx, int16_t yaw, int16_t distance,
                                  int32_t y) const {
    const auto [s, c] = ctx.math.pair(yaw);
    // The x offset is narrowed to 16 bits while the z offset stays at 32. At the short distances
    // used for ledges both fit.
    const int32_t dx = wrap::to_i16(wrap::mul32(wrap::neg32(s), distance) >> 12);
    // The arithmetic shift is the floor of the division by 4096.
    const int32_t fz = wrap::mul32(wrap::neg32(c), distance) >> 12;
    const Vector3<int32_t> point{wrap::add32(x, dx), y, wrap::add32(z, fz)};
    return terrain::level(ctx.assets.terrain, ctx.terrain, point, terrain::kRelative);
}

// Looks for a ledge in front and, if there is one, moves the actor to hang from it. Even a false
// result may have shifted the position, so a caller that only tries must restore what it needs, as
// walk does for y.
Result<bool> Actor::hang_check(Context& ctx) {
    // Refused for kinds 0xA0 to 0xAF, for an actor not above the floor, during the wall kick and
    // while item 11 is active.
    if ((kind & 0xF0) == 0xA0 || map.height < 1 || code(motion.action) == 0x0901 || active_item == 11)
        return false;
    const Character& def = *MORVEK_TRY(character(ctx.assets));
    const int16_t w2 = int16_t(def.width() / 2);
    const int32_t head = wrap::sub32(position.y, def.height());
    int16_t& yaw = rotation[1];
    const auto [s, c] = ctx.math.pair(yaw);
    // Half the body width along the facing. Added to the position it gives a point in front,
    // subtracted a point behind.
    const int16_t dx = wrap::to_i16(wrap::mul32(wrap::neg32(s), w2) >> 12);
    const int16_t dz = wrap::to_i16(wrap::mul32(wrap::neg32(c), w2) >> 12);
    const auto& map_ = ctx.assets.terrain;
    // A floor in front above the feet blocks the grab.
    const int32_t probe_y = wrap::sub32(head, 290);
    const int32_t l1 = MORVEK_TRY(
        terrain::level(map_, ctx.terrain, {wrap::add32(position.x, dx), probe_y, wrap::add32(position.z, dz)}, 0));
    if (l1 < position.y) {
        const int32_t l2 = MORVEK_TRY(terrain::level(
            map_, ctx.terrain, {wrap::sub32(position.x, dx), probe_y, wrap::sub32(position.z, dz)}, 0));
        // The floor behind lies lower than the feet, so there is room to back off. The actor
        // shifts a quarter of its width away from the obstacle: at width 400 facing an axis, 100
        // units.
        if (position.y < l2) {
            position.x = wrap::sub32(position.x, dx >> 1);
            position.z = wrap::sub32(position.z, dz >> 1);
        }
        return false;
    }
    // Room above the head.
    const int32_t l3 =
        MORVEK_TRY(terrain::level(map_, ctx.terrain, {position.x, wrap::sub32(head, 300), position.z}, 0));
    // The floor found from 300 above the head must not lie above the head, or the actor would be
    // pulled up into something solid.
    if (!(head <= l3)) return false;
    const int16_t reach = wrap::add16(w2, 300);
    const int32_t h = MORVEK_TRY(hang_probe(position.x, position.z, ctx, yaw, reach, wrap::sub32(head, 400)));
    if (!is_ledge(h)) return false;
    const int32_t before = position.y;
    // Puts the ledge 295 above the head whatever the start. With feet at 5000 and height 1600 the
    // probe starts at 3000; a ledge at 3150 gives 150, so the feet go to 5045 and the head to
    // 3445.
    const int32_t grab = wrap::sub32(wrap::add32(position.y, h), 105);
    position.y = grab;
    // An actor that already hangs has only its height corrected. It skips the snap, the step back,
    // the new action and the sound, so hang can call this on every sideways tick.
    if (status == State::Hang) return true;
    // 6, 7. The grab faces the ledge square on.
    const int16_t facing = (yaw & 0xFF) == 0 ? yaw : quarter(yaw);
    // Measured from the new height, so the second probe again starts 400 above the head. It is
    // needed because the snapped facing may point past the ledge that the old yaw found.
    const int32_t above = wrap::sub32(wrap::sub32(grab, def.height()), 400);
    const int32_t h2 = MORVEK_TRY(hang_probe(position.x, position.z, ctx, facing, reach, above));
    if (!is_ledge(h2)) {
        // The ledge is lost after the snap: the actor ends 100 above where it was, and its yaw is
        // still untouched.
        position.y = wrap::sub32(before, 100);
        return false;
    }
    yaw = facing;
    const int32_t h3 = MORVEK_TRY(hang_probe(position.x, position.z, ctx, facing, wrap::add16(w2, 100), above));
    // A ledge found only 100 past the body means the actor stands too far in. It steps back 200
    // and takes its height again from the nearer reading.
    if (is_ledge(h3)) {
        const auto back = ctx.math.velocity(facing, -200, 0);
        position.x = wrap::add32(position.x, back.x);
        position.z = wrap::add32(position.z, back.z);
        position.y = wrap::sub32(wrap::add32(h3, grab), 105);
    }
    // A scripted actor keeps its action but still gets the new position, the rumble and the sound.
    if (!scripted) (void)MORVEK_TRY(enter(ctx, 0x0A01, 1));
    ctx.effects.rumble(id, effects::RumbleAction::LedgeGrab, 0x7F, 0, 30);
    event(*this, ctx, 27);
    return true;
}

Result<Answer> Actor::hang(Context& ctx, uint16_t held, size_t player) {
    // Cleared on every tick, so nothing pulls a hanging actor down; only the climb below sets it
    // again.
    velocity[1] = 0;
    const uint16_t a = code(motion.action);
    Answer answer = Answer::keep();
    switch (a) {
        case 0x0A00:
            if (held & kDown) {
                // Let go: drop from the first height below without a ledge.
                const int32_t y0 = position.y;
                int32_t tries = 0;
                for (;;) {
                    if (tries == kReleaseTries) return fail("Ledge release exceeded map bounds");
                    ++tries;
                    // Counted from the starting height and not from the last try, because a
                    // successful hang_check pulls y back to the ledge and the loop would never get
                    // away from it. With two tries still catching, the actor lets go 300 below its
                    // start.
                    position.y = wrap::add32(y0, tries * 100);
                    if (!MORVEK_TRY(hang_check(ctx))) break;
                }
                answer = {kFalling, 0};
            } else if (held & kRight) {
                answer = {0x0A02, 1};
            } else if (held & kLeft) {
                answer = {0x0A03, 1};
            } else if (held & kUp) {
                const int32_t top = MORVEK_TRY(terrain::level(
                    ctx.assets.terrain, ctx.terrain, {position.x, wrap::sub32(position.y, 2000), position.z},
                    terrain::kRaisedStart));
                // Climbing needs a floor found from 2000 above the actor; without one Up is
                // ignored and it goes on hanging.
                if (top != terrain::kNoFloor) answer = {0x0A04, 1};
            }
            break;
        case 0x0A01:
            if (finished(motion)) answer = {0x0A00, 1};
            break;
        case 0x0A04:
            if (finished(motion)) {
                if (id == player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*this), ctx.math));
                answer = {idle_of(*this), 1};
            } else if (motion.count >= 0) {
                // The climb first goes straight up at 35 a tick. Past count 40 it also moves
                // forward at 100, when the body should clear the edge; moving sooner would press
                // it against the wall.
                velocity[1] = -35;
                if (motion.count > 40) {
                    velocity[0] = sin_times(ctx.math, rotation[1], -100);
                    velocity[2] = cos_times(ctx.math, rotation[1], -100);
                }
            }
            break;
        case 0x0A02:
        case 0x0A03:
            if (motion.count == 1) event(*this, ctx, 27);
            // Either side button keeps the current sideways action alive, so a change of side goes
            // by way of 0x0A00. hang_check runs on every such tick to follow the ledge, and where
            // the ledge ends the actor falls.
            if (held & (kLeft | kRight))
                answer = MORVEK_TRY(hang_check(ctx)) ? Answer::keep() : Answer{kFalling, 0};
            else
                answer = {0x0A00, 1};
            break;
        default: break;
    }
    // Comes last so that it overrides whatever the buttons chose. The positive speed pushes the
    // actor 10 away from the wall.
    if (attribute & kLetGo) {
        velocity[0] = sin_times(ctx.math, rotation[1], 10);
        velocity[2] = cos_times(ctx.math, rotation[1], 10);
        answer = {kFalling, 0};
    }
    return answer;
}

// ---------------------------------------------------------------------------
// Crouching

Result<Answer> Actor::crouch(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command) {
    const uint16_t a = code(motion.action);
    const int16_t t2 = int16_t(MORVEK_TRY(character(ctx.assets))->turn() / 2);
    int16_t& yaw = rotation[1];
    // Looks 16 ticks ahead and stops the actor where the floor is missing or more than 499 up or
    // down. At speed 20 that is 320 units ahead. A standing actor needs no probe.
    const auto edge_check = [&]() -> Status {
        if (velocity[0] == 0 && velocity[2] == 0) return {};
        const Vector3<int32_t> ahead{wrap::add32(position.x, 16 * int32_t(velocity[0])), position.y,
                                     wrap::add32(position.z, 16 * int32_t(velocity[2]))};
        const int32_t l = MORVEK_TRY(
            terrain::level(ctx.assets.terrain, ctx.terrain, ahead, terrain::kRaisedStart | terrain::kRelative));
        if (l == terrain::kNoFloor || std::abs(int64_t(l)) > 499) {
            velocity[0] = 0;
            velocity[2] = 0;
        }
        return {};
    };
    // The shared end of most crouch steps. The two arguments are the action and mode to answer
    // with while the actor stays down; commands come before the buttons.
    const auto command_step = [&](uint16_t g, uint8_t e) -> Result<Answer> {
        if (const auto move = crouch_move(command)) return Answer{*move, 1};
        if (command != 0) return Answer{g, e};
        if (pad.trigger & kSquare) return attack_input(ctx, actx, held, g, e);
        if (pad.trigger & kTriangle) return selected_item(ctx, actx, g, e);
        if (held & kCircle) {
            // Holding Circle next to a wall moves the actor onto it, provided the strain setting
            // is on and wall_check accepts the wall.
            if (actx.intelligence.player_strain != 0 && MORVEK_TRY(wall_check(ctx)).first) return Answer{0x0C00, 1};
            return Answer{g, e};
        }
        // Nothing holds the crouch any longer, so the actor stands up, and for the player the
        // camera goes back to normal.
        MORVEK_TRY(hand_off(*this, ctx, actx));
        return Answer{idle_of(*this), 1};
    };
    switch (a) {
        case 0x0B00: {
            // Holds the last pose. A loop count of -1 is the mark for a finished clip at rest,
            // which the swimming, wall and grapple code also set or test.
            if (finished(motion)) motion.loops = -1;
            std::optional<uint16_t> step;
            if (held & kUp)
                step = 0x0B01;
            else if (held & kDown)
                step = 0x0B02;
            else if (held & kRight)
                step = 0x0B03;
            else if (held & kLeft)
                step = 0x0B04;
            if (step) {
                MORVEK_TRY(edge_check());
                return command_step(*step, 1);
            }
            if (pad.trigger & kCross) {
                // The yaw flips at once while 0x0B09 still has to play; the camera follows only at
                // half the clip, where that action sets snap.
                yaw = wrap::add16(yaw, 0x0800);
                return Answer{0x0B09, 1};
            }
            return command_step(0x0B00, Answer::kKeep);
        }
        case 0x0B01:
            if (motion.count == 1) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 17));
            if (!(held & kUp)) return command_step(0x0B00, 1);
            if (pad.trigger & kCross) {
                yaw = wrap::add16(yaw, 0x0800);
                return Answer{0x0B09, 1};
            }
            MORVEK_TRY(edge_check());
            return command_step(0x0B00, Answer::kKeep);
        case 0x0B02:
        case 0x0B03:
        case 0x0B04: {
            if (motion.count == 1) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 17));
            const uint16_t direction = a == 0x0B02 ? kDown : a == 0x0B03 ? kRight : kLeft;
            if (!(held & direction)) return command_step(0x0B00, 1);
            bool turned = false;
            // Right and Left turn the actor only together with Down, and moving back turns with
            // either side button. Up adds no turn.
            if (a == 0x0B03 && (held & kDown)) {
                yaw = wrap::add16(yaw, t2);
                turned = true;
            } else if (a == 0x0B04 && (held & kDown)) {
                yaw = wrap::sub16(yaw, t2);
                turned = true;
            } else if (a == 0x0B02 && (held & (kLeft | kRight))) {
                yaw = (held & kRight) ? wrap::add16(yaw, t2) : wrap::sub16(yaw, t2);
                turned = true;
            }
            if (turned) {
                // Clearing the old speed makes the next step work it out again for the new yaw;
                // otherwise the actor would go on sliding along its old heading.
                velocity[0] = 0;
                velocity[2] = 0;
            }
            if (velocity[0] == 0 && velocity[2] == 0) MORVEK_TRY(motion_velocity(ctx));
            // Must follow motion_velocity, so that the drop test sees the speed that will really
            // be used on this tick.
            MORVEK_TRY(edge_check());
            return command_step(0x0B00, Answer::kKeep);
        }
        case 0x0B05:
        case 0x0B06:
        case 0x0B07:
        case 0x0B08: {
            if (finished(motion)) return Answer{0x0B00, 1};
            if (motion.count == 1) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 19));
                return Answer::keep();
            }
            if (velocity[0] != 0 || velocity[2] != 0) {
                const Vector3<int32_t> ahead{wrap::add32(position.x, 4 * int32_t(velocity[0])), position.y,
                                             wrap::add32(position.z, 4 * int32_t(velocity[2]))};
                const int32_t l = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, ahead,
                                                            terrain::kRaisedStart | terrain::kRelative));
                // A negative offset is a rise, so only ground more than 450 higher stops the move,
                // four ticks ahead, and the last step is taken back. Positive offsets pass, so the
                // move can carry the actor over a drop.
                if (l < -450) {
                    position.x = wrap::sub32(position.x, velocity[0]);
                    position.z = wrap::sub32(position.z, velocity[2]);
                    velocity[0] = 0;
                    velocity[2] = 0;
                }
            }
            return Answer::keep();
        }
        case 0x0B09: {
            const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
            if (motion.count == clip.duration / 2) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 19));
                ctx.camera.snap = true;
            }
            if (finished(motion)) return command_step(0x0B00, 1);
            return Answer::keep();
        }
        default: return Answer::keep();
    }
}

// ---------------------------------------------------------------------------
// Water

Result<bool> Actor::swim_check(Context& ctx, ActionContext& actx) {
    // Being in deep water takes both the water bit and a height below 1, so an actor jumping over
    // water is not caught.
    if (!(map.height < 1 && (map.attributes & kDeepWater))) return false;
    if (status == State::Swim) return true;
    // An actor on the rope is left alone, since grapple_control deals with deep water itself. A
    // dead one counts as swimming only in 0x1108, and one already at rest is not started again.
    if (status == State::Grapple) return false;
    if (status == State::Dead && code(motion.action) == 0x1108) return true;
    if (status == State::Dead && motion.loops == -1) return false;
    // Entering the water now.
    if (status != State::Crouch) snap_attack(ctx.scene, ctx.collision);
    const int32_t w = MORVEK_TRY(character(ctx.assets))->width();
    // The width is the divisor for the drop positions below, so zero would be a division by zero.
    if (w < 1) return fail("Swimming actor has nonpositive width");
    for (int drop = 0; drop < 20; ++drop) {
        // Four draws per drop, 80 in all. The two seeds are read right after the third and fourth
        // draw, so a change in the number or order of draws alters the splash and all later random
        // results.
        const int32_t r1 = ctx.random.next();
        const int32_t r2 = ctx.random.next();
        (void)ctx.random.next();
        const uint32_t s3 = ctx.random.seed;
        (void)ctx.random.next();
        const uint32_t s4 = ctx.random.seed;
        // Spreads the drops over twice the width around the actor: at width 200, remainders 0 to
        // 199 give offsets from -200 to 198.
        const Vector3<int32_t> at{wrap::add32(wrap::sub32(position.x, w), 2 * (r1 % w)), map.level,
                                  wrap::add32(wrap::sub32(position.z, w), 2 * (r2 % w))};
        // The drop's motion word: width in its low half, height in its high half.
        const auto width = int16_t((s3 >> 4) & 0x7000);
        const auto height = int16_t(((s4 & 0x70000u) << 12) >> 16);
        ctx.effects.splash(at, width, height, 6);
    }
    MORVEK_TRY(clear_attack(ctx, 3));
    const bool player = id == actx.player;
    if (player) {
        ctx.camera.mode = 8;
        ctx.effects.rumble(id, effects::RumbleAction::WaterEntry, 0xFF, 10, 0);
    }
    actx.intelligence.action_halt = ai::Halt::Off;
    hide_body(ctx.scene, true);
    uint16_t action = 0x0300;
    // An actor without a swimming clip drowns, as does one that arrives with no health. Health
    // goes to 0 before request_life so that the request carries the new value.
    if (MORVEK_TRY(motion_id(ctx, 0x0300)) < 0 || health == 0) {
        MORVEK_TRY(actx.voice(*this, ctx.camera, id, 8));
        health = 0;
        actx.combat.request_life(id, health, max_health);
        action = 0x1108;
    }
    if (!scripted) (void)MORVEK_TRY(enter(ctx, action, 1));
    event(*this, ctx, 22);
    ai::Intelligence& intel = actx.intelligence;
    // 0 for an actor set to ignore the player, 600 on Hard and 300 otherwise. The nested choice
    // tests the ignore setting first.
    intel.alert = intel.ignore_player ? 0 : intel.difficulty == ai::Difficulty::Hard ? 600 : 300;
    return true;
}

void Actor::turn_swimmer(std::span<const Character> characters, uint16_t held, bool backward) {
    // An index outside the list leaves the yaw as it is and raises no error.
    if (definition >= characters.size()) return;
    int32_t t = characters[definition].turn();
    if (!(held & kRight)) t = -t;
    // Moving backward reverses the turn: at a rate of 40, Left gives -40 forward but 40 backward.
    if (backward) t = -t;
    rotation[1] = wrap::to_i16(int32_t(rotation[1]) + t);
}

Result<Answer> Actor::swim(Context& ctx, ActionContext& actx, uint16_t held) {
    const uint16_t a = code(motion.action);
    Answer answer = Answer::keep();
    int16_t& yaw = rotation[1];
    switch (a) {
        case 0x0300:
            // While the status is Swim this is only a test of water and height; the entry effects
            // do not run again. Once it fails the actor climbs out through 0x0301.
            if (!MORVEK_TRY(swim_check(ctx, actx))) {
                answer = {0x0301, 1};
            } else if (held & (kLeft | kRight)) {
                if (motion.count == 1) event(*this, ctx, 21);
                const int16_t t = MORVEK_TRY(character(ctx.assets))->turn();
                yaw = (held & kRight) ? wrap::add16(yaw, t) : wrap::sub16(yaw, t);
            } else if (held & kUp) {
                set_planar(*this, ctx.math.velocity(yaw, 60, 0));
                answer = {0x0302, 0};
            } else if (held & kDown) {
                // With higher ground recorded no speed is set, yet the action still changes; the
                // Down branch of 0x0302 then stops the actor for the same reason.
                if (map.higher == 0) set_planar(*this, ctx.math.velocity(yaw, -60, 0));
                answer = {0x0302, 0};
            }
            break;
        case 0x0301:
            if (motion.count == 1) {
                // Shows the body again, which swim_check hid on entry. Each way out of the water
                // has to do this, or the actor would stay partly hidden.
                hide_body(ctx.scene, false);
                event(*this, ctx, 21);
                return Answer::keep();
            }
            if (finished(motion)) {
                MORVEK_TRY(hand_off(*this, ctx, actx));
                return Answer{idle_of(*this), 1};
            }
            if (motion.count > 40) {
                velocity[0] = sin_times(ctx.math, yaw, -100);
                velocity[2] = cos_times(ctx.math, yaw, -100);
            }
            return Answer::keep();
        case 0x0302:
            if (motion.count == 1) event(*this, ctx, 21);
            if (held & kUp) {
                if (MORVEK_TRY(swim_check(ctx, actx))) {
                    if (held & (kLeft | kRight)) turn_swimmer(ctx.assets.characters, held, false);
                    velocity[0] = sin_times(ctx.math, yaw, -60);
                    velocity[2] = cos_times(ctx.math, yaw, -60);
                } else {
                    answer = {0x0301, 1};
                }
            } else if (held & kDown) {
                bool moved = false;
                if (map.higher == 0 && MORVEK_TRY(swim_check(ctx, actx))) {
                    if (held & (kLeft | kRight)) turn_swimmer(ctx.assets.characters, held, true);
                    set_planar(*this, ctx.math.velocity(yaw, -60, 0));
                    moved = true;
                }
                if (!moved) {
                    // Backing into an edge or out of the water: the move is undone.
                    position.x = wrap::sub32(position.x, velocity[0]);
                    position.z = wrap::sub32(position.z, velocity[2]);
                    velocity[0] = 0;
                    velocity[2] = 0;
                }
            } else {
                answer = {0x0300, 1};
            }
            break;
        default: break;
    }
    // The item step.
    if ((pad.trigger & kTriangle) && actx.selected_item == 0) {
        motion.mask = kMaskEased;
        hide_body(ctx.scene, false);
        return selected_item(ctx, actx, answer.action, answer.mode);
    }
    return answer;
}

// ---------------------------------------------------------------------------
// Walls

Result<std::pair<bool, uint16_t>> Actor::wall_check(Context& ctx) {
    // Only kinds 0 and 1 can use walls, and not from ground whose attributes exceed 0x3FFF. The
    // same limit applies to the attributes the probe brings back.
    if (kind > 1 || map.attributes > 0x3FFF) return std::pair<bool, uint16_t>{false, 0};
    const int32_t w = MORVEK_TRY(character(ctx.assets))->width();
    const terrain::Probe probe =
        MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, position, wrap::add32(w, 100), 5));
    if (probe.walls >= ctx.directions.angles.size()) return fail("Invalid terrain probe corners");
    const auto angle = uint16_t(ctx.directions.angles[probe.walls]);
    // 0xFFFF stands for no single facing. Bit 0x0200 marks diagonal walls such as 0x0200 or
    // 0x0600, accepted only from an actor already on a wall: it can slide along one but not start
    // there.
    const bool found =
        probe.attributes <= 0x3FFF && angle != 0xFFFF && (!(angle & 0x0200) || status == State::Wall);
    return std::pair<bool, uint16_t>{found, angle};
}

// Changes the clip without going through enter, so callers must set status, mask and speed
// themselves. The result of the change is dropped, so a clip that can't be found raises no error
// here.
Status Actor::wall_motion(const MissionAssets& assets, uint16_t action) {
    const Character& def = *MORVEK_TRY(character(assets));
    (void)motion.change(int16_t(action), def.motions, assets.registrations, assets.clips());
    return {};
}

Result<Answer> Actor::wall(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command) {
    const uint16_t a = code(motion.action);
    int16_t& yaw = rotation[1];
    math::Vector3<int16_t>& root = *MORVEK_TRY(root_rotation(*this));
    // The quarter the body is turned to, relative to the yaw: 0x0400 gives 1, 0x0800 gives 2 and
    // -0x0400 gives 3, as the shift keeps the sign and the mask folds it.
    const uint8_t q = uint8_t((root.y >> 10) & 3);
    const auto u = movement::wall::direction(held);
    // With the body at quarter 1, direction 0 picks 0x0C01, and directions 1 and 2 pick 0x0C02.
    // The opposite direction, 3, is filtered out before each call.
    const auto slide_for = [q](uint8_t dir) -> uint16_t { return q == (dir + 1) % 4 ? 0x0C01 : 0x0C02; };
    const auto crouch_command = [&]() -> Result<std::optional<Answer>> {
        const auto move = crouch_move(command);
        if (!move) return std::optional<Answer>{};
        motion.mask = kMaskNormal;
        if (!scripted) (void)MORVEK_TRY(enter(ctx, *move, 1));
        // Set after enter, so the count starts at -5 whatever enter left there. The answer is then
        // a plain keep, since the action has already changed.
        motion.count = -5;
        return std::optional<Answer>{Answer::keep()};
    };
    // Held back and not returned at once, because the test for Circle at the end has to be able to
    // override it.
    Answer pending = Answer::keep();
    bool released = false;
    if (a == 0x0C00) {
        if (motion.count < 0) {
            // Turning in: the clip is made to carry the actor onto the wall.
            const auto [found, angle] = MORVEK_TRY(wall_check(ctx));
            if (!found) {
                motion.mask = kMaskNormal;
                return Answer{0x0B00, 1};
            }
            const int16_t s = quarter(yaw);
            const int16_t d = wrap::sub16(int16_t(angle), s);
            if (d == 0) yaw = wrap::add16(yaw, 0x0800);
            const int16_t e = wrapped(d);
            // Spreads the rest of the turn over the counts left. With yaw 974, target 1024 and
            // count -5 it adds 10; at count -1 it adds all that remains. The branch condition
            // keeps the divisor above zero.
            yaw = wrap::add16(yaw, wrap::to_i16(wrap::sub32(s, yaw) / -int32_t(motion.count)));
            const auto v = ctx.math.velocity(e, -300, 0);
            if (!motion.clip) return fail("Missing wall motion");
            const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
            if (clip.root.empty() || clip.bones.size() < 3 || clip.bones[0].empty() || clip.bones[2].empty())
                return fail("Missing wall motion");
            // A wall a quarter turn to the side twists bone 2 back by the same angle that bone 0
            // turns. Walls ahead or behind need no twist.
            const int16_t twist = (d & 0x0400) ? wrap::neg16(e) : int16_t(0);
            if (clip.bones[0][0].value[1] != e || clip.bones[2][0].value[1] != twist || clip.root[0].value[0] != v.x ||
                clip.root[0].value[2] != v.z) {
                // The clip table is shared, so the change goes into a full copy that then replaces
                // it. That copy is costly, which is why it is made only when one of the four
                // values differs.
                auto clips = std::make_shared<morvek_assets::stage::Clips>(ctx.assets.clips());
                Clip& own = (*clips)[*motion.clip];
                own.bones[0][0].value[1] = e;
                own.bones[2][0].value[1] = twist;
                own.root[0].value[0] = v.x;
                own.root[0].value[2] = v.z;
                // Swapping the table may free the old one, so the clip reference taken above must
                // not be used after this.
                ctx.assets.motions = std::move(clips);
            }
        } else if (motion.loops > 0) {
            motion.loops = -1;
        }
        if (const auto taken = MORVEK_TRY(crouch_command())) return *taken;
        if (motion.loops == -1) {
            // The exclusive or is 2 exactly for opposite quarters, 0 with 2 and 1 with 3, so
            // pushing in the direction opposite to the body's quarter does nothing.
            if (u && (q ^ *u) != 2) {
                MORVEK_TRY(wall_motion(ctx.assets, slide_for(*u)));
                status = State::Wall;
                velocity[0] = 0;
                velocity[2] = 0;
                motion.mask = kMaskEased;
                root.x = -105;
                // Comes after root.x, because it builds the waist from the root angles.
                MORVEK_TRY(place_waist(*this, ctx));
            } else if (!u && (pad.trigger & kTriangle)) {
                const uint8_t k = actx.selected_item;
                // Remembers the item at the moment of the press, so the throw at the end of the
                // clip uses this one even if the selection changes in between. A value outside the
                // known kinds leaves it empty.
                actx.items.wall_kind = k < items::kind::kKinds ? std::optional(items::kind::Kind(k)) : std::nullopt;
                std::optional<uint16_t> corner;
                const uint8_t mode = ctx.camera.mode;
                if (mode == 6 && q == 2) corner = 0x0C03;
                if (mode == 7 && q == 2) corner = 0x0C04;
                if (mode == 9 && q == 3) corner = 0x0C03;
                if (mode == 10 && q == 1) corner = 0x0C04;
                // A corner throw needs the fitting camera mode, the body at the matching quarter
                // and one of the four item kinds; otherwise only sound 12 plays.
                if (corner && (k == 2 || k == 4 || k == 5 || k == 7)) {
                    motion.mask = kMaskEased;
                    return Answer{*corner, 1};
                }
                event(*this, ctx, 12);
            }
        }
    } else if (a == 0x0C01 || a == 0x0C02) {
        if (const auto taken = MORVEK_TRY(crouch_command())) return *taken;
        if (motion.count >= 0) {
            if (!u) {
                motion.mask = kMaskNormal;
                pending = {0x0C00, 1};
            } else if ((q ^ *u) != 2) {
                const uint16_t slide = slide_for(*u);
                if (slide != a) MORVEK_TRY(wall_motion(ctx.assets, slide));
                // Forward and side step for directions 0 to 3, 30 units each, relative to the yaw.
                static constexpr std::array<std::array<int16_t, 2>, 4> kSteps{{{30, 0}, {0, -30}, {-30, 0}, {0, 30}}};
                const auto v = ctx.math.velocity(yaw, kSteps[*u][0], kSteps[*u][1]);
                set_planar(*this, v);
                // The step goes straight into the position so the wall can be tested at the new
                // place. The speed is cleared further down, or the same step would be made twice.
                position.x = wrap::add32(position.x, v.x);
                position.z = wrap::add32(position.z, v.z);
                const auto [found, angle] = MORVEK_TRY(wall_check(ctx));
                // With no wall found the first table entry stands in, so the comparison below
                // still has an angle to work with.
                const uint16_t wall_angle = found ? angle : uint16_t(ctx.directions.angles[0]);
                if (uint16_t(wrap::add16(yaw, root.y) & 0x0FFF) != wall_angle) {
                    // The wall no longer fits the body's heading. If the step went the way the
                    // body faces, the actor leaves the wall; otherwise it has reached the end, so
                    // the step is undone and it waits there in 0x0C00.
                    if (q == *u) {
                        released = true;
                    } else {
                        position.x = wrap::sub32(position.x, v.x);
                        position.z = wrap::sub32(position.z, v.z);
                        MORVEK_TRY(wall_motion(ctx.assets, 0x0C00));
                        motion.loops = -1;
                        motion.mask = kMaskNormal;
                    }
                }
                velocity[0] = 0;
                velocity[2] = 0;
                if (motion.count == 1) event(*this, ctx, 17);
            }
        }
    } else if (a == 0x0C03 || a == 0x0C04) {
        if (!finished(motion)) return Answer::keep();
        if (!actx.items.wall_kind) return fail("Missing latched wall item");
        const items::kind::Kind k = *actx.items.wall_kind;
        const Vector3<int32_t> hand = MORVEK_TRY(part_position(*this, ctx, a == 0x0C03 ? 13 : 14));
        // The mask rounds the heading down to a sixteenth of a turn. With root 0x0800 and yaw 0,
        // 0x0C03 gives 0x0C00, while the extra half turn of 0x0C04 gives 0x0400.
        const int16_t angle = wrap::to_i16(
            ((a == 0x0C04 ? 0x0800 : 0) + int32_t(root.y) + int32_t(yaw) + 0x0400) & 0x0F00);
        const Vector3<int32_t> start{wrap::sub32(hand.x, sin_times(ctx.math, angle, 500)), hand.y,
                                     wrap::sub32(hand.z, cos_times(ctx.math, angle, 500))};
        // The throw goes an eighth of a turn off that heading, plus 0x0200 for 0x0C03 and minus
        // 0x0200 for 0x0C04.
        const int16_t throw_yaw = wrap::to_i16(int32_t(angle) + (a == 0x0C03 ? 0x0400 : 0) - 0x0200);
        MORVEK_TRY(actx.items.wall_throw(k, *this, start, throw_yaw, actx.roster, ctx));
        // Taken only once thrown, so a failed throw keeps the item.
        uint8_t& count = inventory[size_t(k)];
        count = uint8_t(count - 1);
        motion.mask = kMaskNormal;
        return Answer{0x0C00, 1};
    } else {
        return Answer::keep();
    }
    // The final step: letting go of Circle leaves the wall.
    if (released || !(held & kCircle)) {
        motion.mask = kMaskNormal;
        MORVEK_TRY(hand_off(*this, ctx, actx));
        return Answer{idle_of(*this), 1};
    }
    return pending;
}

// ---------------------------------------------------------------------------
// The grappling hook

Result<Answer> Actor::grapple_control(Context& ctx, ActionContext& actx) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    int16_t& yaw = rotation[1];
    // A copy, so the change of camera mode in 0x0402 can't move the target in the middle of a
    // tick.
    const Vector3<int32_t> target = ctx.camera.target;
    const bool deep = (map.attributes & kDeepWater) != 0;
    // Leaves the rope by surroundings: in deep water straight to swimming, with the body hidden as
    // swim_check would do, elsewhere to idle.
    const auto exit_step = [&]() -> Answer {
        if (deep) {
            hide_body(ctx.scene, true);
            motion.mask = kMaskNormal;
            return Answer{0x0300, 1};
        }
        return Answer{idle_of(*this), 1};
    };
    if (a == 0x0400) {
        if (motion.count == 1) {
            const int32_t h = MORVEK_TRY(character(ctx.assets))->height();
            const Vector3<int32_t> at{position.x, wrap::add32(wrap::sub32(position.y, h), 300), position.z};
            MORVEK_TRY(actx.items.request({at, at, items::kind::Kind::Grapple}, *this, actx.player, actx.roster,
                                          ctx));
            event(*this, ctx, 30);
            return Answer::keep();
        }
        if (finished(motion)) motion.loops = -1;
        if (!aiming) {
            // A target straight above or below gives no heading to turn to, so the shot is
            // dropped.
            if (position.x == target.x && position.z == target.z) {
                if (player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*this), ctx.math));
                return exit_step();
            }
            const int16_t angle = MORVEK_TRY(
                ctx.math.atan2(wrap::sub32(position.x, target.x), wrap::sub32(position.z, target.z)));
            yaw = wrap::add16(yaw, fold(wrap::sub16(angle, yaw)));
            event(*this, ctx, 31);
            return Answer{0x0401, 1};
        }
        if (!(pad.trigger & (kCircle | kCross | kSquare))) return Answer::keep();
        // Circle, Cross or Square calls off the aim. With the flag cleared but without this exit,
        // the step above would take it as a shot.
        aiming = false;
        MORVEK_TRY(hand_off(*this, ctx, actx));
        return exit_step();
    }
    if (a == 0x0401) {
        if (motion.loops == 1 && motion.count == 0) {
            const Vector3<int32_t> hand = MORVEK_TRY(part_position(*this, ctx, 14));
            motion.loops = -1;
            // From here the clip count is a countdown for the flying wire, and the loop count of
            // -1 tells the block below to run it. That block takes off the first tick at once.
            motion.count = MORVEK_TRY(ctx.effects.fly_wire(hand, target, ctx.math, ctx.random));
        }
        if (motion.loops == -1) {
            motion.count = wrap::sub16(motion.count, 1);
            if (motion.count < 0) {
                motion.mask = kMaskEased;
                if (deep) event(*this, ctx, 21);
                event(*this, ctx, 24);
                return Answer{0x0402, 1};
            }
        }
        return Answer::keep();
    }
    if (a == 0x0402) {
        const camera::Context view{ctx.assets.terrain, ctx.terrain, ctx.math, ctx.directions, ctx.scene};
        MORVEK_TRY(ctx.camera.set_mode(camera::kModeCentredLook, camera::Focus::of(*this), view, ctx.random));
        const int32_t dx = wrap::sub32(target.x, position.x), dy = wrap::sub32(target.y, position.y),
                      dz = wrap::sub32(target.z, position.z);
        const int32_t hd = ctx.math.square_root(wrap::add32(wrap::mul32(dx, dx), wrap::mul32(dz, dz)));
        math::Vector3<int16_t>& root = *MORVEK_TRY(root_rotation(*this));
        const int16_t heading = MORVEK_TRY(ctx.math.atan2(wrap::neg32(dx), wrap::neg32(dz)));
        // The yaw stays as it is during the pull; the body is aimed through the root instead,
        // sideways with root.y and up or down with root.x.
        root.y = fold(wrap::sub16(heading, yaw));
        root.x = MORVEK_TRY(ctx.math.atan2(hd, wrap::neg32(dy)));
        MORVEK_TRY(place_waist(*this, ctx));
        // Within 400 on all three axes counts as arrival. It is recorded as a contact, so that
        // arriving and hitting something end the pull in the same way.
        if (std::abs(int64_t(dx)) < 400 && std::abs(int64_t(dy)) < 400 && std::abs(int64_t(dz)) < 400)
            attribute |= kMetEdge;
        if (!(attribute & kAnyContact)) {
            std::array<int32_t, 3> d{dx, dy, dz};
            // Halving all three together keeps the direction and makes the values fit 16 bits:
            // 3000, -800, 0 becomes 375, -100, 0 after three rounds. An offset already within 400
            // is used whole.
            while (std::any_of(d.begin(), d.end(), [](int32_t v) { return std::abs(int64_t(v)) > 400; }))
                d = halve(d);
            velocity = {int16_t(d[0]), int16_t(d[1]), int16_t(d[2])};
            const Vector3<int32_t> hand = MORVEK_TRY(part_position(*this, ctx, 14));
            const effects::View seen{ctx.camera.view, ctx.camera.position};
            const uint8_t drawn = MORVEK_TRY(ctx.effects.wire(hand, target, ctx.math, seen));
            // A result of 2 leaves the view setting alone; 1 turns it on and other values turn it
            // off.
            if (drawn != 2) ctx.view.far = drawn == 1;
            return Answer::keep();
        }
        // Arrived or struck something.
        const int16_t full = wrap::add16(yaw, root.y);
        const int16_t s = quarter(full);
        root.y = wrap::sub16(full, s);
        yaw = s;
        motion.mask = kMaskNormal;
        if (!scripted) (void)MORVEK_TRY(enter(ctx, kFalling, 0));
        motion.count = int16_t(motion.count >> 1);
        // With all four wall bits set the actor keeps half its horizontal speed; any other contact
        // stops it dead.
        if (map.walls == 15) {
            velocity[0] = int16_t(velocity[0] >> 1);
            velocity[2] = int16_t(velocity[2] >> 1);
            velocity[1] = 0;
        } else {
            velocity = {0, 0, 0};
        }
        return Answer::keep();
    }
    return Answer::keep();
}

// ---------------------------------------------------------------------------
// The optional walking clip, the guard predicate and patrols

void Actor::walking_motion(Context& ctx, ActionContext& actx) {
    if (actx.walking_mode == kWalkingOff || id != actx.player || code(motion.action) != 0x0600) return;
    const ai::Intelligence& intel = actx.intelligence;
    // The pad test wants bit 0x1000 held and bits 0x0020, 0x0008 and 0x0004 released, so one of
    // those buttons ends the walk.
    const bool wanted = (actx.walking_mode & 1) && !scripted && !intel.cinematic_hold && health >= 1 &&
                        map.height == 0 && (pad.held & 0x102C) == 0x1000;
    const auto& clips = ctx.assets.clips();
    std::optional<size_t> chosen;
    if (wanted && intel.action_halt == ai::Halt::Off) {
        if (actx.walking_clip && motion.clip != actx.walking_clip) chosen = actx.walking_clip;
    } else if (actx.walking_clip && motion.clip == actx.walking_clip) {
        if (definition < ctx.assets.characters.size()) {
            const Character& def = ctx.assets.characters[definition];
            const auto running =
                motion::Motion::clip_index(0x0600, def.motions, ctx.assets.registrations, clips);
            if (running && motion.clip != running) chosen = running;
        }
    }
    if (!chosen || *chosen >= clips.size()) return;
    motion.clip = chosen;
    // The byte is read as signed, so 0xFB starts the clip at -5, before its first frame.
    motion.count = int16_t(int8_t(clips[*chosen].sweep));
    motion.loops = 0;
    for (auto& r : motion.pose.rotations) {
        r.x = motion::normalize_angle(r.x);
        r.y = motion::normalize_angle(r.y);
        r.z = motion::normalize_angle(r.z);
    }
    (void)motion_velocity(ctx);
}

bool Actor::guard_input(size_t player, const ai::Intelligence& settings) const {
    if (id != player) return false;
    const auto circle = settings.circle_action;
    const bool guard_scheme =
        circle == input::CircleAction::Guard || (circle == input::CircleAction::Moveset && imported_moveset);
    // Either the separate guard setting or a guard scheme on Circle is enough.
    if (!settings.guard_controls && !guard_scheme) return false;
    // The pad test wants bit 0x0008 held and bit 0x0004 released. The actor must also stand on the
    // floor, alive and under the player's control.
    if (settings.action_halt != ai::Halt::Off || settings.cinematic_hold || scripted || health <= 0 ||
        map.height != 0 || (pad.held & 0x000C) != 0x0008)
        return false;
    const uint16_t a = code(motion.action);
    const bool listed = a <= 0x0002 || a == 0x0200 || a == 0x0201 || a == 0x0501 || (a >= 0x0504 && a <= 0x0506) ||
                        a == 0x0600 || a == 0x0602 || (a >= 0x0B00 && a <= 0x0B04);
    if (!listed) return false;
    // Under a guard scheme a press of Square gives way to that button, unless the actor is already
    // in 0x0506. With only the separate setting, Square makes no difference.
    if (guard_scheme && a != 0x0506) return !(pad.trigger & kSquare);
    return true;
}

// Steers a patrol by making up the buttons a player would hold, so the same movement handlers
// serve both. Without a patrol no button is held.
Result<uint16_t> Actor::patrol_input(const math::Math& math, int16_t threshold) {
    if (!patrol) return uint16_t(0);
    patrol::Patrol& route = *patrol;
    if (route.next >= route.points.size()) return fail("Patrol index outside route");
    const patrol::Point& p = route.points[route.next];
    const int32_t dx = wrap::sub32(p.position[0], position.x), dz = wrap::sub32(p.position[1], position.z);
    const int32_t dist = math.square_root(wrap::add32(wrap::mul32(dx, dx), wrap::mul32(dz, dz)));
    uint16_t mask = kUp;
    if (attribute & kMetEdge) {
        // After meeting an edge the actor goes straight on for a while: steering starts again only
        // once the delay was at least 1 before its increase, 30 ticks after the last contact.
        route.steer_delay = -29;
    } else {
        const int16_t before = route.steer_delay;
        route.steer_delay = wrap::add16(before, 1);
        if (before >= 1) {
            const int16_t angle = MORVEK_TRY(math.atan2(wrap::neg32(dx), wrap::neg32(dz)));
            const int16_t e = fold(wrap::sub16(angle, rotation[1]));
            if (e <= -threshold)
                mask = kUp | kLeft;
            else if (e >= threshold)
                mask = kUp | kRight;
            // A large error drops Up, so the actor turns on the spot. With a threshold of 100, an
            // error of -300 gives Up and Left, but -600 gives Left alone.
            if (std::abs(int32_t(e)) > 500) mask &= uint16_t(kLeft | kRight);
        }
    }
    if (p.radius >= dist) {
        route.next += 1;
        // A route must end in a closing point. The index has already moved, so after this error
        // the range check at the top fails on later calls too.
        if (route.next >= route.points.size()) return fail("Unterminated patrol route");
        const patrol::Point& after = route.points[route.next];
        if (after.action == patrol::kClosing) {
            // The closing point is a mark and not a place to go: the route starts over at its
            // first point, and for this one tick all four directions are reported.
            route.next = 0;
            mask = kDirections;
        } else {
            // The buttons come from the point now being headed for, not from the one just reached.
            mask = uint16_t(mask + after.action);
        }
    }
    return mask;
}

}  // namespace morvek_core::actor
