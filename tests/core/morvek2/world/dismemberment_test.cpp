/*
 * Checks how a head or an arm comes off a dead actor, first through plain functions on a Part and
 * then through a whole World. The world tests follow one path: severing_frame answers whether this
 * frame may cut, and update_dismemberment then spends the cause kept in the actor's Death, draws
 * from the world's random stream and sets the part loose. Later calls to it move the loose part,
 * or put it back once the actor has health again. The stream is shared state, so tests seed it for
 * a wanted run of draws or count the draws taken.
 */
#include "core/morvek2/dismemberment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
namespace cut = morvek_core::morvek2::dismemberment;
namespace stealth = morvek_assets::morvek2::registry::stealth;
using game::dismemberment::HeadRest;
using game::dismemberment::Part;
using game::dismemberment::Settings;
using morvek_test::ControlWorld;

constexpr size_t kCutGuard = morvek_test::kControlGuardSlot;
constexpr size_t kCutHero = morvek_test::kControlHeroSlot;
// Lies outside the fall motions 0x0B00 to 0x0B05, so a Strike cause does not cut here at frame 5.
// The neighbouring 0x0B10 is refused by the stealth path.
constexpr int16_t kVictimMotion = 0x0B11;
constexpr int16_t kFallMotion = 0x0B01;
// Must stay at 15 or more for the playback test: at 14 motion frames update_dismemberment spends
// the cause without taking a part.
constexpr int16_t kCutEventFrame = 20;

// The actor at `slot` dead in a falling death at `frame`, its Death holding
// `cause`.
ControlWorld dead_actor(size_t slot, std::optional<cut::Cause> cause, int16_t frame = 15) {
    ControlWorld w = morvek_test::severing_world();
    actor::Actor& a = w.actor(slot);
    // An actor with health counts as revived, and update_dismemberment would clear its Death
    // instead of cutting.
    a.health = 0;
    a.motion.action = kFallMotion;
    // At the default of 15 a part can be taken, while at 14 the cause is used up without a draw.
    a.motion.frame = frame;
    a.death = cut::Death{cause, std::nullopt};
    return w;
}

// The guard as a stealth-kill victim at `frame` of 0xB11, the kill's next
// event a cut at kCutEventFrame.
struct StealthVictim {
    ControlWorld w = morvek_test::severing_world();
    // A TypeOne action is the one that cuts; a TypeZero at the same frame does not.
    stealth::Table table = morvek_test::stealth_table({{kCutEventFrame, stealth::TypeOne{}}});

    explicit StealthVictim(int16_t frame = kCutEventFrame) {
        actor::Actor& a = w.actor(kCutGuard);
        // No Death is set here, unlike in dead_actor: severing_frame itself gives the dead victim
        // one with a Stealth cause.
        a.health = 0;
        a.motion.action = kVictimMotion;
        a.motion.frame = frame;
        // The session's playback holds the hero, style and next index that find the event in the
        // table. Without a session the Death is still armed, but there is no cut.
        w.world.controls.stealth = morvek_test::stealth_session(0);
    }
};

// severable reads one of two switches: `player` for the player, whose kind is then ignored, and
// `enabled` for the others, who also need a fitting kind. The group is the second hex digit of the
// kind, and the rows test both ends of 1 to 6: 0x65 gives 6 and passes, 0x75 gives 7 and fails.
TEST(Morvek2Dismemberment, WhoMayLoseAPart) {
    struct Case {
        const char* name;
        bool enabled;
        bool player_setting;
        bool player;
        int16_t kind;
        bool severable;
    };
    // Kind 26 is 0x1A, which is in group 1, so the group test alone would let it through; it is a
    // separate exception. In the rows that test a switch the other switch has the opposite value,
    // so reading the wrong one fails the row.
    for (const Case& c : std::vector<Case>{
             {"guard group 1", true, false, false, 0x15, true},
             {"guard group 6", true, false, false, 0x65, true},
             {"kind 26", true, true, false, 26, false},
             {"group 0", true, true, false, 0x05, false},
             {"group 7", true, true, false, 0x75, false},
             {"guards off", false, true, false, 0x15, false},
             {"player on, whatever its kind", false, true, true, 0x00, true},
             {"player off", true, false, true, 0x15, false},
         }) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.enabled = c.enabled;
        s.player = c.player_setting;
        EXPECT_EQ(cut::severable(s, c.player, c.kind), c.severable);
    }
}

