// The controls: keys, SDL virtual game controllers and touch samples into
// the pad mask, the menu buttons and the menu commands; which gamepad is
// used and what is held over; captures, saving controls.json and the
// controller report, with python3 as the reference for the JSON written.
#include "pc/controls/controls.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "pc/campaign/campaign.h"
#include "pc/storage/storage.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::controls {
namespace {

using bindings::Bindings;
using bindings::Button;
using bindings::PadInput;
using bindings::StickAxis;
using bindings::Target;
using campaign::Command;
using editor::Capture;
using editor::Device;
using morvek_test::VirtualPad;

// Drives one Controls through its public calls and follows input from three sources, keys, touch
// and virtual pads, into the masks it hands out. Input arrives through key, touch and poll, and
// leaves through poll's result and the button calls; a press is latched so that a short tap still
// reaches one update. Calling clear, or losing focus, marks what is down as held over, and it
// counts again only after its release. The capture tests change the shared bindings and the saved
// file together, so later input in the same test uses the new map. The loading tests show that a
// bad file never stops creation and that saving can fail without losing the bindings.
constexpr uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
constexpr uint32_t kDirections = kUp | kRight | kDown | kLeft;
constexpr uint32_t kCross = 0x40, kCircle = 0x20, kSquare = 0x80, kTriangle = 0x10, kStart = 0x800, kL2 = 0x1;

// A per-user folder of its own, controls.json inside it, and SDL with no
// device but the virtual ones.
class ControlsTest : public testing::Test {
protected:
    morvek_test::TempDir dir;
    // The order of these members matters: file is built from dir, and env from file. They are
    // destroyed in reverse, so the folder outlives the variables that point into it.
    std::filesystem::path file = dir / "controls.json";
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", file.string()},
                                {"SDL_JOYSTICK_HIDAPI", "0"},
                                {"SDL_VIDEODRIVER", "dummy"}}};

    // Built with standard error captured into `err`.
    Controls make() {
        // Replaces err on every call, so a test that builds twice sees only the messages of the
        // later start.
        testing::internal::CaptureStderr();
        Controls c = Controls::create();
        err = testing::internal::GetCapturedStderr();
        return c;
    }
    // One poll with standard output captured into `out`.
    Polled poll(Controls& c, bool focused = true) {
        testing::internal::CaptureStdout();
        const Polled p = c.poll(focused);
        // Adds to out, unlike err, so a test can check the controller lines of all its polls
        // through this helper at once.
        out += testing::internal::GetCapturedStdout();
        return p;
    }
    std::string err;
    std::string out;
};

// Wraps a command the way the command functions return it, so the tables can hold results
// directly. An input is either a Command or Pause, and an empty optional means that the key or
// button does nothing.
std::optional<MenuInput> cmd(Command c) { return MenuInput{c}; }
const std::optional<MenuInput> kPause = MenuInput{Pause{}};
const std::optional<MenuInput> kNone = std::nullopt;

// ---------------------------------------------------------------------------
// Keys

TEST_F(ControlsTest, KeysLatchOncePerUpdate) {
    Controls c = make();
    EXPECT_EQ(err, "") << "no file: the defaults, silently";
    EXPECT_EQ(c.bindings, Bindings::defaults());
    EXPECT_EQ(c.path, file);

    // Pressed and released between two updates: once, in the next update.
    EXPECT_EQ(c.key(Key::KeyJ, true), (KeyPress{true, kSquare}));
    EXPECT_EQ(c.key(Key::KeyJ, false), KeyPress{});
    EXPECT_FALSE(c.held(Key::KeyJ));
    // The key is already up, so this 0x80 comes from the latch alone. The call uses the latch up,
    // and the next one gives 0.
    EXPECT_EQ(c.walking_buttons(20).mask, kSquare);
    EXPECT_EQ(c.walking_buttons(20).mask, 0u);

    // A repeat reports nothing and latches nothing.
    c.key(Key::KeyE, true);
    EXPECT_TRUE(c.held(Key::KeyE));
    // Uses up the first press of KeyE, so that a latch set by the repeat would be the only thing
    // left to see after the release.
    EXPECT_EQ(c.buttons(), kTriangle);
    EXPECT_EQ(c.key(Key::KeyE, true), KeyPress{}) << "a repeat";
    c.key(Key::KeyE, false);
    EXPECT_EQ(c.buttons(), 0u) << "the repeat left no latch behind";

    // Unbound keys press nothing; every mask sees held keys.
    EXPECT_EQ(c.key(Key::F9, true), (KeyPress{true, 0}));
    c.key(Key::KeyB, true);
    EXPECT_TRUE(c.bandage());
    // Bandage is bit 16, the one target that does not fit in the 16-bit menu masks.
    EXPECT_EQ(c.relative_buttons(), 0x10000u);
    EXPECT_EQ(c.japanese_menu_buttons(true), 0u) << "above the 16 menu bits";
    c.key(Key::KeyB, false);
    EXPECT_FALSE(c.bandage());

    // Clearing forgets what is held.
    c.key(Key::KeyW, true);
    c.clear();
    EXPECT_FALSE(c.held(Key::KeyW));
    // Both the held state and the unused latch of KeyW are gone. Clearing only the held state
    // would let up through once more.
    EXPECT_EQ(c.buttons(), 0u);
}

