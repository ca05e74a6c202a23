/*
 * Checks a whole game from construction to its queries. Games are built from the kit's assets and
 * executable, then compared with a resting state, with one another and with their stored bytes,
 * and broken kits must fail with the message of the step that refused them. The query tests edit a
 * copy of one prebuilt game and read back orbit, steering, record and score. The camera tests at
 * the end need no game, just a set of math tables.
 */
#include "core/game/game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/hud/hud.h"
#include "assets/json_read.h"
#include "assets/trial/setup.h"
#include "core/camera/camera.h"
#include "tests/support/actor_world.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace exe = morvek_assets::executable;
using morvek_test::MissionKit;
using Bytes = std::vector<uint8_t>;

// Fixed and known to the tests, so that they can run a generator of their own beside the game's
// and compare the two.
constexpr uint32_t kSeed = 0x5EED;

// The kit's mission built straight from its assets and executable, with a
// chosen layout so the setup draws nothing.
Result<Game> built(const MissionKit& kit = MissionKit(), uint32_t layout = 1, uint32_t seed = kSeed) {
    // Layout 1 is a definite choice; layout 0 leaves it to the setup, which then draws from the
    // generator. Tests that need a draw pass 0.
    auto assets = MORVEK_TRY(kit.mission_assets(0, layout));
    const auto executable = MORVEK_TRY(kit.executable());
    return Game::create(std::move(assets), executable, uint16_t(morvek_test::kHeroKind), seed);
}

Game ready(const MissionKit& kit, uint32_t layout = 1) {
    auto game = built(kit, layout);
    // Records the failure with its message; an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(game.ok()) << game.error();
    return std::move(game).value();
}

// The default kit's game, built once: each test plays a copy.
Game ready() {
    static const Game once = ready(MissionKit());
    return once;
}

TEST(GameConstruction, NewGameStartsAtRest) {
    const Game game = ready();
    // Equal to an unused generator, which holds because the default layout makes the setup draw
    // nothing.
    EXPECT_EQ(game.random, (random::Random(kSeed)));
    EXPECT_EQ(game.tick, 0u);
    EXPECT_EQ(game.clock, 0);
    EXPECT_EQ(game.input, 0);
    EXPECT_EQ(game.visible_actors, std::vector<size_t>{game.player});
    EXPECT_EQ(game.view, game.camera.view);
    EXPECT_EQ(game.player_actor().kind, morvek_test::kHeroKind);
    EXPECT_FALSE(game.trial);
    EXPECT_FALSE(game.walking);
    EXPECT_TRUE(game.stream_requests.empty());
    EXPECT_EQ(game.navigation, navigation::Navigation{});
    EXPECT_EQ(game.cinematic, cinematic::Cinematic{});
    EXPECT_EQ(game.activation, activation::Activation{});
    EXPECT_EQ(game.intelligence, ai::Intelligence{});
    EXPECT_EQ(game.drawing, drawing::Drawing{});
    EXPECT_EQ(game.drawing.subdivision, packets::kGameSubdivision);
    // The executable's tables, copied.
    const MissionKit kit;
    // Read from a second kit, so the game's tables are compared with a separate source and not
    // with themselves.
    const auto executable = kit.executable().value();
    EXPECT_EQ(game.commands, executable.commands().value());
    EXPECT_EQ(game.body_tables, executable.body_tables().value());
    EXPECT_EQ(game.appearance, executable.appearance(morvek_test::kKitStage).value());
    EXPECT_EQ(game.hud.styles, morvek_assets::hud::life_styles(executable).value());
    // The start event armed on the player.
    ASSERT_TRUE(game.events.slots[0]);
    EXPECT_EQ(game.events.slots[0]->target, game.player);
    EXPECT_FALSE(game.events.slots[1]);
    EXPECT_TRUE(game.events.enabled);
    EXPECT_EQ(game.events.outcome, events::Outcome::Running);
}

TEST(GameConstruction, LayoutDrawIsTheOnlyDraw) {
    // With the layout list the setup draws once: one step of the generator.
    const Game drawn = ready(MissionKit(), 0);
    // Repeats the expected use by hand: same seed, one step. A second draw anywhere in
    // construction would leave the two generators apart.
    random::Random expected(kSeed);
    (void)expected.next();
    EXPECT_EQ(drawn.random, expected);
    EXPECT_EQ(drawn.random.calls, 1u);
}

