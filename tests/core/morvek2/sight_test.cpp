/*
 * Puts a guard and a target into a small scene and checks what sight decides, why, and what it
 * writes back. Scene holds the inputs; run turns them into a Context for Sight::observe, which
 * gives reason, visibility and ray, or Sight::check, which gives the visibility alone. The checks
 * run in a fixed order and the first that fails names the reason, so a case must pass the earlier
 * ones to reach its own. Along the way the measure goes into sight and the notice distances into
 * ranges. Heights are negative upward, and a full turn is 4096.
 */
#include "core/morvek2/ai/sight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/collision.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::sight {
namespace {

using morvek_test::camera_ground;
using morvek_test::CameraGround;

// A guard at the origin looking along +z (facing 2048 turns the bearing 0 to
// angle 0), a standing target 3000 ahead, every check passed.
struct Scene {
    CameraGround ground = CameraGround::Open;
    Observer observer{.position = {0, 0, 0}, .facing = 2048, .eye_height = 800, .state = actor::State::Normal, .notice = 8000};
    std::optional<Target> target = Target{.position = {0, 0, 3000}, .height = 900, .state = actor::State::Normal};
    bool in_cover = false;
    int cover_asks = 0;
    std::function<bool(const Vector3<int32_t>&)> cover;  // replaces the stub when set
    uint32_t frame = 0;
    uint16_t script_state = 0;
    uint16_t percent = 100;
    bool never_noticed = false;
    // The notice of 1 is a marker: observe replaces it from Observer::notice once it gets that
    // far, and a 1 left over proves that it stopped earlier.
    Ranges ranges{.standing = {.notice = 1, .recognize = 4000, .forget = 10000},
                  .crouched = {.notice = 1, .recognize = 2000, .forget = 6000}};
    // Likewise a marker, so a test can tell an untouched destination from one set to the target's
    // position.
    Sight sight{.destination = {7, 7, 7}};
    terrain::Cursor cursor;
    MeasureMemo* measures = nullptr;

    template <class F>
    auto run(F f) {
        const auto grid = camera_ground(ground);
        // The stub counts each question in cover_asks before it answers in_cover; a cover set by
        // the test bypasses the counter. The reference actor stands 1000 behind the origin and
        // faces the same way as the default guard, so a guard at the origin is straight ahead of
        // it.
        Context context{.collision = grid,
                        .math = morvek_test::synthetic_math(),
                        .cover = cover ? cover : [this](const Vector3<int32_t>&) { return ++cover_asks, in_cover; },
                        .frame = frame,
                        .reference = {0, 0, -1000},
                        .reference_facing = 2048,
                        .script_state = script_state,
                        .percent = percent,
                        .never_noticed = never_noticed,
                        .measures = measures};
        cursor.current = terrain::Surface{};
        return f(context);
    }