// Escape and F5 act the same in menus and in a running game. Outside a game the fixed menu keys
// and the bound targets both give commands. In a running game the key bound to start pauses and
// other bound keys give nothing, so play does not trigger menus. While paused, circle goes back
// and square retries, but the arrows and KeyR lose their fixed meaning.
TEST_F(ControlsTest, KeyCommands) {
    Controls c = make();
    struct Case {
        Key key;
        bool in_game, paused;
        std::optional<MenuInput> expected;
    };
    const Case cases[] = {
        {Key::Escape, true, false, cmd(Command::Back)},   {Key::Escape, false, false, cmd(Command::Back)},
        {Key::F5, true, false, cmd(Command::Retry)},      {Key::F5, false, false, cmd(Command::Retry)},
        {Key::Space, false, false, cmd(Command::Start)},  {Key::Enter, false, false, cmd(Command::Confirm)},
        {Key::ArrowUp, false, false, cmd(Command::Up)},   {Key::ArrowLeft, false, false, cmd(Command::Left)},
        {Key::KeyR, false, false, cmd(Command::Retry)},
        // By the bindings outside a game.
        {Key::ShiftLeft, false, false, cmd(Command::Back)}, {Key::KeyJ, false, false, cmd(Command::Retry)},
        {Key::KeyP, false, false, cmd(Command::Start)},   {Key::KeyW, false, false, cmd(Command::Up)},
        {Key::KeyD, false, false, cmd(Command::Right)},   {Key::KeyE, false, false, kNone},
        // In a game.
        {Key::KeyP, true, false, kPause},                 {Key::KeyP, true, true, kPause},
        {Key::Space, true, false, kNone},                 {Key::Space, true, true, kPause},
        {Key::ShiftLeft, true, true, cmd(Command::Back)}, {Key::KeyJ, true, true, cmd(Command::Retry)},
        {Key::KeyJ, true, false, kNone},                  {Key::ArrowUp, true, true, kNone},
        {Key::KeyR, true, true, kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.key_command(k.key, k.in_game, k.paused), k.expected)
            << bindings::name(k.key) << " in game " << k.in_game << " paused " << k.paused;

    // Where no bindings apply.
    const std::pair<Key, std::optional<MenuInput>> fixed[] = {
        {Key::ArrowUp, cmd(Command::Up)},  {Key::ArrowDown, cmd(Command::Down)},
        {Key::ArrowLeft, cmd(Command::Left)}, {Key::ArrowRight, cmd(Command::Right)},
        {Key::Enter, cmd(Command::Confirm)}, {Key::Space, cmd(Command::Start)},
        {Key::Escape, cmd(Command::Back)}, {Key::KeyR, cmd(Command::Retry)},
        {Key::F5, cmd(Command::Retry)},    {Key::KeyP, kNone},
        {Key::ShiftLeft, kNone},
    };
    // This function sees the key alone, so KeyP and ShiftLeft, which act only through their
    // bindings, give nothing here.
    for (const auto& [key, expected] : fixed) EXPECT_EQ(keyboard_command(key), expected) << bindings::name(key);
}

// One command comes out even when several buttons are down. In menus going back wins over retry,
// retry over start, and confirm over a direction: square with circle is Back, start with square is
// Retry. While a game is paused start comes first, so start with circle is Pause rather than Back.
TEST(GamepadCommand, Table) {
    struct Case {
        uint16_t menu;
        bool in_game, paused, circle_confirms;
        std::optional<MenuInput> expected;
    };
    // The flag circle_confirms swaps cross and circle, in menus and in a paused game. While
    // paused, the confirming button gives Pause, the same result as start; in a running game
    // neither of the two does anything.
    const Case cases[] = {
        // Menus, Western confirmation.
        {kCircle, false, false, false, cmd(Command::Back)},
        {kCross, false, false, false, cmd(Command::Confirm)},
        {kStart, false, false, false, cmd(Command::Start)},
        {kSquare, false, false, false, cmd(Command::Retry)},
        {uint16_t(kSquare | kCircle), false, false, false, cmd(Command::Back)},
        {uint16_t(kStart | kSquare), false, false, false, cmd(Command::Retry)},
        {uint16_t(kCross | kUp), false, false, false, cmd(Command::Confirm)},
        {uint16_t(kUp), false, false, false, cmd(Command::Up)},
        {uint16_t(kDown), false, false, false, cmd(Command::Down)},
        {uint16_t(kLeft), false, false, false, cmd(Command::Left)},
        {uint16_t(kRight), false, false, false, cmd(Command::Right)},
        {kTriangle, false, false, false, kNone},
        {0, false, false, false, kNone},
        // Menus, Japanese confirmation.
        {kCircle, false, false, true, cmd(Command::Confirm)},
        {kCross, false, false, true, cmd(Command::Back)},
        // In a game.
        {kStart, true, false, false, kPause},
        {kCross, true, false, false, kNone},
        {kCircle, true, false, false, kNone},
        {kStart, true, true, false, kPause},
        {uint16_t(kStart | kCircle), true, true, false, kPause},
        {kCircle, true, true, false, cmd(Command::Back)},
        {kSquare, true, true, false, cmd(Command::Retry)},
        {kCross, true, true, false, kPause},
        {kCross, true, true, true, cmd(Command::Back)},
        {kCircle, true, true, true, kPause},
        {kUp, true, true, false, kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(gamepad_command(k.menu, k.in_game, k.paused, k.circle_confirms), k.expected)
            << std::hex << k.menu << " in game " << k.in_game << " paused " << k.paused << " circle "
            << k.circle_confirms;
}

TEST_F(ControlsTest, BandageLabel) {
    Controls c = make();
    EXPECT_EQ(c.bandage_label(), "B") << "KeyB without its Key";
    // With the first slot empty the label falls through to the second one.
    c.bindings[Target::Bandage].keys = {std::nullopt, Key::Space};
    EXPECT_EQ(c.bandage_label(), "Space");
    c.bindings[Target::Bandage].keys = {};
    EXPECT_EQ(c.bandage_label(), "F1 \u2192 Bleeding");
    c.bindings[Target::Bandage].controller = {std::nullopt, PadInput::stick(StickAxis::RightY, false)};
    EXPECT_EQ(c.bandage_label(), "F1 \u2192 Bleeding") << "no active gamepad";
    c.bindings[Target::Bandage].keys = {Key::KeyB, std::nullopt};
    // An arbitrary id with no device behind it. The label asks only whether a pad is in use, and
    // then prefers the pad's input to KeyB.
    c.active = 7;
    EXPECT_EQ(c.bandage_label(), "Right stick down") << "the pad's input while one is in use";
}

// ---------------------------------------------------------------------------
// Touch

TEST_F(ControlsTest, TouchSamples) {
    Controls c = make();
    // Buttons and the left stick's directions; presses latch once.
    c.touch({{{{0.6f, 0.0f}, {0, 0}}}, kCross});
    EXPECT_EQ(c.touched.mask, kCross | kRight);
    EXPECT_EQ(c.poll(true).menu, kCross | kRight) << "the touch menu latch starts the poll";
    // The finger is still down, but the menu mask reports new presses only.
    EXPECT_EQ(c.poll(true).menu, 0);
    const Walking w = c.walking_buttons(20);
    EXPECT_EQ(w.mask & kCross, kCross);
    EXPECT_EQ(w.mask & kDirections, kRight) << "from the stick's movement, not the touch mask";
    // At a dead zone of 20 percent, 0.6 becomes 0.4 / 0.8, or half speed.
    EXPECT_NEAR(w.magnitude, (0.6f - 0.2f) / 0.8f, 1e-6);
    // The direction stays down to 0.4 and goes below it.
    c.touch({{{{0.45f, 0.0f}, {0, 0}}}, 0});
    EXPECT_EQ(c.touched.mask, kRight);
    c.touch({{{{0.39f, 0.0f}, {0, 0}}}, 0});
    EXPECT_EQ(c.touched.mask, 0u);
    EXPECT_EQ(c.buttons(), 0u);
}

TEST_F(ControlsTest, HeldTouchStickWaitsForTheCentre) {
    Controls c = make();
    c.touch({{{{1.0f, 0.0f}, {0.0f, 1.0f}}}, kSquare});
    // Clearing does more than zero the state. It remembers that both sticks and the square are in
    // use, and ignores them until they have been let go.
    c.clear();
    EXPECT_EQ(c.sticks(), (std::array<Vec2, 2>{}));
    c.touch({{{{0.5f, 0.0f}, {0.0f, 0.5f}}}, kSquare});
    EXPECT_EQ(c.sticks(), (std::array<Vec2, 2>{})) << "0.5 is beyond 0.4";
    EXPECT_EQ(c.touched.mask & kRight, 0u) << "no directions while held over";
    EXPECT_EQ(c.buttons(), 0u) << "the square held over too";
    // Each stick is let go on its own: the left at 0.3 counts again, while the right at 0.5 still
    // reads as zero. The empty button mask releases the square in the same sample.
    c.touch({{{{0.3f, 0.0f}, {0.0f, 0.5f}}}, 0});
    EXPECT_EQ(c.sticks(), (std::array<Vec2, 2>{{{0.3f, 0.0f}, {0, 0}}})) << "the left is back within 0.4";
    c.touch({{{{0.7f, 0.0f}, {0.0f, 0.5f}}}, kSquare});
    // Square counts because it was seen up in the sample before. The right stick has never come
    // back and adds nothing.
    EXPECT_EQ(c.buttons(), kSquare | kRight);
}

// ---------------------------------------------------------------------------
// Gamepads

TEST_F(ControlsTest, KeysOverrideTheStick) {
    Controls c = make();
    VirtualPad pad;
    // The pad is polled once before it moves, so connecting and moving are separate steps in this
    // test.
    poll(c);
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    poll(c);
    c.key(Key::KeyW, true);
    // The stick is still fully to the right here. Adding the two sources would give a diagonal, so
    // one key replaces the stick's movement altogether.
    const Walking w = c.walking_buttons(20);
    EXPECT_EQ(w.mask, kUp) << "up only; the stick is ignored";
    EXPECT_EQ(w.magnitude, 1.0f);

    c.key(Key::KeyW, false);
    // With the key up the stick counts again at once; unlike after clear, it does not have to
    // return to the centre.
    const Walking s = c.walking_buttons(20);
    EXPECT_EQ(s.mask, kRight);
    EXPECT_EQ(s.magnitude, 1.0f);

    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.3f);
    poll(c);
    const Walking slow = c.walking_buttons(20);
    // Walking directions come from the movement beyond the dead zone, so a push of 0.3 is enough
    // for right. A stick slot used as a button needs more than 0.5.
    EXPECT_EQ(slow.mask, kRight);
    // The tolerance is wider than for touch because SDL carries an axis as a 16-bit integer, which
    // rounds 0.3 slightly.
    EXPECT_NEAR(slow.magnitude, 0.125f, 1e-4);

    // A diagonal sets both directions.
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, -0.7f);
    // Negative Y is down here, the same sense as in the bindings.
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, -0.7f);
    poll(c);
    EXPECT_EQ(c.walking_buttons(20).mask, kLeft | kDown);
}

