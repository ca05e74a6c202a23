// Rumble: the main game's requests and the second game's motors as effects,
// played on SDL virtual controllers whose motors log what SDL hands them,
// stepped on a manual clock.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/controls/controls.h"
#include "pc/controls/rumble.h"
#include "pc/settings/vibration.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/kit_front_end.h"
#include "tests/support/virtual_pad.h"

namespace rumble_test {
namespace {

namespace rumble = morvek_pc::controls::rumble;
using morvek_core::effects::RumbleAction;
using morvek_pc::controls::Controls;
using morvek_pc::settings::vibration::Vibration;
using morvek_test::RumbleRecorder;
using morvek_test::VirtualPad;
using Sent = RumbleRecorder::Sent;

TEST(RumbleTicks, UpdatesOfAThirtiethBecomeTicksOfFiftyMilliseconds) {
    // Updates times two thirds, rounded up: 1 gives 0.67 and so 1 tick, 2 gives 1.33 and so 2, 3
    // gives exactly 2. The 65,535 row keeps the product from wrapping in 16 bits: 131,070 / 3 =
    // 43,690.
    const std::pair<uint16_t, uint32_t> cases[] = {{0, 0},   {1, 1},   {2, 2},   {3, 2},
                                                   {6, 4},   {15, 10}, {30, 20}, {65535, 43690}};
    for (const auto& [updates, ticks] : cases) EXPECT_EQ(rumble::ticks(updates), ticks) << updates;
}

TEST(RumbleEffect, ARequestsMotorsMagnitudesAndEnvelope) {
    struct Case {
        uint8_t strength;
        uint16_t pulse;
        float gain;
        uint16_t strong;
        std::optional<uint16_t> weak;
    };
    // The strong motor gets strength × 257 × gain, which maps 255 to 65,535; 200 at a gain of 0.5
    // gives 25,700. The weak motor runs at the gain alone, so 0.5 gives 32,767.5, cut to 32,767. A
    // negative gain ends at 0 rather than wrapping to a large unsigned value.
    const Case cases[] = {
        {255, 3, 1, 65535, 65535},
        {200, 3, 2, 65535, 65535},  // 102,800 clamped
        {200, 3, 0.5f, 25700, 32767},
        {100, 0, 1, 25700, std::nullopt},  // no pulse: the strong motor only
        {100, 3, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.strength) << " × " << c.gain);
        const rumble::Effect e = rumble::request(c.strength, c.pulse, 6, c.gain);
        const uint32_t attack = rumble::ticks(c.pulse);
        // The fade of 6 updates is 4 ticks and one more tick ends the effect, so a pulse of 3
        // gives 2 + 4 + 1 = 7 ticks and no pulse gives 5.
        EXPECT_EQ(e.ticks, attack + 4 + 1);
        EXPECT_FALSE(e.repeat);
        // An assertion that ends the test, because the lines below index motors by these counts.
        ASSERT_EQ(e.motors.size(), c.weak ? 2u : 1u);
        // The strong motor spans the whole effect, rising over the pulse and fading over the last
        // 4 ticks. The weak one below lasts for the pulse alone, at full magnitude with no
        // envelope.
        EXPECT_EQ(e.motors[0], (rumble::BaseEffect{rumble::Motor::Strong, c.strong, 0, attack + 5, attack, 4}));
        if (c.weak) {
            EXPECT_EQ(e.motors[1], (rumble::BaseEffect{rumble::Motor::Weak, *c.weak, 0, attack, 0, 0}));
        }
    }
}

// SDL and a virtual controller with motors, a manual clock shared by the
// controls and the motor log.
class RumbleTest : public testing::Test {
public:
    // Member order matters here: the environment is built from the folder, and the pad, which is
    // handed a pointer to the recorder, comes after it and so is destroyed first.
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()},
                                {"SDL_JOYSTICK_HIDAPI", "0"},
                                {"SDL_VIDEODRIVER", "dummy"}}};
    // The controls read this value as it is, while the motor log subtracts 1000, so a logged time
    // of 50 is 1050 on the controls' clock.
    uint64_t now = 1000;
    RumbleRecorder motors;
    std::optional<Controls> controls;
    std::optional<VirtualPad> pad;
    morvek_core::game::Game game = morvek_test::kit_front_end().campaign.game;
    Vibration vibration;
    std::string err;

    void SetUp() override {
        // Both clocks capture the fixture and read its time at the moment they are called, so a
        // test moves them together by assigning one field.
        motors.clock = [this] { return now - 1000; };
        // What creation prints is dropped instead of being added to the collected errors, so a
        // test can compare those with an exact text.
        testing::internal::CaptureStderr();
        controls.emplace(Controls::create());
        (void)testing::internal::GetCapturedStderr();
        controls->clock = [this] { return now; };
        use(&motors);
    }

    // A new pad (with the recorder's motors, or none), made the active one.
    void use(RumbleRecorder* recorder) {
        // The old pad goes first, with a poll of its own, so the controls see it leave before the
        // next one joins. In SetUp there is no pad yet and the reset does nothing.
        pad.reset();
        poll();
        pad.emplace("Rumble pad", 0x1234, std::nullopt, recorder);
        poll();
        // The press is what makes the new pad the active one. It is released and polled again so
        // that no test starts with a held button.
        pad->press(SDL_CONTROLLER_BUTTON_A);
        poll();
        pad->release(SDL_CONTROLLER_BUTTON_A);
        poll();
        // A failure here returns from this helper alone, but gtest skips the test's body when it
        // happens during SetUp.
        ASSERT_EQ(controls->active, pad->instance_id());
    }
    void poll() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Standard output is thrown away and standard error is appended, so errors gather over the
        // whole test, across updates and polls alike.
        controls->poll(true);
        (void)testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
    }
    // One update with these requests.
    void update(const std::vector<morvek_core::effects::Rumble>& requests, bool allowed = true) {
        // Requests left from the update before would otherwise be played again, since the game's
        // list is filled here and read by the feedback call.
        game.effects.rumbles.clear();
        for (const auto& r : requests) game.effects.rumble(r.actor, r.action, r.strength, r.pulse, r.fade);
        testing::internal::CaptureStderr();
        controls->feedback(game, allowed, vibration);
        err += testing::internal::GetCapturedStderr();
    }
    // The defaults of 3 and 6 updates come to a rise of 2 ticks and a fade of 4.
    morvek_core::effects::Rumble request(uint8_t strength, uint16_t pulse = 3, uint16_t fade = 6,
                                         RumbleAction action = RumbleAction::Hit) const {
        return {game.player, action, strength, pulse, fade};
    }
    void native(const std::optional<rumble::MotorState>& state, bool allowed = true) {
        testing::internal::CaptureStderr();
        controls->native_feedback(state, allowed, vibration);
        err += testing::internal::GetCapturedStderr();
    }
};

