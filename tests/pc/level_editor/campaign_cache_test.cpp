// The campaign map cache: a first-game stage through the mission loader and
// a second-game map through the sandbox, each read once, and every playtest
// rebuilt from it with the project's edits while the cache stays as loaded.
#include "pc/level_editor/campaign/cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/layout.h"
#include "assets/script/scripts.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/source/disc_source.h"
#include "tests/support/actor_world.h"
#include "tests/support/env.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::campaign::cache_checks {
namespace {

namespace fs = std::filesystem;
using morvek_assets::format;
using morvek_assets::stage::MissionAssets;
using morvek_assets::terrain::Node;

// A Status carries no value, so it needs its own overload beside the template for results.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }
template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    return r.ok() ? "ok" : r.error();
}

// The in-memory disc image, counting the reads that reach it.
class CountingReadAt final : public morvek_assets::ReadAt {
public:
    // The counter is shared because the reader itself is moved into the disc; the fixture keeps
    // the other pointer and can go on reading the count.
    CountingReadAt(morvek_assets::Bytes bytes, std::shared_ptr<std::atomic<uint64_t>> reads)
        : inner_(std::move(bytes)), reads_(std::move(reads)) {}
    uint64_t len() const override { return inner_.len(); }
    morvek_assets::Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override {
        // Counted before the read, so a failing read counts too. The method is const, but only the
        // pointer is const in it, not the number it points to.
        ++*reads_;
        return inner_.read_exact_at(offset, buffer);
    }

private:
    morvek_assets::MemoryReadAt inner_;
    std::shared_ptr<std::atomic<uint64_t>> reads_;
};

// In world units. The disc's story entries hold thousandths of this, so the constructor divides by
// 1000, giving 20 and -20, and the loader is expected to multiply back.
const std::array<int32_t, 3> kStoryGuardAt{20000, 0, -20000};
constexpr int16_t kStoryYaw = 512;
constexpr int16_t kStoryProgram = 0x1234;

// The kit's stage (whose story entries, a citizen and a boss, name kinds no
// enemy has) with two more story entries: the citizen again elsewhere, and
// the guards' kind; and a second guard in layout 1 outside the coordinate
// range.
struct FirstGame {
    FirstGame() {
        // Story entries are filed under the stage number plus one, so stage 3 uses key 4.
        const auto key = int16_t(morvek_test::kKitStage + 1);
        // The kit already has an entry for this kind. The later one wins the position, facing and
        // program, while the character is still listed once.
        kit.disc.story.push_back({key, morvek_test::kCitizenKind, {1, 0, -1}, 100, 5});
        kit.disc.story.push_back({key, morvek_test::kGuardKind,
                                  {int16_t(kStoryGuardAt[0] / 1000), 0, int16_t(kStoryGuardAt[2] / 1000)},
                                  kStoryYaw, kStoryProgram});
        // A copy, so the layout's first guard keeps its own slot, position and patrol. layouts[0]
        // is layout 1, the one the cache below loads.
        auto far = kit.disc.layouts[0].enemies.at(0);
        far.slot = 5;
        far.position = {320001, 0, -10000};
        far.patrol.clear();
        kit.disc.layouts[0].enemies.push_back(far);
        const morvek_test::DravelDisc disc = kit.dravel();
        const auto files = disc.files();
        // reads has its default initializer, so it already points to a zero counter when the
        // constructor body runs. The same file list builds both the image and the profile, which
        // keeps the two in agreement.
        auto source = std::make_unique<CountingReadAt>(disc.iso(files).image, reads);
        assets = std::make_unique<morvek_assets::game::GameAssets>(
            morvek_assets::game::GameAssets::open(morvek_assets::disc::Disc::detect(std::move(source)).value(),
                                                  morvek_test::DravelDisc::profile(files))
                .value());
    }
    // Built on first use and kept for the whole run, since making and opening the disc image is
    // needed only once. Tests share it and get it as const.
    static const FirstGame& shared() {
        static const FirstGame game;
        return game;
    }
    // Stage 3, layout 1, the first hero.
    static const Cache& cache() {
        // Initializing this calls shared(), so the game is complete before the cache and is
        // destroyed after it. The cache is shared between tests too: they change copies of its
        // campaign, not the cache.
        static const Cache loaded = Cache::load(*shared().assets, sources::Morvek{morvek_test::kKitStage, 1}, 0).value();
        return loaded;
    }