TEST_F(ControlsTest, StickSlotOnCross) {
    Controls c = make();
    // Uses the second slot of cross and leaves its button in the first, so both ways of pressing
    // it exist together.
    c.bindings[Target::Cross].controller[1] = PadInput::stick(StickAxis::RightX, true);
    VirtualPad pad;
    poll(c);
    struct Step {
        float x;
        bool cross;
    };
    // Pressing takes more than 0.5 and letting go less than about 0.4, so the result depends on
    // the way there. The value 0.45 still counts after 0.56, yet 0.5 does not count after 0.39.
    for (const Step& s : {Step{0.5f, false}, Step{0.56f, true}, Step{0.45f, true}, Step{0.39f, false},
                          Step{0.5f, false}, Step{0.9f, true}, Step{0.0f, false}}) {
        pad.move(SDL_CONTROLLER_AXIS_RIGHTX, s.x);
        poll(c);
        const Walking w = c.walking_buttons(20);
        EXPECT_EQ((w.mask & kCross) != 0, s.cross) << s.x;
        EXPECT_EQ(w.mask & kDirections, 0u) << "never a direction: " << s.x;
    }
}

// A cleared gamepad stick has to come much closer to the centre than a touch stick, which is
// accepted again at 0.3. Here 0.3 and 0.06 stay ignored, 0.04 lies within the dead zone of 5
// percent and ends the wait, and only then does 0.9 give right.
TEST_F(ControlsTest, HeldStickWaitsForTheCentre) {
    Controls c = make();
    VirtualPad pad;
    poll(c);
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    pad.press(SDL_CONTROLLER_BUTTON_X);
    poll(c);
    EXPECT_EQ(c.buttons() & kSquare, kSquare);
    c.clear();  // the pause menu opens
    struct Step {
        float x;
        uint32_t mask;
    };
    for (const Step& s : {Step{1.0f, 0}, Step{0.3f, 0}, Step{0.06f, 0}, Step{0.04f, 0}, Step{0.9f, kRight}}) {
        pad.move(SDL_CONTROLLER_AXIS_LEFTX, s.x);
        poll(c);
        EXPECT_EQ(c.walking_buttons(5).mask, s.mask) << s.x;
    }
    // Both events wait for the same poll. Reading just the final state would find the button down,
    // as before, and keep ignoring it.
    pad.release(SDL_CONTROLLER_BUTTON_X);
    pad.press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(poll(c).pressed, kSquare) << "the release within the poll is seen";
    // Uses up the latch of this press, so that the tap below is measured alone.
    EXPECT_EQ(c.buttons(), kSquare | kRight);

    // Pressed and released between two updates: once.
    pad.release(SDL_CONTROLLER_BUTTON_X);
    poll(c);
    pad.press(SDL_CONTROLLER_BUTTON_X);
    pad.release(SDL_CONTROLLER_BUTTON_X);
    poll(c);
    EXPECT_EQ(c.buttons(), kSquare | kRight);
    // The tap is gone after one call, while the stick is still pushed and keeps giving right.
    EXPECT_EQ(c.buttons(), kRight);
}

