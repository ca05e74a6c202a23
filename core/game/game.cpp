/*
 * Builds a mission from its assets and answers questions about the player and the result.
 * `with_random` fills the game in dependency order: assets and generator, then math, terrain
 * cursor, scene and camera, then the cast, whose context is made from those parts, and last what
 * needs the cast. A failing step returns its error and the partly built game is dropped.
 * Construction refuses a game without a player, and the orbit and steering queries rely on that.
 */
#include "core/game/game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "assets/camera/tables.h"
#include "assets/executable.h"
#include "core/actor/context.h"
#include "core/game/trial/rules.h"

namespace morvek_core::game {

namespace {

// Camera modes in which the user may orbit: 0, 2 and 5 to 17.
constexpr uint32_t kOrbitModes = 0x3FFE5;
// The player's state numbers that hold the camera.
constexpr int16_t kGrappleState = 4;
constexpr int16_t kAimState = 14;
// `attribute` bits that stop analogue steering.
constexpr uint16_t kSteerBlocked = 0x4000 | 0x0080;

bool steerable_action(int16_t action) {
    switch (uint16_t(action)) {
    case 0x0000:
    case 0x0001:
    case 0x0002:
    case 0x0200:
    case 0x0201:
    case 0x0300:
    case 0x0302:
    case 0x0501:
    case 0x0504:
    case 0x0505:
    case 0x0600:
    case 0x0602:
        return true;
    default:
        // Compared as unsigned: an action of -1 becomes 0xFFFF, which lies above the range and is
        // refused.
        return uint16_t(action) >= 0x0B00 && uint16_t(action) <= 0x0B04;
    }
}

}  // namespace

MORVEK_VALUE_DEFINE(Game)
bool Game::operator==(const Game&) const = default;

Result<Game> Game::with_random(morvek_assets::stage::MissionAssets assets,
                               const morvek_assets::executable::Executable& executable, uint16_t player_kind,
                               random::Random random) {
    Game game;
    game.assets = std::move(assets);
    game.random = random;
    // Checked before anything is built from the setup, which also supplies the appearance below.
    if (game.assets.trial_setup) MORVEK_TRY(trial::check_setup(*game.assets.trial_setup, game.assets));
    game.math = MORVEK_TRY(math::Math::create(MORVEK_TRY(executable.math_tables())));
    if (game.assets.trial_setup) {
        game.appearance = game.assets.trial_setup->characters;
    } else {
        game.appearance = MORVEK_TRY(executable.appearance(game.assets.stage.index));
    }
    game.body_tables = MORVEK_TRY(executable.body_tables());
    game.commands = MORVEK_TRY(executable.commands());
    game.cursor = terrain::Cursor(game.assets.terrain);
    // 6, 7: the effect table, the scene and the drawing record start empty.
    // 8: the item table's models go into the scene before the scenery's.
    game.items = items::Items::make(game.scene);
    game.construction = MORVEK_TRY(construction::Construction::create(game.assets, game.scene, game.math));
    game.misc = misc::Misc::make(*game.assets.misc, game.scene);
    // 11: the collision table starts empty.
    const auto tables = MORVEK_TRY(morvek_assets::camera::CameraTables::load(executable));
    const auto& focus = game.assets.stage.focus;
    game.camera = MORVEK_TRY(camera::Camera::create(tables, {focus[0], focus[1], focus[2]}, game.math));
    actor::Context world{game.assets, game.math,       game.body_tables, game.cursor, game.random,
                         game.effects, game.scene,      game.collision,   game.camera, game.drawing};
    const setup::Cast cast =
        MORVEK_TRY(setup::construct(game.roster, game.items, game.misc, player_kind, world));
    game.player = cast.player;
    game.statistics = cast.statistics;
    // A cast without its player (a tile mission's placements can lack
    // one) is refused here rather than breaking the game's invariant.
    if (game.roster.get(game.player) == nullptr) return morvek_assets::fail("The stage setup cast no player");
    // Relies on the check above, since `player_actor` aborts on a missing player instead of
    // returning an error.
    MORVEK_TRY(game.player_actor().initialize_rendered(game.scene, game.math));
    // Must follow the cast: arming looks the watched actor up in the roster, and an empty one
    // would leave slot 0 unarmed.
    game.events = events::Events::make(game.assets.scripts->events, game.roster, game.player);
    if (game.assets.trial_setup) game.trial = trial::State{};
    game.hud = MORVEK_TRY(hud::Hud::create(executable));
    MORVEK_TRY(game.hud.check(*game.assets.images));
    // 18: the other parts keep their initial values.
    game.view = game.camera.view;
    game.visible_actors = {game.player};
    // Comes last because the activation works on the whole game, with the player, camera and HUD
    // in place.
    if (game.trial) MORVEK_TRY(game.activate_trial(true));
    return game;
}

Result<Game> Game::create(morvek_assets::stage::MissionAssets assets,
                          const morvek_assets::executable::Executable& executable, uint16_t player_kind,
                          uint32_t seed) {
    return with_random(std::move(assets), executable, player_kind, random::Random(seed));
}

const actor::Actor& Game::player_actor() const {
    const actor::Actor* actor = roster.get(player);
    if (actor == nullptr) {
        std::fprintf(stderr, "morvek: the player is not in the roster\n");
        std::abort();
    }
    return *actor;
}

// The const overload is called for its check alone, which stops a missing player before the
// dereference.
actor::Actor& Game::player_actor() {
    // Through the slot's holder, which renews its change stamp.
    (void)std::as_const(*this).player_actor();
    return *roster.get_mut(player);
}

bool Game::player_can_orbit() const {
    if (cinematic.active) return false;
    const actor::Actor& p = player_actor();
    if (p.scripted) return false;
    const int16_t status = p.status.number();
    if (status == kGrappleState || status == kAimState) return false;
    // The bound comes first because shifting a 32-bit value by 32 or more is undefined. Mode 5
    // shifts the mask to 0x1FFF, whose lowest bit is set, so orbiting is allowed; mode 3 gives
    // 0x7FFC and is refused.
    return camera.mode < 32 && ((kOrbitModes >> camera.mode) & 1) != 0;
}

bool Game::player_can_steer() const {
    if (cinematic.active) return false;
    const actor::Actor& p = player_actor();
    // Either blocking bit is enough. Health counts here but not for orbiting, so a player at 0
    // health may still turn the camera.
    if (p.scripted || p.health <= 0 || (p.attribute & kSteerBlocked) != 0) return false;
    return steerable_action(p.motion.action);
}

score::Record Game::record() const {
    score::Record r;
    // The casts keep the low 8 bits of each count, so 256 would be recorded as 0.
    r.bosses = uint8_t(statistics.bosses);
    r.enemies = uint8_t(statistics.enemies);
    r.found = uint8_t(intelligence.found);
    r.murders = uint8_t(statistics.murders);
    r.criticals = uint8_t(statistics.criticals);
    r.friend_hits = uint8_t(statistics.friend_hits);
    // A clock of 108000, a full hour, is recorded as 107970, or 59:59; the running clock itself is
    // not changed.
    r.clock = std::min(clock, kRecordClockLimit);
    return r;
}

// Scored from the record, so the score sees the same capped clock and narrowed counts.
score::Breakdown Game::score() const { return record().score(assets.stage.index); }

}  // namespace morvek_core::game