TEST(GameConstruction, EqualInputsGiveEqualGames) {
    // Each game gets its own kit and layout 0, so the draw takes part and equality cannot come
    // from a shared object.
    const Game one = ready(MissionKit(), 0);
    const Game two = ready(MissionKit(), 0);
    EXPECT_TRUE(one == two);
    EXPECT_EQ(codec::encode(one), codec::encode(two));
    const Game other = built(MissionKit(), 0, kSeed + 1).value();
    // The counterpart of the check above: a changed seed has to show in the stored bytes,
    // otherwise their equality would prove little.
    EXPECT_NE(codec::encode(one), codec::encode(other));
}

TEST(GameConstruction, StoredFormRoundTrips) {
    // Layout 0 gives a generator that has already moved, so its state has to survive the round
    // trip too.
    const Game game = ready(MissionKit(), 0);
    const Bytes bytes = codec::encode(game);
    const auto read = codec::decode<Game>(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_TRUE(*read == game);
    // Encoding the result again also catches a difference that the equality operator might pass
    // over.
    EXPECT_EQ(codec::encode(*read), bytes);
}

TEST(GameConstruction, StoredFormLeadsWithTheTileMissionMarker) {
    // The tile-mission part comes first: a retail game starts with its
    // absent marker, and the assets follow.
    const Game game = ready();
    const Bytes bytes = codec::encode(game);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0);
    const Bytes assets = codec::encode(game.assets);
    // Compares from offset 1, just past the marker, so a field inserted between the marker and the
    // assets fails here.
    EXPECT_TRUE(std::equal(assets.begin(), assets.end(), bytes.begin() + 1));
}

TEST(GameConstruction, ErrorsOfEachStepPassThrough) {
    struct Case {
        std::string name;
        void (*edit)(MissionKit&);
        std::string message;
    };
    // Each case damages one part of the kit. The first two fill a table to its last slot with
    // ordinary entries, which leaves no end mark to find; the later ones disturb the geometry, the
    // layout list and the object table.
    const std::vector<Case> cases = {
        {"appearance table without its end",
         [](MissionKit& kit) { kit.appearance = std::vector<int16_t>(exe::kCastSlots, 16); },
         "Unterminated stage appearance table"},
        {"command table without its end",
         [](MissionKit& kit) { kit.commands = std::vector<exe::Command>(exe::kCommandSlots, {1, {0x0040}}); },
         "Unterminated controller command table"},
        {"construction object without geometry",
         [](MissionKit& kit) { kit.disc.objects.front().geometry.clear(); }, "Empty construction object"},
        {"stage setup refusal", [](MissionKit& kit) { kit.layouts = 2; },
         "Stage layout list holds fewer than three layouts"},
        {"enemy record in the object table", [](MissionKit& kit) { kit.stage_enemy = true; },
         "Construction actors displaced the stage player"},
    };
    for (const Case& c : cases) {
        // A fresh kit for each case, so the damage of one does not carry over. Layout 0 makes the
        // setup consult the layout list, which the case with two layouts depends on.
        MissionKit kit;
        c.edit(kit);
        const auto game = built(kit, 0);
        ASSERT_FALSE(game.ok()) << c.name;
        EXPECT_EQ(game.error(), c.message) << c.name;
    }
}

TEST(GameConstruction, CastWithoutItsPlayerIsRefused) {
    // A tile mission without placements would cast nobody: its setup is
    // refused first.
    const MissionKit kit;
    auto assets = kit.mission_assets(0, 1).value();
    assets.trial_setup = morvek_assets::trial::setup::Setup{};
    const auto executable = kit.executable().value();
    const auto game = Game::create(std::move(assets), executable, 0, kSeed);
    ASSERT_FALSE(game.ok());
    EXPECT_EQ(game.error(), "Invalid tile-mission setup");
}

