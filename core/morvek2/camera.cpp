/*
 * Places an eye and a look point about an actor each frame, choosing the framing from the actor's
 * action code, buttons and health. `advance` picks the handler for the current mode; the framed
 * modes get goal points from `endpoints`, clip and smooth them in `solve`, and pass the steps to
 * `apply`, which moves both points, rebuilds the view and records the mode in `previous`. Stealth
 * framings and the end of the held mode set the points directly instead. Terrain queries leave
 * their findings in the context's shared cursor, so these are read before the next query.
 */
#include "core/morvek2/camera.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/random.h"

namespace morvek_core::morvek2::camera {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using terrain::Lookup;
using State = actor::State;

namespace {

// A smoothing record as the tables store it.
Smooth smooth_from(const morvek_assets::morvek2::camera::Limiter& l) {
    return {l.shift, l.acceleration, l.speed, l.before};
}

// The low four bits are ignored, so codes 0x920 to 0x92F match.
bool stealth_kill(const Focus& actor) { return (actor.code() & 0xFFF0) == 0x920; }
// Heroes from 3 on use entry 0, because entry 3 of a stealth set is its wide framing and not a
// hero's.
size_t stealth_hero(const Context& context) { return context.hero >= 3 ? 0 : context.hero; }

// Eye height over the feet.
int32_t head_height(const Context& context) { return context.hero == kBrennomar ? 1850 : 1550; }

// The stealth action names one of seven framings; the eighth is no action.
Result<size_t> stealth_action(const Focus& actor) {
    // Code 0x925 gives action 5.
    const size_t action = actor.code() & 7;
    if (action == 7) return fail("Invalid Morvek 2 stealth camera action");
    return action;
}

Vector3<int16_t> as_vector(const morvek_assets::morvek2::camera::Short3& v) { return {v[0], v[1], v[2]}; }

// Pitch and yaw offsets of the first-person view.
inline constexpr int16_t kPitchLow = -796;
inline constexpr int16_t kPitchHigh = 910;
inline constexpr int16_t kYawLimit = 1024;
inline constexpr int16_t kSteer = 35;

// The actions that keep the held mode counting down rather than ending it.
bool neutral(uint16_t code) {
    switch (code) {
    case 0x000: case 0x100: case 0x110: case 0x200: case 0x605: case 0x703: case 0x80D: return true;
    default: return false;
    }
}

// The held actions framed from behind rather than from the front.
bool turn_action(uint16_t code) { return code == 0x220 || code == 0x532 || code == 0x607 || code == 0x913; }

}  // namespace

Target Target::of(const actor::Actor& a) {
    Target t;
    t.actor = {a.motion.action, a.motion.frame, a.position, a.rotation, a.pad.held, a.health, a.kind, a.flags};
    // `endpoints` centres a stealth framing on this point when the target has no partner.
    t.focus = a.position;
    return t;
}

Camera Camera::make(const morvek_assets::morvek2::camera::Tables& tables) {
    Camera c;
    // The order matters: `solve` takes index 0 for the look point and index 1 for the eye.
    c.smoothing = {smooth_from(tables.look_limiter()), smooth_from(tables.eye_limiter())};
    return c;
}

Status Camera::update_view(const math::Math& math) {
    view = MORVEK_TRY(::morvek_core::camera::view_matrix(eye, look, roll, math));
    return {};
}

Status Camera::reset(const Target& target, const Context& context, random::Random& random) {
    mode = kModeFollow;
    // With `snap` set, `solve` returns the full way to its goals instead of a limited step. It
    // also keeps `advance` from entering first person on this call when the button is held.
    snap = true;
    underwater = false;
    roll = 0;
    eye = target.actor.position;
    return advance(target, context, random);
}

Status Camera::advance(const Target& target, const Context& context, random::Random& random) {
    const Focus& actor = target.actor;
    const bool stealth = stealth_kill(actor);

    // The first-person button.
    if (actor.buttons & kFirstPersonButton) {
        if (mode == kModeHurt) return stealth ? stealth_framing(target, context, random) : follow_mode(target, context);
        // In these modes, and while a cut is pending, the button is passed over and the mode
        // switch below decides as usual.
        const bool passes = mode == kModeDeath || mode == kModeHeldStill || mode == kModeAiming || mode == kModeStill ||
                            actor.group() == State::Hurt || snap;
        if (!passes) {
            mode = kModeFirstPerson;
            return first_person(target, context);
        }
    }

    // The mode.
    switch (mode) {
    case kModeFirstPerson:
    case kModeAiming: return first_person(target, context);
    case kModeDeath: return death(target, context);
    case kModeHeld: return held(target, context);
    case kModeHeldStill:
        // The camera stands still until a living actor starts one of these actions. The new mode
        // takes effect on the next call, since this one still applies an empty step.
        if (actor.health > 0 && (actor.code() == 0x702 || actor.action >= 0xA21)) mode = kModeFollow;
        return apply(target, {}, context);
    case kModeReverse: {
        // This mode lasts one frame. The mode becomes held before the solve, so the pivot is
        // already the held one, while the offsets come from setup 2 turned by half a turn. A
        // `held_action` of -1 makes `held` examine the action on the next call, and the counter
        // sets how many neutral frames it tolerates.
        snap = true;
        mode = kModeHeld;
        held_action = -1;
        counter = 35;
        const Offsets& offsets = context.tables.mode_setups()[2][actor.variant()];
        return apply(target, MORVEK_TRY(solve_turned(target, offsets, 2048, context)), context);
    }
    case kModeStill:
        underwater = false;
        return apply(target, {}, context);
    default:
        if (!stealth) return follow_mode(target, context);
        // The framing is chosen on entry and then kept, so no new one is drawn while the action
        // lasts.
        if (mode == kModeStealth) return apply(target, {}, context);
        return stealth_framing(target, context, random);
    }
}

Status Camera::first_person(const Target& target, const Context& context) {
    const Focus& actor = target.actor;
    const uint16_t code = actor.code();
    const math::Math& math = context.math;

    // 1-3. The view's pitch and yaw offsets.
    if (mode != previous && initial_pitch) direction[0] = std::clamp(*initial_pitch, kPitchLow, kPitchHigh);
    // A previous mode of 11 or 12 starts the view at a side limit, a quarter turn of 4096 units;
    // any other entry into first person starts straight ahead. `apply` overwrites `previous` at
    // the end of the frame, so this start is not repeated.
    if (previous == 11)
        direction[1] = kYawLimit;
    else if (previous == 12)
        direction[1] = -kYawLimit;
    else if (mode == kModeFirstPerson && previous != kModeFirstPerson)
        direction[1] = 0;
    int32_t pitch = direction[0], yaw = direction[1];
    if (actor.buttons & 0x0040)
        pitch -= kSteer;
    else if (actor.buttons & 0x0010)
        pitch += kSteer;
    if (actor.buttons & 0x0020)
        yaw += kSteer;
    else if (actor.buttons & 0x0080)
        yaw -= kSteer;
    // A pitch of 900 raised by 35 becomes 935 and is held at 910.
    direction = {int16_t(std::clamp<int32_t>(pitch, kPitchLow, kPitchHigh)),
                 int16_t(std::clamp<int32_t>(yaw, -kYawLimit, kYawLimit))};

    // The facing and the view axis.
    const auto [sine, cosine] = math.pair(actor.angles.y);
    // These keep the sine table's scale of 4096, so `s >> 12` and `c >> 12` below are a move of
    // 600 along the facing.
    const int32_t s = w::mul32(sine, 600), c = w::mul32(cosine, 600);
    const math::Rotation r = math.rotate_yxz({w::add16(actor.angles.x, direction[0]),
                                              w::add16(actor.angles.y, direction[1]), actor.angles.z});
    // The third column of the rotation is the view axis, brought here to a length of 1800.
    const Vector3<int32_t> f{w::sat16((int64_t(r[0][2]) * 1800) >> 12), w::sat16((int64_t(r[1][2]) * 1800) >> 12),
                             w::sat16((int64_t(r[2][2]) * 1800) >> 12)};

    // The head's height.
    const bool brennomar = context.hero == kBrennomar;
    const bool swimming = code >= 0x510 && code <= 0x5FF;
    // Heights grow downwards, so the head has a smaller y than the feet.
    const int32_t h = w::sub32(actor.position.y, swimming ? (brennomar ? 700 : 400) : head_height(context));

    // The head, off the walls and back from the face.
    Vector3<int32_t> p{actor.position.x, h, actor.position.z};
    // Code 0x401 puts the head 600 ahead with no wall check. Otherwise the walls push it off first
    // and it then moves 600 back.
    if (code == 0x401) {
        p = {w::add32(actor.position.x, s >> 12), h, w::add32(actor.position.z, c >> 12)};
    } else {
        MORVEK_TRY(geometry::avoid_walls(p, 1000, context));
        p.x = w::sub32(p.x, s >> 12);
        p.z = w::sub32(p.z, c >> 12);
    }

    // A ceiling over the head.
    std::optional<int32_t> ceiling;
    // Probes upward from the head in steps of 200. A probe that finds a floor, or no class 1
    // surface, lets the search go on. The first class 1 surface ends it, even when bit 0x100 is
    // clear and no ceiling is recorded.
    for (int32_t n = 0; n >= -2800; n -= 200) {
        const Vector3<int32_t> probe{p.x, w::add32(h, n), p.z};
        const auto floor = MORVEK_TRY(terrain::level(context.collision, context.cursor, probe, Lookup::Fresh));
        const auto* above = context.cursor.previous ? terrain::surface(context.collision, *context.cursor.previous)
                                                    : nullptr;
        if (floor || !above || morvek_assets::morvek2::collision::surface_class(above->attributes) != 1) continue;
        // Surface heights are stored at a tenth of the world's scale.
        if (context.cursor.attributes & 0x100) ceiling = w::mul32(above->y, 10);
        break;
    }
    const bool down = f.y > 0;
    // Looking down with f.y = 900 gives h - 1200, and looking up with f.y = -900 gives h - 225, so
    // the centre rises either way, and more when looking down.
    int32_t height = down ? w::sub32(h, w::add32(f.y, f.y / 3)) : w::add32(h, f.y >> 2);
    if (ceiling && *ceiling < actor.position.y) {
        if (down && w::sub32(height, *ceiling) < 500) {
            // The two shifts add up to 300 + 600 = 900 along the facing, while the height is held
            // 500 under the ceiling.
            p.x = w::add32(p.x, w::add32(s >> 13, s >> 12));
            p.z = w::add32(p.z, w::add32(c >> 13, c >> 12));
            height = w::add32(*ceiling, 500);
        } else if (!down) {
            // The larger y is the lower place, so this keeps the centre at least 1000 under the
            // ceiling.
            height = std::max(height, w::add32(*ceiling, 1000));
        }
    }

    // Eye ahead of the head, look behind it, an eighth and a quarter of
    // the way each frame.
    const Vector3<int32_t> eye_goal{w::add32(p.x, f.x), w::add32(height, f.y), w::add32(p.z, f.z)};
    const Vector3<int32_t> look_goal{w::sub32(p.x, f.x), w::sub32(height, f.y), w::sub32(p.z, f.z)};
    // An eye 80 away moves 10. Division rounds toward zero, so an eye less than 8 from its goal on
    // an axis no longer moves on it.
    const Steps steps{minus(eye_goal, eye).map([](int32_t d) { return d / 8; }),
                      minus(look_goal, look).map([](int32_t d) { return d / 4; })};

    // What ends the view.
    if (code == 0x702) {
        mode = kModeSpecial;
    } else if (actor.group() == State::Dead) {
        mode = kModeDeath;
        death_style = 0;
        counter = 0;
    } else if (actor.group() == State::Hurt) {
        mode = kModeHurt;
    } else if (!(actor.buttons & kFirstPersonButton) && mode == kModeFirstPerson) {
        mode = kModeFollow;
    }
    // The mode may have just changed, yet this frame still moves by the first-person steps;
    // `apply` then stores the new mode in `previous`.
    return apply(target, steps, context);
}

Status Camera::death(const Target& target, const Context& context) {
    const Focus& actor = target.actor;
    // Taken as a copy because the far eye may be shifted below, and the table must keep its
    // values. A zero `death_style` uses the hurt setup.
    Offsets offsets = context.tables.mode_setups()[death_style ? kModeDeath : kModeHurt][actor.variant()];
    Vector3<int16_t> angles = actor.angles;
    if (actor.health <= 0 && actor.timer == 0) {
        if (death_style) {
            // Eight units a frame make a full turn of 4096 in 512 frames.
            orbit = w::add32(orbit, 8);
            angles.y = w::to_i16(w::add32(actor.angles.y, orbit));
        } else {
            roll = w::add32(roll, 4096);
            const int32_t k = counter;
            // The offsets are read afresh from the table each frame, so the shift comes from the
            // frame count alone: 8 at count 0, 40 at count 4.
            const int32_t grow = w::add32(w::mul32(8, k), 8);
            offsets[3][1] = w::to_i16(w::add32(offsets[3][1], grow));
            offsets[3][2] = w::to_i16(w::sub32(offsets[3][2], grow));
            counter = w::add32(k, 1);
        }
    }
    return apply(target, MORVEK_TRY(solve(target, angles, offsets, context)), context);
}

Status Camera::held(const Target& target, const Context& context) {
    const Focus& actor = target.actor;
    const uint16_t code = actor.code();
    // `held_action` keeps a value here only for attacks. During other actions it stays -1, so this
    // block runs again each frame and the counter can run down.
    if (actor.action != held_action) {
        // A jump that ended facing the way it began.
        const bool quiet = held_action == 0x607 && held_yaw == actor.angles.y;
        if (quiet) {
            mode = kModeFollow;
            counter = 0;
        }
        // Whether the held mode ends.
        held_action = -1;
        bool ends = false;
        if (code == 0x702) {
            // This code does not count down itself; it ends the mode only if the counter is
            // already negative.
            ends = counter < 0;
        } else if (actor.group() == State::Attack) {
            held_action = actor.action;
            counter = 0;
        } else if (neutral(code)) {
            // From 35, the counter reaches -1 on the 36th neutral frame. After an attack it stands
            // at 0, so the first neutral frame ends the mode.
            counter = w::sub32(counter, 1);
            ends = counter < 0;
        } else {
            counter = -1;
            ends = true;
        }
        // Overrides the choice above, so these codes end the mode whatever the counter holds.
        if (code == 0x220 || code == 0x607 || code == 0x913) ends = true;

        // Still after a quiet end.
        if (ends && quiet) return {};
        // A swing to the actor's other side, as far as the floor goes.
        if (ends) {
            mode = kModeFollow;
            held_action = -1;
            // Mirrors the eye through the actor on the ground plane: with the actor at x = 1000
            // and the eye at 100, the new x is 2000 - 100 = 1900.
            const Vector3<int32_t> across{w::sub32(w::mul32(2, actor.position.x), eye.x), eye.y,
                                          w::sub32(w::mul32(2, actor.position.z), eye.z)};
            const Vector3<int32_t> offset = minus(across, look);
            const Vector3<int16_t> step{w::to_i16(offset.x), w::to_i16(offset.y), w::to_i16(offset.z)};
            Vector3<int32_t> from = look;
            // The path starts at a copy of the look point, so `look` keeps its place. With no stop
            // reported, the eye takes the mirrored point itself.
            const auto stop = MORVEK_TRY(terrain::traverse(context.collision, context.cursor, from, step, 0, context.math));
            eye = stop ? *stop : across;
            // Bypasses `apply`, so `previous` and `underwater` keep their values from the frame
            // before.
            return update_view(context.math);
        }
    }
    const Offsets& offsets = context.tables.mode_setups()[kModeHeld][actor.variant()];
    return apply(target, MORVEK_TRY(solve_turned(target, offsets, turn_action(code) ? 0 : 2048, context)), context);
}

Status Camera::stealth_framing(const Target& target, const Context& context, random::Random& random) {
    const Focus& actor = target.actor;
    // Set before any solving, since `solve` reads the mode from the camera: in this one it neither
    // clips nor smooths and returns places, not steps.
    mode = kModeStealth;
    snap = true;
    const size_t action = MORVEK_TRY(stealth_action(actor));
    const size_t hero = stealth_hero(context);
    const auto& sets = context.tables.stealth();
    const auto& entry = sets[action];

    // Whether a framing's eye segment is clear of the stage.
    auto clear = [&](const Offsets& offsets, bool with_offset) -> Result<bool> {
        auto points = MORVEK_TRY(endpoints(kModeStealth, target, actor.angles, offsets, with_offset, context));
        Vector3<int32_t> start = actor.position;
        const Clipped clipped = MORVEK_TRY(clip(kModeStealth, start, points[2], points[3], context));
        // The fraction counts in 4096ths, so 4096 means that nothing cut the segment short.
        return clipped.fraction >= 4096;
    };

    // Half the time the hero's own framing, when it is clear.
    const Offsets* chosen = nullptr;
    random.next();
    const bool own_first = (random.seed >> 16) & 1;
    // The framing is tested only when the draw favours it. A blocked one falls through to the
    // search below, which draws again.
    if (own_first && MORVEK_TRY(clear(entry[hero], true))) chosen = &entry[hero];

    // Else the first clear one of the seven wide framings from a random
    // start.
    if (!chosen) {
        random.next();
        // With seven sets, a value of 100 starts at 100 % 7 = 2, and the order is 2, 3, 4, 5, 6,
        // 0, 1.
        const size_t start = ((random.seed >> 16) & 0x7FFF) % sets.size();
        const bool with_offset = target.partner || actor.kind != 19;
        for (size_t i = 0; i < sets.size() && !chosen; ++i) {
            const Offsets& wide = sets[(start + i) % sets.size()][3];
            if (MORVEK_TRY(clear(wide, with_offset))) chosen = &wide;
        }
    }

    // Else the action's wide framing, blocked or not.
    if (!chosen) chosen = &entry[3];

    // Placed outright.
    const Steps places = MORVEK_TRY(solve(target, actor.angles, *chosen, context));
    // These are positions, so they are assigned; adding them through `apply` would move the camera
    // by a whole position.
    eye = places.eye;
    look = places.look;
    MORVEK_TRY(update_view(context.math));
    previous = kModeStealth;
    return {};
}

Result<Steps> Camera::solve_turned(const Target& target, const Offsets& offsets, int16_t turn, const Context& context) {
    Vector3<int16_t> angles = target.actor.angles;
    // Wrapping at 16 bits does not alter the direction, as 65536 is a whole number of 4096-unit
    // turns.
    angles.y = w::add16(angles.y, turn);
    return solve(target, angles, offsets, context);
}

Result<Steps> Camera::solve(const Target& target, const Vector3<int16_t>& angles, const Offsets& offsets,
                            const Context& context) {
    const Focus& actor = target.actor;
    const math::Math& math = context.math;

    // The framing's four points.
    auto [near_look, far_look, near_eye, far_eye] =
        MORVEK_TRY(endpoints(mode, target, angles, offsets, true, context));

    // The eye as far out as the stage lets it.
    Clipped candidate{4096, far_eye};
    // A stealth framing keeps the full fraction and its far eye, even when the fallback framing is
    // blocked.
    if (mode != kModeStealth) {
        Vector3<int32_t> start = actor.position;
        candidate = MORVEK_TRY(clip(mode, start, near_eye, far_eye, context));
    }
    // A fraction of 2048 leaves the look point halfway from its near to its far place, so the look
    // point draws in together with a blocked eye.
    const int32_t f = candidate.fraction;
    Vector3<int32_t>& eye_goal = candidate.point;

    // Off the walls when it got some way out.
    if (f >= 1024) MORVEK_TRY(geometry::avoid_walls(eye_goal, 500, context));

    // The look point as far along as the eye got, both lifted over a
    // floor just below the eye.
    context.cursor.current.reset();
    // The cursor's current surface is cleared first, so one left by an earlier query cannot pass
    // for this query's result in the test below.
    const auto floor = MORVEK_TRY(terrain::level(context.collision, context.cursor, eye_goal, Lookup::Fresh));
    Vector3<int32_t> look_goal{w::add32(near_look.x, w::mul32(f, w::sub32(far_look.x, near_look.x)) >> 12),
                               w::add32(near_look.y, w::mul32(f, w::sub32(far_look.y, near_look.y)) >> 12),
                               w::add32(near_look.z, w::mul32(f, w::sub32(far_look.z, near_look.z)) >> 12)};
    if (floor && morvek_assets::morvek2::collision::surface_class(context.cursor.attributes) == 0 &&
        context.cursor.current) {
        const auto* surface = terrain::surface(context.collision, *context.cursor.current);
        // A floor at the actor's own height is left out, so standing on level ground does not
        // trigger the shift.
        if (surface && w::mul32(surface->y, 10) != actor.position.y && w::sub32(*floor, eye_goal.y) <= 700) {
            // Smaller y is higher: the eye rises by 1000 and the look point drops by 500, which
            // tilts the view down.
            eye_goal.y = w::sub32(eye_goal.y, 1000);
            look_goal.y = w::add32(look_goal.y, 500);
        }
    }

    // 5-6. Placed outright, or a cut.
    if (mode == kModeStealth) return Steps{eye_goal, look_goal};
    // Steps over the whole distance land both points on their goals in `apply`, and leave the
    // limiters and the history untouched.
    if (snap) return Steps{minus(eye_goal, eye), minus(look_goal, look)};

    // The limiters, some modes quicker for the frame.
    const uint16_t code = actor.code();
    const bool quick_ready = mode == 1 && code == 0x104;
    const bool quick_crouch = mode == 4 && code == 0x211;
    Smooth& look_limiter = smoothing[0];
    Smooth& eye_limiter = smoothing[1];
    // These settings serve the two limiter calls below. What is written back after them are
    // constants, not the values `make` loaded from the tables.
    if (quick_ready) {
        look_limiter.shift = 1;
        look_limiter.acceleration = 24;
        eye_limiter.shift = 2;
        eye_limiter.acceleration = 24;
    }
    if (mode == 2) eye_limiter.shift = 3;
    if (quick_crouch) eye_limiter.shift = 1;
    const ::morvek_core::camera::Length measure = [&math](const Vector3<int32_t>& v) { return length(v, math); };
    Vector3<int32_t> look_step = MORVEK_TRY(look_limiter.delta_with_length(look, look_goal, measure));
    const Vector3<int32_t> raw = MORVEK_TRY(eye_limiter.delta_with_length(eye, eye_goal, measure));
    // Replaces the limiter's vertical step with half of the height left.
    if (mode == kModeSpecial) look_step.y = w::sub32(look_goal.y, look.y) >> 1;
    if (quick_ready) {
        look_limiter.shift = 2;
        look_limiter.acceleration = 14;
        eye_limiter.shift = 4;
        eye_limiter.acceleration = 14;
    }
    if (mode == 2 || quick_crouch) eye_limiter.shift = 4;

    // The eye step filtered over the last three.
    Vector3<int32_t> eye_step;
    for (size_t axis = 0; axis < 3; ++axis) {
        auto& past = history[axis];
        // Drops the oldest step, so index 0 is two frames back and index 2 is the current one.
        std::rotate(past.begin(), past.begin() + 1, past.end());
        past[2] = raw[axis];
        const int32_t a = past[0], b = past[1];
        // Equals (a + 2b + raw) / 4. After a rest, raw steps of 400 come out as 100, 300 and then
        // 400, which softens starts and stops.
        eye_step[axis] = w::add32(b, w::sub32(w::add32(raw[axis], a), w::mul32(2, b)) >> 2);
    }
    return Steps{eye_step, look_step};
}

// Returns near look, far look, near eye and far eye, in that order. The angles come by value
// because some framings tilt or replace them.
Result<std::array<Vector3<int32_t>, 4>> Camera::endpoints(int16_t framing, const Target& target, Vector3<int16_t> angles,
                                                          const Offsets& offsets, bool with_stealth_offset,
                                                          const Context& context) const {
    const Focus& actor = target.actor;
    const math::Math& math = context.math;
    Vector3<int32_t> pivot = actor.position;
    if (framing == kModeFollow) {
        angles.x = w::add16(angles.x, MORVEK_TRY(geometry::slope(actor, context)));
        pivot.y = w::sub32(pivot.y, head_height(context));
    } else if (framing == kModeStealth) {
        // The partner's angles replace those passed in, so the framing follows the partner's
        // facing.
        if (target.partner) {
            pivot = target.partner->position;
            angles = target.partner->angles;
        } else {
            pivot = target.focus;
        }
        if (with_stealth_offset) {
            const size_t action = MORVEK_TRY(stealth_action(actor));
            const auto& o = context.tables.stealth_offset(action, stealth_hero(context));
            const auto [sine, cosine] = math.pair(angles.y);
            const auto part = [](int32_t a, int32_t b) { return w::mul32(a, b) >> 12; };
            pivot.y = w::add32(pivot.y, o[1]);
            // Turns the offset about the vertical axis. At angle 0 it adds o[0] to x and takes
            // o[2] from z; at a quarter turn it takes o[0] from z and o[2] from x.
            pivot.z = w::sub32(pivot.z, w::add32(part(o[2], cosine), part(o[0], sine)));
            pivot.x = w::add32(pivot.x, w::sub32(part(o[0], cosine), part(o[2], sine)));
        }
    } else {
        // Swimming uses 1550 for every hero.
        pivot.y = w::sub32(pivot.y, framing == kModeSwimming ? 1550 : head_height(context));
    }
    const math::Matrix frame{math.rotate_yxz(angles), pivot};
    std::array<Vector3<int32_t>, 4> points;
    for (size_t i = 0; i < points.size(); ++i) points[i] = frame.transform(as_vector(offsets[i]));
    return points;
}

Status Camera::apply(const Target& target, const Steps& steps, const Context& context) {
    const Focus& actor = target.actor;
    eye = plus(eye, steps.eye);
    look = plus(look, steps.look);
    MORVEK_TRY(update_view(context.math));
    previous = mode;
    // Called for what it leaves in the cursor, whose attributes are read below; the returned floor
    // is not used.
    MORVEK_TRY(terrain::level(context.collision, context.cursor, eye, Lookup::Fresh));
    const uint16_t code = actor.code();
    // Of the swimming codes from 0x510 up, only 0x511 does not count as underwater.
    underwater = actor.group() == State::Swimming &&
                 morvek_assets::morvek2::collision::surface_class(context.cursor.attributes) == 3 &&
                 (code == 0x510 || code >= 0x512);
    return {};
}

}  // namespace morvek_core::morvek2::camera
