/*
 * Checks the queries that turn game state into input for blood: whether an effect yields a sample,
 * whether a corpse lies at rest, and which matrices the wanted actor parts, placed objects and
 * door leaves have. The tests build a posed game or a full actor, disturb a few values and compare
 * the answer. An interpolation frame can take precedence over the game: its presented actor
 * decides rest for the body it matches, and its part matrices replace computed ones. The wanted
 * set limits what transforms() returns, and an empty set skips the table checks too.
 */
#include "pc/visuals/blood/body.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/game/game.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace blood_body_test {
namespace {

namespace effects = morvek_core::effects;
namespace body = morvek_pc::visuals::blood::body;
namespace part = morvek_pc::visuals::interpolation::part;
namespace kind = morvek_assets::misc::kind;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_pc::visuals::interpolation::Frame;
using morvek_pc::visuals::interpolation::Part;

// sample() takes a pointer to an optional effect or to a plain one, so the null pointers need
// casts to select an overload. Null, empty and other effect types give no sample. Bleed is refused
// even with the flag set, because it is a different type from Blood.
TEST(BloodSample, OnlyABloodEffectIsSampled) {
    effects::blood::Blood blood;
    blood.position = {10, -20, 30};
    blood.state = 2;
    blood.timer = -7;
    blood.scale = 0x12345;
    blood.rotation = -9;
    blood.image = 3;
    const std::optional<effects::Effect> empty, flash = effects::Effect{effects::impact::Flash{}},
                                                bleed = effects::Effect{effects::blood::Bleed{}},
                                                spurt = effects::Effect{blood};
    EXPECT_FALSE(body::sample(static_cast<const std::optional<effects::Effect>*>(nullptr), false));
    EXPECT_FALSE(body::sample(static_cast<const effects::Effect*>(nullptr), false));
    EXPECT_FALSE(body::sample(&empty, false));
    EXPECT_FALSE(body::sample(&flash, false));
    EXPECT_FALSE(body::sample(&bleed, true));
    const auto s = body::sample(&spurt, true);
    ASSERT_TRUE(s);
    // The flag passed to sample() comes back between timer and scale. The negative timer and
    // rotation keep their sign, and the integer position becomes floats.
    EXPECT_EQ(*s, (body::Sample{{10.0f, -20.0f, 30.0f}, 2, -7, true, 0x12345, -9, 3}));
    EXPECT_EQ(body::translation(Matrix{{}, {10, -20, 30}}), (std::array<float, 3>{10.0f, -20.0f, 30.0f}));
}

TEST(BloodCorpseReady, TheSixTestsAndTheReplayedActor) {
    // A body that passes all six tests. Its x and z velocities are 5 because the test for falling
    // looks at the vertical component alone.
    const auto rested = [] {
        auto a = morvek_test::full_actor();
        a.models = {11, 12, 13, 14};
        a.health = 0;
        a.status = morvek_core::actor::state::State::Dead;
        a.motion.loops = -1;
        a.velocity = {5, 0, 5};
        a.motion.action = 0x1107;
        a.map.attributes = 0;
        return a;
    };
    // The test keeps its own pointer to the presentation, so setting resting later is seen through
    // the frame. Coordinate 12 equals models[1] of the rested actor, which is what ties the
    // presentation to that body.
    auto shown = std::make_shared<morvek_pc::visuals::death::blood::Presented>();
    shown->coordinate = 12;
    Frame replay;
    replay.presented = morvek_pc::visuals::death::blood::SharedPresented(shown);

    struct Case {
        const char* name;
        std::function<void(morvek_core::actor::Actor&)> change;
        bool ready;
    };
    // Rows change at most one field, so a wrong answer points at one condition. The ground test is
    // a mask: 0x4 or 0x8 blocks, while 0x3 | 0x10 = 0x13 contains neither bit and passes.
    const std::vector<Case> cases = {
        {"rested", [](auto&) {}, true},
        {"alive", [](auto& a) { a.health = 1; }, false},
        {"not dead", [](auto& a) { a.status = morvek_core::actor::state::State::Damaged; }, false},
        {"still looping", [](auto& a) { a.motion.loops = 0; }, false},
        {"falling", [](auto& a) { a.velocity[1] = 3; }, false},
        {"ground 0x4", [](auto& a) { a.map.attributes = 0x4; }, false},
        {"ground 0x8", [](auto& a) { a.map.attributes = 0x8; }, false},
        {"other ground bits", [](auto& a) { a.map.attributes = 0x3 | 0x10; }, true},
        {"action 0x1108", [](auto& a) { a.motion.action = 0x1108; }, false},
    };
    for (const Case& c : cases) {
        auto a = rested();
        c.change(a);
        EXPECT_EQ(body::corpse_ready(a, nullptr), c.ready) << c.name;
        // A frame that carries no presentation has to answer exactly like a null frame.
        Frame plain;
        EXPECT_EQ(body::corpse_ready(a, &plain), c.ready) << c.name;
    }

    // The replayed actor: the presentation's flag alone, with death.
    auto a = rested();
    // Looping and falling both fail the ordinary tests, so the true result below can come only
    // from the resting flag. Health 1 then turns it false again, since death is still required.
    a.motion.loops = 0;
    a.velocity[1] = 40;
    EXPECT_FALSE(body::corpse_ready(a, &replay));
    shown->resting = true;
    EXPECT_TRUE(body::corpse_ready(a, &replay));
    a.health = 1;
    EXPECT_FALSE(body::corpse_ready(a, &replay));
    // Another body under the same frame follows the six tests.
    auto other = rested();
    // Index 1 holds 99 instead of 12, so the resting flag does not apply to this body, and its
    // looping motion fails the ordinary test.
    other.models = {11, 99};
    other.motion.loops = 0;
    EXPECT_FALSE(body::corpse_ready(other, &replay));
    other.models = {12};  // one part: the first coordinate is not compared
    EXPECT_FALSE(body::corpse_ready(other, &replay));
}

Matrix place(const morvek_core::math::Math& math, int16_t yaw, morvek_core::math::Vector3<int32_t> at) {
    return Matrix{math.rotate_yxz({0, yaw, 0}), at};
}

// Reports a failed lookup with its message and then returns an empty map. EXPECT is used because
// the ASSERT macros cannot return from a function that has a result.
body::Transforms transforms(const Game& g, const std::set<Part>& wanted, const Frame* frame = nullptr,
                            bool presented = false) {
    auto out = body::transforms(g, nullptr, frame, presented, wanted);
    EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error());
    return out.ok() ? *out : body::Transforms{};
}