// A draw hits when its remainder by 100 is below the chance, except for one special value in each
// function. head_hits at 4 wants a multiple of 25, and arm_hits at 50 wants an odd draw.
TEST(Morvek2Dismemberment, ChanceForms) {
    struct Case {
        const char* name;
        bool arm;
        uint16_t chance;
        int32_t draw;
        bool hits;
    };
    // The draws are picked so that the plain and the special rule disagree. For head 4, 75 hits as
    // a multiple of 25 although 75 is not below 4, and 3 misses although it is. For arm 50, 98765
    // hits because it is odd, with a remainder of 65, and 2 misses. At head 50 the odd 151 misses,
    // because its remainder 51 is too high.
    for (const Case& c : std::vector<Case>{
             {"head 4: a multiple of 25", false, 4, 75, true},
             {"head 4: otherwise", false, 4, 3, false},
             {"head 30: 29", false, 30, 129, true},
             {"head 30: 30", false, 30, 130, false},
             {"head 50 is a plain chance", false, 50, 149, true},
             {"head 50 misses at 51", false, 50, 151, false},
             {"arm 50: odd", true, 50, 98765, true},
             {"arm 50: even", true, 50, 2, false},
             {"arm 4 is a plain chance", true, 4, 103, true},
             {"arm 4 misses at 25", true, 4, 25, false},
             {"arm 0 never", true, 0, 0, false},
             {"arm 100 always", true, 100, 99, true},
         }) {
        SCOPED_TRACE(c.name);
        // The comparison is strict, which makes 0 mean never and 100 mean always: a remainder of 0
        // is not below 0, and 99 is below 100.
        EXPECT_EQ(c.arm ? cut::arm_hits(c.draw, c.chance) : cut::head_hits(c.draw, c.chance), c.hits);
    }
}

// On flat ground the two sideways speeds are halved toward zero. On a slope they are replaced by
// -50 times the slope, so (2, 0) turns 30 and 30 into -100 and 0, and whatever speed the part had
// before is lost.
TEST(Morvek2Dismemberment, LandingSlidesBouncesAndRests) {
    struct Case {
        const char* name;
        uint64_t index;
        std::array<int16_t, 3> velocity;
        std::array<int16_t, 2> slope;
        std::array<int16_t, 3> after;
        int16_t pitch;
        bool moving;
    };
    // Rest is decided on the speed after the bounce, with 20 in either direction still counting as
    // movement: 40 becomes -20 and goes on, 39 becomes -19 and stops. The halving must drop the
    // fraction, since rounding 19.5 up would give one more bounce.
    for (const Case& c : std::vector<Case>{
             {"40 bounces at -20", cut::kHead, {0, 40, 0}, {0, 0}, {0, -20, 0}, 7, true},
             {"39 rests at -19", cut::kHead, {0, 39, 0}, {0, 0}, {0, -19, 0}, 7, false},
             {"-41 bounces down at 20", cut::kHead, {0, -41, 0}, {0, 0}, {0, 20, 0}, 7, true},
             {"flat halves toward zero", cut::kRightArm, {-7, 80, 9}, {0, 0}, {-3, -40, 4}, 1024, true},
             {"slope (2, 0) pushes", cut::kOtherArm, {30, 80, 30}, {2, 0}, {-100, -40, 0}, 1024, true},
             {"slope (0, -3) pushes", cut::kHead, {30, 80, 30}, {0, -3}, {0, -40, 150}, 7, true},
         }) {
        SCOPED_TRACE(c.name);
        Part part;
        part.index = c.index;
        part.velocity = c.velocity;
        part.rotation = {7, 100, 0};
        part.moving = true;
        cut::slide(part, c.slope);
        // bounce returns true when the part has come to rest, the opposite of the `moving` flag
        // that it leaves behind.
        EXPECT_EQ(cut::bounce(part), !c.moving);
        EXPECT_EQ(part.velocity, c.after);
        // An arm gets a pitch of 1024 on contact, whatever it had before. The head keeps its 7,
        // because turn_head is what gives it a pose.
        EXPECT_EQ(part.rotation, (std::array<int16_t, 3>{c.pitch, 100, 0}));
        EXPECT_EQ(part.moving, c.moving);
    }
    Part falling;
    falling.velocity = {5, -100, 5};
    // Up is negative, so falling adds 20 to the vertical speed at each step: -100 becomes -80. The
    // sideways speeds do not change in the air.
    cut::fall(falling);
    EXPECT_EQ(falling.velocity, (std::array<int16_t, 3>{5, -80, 5}));
}