// A pad comes into use by its first input and not by being connected, and keeps its place until it
// disconnects. After that no other pad is chosen on its own; the next one to send input takes
// over.
TEST_F(ControlsTest, FirstPadWithInputIsUsed) {
    Controls c = make();
    VirtualPad first("First pad"), second("Second pad");
    poll(c);
    EXPECT_EQ(c.active, std::nullopt) << "connecting is no input";
    first.move(SDL_CONTROLLER_AXIS_LEFTY, 0.8f);
    poll(c);
    EXPECT_EQ(c.active, first.instance_id());
    second.press(SDL_CONTROLLER_BUTTON_A);
    // The press is read but belongs to a pad that is not in use. The device still knows the button
    // is down, which matters after the first pad has gone.
    EXPECT_EQ(poll(c).pressed, 0);
    EXPECT_EQ(c.buttons(), kUp) << "the second pad's cross does nothing";

    first.detach();
    const Polled gone = poll(c);
    // Reported by the poll that notices the loss, and no longer by the one after it.
    EXPECT_TRUE(gone.disconnected);
    EXPECT_EQ(c.active, std::nullopt);
    EXPECT_EQ(c.pad, PadState{}) << "all gamepad state zeroed";
    EXPECT_EQ(c.buttons(), 0u);

    // Cross has been down since before, so the poll gives 0x20 and 0x40 together, although only
    // circle is newly pressed.
    second.press(SDL_CONTROLLER_BUTTON_B);
    const Polled next = poll(c);
    EXPECT_FALSE(next.disconnected);
    EXPECT_EQ(c.active, second.instance_id());
    EXPECT_EQ(next.pressed, kCircle | kCross) << "the held cross counts once the pad is in use";
    // Covers every poll above, so it also shows that connecting and disconnecting print nothing.
    EXPECT_EQ(out, "Controller: First pad\nController: Second pad\n");
}