    morvek_test::MissionKit kit;
    std::shared_ptr<std::atomic<uint64_t>> reads = std::make_shared<std::atomic<uint64_t>>(0);
    std::unique_ptr<morvek_assets::game::GameAssets> assets;
};

TEST(CampaignCacheLoad, AFirstGameStageGivesItsCharactersStartPropsAndSurfaces) {
    const Cache& cache = FirstGame::cache();
    const MissionAssets& a = cache.assets;
    // The source is held twice, in the cache and in the campaign made from it, and the two must
    // agree.
    EXPECT_EQ(cache.source, (Source{sources::Morvek{morvek_test::kKitStage, 1}}));
    EXPECT_EQ(cache.campaign.source, cache.source);
    EXPECT_EQ(cache.character, 0);
    // Collision and model names are filled for second-game maps only. The terrain list holds the
    // project's edits, so it starts empty.
    EXPECT_FALSE(cache.collision);
    EXPECT_TRUE(cache.models.empty());
    EXPECT_TRUE(cache.campaign.terrain.empty());

    // The layout's guard and the one out of range, then the story entries
    // no enemy answers, the citizen once, where its later entry puts it.
    const auto& actors = cache.campaign.actors;
    // Two enemies from the layout and two story characters without an enemy of their kind make
    // four actors.
    ASSERT_EQ(a.enemies.size(), 2u);
    ASSERT_EQ(actors.size(), 4u);
    const auto& guard = actors[0];
    EXPECT_EQ(guard.name, format("Character {} · source slot {}", morvek_test::kGuardKind, a.enemies[0].slot));
    // The first guard is merged from two records: position, facing and program come from the story
    // entry of its kind, while kind, slot and patrol stay those of the layout's enemy.
    EXPECT_TRUE(guard.story);
    EXPECT_TRUE(guard.enabled);
    EXPECT_EQ(guard.source_kind, morvek_test::kGuardKind);
    EXPECT_EQ(guard.spawn.position, kStoryGuardAt);
    EXPECT_EQ(guard.spawn.facing, kStoryYaw);
    EXPECT_EQ(guard.spawn.think, kStoryProgram);
    EXPECT_EQ(guard.spawn.kind, a.enemies[0].kind);
    EXPECT_EQ(guard.spawn.slot, a.enemies[0].slot);
    EXPECT_FALSE(guard.spawn.patrol.empty());
    EXPECT_EQ(guard.spawn.patrol, a.enemies[0].patrol);

    // This guard has the same kind, but the story entry went to the first one, so it is no story
    // character. Being out of range disables it and does not drop it, which keeps it visible in
    // the list.
    EXPECT_EQ(actors[1].name, "Character 16 · source slot 5");
    EXPECT_FALSE(actors[1].enabled);
    EXPECT_FALSE(actors[1].story);

    const struct {
        size_t index;
        int16_t tag;
    } appended[] = {{2, morvek_test::kCitizenKind}, {3, morvek_test::kBossKind}};
    for (const auto& [index, tag] : appended) {
        const Actor& actor = actors[index];
        EXPECT_EQ(actor.name, format("Story character {}", tag));
        EXPECT_TRUE(actor.story && actor.enabled) << actor.name;
        EXPECT_EQ(actor.source_kind, tag);
        EXPECT_EQ(actor.spawn.kind, tag);
        EXPECT_EQ(actor.spawn.slot, index) << actor.name;  // the count before it
        EXPECT_TRUE(actor.spawn.patrol.empty());
    }
    // The later citizen entry at {1, 0, -1}, times 1000. The citizen still comes before the boss,
    // so replacing its data did not move its place.
    EXPECT_EQ(actors[2].spawn.position, (Point{1000, 0, -1000}));
    EXPECT_EQ(actors[2].spawn.facing, 100);
    EXPECT_EQ(actors[2].spawn.think, 5);
    EXPECT_EQ(actors[3].spawn.position, (Point{40000, 0, -40000}));

    EXPECT_EQ(cache.campaign.start, (Point{10000, 0, -10000}));
    EXPECT_EQ(cache.campaign.facing, 1024);
    EXPECT_EQ(cache.campaign.props, a.placements);
    ASSERT_EQ(cache.campaign.pickups.size(), a.pickups.size());
    EXPECT_FALSE(a.pickups.empty());
    EXPECT_EQ(cache.campaign.pickups[0].kind, a.pickups[0].kind);

    // Every surface under (row, place), as the map's own reader gives it.
    size_t surfaces = 0;
    // A row's surfaces are 16 bytes apart from the row's offset, so place 2 is read at offset +
    // 32. The key pairs the row with this place and not with a byte offset.
    for (size_t row = 0; row < a.terrain.rows.size(); ++row)
        for (uint64_t place = 0; place < a.terrain.rows[row].count; ++place, ++surfaces) {
            const auto found = cache.nodes.find({row, place});
            ASSERT_NE(found, cache.nodes.end()) << row << " / " << place;
            EXPECT_EQ(found->second, a.terrain.node(a.terrain.rows[row].offset + 16 * place).value());
        }
    // The loop shows that no surface is missing; the equal count shows that the cache holds no
    // others. The next check keeps both from passing on an empty map.
    EXPECT_EQ(cache.nodes.size(), surfaces);
    EXPECT_GT(surfaces, 1u);
}