// While the head moves, turn_head subtracts the vertical speed from its pitch. At rest it sets
// pitch and roll for the chosen pose and keeps the yaw, 500 here. Varied goes by the root's
// remainder by 3: roots 3, 4 and 5 give face up, left and right.
TEST(Morvek2Dismemberment, HeadSpinsWhileMovingAndRestsInTheChosenPose) {
    struct Case {
        const char* name;
        HeadRest rest;
        size_t root;
        std::array<int16_t, 3> rotation;
    };
    for (const Case& c : std::vector<Case>{
             {"tumble keeps", HeadRest::Tumble, 0, {300, 500, 700}},
             {"face up", HeadRest::FaceUp, 0, {-1024, 500, 0}},
             {"left", HeadRest::Left, 0, {0, 500, -1024}},
             {"right", HeadRest::Right, 0, {0, 500, 1024}},
             {"varied, root 3: face up", HeadRest::Varied, 3, {-1024, 500, 0}},
             {"varied, root 4: left", HeadRest::Varied, 4, {0, 500, -1024}},
             {"varied, root 5: right", HeadRest::Varied, 5, {0, 500, 1024}},
         }) {
        SCOPED_TRACE(c.name);
        Part head;
        head.index = cut::kHead;
        head.rotation = {300, 500, 700};
        // A head at rest can still hold the speed left by its last bounce. The flag, not the
        // speed, has to decide, or the Tumble row would turn from 300 to 319.
        head.velocity = {0, -19, 0};
        cut::turn_head(head, c.rest, c.root);
        EXPECT_EQ(head.rotation, c.rotation);
    }
    Part spinning;
    spinning.index = cut::kHead;
    spinning.moving = true;
    spinning.rotation = {4090, 1, 2};
    spinning.velocity = {0, -80, 0};
    cut::turn_head(spinning, HeadRest::FaceUp, 0);
    // 4090 minus -80 is 4170: the pitch is not wrapped at 4096, and the FaceUp setting has no
    // effect until the head stops.
    EXPECT_EQ(spinning.rotation, (std::array<int16_t, 3>{4170, 1, 2}));
    Part arm;
    arm.index = cut::kRightArm;
    arm.rotation = {1, 2, 3};
    cut::turn_head(arm, HeadRest::FaceUp, 0);
    // An arm at rest is left alone even with a pose chosen, so callers may pass any part.
    EXPECT_EQ(arm.rotation, (std::array<int16_t, 3>{1, 2, 3}));
}