TEST_F(RumbleTest, ThreeAndSixUpdatesRiseOverTwoTicksAndFadeOverFour) {
    update({request(255)});
    ASSERT_TRUE(controls->rumble.effect);
    // Two polls for each tick of 50 ms: those between ticks must add nothing to the log.
    for (uint64_t ms = 0; ms <= 400; ms += 25) {
        now = 1000 + ms;
        poll();
    }
    // Time, strong motor, weak motor. Levels are rounded to the nearest: halfway up is 32,767.5
    // and gives 32,768, three quarters is 49,151.25 and gives 49,151, one quarter is 16,383.75 and
    // gives 16,384. The weak motor stays full until the pulse ends at 100 ms.
    const std::vector<Sent> expected = {{0, 0, 65535},     {50, 32768, 65535}, {100, 65535, 0}, {150, 49151, 0},
                                        {200, 32768, 0},   {250, 16384, 0},    {300, 0, 0}};
    EXPECT_EQ(motors.sent, expected);
    // Finished, with (0, 0) sent at 350 ms (SDL passes on no repeat), and
    // still held until the next request or stop.
    ASSERT_TRUE(controls->rumble.effect);
    EXPECT_TRUE(controls->rumble.effect->finished);
    EXPECT_EQ(controls->rumble.effect->sent_at, 1350u);
    EXPECT_EQ(err, "");
}