TEST(CampaignCacheLoad, FirstGameFailuresAreTheLoadersAndTheSurfaceTables) {
    const FirstGame& game = FirstGame::shared();
    // The loader is called directly for the absent layout 4, and its own error becomes the
    // expected text. The cache must hand that message on without adding to it or rewording it.
    const auto main = morvek_assets::executable::Executable::create(game.assets->main_executable()).value();
    const std::string loader =
        MissionAssets::load_equipped(*game.assets, main, 3, 0, 4, morvek_assets::script::Language::English, 0)
            .error();
    EXPECT_EQ(text_of(Cache::load(*game.assets, sources::Morvek{3, 4}, 0)), loader);
    // Not cut to 32 bits, where it would name layout 1.
    EXPECT_EQ(text_of(Cache::load(*game.assets, sources::Morvek{3, (uint64_t{1} << 32) + 1}, 0)), loader);
}

// The cache's members, to see that a build changed none of them.
struct Snapshot {
    explicit Snapshot(const Cache& c)
        : assets(c.assets), map(c.assets.map), campaign(c.campaign), nodes(c.nodes), models(c.models) {}
    void expect_same(const Cache& c) const {
        EXPECT_TRUE(assets == c.assets);
        EXPECT_EQ(map.get(), c.assets.map.get());
        EXPECT_EQ(*map, *c.assets.map);
        EXPECT_EQ(campaign, c.campaign);
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(models, c.models);
    }
    MissionAssets assets;
    std::shared_ptr<const morvek_assets::stage::Parts> map;
    Campaign campaign;
    std::map<Key, Node> nodes;
    std::map<uint64_t, std::string> models;
};

// The first surface whose footprint starts at (x, z) world units.
std::pair<Key, Node> surface_at(const Cache& cache, int32_t x, int32_t z) {
    // Node coordinates are in tens of world units, hence the factor 10. The map is ordered by key,
    // so among several matches the lowest row wins, then the lowest place.
    for (const auto& [key, node] : cache.nodes)
        if (node.x_min() * 10 == x && node.z_min() * 10 == z) return {key, node};
    // ADD_FAILURE does not stop the test, so the caller goes on with an empty key and node after a
    // failed search.
    ADD_FAILURE() << "no surface at " << x << ", " << z;
    return {};
}

// Both nodes start as the disc's own surface. A test then changes node, while original must go on
// matching the cache for the edit to be accepted. The flag asks for the visible floor to move
// along with the collision.
Edit edit_of(const std::pair<Key, Node>& surface, bool geometry) {
    return Edit{surface.first, surface.second, surface.second, geometry};
}

