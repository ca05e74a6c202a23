/*
 * Checks the import that turns a running mission of the main game into a layout, assets and a
 * campaign for the second game. The first tests cover the translations alone: actor kinds, program
 * codes and patrol points. The later ones take the kit's mission, change one thing in it, and
 * import it over a disc built once per hero and kept. The stage's lists decide which rigs are
 * loaded, while the live roster decides who is placed, so many tests edit one and check that the
 * other still holds. The last tests build a world from the result and import the same mission
 * twice.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/ai/programs.h"
#include "core/game/game.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/assets/dravel.h"
#include "core/morvek2/world/world.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::assets {
namespace {

namespace m2 = morvek_assets::morvek2;
namespace codec = morvek_assets::codec;
using Imported = std::pair<Assets, m2::layout::Layout>;

TEST(Morvek2CastImport, ActorKindsTranslate) {
    struct Row {
        uint16_t first;
        std::vector<int16_t> kinds;  // of `first`, `first` + 1, ...
    };
    const Row mapped[] = {
        {0, {0, 1, 0, 1}},
        {7, {35, 36, 37}},
        {16, {35, 36, 37, 35, 36, 37, 35, 36, 37, 35, 36, 37}},
        {32, {64, 65, 72}},
        {48, {48, 48, 50, 51}},
        {64, {49, 51, 50}},
        {80, {83, 84, 85}},
        {96, {79, 73, 72, 72}},
        {112, {86, 87, 88, 94, 94}},
        {128, {224, 240, 231, 250, 226, 238, 113, 246, 245, 113, 246, 240, 225, 231, 224, 224}},
        {144, {100, 97, 97, 105, 105, 97, 97}},
        {160, {123, 123, 122, 122, 121, 121}},
        {169, {26}},
    };
    for (const Row& row : mapped)
        for (size_t i = 0; i < row.kinds.size(); ++i) {
            // A row lists consecutive kinds: in the row starting at 16, index 4 is kind 20 and
            // gives 36.
            const auto kind = uint16_t(row.first + i);
            SCOPED_TRACE(kind);
            EXPECT_EQ(dravel::actor_kind(kind), std::optional<int16_t>(row.kinds[i]));
            // The class offers the same translation as the free function, and the two must not
            // drift apart.
            EXPECT_EQ(Assets::dravel_actor_kind(kind), std::optional<int16_t>(row.kinds[i]));
        }
    // Each unmapped range's ends, and past the table.
    for (const uint16_t kind : {4, 6, 10, 15, 28, 31, 35, 47, 52, 63, 67, 79, 83, 95, 100, 111, 117, 127, 151, 159, 166,
                                168, 170, 171, 0x00FF, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(dravel::actor_kind(kind), std::nullopt);
        EXPECT_EQ(Assets::dravel_actor_kind(kind), std::nullopt);
    }
}

TEST(Morvek2CastImport, ProgramCodes) {
    struct Case {
        int16_t kind;
        bool patrol;
        uint8_t think;
        uint16_t code;
    };
    // Kinds 100 and 0x6F get 0x1514 whatever their patrol or think value, while 0x70, one higher,
    // follows the general rule. There a patrol gives 0x2128, and a standing actor gets 0x2120 plus
    // its think value for 3 to 6. Anything else, such as 0 or 7, becomes 0x2123.
    const Case cases[] = {
        {100, true, 4, 0x1514},  {100, false, 4, 0x1514}, {0x6F, false, 0, 0x1514},
        {35, true, 4, 0x2128},   {0x70, true, 0, 0x2128}, {35, false, 3, 0x2123},
        {35, false, 4, 0x2124},  {35, false, 5, 0x2125},  {35, false, 6, 0x2126},
        {35, false, 7, 0x2123},  {35, false, 0, 0x2123},
        // Only the low nibble of the think value counts.
        {35, false, 0x35, 0x2125}, {35, false, 0x47, 0x2123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.patrol ? " patrolling " : " standing ") << int(c.think));
        EXPECT_EQ(dravel::ai_code(c.kind, c.patrol, c.think), c.code);
    }
}

TEST(Morvek2CastImport, LiveActorsCodeFromTheirAiWord) {
    struct Case {
        uint32_t word;
        bool patrol;
        uint16_t code;
    };
    // Two questions are asked of the word. Bits other than 12 to 15 decide whether there is a
    // program at all, and bits 16 to 19 give the think value: 0x0005'0000 has 5 and yields 0x2125.
    // A patrol does not help an empty word, which stays 0.
    const Case cases[] = {
        {0x0000'0000, false, 0},
        {0x0000'0000, true, 0},
        {0x0000'1000, true, 0},  // bits 12 to 15 alone are no program
        {0x0000'0800, false, 0x2123},
        {0x0000'0001, true, 0x2128},
        {0x0005'0000, false, 0x2125},
        {0x0010'0000, false, 0x2123},  // a program with think value 0
        {0x8000'0000, false, 0x2123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        EXPECT_EQ(dravel::live_ai_code(35, c.patrol, c.word), c.code);
    }
    EXPECT_EQ(dravel::live_ai_code(0x61, false, 0x0004'0000), 0x1514);

    // A fresh actor's word: its program word above, nothing below.
    const auto think = morvek_core::ai::programs::Programs::decode(0x1234).value();
    EXPECT_EQ(dravel::ai_word(think), 0x1234'0000u);
    EXPECT_EQ(dravel::ai_word({}), 0u);
}

TEST(Morvek2CastImport, PatrolsDropTheirHeight) {
    // Only x and z are kept, the code is 0, and the wait passes through unchanged, including 0 and
    // -1.
    EXPECT_EQ(dravel::waypoints({{{1000, -200, -3000}, 30}, {{-4000, 500, 6000}, 0}, {{7, 8, 9}, -1}}),
              (std::vector<m2::layout::Waypoint>{{.x = 1000, .z = -3000, .code = 0, .wait = 30},
                                                 {.x = -4000, .z = 6000, .code = 0, .wait = 0},
                                                 {.x = 7, .z = 9, .code = 0, .wait = -1}}));
    EXPECT_TRUE(dravel::waypoints({}).empty());
}

// --- The whole import: the kit's mission over the host map's disc ---------

// The second game's side for each hero, written once.
struct HostDisc {
    morvek_test::Morvek2Disc game;
    morvek_test::Morvek2Disc::Files files;
};

// Built on first use and kept for the rest of the run, so the many imports below do not rebuild
// the disc. The returned reference stays valid because the entries are never removed.
const HostDisc& host(size_t hero = 0) {
    static std::map<size_t, std::unique_ptr<HostDisc>> discs;
    std::unique_ptr<HostDisc>& disc = discs[hero];
    if (!disc) {
        morvek_test::Morvek2Disc game = morvek_test::host_area(hero).disc();
        // The files must be taken before `game` is moved into the new HostDisc on the next line.
        auto files = game.files();
        disc = std::make_unique<HostDisc>(HostDisc{std::move(game), std::move(files)});
    }
    return *disc;
}

morvek_assets::Result<Imported> imported(const game::Game& g, size_t hero = 0) {
    // The same hero picks both the disc and the import, so the second game's side always fits the
    // hero asked for.
    const HostDisc& disc = host(hero);
    return Assets::dravel_campaign(disc.game.input(disc.files), g, hero, false);
}

// The kit's mission: the player, the drawn layout's guard (kind 16, on its
// placement with a patrol), the story citizen (145) and the story boss (129).
game::Game kit_game() { return morvek_test::MissionKit::shared(); }

// The slot of the first live actor of a main-game kind.
size_t live_slot(const game::Game& g, int16_t kind) {
    for (size_t slot : g.roster.live)
        if (g.roster.get(slot)->kind == kind) return slot;
    // ASSERT macros return without a value and cannot be used in a function that returns a slot.
    // This records the failure and lets the caller go on with slot 0.
    ADD_FAILURE() << "no live actor of kind " << kind;
    return 0;
}

morvek_assets::stage::Enemy enemy(int16_t kind, morvek_assets::stage::Point at) {
    return {.slot = 3, .kind = kind, .think = 0x0004, .position = at, .facing = 0, .patrol = {}};
}

morvek_assets::executable::StoryActor story(int16_t kind, std::array<int32_t, 3> at) {
    return {.kind = kind, .position = at, .yaw = 512, .program = 0};
}

TEST(Morvek2CastImport, KitMissionBecomesALayoutAndACampaign) {
    const game::Game g = kit_game();
    const auto result = imported(g);
    ASSERT_TRUE(result.ok()) << result.error();
    // The names refer into `result`, which therefore has to outlive them.
    const auto& [a, layout] = *result;
    const uint64_t stage = g.assets.stage.index;

    EXPECT_EQ(layout.sequence, 0u);
    EXPECT_EQ(layout.map, stage + 24);
    EXPECT_EQ(a.level.index, stage + 24);
    EXPECT_EQ(layout.start, g.assets.stage.focus);
    EXPECT_EQ(layout.facing, g.assets.stage.start_facing());

    // The roster in its order (bosses before the rest), the player left out.
    struct Expected {
        int16_t main_kind;
        int16_t kind;
        uint16_t program;
        int16_t facing;
    };
    // The kinds follow the translation table: 129 gives 240, 16 gives 35 and 145 gives 97. Only
    // the guard has a program, and its 0x2128 is the patrol code, in line with the waypoints
    // checked below.
    const Expected expected[] = {{morvek_test::kBossKind, 240, 0, 2048},
                                 {morvek_test::kGuardKind, 35, 0x2128, 1024},
                                 {morvek_test::kCitizenKind, 97, 0, 1024}};
    ASSERT_EQ(layout.actors.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const m2::layout::Actor& placed = layout.actors[i];
        const size_t slot = live_slot(g, expected[i].main_kind);
        const auto& live = *g.roster.get(slot);
        EXPECT_EQ(placed.slot, slot);
        EXPECT_EQ(placed.kind, expected[i].kind);
        EXPECT_EQ(placed.program, expected[i].program);
        EXPECT_EQ(placed.facing(), expected[i].facing);
        EXPECT_EQ(placed.position, (std::array<int32_t, 3>{live.position.x, live.position.y, live.position.z}));
    }
    // Must hold before the first placement is read for its patrol below.
    ASSERT_FALSE(g.assets.enemies.empty());
    EXPECT_FALSE(layout.actors[1].waypoints.empty());
    EXPECT_EQ(layout.actors[1].waypoints, dravel::waypoints(g.assets.enemies[0].patrol));
    EXPECT_TRUE(layout.actors[0].waypoints.empty());

    // The cast is in ascending order, unlike the placed actors, which keep the roster's order 240,
    // 35, 97.
    EXPECT_EQ(a.cast, (std::vector<int16_t>{35, 97, 240}));
    for (const char* rig : {"vend", "host35", "host97", "host240"}) EXPECT_TRUE(a.rigs.contains(rig)) << rig;

    // One gameplay sequence on the imported map, then the results.
    namespace campaign = m2::campaign;
    // The gameplay sequence names index 1, the results, as what follows it, and the results name
    // nothing. The first carries the imported map's number, stage + 24, but the second carries the
    // plain stage.
    EXPECT_EQ(a.campaign.sequences,
              (std::vector<campaign::Sequence>{
                  {campaign::kind::Gameplay{campaign::Scripted{}}, uint16_t(stage + 24), 1, std::nullopt},
                  {campaign::kind::Results{}, uint16_t(stage), std::nullopt, std::nullopt}}));
    const HostDisc& disc = host();
    // The sequences are new, but the rewards are those of the second game's own campaign on the
    // same disc.
    EXPECT_EQ(a.campaign.rewards, campaign::Campaign::load(disc.game.input(disc.files)).value().rewards);
}

TEST(Morvek2CastImport, EveryHeroStartsTheStageOnly) {
    const game::Game g = kit_game();
    const size_t stage = size_t(g.assets.stage.index);
    for (size_t hero = 0; hero < 3; ++hero) {
        SCOPED_TRACE(hero);
        const auto result = imported(g, hero);
        ASSERT_TRUE(result.ok()) << result.error();
        const m2::campaign::Campaign& c = result->first.campaign;
        EXPECT_EQ(result->first.hero, hero);
        // The whole table of three heroes and eleven stages is walked, so a start left over for
        // another hero or stage would show. Only the chosen pair holds an entry, and it points at
        // sequence 0.
        for (size_t h = 0; h < 3; ++h)
            for (size_t m = 0; m < 11; ++m)
                EXPECT_EQ(c.starts[h][m], h == hero && m == stage ? std::optional<size_t>(0) : std::nullopt)
                    << h << " " << m;
        EXPECT_EQ(c.mission(hero, 0), stage);
        EXPECT_EQ(c.mission(hero, 1), stage);
        EXPECT_EQ(c.first_gameplay(hero, stage), 0u);
    }
}

TEST(Morvek2CastImport, StageAboveTenIsRefusedBeforeTheDiscIsRead) {
    game::Game g = kit_game();
    g.assets.stage.index = 11;
    auto log = std::make_shared<morvek_test::ReadList>();
    const HostDisc& disc = host();
    const m2::DiscInput input = disc.game.logged_input(disc.files, log);
    // Making the input already reads from the disc, so the refusal is measured against this count
    // and not against zero.
    const size_t opened = log->size();  // the image's file system
    const auto result = Assets::dravel_campaign(input, g, 0, false);
    EXPECT_EQ(result.error(), "Invalid Dravel stage");
    EXPECT_EQ(log->size(), opened);
    // Stage 10 is read.
    g.assets.stage.index = 10;
    (void)Assets::dravel_campaign(input, g, 0, false);
    // Stage 10 is the last one accepted. Whether its import succeeds is beside the point here,
    // only that it got as far as reading.
    EXPECT_GT(log->size(), opened);
}

TEST(Morvek2CastImport, MessagesOfTheLoadsPassThrough) {
    struct Case {
        const char* name;
        size_t hero;
        void (*edit)(game::Game&);
        std::string message;
    };
    // The enemy and live rows end in the same message by different routes: one adds a placement to
    // the stage, the other changes a guard already in the roster.
    const Case cases[] = {
        {"hero", 3, [](game::Game&) {}, "Invalid Morvek 2 hero"},
        // Kind 128 stands for 224, which the host map does not register.
        {"enemy", 0, [](game::Game& g) { g.assets.stage_enemies = {enemy(128, {0, 0, 0})}; },
         "Unknown Morvek 2 actor definition"},
        {"pickup", 0, [](game::Game& g) { g.assets.pickups = {{6, {6000, -500, -4000}}}; },
         "Unsupported imported Dravel pickup"},
        {"live", 0, [](game::Game& g) { g.roster.get_mut(live_slot(g, morvek_test::kGuardKind))->kind = 128; },
         "Unknown Morvek 2 actor definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::Game g = kit_game();
        c.edit(g);
        EXPECT_EQ(imported(g, c.hero).error(), c.message);
    }
}

TEST(Morvek2CastImport, AtMostElevenKindsArePlaced) {
    // Nine enemy kinds of nine second-game kinds, unmapped ones skipped, and
    // two story bosses: eleven with the kit's live cast among them.
    std::vector<morvek_assets::stage::Enemy> enemies;
    // 7, 8, 9, 32, 33, 34, 48, 50 and 51 give nine different kinds. 4, 10 and 100 have no
    // translation, and 16 and 19 both give 35 again, so neither repeats nor unmapped kinds use up
    // a place.
    for (const int16_t kind : {7, 8, 9, 32, 33, 34, 48, 50, 51, 4, 10, 100, 16, 19})
        enemies.push_back(enemy(kind, {1000 * kind, 0, -5000}));
    const std::vector<morvek_assets::executable::StoryActor> stories = {story(129, {1000, 0, -1000}),
                                                                       story(130, {2000, 0, -1000})};
    {
        game::Game g = kit_game();
        g.assets.enemies = enemies;
        g.assets.story_actors = stories;
        const auto result = imported(g);
        ASSERT_TRUE(result.ok()) << result.error();
        for (const int16_t kind : morvek_test::kHostKinds)
            EXPECT_TRUE(result->first.rigs.contains("host" + std::to_string(kind))) << kind;
    }
    // A twelfth in either list.
    for (const bool in_story : {false, true}) {
        SCOPED_TRACE(in_story);
        game::Game g = kit_game();
        g.assets.enemies = enemies;
        g.assets.story_actors = stories;
        if (in_story)
            g.assets.story_actors.edit().push_back(story(131, {0, 0, 0}));
        else
            g.assets.stage_enemies.push_back(enemy(0, {0, 0, 0}));
        EXPECT_EQ(imported(g).error(), "Too many Morvek 2 voices in imported stage");
    }
}

TEST(Morvek2CastImport, StoryActorsInPlayAreLoaded) {
    struct Case {
        int16_t kind;
        std::array<int32_t, 3> at;
        bool loaded;  // kind 130's rig (kind 231) is there
    };
    // Each axis must lie strictly between -300000 and 300000, and one axis at the limit is enough
    // to leave the actor out. INT32_MIN has its own row because its positive counterpart does not
    // fit in 32 bits.
    const Case cases[] = {
        {130, {299999, 0, 0}, true},     {130, {300000, 0, 0}, false},  {130, {-299999, 0, 0}, true},
        {130, {-300000, 0, 0}, false},   {130, {0, 299999, 0}, true},   {130, {0, 300000, 0}, false},
        {130, {0, -300000, 0}, false},   {130, {0, 0, 299999}, true},   {130, {0, 0, 300000}, false},
        {130, {0, 0, -300000}, false},   {130, {0, 0, INT32_MIN}, false},
        // Outside 128 to 142 a story actor is not loaded, translated or not
        // (143 stands for 224, which the host map lacks).
        {143, {0, 0, 0}, false},         {145, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.at[0] << "," << c.at[1] << "," << c.at[2]);
        game::Game g = kit_game();
        // Replaces the stage's story list only. The roster already holds its live actors, so the
        // cast checked below does not change.
        g.assets.story_actors = {story(c.kind, c.at)};
        const auto result = imported(g);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->first.rigs.contains("host231"), c.loaded);
        // The live cast decides who is placed: the story actor is not.
        EXPECT_EQ(result->first.cast, (std::vector<int16_t>{35, 97, 240}));
    }
}

TEST(Morvek2CastImport, LiveKindsWithoutSecondGameActors) {
    struct Case {
        int16_t kind;  // the guard's, changed
        std::string answer;  // the placed kinds, or the message
    };
    // Some kinds without a counterpart are quietly left out, and others stop the import. A live 10
    // is an error, although a stage placement of kind 10 is skipped. The message shows the kind as
    // 16 bits, so -1 reads 0xffff. A guard turned into 17 becomes 36 and keeps its place between
    // the other two.
    const Case cases[] = {
        {4, "240 97"},   {5, "240 97"},   {6, "240 97"},    {166, "240 97"}, {168, "240 97"},
        {10, "Unmapped Dravel actor 0xa"},     {15, "Unmapped Dravel actor 0xf"},
        {170, "Unmapped Dravel actor 0xaa"},   {-1, "Unmapped Dravel actor 0xffff"},
        {17, "240 36 97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        game::Game g = kit_game();
        g.roster.get_mut(live_slot(g, morvek_test::kGuardKind))->kind = c.kind;
        const auto result = imported(g);
        std::string answer;
        // Success and failure are folded into one string, so each row needs only a single expected
        // answer.
        if (!result.ok()) {
            answer = result.error();
        } else {
            for (const m2::layout::Actor& a : result->second.actors)
                answer += (answer.empty() ? "" : " ") + std::to_string(a.kind);
        }
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(Morvek2CastImport, LivePatrolIsItsPlacementsOnItsSpot) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> moved;
        int16_t kind;
        morvek_core::ai::programs::Idle idle;
        bool patrol;
        uint16_t program;
    };
    using morvek_core::ai::programs::Idle;
    // A live actor gets a patrol only if it has the kind and the exact position of its placement;
    // one unit on any axis is enough to lose it. The patrol then outweighs the idle behaviour, so
    // Sleep on the spot gives 0x2128 but 0x2123 after a move.
    const Case cases[] = {
        {"on its spot", {0, 0, 0}, morvek_test::kGuardKind, Idle::Sleep, true, 0x2128},
        {"moved along x", {1, 0, 0}, morvek_test::kGuardKind, Idle::Sleep, false, 0x2123},
        {"moved up", {0, -1, 0}, morvek_test::kGuardKind, Idle::Watch, false, 0x2124},
        {"moved along z", {0, 0, 1}, morvek_test::kGuardKind, Idle::Ninja, false, 0x2126},
        // Another kind on the same spot is not the placement's actor.
        {"another kind", {0, 0, 0}, 17, Idle::Wander, false, 0x2125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::Game g = kit_game();
        const size_t slot = live_slot(g, morvek_test::kGuardKind);
        auto& live = *g.roster.get_mut(slot);
        live.position = {live.position.x + c.moved[0], live.position.y + c.moved[1], live.position.z + c.moved[2]};
        live.kind = c.kind;
        live.think.idle = c.idle;
        const auto result = imported(g);
        ASSERT_TRUE(result.ok()) << result.error();
        const auto& actors = result->second.actors;
        // Looked up by slot, because the layout's order is the roster's and the guard is not first
        // in it.
        const auto placed = std::find_if(actors.begin(), actors.end(), [&](const auto& a) { return a.slot == slot; });
        ASSERT_NE(placed, actors.end());
        EXPECT_EQ(placed->waypoints.empty(), !c.patrol);
        EXPECT_EQ(placed->program, c.program);
    }
}

TEST(Morvek2CastImport, TheResultBuildsAWorld) {
    const game::Game g = kit_game();
    const auto result = imported(g);
    ASSERT_TRUE(result.ok()) << result.error();
    const auto& [a, layout] = *result;
    Start start;
    start.hero = 0;
    start.seed = 1;
    start.difficulty = 2;
    const auto w = World::create(layout, start, a);
    ASSERT_TRUE(w.ok()) << w.error();
    // One agent more than the layout has actors, since the layout leaves the player out.
    ASSERT_EQ(w->agents.size(), layout.actors.size() + 1);
    const auto& player = w->agents[w->player_id].actor;
    EXPECT_EQ(player.kind, 0);
    // Construction lifts the player 10 units off its start.
    const auto& focus = g.assets.stage.focus;
    EXPECT_EQ(player.position, (morvek_core::math::Vector3<int32_t>{focus[0], focus[1] - 10, focus[2]}));
    EXPECT_EQ(player.rotation.y, int16_t(g.assets.stage.start_facing()));
    for (size_t i = 0; i < layout.actors.size(); ++i) {
        SCOPED_TRACE(i);
        // The player comes first, so layout actor i is agent i + 1, and the two lists otherwise
        // keep the same order.
        const auto& agent = w->agents[i + 1];
        EXPECT_EQ(agent.actor.kind, layout.actors[i].kind);
        EXPECT_EQ(size_t(agent.slot), layout.actors[i].slot);
        const auto& at = layout.actors[i].position;
        EXPECT_EQ(agent.actor.position, (morvek_core::math::Vector3<int32_t>{at[0], at[1], at[2]}));
    }
}

TEST(Morvek2CastImport, TwoImportsAreAlike) {
    const game::Game g = kit_game();
    const auto first = imported(g);
    const auto second = imported(g);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    // Comparing the encoded form covers everything the codec writes in one step. Both imports
    // share the kept disc, so a first import that disturbed it would also show here.
    EXPECT_EQ(codec::encode(first->first), codec::encode(second->first));
    EXPECT_EQ(codec::encode(first->second), codec::encode(second->second));
}

}  // namespace
}  // namespace morvek_core::morvek2::world::assets
