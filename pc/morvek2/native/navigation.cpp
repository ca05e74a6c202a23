#include "pc/morvek2/native/navigation.h"

#include <cmath>
#include <numbers>

#include "core/morvek2/actor.h"
#include "pc/morvek2/native/session.h"
#include "pc/navigation/navigation.h"
#include "pc/numeric/saturate.h"

namespace morvek_pc::morvek2::native::navigation {

namespace {

namespace m2 = morvek_core::morvek2;
namespace host = ::morvek_pc::navigation;

// The items whose newly pressed Triangle aims along the camera.
bool aims_with_triangle(const m2::actor::Actor& player) {
    if (!player.inventory.selected) return false;
    const uint8_t item = player.inventory.selected->number;
    return item == 0 || item == 4 || item == 17;
}

// Motions in which a held aim alignment is kept without L1.
bool aiming_motion(uint16_t motion) { return motion == 1300 || motion == 1301; }

}  // namespace

int16_t camera_heading(float yaw) {
    if (!std::isfinite(yaw)) return 0;
    const double turn = 2.0 * std::numbers::pi;
    return numeric::saturate<int16_t>((double(yaw) + std::numbers::pi) * 4096.0 / turn);
}

morvek_assets::Result<uint16_t> apply(Session& session, uint16_t pad) {
    m2::world::World& world = session.world;
    if (!session.navigation) {
        world.camera.initial_pitch.reset();
        return pad;
    }
    const host::NativeInput& input = *session.navigation;
    const uint16_t main_pad = main_game_pad(pad);

    // The d-pad's net direction, else the sticks past their dead zone.
    host::Stick v = input.sticks[0];
    if ((pad & kL1) || world.camera.mode == kTwoStickCamera) {
        v[0] += input.sticks[1][0];
        v[1] += input.sticks[1][1];
    }
    const host::Stick direction = host::movement_vector(main_pad, v[0], v[1], input.deadzone);
    const float x = direction[0], y = direction[1];
    const m2::actor::Actor* player = world.player();

    // The aim alignment.
    if (input.align_aim) {
        const bool kept = (pad & kL1) || (player && (player->state.value() == m2::actor::State::Item ||
                                                     aiming_motion(uint16_t(player->motion.action))));
        if (!kept) world.camera.initial_pitch.reset();
        if (player && world.player_can_steer()) {
            const uint16_t before = player->pad.held;
            const auto newly = [&](uint16_t button) { return (pad & button) && !(before & button); };
            if (newly(kL1) || (aims_with_triangle(*player) && newly(kTriangle))) {
                world.camera.initial_pitch = input.pitch;
                MORVEK_TRY(world.steer_player(camera_heading(input.yaw), session.assets));
                return pad;
            }
        }
    } else {
        world.camera.initial_pitch.reset();
    }

    // Camera-relative movement wherever the player may be steered: the
    // World's test is the mission playing with nothing pending, no held
    // script, a living player out of the wall, ledge, item and dead states
    // and the blocking motions, and no blocking camera mode.
    if (!(pad & (kL1 | kCircle)) && world.player_can_orbit()) {
        const host::Movement movement =
            host::relative_movement(input.yaw, main_pad, x, y, player->rotation.y, world.player_can_steer());
        if (movement.heading) MORVEK_TRY(world.steer_player(*movement.heading, session.assets));
        return main_game_pad(movement.pad);
    }

    // Plain d-pad bits.
    return uint16_t(pad | main_game_pad(host::directions(x, y)));
}

}  // namespace morvek_pc::morvek2::native::navigation
