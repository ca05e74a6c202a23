// A second-game map in the main game's engine, from the synthetic
// second-game disc and the main kit: what `read` chooses, what `mission`
// converts and removes, and the game `load` builds with its start, guards,
// guard models and voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/executable.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/morvek2_disc/voices.h"
#include "pc/session/options.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"

namespace morvek_pc::morvek2 {
namespace {

using morvek_assets::Result;
using morvek_assets::game::GameAssets;
using morvek_assets::stage::MissionAssets;
using morvek_core::game::Game;
using morvek_test::kSandboxBareMap;
using morvek_test::kSandboxMap;
using morvek_test::kSandboxSequence;
using morvek_test::Morvek2Sandbox;

// The disc's contents come from the shared kit; this path is handed over beside them and is
// expected back as the music's disc.
constexpr const char* kPath = "/discs/morvek2.cue";

// An absent map or sequence leaves that choice to Sandbox::read, and absent guards ask for no
// replacement of the layout's actors.
Result<Sandbox> read(std::optional<uint32_t> map, std::optional<size_t> sequence,
                     std::optional<int16_t> guards = std::nullopt) {
    return Sandbox::read(Morvek2Sandbox::shared().input(), kPath, map, sequence, guards);
}

// The main kit with the speaker's kind third in stage 4's cast and in none
// of the stages before it.
morvek_test::MissionKit casting_kit() {
    // The load tests need a donor for the speaker's voice in the main game, so the casts decide
    // which voice the imported guards borrow.
    morvek_test::MissionKit kit;
    kit.other_appearances[4] = {morvek_test::kGuardKind, 17, voices::kSpeaker};
    // Stage 1's cast names the second hero's ninja, the speaker's kind.
    kit.other_appearances[morvek_test::kFirstStage] = {morvek_test::kGuardKind, morvek_test::kFirstSheathNinjaKind};
    // The stages after 4 get a cast of the guard kind alone, so the speaker's kind is not to be
    // found in them.
    for (size_t stage = 5; stage < morvek_assets::executable::kSoundStages; ++stage)
        kit.other_appearances[stage] = {morvek_test::kGuardKind};
    return kit;
}

// The main game's side of the tests. The members are initialised in the order they are declared,
// and each needs the one before: the assets come from the kit, and the math tables from the
// executable inside the assets. Moving one up would read a member that doesn't exist yet.
struct Main {
    morvek_test::MissionKit kit = casting_kit();
    GameAssets assets = kit.game_assets().value();
    morvek_core::math::Math math = morvek_core::math::Math::create(
        morvek_assets::executable::Executable::create(assets.main_executable()).value().math_tables().value())
        .value();