// A smaller y is higher. A moving part above its floor keeps its height and one below it is lifted
// onto it, while a part at rest is put on the floor even from above, as -50 becomes 0. Without a
// floor the height stays as it is.
TEST(Morvek2Dismemberment, AMovedPartMeetsItsFloor) {
    struct Case {
        int32_t y;
        std::optional<int32_t> floor;
        bool moving;
        int32_t after;
    };
    for (const Case& c : std::vector<Case>{{-50, std::nullopt, true, -50},
                                           {-50, 0, true, -50},
                                           {30, 0, true, 0},
                                           {-50, 0, false, 0},
                                           {0, 0, true, 0}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(cut::resting_height(c.y, c.floor, c.moving), c.after);
    }
}


// The result is the translation that leaves the supporting vertex 2 above the ground. In the flat
// row the floor is at 0 and the vertex at -101, so the part rests at 99, because 99 - 101 is -2.
TEST(Morvek2Dismemberment, APartRestsTwoAboveTheGroundUnderItsLowestVertex) {
    using morvek_test::CameraGround;
    // 4096 stands for one, so 2048 halves the height. The product of -101 and 2048 shifted down by
    // 12 is -51, and 49 - 51 is again -2; rounding toward zero would give 48 instead.
    constexpr math::Rotation kHalfHeight = {{{4096, 0, 0}, {0, 2048, 0}, {0, 0, 4096}}};
    struct Case {
        const char* name;
        CameraGround ground;
        math::Rotation rotation;
        Vector3<int32_t> translation;
        std::optional<int32_t> rest;
    };
    // In the sunk rows the highest vertex is 300 above the part's origin, so at 1300 it lies 1000
    // deep. It is then the one vertex that still finds the ground, and raising the part by 1002
    // brings it to -2. One unit deeper no vertex counts, and the answer is empty.
    const std::vector<Case> cases{
        // The lowest vertex (-101) 300 above the floor.
        {"flat", CameraGround::Open, math::kIdentityRotation, {0, -199, 0}, -199 + 298},
        // -101 halved shifts to -51, not -50.
        {"shifted", CameraGround::Open, kHalfHeight, {0, -249, 0}, 49},
        {"no ground", CameraGround::Small, math::kIdentityRotation, {3000, -199, 0}, std::nullopt},
        // The highest vertex exactly 1000 below the floor still counts.
        {"sunk 1000", CameraGround::Open, math::kIdentityRotation, {0, 1300, 0}, 1300 - 1000 - 2},
        {"sunk deeper", CameraGround::Open, math::kIdentityRotation, {0, 1301, 0}, std::nullopt},
        {"class 1", CameraGround::Ceiling, math::kIdentityRotation, {0, -2700, 0}, std::nullopt},
    };
    const std::vector<morvek_assets::model::Geometry> part = morvek_test::resting_part();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ground = morvek_test::camera_ground(c.ground);
        // A new cursor for each row keeps what one search leaves in it from helping the next.
        terrain::Cursor cursor;
        const auto rest = cut::supported_height(part, math::Matrix{c.rotation, c.translation}, ground, cursor);
        // The answer has two levels: a failure means that the collision data cannot be used, while
        // a success without a value means that nothing supports the part.
        ASSERT_TRUE(rest.ok()) << rest.error();
        EXPECT_EQ(*rest, c.rest);
    }
    terrain::Cursor cursor;
    const auto broken = cut::supported_height(part, math::Matrix{},
                                              morvek_test::terrain_stage(morvek_test::TerrainStage::ZeroSize), cursor);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "Invalid Morvek 2 collision cell size");
    // A part without geometry has no vertex to rest on, which counts as no support and not as an
    // error.
    EXPECT_EQ(*cut::supported_height({}, math::Matrix{}, morvek_test::camera_ground(CameraGround::Open), cursor),
              std::nullopt);
}
// severing_frame works in two stages. First it arms the Death with a Stealth cause if the actor is
// dead, in the victim motion and severable; then it answers true if the playback's next event is a
// cut at the actor's current frame. Rows stopped in the first stage leave no Death, and the others
// leave it armed.
TEST(Morvek2SeveringFrame, AStealthKillCutsAtItsCutEvent) {
    struct Case {
        const char* name;
        std::function<void(StealthVictim&)> change;
        bool cuts;
        bool armed;
    };
    // A hero, style or next index with nothing to play counts as no event and gives false. With
    // one event in the list, a next of 1 is already past its end.
    const std::vector<Case> cases = {
        {"the cut event's frame", [](StealthVictim&) {}, true, true},
        {"alive", [](StealthVictim& k) { k.w.actor(kCutGuard).health = 1; }, false, false},
        {"another victim motion", [](StealthVictim& k) { k.w.actor(kCutGuard).motion.action = 0x0B10; }, false, false},
        {"guards off", [](StealthVictim& k) { k.w.world.controls.dismemberment.enabled = false; }, false, false},
        {"kind 26", [](StealthVictim& k) { k.w.actor(kCutGuard).kind = 26; }, false, false},
        {"a frame early", [](StealthVictim& k) { k.w.actor(kCutGuard).motion.frame = kCutEventFrame - 1; }, false,
         true},
        {"not a cut event",
         [](StealthVictim& k) { k.table[0][morvek_test::kSeveringStyle][0].action = stealth::TypeZero{30}; }, false,
         true},
        {"next past the list", [](StealthVictim& k) { k.w.world.controls.stealth->playback.next = 1; }, false, true},
        {"hero 3", [](StealthVictim& k) { k.w.world.controls.stealth->playback.hero = 3; }, false, true},
        {"sequence 7", [](StealthVictim& k) { k.w.world.controls.stealth->playback.style = 7; }, false, true},
        {"no session", [](StealthVictim& k) { k.w.world.controls.stealth.reset(); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StealthVictim kill;
        c.change(kill);
        EXPECT_EQ(kill.w.world.severing_frame(kCutGuard, kill.table), c.cuts);
        const auto& death = kill.w.actor(kCutGuard).death;
        EXPECT_EQ(death.has_value(), c.armed);
        if (death) { EXPECT_EQ(death->cause, (std::optional<cut::Cause>(cut::Stealth{}))); }
        // Armed once, the next frame's test goes straight to the event.
        if (c.armed) { EXPECT_EQ(kill.w.world.severing_frame(kCutGuard, kill.table), c.cuts); }
    }

    // The player as a victim needs the player's switch.
    for (const bool player : {true, false}) {
        StealthVictim kill;
        kill.w.world.controls.dismemberment.player = player;
        actor::Actor& hero = kill.w.actor(kCutHero);
        hero.health = 0;
        hero.motion.action = kVictimMotion;
        hero.motion.frame = kCutEventFrame;
        // The same dead player in the same motion and frame is cut or spared by the `player`
        // switch alone.
        EXPECT_EQ(kill.w.world.severing_frame(kCutHero, kill.table), player);
    }
    StealthVictim kill;
    // The number of agents is the first index without one, and the answer is a plain false.
    EXPECT_FALSE(kill.w.world.severing_frame(kill.w.world.agents.size(), kill.table));
}

// For a Strike the frame must be exactly 5, as 4 and 6 both fail, and the motion must lie in
// 0x0B00 to 0x0B05 or 0x0A21 to 0x0A25. The rows test the ends of these ranges and the values next
// to them.
TEST(Morvek2SeveringFrame, OtherDeathsCutOnTheFifthFrameOfAFallOrALyingMotion) {
    struct Case {
        int16_t motion;
        int16_t frame;
        bool cuts;
    };
    for (const Case& c : std::vector<Case>{{0x0B00, 5, true},
                                           {0x0B05, 5, true},
                                           {0x0B03, 4, false},
                                           {0x0B03, 6, false},
                                           {0x0B06, 5, false},
                                           {0x0A21, 5, true},
                                           {0x0A25, 5, true},
                                           {0x0A20, 5, false},
                                           {0x0A26, 5, false},
                                           {kVictimMotion, 5, false}}) {
        // Packs motion and frame into one number for the failure message. 0x0B00 is 2816, so frame
        // 5 gives 281605.
        SCOPED_TRACE(c.motion * 100 + c.frame);
        ControlWorld w = dead_actor(kCutGuard, cut::Strike{true}, c.frame);
        w.actor(kCutGuard).motion.action = c.motion;
        // The empty table shows that a Strike needs no event list, unlike a stealth kill.
        EXPECT_EQ(w.world.severing_frame(kCutGuard, {}), c.cuts);
    }
    // A used cause cuts no more.
    ControlWorld used = dead_actor(kCutGuard, std::nullopt, 5);
    EXPECT_FALSE(used.world.severing_frame(kCutGuard, {}));
}

// The cause decides what is tried. Stealth tries the head, a guard's Strike{false} tries the arms,
// and Strike{true} tries the head and then the arms. The player's Strike tries the head first even
// when it is false, with the player's own chances. Each row gets a seed whose first draws fit its
// predicate, and the number of draws shows how far the choice went.
TEST(Morvek2Dismemberment, TheCauseAndTheSettingsChooseThePart) {
    using Draws = std::function<bool(random::Random&)>;
    const auto odd = [](random::Random& r) { return (r.next() & 1) != 0; };
    const auto even = [](random::Random& r) { return (r.next() & 1) == 0; };
    const auto by25 = [](random::Random& r) { return r.next() % 25 == 0; };
    const auto mod100 = [](int32_t v) { return [v](random::Random& r) { return r.next() % 100 == v; }; };
    // The predicates run in order on one stream and each takes its own draw, so all({odd, even})
    // asks for an odd first draw and an even second one.
    const auto all = [](std::vector<Draws> each) {
        return [each](random::Random& r) {
            for (const Draws& d : each)
                if (!d(r)) return false;
            return true;
        };
    };
    struct Case {
        const char* name;
        size_t slot;
        cut::Cause cause;
        Settings settings;
        Draws draws;
        std::optional<uint64_t> part;
        uint64_t calls;
    };
    // Rows without a change use the default chances of Settings, which are 4 for the head and 50
    // for an arm and its side. Changing those defaults would take these rows away from the two
    // special rules.
    Settings on;
    on.enabled = true;
    on.player = true;
    const auto with = [&](auto change) {
        Settings s = on;
        change(s);
        return s;
    };
    // One draw goes to each head or arm decision, one to the side and two to the arm's sideways
    // speed. So a blow that takes an arm costs 4 draws, and a dive that misses the head first
    // costs 5. A head chance of 0 still draws, which is why the player's arm row also costs 5. A
    // taken head ends the choice after 1.
    const std::vector<Case> cases = {
        {"stealth 4: a multiple of 25", kCutGuard, cut::Stealth{}, on, by25, cut::kHead, 1},
        {"stealth 4: otherwise", kCutGuard, cut::Stealth{}, on, [](random::Random& r) { return r.next() % 25 != 0; },
         std::nullopt, 1},
        {"stealth 30: 29", kCutGuard, cut::Stealth{}, with([](Settings& s) { s.stealth_head = 30; }), mod100(29),
         cut::kHead, 1},
        {"stealth 30: 30", kCutGuard, cut::Stealth{}, with([](Settings& s) { s.stealth_head = 30; }), mod100(30),
         std::nullopt, 1},
        {"blow: odd, odd", kCutGuard, cut::Strike{false}, on, all({odd, odd}), cut::kRightArm, 4},
        {"blow: odd, even", kCutGuard, cut::Strike{false}, on, all({odd, even}), cut::kOtherArm, 4},
        {"blow: even", kCutGuard, cut::Strike{false}, on, even, std::nullopt, 1},
        {"blow: arms 30 at 29, right 0", kCutGuard, cut::Strike{false},
         with([](Settings& s) {
             s.arms = 30;
             s.right_arm = 0;
         }),
         mod100(29), cut::kOtherArm, 4},
        {"dive: head", kCutGuard, cut::Strike{true}, on, by25, cut::kHead, 1},
        {"dive: no head, odd, odd", kCutGuard, cut::Strike{true}, on,
         all({[](random::Random& r) { return r.next() % 25 != 0; }, odd, odd}), cut::kRightArm, 5},
        {"player: head", kCutHero, cut::Strike{false}, on, by25, cut::kHead, 1},
        {"player: its own arm chances", kCutHero, cut::Strike{false},
         with([](Settings& s) {
             s.player_head = 0;
             s.player_arms = 100;
             s.player_right_arm = 0;
             s.arms = 0;
         }),
         [](random::Random&) { return true; }, cut::kOtherArm, 5},
        {"player off", kCutHero, cut::Strike{false}, with([](Settings& s) { s.player = false; }), by25, std::nullopt,
         0},
        {"guards off", kCutGuard, cut::Stealth{}, with([](Settings& s) { s.enabled = false; }), by25, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = dead_actor(c.slot, c.cause);
        w.world.controls.dismemberment = c.settings;
        w.world.random = random::Random(morvek_test::seed_where(c.draws));
        // Measured as a difference, so the test does not depend on where a new stream starts its
        // count.
        const uint64_t before = w.world.random.calls;
        ASSERT_TRUE(w.world.update_dismemberment(c.slot, w.assets, true).ok());
        EXPECT_EQ(w.world.random.calls - before, c.calls);
        const auto& death = w.actor(c.slot).death;
        ASSERT_TRUE(death.has_value());
        // The cause is spent whatever the outcome, even with the switches off, so a later call
        // cannot try its luck again.
        EXPECT_EQ(death->cause, std::nullopt);
        ASSERT_EQ(death->part.has_value(), c.part.has_value());
        if (c.part) { EXPECT_EQ(death->part->index, *c.part); }
    }
}

TEST(Morvek2Dismemberment, NoCutBeforeFifteenFramesOrWithoutTheRequest) {
    // At exactly 14 frames the cause is used up for nothing.
    ControlWorld early = dead_actor(kCutGuard, cut::Strike{false}, 14);
    // An odd first draw would take an arm at a chance of 50, so the missing part comes from the
    // frame and not from a failed draw.
    early.world.random =
        random::Random(morvek_test::seed_where([](random::Random& r) { return (r.next() & 1) != 0; }));
    ASSERT_TRUE(early.world.update_dismemberment(kCutGuard, early.assets, true).ok());
    EXPECT_EQ(early.world.random.calls, 0u);
    EXPECT_EQ(early.actor(kCutGuard).death, (std::optional<cut::Death>(cut::Death{})));

    // Without `sever` nothing is taken.
    ControlWorld waiting = dead_actor(kCutGuard, cut::Strike{false});
    ASSERT_TRUE(waiting.world.update_dismemberment(kCutGuard, waiting.assets, false).ok());
    // The cause has to survive calls without `sever`, because victim_step makes this call on the
    // frames before the cut too.
    EXPECT_EQ(waiting.actor(kCutGuard).death->cause, (std::optional<cut::Cause>(cut::Strike{false})));
    EXPECT_EQ(waiting.world.random.calls, 0u);

    // A dead actor without a Death is left alone.
    ControlWorld bare = dead_actor(kCutGuard, std::nullopt);
    bare.actor(kCutGuard).death.reset();
    ASSERT_TRUE(bare.world.update_dismemberment(kCutGuard, bare.assets, true).ok());
    EXPECT_EQ(bare.actor(kCutGuard).death, std::nullopt);
}

// Both parts become roots at the place where they hung, but they are thrown differently: the head
// along the actor's facing without a draw, the arm in a drawn direction.
TEST(Morvek2Dismemberment, ACutPartBecomesALooseRootWhereItHung) {
    for (const uint64_t index : {cut::kHead, cut::kRightArm}) {
        SCOPED_TRACE(index);
        // The cause selects the part: Stealth goes for the head, and a default Strike goes
        // straight to the arms. With the chances at 100 below, any draw succeeds.
        const cut::Cause cause = index == cut::kHead ? cut::Cause{cut::Stealth{}} : cut::Cause{cut::Strike{}};
        ControlWorld w = dead_actor(kCutGuard, cause);
        w.actor(kCutGuard).rotation.y = 1024;
        w.world.controls.dismemberment.stealth_head = 100;
        w.world.controls.dismemberment.arms = 100;
        w.world.controls.dismemberment.right_arm = 100;
        const size_t node = w.world.instances[kCutGuard].rig.joints[index];
        const std::optional<size_t> parent = w.world.scene.models[node].parent;
        ASSERT_TRUE(parent.has_value());
        // Parent and world matrix are read before the cut, which clears the parent. A root's local
        // matrix is its world matrix, so the part stays in place if it takes over this one.
        const math::Matrix hung = w.world.scene.world(node).value();
        // A copy of the stream, advanced by hand below. Its equality with the world's stream
        // afterwards proves that an arm takes exactly four draws.
        random::Random draws = w.world.random;
        ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, true).ok());

        const Part& part = *w.actor(kCutGuard).death->part;
        EXPECT_EQ(part.index, index);
        EXPECT_EQ(part.parent, std::optional<uint64_t>(*parent));
        EXPECT_EQ(part.rotation, (std::array<int16_t, 3>{0, 1024, 0}));
        EXPECT_TRUE(part.moving);
        if (index == cut::kHead) {
            const auto ahead = w.tables().math.velocity(1024, 100, 0);
            EXPECT_EQ(part.velocity, (std::array<int16_t, 3>{ahead.x, -100, ahead.z}));
        } else {
            draws.next();  // the arm
            draws.next();  // the side
            const int32_t x = draws.next();
            const int32_t z = draws.next();
            // A drawn speed is the remainder by 100 less 50, x before z: a draw of 130 gives 30 -
            // 50 = -20.
            EXPECT_EQ(part.velocity, (std::array<int16_t, 3>{int16_t(x % 100 - 50), -100, int16_t(z % 100 - 50)}));
            EXPECT_EQ(w.world.random, draws);
        }
        const scene::Model& model = w.world.scene.models[node];
        EXPECT_EQ(model.parent, std::nullopt);
        EXPECT_TRUE(model.flags & scene::kLoosePart);
        EXPECT_EQ(model.local, hung);
        // Besides the bit of the cut part, both rows lose bits 5 and 11, which make up 0x820.
        EXPECT_EQ(w.actor(kCutGuard).attached_mask(), ~((uint32_t(1) << index) | 0x820u));
    }
}

TEST(Morvek2Dismemberment, ALoosePartFliesUpAndSpinsInTheAir) {
    ControlWorld w = dead_actor(kCutGuard, cut::Stealth{});
    w.world.controls.dismemberment.stealth_head = 100;
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, true).ok());
    const size_t node = w.world.instances[kCutGuard].rig.joints[cut::kHead];
    const Part start = *w.actor(kCutGuard).death->part;
    const math::Vector3<int32_t> at = w.world.scene.models[node].local.translation;

    // Two steps up from where it hung: -80 then -60, the head turning by each.
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, false).ok());
    // The cause is already spent, so asking for a cut again just moves the loose part on.
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, true).ok());
    const Part& part = *w.actor(kCutGuard).death->part;
    EXPECT_EQ(part.velocity, (std::array<int16_t, 3>{start.velocity[0], -60, start.velocity[2]}));
    EXPECT_EQ(part.rotation, (std::array<int16_t, 3>{140, start.rotation[1], 0}));
    EXPECT_TRUE(part.moving);
    const scene::Model& model = w.world.scene.models[node];
    // The part moves by the speed after gravity: -100 becomes -80 and then -60, 140 up in all,
    // while the sideways speed is added twice unchanged. The pitch gains the same 140.
    EXPECT_EQ(model.local.translation,
              (math::Vector3<int32_t>{at.x + 2 * start.velocity[0], at.y - 140, at.z + 2 * start.velocity[2]}));
    EXPECT_EQ(model.local.rotation, w.tables().math.rotate_yxz({140, start.rotation[1], 0}));
    EXPECT_EQ(model.tick, 0u);
    EXPECT_TRUE(model.flags & scene::kLoosePart);
}