TEST(BloodTransforms, AnEmptySetVisitsNothing) {
    const Game g = morvek_test::posed_game();
    // Live actors must exist, or the empty result would prove nothing about the empty set.
    ASSERT_FALSE(g.roster.live.empty());
    EXPECT_TRUE(transforms(g, {}).empty());
}

TEST(BloodTransforms, ActorPartsUnderTheirUnposedKey) {
    const Game g = morvek_test::posed_game();
    for (const bool presented : {false, true}) {
        std::vector<std::pair<Part, Matrix>> seen;
        morvek_pc::visuals::appearance::visit_parts(
            g, presented, nullptr, nullptr,
            [&](const Part& key, auto, const Matrix& m) { seen.emplace_back(key, m); });
        ASSERT_GE(seen.size(), 2u);
        // visit_parts() hands out keys whose rendered flag follows presented. The request and the
        // result use the normalised key instead, while the matrix must equal the visited one.
        // Actor 99999 matches nothing and is left out without an error.
        const Part asked = body::normalised(seen[1].first);
        ASSERT_EQ(std::get<part::Actor>(seen[1].first).rendered, presented);
        const auto out = transforms(g, {asked, Part{part::Actor{99999, 1, 0, false}}}, nullptr, presented);
        ASSERT_EQ(out.size(), 1u) << presented;
        EXPECT_EQ(out.begin()->first, asked);
        EXPECT_EQ(out.begin()->second, seen[1].second);
    }
}

