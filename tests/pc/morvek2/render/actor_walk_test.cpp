// The walk over the second game's actors: which parts and weapons each
// drawn actor hands on, with which key, matrix and style; the severed-part
// sources of the dead; and the secondary-motion inputs of bound parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/motion.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/motion.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/morvek2_world.h"

namespace actor_walk_tests {

namespace render = morvek_pc::morvek2::native::render;
namespace m2 = morvek_core::morvek2;
namespace interpolation = morvek_pc::visuals::interpolation;
using morvek_core::math::Matrix;
using morvek_test::CastModels;
using morvek_test::DrawnCast;

// One visit, copied out so that it can be checked after the walk is over. meshes and part are
// borrowed: they point at what the walk handed out, so the models and the cast must outlive the
// records. Tests compare these addresses to tell which mesh set a part came from.
struct Record {
    interpolation::Part key;
    const morvek_pc::visuals::models::Meshes* meshes = nullptr;
    const morvek_assets::model::Part* part = nullptr;
    Matrix matrix;
    uint8_t style = 0;
};

// Runs the walk and gathers its visits in the order they come. A failed walk returns only its
// error: records gathered before the failure are dropped and hand is left untouched. A null frame
// means no blended matrices.
morvek_assets::Result<std::vector<Record>> walk(const render::Models& models, const DrawnCast& cast,
                                                const interpolation::Frame* frame = nullptr,
                                                std::optional<Matrix>* hand = nullptr) {
    std::vector<Record> out;
    // The cast is const, so the walk is handed a scene of its own to work on.
    morvek_core::scene::Scene scene = cast.world.scene;
    auto result = models.visit_actors(cast.world, cast.assets, scene, frame, [&](const render::Visit& v) {
        out.push_back({v.key, &v.meshes, &v.part, v.matrix, v.style});
    });
    if (!result.ok()) return morvek_assets::fail(result.error());
    if (hand) *hand = *result;
    return out;
}

// Counts the records whose key names root as owner. std::get throws if a key holds anything but an
// Actor, so a record of another kind fails the test instead of going uncounted.
size_t owned_by(const std::vector<Record>& records, size_t root) {
    return size_t(std::count_if(records.begin(), records.end(), [&](const Record& r) {
        return std::get<interpolation::part::Actor>(r.key).owner == root;
    }));
}

// Gives the first record at the node, or null. A second record at the same node would go unnoticed
// here; the total count in the first test is what catches duplicates. The pointer is into records
// and dies when that vector is reassigned.
const Record* at_node(const std::vector<Record>& records, size_t node) {
    for (const Record& r : records)
        if (std::get<interpolation::part::Actor>(r.key).node == node) return &r;
    return nullptr;
}

// The expected matrix is worked out from a fresh copy of the scene, apart from the walk under
// test.
Matrix world_of(const DrawnCast& cast, size_t node) {
    morvek_core::scene::Scene scene = cast.world.scene;
    return scene.world(node).value();
}

// The total is 3 * 15 + 1 = 46, so the hidden actor and the stowed weapon must add nothing. The
// checks by node then show that the 46 are the right ones, at least for the guard.
TEST(Morvek2ActorWalk, EachDrawnActorHandsOnItsPartsUnderTheSnapshotsKeysAndItsHeldWeapon) {
    const DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    const auto records = walk(set.models, cast).value();
    const auto& guard = cast.world.instances[morvek_test::kCastGuard];
    // 15 parts each for the player, the guard and the corpse, one sword part.
    EXPECT_EQ(records.size(), 3 * morvek_test::kCastJoints + 1);
    EXPECT_EQ(owned_by(records, cast.world.instances[morvek_test::kCastHidden].rig.root), 0u);
    for (size_t j = 0; j < morvek_test::kCastJoints; ++j) {
        const Record* r = at_node(records, guard.rig.joints[j]);
        ASSERT_NE(r, nullptr);
        // The key is spelled out field by field here, where other tests build it with
        // render::part_key. A change to the key's make-up therefore shows in this test even if the
        // walk and part_key still agree.
        EXPECT_EQ(r->key, (interpolation::Part{interpolation::part::Actor{guard.rig.root, guard.rig.joints[j],
                                                                          morvek_test::kCastGuardKind, false}}));
        EXPECT_EQ(r->matrix, world_of(cast, guard.rig.joints[j]));
        EXPECT_EQ(r->style, render::kRampStyle);
    }
    // guard_sword is the weapon's own node, the one weapon_names is keyed by; its single part sits
    // on the node after it.
    const Record* sword = at_node(records, cast.guard_sword + 1);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->meshes, &set.models.weapons);
    EXPECT_EQ(sword->style, render::kRampStyle);
    EXPECT_EQ(sword->matrix, world_of(cast, cast.guard_sword + 1));
    EXPECT_EQ(at_node(records, cast.guard_stowed + 1), nullptr) << "slot 3 is stowed, not drawn";
}