TEST(Morvek2Dismemberment, ARevivedActorGetsItsPartBackInTheSameStep) {
    ControlWorld w = dead_actor(kCutGuard, cut::Stealth{});
    w.world.controls.dismemberment.stealth_head = 100;
    // Copied before the cut, as the measure for what the restored world must look like.
    ControlWorld whole = w;
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, true).ok());
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, false).ok());
    ASSERT_TRUE(w.actor(kCutGuard).death->part.has_value());

    w.actor(kCutGuard).health = 50;
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, false).ok());
    EXPECT_EQ(w.actor(kCutGuard).death, std::nullopt);
    EXPECT_EQ(w.actor(kCutGuard).attached_mask(), 0xFFFFFFFFu);

    // Put back and published as if it had never come off.
    whole.actor(kCutGuard).health = 50;
    whole.actor(kCutGuard).death.reset();
    // The update has to publish the actor itself in the step that restores the part, or the guard
    // would differ from this copy, which is published once by hand.
    ASSERT_TRUE(whole.world.publish(kCutGuard, whole.assets).ok());
    // The whole rig is compared, so a parent, matrix or flag left from the loose state shows on
    // whichever joint has it.
    for (const size_t node : w.world.instances[kCutGuard].rig.joints) {
        SCOPED_TRACE(node);
        EXPECT_EQ(w.world.scene.models[node].parent, whole.world.scene.models[node].parent);
        EXPECT_EQ(w.world.scene.models[node].local, whole.world.scene.models[node].local);
        EXPECT_EQ(w.world.scene.models[node].flags, whole.world.scene.models[node].flags);
    }
}