TEST(GameQueries, OrbitFollowsTheCameraModeMask) {
    Game game = ready();
    for (uint8_t mode = 0; mode < camera::kModes; ++mode) {
        game.camera.mode = mode;
        // The loop runs up to kModes, so a newly added mode is expected to allow orbiting unless
        // it is listed here.
        const bool refused = mode == 1 || mode == 3 || mode == 4;
        EXPECT_EQ(game.player_can_orbit(), !refused) << int(mode);
    }
}

TEST(GameQueries, OrbitAndSteerRefusedByThePlayersState) {
    struct Case {
        std::string name;
        void (*edit)(Game&);
        bool orbit;
        bool steer;
    };
    // Orbiting and steering are refused for different reasons. A cinematic or a scripted player
    // stops both, grappling and aiming stop just the orbit, and missing health, the two attribute
    // bits and certain actions stop just the steering. Actions 0x0B04 and 0x0B05 differ in the low
    // byte alone, so the high byte does not settle it.
    const std::vector<Case> cases = {
        {"idle", [](Game&) {}, true, true},
        {"cinematic", [](Game& g) { g.cinematic.active = true; }, false, false},
        {"scripted", [](Game& g) { g.player_actor().scripted = true; }, false, false},
        {"grappling", [](Game& g) { g.player_actor().status = actor::state::State::Grapple; }, false, true},
        {"aiming", [](Game& g) { g.player_actor().status = actor::state::State::AimShuriken; }, false, true},
        {"no health", [](Game& g) { g.player_actor().health = 0; }, true, false},
        {"dormant", [](Game& g) { g.player_actor().attribute |= 0x0080; }, true, false},
        {"attribute 0x4000", [](Game& g) { g.player_actor().attribute |= 0x4000; }, true, false},
        {"attacking", [](Game& g) { g.player_actor().motion.action = 0x0700; }, true, false},
        {"running", [](Game& g) { g.player_actor().motion.action = 0x0602; }, true, true},
        {"action 0x0B04", [](Game& g) { g.player_actor().motion.action = 0x0B04; }, true, true},
        {"action 0x0B05", [](Game& g) { g.player_actor().motion.action = 0x0B05; }, true, false},
        {"action 0x0301", [](Game& g) { g.player_actor().motion.action = 0x0301; }, true, false},
    };
    for (const Case& c : cases) {
        Game game = ready();
        // Mode 2 allows orbiting, so a refusal must come from the player's state. The lines after
        // it clear that state, and the edit has to follow them or it would be overwritten.
        game.camera.mode = 2;
        game.player_actor().motion.action = 0;
        game.player_actor().health = 100;
        game.player_actor().attribute = 0;
        c.edit(game);
        EXPECT_EQ(game.player_can_orbit(), c.orbit) << c.name;
        EXPECT_EQ(game.player_can_steer(), c.steer) << c.name;
    }
}

TEST(GameQueries, RecordTakesLowBytesAndCapsTheClock) {
    Game game = ready();
    // The values differ so that a swapped field shows. The record orders them differently: bosses
    // 0x0202 become 2 and come first, enemies 0x0103 become 3, then found 0x0109 becomes 9, and
    // murders stand before criticals. The citizens, 7, are left out.
    game.statistics = {7, 0x0103, 0x0202, 4, 5, 6};
    game.intelligence.found = 0x0109;
    // Above the limit, so the record holds kRecordClockLimit; the later 1234 passes through
    // unchanged.
    game.clock = 200000;
    const score::Record r = game.record();
    EXPECT_EQ(r, (score::Record{2, 3, 9, 5, 4, 6, kRecordClockLimit}));
    game.clock = 1234;
    EXPECT_EQ(game.record().clock, 1234);
}

