/*
 * Runs the furniture of a level through construction, activation, the shared scenery fire, model
 * poses and a 600-frame replay. Environment::create turns placements into objects, phases,
 * triggers and scene nodes; activate_object then gives objects in view a collider and takes it
 * from those out of view. All flames share one node and one collider: flame() claims it,
 * collision.compute() finds what it touches, and contacts() burns those actors and frees it for
 * the next claim. Tests that need a scene build their own through a small fixture, so nothing
 * carries over between cases. The last test resumes from decoded bytes, so it relies on the whole
 * running state being encoded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/level.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/environment/scenery.h"
#include "core/random.h"
#include "core/scene.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::environment {
namespace {

namespace codec = morvek_assets::codec;
namespace placed = morvek_assets::morvek2::level::objects;
using math::Vector3;
using morvek_assets::morvek2::level::Level;
using morvek_test::furniture_level;
using morvek_test::furniture_placement;
using morvek_test::kEmptyColumnX;
using morvek_test::kOffsetShape;
using morvek_test::kPlainShape;
using morvek_test::kUsedColumnX;
using morvek_test::synthetic_math;

const math::Math& tables() { return synthetic_math(); }

// The environment of `level` over a fresh scene; the scene and the draws
// are the caller's to inspect.
struct Built {
    scene::Scene scene;
    random::Random random{0x1234};
    // Starts as a success holding a default Environment; build() replaces it with whatever create
    // returns, success or failure.
    morvek_assets::Result<Environment> environment = Environment{};
};

// The seed is the same for each call, so a test can replay the draws from its own Random and
// compare the two generators.
Built build(const Level& level) {
    Built b;
    b.environment = Environment::create(level, b.scene, tables(), b.random);
    return b;
}

// ---- Construction ----------------------------------------------------------

// The others keep their stored x rotation as their phase; an effect's
// static draws whatever its rotation.
TEST(Morvek2Environment, OnlyStaticsCarryingAnEffectDrawTheirPhaseTheOthersKeepTheirXRotation) {
    Level level = furniture_level();
    // Entries 0 and 2 carry a Code and draw; entries 1 and 3 carry a Model and keep the x
    // rotation. The 500 of the first entry must not turn up anywhere, while the 300 and -40 must.
    level.objects.statics = {{{}, {500, 20, 0}, placed::Code{3}},
                             {{}, {300, 20, 7}, placed::Model{0}},
                             {{}, {}, placed::Code{7}},
                             {{}, {-40, 0, 0}, placed::Model{0}}};
    const Built b = build(level);
    ASSERT_TRUE(b.environment.ok()) << b.environment.error();

    // Replays the expected draws by hand. A phase is bits 16 to 21 of the seed after one step, so
    // it lies in 0 to 63, and the statics draw in list order.
    random::Random expected{0x1234};
    expected.next();
    const auto first = int16_t((expected.seed >> 16) & 0x3F);
    expected.next();
    const auto third = int16_t((expected.seed >> 16) & 0x3F);
    EXPECT_EQ(b.environment->phases, (std::vector<int16_t>{first, 300, third, -40}));
    // Comparing the generators as well as the phases catches an extra draw whose result was thrown
    // away, which would shift later random numbers.
    EXPECT_EQ(b.random, expected);
    EXPECT_EQ(b.random.calls, 2u);
}

// One placed object and what construction should make of it. An absent shape means the object has
// no bounds, and an absent param reads as 0.
struct PlacementCase {
    const char* name;
    uint16_t kind;
    int16_t angle;
    std::optional<uint32_t> shape;
    std::optional<uint32_t> param;
    std::array<int32_t, 3> at;
    Vector3<int32_t> reference;  // where its node stands
    size_t cell;
};

// Shape 0's offsets are (100, -200, 300); the synthetic table gives sine
// 4096 and cosine 0 at a quarter turn, and (2896, -2896) at 1536.
const PlacementCase kPlacements[] = {
    {"no shape: the placement itself", 0, 0, std::nullopt, std::nullopt, {kUsedColumnX, -100, 500},
     {kUsedColumnX, -100, 500}, morvek_test::kUsedCell},
    {"angle 0: the third offset along x", 0, 0, kOffsetShape, std::nullopt, {kUsedColumnX, 0, 500},
     {kUsedColumnX + 300, -200, 500}, morvek_test::kUsedCell},
    {"angle 1024: the first offset along -z", 0, 1024, kOffsetShape, std::nullopt, {kUsedColumnX, 0, 500},
     {kUsedColumnX, -200, 400}, morvek_test::kUsedCell},
    // (22 x 300) >> 5 = 206 and (-23 x 100) >> 5 = -72: both shifts floor.
    {"angle 512: shifts floor", 0, 512, kOffsetShape, std::nullopt, {kUsedColumnX, 0, 500},
     {kUsedColumnX + 206, -200, 428}, morvek_test::kUsedCell},
    {"kind 9: 500 below whatever its offset", 9, 0, kOffsetShape, std::nullopt, {kUsedColumnX, 0, 500},
     {kUsedColumnX + 300, 500, 500}, morvek_test::kUsedCell},
    {"kind 9 without a vertical offset", 9, 0, kPlainShape, std::nullopt, {kUsedColumnX, -300, 500},
     {kUsedColumnX, 200, 500}, morvek_test::kUsedCell},
    {"an empty cell", 0, 0, kPlainShape, std::nullopt, {kEmptyColumnX, 0, 500}, {kEmptyColumnX, 0, 500},
     morvek_test::kEmptyCell},
    {"kind 0xFFFF and a parameter past 16 bits", 0xFFFF, 0, kPlainShape, 0x12345, {kUsedColumnX, 0, 500},
     {kUsedColumnX, 0, 500}, morvek_test::kUsedCell},
};

// The object keeps the raw placement as its position; only its scene node moves to the reference
// point. The third shape offset turns into x by the cosine and the first into -z by the sine,
// while the second is added to y except for kind 9, which takes 500 instead. At angle 512 the
// table value 2896 over 128 floors to 22 and -2896 to -23, which leads to the 206 and -72 noted in
// the table.
TEST(Morvek2Environment, ObjectsStandAtTheirReferencePoints) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        Level level = furniture_level();
        level.objects.dynamics = {furniture_placement(c.kind, c.at, c.shape, c.param, c.angle)};
        const Built b = build(level);
        ASSERT_TRUE(b.environment.ok()) << b.environment.error();
        ASSERT_EQ(b.environment->objects.size(), 1u);
        const Object& o = b.environment->objects[0];

        Object expected;
        // The level places a single dynamic, so its node is the last one in the scene.
        expected.model = b.scene.models.size() - 1;
        expected.cell = c.cell;
        expected.position = {c.at[0], c.at[1], c.at[2]};
        expected.angle = c.angle;
        expected.bounds = c.shape;
        // Kinds are stored as signed 16 bits: 0xFFFF becomes -1.
        expected.kind = int16_t(c.kind);
        // Only the low 16 bits of a parameter survive: 0x12345 becomes 0x2345.
        expected.param = c.param ? int16_t(*c.param & 0xFFFF) : 0;
        EXPECT_EQ(o, expected);

        const scene::Model& node = b.scene.models[o.model];
        EXPECT_EQ(node.parent, std::nullopt);
        EXPECT_EQ(node.local.translation, c.reference);
        EXPECT_EQ(node.local.rotation, tables().rotate_yxz({0, c.angle, 0}));
        // Placing objects draws nothing, so adding dynamics to a level leaves the phases of its
        // statics alone.
        EXPECT_EQ(b.random.calls, 0u);
    }
}

TEST(Morvek2Environment, TriggersCopyTheirPlacementsAndTheRestStartsAtRest) {
    Level level = furniture_level();
    level.objects.triggers = {{{1, 2, 3}, -5, 19, 0x0302}, {{4, 5, 6}, 7, 0, 1}};
    const Built b = build(level);
    ASSERT_TRUE(b.environment.ok()) << b.environment.error();

    Environment expected;
    // The last member of each trigger is run-time state that the placement does not have; it
    // starts at 0.
    expected.triggers = {{{1, 2, 3}, -5, 19, 0x0302, 0}, {{4, 5, 6}, 7, 0, 1, 0}};
    // Compares the whole environment, so objects, phases and the other members must still be at
    // their defaults.
    EXPECT_EQ(*b.environment, expected);
    EXPECT_EQ(b.environment->fire, (scenery::Fire{std::nullopt, -1}));
    EXPECT_EQ(b.environment->flame_palette, 3);
}

TEST(Morvek2Environment, TheFirstFailureEndsConstructionKeepingEarlierNodes) {
    const struct {
        const char* name;
        placed::Dynamic bad;
        std::string message;
    } cases[] = {
        {"a shape past the bounds", furniture_placement(0, {kUsedColumnX, 0, 500}, 2),
         "Missing Morvek 2 object bounds"},
        {"a point outside the grid", furniture_placement(0, {morvek_test::kOutsideGridX, 0, 500}, kPlainShape),
         "Morvek 2 object is outside its map grid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level level = furniture_level();
        const auto good = furniture_placement(0, {kUsedColumnX, 0, 500});
        // The bad placement stands between two good ones. The node of the first stays in the
        // scene, the bad one adds none, and the third is never reached, hence exactly one node
        // more than in an empty scene.
        level.objects.dynamics = {good, c.bad, good};
        const Built b = build(level);
        ASSERT_FALSE(b.environment.ok());
        EXPECT_EQ(b.environment.error(), c.message);
        EXPECT_EQ(b.scene.models.size(), scene::Scene().models.size() + 1);
    }
}

// ---- Activation --------------------------------------------------------------

// One object of the furniture level, built by `Environment::create`.
struct Furnished {
    Level level = furniture_level();
    scene::Scene scene;
    collision::Collision collision;
    Environment environment;

    explicit Furnished(const placed::Dynamic& placement) {
        level.objects.dynamics = {placement};
        random::Random random;
        // value() takes the environment for granted, so placements given to this fixture must be
        // ones that create accepts.
        environment = Environment::create(level, scene, tables(), random).value();
    }
    Object& object() { return environment.objects[0]; }
    // The view is rebuilt around the object's present position, so visible means in sight wherever
    // the object was placed.
    visibility::View seen(bool visible) {
        return visible ? morvek_test::seeing_near(object().position) : morvek_test::seeing_nothing();
    }
    morvek_assets::Result<uint8_t> activate(bool visible) {
        return environment.activate_object(0, level, seen(visible), collision, tables());
    }
    // Null when the object's node holds no live collider. Tests use it to tell retired or never
    // registered from present.
    const collision::Slot* slot() const { return collision.get(environment.objects[0].model); }
};

// A placement, whether it is in view, and the expected result. The flags decide whether a collider
// is expected at all; size counts only when they are set.
struct ActivationCase {
    const char* name;
    uint16_t kind;
    int16_t angle;
    int32_t x;
    std::optional<uint32_t> shape;
    bool visible;
    uint8_t active;
    std::optional<uint16_t> flags;  // none: no live collider
    Vector3<int16_t> size;
};

// Shape 0: height 200, half-extents e 500 and f 300; shape 1: height 0, e
// 200 and f 700.
const ActivationCase kActivations[] = {
    {"a door in sight", 0, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1000, {500, 100, 500}},
    {"the larger half-extent", 0, 0, kUsedColumnX, kPlainShape, true, 1, 0x1000, {700, 300, 700}},
    {"out of sight", 0, 0, kUsedColumnX, kOffsetShape, false, 0, std::nullopt, {}},
    {"an unused cell in sight", 0, 0, kEmptyColumnX, kOffsetShape, true, 0, std::nullopt, {}},
    {"no shape", 0, 0, kUsedColumnX, std::nullopt, true, 0, std::nullopt, {}},
    {"an opened door", 0xFFFF, 0, kUsedColumnX, kOffsetShape, true, 1, std::nullopt, {}},
    {"kind 19", 19, 0, kUsedColumnX, kOffsetShape, true, 1, std::nullopt, {}},
    {"kind 257", 257, 0, kUsedColumnX, kOffsetShape, true, 1, std::nullopt, {}},
    {"kind 5 at angle 0: (e, f)", 5, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {500, 100, 300}},
    {"kind 5 at a quarter turn: (-f, e)", 5, 1024, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {-300, 100, 500}},
    {"kind 6", 6, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {500, 100, 500}},
    {"kind 7", 7, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {500, 100, 500}},
    {"kind 20", 20, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {500, 100, 500}},
    {"kind 256", 256, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1200, {500, 100, 500}},
    {"kind 18", 18, 0, kUsedColumnX, kOffsetShape, true, 1, 0x1000, {500, 100, 500}},
};

// Active and collidable are separate answers: the opened door (-1), kind 19 and kind 257 return 1
// yet get no collider. The box is normally square, using the larger half-extent, with half the
// shape's height or 300 when that height is 0. Kind 5 instead turns (e, f) by its angle and keeps
// the sign, so (500, 300) at a quarter turn becomes (-300, 500).
TEST(Morvek2Environment, ActiveObjectsHoldAColliderAndInactiveOnesLoseIt) {
    for (const ActivationCase& c : kActivations) {
        SCOPED_TRACE(c.name);
        Furnished f(furniture_placement(c.kind, {c.x, 0, 500}, c.shape, std::nullopt, c.angle));
        // A collider from an earlier frame, which an inactive object retires.
        if (c.active == 0) f.collision.insert(f.object().model).value()->flags = 0x1000;

        const auto active = f.activate(c.visible);
        ASSERT_TRUE(active.ok()) << active.error();
        EXPECT_EQ(*active, c.active);
        const collision::Slot* slot = f.slot();
        // Covers both ways of having no collider: an inactive object whose seeded one was removed,
        // and an active kind that does not register.
        if (!c.flags) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->flags, *c.flags);
        EXPECT_EQ(slot->size, c.size);
        // No owner marks the collider as scenery and not the body of an actor; the offset is zero
        // because the node already stands at the reference point.
        EXPECT_EQ(slot->owner, std::nullopt);
        EXPECT_EQ(slot->offset, (Vector3<int16_t>{}));
    }
}

TEST(Morvek2Environment, ALiveColliderIsLeftAsItIs) {
    // Kind 5 at a quarter turn would register flags 0x1200 and size (-300, 100, 500). The made-up
    // values below differ from both, so a rewrite would be noticed.
    Furnished f(furniture_placement(5, {kUsedColumnX, 0, 500}, kOffsetShape, std::nullopt, 1024));
    auto* slot = f.collision.insert(f.object().model).value();
    slot->flags = 0x1234;
    slot->size = {1, 2, 3};
    // A copy of the whole table, so a second slot or a changed count would fail the comparison
    // too.
    const collision::Collision before = f.collision;
    ASSERT_TRUE(f.activate(true).ok());
    EXPECT_EQ(f.collision, before);
}

TEST(Morvek2Environment, TheCameraViewDecidesActivation) {
    // Straight ahead of the camera, 8,000 beyond its focus: on screen.
    Furnished f(furniture_placement(0, {0, 0, 10000}, kOffsetShape));
    const auto ahead = f.environment.activate_object(0, f.level, morvek_test::camera_view(), f.collision, tables());
    ASSERT_TRUE(ahead.ok()) << ahead.error();
    EXPECT_EQ(*ahead, 1);
    EXPECT_NE(f.slot(), nullptr);
}

// Kinds 10 and 12 count one per call as soon as their parameter is not zero, negative values
// included. Kinds 9, 18, 256 and 257 stay at 0 here even with parameter 1.
TEST(Morvek2Environment, FrameCountersRunOnceStartedEvenWhileInactive) {
    const struct {
        uint16_t kind;
        int16_t param;
        int16_t phase;  // after three frames
    } cases[] = {{12, 0, 0}, {12, 1, 3}, {10, -4, 3}, {9, 1, 0}, {18, 1, 0}, {256, 1, 0}, {257, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " param " << c.param);
        // The parameter goes through uint16_t as a placement stores it: -4 travels as 65532 and is
        // read back as -4.
        Furnished f(furniture_placement(c.kind, {kUsedColumnX, 0, 500}, kOffsetShape, uint32_t(uint16_t(c.param))));
        // The middle frame is out of sight, so a count of 3 shows that visibility does not pause
        // the counter.
        for (const bool visible : {true, false, true}) ASSERT_TRUE(f.activate(visible).ok());
        EXPECT_EQ(f.object().phase, c.phase);
    }
    Furnished wrapping(furniture_placement(12, {kUsedColumnX, 0, 500}, kOffsetShape, 1));
    // The counter is 16 bits wide and wraps from its largest value to its smallest; nothing clamps
    // it.
    wrapping.object().phase = 32767;
    ASSERT_TRUE(wrapping.activate(false).ok());
    EXPECT_EQ(wrapping.object().phase, -32768);
}

TEST(Morvek2Environment, ActivationAndRegistrationMessages) {
    const auto placement = furniture_placement(0, {kUsedColumnX, 0, 500});
    {
        Furnished f(placement);
        // The fixture holds one object, so index 1 is the first one past the end.
        const auto r = f.environment.activate_object(1, f.level, f.seen(true), f.collision, tables());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Missing Morvek 2 object");
    }
    {
        Furnished f(placement);
        // Shortens the size list but not the bounds, then points the object at the shape that lost
        // its size. The two lists are indexed by the same shape number and have to stay equally
        // long.
        f.level.object_sizes.pop_back();
        f.object().bounds = 1;
        const auto r = f.activate(true);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Missing Morvek 2 scenery size");
    }
    {
        Furnished f(placement);
        // Fills the table with colliders of made-up nodes. The numbers only need to differ from
        // one another and from the object's node, because a node that already holds a collider
        // would not need a new slot.
        for (size_t model = 1000; f.collision.count < collision::kSlots; ++model) ASSERT_TRUE(f.collision.insert(model).ok());
        const auto r = f.activate(true);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "No free Morvek 2 collision slot");
    }
    // Calls enable_collision directly, past the checks activation makes first, with a bounds list
    // cut to the given length. The third case asks for shape 1 of a list holding only shape 0.
    const struct {
        const char* name;
        size_t index;
        std::optional<size_t> shape;
        size_t bounds;
        std::string message;
    } registrations[] = {
        {"an index past the objects", 1, 0, 2, "Missing Morvek 2 object"},
        {"an object without a shape", 0, std::nullopt, 2, "Missing Morvek 2 object model"},
        {"a shape past the bounds", 0, 1, 1, "Missing Morvek 2 object bounds"},
    };
    for (const auto& c : registrations) {
        SCOPED_TRACE(c.name);
        Furnished f(placement);
        f.object().bounds = c.shape;
        const std::vector<placed::Bounds> bounds(f.level.objects.bounds.begin(),
                                                 f.level.objects.bounds.begin() + ptrdiff_t(c.bounds));
        const auto r = f.environment.enable_collision(c.index, bounds, f.collision, tables());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
        // A failed registration must not leave a half-filled slot behind.
        EXPECT_EQ(f.collision.count, 0u);
    }
}

// ---- The scenery fire -----------------------------------------------------------

constexpr Vector3<int32_t> kHearth{1000, -200, 3000};

// Actors, their body colliders and the shared flame over one scene.
struct FireStage {
    scene::Scene scene;
    collision::Collision collision;
    scenery::Fire fire;
    std::vector<ai::runtime::Agent> agents;
    morvek_test::EnvironmentRecord events;

    // The returned index is what a slot stores as its owner. It stays valid as more actors are
    // added, while a reference into the vector may not.
    size_t add_actor(int16_t kind, uint32_t flags, const Vector3<int32_t>& position) {
        ai::runtime::Agent& a = agents.emplace_back();
        a.actor.kind = kind;
        a.actor.flags = flags;
        a.actor.position = position;
        return agents.size() - 1;
    }
    // A collider of its own node at `at`; its slot index.
    size_t add_slot(std::optional<size_t> owner, const Vector3<int32_t>& at, uint16_t flags = collision::kBody) {
        // Each collider gets a parentless node of its own, so its world position is simply the
        // given point and two colliders of one actor can coexist.
        const size_t model = scene.add(std::nullopt, math::Matrix{math::kIdentityRotation, at});
        collision::Slot* slot = collision.insert(model).value();
        slot->owner = owner;
        slot->flags = flags;
        slot->size = {50, 50, 50};
        return collision.index(model).value();
    }
    // The phase is read and written back: it holds the flame's counter in the low byte and the
    // slot it last took in the high byte. The caller owns it, one per flame.
    morvek_assets::Status flame(int16_t& phase, const Vector3<int32_t>& at = kHearth, int32_t size = 4096,
                                bool suppress = false) {
        return fire.flame(at, suppress, size, phase, collision, scene);
    }
    morvek_assets::Status contacts() { return fire.contacts(agents, collision, events); }
    // Contacts are read from the last compute, so a test has to call this after flame() and before
    // contacts(). Without it a new collider has touched nothing yet.
    void compute() {
        ASSERT_TRUE(collision.compute([&](size_t model) { return scene.world(model); }).ok());
    }
    const collision::Slot* flame_slot() const { return fire.node ? collision.get(*fire.node) : nullptr; }
};

// The counter runs from 0 to 127, and a flame may take the collider from 46 up. Taking slot 2 at
// count 46 writes 0x022E: 2 in the high byte, 0x2E in the low one. A flame whose high byte equals
// the fire's slot goes back to 0 instead; that byte is signed, so 0xFF matches the initial -1.
// Suppression is tested before this, and a suppressed flame just counts on.
TEST(Morvek2SceneryFire, AFlameTakesTheColliderInTheActivePartOfItsCycle) {
    const struct {
        const char* name;
        int16_t phase;
        bool suppress;
        int32_t size;
        int16_t last_owner;  // `slot` of the fire
        int16_t after;
        std::optional<Vector3<int16_t>> box;  // none: no collider
    } cases[] = {
        {"quiet at 45", 44, false, 4096, -1, 45, std::nullopt},
        {"active from 46, the slot in the high byte", 45, false, 4096, -1, 0x022E, Vector3<int16_t>{500, 300, 500}},
        {"an older high byte replaced", 0x0531, false, 4096, -1, 0x0232, Vector3<int16_t>{500, 300, 500}},
        {"127 wraps to 0, the high byte kept", 0x057F, false, 4096, -1, 0x0500, std::nullopt},
        {"suppressed, still counting", 60, true, 4096, -1, 61, std::nullopt},
        {"the last owner restarts", 0x0550, false, 4096, 5, 0, std::nullopt},
        {"the last owner restarts while quiet", 0x0510, false, 4096, 5, 0, std::nullopt},
        {"the high byte read signed", int16_t(0xFF50), false, 4096, -1, 0, std::nullopt},
        {"suppressed before the restart", 0x0550, true, 4096, 5, 0x0551, std::nullopt},
        {"8192: the small box", 50, false, 8192, -1, 0x0233, Vector3<int16_t>{150, 100, 150}},
        {"1024: the small box", 50, false, 1024, -1, 0x0233, Vector3<int16_t>{150, 100, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FireStage stage;
        stage.add_slot(std::nullopt, {});  // two colliders before it: the flame takes slot 2
        stage.add_slot(std::nullopt, {});
        // Stands in for an earlier contacts() call that recorded this slot.
        stage.fire.slot = c.last_owner;
        int16_t phase = c.phase;
        ASSERT_TRUE(stage.flame(phase, kHearth, c.size, c.suppress).ok());
        EXPECT_EQ(phase, c.after);
        const collision::Slot* slot = stage.flame_slot();
        if (!c.box) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(stage.collision.index(*stage.fire.node), 2u);
        EXPECT_EQ(slot->flags, 0x5061);
        EXPECT_EQ(slot->size, *c.box);
        EXPECT_EQ(slot->owner, std::nullopt);
        EXPECT_EQ(slot->offset, (Vector3<int16_t>{}));
        const scene::Model& node = stage.scene.models[*stage.fire.node];
        EXPECT_EQ(node.parent, std::nullopt);
        EXPECT_EQ(node.local, (math::Matrix{math::kIdentityRotation, kHearth}));
        // Taking the collider does not change the recorded slot; that happens in contacts().
        EXPECT_EQ(stage.fire.slot, c.last_owner);
    }
}

TEST(Morvek2SceneryFire, TheFirstFlameSteppedOwnsTheCollider) {
    FireStage stage;
    int16_t first = 50;
    // Count 0x60 is well inside the active part, so only the collider already being live stops
    // this flame. It still advances to 0x61, and its high byte stays 1 because it took no slot.
    int16_t second = 0x0160;
    ASSERT_TRUE(stage.flame(first).ok());
    ASSERT_TRUE(stage.flame(second, {9000, 0, 9000}).ok());
    EXPECT_EQ(first, 51);  // slot 0
    EXPECT_EQ(second, 0x0161);
    EXPECT_EQ(stage.collision.count, 1u);
    // The losing flame must not drag the shared node to its own position.
    EXPECT_EQ(stage.scene.models[*stage.fire.node].local.translation, kHearth);
}

TEST(Morvek2SceneryFire, TheNodeIsMadeOnceAndFollowsEachFlame) {
    FireStage stage;
    const size_t nodes = stage.scene.models.size();
    int16_t a = 50;
    ASSERT_TRUE(stage.flame(a).ok());
    stage.compute();
    ASSERT_TRUE(stage.contacts().ok());  // retired
    // Evaluates the scene again between the two flames, so the tick checked below was not simply
    // left untouched since the node was made.
    stage.compute();
    // The high byte 3 differs from the recorded slot 0. With a high byte of 0 this flame would
    // restart at 0 and take nothing.
    int16_t b = 0x0346;  // it did not own the collider just retired (slot 0)
    const Vector3<int32_t> elsewhere{-4000, 100, 200};
    ASSERT_TRUE(stage.flame(b, elsewhere).ok());
    EXPECT_EQ(stage.scene.models.size(), nodes + 1);
    EXPECT_EQ(stage.scene.models[*stage.fire.node].local.translation, elsewhere);
    EXPECT_EQ(stage.scene.models[*stage.fire.node].tick, 0u);
    ASSERT_NE(stage.flame_slot(), nullptr);
}

TEST(Morvek2SceneryFire, FlameMessages) {
    {
        // A restored node outside the scene.
        FireStage stage;
        // One past the last node. The index is checked when the flame moves its node, so a stale
        // value gives an error and no out-of-range access.
        stage.fire.node = stage.scene.models.size();
        int16_t phase = 50;
        const auto r = stage.flame(phase);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Missing coordinate");
    }
    {
        FireStage stage;
        for (size_t k = 0; k < collision::kSlots; ++k) stage.add_slot(std::nullopt, {});
        int16_t phase = 50;
        const auto r = stage.flame(phase);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "No free Morvek 2 collision slot");
        // The counter advances before a slot is sought, so it has moved even though the call
        // failed; the high byte is unchanged.
        EXPECT_EQ(phase, 51);
    }
}

// Kinds 0 and 2 burn unarmed, while kind 40 burns only with its weapon drawn. Colliders that are
// not bodies, have no owner or lie far off are passed over. Each touching body counts, so the
// actor with two of them is burned twice.
TEST(Morvek2SceneryFire, ItsContactsBurnHeroesAndArmedActorsOncePerBody) {
    FireStage stage;
    const size_t hero = stage.add_actor(0, 0, {10, 0, 0});
    const size_t guard = stage.add_actor(40, 0, {20, 0, 0});
    const size_t armed = stage.add_actor(40, actor::kWeaponDrawn, {30, 0, 0});
    const size_t twice = stage.add_actor(2, 0, {40, 0, 0});
    const size_t weapon_only = stage.add_actor(1, 0, {50, 0, 0});
    for (const size_t a : {hero, guard, armed, twice, twice}) stage.add_slot(a, kHearth);
    stage.add_slot(weapon_only, kHearth, collision::kStriking);
    stage.add_slot(std::nullopt, kHearth);
    stage.add_slot(std::nullopt, {-9000, 0, 0});  // far away
    int16_t phase = 45;
    ASSERT_TRUE(stage.flame(phase).ok());
    // Read before contacts() runs, because the collider is gone afterwards and its index with it.
    const int16_t taken = int16_t(*stage.collision.index(*stage.fire.node));
    stage.compute();

    ASSERT_TRUE(stage.contacts().ok());
    using Burn = event::Burn;
    using Sound = event::Sound;
    // Each Burn is followed directly by its Sound, and the sound comes from the actor's position,
    // not from the hearth or the collider. The actor positions all differ so that this can be told
    // apart.
    EXPECT_EQ(stage.events.events,
              (std::vector<Event>{Burn{hero, 10, 60}, Sound{{10, 0, 0}, 55}, Burn{armed, 10, 60}, Sound{{30, 0, 0}, 55},
                                  Burn{twice, 10, 60}, Sound{{40, 0, 0}, 55}, Burn{twice, 10, 60},
                                  Sound{{40, 0, 0}, 55}}));
    EXPECT_EQ(stage.fire.slot, taken);
    EXPECT_EQ(stage.flame_slot(), nullptr);
    // The owner restarts its cycle on the same frame.
    ASSERT_TRUE(stage.flame(phase).ok());
    EXPECT_EQ(phase, 0);
}

// A sink that refuses every event.
struct RefusingSink : Events {
    morvek_assets::Status emit(const Event&) override { return morvek_assets::fail("refused"); }
};

TEST(Morvek2SceneryFire, ContactsWithoutAColliderAndTheirMessages) {
    {
        FireStage stage;
        // A marker value: with no collider to read, contacts() succeeds and must leave the
        // recorded slot as it was.
        stage.fire.slot = 7;
        ASSERT_TRUE(stage.contacts().ok());  // no node yet
        stage.fire.node = stage.add_slot(std::nullopt, kHearth);
        stage.collision.remove(*stage.fire.node);
        ASSERT_TRUE(stage.contacts().ok());  // no live collider
        EXPECT_EQ(stage.fire.slot, 7);
    }
    // Sets up one actor and one touching body whose owner is given freely, so a case can name an
    // actor that does not exist.
    const auto touched = [](FireStage& stage, size_t owner) {
        stage.add_actor(0, 0, {});
        stage.add_slot(owner, kHearth);
        int16_t phase = 50;
        ASSERT_TRUE(stage.flame(phase).ok());
        stage.compute();
    };
    {
        FireStage stage;
        touched(stage, 3);  // past the one actor
        const auto r = stage.contacts();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Missing Morvek 2 fire contact actor");
        // The error comes before the collider is retired, so it is still live after the failed
        // call.
        EXPECT_NE(stage.flame_slot(), nullptr);
    }
    {
        FireStage stage;
        touched(stage, 0);
        RefusingSink refusing;
        const auto r = stage.fire.contacts(stage.agents, stage.collision, refusing);
        ASSERT_FALSE(r.ok());
        // The sink's own message comes back unchanged and is not replaced by one of the fire's.
        EXPECT_EQ(r.error(), "refused");
    }
}

// ---- Scenery models and the flame sprite ---------------------------------------

constexpr Vector3<int32_t> kPlaced{1000, -2000, 3000};
constexpr int16_t kFacing = 300;
// The object index passed to poses(). It only has to reappear in each model's source.
constexpr size_t kPosed = 4;

// All posed objects share the place, facing and shape 1, so the cases differ only in kind,
// parameter, phase and data.
Object posed(int16_t kind, int16_t param, int16_t phase, int32_t data = 0) {
    Object o;
    o.position = kPlaced;
    o.angle = kFacing;
    o.bounds = 1;
    o.kind = kind;
    o.param = param;
    o.phase = phase;
    o.data = data;
    return o;
}

// The model of an unbroken object: at the placement, not marked as base, with the three rotation
// angles given.
scenery::Model whole(const std::array<int16_t, 3>& pose) {
    return {scenery::source::Dynamic{kPosed}, 1, false, kPlaced, pose};
}

// data is cut to signed 16 bits on its way into an angle: 0x12345 gives 0x2345 and 0x18000 gives
// -32768. Kind 9 puts it in the first angle, kinds 256 and 257 in the last. Kind 14 is struck once
// its parameter is 1. At phase 1 it is still posed whole, although phase 0 gives two parts, and
// past 80 it has no model.
TEST(Morvek2SceneryModels, ObjectsPoseAsOneModelUnlessFalling) {
    const struct {
        const char* name;
        Object object;
        std::optional<scenery::Model> model;
    } cases[] = {
        {"a door", posed(0, 3, 7), whole({0, kFacing, 0})},
        {"kind 9: its data first", posed(9, 0, 0, 0x12345), whole({0x2345, kFacing, 0})},
        {"kind 256: its data last", posed(256, 0, 0, -2), whole({0, kFacing, -2})},
        {"kind 257: its data last", posed(257, 0, 0, 0x18000), whole({0, kFacing, -32768})},
        {"kind 14 not struck", posed(14, 0, 40), whole({0, kFacing, 0})},
        {"kind 14 at phase 1", posed(14, 1, 1), whole({0, kFacing, 0})},
        {"kind 14 gone past 80", posed(14, 1, 81), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The captured angle 1024 differs from kFacing on purpose: a whole object must show its
        // own angle and ignore this one.
        const auto models = scenery::Model::poses(kPosed, c.object, 1024, tables());
        EXPECT_EQ(models[0], c.model);
        EXPECT_EQ(models[1], std::nullopt);
    }
    // Without a shape there is nothing to draw, so both entries are empty.
    Object shapeless = posed(0, 0, 0);
    shapeless.bounds.reset();
    EXPECT_EQ(scenery::Model::poses(kPosed, shapeless, 0, tables()), (std::array<std::optional<scenery::Model>, 2>{}));
}

TEST(Morvek2SceneryModels, AStruckObjectFallsInTwoParts) {
    // The part slides along a + 1024: at a = 0 toward +x (sine 4096), at a =
    // 1024 toward -z (cosine -4096), at a = -1024 toward +z.
    const struct {
        int16_t phase;
        int16_t angle;
        Vector3<int32_t> moved;  // from the placement
        int16_t tilt;
    } cases[] = {
        {0, 0, {0, -1000, 0}, 0},     {5, 0, {50, -1000, 0}, 0},      {9, 0, {90, -1000, 0}, 0},
        {10, 0, {100, -1000, 0}, 0},  {15, 0, {150, -725, 0}, 0},     {19, 0, {150, -469, 0}, 0},
        {20, 0, {150, -400, 0}, 0},   {25, 0, {150, -25, 0}, 35},     {26, 0, {150, 0, 0}, 48},
        {30, 0, {150, 0, 0}, 100},    {31, 0, {150, 0, 0}, 110},      {60, 0, {150, 0, 0}, 1000},
        {61, 0, {150, 0, 0}, 1024},   {80, 0, {150, 0, 0}, 1024},     {40, 1024, {0, 0, -150}, 300},
        {40, -1024, {0, 0, 150}, 300},
    };
    // The slide grows by 10 a phase and stops at 150 from phase 15. The part starts 1000 up and
    // begins to drop after phase 10. With t = phase - 10, the heights fit a drop of 50t + t * t:
    // phase 19 gives 450 + 81 = 531, hence -469, and phase 26 would pass the ground and is held at
    // 0. The tilt starts after phase 20 and ends at 1024, a quarter turn.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " angle " << c.angle);
        const auto models = scenery::Model::poses(kPosed, posed(14, 1, c.phase), c.angle, tables());
        // The first model is the base, which stays at the placement with the object's own facing.
        // The moving part uses the captured angle, both for its direction and its rotation.
        EXPECT_EQ(models[0], (scenery::Model{scenery::source::Dynamic{kPosed}, 1, true, kPlaced, {0, kFacing, 0}}));
        const Vector3<int32_t> at{kPlaced.x + c.moved.x, kPlaced.y + c.moved.y, kPlaced.z + c.moved.z};
        EXPECT_EQ(models[1], (scenery::Model{scenery::source::Dynamic{kPosed}, 1, false, at, {0, c.angle, c.tilt}}));
    }
}

TEST(Morvek2SceneryFlame, TheSpriteSitsWhereAFlameOfItsSizeBurns) {
    morvek_assets::texture::Image image;
    image.page = 7;
    image.height = 64;
    const struct {
        int32_t size;
        bool shift;
        Vector3<int32_t> at;  // from (1000, 2000, 3000)
    } cases[] = {
        {1000, false, {1000, 2030, 3000}}, {1000, true, {1000, 2030, 3000}},  {1024, true, {1000, 2000, 3000}},
        {1025, false, {1000, 2100, 3000}}, {1100, false, {1000, 2100, 3000}}, {1100, true, {1050, 2100, 3000}},
        {1280, true, {1050, 2100, 3000}},  {1281, true, {1000, 2000, 3000}},  {1500, true, {1000, 2000, 3000}},
        {2047, false, {1000, 2000, 3000}}, {2048, true, {1000, 1488, 3000}},  {4096, false, {1000, 976, 3000}},
    };
    // The vertical shift goes by size: +30 below 1024, none at 1024, +100 up to 1280, none up to
    // 2047, and a quarter of the size upward for 2048 and 4096 (2048 / 4 = 512, so 2000 becomes
    // 1488). The sideways 50 applies only with shift set and only in the 1025 to 1280 band.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " shift " << c.shift);
        // flame() moves this position in place and builds the sprite from the moved value, so both
        // are compared with the same point.
        Vector3<int32_t> position{1000, 2000, 3000};
        const scenery::Sprite sprite = scenery::flame(image, position, c.size, c.shift);
        EXPECT_EQ(position, c.at);
        EXPECT_EQ(sprite, (scenery::Sprite{image, c.at, {c.size, c.size}, 128, 0, 1}));
    }
}

// ---- Determinism ------------------------------------------------------------------

constexpr Vector3<int32_t> kRunCentre{kUsedColumnX, 0, 6000};
// The hero's path is laid out relative to this flame.
constexpr Vector3<int32_t> kStaticFlame{kUsedColumnX - 1000, 0, 6000};
constexpr Vector3<int32_t> kSmallFlame{kUsedColumnX + 1000, 0, 6500};

// Two effect statics' flames and a torch's, a hero pacing through the
// first while burning, and a struck object falling, stepped as the world
// steps them: contacts, flames, activation and poses, then the compute.
struct FurnitureRun {
    Level level = furniture_level();
    scene::Scene scene;
    collision::Collision collision;
    Environment environment;
    std::vector<ai::runtime::Agent> agents;
    size_t body = 0;  // the hero's body node
    morvek_test::EnvironmentRecord events;
    std::vector<scenery::Model> models;
    random::Random random{77};

    // Must give the same state on every call: the twin runs are compared byte for byte, and the
    // restored run takes its level and body index from here and not from the saved bytes.
    FurnitureRun() {
        level.objects.statics = {{{}, {}, placed::Code{1}}, {{}, {}, placed::Model{0}}, {{}, {}, placed::Code{2}}};
        level.objects.dynamics = {furniture_placement(18, {kUsedColumnX, 0, 5000}, kOffsetShape, 1),
                                  furniture_placement(14, {kUsedColumnX + 1000, 0, 7000}, kPlainShape, 1, 512),
                                  furniture_placement(0, {kUsedColumnX - 1000, 0, 7000}, kPlainShape)};
        environment = Environment::create(level, scene, tables(), random).value();
        environment.phases[1] = 40;  // the second flame out of step with the first
        ai::runtime::Agent& hero = agents.emplace_back();
        hero.actor.kind = 0;
        body = scene.add(std::nullopt, math::Matrix{});
        collision::Slot* slot = collision.insert(body).value();
        slot->owner = 0;
        slot->flags = collision::kBody;
        slot->size = {100, 400, 100};
        // One phase per agent, in agent order. 90 lies in the active part of the cycle, so the
        // hero's own flame competes for the collider from the first frame.
        environment.actor_phases = {90};
    }

    void frame(size_t f) {
        // The hero paces 2,000 to and fro across the static flame.
        auto& hero = agents[0].actor;
        // Makes a triangle wave of 80 frames: x starts 1000 short of the flame, is 750 short at
        // step 10, reaches it at step 40 and is 975 short again at step 79. It depends on the
        // frame number alone, so a resumed run continues the same path.
        const int32_t step = int32_t(f % 80);
        hero.position = {kStaticFlame.x - 1000 + 25 * (step < 40 ? step : 80 - step), 0, kStaticFlame.z};
        // The collider follows the node, not the actor, so the body has to be moved here before
        // this frame's compute.
        scene.models[body].set_local(math::Matrix{math::kIdentityRotation, hero.position});

        // Reads the contacts computed at the end of the previous frame and frees the collider. It
        // has to precede the flames, or none of them could claim it again this frame. On frame 0
        // there is no node yet and it does nothing.
        ASSERT_TRUE(environment.fire.contacts(agents, collision, events).ok());
        auto& phases = environment.phases;
        // The order of these calls matters: the first flame that is active and not restarting
        // takes the collider, and the later ones only count.
        ASSERT_TRUE(environment.fire.flame(kStaticFlame, false, 4096, phases[0], collision, scene).ok());
        ASSERT_TRUE(environment.fire.flame(kSmallFlame, false, 1024, phases[2], collision, scene).ok());
        ASSERT_TRUE(
            environment.fire.flame(hero.position, false, 4096, environment.actor_phases[0], collision, scene).ok());
        Object& torch = environment.objects[0];
        // Every fiftieth frame, starting with frame 0, suppresses the torch, so that the
        // counting-only path is part of the replay as well.
        ASSERT_TRUE(environment.fire.flame(torch.position, f % 50 == 0, 4096, torch.phase, collision, scene).ok());

        const visibility::View view = morvek_test::seeing_near(kRunCentre);
        for (size_t i = 0; i < environment.objects.size(); ++i) {
            const auto active = environment.activate_object(i, level, view, collision, tables());
            ASSERT_TRUE(active.ok()) << active.error();
            Object& o = environment.objects[i];
            if (*active != 1 || o.kind != 14) continue;
            // Fixed on the first active frame and kept from then on, so a falling object does not
            // change direction while it falls.
            if (!o.captured_angle) o.captured_angle = o.angle;
            for (const auto& m : scenery::Model::poses(i, o, *o.captured_angle, tables()))
                if (m) models.push_back(*m);
        }
        // Comes after all movement and collider changes, so the next frame's contacts() sees this
        // frame's positions. The tick is closed only once the world matrices have been read.
        ASSERT_TRUE(collision.compute([&](size_t model) { return scene.world(model); }).ok());
        scene.finish_tick();
    }
    // The range is half open and frame numbers are absolute: running 0 to 300 and then 300 to 600
    // covers the same frames as 0 to 600.
    void run(size_t from, size_t to) {
        for (size_t f = from; f < to; ++f) {
            frame(f);
            // A failed ASSERT only leaves frame(); without this check the loop would go on with a
            // broken state and repeat the failure for each frame left.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    // Joins everything that changes during a run. The level and the body index are left out
    // because the constructor sets them and frames only read them.
    morvek_assets::Bytes bytes() const {
        morvek_assets::Bytes out;
        for (const morvek_assets::Bytes& part :
             {codec::encode(environment), codec::encode(collision), codec::encode(scene), codec::encode(agents),
              codec::encode(events.events), codec::encode(models), codec::encode(random)})
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }
};

TEST(Morvek2FurnitureRun, RunsTwiceAndAcrossRestoreToTheSameBytes) {
    FurnitureRun first;
    FurnitureRun second;
    EXPECT_EQ(first.random.calls, 2u);  // the two effect statics' phases
    first.run(0, 600);
    second.run(0, 600);
    EXPECT_EQ(first.bytes(), second.bytes());
    // No draw is made while frames run, so the count is still that of construction.
    EXPECT_EQ(first.random.calls, 2u);

    // It burned, and the object fell in two parts and was gone.
    const auto burns = std::count_if(first.events.events.begin(), first.events.events.end(),
                                     [](const Event& e) { return std::holds_alternative<event::Burn>(e); });
    // More than one burn shows that the cycle came round again after the first contact, and did
    // not stop there. Equal bytes alone could also come from two runs in which nothing happened.
    EXPECT_GT(burns, 1);
    // The base mark appears only on an object that falls in two parts.
    EXPECT_TRUE(std::any_of(first.models.begin(), first.models.end(), [](const auto& m) { return m.base; }));
    EXPECT_GT(first.environment.objects[1].phase, 80);

    FurnitureRun saved;
    saved.run(0, 300);
    // Constructed normally first, then each part listed in bytes() is replaced by its decoded
    // copy. A new piece of run-time state has to be added in both places, or the resumed run may
    // drift from the unbroken one.
    FurnitureRun restored;
    restored.environment = codec::decode<Environment>(codec::encode(saved.environment)).value();
    restored.collision = codec::decode<collision::Collision>(codec::encode(saved.collision)).value();
    restored.scene = codec::decode<scene::Scene>(codec::encode(saved.scene)).value();
    restored.agents = codec::decode<std::vector<ai::runtime::Agent>>(codec::encode(saved.agents)).value();
    restored.events.events = codec::decode<std::vector<Event>>(codec::encode(saved.events.events)).value();
    restored.models = codec::decode<std::vector<scenery::Model>>(codec::encode(saved.models)).value();
    restored.random = codec::decode<random::Random>(codec::encode(saved.random)).value();
    restored.run(300, 600);
    // Compared with the run that was never interrupted, so state lost in encoding shows up once it
    // has affected the later frames.
    EXPECT_EQ(restored.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::environment