TEST(CampaignCacheBuild, TheSourceAsLoadedPlaysWithoutItsScriptedContent) {
    const FirstGame& game = FirstGame::shared();
    const Cache& cache = FirstGame::cache();
    const Snapshot before(cache);
    // Taken after cache() above, because that call may be the one that loads the stage. Counting
    // earlier would put the load's reads down to the builds.
    const uint64_t reads = *game.reads;
    // The stage holds what the build removes.
    ASSERT_FALSE(cache.assets.scripts->events.empty());
    ASSERT_TRUE(cache.assets.layouts || !cache.assets.stage_con.empty());

    // The result is examined once; the other nine builds are there for the read count after the
    // loop.
    for (int i = 0; i < 10; ++i) {
        const auto built = cache.build(cache.campaign);
        ASSERT_EQ(text_of(built), "ok");
        const MissionAssets& m = built.value();
        if (i > 0) continue;
        // Without edits the terrain must come out equal to the loaded one.
        EXPECT_TRUE(m.terrain == cache.assets.terrain);
        // Shared, not copied.
        EXPECT_EQ(m.map.get(), cache.assets.map.get());
        EXPECT_EQ(m.motions.get(), cache.assets.motions.get());
        EXPECT_EQ(m.models.get(), cache.assets.models.get());
        EXPECT_EQ(m.objects.get(), cache.assets.objects.get());
        // The start point travels in the stage's focus, so the campaign's start and facing have to
        // be written there for the player to appear in the right place.
        EXPECT_EQ(m.stage.focus, cache.campaign.start);
        EXPECT_EQ(m.stage.start_facing(), 1024);
        // Only the enabled guard that is not a story character is an enemy:
        // the layout's guard became one and the other is out of range.
        EXPECT_TRUE(m.enemies.empty());
        // Four actors go in and three come out: the out-of-range guard is disabled and reaches
        // neither list.
        ASSERT_EQ(m.story_actors.size(), 3u);
        EXPECT_EQ(m.story_actors[0],
                  (morvek_assets::executable::StoryActor{morvek_test::kGuardKind, kStoryGuardAt, kStoryYaw, kStoryProgram}));
        EXPECT_EQ(m.story_actors[1],
                  (morvek_assets::executable::StoryActor{morvek_test::kCitizenKind, {1000, 0, -1000}, 100, 5}));
        EXPECT_EQ(m.story_actors[2].kind, morvek_test::kBossKind);
        EXPECT_EQ(m.placements, cache.campaign.props);
        EXPECT_EQ(m.pickups.size(), cache.campaign.pickups.size());
        // From here on the checks cover the remaining sources of characters, pickups and events.
        // If the build left one filled, the stage's own content would play beside what the
        // campaign lists.
        EXPECT_FALSE(m.trial_setup);
        EXPECT_FALSE(m.orvan_terrain);
        EXPECT_FALSE(m.layouts);
        EXPECT_TRUE(m.stage_enemies.empty());
        EXPECT_TRUE(m.stage_pickups.empty());
        EXPECT_TRUE(m.misc->spawns.empty());
        EXPECT_TRUE(m.stage_con.empty());
        EXPECT_TRUE(m.layout_bytes.empty());
        EXPECT_TRUE(m.scripts->events.empty());
        EXPECT_EQ(m.scripts->cutscenes,
                  morvek_assets::script::Cutscenes::parse(morvek_assets::Bytes{0xFF, 0xFF}).value());
    }
    // Ten playtests read nothing more from the disc.
    EXPECT_EQ(*game.reads, reads);
    before.expect_same(cache);
}