TEST_F(RumbleTest, TheGainScalesTheStrengthAndClampsIt) {
    struct Case {
        uint16_t intensity;
        std::optional<uint16_t> percent;  // of the request's action
        uint8_t strength;
        uint16_t strong;
    };
    // The gain is the overall percentage times the action's, with an action that has no entry
    // counting as 100. In the last row 60 × 257 = 15,420, and 1.5 × 2 makes it 46,260.
    const Case cases[] = {{100, std::nullopt, 255, 65535}, {200, std::nullopt, 200, 65535}, {50, 100, 200, 25700},
                          {100, 50, 100, 12850},           {150, 200, 60, 46260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intensity << " " << int(c.strength));
        vibration = Vibration{};
        vibration.overall = c.intensity;
        if (c.percent) vibration.actions[RumbleAction::Landing] = *c.percent;
        motors.sent.clear();
        // With neither pulse nor fade the peak is sent at once, so the single log entry already
        // holds the scaled strength.
        update({request(c.strength, 0, 0, RumbleAction::Landing)});
        ASSERT_EQ(motors.sent.size(), 1u);
        EXPECT_EQ(motors.sent[0].low, c.strong);
        EXPECT_EQ(motors.sent[0].high, 0) << "no pulse, no weak motor";
        // Ends the effect, so the next case does not begin with this one still running.
        controls->stop_rumble();
    }
}

TEST_F(RumbleTest, OnlyThePlayersLastRequestOfTheUpdatePlays) {
    auto other = request(90);
    other.actor = game.player + 1;
    // The other actor's request comes last on purpose: taking the last of the list instead of the
    // player's last would play strength 90.
    update({request(100, 0, 6), request(200, 0, 6), other});
    ASSERT_EQ(motors.sent.size(), 1u);
    EXPECT_EQ(motors.sent[0].low, 200 * 257);

    // Another actor's request, or none for the player: the effect goes on.
    const auto running = controls->rumble.effect;
    update({other});
    update({});
    EXPECT_EQ(controls->rumble.effect, running);
    EXPECT_EQ(motors.sent.size(), 1u);
}

TEST_F(RumbleTest, AnotherActorsRequestNeverVibrates) {
    auto other = request(250);
    other.actor = game.player + 3;
    update({other});
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_TRUE(motors.sent.empty());
}