TEST_F(ControlsTest, MenuButtonsKeepTheirPlaces) {
    Controls c = make();
    // Rebound targets never move the menu buttons.
    c.bindings[Target::Cross].controller = {PadInput::button(Button::North), std::nullopt};
    c.bindings[Target::Triangle].controller = {PadInput::button(Button::South), std::nullopt};
    VirtualPad pad;
    poll(c);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    const Polled p = poll(c);
    // South is always cross for the menus, even though it is bound to triangle for play. Otherwise
    // a rebound pad could leave the menus without a way to confirm.
    EXPECT_EQ(p.menu, kCross);
    EXPECT_EQ(p.pressed, kTriangle);
    EXPECT_EQ(gamepad_command(p.menu, false, false, false), cmd(Command::Confirm));
    // With false the cross position, 0x40, is handed over as circle, 0x20; with true it goes
    // through as it is.
    EXPECT_EQ(c.japanese_menu_buttons(false), kCircle) << "the game's menus confirm with circle";
    EXPECT_EQ(c.japanese_menu_buttons(true), kCross);
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, -0.9f);
    // The A button is still down and does not appear again, because only new presses and steps are
    // reported.
    EXPECT_EQ(poll(c).menu, kDown) << "the left stick steps the menus";
}

TEST_F(ControlsTest, TriggersPressAndReleaseWithHysteresis) {
    Controls c = make();
    VirtualPad pad;
    poll(c);
    struct Step {
        float value;
        bool down;
    };
    // The trigger goes down between 0.74 and 0.76 and comes up between 0.66 and 0.64. In between
    // it keeps its state, so 0.70 is down after 0.76 while 0.74 is up after 0.64.
    for (const Step& s : {Step{0.5f, false}, Step{0.76f, true}, Step{0.70f, true}, Step{0.66f, true},
                          Step{0.64f, false}, Step{0.74f, false}, Step{1.0f, true}, Step{0.0f, false}}) {
        pad.move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, s.value);
        poll(c);
        EXPECT_EQ((c.relative_buttons() & kL2) != 0, s.down) << s.value;
    }
}

TEST_F(ControlsTest, UnfocusedInputIsHeldOver) {
    Controls c = make();
    VirtualPad pad;
    poll(c);
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    poll(c);
    // The rest of the test means nothing unless this pad is in use, so it stops here if triangle
    // did not select it.
    ASSERT_EQ(c.active, pad.instance_id());
    pad.press(SDL_CONTROLLER_BUTTON_X);
    // Input is still read without focus, but only to learn what is down. Skipping the poll
    // altogether would make the square look like a new press when focus returns.
    EXPECT_EQ(poll(c, false).pressed, 0);
    EXPECT_EQ(c.buttons(), 0u) << "what went down unfocused waits for its release";
    EXPECT_EQ(c.relative_buttons(), 0u) << "the bound buttons too";
    pad.release(SDL_CONTROLLER_BUTTON_X);
    // Releasing the square ends the wait for that button alone; triangle has not been let go and
    // stays ignored.
    poll(c);
    EXPECT_EQ(c.buttons(), 0u) << "triangle too, held across the focus change";
    pad.press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(poll(c).pressed, kSquare);

    pad.press(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    poll(c);
    // The click is kept apart from the masks, so clear has to reset it separately.
    EXPECT_TRUE(c.pad.right_stick_click);
    c.clear();
    EXPECT_FALSE(c.pad.right_stick_click);
}

// ---------------------------------------------------------------------------
// Captures

TEST_F(ControlsTest, KeyCapture) {
    Controls c = make();
    c.editor.open = true;
    // The capture holds the slot, the target and the kind of device it waits for. Slot 1 of square
    // is empty in the defaults, and KeyQ belongs to l1.
    c.editor.capture = Capture{1, Target::Square, Device::Keyboard};
    // An input has one owner, so KeyQ is taken from l1 before square gets it. Leaving it in both
    // places would save a file that the next start refuses as a repeat.
    c.editor_key(Key::KeyQ);
    EXPECT_EQ(c.editor.capture, std::nullopt);
    EXPECT_EQ(c.bindings[Target::L1].keys[0], std::nullopt) << "moved from l1";
    EXPECT_EQ(c.bindings[Target::Square].keys[1], Key::KeyQ);
    EXPECT_EQ(c.editor.message, "Saved. Release the new input before continuing.");
    const auto saved = Bindings::read(morvek_test::read_text(file));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, c.bindings);
    // The empty slot survives loading because the file names l1. Were l1 left out, completion
    // would go by its default.
    EXPECT_EQ((*saved)[Target::L1].keys[0], std::nullopt);
    EXPECT_EQ((*saved)[Target::Square].keys, (std::array<std::optional<Key>, 2>{Key::KeyJ, Key::KeyQ}));

    // Reserved keys keep the capture going.
    c.editor.capture = Capture{0, Target::Up, Device::Keyboard};
    // These keys are refused without ending the capture, so the player can try another one. Escape
    // is missing from the list because it cancels.
    for (Key k : {Key::Enter, Key::Backspace, Key::F1, Key::F12}) {
        c.editor_key(k);
        EXPECT_EQ(c.editor.message, "Escape, Enter, Backspace and F1\u2013F12 are reserved for menus/tools");
        EXPECT_EQ(c.editor.capture, (Capture{0, Target::Up, Device::Keyboard}));
    }
    EXPECT_EQ(c.bindings[Target::Up].keys[0], Key::KeyW);
    // A controller capture ignores keys.
    c.editor.capture = Capture{0, Target::Up, Device::Controller};
    c.editor_key(Key::KeyX);
    EXPECT_EQ(c.bindings.key(Key::KeyX), 0u);

    // Escape cancels the capture, then closes the editor.
    c.key(Key::KeyD, true);
    // The capture still waiting is for a controller, so Escape cancels either kind.
    c.editor_key(Key::Escape);
    EXPECT_TRUE(c.editor.open);
    EXPECT_EQ(c.editor.capture, std::nullopt);
    EXPECT_TRUE(c.held(Key::KeyD));
    c.editor_key(Key::Escape);
    EXPECT_FALSE(c.editor.open);
    EXPECT_FALSE(c.held(Key::KeyD)) << "closing clears the controls";
}