    Result<Observation> observe() {
        return run([&](Context& context) { return sight.observe(target, observer, context, ranges, cursor); });
    }
    Result<Visibility> verdict() {
        return run([&](Context& context) { return sight.check(target, observer, context, ranges, cursor); });
    }
};

// Dereferences the optional without a test, so a setup may call it only while the scene still has
// a target.
Target& target(Scene& s) { return *s.target; }
// The table length of a target `z` straight ahead.
int32_t measured(int32_t z) { return morvek_test::synthetic_math().length({0, 0, z}); }

// The table pins both the order of the checks and their edges. Some cases fail two checks at once
// and expect the earlier one: forget before angle, angle before submerged. A limit itself counts
// as outside: a target exactly at the forget distance is hidden while a limit one unit larger lets
// it through, and an angle of 700 is outside while 699 is inside.
TEST(SightObserve, EachCheckInOrder) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> setup;
        std::string reason;
        // Unchanged marks calls that end without a judgement. For an ordinary observer a clear ray
        // gives Recognized within the recognize distance and Suspicious beyond it, so a crouched
        // target at 3000, past its 2000, is only suspicious.
        Visibility visibility;
    };
    // Percentages stop at 400: recognize becomes 4000 * 4 = 16000, so 17000 is only suspicious,
    // whereas 500 percent would give 20000 and recognize it. A target at x 32767 would lie within
    // the scaled forget distance of 40000, so its hidden verdict shows that the length saturates.
    // Crouched, the notice distance is 8000 * 7 / 10 = 5600, between 5500 and 5700; cover halves
    // it to 2800, between 2700 and 2900. Frame 1 with phase 31 adds up to 32, an update frame.
    const std::vector<Case> cases = {
        {"all clear", [](Scene&) {}, "Clear sight ray", Visibility::Recognized},
        {"no target", [](Scene& s) { s.target.reset(); }, "No target", Visibility::Unchanged},
        {"never noticed wins over the cadence",
         [](Scene& s) { s.never_noticed = true, s.frame = 1; }, "Never noticed enabled", Visibility::Hidden},
        {"off cadence", [](Scene& s) { s.frame = 1; }, "Not a perception update / excluded motion",
         Visibility::Unchanged},
        {"phase picks the frame", [](Scene& s) { s.frame = 1, s.observer.phase = 31; }, "Clear sight ray",
         Visibility::Recognized},
        {"guard on a ledge", [](Scene& s) { s.observer.state = actor::State::Ledge; },
         "Not a perception update / excluded motion", Visibility::Unchanged},
        {"motion 1024", [](Scene& s) { target(s).motion = 1024; }, "Not a perception update / excluded motion",
         Visibility::Unchanged},
        {"motion 2052", [](Scene& s) { target(s).motion = 2052; }, "Not a perception update / excluded motion",
         Visibility::Unchanged},
        {"motion 1794 below", [](Scene& s) { target(s).motion = 1794, target(s).position.y = 100; },
         "Not a perception update / excluded motion", Visibility::Unchanged},
        {"motion 1794 above", [](Scene& s) { target(s).motion = 1794, target(s).position.y = -100; },
         "Clear sight ray", Visibility::Recognized},
        {"hanging level", [](Scene& s) { target(s).state = actor::State::Ledge; }, "Target hanging above observer",
         Visibility::Hidden},
        {"hanging higher up", [](Scene& s) { target(s).state = actor::State::Ledge, target(s).position.y = -100; },
         "Clear sight ray", Visibility::Recognized},
        {"far above", [](Scene& s) { target(s).position = {0, -3600, 9000}; }, "Height outside sight range",
         Visibility::Hidden},
        {"far above, the type that looks up",
         [](Scene& s) { target(s).position = {0, -3600, 9000}, s.observer.type = 0x4000; }, "Beyond notice distance",
         Visibility::Unnoticed},
        {"steep below", [](Scene& s) { target(s).position = {0, 2000, 2400}; }, "Height outside sight range",
         Visibility::Hidden},
        {"on the spot", [](Scene& s) { target(s).position = {}; }, "Height outside sight range", Visibility::Hidden},
        {"exactly the forget distance", [](Scene& s) { s.ranges.standing.forget = measured(3000); },
         "Beyond forget distance", Visibility::Hidden},
        {"forget before the angle", [](Scene& s) { s.ranges.standing.forget = measured(3000), s.observer.facing = 0; },
         "Beyond forget distance", Visibility::Hidden},
        {"within forget", [](Scene& s) { s.ranges.standing.forget = measured(3000) + 1; }, "Clear sight ray",
         Visibility::Recognized},
        {"exactly the notice distance", [](Scene& s) { s.observer.notice = int16_t(measured(3000)); },
         "Beyond notice distance", Visibility::Unnoticed},
        {"percent 0", [](Scene& s) { s.percent = 0; }, "Beyond forget distance", Visibility::Hidden},
        {"percent 500 counts as 400", [](Scene& s) { s.percent = 500, target(s).position.z = 17000; },
         "Clear sight ray", Visibility::Suspicious},
        {"percent 400 recognizes within 16000", [](Scene& s) { s.percent = 400, target(s).position.z = 15000; },
         "Clear sight ray", Visibility::Recognized},
        {"saturated on x", [](Scene& s) { s.percent = 400, target(s).position = {32767, 0, 0}; },
         "Beyond forget distance", Visibility::Hidden},
        {"angle 699", [](Scene& s) { s.observer.facing = 2048 - 699; }, "Clear sight ray", Visibility::Recognized},
        {"angle 700", [](Scene& s) { s.observer.facing = 2048 - 700; }, "Outside sight angle", Visibility::Unnoticed},
        {"angle -700", [](Scene& s) { s.observer.facing = 2048 + 700; }, "Outside sight angle",
         Visibility::Unnoticed},
        {"crouched at 349", [](Scene& s) { target(s).state = actor::State::Crouched, s.observer.facing = 2048 - 349; },
         "Clear sight ray", Visibility::Suspicious},
        {"crouched at 350", [](Scene& s) { target(s).state = actor::State::Wall, s.observer.facing = 2048 - 350; },
         "Outside sight angle", Visibility::Unnoticed},
        {"angle before submerged", [](Scene& s) { target(s).motion = 1334, s.observer.facing = 0; },
         "Outside sight angle", Visibility::Unnoticed},
        {"submerged", [](Scene& s) { target(s).motion = 1334; }, "Target submerged", Visibility::Hidden},
        {"submerged, seen by a swimmer",
         [](Scene& s) { target(s).motion = 1334, s.observer.state = actor::State::Swimming; }, "Clear sight ray",
         Visibility::Recognized},
        {"crouched within 7/10", [](Scene& s) { target(s).state = actor::State::Crouched, target(s).position.z = 5500; },
         "Clear sight ray", Visibility::Suspicious},
        {"crouched beyond 7/10", [](Scene& s) { target(s).state = actor::State::Crouched, target(s).position.z = 5700; },
         "Beyond notice distance", Visibility::Unnoticed},
        {"crouched in cover within half",
         [](Scene& s) { target(s).state = actor::State::Crouched, s.in_cover = true, target(s).position.z = 2700; },
         "Clear sight ray", Visibility::Suspicious},
        {"crouched in cover beyond half",
         [](Scene& s) { target(s).state = actor::State::Crouched, s.in_cover = true, target(s).position.z = 2900; },
         "Beyond notice distance", Visibility::Unnoticed},
        {"standing ignores cover", [](Scene& s) { s.in_cover = true, target(s).position.z = 7000; },
         "Clear sight ray", Visibility::Suspicious},
        {"terrain in the way",
         [](Scene& s) { s.ground = CameraGround::MissingEast, s.observer.position.x = -2000, s.observer.facing = 2048 + 1024,
                        target(s).position = {1000, 0, 0}; },
         "Terrain blocks sight", Visibility::Hidden},
        {"the type that looks up judges horizontally",
         [](Scene& s) { s.observer.type = 0x4000, target(s).position = {0, -1000, 3000}; }, "Clear sight ray",
         Visibility::Suspicious},
        {"others judge the whole distance", [](Scene& s) { target(s).position = {0, -1000, 3000}; },
         "Clear sight ray", Visibility::Recognized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // observe writes into sight and ranges, so each pass starts from a scene that setup builds
        // afresh.
        Scene scene;
        c.setup(scene);
        const auto observation = scene.observe();
        ASSERT_TRUE(observation.ok()) << observation.error();
        EXPECT_EQ(observation.value().reason, c.reason);
        EXPECT_EQ(observation.value().visibility, c.visibility);
        Scene again;
        c.setup(again);
        // check must agree with observe, and the sight it leaves behind is what the memo rounds
        // are compared with.
        const auto verdict = again.verdict();
        ASSERT_TRUE(verdict.ok());
        EXPECT_EQ(verdict.value(), c.visibility);
        // Through a memo, measured and then remembered: the same verdict and
        // the same measure.
        MeasureMemo memo;
        // Round 0 fills the memo and round 1 finds it filled. The scene is new both times, so an
        // answer from the memo must still write the distance and angles into sight.
        for (int round = 0; round < 2; ++round) {
            Scene remembered;
            c.setup(remembered);
            remembered.measures = &memo;
            const auto seen = remembered.verdict();
            ASSERT_TRUE(seen.ok());
            EXPECT_EQ(seen.value(), c.visibility);
            EXPECT_EQ(remembered.sight, again.sight);
        }
    }
}