TEST(Morvek2ActorWalk, TheWalksMessagesEndIt) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing and must reach
        // everything through their two arguments.
        void (*change)(DrawnCast&, render::Models&);
        const char* message;
    };
    const Case cases[] = {
        {"unknown definition, even far off camera",
         [](DrawnCast& c, render::Models&) {
             c.world.agents[morvek_test::kCastGuard].actor.kind = 0x55;
             // Far out of view, yet the error is still expected: the definition has to be looked
             // up before an actor can be passed over for its position.
             c.world.agents[morvek_test::kCastGuard].actor.position = {0, 0, -900000};
         },
         "Missing native actor definition"},
        {"weapon instance without a table entry",
         [](DrawnCast& c, render::Models& m) { m.weapon_names.erase(c.guard_sword); },
         "Missing native weapon instance"},
        {"definition without a rig",
         [](DrawnCast& c, render::Models&) { c.assets.rigs.erase("cast_guard"); },
         "Missing Morvek 2 model cast_guard"},
        {"weapon name without models",
         [](DrawnCast& c, render::Models&) { c.assets.weapon_models.clear(); },
         "Missing Morvek 2 model sword"},
    };
    for (const Case& c : cases) {
        DrawnCast cast = morvek_test::drawn_cast();
        CastModels set(cast);
        // The change comes after the models are built from a whole cast, so the error is the
        // walk's own and not a failure in setting up. Each case starts from a new cast, so changes
        // don't add up.
        c.change(cast, set.models);
        const auto result = walk(set.models, cast);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

// The frame overrides matrices part by part: joint 3 and the sword are in it and take the blended
// matrix, while joint 4 is not and falls back to its scene matrix.
TEST(Morvek2ActorWalk, BetweenUpdatesAPartInTheFrameIsDrawnAtItsMatrixAndOneAbsentAtTheScenes) {
    const DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    const auto& guard = cast.world.instances[morvek_test::kCastGuard];
    interpolation::Frame frame;
    const Matrix blended{morvek_core::math::kIdentityRotation, {11, 22, 33}};
    frame.parts[render::part_key(morvek_test::kCastGuardKind, guard.rig.root, guard.rig.joints[3])] = blended;
    // A held weapon's part is keyed by its holder's kind and root, not by the weapon's own node.
    // Under any other key the lookup would miss and the sword would stay at its scene matrix while
    // the guard's joints were blended.
    frame.parts[render::part_key(morvek_test::kCastGuardKind, guard.rig.root, cast.guard_sword + 1)] = blended;
    const auto records = walk(set.models, cast, &frame).value();
    EXPECT_EQ(at_node(records, guard.rig.joints[3])->matrix, blended);
    EXPECT_EQ(at_node(records, guard.rig.joints[4])->matrix, world_of(cast, guard.rig.joints[4]));
    EXPECT_EQ(at_node(records, cast.guard_sword + 1)->matrix, blended);
}

TEST(Morvek2ActorWalk, AnIdentityFromOutsideTheSecondGameKeepsTheInstanceStyle) {
    DrawnCast cast = morvek_test::drawn_cast();
    cast.world.instances[morvek_test::kCastGuard].instance_state = render::kTranslucentStyle;
    // With an identity under morvek2/ the ramp is added to the instance's style, so translucent
    // becomes translucent with ramp. The identity under stages/ below leaves the style as it is.
    cast.assets.model_sources["cast_guard"] = {"", "morvek2/actors/cast_guard/1"};
    CastModels set(cast);
    auto records = walk(set.models, cast).value();
    const size_t node = cast.world.instances[morvek_test::kCastGuard].rig.joints[0];
    EXPECT_EQ(at_node(records, node)->style, render::kTranslucentRampStyle);
    // Changed after the models were built: the walk reads model_sources from the assets it is
    // given on each call, so the same set serves both halves of the test.
    cast.assets.model_sources["cast_guard"] = {"", "stages/st01/map/0"};
    records = walk(set.models, cast).value();
    EXPECT_EQ(at_node(records, node)->style, render::kTranslucentStyle);
}

// A 15-joint override body: part j in the override order, its vertices
// all at one point in the direction j turns to, so that a part is known by
// its mean vertex; the skeleton a chain like the cast's.
morvek_pc::morvek2::native::render::custom::Player override_body() {
    render::custom::Player player;
    for (int16_t j = 0; j < int16_t(render::custom::kJoints); ++j) {
        morvek_test::meshes::Mesh corners(3);
        // Steps of 0.4 radians take the last part, 14, to 5.6, short of a full turn of about 6.28,
        // so no two of the 15 directions coincide.
        const float a = float(j) * 0.4f;
        // Rounded to whole units. The severed-part test below repeats this formula, rounding
        // included, to work out the direction it expects, so the two must change together.
        for (auto& v : corners) v.position = {std::round(100 * std::cos(a)), std::round(100 * std::sin(a)), 0};
        auto piece = morvek_test::meshes::part_mesh(corners, j, int16_t(j - 1), {0, -30, 0});
        player.appearance.parts.push_back(std::move(piece.part));
        // The identity is taken from the geometry where it now lives, in the appearance's parts,
        // because piece.part has just been moved from. The mesh must be filed under the same
        // identity that a lookup by part will use.
        player.appearance.meshes.meshes[morvek_pc::visuals::models::identity(
            player.appearance.parts.back().geometry)] = piece.mesh;
        morvek_assets::model::Part joint;
        joint.number = j;
        joint.parent = int16_t(j - 1);
        // The root sits at the origin and each later joint is offset by one part's rise from its
        // parent, j - 1; the root's parent is -1.
        joint.offset = {0, int16_t(j == 0 ? 0 : -morvek_test::kCastPartRise), 0};
        player.rig.push_back(joint);
    }
    // Worked out once, after the loop, since it needs the full list of parts.
    player.appearance.parents = morvek_pc::visuals::appearance::parents(player.appearance.parts);
    return player;
}

TEST(Morvek2ActorWalk, AnOverrideBodyDrawsThePlayerAtTheNativeJointsWithTheInstanceStyleAndGivesItsHand) {
    DrawnCast cast = morvek_test::drawn_cast();
    cast.world.instances[morvek_test::kCastPlayer].instance_state = render::kTranslucentStyle;
    CastModels set(cast);
    set.models.player = override_body();
    std::optional<Matrix> hand;
    const auto records = walk(set.models, cast, nullptr, &hand).value();
    const auto& player = cast.world.instances[morvek_test::kCastPlayer];
    size_t drawn = 0;
    std::optional<Matrix> fitted_hand;
    for (const Record& r : records) {
        // The walk also visits the other actors and the sword; the address of the mesh set picks
        // out the override body's parts.
        if (r.meshes != &set.models.player->appearance.meshes) continue;
        // The part points into the appearance's own vector, so the difference of the pointers is
        // its place in the override order. That holds only because the address check above has
        // passed.
        const size_t j = size_t(r.part - set.models.player->appearance.parts.data());
        // The hand: the fitted body's last part.
        if (j + 1 == render::custom::kJoints) fitted_hand = r.matrix;
        ASSERT_LT(j, render::custom::kJoints);
        // The override order is not the native one: to_native turns part j into the index of the
        // player's joint, and the key names that native node. Frames and snapshots thus address
        // the same part whichever body is drawn.
        const size_t node = player.rig.joints[render::custom::to_native[j]];
        EXPECT_EQ(r.key, render::part_key(morvek_test::kCastPlayerKind, player.rig.root, node));
        EXPECT_EQ(r.style, render::kTranslucentStyle) << "no ramp added";
        ++drawn;
    }
    EXPECT_EQ(drawn, render::custom::kJoints);
    // Equal to the count above, so none of the player's native parts are drawn beside the override
    // body.
    EXPECT_EQ(owned_by(records, player.rig.root), render::custom::kJoints);
    ASSERT_TRUE(hand.has_value());
    ASSERT_TRUE(fitted_hand.has_value());
    // Only the position is compared; the rotation of the hand is not pinned down here.
    EXPECT_EQ(hand->translation, fitted_hand->translation);
}

// to_native reaches joint indices up to 14, so a player with 14 joints must be refused with an
// error before any joint is looked up through it.
TEST(Morvek2ActorWalk, AnOverrideBodyNeedsFifteenJoints) {
    DrawnCast cast = morvek_test::drawn_cast();
    cast.world.instances[morvek_test::kCastPlayer].rig.joints.resize(14);
    CastModels set(cast);
    set.models.player = override_body();
    const auto result = walk(set.models, cast);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Invalid Morvek 2 actor instance");
}

// ---- Secondary-motion inputs ------------------------------------------------

morvek_pc::visuals::motion::BoundRule hair_rule() {
    morvek_pc::visuals::motion::BoundRule rule;
    // The kind decides which switch in the settings governs the rule; hair_on below turns on the
    // one for Hair.
    rule.rule.kind = morvek_pc::visuals::motion::Kind::Hair;
    rule.rule.axis = {0, 1, 0};
    rule.rule.end = 10;
    rule.rule.limit = 5;
    return rule;
}

// A session and the models that go with it. The set is held by pointer because it can be built
// only once the session exists.
struct MotionSession {
    morvek_pc::morvek2::native::Session session;
    std::unique_ptr<CastModels> set;

    MotionSession() {
        DrawnCast cast = morvek_test::drawn_cast();
        session = morvek_pc::morvek2::native::Session::from_parts(
            cast.world, cast.assets, std::make_shared<const morvek_pc::morvek2::native::Bank>());
        // The models are built from the session's own assets, not the cast's, so that part
        // identities taken from session.assets in the tests match those the models use.
        cast.assets = session.assets;
        set = std::make_unique<CastModels>(cast);
    }
};

// Sets the hair switch alone and leaves the rest at their defaults. The tests rely on those
// defaults having a strength above zero and no other switch on.
morvek_pc::settings::motion::Motion hair_on() {
    morvek_pc::settings::motion::Motion m;
    m.hair = true;
    return m;
}

TEST(Morvek2MotionInputs, NothingMovesWhileMotionIsOffOrNothingIsBound) {
    MotionSession s;
    auto& guard = s.set->models.actors.at("cast_guard");
    const auto& part = s.session.assets.rigs.at("cast_guard")->parts[3];
    EXPECT_TRUE(s.set->models.motion_inputs(s.session, hair_on()).value().empty()) << "nothing bound";
    guard.bound_rules[morvek_pc::visuals::models::identity(part.geometry)] = {hair_rule()};
    // The control for the checks that follow: the same binding gives one input here, so the empty
    // results below come from the settings and not from a binding that was never found.
    EXPECT_EQ(s.set->models.motion_inputs(s.session, hair_on()).value().size(), 1u);
    auto off = hair_on();
    off.strength = 0;
    EXPECT_TRUE(s.set->models.motion_inputs(s.session, off).value().empty()) << "strength 0";
    off = hair_on();
    off.hair = false;
    EXPECT_TRUE(s.set->models.motion_inputs(s.session, off).value().empty()) << "every switch off";
}

// Six rules are bound to one part and four inputs come back, all with the same part key and told
// apart by slots 0 to 3. Rules past the fourth are dropped without an error.
TEST(Morvek2MotionInputs, ABoundPartGivesItsFirstFourRulesAtTheLatestUpdatesMatrix) {
    MotionSession s;
    auto& guard = s.set->models.actors.at("cast_guard");
    const auto& part = s.session.assets.rigs.at("cast_guard")->parts[3];
    guard.bound_rules[morvek_pc::visuals::models::identity(part.geometry)] =
        std::vector<morvek_pc::visuals::motion::BoundRule>(6, hair_rule());
    const auto inputs = s.set->models.motion_inputs(s.session, hair_on()).value();
    ASSERT_EQ(inputs.size(), 4u);
    const auto& instance = s.session.world.instances[morvek_test::kCastGuard];
    morvek_core::scene::Scene scene = s.session.world.scene;
    const Matrix m = scene.world(instance.rig.joints[3]).value();
    for (size_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(inputs[slot].part, render::part_key(morvek_test::kCastGuardKind, instance.rig.root,
                                                      instance.rig.joints[3]));
        EXPECT_EQ(inputs[slot].slot, slot);
        // The rule sets no anchor of its own, so the anchor expected is the joint's world
        // position.
        EXPECT_FLOAT_EQ(inputs[slot].anchor[0], float(m.translation.x));
        EXPECT_FLOAT_EQ(inputs[slot].anchor[1], float(m.translation.y));
    }
}

TEST(Morvek2MotionInputs, BindingsOnlyOnTheOverrideBodyMoveThePlayersOverrideParts) {
    MotionSession s;
    s.set->models.player = override_body();
    auto& body = s.set->models.player->appearance;
    // The native player's meshes get no rules, so each input has to come from the override body.
    // One rule on each of the 15 parts gives 15 inputs, in the override order.
    for (const auto& part : body.parts)
        body.meshes.bound_rules[morvek_pc::visuals::models::identity(part.geometry)] = {hair_rule()};
    const auto inputs = s.set->models.motion_inputs(s.session, hair_on()).value();
    ASSERT_EQ(inputs.size(), render::custom::kJoints);
    const auto& player = s.session.world.instances[morvek_test::kCastPlayer];
    for (size_t j = 0; j < inputs.size(); ++j)
        EXPECT_EQ(inputs[j].part, render::part_key(morvek_test::kCastPlayerKind, player.rig.root,
                                                   player.rig.joints[render::custom::to_native[j]]));
}

// ---- Severed parts ---------------------------------------------------------

morvek_pc::morvek2::native::Session session_of(const DrawnCast& cast) {
    return morvek_pc::morvek2::native::Session::from_parts(cast.world, cast.assets,
                                                           std::make_shared<const morvek_pc::morvek2::native::Bank>());
}

// The rig `name` with every vertex of part `part` moved to `at`, and
// `extra` more parts after the last.
void reshape(DrawnCast& cast, const std::string& name, size_t part, morvek_assets::model::Short3 at,
             size_t extra = 0) {
    // The frozen rig can't be edited in place, so a copy is changed and put back under the same
    // name. This must happen before the session is made from the cast.
    morvek_assets::morvek2::characters::Rig rig = *cast.assets.rigs.at(name);
    // With all vertices at one point, the part's mean vertex is that point exactly.
    for (auto& g : rig.parts[part].geometry)
        for (auto& v : g.vertices) v = at;
    for (size_t i = 0; i < extra; ++i) {
        rig.parts.push_back(rig.parts.back());
        // The copy would otherwise keep the number of the part it was made from. With 15 parts and
        // one extra, the new part gets number 15, its own index.
        rig.parts.back().number = int16_t(rig.parts.size() - 1);
    }
    cast.assets.rigs[name] = morvek_assets::Frozen<morvek_assets::morvek2::characters::Rig>(std::move(rig));
}

// A source takes both a dead actor and a cut part: health 1 or an empty death part each bring the
// count to 0. Being hidden from drawing makes no difference.
TEST(Morvek2SeveredSources, OnlyTheDeadWithACutPartGiveASourceDrawnOrNot) {
    struct Case {
        const char* name;
        void (*change)(DrawnCast&);
        size_t sources;
    };
    const Case cases[] = {
        {"the corpse", [](DrawnCast&) {}, 1},
        {"hidden from drawing", [](DrawnCast& c) { c.world.agents[morvek_test::kCastCorpse].actor.flags |= 0x08; }, 1},
        {"alive with a cut part", [](DrawnCast& c) { c.world.agents[morvek_test::kCastCorpse].actor.health = 1; }, 0},
        {"dead and whole", [](DrawnCast& c) { c.world.agents[morvek_test::kCastCorpse].actor.death->part.reset(); },
         0},
    };
    for (const Case& c : cases) {
        DrawnCast cast = morvek_test::drawn_cast();
        c.change(cast);
        const auto session = session_of(cast);
        // Default models are enough: without an override body, the cut part's shape comes from the
        // rigs in the session's assets.
        const render::Models models;
        EXPECT_EQ(models.severed_sources(session).value().size(), c.sources) << c.name;
    }
}

TEST(Morvek2SeveredSources, ASourceNamesItsPartAndActorAndFacesItsMeanVertex) {
    struct Case {
        morvek_assets::model::Short3 at;
        std::array<float, 3> direction;
    };
    // The mean vertex (30, 40, 0) has length 50, which gives (0.6, 0.8, 0). A mean at the origin
    // has no direction to normalise, so the fixed (0, -1, 0) is expected instead.
    for (const Case c : {Case{{30, 40, 0}, {0.6f, 0.8f, 0.0f}}, Case{{0, 0, 0}, {0.0f, -1.0f, 0.0f}}}) {
        DrawnCast cast = morvek_test::drawn_cast();
        reshape(cast, "cast_corpse", morvek_test::kCastCutJoint, c.at);
        const auto session = session_of(cast);
        const render::Models models;
        const auto sources = models.severed_sources(session).value();
        ASSERT_EQ(sources.size(), 1u);
        const auto& corpse = cast.world.instances[morvek_test::kCastCorpse];
        EXPECT_EQ(sources[0].part, render::part_key(morvek_test::kCastCorpseKind, corpse.rig.root,
                                                    corpse.rig.joints[morvek_test::kCastCutJoint]));
        EXPECT_EQ(sources[0].actor, corpse.rig.root);
        EXPECT_FALSE(sources[0].stump.has_value()) << "a cut part flies loose, carried by nothing";
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(sources[0].direction[i], c.direction[i], 1e-6f);
    }
}

TEST(Morvek2SeveredSources, ThePlayersOverrideBodyLendsTheCutPart) {
    struct Case {
        uint64_t joint;
        std::optional<size_t> part;  // none: the message
    };
    // The first number is the native joint that was cut, the second the override part that stands
    // for it: joint 5 takes part 13 and joint 11 the last part, 14. Joint 15 exists on the
    // reshaped player but has no override part, hence the message.
    for (const Case c : {Case{5, 13}, Case{11, 14}, Case{2, 2}, Case{15, std::nullopt}}) {
        DrawnCast cast = morvek_test::drawn_cast();
        // A player rig of 16 parts, so that joint 15 is the player's.
        reshape(cast, "cast_player", 0, {0, 0, 0}, 1);
        auto& instance = cast.world.instances[morvek_test::kCastPlayer];
        // The extra rig part needs a joint to match, hung in the scene below the last one;
        // otherwise index 15 would lie past the end of the joints.
        instance.rig.joints.push_back(cast.world.scene.add(instance.rig.joints.back(), Matrix{}));
        auto& player = cast.world.agents[morvek_test::kCastPlayer].actor;
        // Zero health, a death record and a part in it are all needed before the player counts as
        // a source.
        player.health = 0;
        player.death.emplace();
        player.death->part.emplace();
        player.death->part->index = c.joint;
        const auto session = session_of(cast);
        render::Models models;
        models.player = override_body();
        const auto result = models.severed_sources(session);
        if (!c.part) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), "Unknown severed native bone");
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        // Sources come in the order of the actors, which is why the checks below read index 0 for
        // the player.
        ASSERT_EQ(result->size(), 2u) << "the player, then the corpse";
        // For joint 5 the part is 13 and the angle 5.2, so the rounded vertex is (47, -88), its
        // length about 99.8 and the direction about (0.471, -0.882). The native rig's shape would
        // give another direction.
        const float a = float(*c.part) * 0.4f;
        const float x = std::round(100 * std::cos(a)), y = std::round(100 * std::sin(a));
        const float length = std::sqrt(x * x + y * y);
        EXPECT_NEAR((*result)[0].direction[0], x / length, 1e-6f) << c.joint;
        EXPECT_NEAR((*result)[0].direction[1], y / length, 1e-6f) << c.joint;
        // The override body lends only its shape; the key still names the native joint that was
        // cut.
        EXPECT_EQ((*result)[0].part, render::part_key(morvek_test::kCastPlayerKind, instance.rig.root,
                                                      instance.rig.joints[c.joint]));
    }
}

// One actor of unknown kind fails the whole call, with a message different from the walk's for the
// same kind, and no list of the other sources is returned.
TEST(Morvek2SeveredSources, AnUnknownDefinitionEndsTheCall) {
    DrawnCast cast = morvek_test::drawn_cast();
    cast.world.agents[morvek_test::kCastCorpse].actor.kind = 0x55;
    const auto session = session_of(cast);
    const render::Models models;
    const auto result = models.severed_sources(session);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Missing severed body");
}

}  // namespace actor_walk_tests