TEST_F(ControlsTest, ButtonCaptureIsHeldUntilReleased) {
    Controls c = make();
    VirtualPad pad;
    poll(c);
    c.editor.open = true;
    c.editor.capture = Capture{0, Target::Cross, Device::Controller};
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    // The press selects the pad, ends the capture and saves the map, all within this poll, and
    // still returns an empty result.
    const Polled p = poll(c);
    EXPECT_EQ(p, Polled{}) << "nothing reaches the game while the editor is open";
    EXPECT_EQ(c.editor.capture, std::nullopt);
    EXPECT_EQ(c.active, pad.instance_id());
    EXPECT_EQ(c.bindings[Target::Cross].controller[0], PadInput::button(Button::North));
    EXPECT_EQ(c.bindings[Target::Triangle].controller[0], std::nullopt) << "moved from triangle";
    EXPECT_EQ(c.editor.message, "Saved. Release the new input before continuing.");
    EXPECT_EQ(Bindings::read(morvek_test::read_text(file)).value(), c.bindings);

    // The new button is still down at this point. Without waiting for its release, closing the
    // editor would press cross in the game straight away.
    c.close_editor();
    poll(c);
    EXPECT_EQ(c.buttons(), 0u) << "still held: ignored";
    pad.release(SDL_CONTROLLER_BUTTON_Y);
    poll(c);
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    // The same physical button now gives cross, where it gave triangle before the capture.
    EXPECT_EQ(poll(c).pressed, kCross);
}

TEST_F(ControlsTest, StickCaptureNeedsAFullDirection) {
    Controls c = make();
    VirtualPad pad;
    poll(c);
    c.editor.open = true;
    c.editor.capture = Capture{1, Target::Bandage, Device::Controller};
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, 0.5f);
    poll(c);
    EXPECT_EQ(c.editor.capture, (Capture{1, Target::Bandage, Device::Controller})) << "0.5 captures nothing";
    // Beyond half way and negative, so it is taken as the downward direction of the right stick.
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, -0.6f);
    poll(c);
    EXPECT_EQ(c.editor.capture, std::nullopt);
    EXPECT_EQ(c.bindings[Target::Bandage].controller[1], PadInput::stick(StickAxis::RightY, false));

    // A key capture takes no pad input, and the left stick bound to up moves
    // from there when captured elsewhere.
    c.editor.capture = Capture{0, Target::Select, Device::Keyboard};
    pad.press(SDL_CONTROLLER_BUTTON_START);
    poll(c);
    EXPECT_EQ(c.editor.capture, (Capture{0, Target::Select, Device::Keyboard}));
    c.editor.capture = Capture{0, Target::Walk, Device::Controller};
    // The right stick still stands at -0.6 from the capture above, yet the direction that has just
    // been pushed is the one taken.
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, 0.9f);
    poll(c);
    EXPECT_EQ(c.bindings[Target::Walk].controller[0], PadInput::stick(StickAxis::LeftY, true));
    EXPECT_EQ(c.bindings[Target::Up].controller[1], std::nullopt);

    // Two axes moved before one poll: SDL's first event already reads both,
    // and the second direction is not lost.
    c.editor.capture = Capture{0, Target::Sheathe, Device::Controller};
    // Centres the left stick first, so that the 0.9 left over from the walk capture plays no part
    // in the next one.
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, 0);
    poll(c);
    // A push of 0.2 is too small to capture. It only makes sure that another event comes before
    // the one that counts.
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.2f);
    pad.move(SDL_CONTROLLER_AXIS_RIGHTX, 0.9f);
    poll(c);
    EXPECT_EQ(c.bindings[Target::Sheathe].controller[0], PadInput::stick(StickAxis::RightX, true));
    // Moving inputs between targets has to keep them unique, or the saved file would be refused at
    // the next start.
    EXPECT_TRUE(Bindings::decode(c.bindings.to_file()).ok()) << "a captured map passes the checks";
}