// The memo against measuring, over a run of calls that each change one
// part of what a measure is made of, and over other math tables.
TEST(SightMeasureMemo, AnswersAsMeasuringDoesWheneverAnInputChanges) {
    auto tables = std::make_shared<morvek_assets::executable::MathTables>(morvek_test::synthetic_math_tables());
    // Halved entries change lengths and angles for the same positions, so a stale answer kept
    // across a change of tables would show.
    for (auto& entry : tables->arctangent) entry = int16_t(entry / 2);
    for (auto& entry : tables->square_root) entry = int16_t(entry / 2);
    const math::Math halved = math::Math::create(std::shared_ptr<const morvek_assets::executable::MathTables>(tables)).value();
    const math::Math& plain = morvek_test::synthetic_math();
    struct Call {
        std::string name;
        size_t slot = 0;
        Vector3<int32_t> guard{};
        uint16_t facing = 2048;
        Vector3<int32_t> target{0, 0, 3000};
        Vector3<int32_t> reference{0, 0, -1000};
        uint16_t reference_facing = 2048;
        const math::Math* math = nullptr;  // the plain tables when none
    };
    // The order matters, because one memo runs through all the calls. "guard moved with it" keeps
    // the offset to the target, since (800, -1400, 3000) minus (300, -700, 0) is again (500, -700,
    // 3000), but the guard's offset from the reference actor changes, so a memo that compared only
    // the target's offset would return an old player_angle. The failing bearing is asked twice so
    // that a failure is not remembered as a good measure, and the last call returns to the first
    // inputs after it.
    const std::vector<Call> calls = {
        {"first"},
        {"again"},
        {"another guard", 4},
        {"turned", 0, {}, 1000},
        {"turned back", 0, {}, 2048},
        {"target moved", 0, {}, 2048, {500, 0, 3000}},
        {"target risen", 0, {}, 2048, {500, -700, 3000}},
        {"guard moved with it", 0, {300, -700, 0}, 2048, {800, -1400, 3000}},
        {"reference moved", 0, {300, -700, 0}, 2048, {800, -1400, 3000}, {2000, 0, 0}},
        {"reference turned", 0, {300, -700, 0}, 2048, {800, -1400, 3000}, {2000, 0, 0}, 100},
        {"other tables", 0, {300, -700, 0}, 2048, {800, -1400, 3000}, {2000, 0, 0}, 100, &halved},
        {"other tables again", 0, {300, -700, 0}, 2048, {800, -1400, 3000}, {2000, 0, 0}, 100, &halved},
        {"the first tables again", 0, {300, -700, 0}, 2048, {800, -1400, 3000}, {2000, 0, 0}, 100},
        {"too far to measure", 0, {}, 2048, {0, 0, 40000}},
        {"a bearing that fails", 0, {}, 2048, {-2147483647 - 1, 0, 0}},
        {"the failure again", 0, {}, 2048, {-2147483647 - 1, 0, 0}},
        {"back to the first", 0},
    };
    MeasureMemo memo;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        const math::Math& m = c.math ? *c.math : plain;
        const auto grid = camera_ground(CameraGround::Open);
        const Observer observer{.position = c.guard, .facing = c.facing, .state = actor::State::Normal};
        const Target target{.position = c.target, .state = actor::State::Normal};
        const Context direct_context{.collision = grid,
                                     .math = m,
                                     .reference = c.reference,
                                     .reference_facing = c.reference_facing};
        Context memo_context = {.collision = grid,
                                .math = m,
                                .reference = c.reference,
                                .reference_facing = c.reference_facing,
                                .measures = &memo,
                                .slot = c.slot};
        // Both copies start from the same nonzero values, so a failed measure must leave the same
        // fields untouched on either path for the final comparison to hold.
        Sight direct{.distance = 5, .angle = 6, .player_angle = 7};
        Sight remembered = direct;
        const auto measured = direct.measure(target, observer, direct_context);
        const auto answered = remembered.measure(target, observer, memo_context);
        ASSERT_EQ(answered.ok(), measured.ok());
        if (!measured.ok()) { EXPECT_EQ(answered.error(), measured.error()); }
        EXPECT_EQ(remembered, direct);
    }
    // A copy starts empty; memos are equal whatever they hold.
    const MeasureMemo copy = memo;
    EXPECT_TRUE(copy == memo);
    EXPECT_TRUE(copy == MeasureMemo{});
}