TEST(GameQueries, ScoreIsTheRecordScoredOnTheStagesNumber) {
    using morvek_test::kKitStage;
    struct Case {
        const char* name;
        setup::Statistics statistics;  // citizens, enemies, bosses, criticals, murders, friend hits
        int16_t found;
        uint64_t stage;
        score::Breakdown want;
    };
    // The fifth number is the sum of the four before it: 60 + 20 - 30 + 400 = 450. Being found
    // twice lowers the fourth to 260, and on stage 8 to 220. In the last case 0x0100 and 0x0200
    // have low bytes of 0, so the record shows no enemies or bosses and the whole breakdown stays
    // zero.
    const std::vector<Case> cases = {
        {"unseen", {0, 5, 0, 3, 4, 1}, 0, kKitStage, {60, 20, -30, 400, 450, 4}},
        {"found twice", {0, 5, 0, 3, 4, 1}, 2, kKitStage, {60, 20, -30, 260, 310, 3}},
        {"found twice on the harsh stage", {0, 5, 0, 3, 4, 1}, 2, 8, {60, 20, -30, 220, 270, 2}},
        // Only the low bytes reach the record.
        {"counters past a byte", {0, 5, 0, 0x0103, 0x0104, 0x0101}, 0x0102, kKitStage, {60, 20, -30, 260, 310, 3}},
        {"bosses alone fill the record", {0, 0, 1, 0, 0, 0}, 0, kKitStage, {0, 0, 0, 400, 400, 4}},
        {"no enemies nor bosses", {9, 0x0100, 0x0200, 3, 4, 1}, 2, kKitStage, {}},
    };
    for (const Case& c : cases) {
        Game game = ready();
        game.statistics = c.statistics;
        game.intelligence.found = c.found;
        game.assets.stage.index = c.stage;
        // Past the record's limit, so the cases are scored with the same capped time.
        game.clock = 200000;
        EXPECT_EQ(game.score(), c.want) << c.name;
    }
}

TEST(GameCamera, NewCameraLooksDownAtTheFocus) {
    const auto& math = morvek_test::synthetic_math();
    camera::CameraTables tables;
    // Distinct values reveal a mix-up: the first three fill the single fields of a Smooth, the
    // last three its inner triple.
    tables.initial_a = {1, 2, 3, 4, 5, 6};
    tables.initial_b = {-1, -2, -3, -4, -5, -6};
    const auto cam = camera::Camera::create(tables, {1000, -200, -3000}, math);
    ASSERT_TRUE(cam.ok()) << cam.error();
    // The eye starts 10000 above the focus, and up is the negative direction of y: -200 - 10000 =
    // -10200.
    EXPECT_EQ(cam->position, (math::Vector3<int32_t>{1000, -10200, -3000}));
    EXPECT_EQ(cam->reference, (math::Vector3<int32_t>{1000, -200, -3000}));
    EXPECT_EQ(cam->view, camera::view_matrix(cam->position, cam->reference, 0, math).value());
    EXPECT_EQ(cam->smoothing[0], (camera::Smooth{1, 2, 3, {4, 5, 6}}));
    EXPECT_EQ(cam->smoothing[1], (camera::Smooth{-1, -2, -3, {-4, -5, -6}}));
    EXPECT_EQ(cam->mode, camera::kModeFollow);
    EXPECT_EQ(cam->origin, camera::Origin{camera::origin::Initial{}});
    EXPECT_FALSE(cam->look_pitch);
    EXPECT_FALSE(cam->snap);
    EXPECT_EQ(cam->tables, tables);
}

TEST(GameCamera, SetViewMovesBothPoints) {
    const auto& math = morvek_test::synthetic_math();
    auto cam = camera::Camera::create({}, {0, 0, 0}, math).value();
    const math::Vector3<int32_t> eye{500, -1500, 4000}, at{0, -300, 0};
    ASSERT_TRUE(cam.set_view(eye, at, math).ok());
    EXPECT_EQ(cam.position, eye);
    EXPECT_EQ(cam.reference, at);
    EXPECT_EQ(cam.view, camera::view_matrix(eye, at, 0, math).value());
    // A refused view keeps the last one.
    const math::Matrix before = cam.view;
    // INT32_MIN has no positive counterpart in 32 bits, so its magnitude cannot be formed and the
    // view is refused.
    const auto refused = cam.set_view({INT32_MIN, 0, 0}, at, math);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Camera coordinate magnitude overflow");
    EXPECT_EQ(cam.view, before);
    // Construction meets the same limit through its own offset: the focus is valid, but the eye,
    // 10000 higher, lands exactly on INT32_MIN.
    EXPECT_FALSE(camera::Camera::create({}, {0, INT32_MIN + 10000, 0}, math).ok());
}

}  // namespace
}  // namespace morvek_core::game