TEST_F(ControlsTest, EditorWindowSavesAndClears) {
    Controls c = make();
    morvek_test::GuiHarness gui(1280, 1400);
    const auto body = [&] { c.show_bindings(*gui.context()); };
    gui.frame(body);
    EXPECT_TRUE(gui.popups().empty()) << "closed: nothing drawn";
    c.editor.open = true;
    c.editor.message = "Saved";
    // A few frames give the popup time to settle its size before the positions of its buttons are
    // taken.
    for (int i = 0; i < 3; ++i) gui.frame(body);
    ASSERT_FALSE(gui.popups().empty());
    // Button ids depend on the window holding them, here the first child of the popup, so it is
    // needed to look them up.
    const ImGuiWindow* outer = gui.children(gui.popups().back())[0];
    // The sweep records where each widget is. Both clicks below use these positions, which holds
    // as long as the layout does not change between them.
    const auto sweep = gui.sweep("Controls", body);

    // Changed in memory only. The reset has to undo this and write the file too, which does not
    // exist yet at this point.
    c.bindings[Target::Up].keys[0] = Key::KeyY;
    c.key(Key::KeyD, true);
    gui.click(sweep.at(morvek_test::GuiHarness::id(outer, "Reset keyboard to defaults")).at, body);
    EXPECT_EQ(c.bindings, Bindings::defaults());
    EXPECT_EQ(Bindings::read(morvek_test::read_text(file)).value(), Bindings::defaults()) << "saved";
    EXPECT_FALSE(c.held(Key::KeyD)) << "saving clears";

    c.key(Key::KeyD, true);
    gui.click(sweep.at(morvek_test::GuiHarness::id(outer, "Done")).at, body);
    EXPECT_FALSE(c.editor.open);
    EXPECT_FALSE(c.held(Key::KeyD)) << "closing clears";
}

// ---------------------------------------------------------------------------
// Loading and saving

TEST_F(ControlsTest, SavedFileIsPythonsIndentedJson) {
    Controls c = make();
    c.bindings[Target::Sheathe].controller[0] = PadInput::stick(StickAxis::RightX, false);
    c.save_bindings();
    EXPECT_EQ(c.editor.message, "Saved. Release the new input before continuing.");
    const std::string text = morvek_test::read_text(file);
    EXPECT_EQ(Bindings::read(text).value(), c.bindings);
    // Without python3 only the comparison of the exact text is left out; reading the file back is
    // still checked.
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(text, morvek_test::python_json_dump(text, true));
    }
    // Read back at the next start.
    Controls again = make();
    // An empty error text shows that the file was really accepted. Equal bindings alone would not
    // prove it if they were the defaults.
    EXPECT_EQ(err, "");
    EXPECT_EQ(again.bindings, c.bindings);
}

TEST_F(ControlsTest, SavingFailures) {
    Controls c = make();
    // An empty path means there is nowhere to save. The changed bindings still apply, and the old
    // location is not used instead.
    c.path.reset();
    c.bindings[Target::Up].keys[0] = Key::KeyI;
    c.save_bindings();
    EXPECT_EQ(c.editor.message, "No controls storage available");
    EXPECT_FALSE(std::filesystem::exists(file));

    // A file in the folder's place: the write fails and the bindings stay.
    const auto blocked = dir / "blocked";
    ASSERT_TRUE(morvek_test::write_text(blocked, "x"));
    c.path = blocked / "controls.json";
    c.save_bindings();
    EXPECT_TRUE(c.editor.message.starts_with("Bindings apply for this session, but could not be saved: "))
        << c.editor.message;
    EXPECT_GT(c.editor.message.size(), std::string("Bindings apply for this session, but could not be saved: ").size());
    EXPECT_EQ(c.bindings[Target::Up].keys[0], Key::KeyI);
    // The lookup uses the new key at once, so a failed save costs the change only at the next
    // start.
    EXPECT_EQ(c.bindings.key(Key::KeyI), kUp);

    // A folder without write permission, where permissions count.
    if (geteuid() != 0) {
        const auto locked = dir / "locked";
        std::filesystem::create_directories(locked);
        ASSERT_TRUE(morvek_test::write_text(locked / "controls.json", "{}"));
        // Mode 0555 forbids new entries in the folder but leaves the existing file writable. The
        // save has to fail all the same, which rules out writing over the old file in place.
        chmod(locked.c_str(), 0555);
        c.path = locked / "controls.json";
        c.save_bindings();
        // Given back before the checks, because the temporary folder cannot be emptied while this
        // one is locked.
        chmod(locked.c_str(), 0755);
        EXPECT_TRUE(c.editor.message.starts_with("Bindings apply for this session, but could not be saved: "));
        EXPECT_EQ(morvek_test::read_text(locked / "controls.json"), "{}") << "the old file untouched";
    }
}

