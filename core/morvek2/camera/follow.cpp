/*
 * Picks the camera mode for a frame from the followed actor's action, then moves the eye and look
 * point toward that mode's framing. follow_mode writes the mode and, where an action needs them,
 * the counters and held values; solve_turned then gives the steps and apply takes them. Swimming
 * returns early with its own set-ups, while the other groups share one solve at the end. For an
 * actor on a wall, wall_mode tests the floor on four sides. The floor lookups share the context's
 * cursor.
 */
#include "core/morvek2/camera/follow.h"

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::camera {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using terrain::Lookup;
using State = actor::State;

namespace follow {

Result<int16_t> wall_mode(const Focus& actor, const Context& context) {
    // The probes turned with the actor, level.
    const auto probes = context.tables.wall_probes();
    const Vector3<int16_t> angles{actor.angles.x, actor.angles.y, 0};
    const auto widen = [](const morvek_assets::morvek2::camera::Short3& v) { return Vector3<int16_t>{v[0], v[1], v[2]}; };
    const Vector3<int16_t> e = rotate(widen(probes[0]), angles, context.math);
    const Vector3<int16_t> f = rotate(widen(probes[1]), angles, context.math);

    // The floor 500 above the feet at +e, +f, -e, -f.
    const int32_t head = w::sub32(actor.position.y, 500);
    auto missing = [&](int32_t dx, int32_t dz) -> Result<bool> {
        const Vector3<int32_t> at{w::add32(actor.position.x, dx), head, w::add32(actor.position.z, dz)};
        return !MORVEK_TRY(terrain::level(context.collision, context.cursor, at, Lookup::Fresh));
    };
    // Each bit is a side without floor: 1 for e, 2 for f, 4 for -f, 8 for -e. The -f and -e sides
    // name a mode only as the sole gap, while e or f without the other wins whatever those two
    // say: 9 (e and -e) gives mode 10, but 12 (-f and -e) gives 0.
    uint32_t mask = 0;
    if (MORVEK_TRY(missing(e.x, e.z))) mask |= 1;
    if (MORVEK_TRY(missing(f.x, f.z))) mask |= 2;
    if (MORVEK_TRY(missing(-int32_t(e.x), -int32_t(e.z)))) mask |= 8;
    if (MORVEK_TRY(missing(-int32_t(f.x), -int32_t(f.z)))) mask |= 4;

    // The open side names the mode.
    if (mask == 4) return int16_t{12};
    if (mask == 8) return int16_t{11};
    if ((mask & 3) == 1) return int16_t{10};
    if ((mask & 3) == 2) return int16_t{9};
    return int16_t{0};
}

}  // namespace follow

namespace {


// A mode indexes the set-up table by its low five bits, read from the 16-bit
// pattern: the check every mode passes before it indexes anything.
Status check_mode(int16_t mode) {
    // The cast keeps a negative mode from indexing below the table: -1 is read as 31 and has to
    // pass the same bound.
    if ((uint16_t(mode) & 31) >= uint16_t(morvek_assets::morvek2::camera::kModeCount))
        return fail("Invalid Morvek 2 camera mode");
    return {};
}

// The floor rectangle under a corpse reaches this far beyond it on every
// side for the orbiting death camera.
inline constexpr int32_t kOrbitRoom = 2000;

bool room_to_orbit(const Vector3<int32_t>& at, const Context& context) {
    // Relies on the surface that the caller's last floor lookup left in the cursor; without one
    // there is no room.
    if (!context.cursor.current) return false;
    const auto* surface = terrain::surface(context.collision, *context.cursor.current);
    if (!surface) return false;
    // Bounds are in tenths, and the comparisons are strict: with the corpse at x 0, edges of -201
    // and 201 leave room, -200 and 200 do not. 64 bits keep the products and margins from
    // overflowing.
    const int64_t x0 = int64_t(surface->bounds[0]) * 10, z0 = int64_t(surface->bounds[1]) * 10;
    const int64_t x1 = int64_t(surface->bounds[2]) * 10, z1 = int64_t(surface->bounds[3]) * 10;
    return x0 < int64_t(at.x) - kOrbitRoom && x1 > int64_t(at.x) + kOrbitRoom && z0 < int64_t(at.z) - kOrbitRoom &&
           z1 > int64_t(at.z) + kOrbitRoom;
}

}  // namespace

Status Camera::follow_mode(const Target& target, const Context& context) {
    const Focus& actor = target.actor;
    const uint16_t code = actor.code();
    const size_t v = actor.variant();
    const auto& setups = context.tables.mode_setups();

    // The tables' modes are checked before anything is written, so that a
    // bad entry leaves the camera as it was.
    std::optional<int16_t> table_mode;
    if (actor.group() == State::Normal) {
        if ((code & 15) >= 5) return fail("Invalid Morvek 2 camera idle action");
        table_mode = context.tables.idle_modes()[code & 15];
    } else if (actor.group() == State::Ready) {
        table_mode = context.tables.action_modes()[code & 31];
    }
    if (table_mode) MORVEK_TRY(check_mode(*table_mode));
    direction = {0, 0};

    if (actor.group() == State::Swimming) {
        if (code == 0x536) {
            mode = kModeSwimming;
            return apply(target, MORVEK_TRY(solve_turned(target, setups[kModeStealth][0], 0, context)), context);
        }
        if (code >= 0x502) {
            mode = kModeSwimming;
            // The mode is written before the solve, which takes no mode argument but depends on
            // the camera's own. Action 0x532 turns to the held mode only afterwards, so its first
            // steps are still those of swimming.
            const Steps steps = MORVEK_TRY(solve_turned(target, setups[kModeSwimming][code < 0x521 ? 0 : 1], 0, context));
            snap = false;
            if (code == 0x532) {
                held_action = 0x532;
                mode = kModeHeld;
                counter = 1;
            }
            return apply(target, steps, context);
        }
        mode = kModeFollow;
        return apply(target, MORVEK_TRY(solve_turned(target, setups[kModeFollow][v], 0, context)), context);
    }

    int16_t chosen = kModeFollow;
    switch (actor.group()) {
    case State::Normal:
        orbit = 0;
        chosen = *table_mode;
        break;
    case State::Ready:
        chosen = *table_mode;
        // Coming out of the stealth mode is a cut: the solve below takes the new goal at once.
        if (previous == kModeStealth) snap = true;
        break;
    case State::Crouched:
        if (code == 0x220) {
            held_action = 0x220;
            counter = 3 * int32_t(v);
            chosen = kModeHeld;
        } else {
            chosen = 4;
        }
        break;
    case State::Wall: chosen = MORVEK_TRY(follow::wall_mode(actor, context)); break;
    case State::Ledge: chosen = 8; break;
    case State::Jumping:
        if (code == 0x602) {
            chosen = 2;
        } else if (code == 0x607) {
            held_action = 0x607;
            held_yaw = actor.angles.y;
            counter = 18;
            chosen = kModeHeld;
        }
        break;
    case State::Special: chosen = code == 0x702 && actor.timer < -9 ? kModeSpecial : kModeFollow; break;
    case State::Attack:
        if (code == 0x913) {
            held_action = 0x913;
            counter = 3;
            chosen = kModeHeld;
        }
        break;
    case State::Hurt:
        if (actor.health <= 0) {
            counter = 0;
            orbit = 0;
            death_style = 0;
            chosen = kModeDeath;
        } else {
            chosen = code < 0xA21 ? kModeFollow : kModeHurt;
        }
        break;
    case State::Dead: {
        const Vector3<int32_t> above{actor.position.x, w::sub32(actor.position.y, 500), actor.position.z};
        // The height is not used; the lookup runs for the cursor, which room_to_orbit reads next.
        MORVEK_TRY(terrain::level(context.collision, context.cursor, above, Lookup::Fresh));
        death_style = room_to_orbit(above, context) ? 1 : 0;
        roll = 0;
        counter = 0;
        orbit = 0;
        chosen = kModeDeath;
        break;
    }
    default: break;
    }
    mode = chosen;
    MORVEK_TRY(check_mode(mode));
    // The mask takes the same five bits that check_mode tested, so the checked index is the one
    // used.
    const Steps steps = MORVEK_TRY(solve_turned(target, setups[size_t(mode & 31)][v], 0, context));
    // Cleared only once the solve has succeeded, so a failure leaves a pending cut pending.
    snap = false;
    return apply(target, steps, context);
}

}  // namespace morvek_core::morvek2::camera
