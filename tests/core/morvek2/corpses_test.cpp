/*
 * Checks how a lying body gets noticed: the search judges one candidate witness per call and
 * answers its index or nothing. Scene keeps the actors, the limits and the search itself, so a
 * test changes a few fields and then calls observe(), which packs them into the arguments. The
 * search carries its observer index from call to call; a call moves the index on, wrapping at the
 * count, before it judges the actor there. The first test tries one witness against many refusals,
 * the second follows the index over five calls, and the last passes counts that do not fit the
 * list.
 */
#include "core/morvek2/ai/corpses.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::corpses {
namespace {

using morvek_test::camera_ground;
using morvek_test::CameraGround;
using morvek_test::control_actor;

constexpr int16_t kHostile = 0x20;
// Half a turn from yaw 0, which looks along -z; a witness standing at negative z needs it to have
// the body ahead.
constexpr uint16_t kFacingPlusZ = 2048;
constexpr int32_t kLength3000 = 2996;  // the synthetic table's length of (0, 0, 3000)

// A body lying at the origin (actor 0, deciding) and one guard 3000 behind
// it along -z, facing it; the player is actor `count` (never in the list
// unless added).
struct Scene {
    CameraGround ground = CameraGround::Open;
    std::vector<runtime::Agent> agents;
    // Its observer index must survive between calls, so the search belongs to the scene and not to
    // observe().
    CorpseSearch search;
    uint8_t difficulty = 1;
    int32_t range = 8000;
    std::optional<size_t> skip;
    std::optional<Vector3<int32_t>> model;
    terrain::Cursor cursor;

    Scene() {
        actor::Actor body = control_actor(kHostile, {0, 0, 0});
        body.state = actor::State::Dead;
        body.health = 0;
        // A body with loops 0 counts as still moving and is passed over, so this one gets the
        // value of a body at rest.
        body.motion.loops = -32768;
        agents.push_back(runtime::Agent::create(std::move(body), 0, 0, {}));
        add_witness({0, 0, -3000});
    }

    // Refers into `agents`: the reference may dangle once add_witness() makes the vector grow, so
    // fetch it again afterwards.
    actor::Actor& body() { return agents[0].actor; }
    actor::Actor& witness(size_t i = 1) { return agents[i].actor; }
    void add_witness(const Vector3<int32_t>& at) {
        actor::Actor w = control_actor(kHostile, at);
        w.rotation.y = kFacingPlusZ;
        agents.push_back(runtime::Agent::create(std::move(w), 0, 0, {}));
    }

