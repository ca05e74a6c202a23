/*
 * Checks what a snapshot captures from a live game and that a history survives being saved in the
 * middle of a run. The reference for the captured parts is walks(), which runs the renderer's own
 * visitors over the same game and collects their keys and matrices. The capture tests change one
 * thing in a posed game, take a snapshot and compare it with that walk or with single keys. The
 * last test steps a real mission and feeds each update to two histories, one of which has been
 * through the codec.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/visitors.h"
#include "tests/support/mission_kit.h"

namespace {

namespace ip = morvek_pc::visuals::interpolation;
namespace part = ip::part;
namespace rm = morvek_pc::render_mesh;
using morvek_core::game::Game;
using morvek_core::math::Matrix;

// All three visitors write into one map, and insert_or_assign lets a later visit replace an
// earlier one with the same key. The order of the calls therefore decides which matrix stays, and
// a snapshot has to agree with that.
std::map<ip::Part, Matrix> walks(const Game& g) {
    std::map<ip::Part, Matrix> out;
    const auto insert = [&](const ip::Part& key, rm::Geometries, const Matrix& m) { out.insert_or_assign(key, m); };
    rm::visit_character_parts(g, false, insert);
    rm::visit_character_parts(g, true, insert);
    rm::visit_hinged_parts(g, insert);
    return out;
}

// A map's or a snapshot's entries in order, whichever form holds them.
template <class Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries(const Map& map) {
    // Copying into pairs drops the const that a map puts on its keys, so containers of different
    // types end up as the same vector type and can be compared with ==.
    return {map.begin(), map.end()};
}

// The set folds an actor's many nodes into at most two entries, one for each value of rendered, so
// a test can say who was captured without listing nodes.
std::set<std::pair<size_t, bool>> actor_keys(const ip::Snapshot& s) {
    std::set<std::pair<size_t, bool>> out;
    for (const auto& [key, m] : s.parts)
        if (const auto* a = std::get_if<part::Actor>(&key)) out.insert({a->owner, a->rendered});
    return out;
}

TEST(InterpolationCapture, KeysAreTheRenderersWalks) {
    Game g = morvek_test::posed_game();
    g.cinematic.active = true;
    // The negative number and the values 200 and 77 let the checks at the end tell copied fields
    // from ones left at a default.
    g.cinematic.sequence = -3;
    g.camera.mode = 200;
    g.tick = 77;
    const auto before = morvek_assets::codec::encode(g);
    const ip::Snapshot s = ip::Snapshot::create(g);
    EXPECT_EQ(morvek_assets::codec::encode(g), before);  // the game is left as it was

    EXPECT_EQ(entries(s.parts), entries(walks(g)));
    // Part keys and roots carry the actor's id, not its roster slot, so each live slot is resolved
    // to its id first.
    const size_t player = g.roster.get(g.roster.live[0])->id;
    const size_t second = g.roster.get(g.roster.live[1])->id;
    const size_t left_out = g.roster.get(g.roster.live[2])->id;
    // The left-out third actor is neither shown nor re-posed.
    EXPECT_EQ(actor_keys(s), (std::set<std::pair<size_t, bool>>{
                                 {player, false}, {player, true}, {second, false}, {second, true}}));
    (void)left_out;
    // The moving placement, not the parked one; door and gate leaves, not
    // the plain prop.
    std::vector<ip::Part> others;
    // The indices used below depend on parts being visited in key order, where stage objects come
    // before hinged leaves and leaves are sorted by prop. Prop 0 contributes two leaves, prop 1
    // none and prop 2 one.
    for (const auto& [key, m] : s.parts)
        if (!std::holds_alternative<part::Actor>(key)) others.push_back(key);
    ASSERT_EQ(others.size(), 4u);
    EXPECT_EQ(others[0], ip::Part{part::StageObject{1}});
    EXPECT_TRUE(std::holds_alternative<part::Hinged>(others[1]));
    EXPECT_EQ(std::get<part::Hinged>(others[1]).prop, 0u);
    EXPECT_EQ(std::get<part::Hinged>(others[2]).prop, 0u);
    EXPECT_EQ(std::get<part::Hinged>(others[3]).prop, 2u);

    // Roots are kept for every live actor, including the third one that has no parts in the
    // snapshot. That is why three roots stand against two actors in the keys.
    std::map<size_t, morvek_core::math::vector::Vector3<int32_t>> roots;
    for (const size_t slot : g.roster.live) roots[g.roster.get(slot)->id] = g.roster.get(slot)->position;
    EXPECT_EQ(entries(s.roots), entries(roots));
    EXPECT_EQ(s.roots.size(), 3u);
    EXPECT_EQ(s.tick, 77u);
    EXPECT_EQ(s.view, g.view);
    EXPECT_TRUE(s.cinematic);
    EXPECT_EQ(s.cinematic_id, -3);
    EXPECT_EQ(s.camera_mode, 200u);
    EXPECT_FALSE(s.presented);
}

TEST(InterpolationCapture, HiddenNodeLeavesOnlyTheRenderedCopy) {
    Game g = morvek_test::posed_game();
    const auto& player = g.player_actor();
    const size_t node = player.models[1];
    // Only this bit is added, so the node's other flags stay as posed. The key with rendered false
    // remains in the snapshot, and the one with rendered true is gone.
    g.scene.models[node].flags |= 1;  // hidden
    const ip::Snapshot s = ip::Snapshot::create(g);
    EXPECT_TRUE(s.parts.contains(part::Actor{player.id, node, player.drawn_mesh_kind, false}));
    EXPECT_FALSE(s.parts.contains(part::Actor{player.id, node, player.drawn_mesh_kind, true}));
}

TEST(InterpolationCapture, SkippedDrawingCapturesTheRenderedCopiesTwice) {
    Game g = morvek_test::posed_game();
    g.drawing.step = morvek_core::drawing::Step::Skipped;
    const ip::Snapshot s = ip::Snapshot::create(g);
    size_t rendered = 0;
    for (const auto& [key, m] : s.parts) {
        const auto* a = std::get_if<part::Actor>(&key);
        if (!a || !a->rendered) continue;
        ++rendered;
        // The twin key differs in the rendered flag alone: a key {7, 3, 900, true} must have {7,
        // 3, 900, false} beside it with the same matrix.
        part::Actor first = *a;
        first.rendered = false;
        // This has to stop the test on failure, because at() on the next line throws for a missing
        // key.
        ASSERT_TRUE(s.parts.contains(first));
        EXPECT_EQ(s.parts.at(first), m);
    }
    // Without a single rendered part the loop would have checked nothing and still passed.
    EXPECT_GT(rendered, 0u);
    EXPECT_EQ(entries(s.parts), entries(walks(g)));
}

TEST(InterpolationCapture, AHistoryRestoredMidRunContinuesExactly) {
    const auto made = morvek_test::MissionKit().game();
    ASSERT_TRUE(made.ok()) << made.error();
    Game g = made.value();
    ip::History whole;
    std::optional<ip::History> restored;
    for (int update = 1; update <= 60; ++update) {
        ASSERT_TRUE(g.step(0).ok());
        // The restored history is made at the end of update 30, after that update was recorded, so
        // its first tick is update 31. Ticking it for update 30 as well would repeat a tick, and a
        // repeated tick drops the previous snapshot.
        if (restored) restored->tick(g);
        whole.tick(g);
        if (update == 30) {
            const auto bytes = morvek_assets::codec::encode(whole);
            auto back = morvek_assets::codec::decode<ip::History>(bytes);
            ASSERT_TRUE(back.ok()) << back.error();
            restored = std::move(back.value());
        }
        if (update == 31) {
            // Having a previous snapshot here proves that the decoded current one was accepted as
            // the direct predecessor of update 31. The midpoint sample then has to match as well,
            // and must not be empty.
            ASSERT_TRUE(restored->previous);
            EXPECT_EQ(*restored, whole);
            const auto frame = restored->sample(g.tick, 0.5f);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame, whole.sample(g.tick, 0.5f));
            EXPECT_FALSE(frame->parts.empty());
        }
    }
    EXPECT_EQ(*restored, whole);
}

}  // namespace
