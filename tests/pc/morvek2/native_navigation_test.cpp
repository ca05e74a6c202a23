/*
 * Checks apply(), which turns a pad word and a session's stick input into the pad for an update,
 * and which may also turn the player and set the camera's initial pitch. Tests copy a session with
 * fixed input, change a condition and compare the returned pad, the player's facing and the pitch.
 * A steerable player is turned and sent forward, a blocked one gets plain d-pad bits, and a new
 * aiming press faces the player along the camera. Yaw is in radians, while headings count 4096 to
 * a full turn. One test runs whole updates to see that steering replays exactly.
 */
#include "pc/morvek2/native/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/morvek2/mission.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::navigation {
namespace {

namespace m2 = morvek_core::morvek2;
using m2::actor::State;
using ::morvek_pc::navigation::NativeInput;
using morvek_test::SessionDisc;

// Each direction is a single bit, so they can be joined: left and down together are 0x00C0.
constexpr uint16_t kUp = 0x0010, kRight = 0x0020, kDown = 0x0040, kLeft = 0x0080, kSquare = 0x8000;

// Loaded on first use and kept const; the tests work on copies.
const Session& loaded() {
    static const Session session = [] {
        auto s = Session::load(SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// The area's session with navigation input: yaw 0, no stick, dead zone 10.
Session steering() {
    Session s = loaded();
    // The dead zone is a percentage, so 10 means the first tenth of the stick's travel counts as
    // no movement.
    s.navigation = NativeInput{.yaw = 0, .pitch = 0, .sticks = {}, .deadzone = 10, .align_aim = false};
    return s;
}

m2::actor::Actor& player(Session& s) { return *s.world.player(); }

TEST(Morvek2NativeNavigation, TheAreaStartsSteerable) {
    const Session s = steering();
    // Other tests build on this: if the area began with the player blocked, their sticks would
    // give d-pad bits instead of turning anyone.
    EXPECT_TRUE(s.world.player_can_steer());
    EXPECT_TRUE(s.world.player_can_orbit());
}

TEST(Morvek2NativeNavigation, WithoutInputThePadPassesAndTheAimAlignmentClears) {
    Session s = loaded();
    // A pitch is set beforehand so that its clearing can be seen, even though there is no
    // navigation input at all.
    s.world.camera.initial_pitch = 100;
    const int16_t facing = player(s).rotation.y;
    for (const uint16_t pad : {uint16_t(0), uint16_t(0x0030), uint16_t(0x0400), uint16_t(0xFFFF)}) {
        const auto out = apply(s, pad);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.value(), pad);
    }
    EXPECT_FALSE(s.world.camera.initial_pitch);
    EXPECT_EQ(player(s).rotation.y, facing);
}

// The stick's response where the player cannot be steered (camera mode 6):
// its direction as plain d-pad bits over the pad.
TEST(Morvek2NativeNavigation, TheSticksDeadZoneAndThresholdGiveDpadBits) {
    struct Case {
        std::string name;
        uint16_t pad;
        ::morvek_pc::navigation::Stick first, second;
        uint16_t deadzone;
        int16_t camera;
        // The stick's bits are added to the pad. Up and down held together cancel out when the
        // direction is chosen, so the stick is still read, but both bits stay in the result.
        uint16_t expected;
    };
    // Past a zone z the stick v scales to (v - z) / (1 - z): 0.3 gives 0.2 / 0.9 = 0.22 and 0.6
    // gives 0.5 / 0.9 = 0.56. The zone is held between 5 and 40 %. At 5 %, 0.37 gives 0.34 and
    // sets no bit while 0.4 gives 0.37 and does, so the threshold lies between those two.
    const std::vector<Case> cases = {
        {"0.3 past a 10 % zone scales to 0.22", 0, {0.3f, 0}, {}, 10, 6, 0},
        {"0.6 past a 10 % zone scales to 0.56", 0, {0.6f, 0}, {}, 10, 6, kRight},
        {"left and down", 0, {-0.6f, -0.6f}, {}, 10, 6, kLeft | kDown},
        {"up", 0, {0, 0.9f}, {}, 10, 6, kUp},
        {"a zone of 0 acts as 5 %", 0, {0.37f, 0}, {}, 0, 6, 0},
        {"a zone of 5 % lets 0.4 through", 0, {0.4f, 0}, {}, 5, 6, kRight},
        {"a zone of 90 acts as 40 %", 0, {0.7f, 0}, {}, 90, 6, kRight},
        {"inside the zone", 0, {0.1f, 0.1f}, {}, 40, 6, 0},
        {"a stick past 1 is held to 1", 0, {3.0f, 0}, {}, 10, 6, kRight},
        {"not a number", 0, {std::numeric_limits<float>::quiet_NaN(), 0}, {}, 10, 6, 0},
        {"an infinite stick", 0, {std::numeric_limits<float>::infinity(), 0}, {}, 10, 6, 0},
        {"up and down held: the stick", kUp | kDown, {0.6f, 0}, {}, 10, 6, kUp | kDown | kRight},
        {"a net d-pad direction wins", kRight, {-0.9f, 0}, {}, 10, 6, kRight},
        {"up, down and right held: right", kUp | kDown | kRight, {0, -0.9f}, {}, 10, 6, kUp | kDown | kRight},
        {"a d-pad diagonal", kUp | kLeft, {}, {}, 10, 6, kUp | kLeft},
        {"the second stick alone is not read", 0, {0.3f, 0}, {0.3f, 0}, 10, 6, 0},
        {"L1 adds the second stick", kL1, {0.3f, 0}, {0.3f, 0}, 10, 6, kL1 | kRight},
        {"camera mode 20 adds the second stick", 0, {0.3f, 0}, {0.3f, 0}, 10, 20, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = steering();
        s.navigation->sticks = {c.first, c.second};
        s.navigation->deadzone = c.deadzone;
        s.world.camera.mode = c.camera;
        const int16_t facing = player(s).rotation.y;
        const auto out = apply(s, c.pad);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.value(), c.expected);
        // Where the player cannot be steered the direction goes into the pad alone, and the facing
        // must not move.
        EXPECT_EQ(player(s).rotation.y, facing);
    }
}

TEST(Morvek2NativeNavigation, AStickTurnsASteerablePlayerRelativeToTheCamera) {
    struct Case {
        float yaw;
        ::morvek_pc::navigation::Stick stick;
        // Headings are compared without wrapping: -1024 is a quarter turn and the same direction
        // as 3072. Pushing the stick up gives -2048 at yaw 0 and -1024 at pi / 2, so a quarter
        // turn of yaw adds 1024.
        int16_t heading;
    };
    // The camera looking along -z at yaw 0: right is -x, heading -1024.
    for (const Case& c : std::vector<Case>{{0, {0.6f, 0}, -1024}, {0, {0, 0.6f}, -2048},
                                           {float(std::numbers::pi / 2), {0, 0.6f}, -1024}}) {
        SCOPED_TRACE(c.heading);
        Session s = steering();
        s.navigation->yaw = c.yaw;
        s.navigation->sticks[0] = c.stick;
        // The bit 0x0100 lies outside the four d-pad bits, so it shows that other buttons come
        // through.
        const auto out = apply(s, 0x0100);
        ASSERT_TRUE(out.ok()) << out.error();
        // Forward with the other buttons kept.
        EXPECT_EQ(out.value(), 0x0100 | kUp);
        // One call turns the player the whole way, with no gradual approach to the heading.
        EXPECT_EQ(player(s).rotation.y, c.heading);
    }
    // No direction: the d-pad bits are cleared and nobody turns.
    Session still = steering();
    const int16_t facing = player(still).rotation.y;
    // Up and down cancel and the stick is centred. For a steerable player both bits are removed,
    // unlike the blocked case, where they stay in the pad.
    EXPECT_EQ(apply(still, 0x0100 | kUp | kDown).value(), 0x0100);
    EXPECT_EQ(player(still).rotation.y, facing);
}

TEST(Morvek2NativeNavigation, SquareWalksInThePlayersFrameWithoutTurning) {
    // The stick pushed away from the camera at yaw 0, by the player's facing.
    const std::vector<std::pair<int16_t, uint16_t>> cases = {{0, kDown}, {1024, kRight}, {2048, kUp}, {3072, kLeft}};
    // The push points half a turn round at heading 2048, and the bit follows from that less the
    // facing: 2048 - 2048 = 0 is up, 2048 - 1024 = 1024 is right, 2048 - 3072 = -1024 is left, and
    // 2048 - 0 is down.
    for (const auto& [facing, bit] : cases) {
        SCOPED_TRACE(facing);
        Session s = steering();
        player(s).rotation.y = facing;
        s.navigation->sticks[0] = {0, 0.9f};
        const auto out = apply(s, kSquare);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.value(), kSquare | bit);
        EXPECT_EQ(player(s).rotation.y, facing);
    }
}

// Each condition that keeps the player from camera-relative movement: the
// stick's bits in the pad and the player left as it faced.
TEST(Morvek2NativeNavigation, EveryBlockingConditionFallsBackToDpadBits) {
    // L1 and Circle have empty functions because they block through the pad word, which the loop
    // picks by name; the others change the World.
    const std::vector<std::pair<std::string, std::function<void(Session&)>>> blocks = {
        {"L1", [](Session&) {}},
        {"Circle", [](Session&) {}},
        {"the mission ending",
         [](Session& s) { s.world.mission.phase = m2::mission::phase::Ending{m2::mission::Outcome::Arrived, 30, 0}; }},
        {"player mode 3", [](Session& s) { s.world.script = 3; }},
        {"health 0", [](Session& s) { player(s).health = 0; }},
        {"state Wall", [](Session& s) { player(s).state = State::Wall; }},
        {"state Ledge", [](Session& s) { player(s).state = State::Ledge; }},
        {"state Item", [](Session& s) { player(s).state = State::Item; }},
        {"state Dead", [](Session& s) { player(s).state = State::Dead; }},
        {"motion 1300", [](Session& s) { player(s).motion.action = 1300; }},
        {"motion 1313", [](Session& s) { player(s).motion.action = 1313; }},
        {"motion 2340", [](Session& s) { player(s).motion.action = 2340; }},
        {"camera mode 6", [](Session& s) { s.world.camera.mode = 6; }},
        {"camera mode 19", [](Session& s) { s.world.camera.mode = 19; }},
        {"camera mode 20", [](Session& s) { s.world.camera.mode = 20; }},
    };
    for (const auto& [name, block] : blocks) {
        SCOPED_TRACE(name);
        Session s = steering();
        s.navigation->sticks[0] = {0.9f, 0};
        // The condition is applied to a session that would otherwise be steered, so the fallback
        // comes from this one change.
        block(s);
        const uint16_t pad = name == "L1" ? kL1 : name == "Circle" ? kCircle : 0;
        const int16_t facing = player(s).rotation.y;
        const auto out = apply(s, pad);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.value(), pad | kRight);
        EXPECT_EQ(player(s).rotation.y, facing);
    }
}

TEST(Morvek2NativeNavigation, TheCameraHeadingRoundsClampsAndRefusesNonFiniteYaws) {
    // The heading is (yaw + pi) * 4096 / 2pi, so yaw 0 gives 2048. A yaw of 1e6 comes to about 652
    // million and is held to the int16_t limit. Converting an out-of-range float or a NaN to an
    // integer is undefined in C++, so these need handling before the cast.
    const std::vector<std::pair<float, int16_t>> cases = {
        {0.0f, 2048},
        {-float(std::numbers::pi), 0},
        {0.5f, 2374},  // (0.5 + pi) * 4096 / 2pi = 2373.95
        {1e6f, 32767},
        {-1e6f, -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& [yaw, heading] : cases) {
        SCOPED_TRACE(yaw);
        EXPECT_EQ(camera_heading(yaw), heading);
    }
}

TEST(Morvek2NativeNavigation, ANewPressAlignsThePlayerWithTheCamera) {
    struct Case {
        std::string name;
        uint16_t pad;
        uint16_t before;             // the player's pad of the previous update
        std::optional<uint8_t> item; // selected
        float yaw;
        bool aligns;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A press is new when its bit is in the pad but not in the previous update's. L1 aligns
    // whatever item is selected; among the items tried with Triangle, 0, 4 and 17 align and 2 does
    // not.
    const std::vector<Case> cases = {
        {"L1 newly pressed", kL1, 0, 1, 0.5f, true},
        {"L1 held from the previous update", kL1, kL1, 1, 0.5f, false},
        {"Triangle with item 0", kTriangle, 0, 0, 0.5f, true},
        {"Triangle with item 4", kTriangle, 0, 4, 0.5f, true},
        {"Triangle with item 17", kTriangle, 0, 17, 0.5f, true},
        {"Triangle with item 2", kTriangle, 0, 2, 0.5f, false},
        {"Triangle with nothing selected", kTriangle, 0, std::nullopt, 0.5f, false},
        {"Triangle held with item 4", kTriangle, kTriangle, 4, 0.5f, false},
        {"L1 with a yaw that is not a number", kL1, 0, 1, nan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = steering();
        s.navigation->align_aim = true;
        s.navigation->pitch = -300;
        s.navigation->yaw = c.yaw;
        // The stick is pushed right in every case. When the press aligns, the pad must come back
        // without the right bit, so alignment takes precedence over the stick.
        s.navigation->sticks[0] = {0.9f, 0};
        player(s).pad.held = c.before;
        player(s).inventory.selected =
            c.item ? std::optional(m2::inventory::Item{*c.item}) : std::nullopt;
        const auto out = apply(s, c.pad);
        ASSERT_TRUE(out.ok()) << out.error();
        if (c.aligns) {
            EXPECT_EQ(out.value(), c.pad);
            EXPECT_EQ(player(s).rotation.y, camera_heading(c.yaw));
            EXPECT_EQ(s.world.camera.initial_pitch, std::optional<int16_t>(-300));
        } else {
            // The stick may still turn the player here, so the check is only that the facing is
            // not the camera's heading.
            EXPECT_NE(player(s).rotation.y, camera_heading(c.yaw));
            EXPECT_NE(s.world.camera.initial_pitch, std::optional<int16_t>(-300));
        }
    }
    // This gives the NaN case its number: the player still aligns, and faces heading 0.
    EXPECT_EQ(camera_heading(nan), 0);
}

TEST(Morvek2NativeNavigation, TheAimAlignmentIsKeptOnlyWhileAiming) {
    struct Case {
        std::string name;
        bool align;
        uint16_t pad;
        State state;
        int16_t motion;
        bool kept;
    };
    // Any one of the first four conditions is enough to keep the pitch. With alignment turned off
    // it is cleared even though all of L1, the Item state and motion 1300 are present.
    const std::vector<Case> cases = {
        {"L1 held", true, kL1, State::Normal, 0, true},
        {"the Item state", true, 0, State::Item, 0, true},
        {"motion 1300", true, 0, State::Normal, 1300, true},
        {"motion 1301", true, 0, State::Normal, 1301, true},
        {"none of them", true, 0, State::Normal, 0, false},
        {"align off", false, kL1, State::Item, 1300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = steering();
        s.navigation->align_aim = c.align;
        // This stands for the pitch of an earlier alignment. As no press is new below, nothing
        // sets it again, and the test sees only whether it is kept.
        s.world.camera.initial_pitch = 77;
        player(s).pad.held = c.pad;  // held, not newly pressed
        player(s).state = c.state;
        player(s).motion.action = c.motion;
        ASSERT_TRUE(apply(s, c.pad).ok());
        EXPECT_EQ(s.world.camera.initial_pitch.has_value(), c.kept);
    }
}

// A newly pressed L1 where the World does not let the player be steered
// neither turns nor aligns.
TEST(Morvek2NativeNavigation, AnUnsteerablePlayerIsNotAligned) {
    Session s = steering();
    s.navigation->align_aim = true;
    // L1 blocks stick steering but still aligns a player the World lets be steered. This camera
    // mode blocks steering in the World itself, and that stops the alignment too.
    s.world.camera.mode = 19;
    const int16_t facing = player(s).rotation.y;
    const auto out = apply(s, kL1);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), kL1);
    EXPECT_EQ(player(s).rotation.y, facing);
    EXPECT_FALSE(s.world.camera.initial_pitch);
}

// Steered sessions replay exactly and spend no draw of their own.
TEST(Morvek2NativeNavigation, SteeredUpdatesReplayExactly) {
    const auto run = [] {
        Session s = steering();
        s.navigation->align_aim = true;
        std::vector<uint16_t> pads;
        for (size_t update = 0; update < 120; ++update) {
            // The yaw grows by 0.05 an update and reaches 5.95 at update 119, just short of a full
            // turn, so the headings cover most directions.
            s.navigation->yaw = float(update) * 0.05f;
            s.navigation->sticks[0] = {std::sin(float(update) * 0.1f), 0.8f};
            // L1 is down for single updates, 10, 50 and 90, so each is a new press and goes
            // through alignment as well as steering.
            const uint16_t pad = update % 40 == 10 ? kL1 : 0;
            EXPECT_TRUE(s.step(pad).ok());
        }
        // The number of random draws is returned beside the encoded World, so a difference in
        // draws is reported on its own.
        return std::pair{morvek_assets::codec::encode(s.world), s.world.random.calls};
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    // The navigation itself draws nothing.
    Session s = steering();
    s.navigation->sticks[0] = {0.9f, 0.2f};
    // The count is taken around apply() alone, because a full step may draw for the World's own
    // play.
    const uint64_t calls = s.world.random.calls;
    ASSERT_TRUE(apply(s, 0).ok());
    EXPECT_EQ(s.world.random.calls, calls);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::navigation