    // `count` may differ from the size of the list, which lets a test lead the search to an index
    // with no actor behind it.
    Result<std::optional<size_t>> observe(size_t body_index = 0, std::optional<size_t> count = std::nullopt) {
        const auto grid = camera_ground(ground);
        std::span<runtime::Agent> all(agents);
        // The deciding body is held apart: the others are the spans before and after it, and its
        // own actor goes in as `self`.
        runtime::Others others(all.first(body_index), all.subspan(body_index + 1));
        const Actors actors{.others = others, .self = agents[body_index].actor, .self_index = body_index};
        Context context{.collision = grid,
                        .cursor = cursor,
                        .math = morvek_test::synthetic_math(),
                        .skip = skip,
                        .difficulty = difficulty,
                        .range = range,
                        .model = model};
        return search.observe(body_index, count.value_or(agents.size()), actors, context);
    }
};

TEST(CorpseSearchObserve, OneWitnessDecidesByItsChecks) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> set;
        std::optional<size_t> witness;
        uint64_t observer_after;
    };
    // An observer of 0 afterwards means that a check on the body ended the call before the index
    // moved; 1 means that the witness was judged. The last row differs: it starts at 1, and with
    // two actors the step wraps to 0, the body's own index.
    const std::vector<Case> cases = {
        {"in plain view", [](Scene&) {}, 1, 1},
        {"body still moving", [](Scene& s) { s.body().motion.loops = 0; }, std::nullopt, 0},
        {"body already reported", [](Scene& s) { s.body().flags = 0x80; }, std::nullopt, 0},
        {"body of an allied kind", [](Scene& s) { s.body().kind = 108; }, std::nullopt, 0},
        {"bearing 699", [](Scene& s) { s.witness().rotation.y = kFacingPlusZ + 699; }, 1, 1},
        {"bearing -699", [](Scene& s) { s.witness().rotation.y = kFacingPlusZ - 699; }, 1, 1},
        {"bearing 700", [](Scene& s) { s.witness().rotation.y = kFacingPlusZ + 700; }, std::nullopt, 1},
        {"exactly at the range", [](Scene& s) { s.range = kLength3000; }, 1, 1},
        {"one beyond the range", [](Scene& s) { s.range = kLength3000 - 1; }, std::nullopt, 1},
        {"1800 below at 3000", [](Scene& s) { s.witness().position = {0, -1800, -2400}; }, std::nullopt, 1},
        {"1700 below at 2941", [](Scene& s) { s.witness().position = {0, -1700, -2400}; }, 1, 1},
        {"farther than 32766 on x", [](Scene& s) { s.witness().position = {-32767, 0, -3000}; s.range = 2147483647; },
         std::nullopt, 1},
        {"a wall between", [](Scene& s) { s.ground = CameraGround::MissingEast; s.body().position.x = 1000; },
         std::nullopt, 1},
        {"strict, both rays clear", [](Scene& s) { s.model = Vector3<int32_t>{0, -300, 0}; }, 1, 1},
        {"strict, the head ray blocked",
         [](Scene& s) {
             // The model point lies over the missing ground at x 1000 while the body stays at the
             // origin, so the plain ray is clear and the added one is not.
             s.ground = CameraGround::MissingEast;
             s.model = Vector3<int32_t>{1000, -300, 0};
         },
         std::nullopt, 1},
        {"difficulty 3", [](Scene& s) { s.difficulty = 3; }, std::nullopt, 1},
        {"asleep", [](Scene& s) { s.witness().motion.action = 1804; }, std::nullopt, 1},
        {"hurt", [](Scene& s) { s.witness().state = actor::State::Hurt; }, std::nullopt, 1},
        {"dead", [](Scene& s) { s.witness().state = actor::State::Dead; }, std::nullopt, 1},
        {"allied group 1", [](Scene& s) { s.witness().kind = 0x10; }, std::nullopt, 1},
        {"allied kind 106", [](Scene& s) { s.witness().kind = 106; }, std::nullopt, 1},
        {"suspicious", [](Scene& s) { s.witness().flags = 0x1; }, std::nullopt, 1},
        {"fighting", [](Scene& s) { s.witness().flags = 0x2; }, std::nullopt, 1},
        {"not a target", [](Scene& s) { s.witness().flags = 0x8; }, std::nullopt, 1},
        {"the player", [](Scene& s) { s.skip = 1; }, std::nullopt, 1},
        {"the body itself", [](Scene& s) { s.search.observer = 1; }, std::nullopt, 0},
    };
    // The range rows sit exactly on this length and one below it, so they would prove nothing if
    // the table gave another value.
    ASSERT_EQ(morvek_test::synthetic_math().length({0, 0, 3000}), kLength3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.set(scene);
        const auto seen = scene.observe();
        ASSERT_TRUE(seen.ok()) << seen.error();
        EXPECT_EQ(seen.value(), c.witness);
        EXPECT_EQ(scene.search.observer, c.observer_after);
    }
}

TEST(CorpseSearchObserve, VisitsEachActorInTurnOverFrames) {
    Scene scene;
    scene.add_witness({0, 0, -2000});
    scene.add_witness({500, 0, -2500});
    scene.witness(2).rotation.y = 0;  // looking away
    std::vector<std::optional<size_t>> seen;
    std::vector<uint64_t> observers;
    // With four actors the index goes 1, 2, 3, wraps to the body at 0, which yields nothing, and
    // reaches 1 again.
    for (int frame = 0; frame < 5; ++frame) {
        seen.push_back(scene.observe().value());
        observers.push_back(scene.search.observer);
    }
    EXPECT_EQ(seen, (std::vector<std::optional<size_t>>{1, std::nullopt, 3, std::nullopt, 1}));
    EXPECT_EQ(observers, (std::vector<uint64_t>{1, 2, 3, 0, 1}));
}

TEST(CorpseSearchObserve, IndicesOutsideTheListAreErrors) {
    Scene scene;
    // With a count of 0 even the body's index 0 lies outside the list.
    EXPECT_EQ(scene.observe(0, 0).error(), "Missing Morvek 2 corpse");
    Scene wide;
    wide.search.observer = 1;
    // The index steps from 1 to 2, which is under the count of 3 but past the two actors. The step
    // is kept although the call fails.
    EXPECT_EQ(wide.observe(0, 3).error(), "Missing Morvek 2 corpse observer");
    EXPECT_EQ(wide.search.observer, 2u);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::corpses