TEST(Morvek2Dismemberment, RestoringWithoutALoosePartOnlyTakesTheDeathAway) {
    ControlWorld w = dead_actor(kCutGuard, cut::Strike{false});
    // False does not mean that nothing happened: there was no part to put back, but the Death is
    // gone. Calling again is harmless.
    EXPECT_FALSE(w.world.restore_dismemberment(kCutGuard));
    EXPECT_EQ(w.actor(kCutGuard).death, std::nullopt);
    EXPECT_FALSE(w.world.restore_dismemberment(kCutGuard));
    EXPECT_FALSE(w.world.restore_dismemberment(w.world.agents.size()));
}

TEST(Morvek2Dismemberment, ALoosePartNeedsItsDefinitionAndItsModel) {
    struct Case {
        const char* name;
        std::function<void(ControlWorld&)> change;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no definition", [](ControlWorld& w) { w.actor(kCutGuard).definition_override->kind = 99; },
         "Missing severed actor definition"},
        {"no model", [](ControlWorld& w) { w.assets.rigs.clear(); }, "Missing severed actor model"},
        {"a part past the rig", [](ControlWorld& w) { w.actor(kCutGuard).death->part->index = 40; },
         "Missing Morvek 2 severed joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = dead_actor(kCutGuard, cut::Stealth{});
        w.world.controls.dismemberment.stealth_head = 100;
        // The cut succeeds first and the world is changed after it, so the error comes from the
        // step that moves a part already loose.
        ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, true).ok());
        c.change(w);
        const auto failed = w.world.update_dismemberment(kCutGuard, w.assets, false);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.error);
    }
    ControlWorld w = morvek_test::severing_world();
    // An unknown actor is an error here, while severing_frame and restore_dismemberment answer it
    // with false.
    EXPECT_EQ(w.world.update_dismemberment(w.world.agents.size(), w.assets, true).error(), "Missing Morvek 2 actor");
}