// Measuring comes before the cadence and range checks, so distance and angles are fresh even when
// no judgement is made, while the notice and the destination keep their markers.
TEST(SightObserve, MeasureIsWrittenWhenALaterCheckEnds) {
    Scene scene;
    scene.frame = 5;  // off cadence
    scene.target->position = {3000, 0, 0};
    ASSERT_EQ(scene.observe().value().reason, "Not a perception update / excluded motion");
    EXPECT_EQ(scene.sight.distance, morvek_test::synthetic_math().length({3000, 0, 0}));
    // The target lies a quarter turn to one side; the guard straight ahead
    // of the reference actor.
    EXPECT_EQ(std::abs(scene.sight.angle), 1024);
    EXPECT_EQ(scene.sight.player_angle, 0);
    EXPECT_EQ(scene.sight.destination, (Vector3<int32_t>{7, 7, 7}));
    EXPECT_EQ(scene.ranges.standing.notice, 1);  // the notice step never ran

    Scene far;
    // An offset of 40000 is too long for the table and measures as the largest int32_t instead of
    // failing, which puts it beyond the forget distance.
    far.target->position = {0, 0, -40000};
    ASSERT_EQ(far.observe().value().reason, "Beyond forget distance");
    EXPECT_EQ(far.sight.distance, 2147483647);
    EXPECT_EQ(far.sight.angle, 2048);  // straight behind, never -2048
}

