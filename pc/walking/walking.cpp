/*
 * Finds the ninja's walking motion through the character registration in the main executable and
 * hands its clip to the game, or takes it out again. A separate stateless rule turns buttons and
 * stick tilt into a walk request, with the caller passing in the previous answer.
 */
#include "pc/walking/walking.h"

#include <algorithm>
#include <cmath>

#include "assets/executable.h"
#include "assets/executable_tables.h"
#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/sheathing/sheathing.h"

namespace morvek_pc::walking {

namespace {

namespace exe = morvek_assets::executable;
using morvek_assets::fail;

constexpr int16_t kFirstHeroNinja = 32;
constexpr int16_t kOtherHeroNinja = 34;
constexpr uint16_t kWalkAction = 0x0200;

}  // namespace

morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                bool enabled) {
    if (game.walking.has_value() == enabled) return {};
    if (!enabled) return game.set_player_walk(std::nullopt);
    const int16_t model = game.player_actor().kind == 0 ? kFirstHeroNinja : kOtherHeroNinja;
    const auto main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
    // Each lookup that can fail comes before set_player_walk, so an error leaves the game as it
    // was.
    const exe::Character ninja = MORVEK_TRY(sheathing::character(main, model, "Missing ninja walking registration"));
    const auto registration = std::find_if(ninja.motions.begin(), ninja.motions.end(),
                                           [](const auto& r) { return uint16_t(r.action) == kWalkAction; });
    if (registration == ninja.motions.end()) return fail("Missing ninja walking registration");
    const auto clips = MORVEK_TRY(sheathing::motions(assets, sheathing::kNinjaMotions));
    const morvek_assets::motion::Clip* clip = sheathing::clip_of(clips, registration->clip);
    if (!clip) return fail("Missing ninja walking animation");
    return game.set_player_walk(*clip);
}

bool requested(uint16_t buttons, float tilt, uint16_t threshold, bool walking) {
    if (buttons & kWalkBit) return true;
    // Written as a negation so that NaN is refused along with zero and negative tilts.
    if (!(tilt > 0) || std::isinf(tilt)) return false;
    // With threshold 50, walking starts below 0.47 and lasts until 0.53, so a tilt hovering around
    // 0.50 keeps its current state.
    const double limit = double(std::clamp<uint16_t>(threshold, 25, 95)) / 100.0 + (walking ? 0.03 : -0.03);
    return limit > double(tilt);
}

}  // namespace morvek_pc::walking