TEST(CampaignCacheBuild, EnabledCharactersBecomeEnemiesAndStoryActorsInOrder) {
    const Cache& cache = FirstGame::cache();
    Campaign c = cache.campaign;
    Actor guard = c.actors[0];
    // Clearing story sends the guard to the enemies instead of the story actors; the two copies
    // made from it inherit that.
    guard.story = false;
    Actor disabled = guard;
    disabled.enabled = false;
    Actor story = c.actors[2];
    std::vector<Actor> actors = {disabled, guard, guard, story, guard};
    // Slots 40 to 44 differ from anything the build should produce, so the result shows whether it
    // numbers the enemies itself. The enabled guards at 1, 2 and 4 must become slots 0, 1 and 2.
    for (size_t i = 0; i < actors.size(); ++i) actors[i].spawn.slot = uint32_t(40 + i);
    // Actor 2 is the second enabled guard, so its position has to appear in enemies[1]. This shows
    // that order is kept when a disabled actor comes first.
    actors[2].spawn.position = {1, 2, 3};
    c.actors = actors;
    const MissionAssets m = cache.build(c).value();
    ASSERT_EQ(m.enemies.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(m.enemies[i].slot, i);
    EXPECT_EQ(m.enemies[1].position, (Point{1, 2, 3}));
    EXPECT_EQ(m.enemies[0].patrol, guard.spawn.patrol);
    ASSERT_EQ(m.story_actors.size(), 1u);
    EXPECT_EQ(m.story_actors[0].kind, morvek_test::kCitizenKind);
}

TEST(CampaignCacheBuild, EditsAndPropsThatDoNotFitTheDiscFail) {
    const Cache& cache = FirstGame::cache();
    const Snapshot before(cache);
    const std::string differs = "Terrain source differs from this project; reconnect the original disc edition";
    // The floor beyond the raised block lies past the drawn scenery: no
    // visible floor.
    const auto block = surface_at(cache, morvek_test::kBlockX + 2000, morvek_test::kBlockZ);
    // The message names the surface by row and place, so it is built from the key that was found.
    // The escapes are the curly quotes of the text.
    const std::string no_floor = format(
        "Surface {} / {} has no matching visible floor. Clear \u2018Move visible terrain with collision\u2019 to "
        "edit this collision-only surface.",
        block.first[0], block.first[1]);
    struct Case {
        const char* what;
        // A std::function, because these lambdas capture the cache and the surface found above.
        std::function<void(Campaign&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"a key the map lacks",
         [&](Campaign& c) {
             Edit e = edit_of(block, false);
             e.key = {9999, 0};
             c.terrain = {e};
         },
         differs},
        {"an original that is not the disc's",
         [&](Campaign& c) {
             Edit e = edit_of(block, false);
             // One unit of height is enough: the stored original must equal the disc's surface
             // exactly, or the edit was made against different data.
             ++e.original.y;
             c.terrain = {e};
         },
         differs},
        {"a floorless reshaped surface",
         [&](Campaign& c) {
             Edit e = edit_of(block, true);
             // The subtraction is done in int, so it is cast back to the node's 16 bits. The
             // height changes and the geometry flag is set, so a visible floor is needed and none
             // exists here.
             e.node.y = int16_t(e.node.y - 50);
             c.terrain = {e};
         },
         no_floor},
        {"a floorless surface with other low attributes",
         [&](Campaign& c) {
             Edit e = edit_of(block, true);
             // The geometry flag is set here as well, but only attributes change and the shape
             // stays the same, so there is no floor to move and the missing one does not matter.
             e.node.attributes ^= 0x0004;
             c.terrain = {e};
         },
         "ok"},
        {"a collision-only raise", [&](Campaign& c) {
             // The same change of height as in the refused case, with the flag off: the collision
             // moves alone and no floor is looked for.
             Edit e = edit_of(block, false);
             e.node.y = int16_t(e.node.y - 50);
             c.terrain = {e};
         },
         "ok"},
        {"a prop of the last object part",
         [&](Campaign& c) { c.props.back().part = uint32_t(cache.assets.object_parts().size() - 1); }, "ok"},
        {"a prop past the object parts",
         [&](Campaign& c) { c.props.back().part = uint32_t(cache.assets.object_parts().size()); },
         "Source scenery is unavailable on this disc"},
    };
    for (const Case& test : cases) {
        // Each case changes a fresh copy, so an edit or prop from one case cannot affect the next.
        Campaign c = cache.campaign;
        test.change(c);
        EXPECT_EQ(text_of(cache.build(c)), test.expected) << test.what;
    }
    before.expect_same(cache);

    // A map without surfaces takes no edit at all.
    Cache bare = cache;
    bare.nodes.clear();
    Campaign c = cache.campaign;
    c.terrain = {edit_of(block, false)};
    EXPECT_EQ(text_of(bare.build(c)), differs);
}

TEST(CampaignCacheBuild, ASurfaceEditMovesTheTerrainAndAGeometryEditTheFloor) {
    const Cache& cache = FirstGame::cache();
    const Snapshot before(cache);
    const auto block = surface_at(cache, morvek_test::kBlockX, morvek_test::kBlockZ);
    Campaign c = cache.campaign;
    Edit raise = edit_of(block, false);
    // Height grows downwards: subtracting raises the surface and adding lowers it.
    raise.node.y = int16_t(raise.node.y - 50);
    c.terrain = {raise};
    const MissionAssets collision_only = cache.build(c).value();
    // The walkable terrain changed while the visible map is still the very same object, so an edit
    // without geometry costs no copy of the map.
    EXPECT_FALSE(collision_only.terrain == cache.assets.terrain);
    EXPECT_EQ(collision_only.map.get(), cache.assets.map.get());

    // The step's top is drawn: sculpting reshapes a private copy.
    const auto step = surface_at(cache, morvek_test::kKitStepX, morvek_test::kKitStepZ);
    Edit lower = edit_of(step, true);
    lower.node.y = int16_t(lower.node.y + 20);
    c.terrain = {lower};
    const auto built = cache.build(c);
    ASSERT_EQ(text_of(built), "ok");
    // A new pointer shows that the build copied the map before reshaping it, and the unequal
    // contents show that the floor really moved. Reshaping the shared map would carry this edit
    // into every later build.
    EXPECT_NE(built.value().map.get(), cache.assets.map.get());
    EXPECT_NE(*built.value().map, *cache.assets.map);
    before.expect_same(cache);
}

TEST(CampaignCacheLayout, LayoutActorsBecomeGuardsNamedByTheirCharacters) {
    using morvek_assets::morvek2::layout::Actor;
    using morvek_assets::morvek2::layout::Waypoint;
    morvek_assets::morvek2::layout::Layout layout;
    // In order: a guard without waypoints, one with two, one of kind 40 that no character lists,
    // and one outside the coordinate range. Source slots go 0, 1, 3, 4, so from the third actor on
    // they differ from the place in the list.
    layout.actors = {
        Actor{{}, 0, {100, -700, 200}, 41, 0, 256},
        Actor{{Waypoint{1000, 2000, 0, -5}, Waypoint{3000, 4000, 0, 30}}, 1, {5, -700, 6}, 41, 0, 0},
        Actor{{}, 3, {0, 0, 0}, 40, 0, 0},
        Actor{{}, 4, {320001, 0, 0}, 50, 0, 0},
    };
    morvek_assets::morvek2::characters::Character gosk, other;
    gosk.name = "gosk";
    // Kind 41 is listed by both characters and the first match names the actor, so actors 0 and 1
    // become gosk. Kind 50 belongs only to the second.
    gosk.kinds = {39, 41};
    other.name = "ninja";
    other.kinds = {50, 41};
    const LayoutActors europe = layout_actors(layout, {gosk, other}, Edition::Europe);
    ASSERT_EQ(europe.actors.size(), 4u);
    const auto& watch = europe.actors[0];
    EXPECT_EQ(watch.name, "gosk · source slot 0");
    // The program depends on the waypoints: 0x3454 for an actor without any and 0x3453 for one
    // that has a patrol.
    EXPECT_EQ(watch.spawn.think, 0x3454);
    EXPECT_TRUE(watch.spawn.patrol.empty());
    // The spawn gets the first game's guard kind, while source_kind keeps the layout's own 41.
    EXPECT_EQ(watch.spawn.kind, 16);
    EXPECT_EQ(watch.spawn.facing, 256);
    EXPECT_EQ(watch.source_kind, 41);
    EXPECT_TRUE(watch.enabled);
    EXPECT_FALSE(watch.story);

    const auto& patrol = europe.actors[1];
    EXPECT_EQ(patrol.spawn.think, 0x3453);
    EXPECT_EQ(patrol.spawn.slot, 1u);
    // At the actor's own height; the negative wait raised to 0.
    EXPECT_EQ(patrol.spawn.patrol,
              (std::vector<std::pair<Point, int32_t>>{{{1000, -700, 2000}, 0}, {{3000, -700, 4000}, 30}}));

    EXPECT_EQ(europe.actors[2].name, "M2 character 40 · source slot 3");
    // The name keeps source slot 3 for the reader, but the spawn slot is renumbered to 2.
    EXPECT_EQ(europe.actors[2].spawn.slot, 2u);  // its place in the list
    EXPECT_EQ(europe.actors[3].name, "ninja · source slot 4");
    EXPECT_FALSE(europe.actors[3].enabled);
    // Keys are the place in the list plus one: the last actor is at place 3 and gets 4, where its
    // source slot would have given 5. Key 3 is absent because kind 40 has no character. A disabled
    // actor keeps its model.
    EXPECT_EQ(europe.models,
              (std::map<uint64_t, std::string>{{1, "morvek2:gosk"}, {2, "morvek2:gosk"}, {4, "morvek2:ninja"}}));
    EXPECT_EQ(layout_actors(layout, {gosk, other}, Edition::Japan).models.at(4), "morvek2-jp:ninja");
}

// The sandbox's map on a Japanese and a European disc, registered in a
// registry of the test's own.
class SecondGameCache : public ::testing::Test {
protected:
    // Writes the disc's files into the temporary folder and registers the cue sheet. Each edition
    // needs its own stem, as both may lie in the same folder.
    fs::path connect(const morvek_test::Morvek2Sandbox& disc, const std::string& stem) {
        const fs::path cue =
            disc.game.write(folder.path(), disc.files, morvek_test::SectorFormat::Mode2, stem).cue;
        EXPECT_EQ(text_of(morvek2::discs::remember(cue)), "ok");
        return cue;
    }
    Morvek2Profile profile() const {
        return [] {
            const auto& jp = morvek_test::Morvek2Sandbox::shared();
            const auto& eu = morvek_test::Morvek2Sandbox::europe();
            // One profile has to recognise both discs: it starts as the Japanese disc's and takes
            // its europe part from the European one.
            morvek_assets::morvek2::BuildProfile p = jp.game.profile(jp.files);
            p.europe = eu.game.profile(eu.files).europe;
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(p);
        };
    }
    morvek_assets::Result<Cache> load(Edition edition, uint64_t sequence = morvek_test::kSandboxSequence) {
        // A second-game map is still loaded with the first game's assets at hand, so the shared
        // first-game fixture supplies them. The 1 is the playable character, which the cache must
        // report back.
        return Cache::load(FirstGame::shared().assets.operator*(),
                           sources::Morvek2{morvek_test::kSandboxMap, sequence, edition}, 1, profile());
    }

    morvek_test::TempDir folder;
    // Declared after folder because its path is used here, and members are initialized in order of
    // declaration. Pointing the variable into the folder keeps the test from touching the user's
    // own registry.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (folder.path() / "morvek2-disc.json").string()}}};
};

TEST_F(SecondGameCache, OnlyADiscOfTheSourcesEditionIsRead) {
    EXPECT_EQ(text_of(load(Edition::Japan)), "Connect your Morvek 2 (Japan) M2 disc in the launcher");
    connect(morvek_test::Morvek2Sandbox::shared(), "japan");
    // A Japanese disc is connected by now, but it must not stand in for the European one the
    // source names.
    EXPECT_EQ(text_of(load(Edition::Europe)), "Connect your Morvek 2 (Europe) M2 disc in the launcher");
    const auto japan = load(Edition::Japan);
    ASSERT_EQ(text_of(japan), "ok");
    EXPECT_EQ(japan.value().models.at(1), "morvek2-jp:gosk");
    // With both registered, the edition has to pick the disc; the model prefix shows which one was
    // read.
    connect(morvek_test::Morvek2Sandbox::europe(), "europe");
    const auto europe = load(Edition::Europe);
    ASSERT_EQ(text_of(europe), "ok");
    EXPECT_EQ(europe.value().models.at(1), "morvek2:gosk");
    EXPECT_EQ(europe.value().source, (Source{sources::Morvek2{morvek_test::kSandboxMap, morvek_test::kSandboxSequence,
                                                               Edition::Europe}}));
}

TEST_F(SecondGameCache, TheMapsLayoutSceneryAndCollisionAreTheCampaign) {
    connect(morvek_test::Morvek2Sandbox::shared(), "japan");
    const auto loaded = load(Edition::Japan);
    ASSERT_EQ(text_of(loaded), "ok");
    const Cache& cache = loaded.value();
    EXPECT_EQ(cache.character, 1);
    // The same map read directly through the sandbox gives the expected values, so the cache is
    // checked against the reader and not against numbers written down twice.
    const auto sandbox = morvek2::Sandbox::read(morvek_test::Morvek2Sandbox::shared().input(), "disc",
                                                morvek_test::kSandboxMap, morvek_test::kSandboxSequence, std::nullopt)
                             .value();
    const LayoutActors expected = layout_actors(*sandbox.layout, sandbox.characters, Edition::Japan);
    EXPECT_EQ(cache.campaign.actors, expected.actors);
    EXPECT_EQ(cache.models, expected.models);
    ASSERT_EQ(cache.campaign.actors.size(), 4u);
    for (const Actor& a : cache.campaign.actors) EXPECT_FALSE(a.story) << a.name;
    EXPECT_EQ(cache.campaign.actors[0].spawn.think, 0x3453);
    EXPECT_EQ(cache.campaign.actors[1].spawn.think, 0x3454);
    EXPECT_EQ(cache.campaign.start, morvek_test::kSandboxStart);
    EXPECT_EQ(cache.campaign.facing, int16_t(morvek_test::kSandboxFacing));
    EXPECT_EQ(cache.campaign.props.size(), morvek_test::kSandboxStatics);
    EXPECT_TRUE(cache.campaign.pickups.empty());
    // Kept in the cache because a build applies surface edits to this collision and makes the
    // terrain from it again.
    ASSERT_TRUE(cache.collision);
    EXPECT_EQ(*cache.collision, *sandbox.level.collision);
    size_t surfaces = 0;
    // Here the key is the collision cell and the place within it, where a first-game key is a
    // terrain row and the place in that row.
    for (size_t cell = 0; cell < cache.collision->cells->size(); ++cell)
        for (size_t place = 0; place < (*cache.collision->cells)[cell].surfaces.size(); ++place, ++surfaces)
            EXPECT_EQ(cache.nodes.at({cell, place}), (*cache.collision->cells)[cell].surfaces[place]);
    EXPECT_EQ(cache.nodes.size(), surfaces);
    ASSERT_GT(surfaces, 0u);

    // A build keeps the actors as guards and rebuilds the terrain from the
    // edited collision.
    const Snapshot before(cache);
    const auto plain = cache.build(cache.campaign);
    ASSERT_EQ(text_of(plain), "ok");
    EXPECT_TRUE(plain.value().terrain == cache.assets.terrain);
    // None of the four is a story character and all are enabled, so every one becomes an enemy.
    EXPECT_EQ(plain.value().enemies.size(), 4u);
    Campaign c = cache.campaign;
    // These refer into the cache's own map. The Edit below takes copies, so changing e.node leaves
    // the cache alone.
    const auto& [key, node] = *cache.nodes.begin();
    Edit e{key, node, node, false};
    e.node.y = int16_t(e.node.y - 30);
    c.terrain = {e};
    const auto edited = cache.build(c);
    ASSERT_EQ(text_of(edited), "ok");
    // The expected terrain is made by the same two steps, editing the collision and then
    // converting it. The conversion consumes the collision, hence the move on the next line.
    auto collision = cache.collision->edited({{size_t(key[0]), size_t(key[1]), e.node}}).value();
    EXPECT_TRUE(edited.value().terrain == std::move(collision).into_terrain().value());
    // Guards against an edit that changed nothing, which would let the comparison above pass with
    // the unedited terrain.
    EXPECT_FALSE(edited.value().terrain == cache.assets.terrain);
    before.expect_same(cache);
}

TEST_F(SecondGameCache, TheSandboxsMessagesPassUnchanged) {
    const fs::path cue = connect(morvek_test::Morvek2Sandbox::shared(), "japan");
    // The map has no sequence 13, and the sandbox's own error for it is the expected text. The cue
    // path is passed as the disc's name so that the two messages can match if it appears in them.
    const std::string missing = morvek2::Sandbox::read(morvek_test::Morvek2Sandbox::shared().input(), cue.string(),
                                                       morvek_test::kSandboxMap, 13, std::nullopt)
                                    .error();
    EXPECT_EQ(text_of(load(Edition::Japan, 13)), missing);
    // The file goes but its registration stays, so the load gets as far as opening the disc and
    // has to report that failure, not ask for a disc to be connected.
    fs::remove(cue);
    const std::string gone = morvek_pc::source::platform::open_disc_recording(cue, nullptr).error();
    EXPECT_EQ(text_of(load(Edition::Japan)), gone);
}

}  // namespace
}  // namespace morvek_pc::level_editor::campaign::cache_checks
