/*
 * Takes an actor into a wall press, turns it to the wall and takes it out again. enter_wall judges
 * the terrain probe and may place a request; align_to_wall reads the probe's blocked directions
 * again, through the same Parts, to turn the actor and fit the first keys of its wall clip;
 * leave_wall starts the motion that ends the press.
 */
#include <memory>
#include <optional>

#include "assets/wrap.h"
#include "core/morvek2/world/move_bodies/wall.h"

namespace morvek_core::morvek2::actor {

namespace w = morvek_assets::wrap;
namespace wall = world::controls::wall;
using morvek_assets::fail;
using morvek_assets::morvek2::motions::Clip;
using morvek_assets::morvek2::motions::Clips;

Result<bool> Actor::enter_wall(control::Request& request, uint16_t held, bool wall_allowed,
                               world::controls::Parts& parts, const Resources& resources) {
    // Who never presses against a wall.
    if (!wall_allowed || kind >= 3 || (terrain.material & 0x0F00) != 0) return false;

    // The probe around the top of the body.
    const int32_t width = dimensions[0];
    const int32_t body = dimensions[1];
    // Y grows downward, so subtracting the body height gives the top. The probe has to be sampled
    // here before its material and blocked directions are read below.
    const math::Vector3<int32_t> top{position.x, w::sub32(position.y, body), position.z};
    MORVEK_TRY(parts.terrain().sample(top, w::to_i16(w::add32(width, wall::kReach))));

    // The wall the blocked directions name.
    if ((terrain.material & 0x8000) || (parts.probe.material & 0x8000)) return false;
    const auto angle = MORVEK_TRY(wall::angle(parts.constants, parts.probe.blocked));
    if (!angle) return false;
    // An angle with this bit keeps an existing press going but cannot start one.
    if ((*angle & wall::kKeepOnly) && state != State::Wall) return false;

    // Nothing to stand on behind the back: the wall is solid there.
    const math::Vector3<int16_t> back = resources.math.velocity(*angle, w::to_i16(w::add32(width, wall::kReach)), 0);
    const math::Vector3<int32_t> behind{w::sub32(top.x, back.x), top.y, w::sub32(top.z, back.z)};
    if (MORVEK_TRY(terrain::level(parts.level, parts.cursor, behind, terrain::Lookup::Rough))) return false;
    // True means the wall can be pressed, even without R1; the request is written only on entry,
    // so an actor already in the wall state does not restart it.
    if ((held & input::kR1) && state != State::Wall) request = control::Request{wall::kAgainst, 2};
    return true;
}

Status Actor::align_to_wall(world::controls::Parts& parts, Resources& resources) {
    // The nearest quarter turn and the wall.
    int16_t& yaw = rotation.y;
    // Rounds to the nearest quarter: yaw 0x0700 gives 0x0400 + 0x0400 = 0x0800. Yaw 0x0E00 gives
    // 0x1000, a full turn rather than 0, which the corner test below relies on.
    const int32_t u = (yaw & 0x0C00) + 2 * (yaw & 0x0200);
    const uint16_t t = parts.probe.blocked;
    if (t >= wall::kDirections) return fail("Invalid Morvek 2 wall direction");

    // The turn from the quarter to the wall's angle.
    int32_t v = 0;
    if (t == wall::kCornerIndex && u == wall::kFullTurn) {
        yaw = w::add16(yaw, wall::kHalfTurn);
    } else {
        const auto angle = MORVEK_TRY(wall::angle(parts.constants, t));
        if (!angle) return fail("Missing Morvek 2 wall angle");
        if (int32_t(*angle) == u) {
            yaw = w::add16(yaw, wall::kHalfTurn);
        } else {
            // Brought into the range -2048 to 2048, the short way round: angle 3072 against
            // quarter 0 gives 3072, then -1024.
            v = w::sub16(*angle, w::to_i16(u));
            if (v > wall::kHalfTurn) v -= wall::kFullTurn;
            else if (v < -wall::kHalfTurn) v += wall::kFullTurn;
        }
    }

    // Toward the quarter, reaching it on the lead-in's last frame. Only
    // lead-in frames are passed in; a stored frame of 0 must not divide.
    if (motion.frame < 0) yaw = w::add16(yaw, w::to_i16(w::sub32(u, yaw) / -int32_t(motion.frame)));

    // The wall clip's first keys.
    const int16_t l = (v & 0x0F00) == 0x0800 ? int16_t(wall::kHalfTurn) : int16_t(v);
    if (!motion.clip) return fail("No Morvek 2 wall motion");
    const auto found = resources.clips->find(*motion.clip);
    if (found == resources.clips->end()) return fail("Missing Morvek 2 wall motion");
    const Clip& clip = found->second;
    if (clip.joints.empty() || clip.joints[0].empty()) return fail("Missing Morvek 2 wall root track");
    if (clip.joints.size() <= 2 || clip.joints[2].empty()) return fail("Missing Morvek 2 wall torso track");
    if (clip.root.empty()) return fail("Missing Morvek 2 wall root");
    // With v at 1024 the root key turns by 1024 and the torso key by -1024; at half a turn the bit
    // is clear and the torso key stays 0.
    const int16_t torso = (v & 0x0400) ? w::neg16(l) : int16_t(0);
    const auto [s, c] = resources.math.pair(l);
    const int16_t x = w::to_i16(w::mul32(wall::kRootReach, s) >> 12);
    const int16_t z = w::to_i16(w::mul32(wall::kRootReach, c) >> 12);
    // Keys that already fit end the work here, so the clip map is not copied again on every call.
    if (clip.joints[0][0].value[1] == l && clip.joints[2][0].value[1] == torso && clip.root[0].value[0] == x &&
        clip.root[0].value[2] == z)
        return {};
    // The shared map is copied, changed and then swapped in, so other holders of the old map keep
    // their keys. `clip` refers into the old map and must not be used after the swap.
    auto clips = std::make_shared<Clips>(*resources.clips);
    Clip& own = clips->at(*motion.clip);
    own.joints[0][0].value[1] = l;
    own.joints[2][0].value[1] = torso;
    own.root[0].value[0] = x;
    own.root[0].value[2] = z;
    resources.clips = std::move(clips);
    return {};
}

Status Actor::leave_wall(control::Request& request, uint16_t action, uint8_t mode, const Resources& resources) {
    request = control::Request{action, mode};
    motion.mask = 0xFFFFFFFFu;
    MORVEK_TRY(change_motion(int16_t(action), mode, resources));
    // Set after change_motion so that the new motion begins at frame -5. If the change fails, the
    // request and the mask have already been written.
    motion.frame = wall::kLeaveLeadIn;
    return {};
}

}  // namespace morvek_core::morvek2::actor