// The victim's frames of a stealth kill: the severing test, the
// dismemberment step, then what the victim's own step does to the playback
// and the motion.
void victim_step(ControlWorld& w, const stealth::Table& table) {
    const bool sever = w.world.severing_frame(kCutGuard, table);
    // A failed ASSERT leaves just this helper, so the caller's loop goes on with the next step.
    ASSERT_TRUE(w.world.update_dismemberment(kCutGuard, w.assets, sever).ok());
    actor::Actor& a = w.actor(kCutGuard);
    auto& playback = w.world.controls.stealth->playback;
    const auto& events = table[playback.hero][playback.style];
    // Must follow the severing test. At frame 20 the test still needs `next` at 0; moving it to 1
    // afterwards keeps the same event from being met again.
    if (playback.next < events.size() && events[playback.next].frame == a.motion.frame) ++playback.next;
    ++a.motion.frame;
    w.world.scene.finish_tick();
}

TEST(Morvek2Dismemberment, AStealthKillPlaysTheSameAfterASaveAtTheCut) {
    const auto run = [](std::optional<int> save_at) {
        // Starting at frame 0 keeps step and frame numbers equal, so the cut at frame 20 falls in
        // step 20.
        StealthVictim kill(0);
        kill.w.world.random =
            random::Random(morvek_test::seed_where([](random::Random& r) { return r.next() % 25 == 0; }));
        for (int step = 0; step < 60; ++step) {
            victim_step(kill.w, kill.table);
            if (step == kCutEventFrame) { EXPECT_TRUE(kill.w.actor(kCutGuard).death->part.has_value()); }
            if (save_at && step == *save_at) {
                // Saved right after the cut, when the part is loose, the cause spent and the
                // playback moved on. The table is not in the World and is simply used again.
                const auto restored = codec::decode<World>(codec::encode(kill.w.world));
                EXPECT_TRUE(restored.ok());
                kill.w.world = *restored;
            }
        }
        // One draw in 60 steps, for the head's chance, as the throw and the flight take none.
        EXPECT_EQ(kill.w.world.random.calls, 1u);
        // The part is still moving at the end, so the steps after the restore go on changing the
        // state that is compared.
        EXPECT_TRUE(kill.w.actor(kCutGuard).death->part->moving);
        return codec::encode(kill.w.world);
    };
    const auto unbroken = run(std::nullopt);
    // Shows first that two runs without a save agree; otherwise a difference after a save would
    // prove nothing.
    EXPECT_EQ(run(std::nullopt), unbroken);
    EXPECT_EQ(run(kCutEventFrame), unbroken);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
