/*
 * Stages three clips by editing the live game: guards are picked from the roster, placed relative
 * to the hero's position and heading and given programs, then the camera values are written to the
 * scene. The bleeding set-up runs the behaviour one first and adjusts its result. The first
 * failing step ends a set-up, and the edits made before it stay in the game.
 */
#include "pc/window/demo/setups.h"

#include <optional>
#include <vector>

#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "pc/demo/sparring.h"

namespace morvek_pc::window::demo {

namespace {

namespace wrap = morvek_assets::wrap;
using morvek_core::game::Game;
using morvek_pc::demo::presentation::Scene;

constexpr int16_t kSwordGuard = 16;
// Headings count 4096 to a full turn, so a 16-bit sum that wraps still points the same way.
constexpr int16_t kHalfTurn = 2048;

// The first `count` sword guards in the active-actor list order; fewer when
// the stage has fewer.
std::vector<size_t> sword_guards(const Game& game, size_t count) {
    std::vector<size_t> found;
    for (size_t index : game.roster.live) {
        if (found.size() == count) break;
        const auto* actor = game.roster.get(index);
        // The hero is skipped even when its kind matches, and so is an index that yields no actor.
        if (actor && index != game.player && actor->kind == kSwordGuard) found.push_back(index);
    }
    return found;
}

// A program word given to an actor, the AI-active bit as the word says.
Status set_program(Game& game, size_t index, uint16_t word) {
    auto* actor = game.roster.get_mut(index);
    if (!actor) return morvek_assets::fail("Actor no longer exists");
    return actor->setup_think(word);
}

void frame(Scene& scene, const Vector3<int32_t>& p, int32_t lift, float distance, float pitch) {
    scene.focus = {float(p.x), float(wrap::sub32(p.y, lift)), float(p.z)};
    scene.distance = distance;
    scene.pitch = pitch;
}

}  // namespace

Vector3<int32_t> forward(const morvek_core::math::Math& math, Vector3<int32_t> p, int16_t heading, int32_t length) {
    const auto [s, c] = math.pair(heading);
    // The factor 16 here and the shift by 16 below come to the 4.12 shift of 12. With sine 0 and
    // cosine 4096, a length of 4000 gives -4096 * 64000 >> 16 = -4000 on z.
    const int64_t k = int64_t(length) * 16;
    p.x = wrap::add32(p.x, wrap::to_i32(wrap::sar64(wrap::mul64(-int64_t(s), k), 16)));
    p.z = wrap::add32(p.z, wrap::to_i32(wrap::sar64(wrap::mul64(-int64_t(c), k), 16)));
    return p;
}

Vector3<int32_t> spot(const morvek_core::math::Math& math, Vector3<int32_t> p, int16_t heading, int32_t ahead,
                      int32_t aside) {
    const auto [s, c] = math.pair(heading);
    // Both products are summed before the shift, so each axis is rounded once. With sine 0 and
    // cosine 4096, 1500 ahead and 700 aside move x by 700 and z by -1500.
    const int64_t dx = wrap::add64(wrap::mul64(-int64_t(s), ahead), wrap::mul64(c, aside));
    const int64_t dz = wrap::sub64(wrap::mul64(-int64_t(s), aside), wrap::mul64(c, ahead));
    p.x = wrap::add32(p.x, wrap::to_i32(wrap::sar64(dx, 12)));
    p.z = wrap::add32(p.z, wrap::to_i32(wrap::sar64(dz, 12)));
    return p;
}

namespace behavior {

Status setup(Game& game, Scene& scene) {
    const std::vector<size_t> guards = sword_guards(game, 1);
    if (guards.empty()) return morvek_assets::fail("Enemy behavior demo needs a sword guard");
    const size_t guard = guards.front();
    const Vector3<int32_t> p = game.player_actor().position;
    const int16_t h = game.player_actor().rotation[1];
    const Vector3<int32_t> at = forward(game.math, p, h, 4000);
    const std::vector<size_t> live = game.roster.live;  // the moves below may reorder the list
    for (size_t index : live)
        if (index != guard && index != game.player) MORVEK_TRY(set_program(game, index, 0));
    const int16_t facing = wrap::add16(h, kHalfTurn);
    MORVEK_TRY(game.move_actor(guard, at, facing, true));
    MORVEK_TRY(morvek_pc::demo::sparring(game, guard));
    MORVEK_TRY(game.teleport_player(p, true));
    // Repeated as the last edit, so the guard ends at this spot whatever sparring and the teleport
    // did to its place.
    MORVEK_TRY(game.move_actor(guard, at, facing, true));
    scene.partner = guard;
    scene.origin = p;
    frame(scene, p, 700, 11000, -0.7f);
    return {};
}

}  // namespace behavior

namespace bleeding {

Status setup(Game& game, Scene& scene) {
    MORVEK_TRY(behavior::setup(game, scene));
    // The behaviour set-up has succeeded by now, so partner holds its guard.
    const size_t guard = *scene.partner;
    const Vector3<int32_t> p = game.player_actor().position;
    const int16_t h = game.player_actor().rotation[1];
    MORVEK_TRY(game.move_actor(guard, forward(game.math, p, h, 2000), wrap::add16(h, kHalfTurn), true));
    MORVEK_TRY(set_program(game, guard, 0x4444));
    auto& player = game.player_actor();
    player.invulnerable = false;
    player.health = 200;
    player.max_health = 200;
    // Only the distance is replaced; focus, pitch and origin stay as the behaviour set-up left
    // them.
    scene.distance = 7000;
    return {};
}

}  // namespace bleeding

namespace tracking {

Status setup(Game& game, Scene& scene) {
    const std::vector<size_t> guards = sword_guards(game, 2);
    if (guards.size() < 2) return morvek_assets::fail("Attack tracking demo needs two sword guards");
    const Vector3<int32_t> p = game.player_actor().position;
    const int16_t h = game.player_actor().rotation[1];
    // A negative `ahead` lies behind the hero: the first guard stands 1500 in front, the second
    // 1100 behind. Both spots are worked out once, from the pose before the updates.
    const Vector3<int32_t> spots[2] = {spot(game.math, p, h, 1500, 700), spot(game.math, p, h, -1100, -250)};
    for (size_t i = 0; i < 2; ++i) {
        MORVEK_TRY(game.move_actor(guards[i], spots[i], h, true));
        MORVEK_TRY(morvek_pc::demo::sparring(game, guards[i]));
        // Follows the sparring call so that program 0 is the last one given.
        MORVEK_TRY(set_program(game, guards[i], 0));
    }
    // These updates can shift the actors, so the saved heading, position and spots are applied
    // again afterwards.
    for (int update = 0; update < 90; ++update) MORVEK_TRY(game.step(0));
    game.player_actor().rotation[1] = h;
    MORVEK_TRY(game.teleport_player(p, true));
    for (size_t i = 0; i < 2; ++i) {
        MORVEK_TRY(game.move_actor(guards[i], spots[i], h, true));
        auto* guard = game.roster.get_mut(guards[i]);
        if (!guard) return morvek_assets::fail("Actor no longer exists");
        guard->invulnerable = false;
        guard->attribute &= uint16_t(~morvek_core::actor::kSightOn);
    }
    // With two guards there is no single partner, and one left from before is dropped.
    scene.partner.reset();
    scene.origin = p;
    frame(scene, p, 500, 6500, -0.8f);
    return {};
}

}  // namespace tracking

}  // namespace morvek_pc::window::demo