TEST(SightObserve, CoverFromTheColliderTable) {
    // A crouched target 2900 ahead is seen unless a cover collider stands
    // within 2000 of it, which halves the guard's notice distance to 2800. The
    // cover test rescans only every 64th frame and otherwise keeps its answer.
    collision::Collision table;
    table.count = 2;
    // If kFrozen did not rule this slot out, it would lie within range at every step and the
    // target would stay in cover throughout.
    table.slots[0].flags = collision::Cover::kCoverClass | collision::kFrozen;  // never cover
    table.slots[0].position = {0, 0, 2900};
    table.slots[1].flags = collision::Cover::kCoverClass;
    collision::Cover cover;
    struct Step {
        uint32_t frame;
        Vector3<int32_t> collider;
        std::string reason;
        std::optional<size_t> cached;
    };
    // Each frame is a multiple of 32, since otherwise sight would end at the cadence check and not
    // ask about cover. Of these, 0, 64 and 128 rescan. The distance limit is exclusive: 1999 is
    // cover and 2000 is not. Finding nothing is remembered too, so frame 96 still answers from the
    // empty scan at 64.
    const std::vector<Step> steps = {
        {0, {0, 0, 2900 + 1999}, "Beyond notice distance", 1},
        {32, {0, 0, 2900 + 2000}, "Beyond notice distance", 1},  // moved out, answer kept
        {64, {0, 0, 2900 + 2000}, "Clear sight ray", std::nullopt},
        {96, {0, 1999, 2900}, "Clear sight ray", std::nullopt},  // moved back in, answer kept
        {128, {0, 1999, 2900}, "Beyond notice distance", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        // The scene is new at each step while table and cover outlive it, which is what lets an
        // answer persist from one step to the next.
        Scene scene;
        scene.target->state = actor::State::Crouched;
        scene.target->position.z = 2900;
        scene.frame = step.frame;
        table.slots[1].position = step.collider;
        scene.cover = [&](const Vector3<int32_t>& at) { return cover.check(table, at, step.frame).has_value(); };
        EXPECT_EQ(scene.observe().value().reason, step.reason);
        EXPECT_EQ(cover.cached, step.cached);
    }
}

TEST(SightObserve, NoticeDistancesWrittenAndCoverAskedOnlyForACrouchedTarget) {
    struct Case {
        actor::State state;
        bool in_cover;
        int32_t standing, crouched;
        int asks;
    };
    // The observer's notice of 8000 is written for standing and 7/10 of it, 5600, for crouched.
    // Cover halves both, to 4000 and 2800, and Wall is treated like Crouched. For a standing
    // target cover is not asked about, so in_cover is true there without effect.
    for (const Case& c : {Case{actor::State::Normal, true, 8000, 5600, 0}, Case{actor::State::Crouched, false, 8000, 5600, 1},
                          Case{actor::State::Wall, true, 4000, 2800, 1}}) {
        Scene scene;
        scene.target->state = c.state;
        scene.in_cover = c.in_cover;
        ASSERT_TRUE(scene.observe().ok());
        EXPECT_EQ(scene.ranges.standing.notice, c.standing);
        EXPECT_EQ(scene.ranges.crouched.notice, c.crouched);
        EXPECT_EQ(scene.cover_asks, c.asks);
        EXPECT_EQ(scene.ranges.standing.forget, 10000);  // only the notices change
    }
}

TEST(SightObserve, RayFromTheEyeToTheAimPoint) {
    struct Case {
        std::string name;
        actor::State state;
        uint8_t raised;
        int16_t motion;
        int32_t aim_y;
    };
    // The target height of 900 puts the aim point at y -900, or at a quarter of it when crouched,
    // 900 / 4 = 225. A raised target is aimed at -1300, except that swimming brings the point down
    // to the target's own position at 0 unless the motion is 1280 or 1281.
    const std::vector<Case> cases = {
        {"standing", actor::State::Normal, 0, 0, -900},
        {"crouched: a quarter", actor::State::Crouched, 0, 0, -225},
        {"raised", actor::State::Normal, 1, 0, -1300},
        {"raised while swimming", actor::State::Swimming, 1, 0, 0},
        {"raised, surfacing 1280", actor::State::Swimming, 1, 1280, -1300},
        {"raised, surfacing 1281", actor::State::Swimming, 1, 1281, -1300},
        // Not raised, a swimming target is aimed at by its height.
        {"swimming, not raised", actor::State::Swimming, 0, 0, -900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.target->state = c.state;
        scene.target->raised = c.raised;
        scene.target->motion = c.motion;
        scene.target->position.z = 1500;
        const Observation seen = scene.observe().value();
        // Both ASSERTs come before the ray is read, because a scene stopped by an earlier check
        // may have no ray to dereference.
        ASSERT_EQ(seen.reason, "Clear sight ray");
        ASSERT_TRUE(seen.ray);
        EXPECT_EQ(seen.ray->blocked, std::nullopt);
        EXPECT_EQ(seen.ray->from, (Vector3<int32_t>{0, -800, 0}));
        EXPECT_EQ(seen.ray->to, (Vector3<int32_t>{0, c.aim_y, 1500}));
    }
}

TEST(SightObserve, DestinationFollowsAClearRayByScriptState) {
    struct Case {
        std::string name;
        uint16_t script_state;
        uint16_t kind;
        CameraGround ground;
        bool follows;
    };
    // In state 2 the kind decides: 0xE0 has bit 7 (0x80) set and follows, 0x60 lacks it and does
    // not. State 3 does not follow even with that bit, and a blocked ray does not follow even in
    // state 0.
    const std::vector<Case> cases = {
        {"state 0", 0, 0, CameraGround::Open, true},
        {"state 1", 1, 0, CameraGround::Open, true},
        {"state 2, kind with bits 5-7", 2, 0xE0, CameraGround::Open, true},
        {"state 2, kind without bit 7", 2, 0x60, CameraGround::Open, false},
        {"state 3", 3, 0xE0, CameraGround::Open, false},
        {"blocked", 0, 0, CameraGround::MissingEast, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.script_state = c.script_state;
        scene.observer.kind = c.kind;
        scene.ground = c.ground;
        scene.observer.position.x = -2000;
        scene.observer.facing = 2048 + 1024;
        scene.target->position = {1000, 0, 0};
        const Observation seen = scene.observe().value();
        EXPECT_EQ(seen.ray.has_value(), true);
        // A blocked ray is still reported, with blocked filled in, so its presence alone does not
        // mean that the target was seen.
        EXPECT_EQ(seen.ray->blocked.has_value(), c.ground == CameraGround::MissingEast);
        EXPECT_EQ(scene.sight.destination, (c.follows ? Vector3<int32_t>{1000, 0, 0} : Vector3<int32_t>{7, 7, 7}));
    }
}

TEST(SightScaleRange, ScalesCapsAndClamps) {
    // 1000 * 150 / 100 is 1500, while 500 percent is cut to 400 and gives 4000. Products beyond
    // int32_t stop at its limits on either side. -999 * 10 / 100 is -99.9, and dropping the
    // fraction gives -99 where rounding down would give -100.
    EXPECT_EQ(scale_range(1000, 150), 1500);
    EXPECT_EQ(scale_range(1000, 500), 4000);
    EXPECT_EQ(scale_range(2147483647, 400), 2147483647);
    EXPECT_EQ(scale_range(-2147483647 - 1, 400), -2147483647 - 1);
    EXPECT_EQ(scale_range(-999, 10), -99);  // toward zero
    EXPECT_EQ(scale_range(5000, 0), 0);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::sight