TEST(BloodTransforms, PlacedObjectsAndLeaves) {
    Game g = morvek_test::posed_game();
    const auto& math = g.math;
    g.assets.misc.edit().hinged[0].value = 100;
    auto& door = g.misc.objects[0];
    const Matrix base = place(math, 512, {2000, -100, -3000});
    const std::set<Part> wanted = {part::StageObject{1}, part::StageObject{2}, part::Hinged{0, 0, 0},
                                   part::Hinged{0, 1, 1}, part::Hinged{2, 0, 2}};
    // The hinge offset depends on how far the door is open, not on the direction: 100 when closed,
    // 90 at 1024 and at -1024. The two leaves mirror each other, with opposite turns and opposite
    // offsets.
    for (const auto& [opening, offset] : std::vector<std::pair<int16_t, int32_t>>{{0, 100}, {1024, 90}, {-1024, 90}}) {
        door.angle = opening;
        const auto out = transforms(g, wanted);
        // Object 2 is parked at Y 1,000,000.
        ASSERT_EQ(out.size(), 4u) << opening;
        EXPECT_EQ(out.at(part::StageObject{1}), place(math, 256, {10001, -1, 1}));
        EXPECT_EQ(out.at(part::Hinged{0, 0, 0}),
                  Matrix::compose(base, Matrix{math.rotate_yxz({0, opening, 0}), {-offset, 0, 0}}));
        EXPECT_EQ(out.at(part::Hinged{0, 1, 1}),
                  Matrix::compose(base, Matrix{math.rotate_yxz({0, int16_t(-opening), 0}), {offset, 0, 0}}));
        // The gate keeps its width and turns about Z.
        EXPECT_EQ(out.at(part::Hinged{2, 0, 2}), Matrix::compose(place(math, -256, {4000, 0, -5000}),
                                                                 Matrix{math.rotate_yxz({0, 0, 512}), {-500, 0, 0}}));
    }

    // Only wanted keys; the frame's matrix wins for objects and leaves.
    Frame frame;
    // A matrix unlike any placement above, so equality shows that it was taken from the frame. The
    // frame also holds one for object 2, yet being parked still excludes that object.
    const Matrix drawn{math.rotate_yxz({7, 8, 9}), {1, 2, 3}};
    frame.parts[part::StageObject{1}] = drawn;
    frame.parts[part::Hinged{0, 1, 1}] = drawn;
    frame.parts[part::StageObject{2}] = drawn;  // still parked
    const auto out = transforms(g, {part::StageObject{1}, part::StageObject{2}, part::Hinged{0, 1, 1}}, &frame);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.at(part::StageObject{1}), drawn);
    EXPECT_EQ(out.at(part::Hinged{0, 1, 1}), drawn);
}

TEST(BloodTransforms, TablesThatDisagreeWithTheGameAreMessages) {
    struct Case {
        std::function<void(Game&)> change;
        std::string message;
    };
    // Only object 1 is requested below, yet broken door definitions and models are reported as
    // well: with a non-empty set the tables are checked beyond the wanted keys.
    const std::vector<Case> cases = {
        {[](Game& g) { g.assets.trial_setup->marked = {1, 40}; }, "Missing placed object 40"},
        {[](Game& g) { g.assets.placements.edit()[1].part = 77; }, "Missing model 77"},
        {[](Game& g) { std::get<kind::HingedAlternate>(g.misc.objects[2].kind).index = 9; },
         "Missing door definition 9"},
        {[](Game& g) { g.assets.misc.edit().hinged[0].models[1] = 50; }, "Missing door model 50"},
    };
    for (const Case& c : cases) {
        // A new game for each row keeps one broken table from hiding the next message.
        Game g = morvek_test::posed_game();
        c.change(g);
        const auto out = body::transforms(g, nullptr, nullptr, false, {part::StageObject{1}});
        ASSERT_FALSE(out.ok()) << c.message;
        EXPECT_EQ(out.error(), c.message);
        // An empty wanted set reads nothing.
        EXPECT_TRUE(body::transforms(g, nullptr, nullptr, false, {}).ok());
    }
}

}  // namespace
}  // namespace blood_body_test