    // Built at the first call and kept until the program ends, so the tests pay for the kit once.
    // It is const, so no test can change what the next one sees.
    static const Main& shared() {
        static const Main main;
        return main;
    }
};

// Hard is set so that a load test can see the difficulty arrive in the game's intelligence.
session::Options options(uint64_t hero = 0) {
    session::Options o;
    o.character = int16_t(hero);
    o.difficulty = morvek_core::ai::Difficulty::Hard;
    return o;
}

// Either choice can supply the other: a map alone takes its first layout, and a sequence alone
// brings its map. Both together are accepted when they agree. A map without layouts is valid as
// well and leaves the layout empty.
TEST(SandboxRead, ChoosesTheMapAndLayout) {
    const struct {
        const char* name;
        std::optional<uint32_t> map;
        std::optional<size_t> sequence;
        std::optional<int16_t> guards;
        uint32_t level;
        std::optional<size_t> layout;
    } cases[] = {
        {"a map without layouts", kSandboxBareMap, std::nullopt, std::nullopt, kSandboxBareMap, std::nullopt},
        {"the map's first layout", kSandboxMap, std::nullopt, 16, kSandboxMap, kSandboxSequence},
        {"the sequence's map", std::nullopt, kSandboxSequence, 16, kSandboxMap, kSandboxSequence},
        {"the sequence on its own map", kSandboxMap, kSandboxSequence, std::nullopt, kSandboxMap, kSandboxSequence},
    };
    for (const auto& c : cases) {
        const auto sandbox = read(c.map, c.sequence, c.guards);
        ASSERT_TRUE(sandbox.ok()) << c.name << ": " << sandbox.error();
        EXPECT_EQ(sandbox->level.index, c.level) << c.name;
        // Layout is optional itself, so its sequence is wrapped again and compared with the
        // expected one, where no layout equals no sequence.
        EXPECT_EQ(sandbox->layout ? std::optional(sandbox->layout->sequence) : std::nullopt, c.layout) << c.name;
        EXPECT_EQ(sandbox->guards, c.guards) << c.name;
        // Guard models are on after a read, even without guards; a caller that doesn't want them
        // clears the flag before load.
        EXPECT_TRUE(sandbox->guard_models) << c.name;
        EXPECT_EQ(sandbox->music.disc, kPath) << c.name;
        EXPECT_EQ(sandbox->music.tracks.size(), 8u) << c.name;
        // Reading lists the tracks but picks none of them; the theme is left for the caller to
        // set.
        EXPECT_FALSE(sandbox->music.theme) << c.name;
        // The characters serve the layout's kinds; none without one.
        std::set<std::string> names;
        for (const auto& character : sandbox->characters) names.insert(character.name);
        const std::set<std::string> served = {"gosk", "guard"};
        // The last case asks for no guards and still gets both characters, so they depend on the
        // layout and not on the guard kind.
        EXPECT_EQ(names, c.layout ? served : std::set<std::string>{}) << c.name;
    }
}

// Both the map and the sequence of the first case exist, but the sequence lies on kSandboxMap. The
// second case has no actors whose places the guards could take. Each is refused while reading,
// before a game is built.
TEST(SandboxRead, RefusesAMismatchedSequenceOrGuardsWithoutALayout) {
    const struct {
        const char* name;
        std::optional<uint32_t> map;
        std::optional<size_t> sequence;
        std::optional<int16_t> guards;
        std::string error;
    } cases[] = {
        {"another map's sequence", kSandboxBareMap, kSandboxSequence, std::nullopt,
         "The selected Morvek 2 sequence belongs to a different map"},
        {"guards on a map without layouts", kSandboxBareMap, std::nullopt, 16,
         "This map has no Morvek 2 actor layout to replace with guards"},
    };
    for (const auto& c : cases) {
        const auto sandbox = read(c.map, c.sequence, c.guards);
        ASSERT_FALSE(sandbox.ok()) << c.name;
        EXPECT_EQ(sandbox.error(), c.error) << c.name;
    }
}

TEST(SandboxMusic, TheThemeTrack) {
    auto sandbox = read(kSandboxBareMap, std::nullopt).value();
    // With eight tracks the themes run from 0 to 7. Theme 7 gives channel 7, while 8, one past the
    // end, gives no track, just as an unset theme does.
    for (const auto& [theme, channel] : std::vector<std::pair<std::optional<uint64_t>, std::optional<uint8_t>>>{
             {std::nullopt, std::nullopt}, {0, 0}, {7, 7}, {8, std::nullopt}}) {
        sandbox.music.theme = theme;
        const auto track = sandbox.music.track();
        // In the failure message -1 stands for an unset theme.
        EXPECT_EQ(track ? std::optional(track->channel) : std::nullopt, channel) << (theme ? int(*theme) : -1);
    }
}

// Follows one map with a layout through mission: the parts, placements, terrain and image come
// from the sandbox's level, and the base stage's actors, pickups and events have to be gone.
TEST(SandboxMission, ConvertsTheMapAndRemovesTheBaseStage) {
    const Main& main = Main::shared();
    const Sandbox sandbox = read(std::nullopt, kSandboxSequence, 16).value();
    // The copy is compared after the call, because one sandbox can be converted again and must not
    // be altered by it.
    const Sandbox before = sandbox;
    const auto converted = sandbox.mission(main.assets, 0, kNoLanguage);
    ASSERT_TRUE(converted.ok()) << converted.error();
    const MissionAssets& m = *converted;
    EXPECT_EQ(sandbox, before);

    // The scenery and the one box model, shaded, and one turned copy for
    // the two placements of one x rotation.
    auto scenery = *sandbox.level.scenery;
    // Scenery and models are copied out of the level before shading, since apply changes its
    // arguments in place and the level has to stay as it was read.
    auto objects = *sandbox.level.object_models;
    sandbox.level.shading.apply(scenery, objects);
    EXPECT_EQ(m.map_parts(), scenery);
    ASSERT_EQ(objects.size(), 1u);
    // One model becomes two parts: the plain one, and a copy with the x rotation worked into its
    // vertices. The two placements with that rotation share the copy.
    ASSERT_EQ(m.object_parts().size(), 2u);
    EXPECT_EQ(m.object_parts()[0], objects[0]);
    // The matrix entries carry 12 fraction bits, so 4096 stands for 1.
    const auto r = main.math.rotate_yxz({morvek_test::kSandboxPitch, 0, 0});
    const auto& source = objects[0].geometry[0].vertices;
    const auto& turned = m.object_parts()[1].geometry[0].vertices;
    ASSERT_EQ(turned.size(), source.size());
    // The three products are added in 64 bits and shifted once, so rounding happens a single time
    // and towards minus infinity. An entry of 4096 with a coordinate of 100 gives 409600 >> 12 =
    // 100, while a sum of -1 gives -1 and not 0. Dividing by 4096 or shifting each product would
    // differ by a unit for some vertices.
    for (size_t i = 0; i < source.size(); ++i)
        for (size_t row = 0; row < 3; ++row)
            EXPECT_EQ(turned[i][row], int16_t((int64_t(r[row][0]) * source[i][0] + int64_t(r[row][1]) * source[i][1] +
                                               int64_t(r[row][2]) * source[i][2]) >> 12))
                << "vertex " << i << " row " << row;
    EXPECT_EQ(m.object_names, (std::vector<std::string>{"Morvek 2 object 0", "Morvek 2 object 1"}));
    // The code placement is left out; the y rotation is widened.
    ASSERT_EQ(m.placements.size(), morvek_test::kSandboxStatics);
    const auto& statics = sandbox.level.objects.statics;
    for (size_t i = 0; i < m.placements.size(); ++i) {
        // The first two placements are the ones with the x rotation, so they point at the turned
        // part 1; the others use part 0.
        EXPECT_EQ(m.placements[i].part, i < 2 ? 1u : 0u) << i;
        EXPECT_TRUE(m.placements[i].cloned) << i;
        EXPECT_EQ(m.placements[i].position, statics[i].position) << i;
        // Only the y rotation is left for the placement, because the x rotation already sits in
        // the part's vertices.
        EXPECT_EQ(m.placements[i].facing, int32_t(statics[i].rotation[1])) << i;
    }
    // A plain number beside the comparison above, so that a rotation read wrongly on both sides
    // would still show.
    EXPECT_EQ(m.placements[0].facing, 256);

    // into_terrain uses up the collision it is called on, so it gets a copy; the sandbox's own
    // must survive the conversion.
    morvek_assets::morvek2::collision::Collision collision = *sandbox.level.collision;
    EXPECT_EQ(m.terrain, std::move(collision).into_terrain().value());
    EXPECT_FALSE(m.orvan_terrain);
    // Both levels are tested before the double dereference below, and ASSERT ends the test if
    // either is empty.
    ASSERT_TRUE(m.sandbox_vram && *m.sandbox_vram);
    EXPECT_EQ(**m.sandbox_vram, *sandbox.level.vram);
    // The escaped bytes are the UTF-8 form of a long dash.
    EXPECT_EQ(m.stage.title, "Morvek 2 map 5 \xE2\x80\x94 sandbox");
    EXPECT_EQ(m.stage.folder, "morvek2/map5/seq12");

    // Anything left in these lists would put the base stage's actors or pickups on a map they were
    // not placed for.
    EXPECT_TRUE(m.enemies.empty() && m.stage_enemies.empty() && m.stage_pickups.empty() && m.pickups.empty());
    EXPECT_TRUE(m.story_actors.empty() && m.stage_con.empty() && m.layout_bytes.empty() && m.misc->spawns.empty());
    EXPECT_FALSE(m.layouts);
    EXPECT_TRUE(m.scripts->events.empty());
    EXPECT_EQ(m.scripts->cutscenes, morvek_assets::script::Cutscenes::parse({0xFF, 0xFF}).value());
    EXPECT_EQ(m.map_image.page, 0);
    EXPECT_EQ(m.map_image.clut, 0);
    // The base's own image and characters stay.
    EXPECT_FALSE(m.character_models().empty());
}

// Without a layout the title and folder carry the map alone; the folder has no seq part as in
// "morvek2/map5/seq12".
TEST(SandboxMission, NamesAndLanguage) {
    const Main& main = Main::shared();
    const Sandbox bare = read(kSandboxBareMap, std::nullopt).value();
    const auto plain = bare.mission(main.assets, 1, kNoLanguage);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain->stage.title, "Morvek 2 map 4 \xE2\x80\x94 sandbox");
    EXPECT_EQ(plain->stage.folder, "morvek2/map4");
    // No language loads the base as the first.
    EXPECT_EQ(plain->scripts->language, morvek_assets::script::Language::English);
    const auto italian = bare.mission(main.assets, 1, uint8_t(morvek_assets::script::Language::Italian));
    ASSERT_TRUE(italian.ok()) << italian.error();
    EXPECT_EQ(italian->scripts->language, morvek_assets::script::Language::Italian);
}

// The guards of the layout's actors and their models, by roster order.
TEST(SandboxLoad, GuardsWearTheCharactersAndShareVoices) {
    // Traces a whole load: the layout's actors become guards standing on the floor, each guard
    // gets its character's model, and a character with a donor also brings a voice from the main
    // game.
    const Main& main = Main::shared();
    const Sandbox sandbox = read(std::nullopt, kSandboxSequence, morvek_test::kGuardKind).value();
    const Sandbox before = sandbox;
    const auto loaded = sandbox.load(main.assets, options());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Game& game = *loaded;
    EXPECT_EQ(sandbox, before);

    // The start stands on the floor under the layout's, with its facing.
    EXPECT_EQ(game.assets.stage.focus, morvek_test::kSandboxStart);
    EXPECT_EQ(game.assets.stage.start_facing(), morvek_test::kSandboxFacing);
    // Height is left out for the actor; the stage's focus above covers the start on all three
    // axes.
    EXPECT_EQ(game.player_actor().position.x, morvek_test::kSandboxStart[0]);
    EXPECT_EQ(game.player_actor().position.z, morvek_test::kSandboxStart[2]);

    // The actor one unit beyond kNearFloor above its floor gets no guard.
    const auto& guards = game.assets.enemies;
    ASSERT_EQ(guards.size(), 3u);
    // Thinks and facings are listed in the order of the layout's actors. The first guard has a
    // route and patrols.
    const std::array<int16_t, 3> thinks = {kPatrolThink, kWatchThink, kWatchThink};
    const std::array<int16_t, 3> facings = {256, 512, 768};
    for (size_t i = 0; i < guards.size(); ++i) {
        // Slots are numbered over the guards that were kept, so they match the list's index
        // without gaps.
        EXPECT_EQ(guards[i].slot, i);
        EXPECT_EQ(guards[i].kind, morvek_test::kGuardKind);
        EXPECT_EQ(guards[i].think, thinks[i]) << i;
        EXPECT_EQ(guards[i].position[1], 0) << i;
        EXPECT_EQ(guards[i].facing, facings[i]) << i;
    }
    using Patrol = std::vector<std::pair<morvek_assets::stage::Point, int32_t>>;
    // The route keeps its order, and each point keeps the number that belongs to it.
    EXPECT_EQ(guards[0].patrol, (Patrol{{{1000, 0, 2000}, 30}, {{2000, 0, 2500}, 40}}));
    EXPECT_TRUE(guards[1].patrol.empty());

    // Two "gosk" guards share one import and the speaker's voice, the first
    // borrowed voice; the "guard" has a model of its own and no donor.
    const auto& imported = game.assets.imported_model_records();
    // Two records for three guards: the import is made once for a character, not once for a guard.
    ASSERT_EQ(imported.size(), 2u);
    std::set<std::string> names;
    for (const auto& [model, record] : imported) names.insert(record.name.value_or(""));
    EXPECT_EQ(names, (std::set<std::string>{"morvek2/actors/gosk", "morvek2/actors/guard"}));
    // The numbers 4 and 8 are those of VoiceDonor{4, 8, 0} in the voices test, where the kind also
    // stands third in stage 4's cast; here they come in another order.
    EXPECT_EQ(game.assets.imported_voices, (std::vector<morvek_assets::stage::imports::Voice>{{4, 0, 8}}));
    std::map<std::string, std::set<std::optional<int16_t>>> voices;
    std::map<std::string, std::set<int16_t>> models;
    // Goes from each live actor to its record through mesh_kind. The player is skipped, and so is
    // an actor whose mesh isn't an import. Collecting into sets makes shared values fall together,
    // so a size of 1 means one shared model.
    for (const size_t slot : game.roster.live) {
        if (slot == game.player) continue;
        const auto* actor = game.roster.get(slot);
        const auto record = imported.find(actor->mesh_kind);
        if (record == imported.end()) continue;
        voices[*record->second.name].insert(actor->sound_kind);
        models[*record->second.name].insert(actor->mesh_kind);
    }
    // The first borrowed voice is heard as sound kind 128, and both guards carry it.
    EXPECT_EQ(voices["morvek2/actors/gosk"], (std::set<std::optional<int16_t>>{128}));
    EXPECT_EQ(voices["morvek2/actors/guard"], (std::set<std::optional<int16_t>>{std::nullopt}));
    EXPECT_EQ(models["morvek2/actors/gosk"].size(), 1u);

    EXPECT_TRUE(game.camera.snap);
    EXPECT_EQ(game.intelligence.difficulty, morvek_core::ai::Difficulty::Hard);
    const auto& inventory = game.player_actor().inventory;
    EXPECT_EQ((std::array<uint8_t, 4>{inventory[0], inventory[1], inventory[2], inventory[3]}),
              (std::array<uint8_t, 4>{255, 10, 5, 2}));
}

// Clearing the flag after the read keeps the three guards of the layout but drops the imports. The
// voices go with the models, since no character is left to need a donor.
TEST(SandboxLoad, WithoutGuardModelsTheGuardsStayMainGameGuards) {
    const Main& main = Main::shared();
    Sandbox sandbox = read(std::nullopt, kSandboxSequence, morvek_test::kGuardKind).value();
    sandbox.guard_models = false;
    const auto game = sandbox.load(main.assets, options());
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_EQ(game->assets.enemies.size(), 3u);
    EXPECT_TRUE(game->assets.imported_model_records().empty());
    EXPECT_TRUE(game->assets.imported_voices.empty());
}

// The read accepts any kind, as its value() shows, and load is where the kind is checked. 15 and
// 21 lie just outside the range in the message; 19 lies inside it and is refused with the same
// text, so being in range is not enough.
TEST(SandboxLoad, GuardKindsOutsideTheLoadedGuards) {
    const Main& main = Main::shared();
    for (const int16_t kind : {15, 19, 21}) {
        const Sandbox sandbox = read(std::nullopt, kSandboxSequence, kind).value();
        const auto game = sandbox.load(main.assets, options());
        ASSERT_FALSE(game.ok()) << kind;
        // The literal is split after \x93 because a hex escape takes in the hex digits that follow
        // it; joined, the 20 would become part of the escape.
        EXPECT_EQ(game.error(), "Sandbox guards must be Dravel kinds 16\xE2\x80\x93" "20") << kind;
    }
}

// The floor lies at 0. A start 5,000 above it still counts and 5,001 does not. A start at 1500 is
// looked for from 1500 - 1500 = 0, which is just the floor. INT32_MIN has no room for that step up
// in 32 bits and has to end in the error, not in a wrapped height.
TEST(SandboxLoad, TheLayoutStartWithinReachOfItsFloor) {
    const Main& main = Main::shared();
    // Up is -y; a start below its floor is found from 1,500 above it.
    for (const auto& [height, ok] : std::vector<std::pair<int32_t, bool>>{
             {-5000, true}, {-5001, false}, {1500, true}, {5000, false}, {INT32_MIN, false}}) {
        Sandbox sandbox = read(std::nullopt, kSandboxSequence).value();
        sandbox.layout->start[1] = height;
        const auto game = sandbox.load(main.assets, options());
        if (ok) {
            ASSERT_TRUE(game.ok()) << height << ": " << game.error();
            // The focus takes the floor's height and not the layout's.
            EXPECT_EQ(game->assets.stage.focus[1], 0) << height;
        } else {
            ASSERT_FALSE(game.ok()) << height;
            EXPECT_EQ(game.error(), "Sequence 12 has no nearby starting floor in map 5") << height;
        }
    }
}

// With no layout to give a start, load uses the open-floor search. Its centre is the sum of a
// node's two edges times 5: (-400 + 399) * 5 = -5 in x and (-200 + 599) * 5 = 1995 in z.
TEST(SandboxLoad, AMapWithoutALayoutStartsOnItsOpenFloor) {
    const Main& main = Main::shared();
    const Sandbox sandbox = read(kSandboxBareMap, std::nullopt).value();
    const auto game = sandbox.load(main.assets, options(1));
    ASSERT_TRUE(game.ok()) << game.error();
    // The floor node's centre, where the drawn floor lies: the conversion
    // keeps a surface's far edges out of it (x -400 to 399, z -200 to 599
    // in tenths).
    EXPECT_EQ(game->assets.stage.focus, (std::array<int32_t, 3>{-5, 0, 1995}));
    // There is no layout to take a facing or actors from, so the facing is 0 and the guard list
    // empty.
    EXPECT_EQ(game->assets.stage.start_facing(), 0);
    EXPECT_TRUE(game->assets.enemies.empty());
}

// Two loads play the same 30 updates.
TEST(SandboxLoad, PlaysTheSameUpdatesTwice) {
    const Main& main = Main::shared();
    const Sandbox sandbox = read(std::nullopt, kSandboxSequence, morvek_test::kGuardKind).value();
    std::vector<morvek_assets::Bytes> runs;
    for (int run = 0; run < 2; ++run) {
        // Each run starts from a fresh load, so a load that kept something from the one before
        // would show up too.
        auto game = sandbox.load(main.assets, options());
        ASSERT_TRUE(game.ok()) << game.error();
        for (int update = 0; update < 30; ++update) {
            const auto stepped = game->step(0);
            ASSERT_TRUE(stepped.ok()) << update << ": " << stepped.error();
        }
        EXPECT_EQ(game->tick, 30u);
        // The encoded game is compared, so a difference in any state the codec writes fails the
        // test, not just a difference in what can be seen.
        runs.push_back(morvek_assets::codec::encode(*game));
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace morvek_pc::morvek2