TEST_F(ControlsTest, UnusableFilesGiveTheDefaults) {
    const std::string prefix = "Could not load controls; using defaults: ";
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // in the message
    };
    // The first text ends after its opening bracket, the eighth character, which is where the
    // reader reports the error. The other two are valid JSON with values that are not accepted,
    // one by the checks and one by the key names.
    const Case cases[] = {
        {"JSON error", "{\"up\": [", "at line 1 column 8"},
        {"refused", "{\"cross\": {\"keys\": [\"Escape\", null]}}", "Reserved or repeated keyboard binding: Escape"},
        {"unknown key", "{\"cross\": {\"keys\": [\"KeyWW\", null]}}", "unknown variant `KeyWW`"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(morvek_test::write_text(file, k.text));
        Controls c = make();
        EXPECT_TRUE(err.starts_with(prefix)) << err;
        EXPECT_NE(err.find(k.reason), std::string::npos) << err;
        // The first line break is also the last character, so a reason of several lines would
        // fail.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
        EXPECT_EQ(c.editor.message + "\n", err) << "the same text in the editor";
        EXPECT_EQ(c.bindings, Bindings::defaults());
        EXPECT_EQ(morvek_test::read_text(file), k.text) << "left untouched";
        EXPECT_EQ(c.path, file) << "still saved there later";
    }

    // Neither a FIFO nor an endless device is waited on or read.
    const auto fifo = dir / "fifo";
    // Opening a FIFO to read normally waits for a writer, and reading the endless device would
    // never finish. The kind of file has to be settled before its contents are read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {fifo.string(), std::string("/dev/zero")}) {
        // Lasts for one round of the loop and overrides the path set up by the fixture.
        morvek_test::ScopedEnv to({{"MORVEK_CONTROLS", special}});
        Controls c = make();
        EXPECT_EQ(err, prefix + "Not a regular file\n") << special;
        EXPECT_EQ(c.bindings, Bindings::defaults());
    }

    // No per-user folder at all: the path's own text, and nowhere to save.
    morvek_test::ScopedEnv none(
        {{"MORVEK_CONTROLS", std::nullopt}, {"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}});
    // Asks for the path under the same empty environment, so the expected reason comes from its
    // source instead of being copied here.
    const auto expected = storage::UserFile::path(storage::UserFile::Controls);
    ASSERT_FALSE(expected.ok());
    Controls c = make();
    EXPECT_EQ(err, prefix + expected.error() + "\n");
    EXPECT_EQ(c.path, std::nullopt);
    c.save_bindings();
    EXPECT_EQ(c.editor.message, "No controls storage available");
}

// ---------------------------------------------------------------------------
// The controller report

std::string python_sorted(const std::string& text) {
    // Writes the report again with sorted keys, no spaces and unescaped non-ASCII text, the form
    // that dump uses. Equality then depends on the order of the keys, at every depth.
    const char* script = R"(
import collections, json, sys
value = json.loads(sys.stdin.read(), object_pairs_hook=collections.OrderedDict)
sys.stdout.write(json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False))
)";
    const auto run = morvek_test::run({"python3", "-c", script}, {.input = text});
    // Does not stop the test, because a function that returns a value cannot use the ASSERT
    // macros. A failed run also gives a text that will not match.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST_F(ControlsTest, ControllerReport) {
    Controls c = make();
    const nlohmann::json empty = c.diagnostic_settings();
    EXPECT_EQ(empty["controllers"], nlohmann::json::array());
    EXPECT_EQ(empty["controller_details"], nlohmann::json::array());
    EXPECT_EQ(empty["controller_backend_available"], true);
    // The member is there with the value null, so a reader of the report can tell no error from a
    // member that is absent.
    EXPECT_EQ(empty["vibration_error"], nullptr);
    EXPECT_EQ(empty["bindings"], nlohmann::json::parse(Bindings::defaults().to_text()));

    VirtualPad pad("Virtual pad", 0x1234, 0x5678);
    // Zero stands for ids that SDL does not know, which the report has to show as null and not as
    // a real id 0.
    VirtualPad bare("Bare pad", 0, 0);
    poll(c);
    // Selects the first pad. Both are listed, but only the one in use is marked active.
    pad.press(SDL_CONTROLLER_BUTTON_A);
    poll(c);
    const nlohmann::json report = c.diagnostic_settings();
    EXPECT_EQ(report["controllers"], (nlohmann::json{"Virtual pad", "Bare pad"}));
    const nlohmann::json expected = {
        {"active", true},       {"mapping", "SdlMappings"}, {"name", "Virtual pad"},
        {"power", "Unknown"},   {"product_id", 0x5678},     {"vendor_id", 0x1234},
        {"vibration_supported", false},
    };
    // Compares the whole object, so a member added to the report has to be added to the expected
    // value too.
    EXPECT_EQ(report["controller_details"][0], expected);
    EXPECT_EQ(report["controller_details"][1]["active"], false);
    EXPECT_EQ(report["controller_details"][1]["vendor_id"], nullptr) << "SDL reports 0";
    EXPECT_EQ(report["controller_details"][1]["product_id"], nullptr);

    const std::string text = report.dump();
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(text, python_sorted(text)) << "keys in sorted order";
    }
    c.rumble.vibration_error = "refused";
    EXPECT_EQ(c.diagnostic_settings()["vibration_error"], "refused");

    // Without the gamepad library: keys and touch only.
    c.library.reset();
    const nlohmann::json none = c.diagnostic_settings();
    EXPECT_EQ(none["controller_backend_available"], false);
    EXPECT_EQ(none["controllers"], nlohmann::json::array());
    EXPECT_EQ(none["controller_details"], nlohmann::json::array());
    c.touch({{}, kTriangle});
    EXPECT_EQ(c.poll(true), (Polled{kTriangle, kTriangle, false}));
}

}  // namespace
}  // namespace morvek_pc::controls