TEST_F(RumbleTest, NoGainACinematicOrNoPermissionStopTheEffect) {
    struct Case {
        const char* name;
        void (*edit)(RumbleTest&);
        bool allowed;
    };
    const Case cases[] = {
        {"intensity 0", [](RumbleTest& t) { t.vibration.overall = 0; }, true},
        {"the action at 0 %", [](RumbleTest& t) { t.vibration.actions[RumbleAction::Hit] = 0; }, true},
        {"a cinematic", [](RumbleTest& t) { t.game.cinematic.active = true; }, true},
        {"not allowed", [](RumbleTest&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings and the cinematic flag are put back first, because the previous case's edit
        // would keep this one's starting effect from playing.
        vibration = Vibration{};
        game.cinematic.active = false;
        update({request(180, 0, 30)});
        ASSERT_TRUE(controls->rumble.effect);
        motors.sent.clear();
        c.edit(*this);
        update({request(220, 0, 30)}, c.allowed);
        EXPECT_FALSE(controls->rumble.effect);
        // One stop is logged, at time 0 as the clock never moves, and the stronger request of the
        // same update leaves no trace.
        EXPECT_EQ(motors.sent, (std::vector<Sent>{{0, 0, 0}}));
    }
}

TEST_F(RumbleTest, TheSecondGamesSteadyMotorsLoopOneEffect) {
    const rumble::MotorState state{1, 100, RumbleAction::Carry};
    // 1,600 ms of frames with an unchanged state: starting the effect anew in each would show in
    // the log.
    for (int frame = 0; frame < 100; ++frame) {
        now += 16;
        native(state);
        poll();
    }
    // The state's first number switches the weak motor fully on and the second scales the strong
    // one, 100 × 257 = 25,700. The time is 16 because the clock moves before the first call.
    EXPECT_EQ(motors.sent, (std::vector<Sent>{{16, 25700, 65535}}));
    ASSERT_TRUE(controls->rumble.effect);
    EXPECT_TRUE(controls->rumble.effect->effect.repeat);
    EXPECT_EQ(controls->rumble.native, (rumble::NativeMotors{pad->instance_id(), 65535, 25700}));
    const uint64_t first = controls->rumble.effect->sent_at;
    // Renewed before SDL's limit runs out, the same values again.
    now += rumble::kRenewMs;
    poll();
    // Sending the same values again adds nothing to the log, so the time of sending is what shows
    // the renewal.
    EXPECT_EQ(controls->rumble.effect->sent_at, now);
    EXPECT_GT(controls->rumble.effect->sent_at, first);

    // A change replaces the effect at once.
    native(rumble::MotorState{1, 200, RumbleAction::Carry});
    EXPECT_EQ(motors.sent.back(), (Sent{now - 1000, 51400, 65535}));
    vibration.actions[RumbleAction::Carry] = 50;
    // The action's 50 % halves 51,400 to 25,700, and a first number of 0 leaves the weak motor
    // off. The setting stays for the rest of the test.
    native(rumble::MotorState{0, 200, RumbleAction::Carry});
    EXPECT_EQ(motors.sent.back(), (Sent{now - 1000, 25700, 0}));
    // No cause, no state or no permission: stopped.
    for (const auto& off : {std::optional<rumble::MotorState>(rumble::MotorState{1, 200, std::nullopt}),
                            std::optional<rumble::MotorState>()}) {
        // Started again for both ways of stopping, since a stop with nothing running would prove
        // nothing.
        native(rumble::MotorState{1, 9, RumbleAction::Carry});
        native(off);
        EXPECT_FALSE(controls->rumble.effect);
        EXPECT_FALSE(controls->rumble.native);
        EXPECT_EQ(motors.sent.back(), (Sent{now - 1000, 0, 0}));
    }
    native(rumble::MotorState{1, 9, RumbleAction::Carry});
    native(rumble::MotorState{1, 9, RumbleAction::Carry}, false);
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_EQ(err, "");
}

TEST_F(RumbleTest, APadWithoutMotorsGetsNothingAndNoError) {
    use(nullptr);
    update({request(255)});
    native(rumble::MotorState{1, 100, RumbleAction::Carry});
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_FALSE(controls->rumble.vibration_error);
    EXPECT_TRUE(motors.sent.empty());
    EXPECT_EQ(err, "");
}

TEST_F(RumbleTest, ARefusedEffectIsReportedOnceAndClearedByTheNextSuccess) {
    motors.fail = true;
    update({request(255)});
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_EQ(err, "Controller vibration: Motor refused\n");
    EXPECT_EQ(controls->diagnostic_settings()["vibration_error"], "Motor refused");
    now += 100;
    poll();
    // The collected errors still hold the one line, so the poll neither retried nor reported
    // again.
    EXPECT_EQ(err, "Controller vibration: Motor refused\n") << "nothing more is tried";

    motors.fail = false;
    update({request(255)});
    EXPECT_TRUE(controls->rumble.effect);
    EXPECT_EQ(controls->diagnostic_settings()["vibration_error"], nullptr);

    // A refusal while stepping drops the running effect.
    motors.fail = true;
    // One tick later the strong motor is due to rise, so there is a new level to send and the
    // refusal is met.
    now += 50;
    poll();
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_EQ(controls->rumble.vibration_error, "Motor refused");
}

TEST_F(RumbleTest, ClearingAndDisconnectingReleaseTheEffect) {
    update({request(255, 0, 30)});
    ASSERT_TRUE(controls->rumble.effect);
    motors.sent.clear();
    controls->clear();
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_EQ(motors.sent, (std::vector<Sent>{{0, 0, 0}}));

    // Detaching is tried on a looping effect, which would not end by itself.
    native(rumble::MotorState{1, 50, RumbleAction::Carry});
    ASSERT_TRUE(controls->rumble.effect);
    pad->detach();
    poll();
    EXPECT_EQ(controls->active, std::nullopt);
    EXPECT_FALSE(controls->rumble.effect);
    EXPECT_FALSE(controls->rumble.native);
    EXPECT_FALSE(controls->rumble.vibration_error) << "a closed controller is no refusal";
    EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace rumble_test
