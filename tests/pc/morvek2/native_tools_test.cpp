// The second game's practice tools: the pad the keys and gamepads make, the
// follow and free cameras, and the world edits, clicks, presets and audio
// preview they queue for the next `apply`.
#include "pc/morvek2/native/tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "assets/morvek2/campaign.h"
#include "core/game/bleeding.h"
#include "core/input.h"
#include "pc/audio/output.h"
#include "pc/controls/controls.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/settings.h"
#include "tests/support/audio_capture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::morvek2::native::tools {
namespace {

using controls::Controls;
using controls::bindings::Key;
using Kind = settings::menu::Item::Kind;
using morvek_test::SessionDisc;
namespace platform = ::morvek_pc::host::platform;

// The session is loaded at the first call and kept for the rest of the process. It is handed out
// const, so a test that wants to alter a world has to work on a copy.
const Session& loaded() {
    static const Session session = [] {
        auto s = Session::load(SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // lambda that returns a session.
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// Copies the shared session on each call, so that what one test does to its world (health, boxes,
// director) does not reach the next.
campaign::Content gameplay() { return campaign::Content{campaign::content::Gameplay{loaded()}}; }
campaign::Content title() { return campaign::Content{campaign::content::Title{}}; }

// The reference points into `content`, which must outlive it. On a title content `std::get`
// throws.
Session& session_of(campaign::Content& content) { return std::get<campaign::content::Gameplay>(content.value).session; }

// The guard of the area's layout.
size_t guard_of(const Session& s) {
    // The first agent that is alive and not the player, in the order of the world's agents.
    for (size_t i = 0; i < s.world.agents.size(); ++i)
        if (i != s.world.player_id && s.world.agents[i].actor.health > 0) return i;
    // ADD_FAILURE marks the test as failed but does not leave the function, so an index still has
    // to be returned.
    ADD_FAILURE() << "no guard";
    return 0;
}

// What a 1280 × 720 `apply` answers: its message, or nothing.
std::string applied(Tools& tools, campaign::Content& content) {
    // Success becomes the empty string, so a test compares with "" and a failure prints the
    // refusal itself. The size matters to the picks: `aim_at` clicks at 640, 360, the middle of
    // this view.
    const Status done = tools.apply(content, 1280, 720);
    return done.ok() ? std::string() : done.error();
}

platform::WindowEvent event(platform::WindowEventKind kind) { return platform::WindowEvent{std::move(kind), nullptr}; }

// A per-user folder for controls.json and SDL with no device but virtual
// ones.
class Morvek2NativeTools : public testing::Test {
protected:
    // The order of these members counts, as they are built from top to bottom: `env` needs the
    // path in `dir`, and `controls` must be created with the variables already set.
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()},
                                {"SDL_JOYSTICK_HIDAPI", "0"},
                                {"SDL_VIDEODRIVER", "dummy"}}};
    // Made in a lambda that runs at once, so that stderr can be captured around `create` and its
    // messages stay out of the test's output.
    Controls controls = [] {
        testing::internal::CaptureStderr();
        Controls c = Controls::create();
        (void)testing::internal::GetCapturedStderr();
        return c;
    }();
    settings::Settings settings;
    Tools tools;
    // Handed to `sync` with the content. The same number means the same content, and queued work
    // stays; a new one makes the tools forget it.
    uint64_t generation = 1;

    // Brings what a virtual pad did into `controls`. It has to run after the pad is attached and
    // again after its buttons or axes change, before `input` is asked for the pad.
    void poll() {
        testing::internal::CaptureStdout();
        (void)controls.poll(true);
        (void)testing::internal::GetCapturedStdout();
    }
};

// ---------------------------------------------------------------------------
// The pad

TEST_F(Morvek2NativeTools, ThePadFromKeysBySettingsAndContent) {
    struct Case {
        const char* name;
        std::function<campaign::Content()> content;
        std::vector<Key> keys;
        std::function<void(settings::Settings&, Tools&)> setup;
        // The last argument of `input`: with false the keys make no pad at all.
        bool game;
        uint16_t mask;
    };
    const auto none = [](settings::Settings&, Tools&) {};
    // The masks are written with their two bytes exchanged, so cross, 0x0040, is 0x4000 here. On
    // the title, with cross confirming, cross and circle trade places: Space gives 0x2000 and the
    // left Shift 0x4000. With circle confirming, Space keeps 0x4000.
    const std::vector<Case> cases = {
        // Up is 0x1000 before the bytes are exchanged.
        {"forward in gameplay", gameplay, {Key::ArrowUp}, none, true, 0x0010},
        {"forward while the game has no input", gameplay, {Key::ArrowUp}, none, false, 0},
        {"forward while the free camera flies", gameplay, {Key::ArrowUp},
         [](settings::Settings&, Tools& t) { t.debug.free_camera = debug::camera::Camera{}; }, true, 0},
        // Walk (0x200) and sheathe (0x400) are the tools' own, never the game's.
        {"walk and sheathe keys", gameplay, {Key::AltLeft, Key::KeyH, Key::Space}, none, true, 0x4000},
        // The menu's cross (0x40) confirms unless circle confirms.
        {"title, cross confirms", title, {Key::Space}, none, true, 0x2000},
        {"title, circle confirms", title, {Key::Space},
         [](settings::Settings& s, Tools&) { s.circle_confirm = true; }, true, 0x4000},
        {"title, circle key", title, {Key::ShiftLeft}, none, true, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's settings, tools and controls, so all three go back to
        // their start before a case sets up its own state.
        settings = {};
        tools = {};
        controls.clear();
        controls.held_keys.clear();
        c.setup(settings, tools);
        campaign::Content content = c.content();
        (void)tools.input(content, controls, settings, true);  // the content's menu mode is known
        // Pressed only after the first `input` call. A key already down when the content changes
        // from title to gameplay is held back until it is released, and the mask would be 0.
        for (const Key k : c.keys) controls.key(k, true);
        EXPECT_EQ(tools.input(content, controls, settings, c.game), c.mask);
        for (const Key k : c.keys) controls.key(k, false);
    }
}

// The key goes down on the title and stays down across the change. Gameplay is asked twice,
// because holding the key back for just one call would satisfy the first check and fail the
// second.
TEST_F(Morvek2NativeTools, KeysHeldIntoGameplayFromTheTitleAreReleased) {
    campaign::Content menu = title();
    campaign::Content playing = gameplay();
    (void)tools.input(menu, controls, settings, true);
    controls.key(Key::ArrowUp, true);
    (void)tools.input(menu, controls, settings, true);
    EXPECT_EQ(tools.input(playing, controls, settings, true), 0);
    EXPECT_EQ(tools.input(playing, controls, settings, true), 0) << "held over until released";
    controls.key(Key::ArrowUp, false);
    // Release and press come with no `input` call between them, so the release itself must end the
    // hold, not a call that finds the key up.
    controls.key(Key::ArrowUp, true);
    EXPECT_EQ(tools.input(playing, controls, settings, true), 0x0010);
}

TEST_F(Morvek2NativeTools, WalkingKeepsAndStartsAroundTheThreshold) {
    // Threshold 30: a walking player walks on below 0.33, a running one
    // starts walking below 0.27. Dead zone 5: magnitude m is a stick of
    // length 0.05 + 0.95 m.
    settings.walking.threshold = 30;
    settings.navigation.deadzone = 5;
    struct Case {
        bool walking;
        float magnitude;
        bool walks;
    };
    // The first four cases sit 0.01 to either side of the two limits, 0.30 + 0.03 and 0.30 - 0.03.
    // Between the limits a player keeps the gait it has. The last case shows that a stick at rest
    // ends the walk.
    for (const Case c : {Case{true, 0.32f, true}, Case{true, 0.34f, false}, Case{false, 0.28f, false},
                         Case{false, 0.26f, true}, Case{true, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.walking << " " << c.magnitude);
        campaign::Content content = gameplay();
        // The gait is not part of the pad's mask: `input` writes it into the session's world, and
        // only there can the test read it. The state is optional and has to be created first.
        auto& walk = session_of(content).world.controls.walking;
        walk.emplace();
        walk->held = c.walking;
        // Undoes the dead zone's scaling, so that the tools arrive at the wanted magnitude: 0.32
        // needs a stick of 0.05 + 0.304 = 0.354.
        controls.pad.axes = {0, 0.05f + 0.95f * c.magnitude, 0, 0};
        EXPECT_EQ(tools.input(content, controls, settings, true), 0);
        EXPECT_EQ(walk->held, c.walks);
    }
    // The walk bit forces walking at any magnitude.
    campaign::Content content = gameplay();
    auto& walk = session_of(content).world.controls.walking;
    walk.emplace();
    // A stick pushed all the way, far above the threshold, so the walk can come from the key
    // alone.
    controls.pad.axes = {0, 1, 0, 0};
    controls.key(Key::AltLeft, true);
    EXPECT_EQ(tools.input(content, controls, settings, true), 0);
    EXPECT_TRUE(walk->held);
}

TEST_F(Morvek2NativeTools, CameraRelativeControlsCarryTheStickAndDropTheControllersDirections) {
    morvek_test::VirtualPad pad("Virtual pad");
    ASSERT_TRUE(pad.attached());
    // Lets the controls find the pad before `sync` and the first presses.
    poll();
    settings.navigation.camera_relative = true;
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    // Checked first, since the navigation record below depends on a player that can be controlled.
    ASSERT_TRUE(tools.controllable);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.5f);
    poll();
    // Cross (0x40) stays, the d-pad's up does not.
    EXPECT_EQ(tools.input(content, controls, settings, true), 0x4000);
    // The stick does not travel in the mask. It goes to the session in this record, together with
    // the camera's yaw and the dead zone, so the game can turn it into a direction relative to the
    // view.
    const auto& record = session_of(content).navigation;
    ASSERT_TRUE(record);
    // The tolerance leaves room for the whole-number steps in which SDL reports an axis.
    EXPECT_NEAR(record->sticks[0][0], 0.5f, 0.01f);
    EXPECT_EQ(record->yaw, tools.camera.yaw);
    EXPECT_EQ(record->deadzone, settings.navigation.deadzone);
    // A key's direction still reaches the game.
    controls.key(Key::ArrowUp, true);
    // The mask keeps the four direction bits only: the pad's A is still held and would add 0x4000.
    EXPECT_EQ(tools.input(content, controls, settings, true) & 0x00F0, 0x0010);
}

// ---------------------------------------------------------------------------
// Cameras

TEST_F(Morvek2NativeTools, TheFollowCameraSnapsBehindTheTargetOnAJumpOrWhenTimeGoesBack) {
    settings.navigation.camera_relative = true;
    struct Case {
        const char* name;
        int32_t moved;   // along x
        int32_t ticks;   // the world's tick change
        bool snaps;
    };
    // The step and the rewind move the player equally far, so only the tick can cause the rewind's
    // snap. The teleport and the step share their tick change, so only the distance can cause the
    // teleport's.
    for (const Case c : {Case{"a step", 1000, 1, false}, Case{"a teleport", 25000, 1, true},
                         Case{"a rewind", 1000, -1, true}}) {
        SCOPED_TRACE(c.name);
        tools = {};
        campaign::Content content = gameplay();
        Session& s = session_of(content);
        // Above zero, so that the rewind goes to 99 and does not wrap the unsigned tick round.
        s.world.tick = 100;
        tools.sync(content, generation);
        // No time passes in either `advance`, so turning that depends on elapsed time cannot
        // explain a change of yaw.
        tools.advance(controls, 0.0f, true, settings.navigation);
        const int16_t facing = s.world.player()->rotation.y;
        // Half a turn from the player's facing, of which 4096 units make a full turn. A facing of
        // 1024 is a quarter turn, π/2, and puts the camera at 3π/2.
        const float behind =
            float(std::fmod(double(facing) * 2.0 * std::numbers::pi / 4096.0 + std::numbers::pi, 2.0 * std::numbers::pi));
        EXPECT_NEAR(tools.camera.yaw, behind, 1e-5f);
        EXPECT_FLOAT_EQ(tools.camera.pitch, -0.22f);
        const auto before = tools.camera.focus;
        // A mark: a plain step must leave this yaw alone, a snap must overwrite it.
        tools.camera.yaw = 0.5f;
        s.world.player()->position.x += c.moved;
        // Goes through a signed number so that -1 can be added to the unsigned tick.
        s.world.tick = uint32_t(int32_t(s.world.tick) + c.ticks);
        tools.sync(content, generation);
        tools.advance(controls, 0.0f, true, settings.navigation);
        EXPECT_NEAR(tools.camera.yaw, c.snaps ? behind : 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(tools.camera.focus[0], before[0] + float(c.moved));
        // The focus follows the player at once in all cases. After a step `previous` still holds
        // the old focus; after a snap it equals the new one, so no travel is left between the two.
        EXPECT_FLOAT_EQ(tools.camera.previous[0], c.snaps ? before[0] + float(c.moved) : before[0]);
        // The focus lies 1100 units above the player's position; it is subtracted because y grows
        // downwards.
        EXPECT_FLOAT_EQ(tools.camera.focus[1], float(s.world.player()->position.y) - 1100.0f);
        EXPECT_EQ(tools.debug.trail.size(), c.ticks < 0 ? 1u : 2u) << "a rewind starts the trail again";
    }
}

TEST_F(Morvek2NativeTools, MouseLookTurnsTheFreeCamera) {
    tools.debug.free_camera = debug::camera::Camera{};
    // Close to the upper limit, so that a short move of the mouse reaches it.
    tools.debug.free_camera->pitch = 1.5f;
    const settings::navigation::Navigation& n = settings.navigation;
    // Gives the look a point to start from. The turn is then measured from 100, 100 to 150, 80: 50
    // to the right and 20 up.
    tools.event(event(platform::event::CursorMoved{100, 100}), true, n);
    tools.event(event(platform::event::MouseInput{platform::MouseButton::Right, true}), true, n);
    tools.event(event(platform::event::CursorMoved{150, 80}), true, n);
    EXPECT_FLOAT_EQ(tools.debug.free_camera->yaw, 0.003f * 50);
    EXPECT_FLOAT_EQ(tools.debug.free_camera->pitch, 1.56f) << "0.06 up, held at 1.56";
    // The look ends with the button; a move then only moves the cursor.
    tools.event(event(platform::event::MouseInput{platform::MouseButton::Right, false}), true, n);
    // A move of 150 to the right with the button up would add 0.45 to the yaw if the look were
    // still on.
    tools.event(event(platform::event::CursorMoved{300, 300}), true, n);
    EXPECT_FLOAT_EQ(tools.debug.free_camera->yaw, 0.15f);
    // Focus lost: the look and the click are gone.
    tools.event(event(platform::event::MouseInput{platform::MouseButton::Left, true}), true, n);
    // The click is queued at the last known cursor position, since the button's event carries
    // none.
    EXPECT_EQ(tools.pending_click, (std::array<float, 2>{300, 300}));
    // Clears the cursor as well as the click, so a later click cannot use a position from before
    // the window lost focus.
    tools.event(event(platform::event::Focused{false}), true, n);
    EXPECT_FALSE(tools.pending_click);
    EXPECT_FALSE(tools.cursor);
}

// ---------------------------------------------------------------------------
// The tools' rows and queued work

TEST_F(Morvek2NativeTools, TheFreeCameraFliesFromTheHeldKeysInGameplayOnly) {
    tools.debug.free_camera = debug::camera::Camera{};
    controls.key(Key::KeyW, true);
    for (int frame = 0; frame < 30; ++frame) tools.advance(controls, 1.0f / 30, true, settings.navigation);
    // A second at the tools' flight speed (thousands of units a second),
    // straight ahead along +z.
    const auto& flown = tools.debug.free_camera->position;
    // Thirty frames of 1/30 second are added up in floats, hence the tolerance of one unit.
    EXPECT_NEAR(flown[2], float(tools.debug.flight_speed) * 1000.0f, 1.0f);
    EXPECT_EQ(flown[0], 0.0f);
    EXPECT_EQ(flown[1], 0.0f);
    const auto before = flown;
    // W is still held, so only the gameplay flag can stop the flight.
    tools.advance(controls, 1.0f / 30, false, settings.navigation);
    EXPECT_EQ(tools.debug.free_camera->position, before) << "no flight outside gameplay";
}

TEST_F(Morvek2NativeTools, ActorRowsTurnDegreesIntoGameAnglesAndBack) {
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    tools.debug.selected_actor = guard_of(session_of(content));
    tools.debug.target = {10, 20, 30};
    // One variable serves both ways: moving an actor reads the degrees from it, copying an actor's
    // position writes them back.
    int16_t facing = 90;
    ASSERT_TRUE(tools.edit_actor(Kind::MoveSelectedHere, facing).ok());
    ASSERT_TRUE(tools.actor_edit);
    const Reposition move = std::get<Reposition>(*tools.actor_edit);
    // 90 degrees of 360 are 1024 of the game's 4096 units.
    EXPECT_EQ(move.heading, 1024);
    EXPECT_EQ(move.destination, (std::array<int32_t, 3>{10, 20, 30}));
    EXPECT_TRUE(move.snap);

    auto& entry = tools.snapshot[tools.debug.selected_actor];
    // A quarter turn the other way. It comes back as 270 and not -90, as the row's degrees do not
    // go below zero.
    entry.facing = -1024;
    // One value for each way a float can turn into a coordinate: 1.6 is rounded to 2, NaN becomes
    // 0, and 3e12 is held at the largest int32.
    entry.position = {1.6f, std::numeric_limits<float>::quiet_NaN(), 3e12f};
    ASSERT_TRUE(tools.edit_actor(Kind::CopySelectedPosition, facing).ok());
    EXPECT_EQ(facing, 270);
    EXPECT_EQ(tools.debug.target, (std::array<int32_t, 3>{2, 0, std::numeric_limits<int32_t>::max()}));

    EXPECT_EQ(tools.edit_actor(Kind::GodMode, facing).error(), "Unsupported actor edit");
    // Neither the index nor the emptied snapshot offers an actor now, so the edit must be refused
    // before anything is looked up.
    tools.debug.selected_actor = 999;
    tools.snapshot.clear();
    EXPECT_EQ(tools.edit_actor(Kind::RemoveSelected, facing).error(), "Start a mission and select an actor first");
}

// A free camera 3000 units above the actor's body box, looking down at its
// centre (nothing else stands on that line), and a click on the screen's
// centre.
void aim_at(Tools& tools, const Session& s, size_t actor) {
    // Takes the actor's first slot that has the bit 0x2000 and neither of the bits in 0x8400. An
    // actor can own other slots, and a click aimed at one of those would not test the body.
    for (const auto& slot : s.world.collision.slots)
        if (slot.owner == actor && (slot.flags & 0x2000) && !(slot.flags & 0x8400)) {
            debug::camera::Camera camera;
            // Down (the game's y grows downwards) as far as the pitch goes,
            // backed off along that line.
            camera.pitch = -1.56f;
            // At a pitch of 1.56 the line is not quite vertical: the camera sits about 2999.8
            // units above the centre and 32.4 behind it in z. With the yaw left at 0, the view's
            // middle then meets the centre.
            camera.position = {float(slot.position.x), float(slot.position.y) - 3000.0f * std::sin(1.56f),
                               float(slot.position.z) - 3000.0f * std::cos(1.56f)};
            tools.debug.free_camera = camera;
            // This is the screen's centre only for a 1280 × 720 `apply`, so it goes together with
            // `applied`.
            tools.pending_click = std::array<float, 2>{640, 360};
            return;
        }
    ADD_FAILURE() << "no body box for actor " << actor;
}

TEST_F(Morvek2NativeTools, ClicksSelectBodiesButClickToKillNeverThePlayer) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    const size_t guard = guard_of(s);
    tools.sync(content, generation);
    // Selected beforehand, so that the click has to change the selection to the player to pass.
    tools.debug.selected_actor = guard;
    // The bodies' boxes apart: the player's where it is, the guard's 3000
    // units along x.
    for (auto& slot : s.world.collision.slots)
        if (slot.owner == guard) {
            // `aim_at` looks down from above, so boxes that overlap in x and z could both lie on
            // its line.
            slot.position.x += 3000;
            slot.size = {100, 250, 100};
        }
    // With the free camera a click on the player selects it.
    aim_at(tools, s, s.world.player_id);
    ASSERT_EQ(applied(tools, content), "");
    EXPECT_EQ(tools.debug.selected_actor, s.world.player_id);
    EXPECT_TRUE(tools.debug.inspect_actor);
    // In click-to-kill mode the same click finds no one.
    tools.debug.selected_actor = guard;
    ASSERT_TRUE(tools.change(Kind::ClickToKill, 1).ok());
    // Has to be set up again, as each `apply` uses up the click.
    aim_at(tools, s, s.world.player_id);
    EXPECT_EQ(applied(tools, content), "No NPC at that point");
    EXPECT_EQ(tools.debug.selected_actor, guard);
    EXPECT_FALSE(tools.pending_kill);
    // On the guard it queues the kill, which the same apply carries out.
    aim_at(tools, s, guard);
    ASSERT_EQ(applied(tools, content), "");
    EXPECT_EQ(tools.debug.selected_actor, guard);
    EXPECT_TRUE(tools.debug.actors_edited);
    EXPECT_EQ(tools.debug.notice->text, "Killed actor #" + std::to_string(guard) + ". Mission objectives may advance.");
}

TEST_F(Morvek2NativeTools, AClickOutsideGameplayOrInThePhotoViewIsDropped) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    tools.sync(content, generation);
    const size_t guard = guard_of(s);
    tools.debug.selected_actor = guard;
    tools.debug.photo_mode = true;
    aim_at(tools, s, s.world.player_id);
    // A dropped click is no error: the answer is empty, the click is gone and the selection stays
    // on the guard.
    ASSERT_EQ(applied(tools, content), "");
    EXPECT_FALSE(tools.pending_click);
    EXPECT_EQ(tools.debug.selected_actor, guard);

    campaign::Content menu = title();
    tools.debug.photo_mode = false;
    tools.pending_click = std::array<float, 2>{1, 1};
    // The title has no world to pick in. The click is dropped there too, and even a window of 0 ×
    // 0 gives no error.
    ASSERT_TRUE(tools.apply(menu, 0, 0).ok());
    EXPECT_FALSE(tools.pending_click);
}

TEST_F(Morvek2NativeTools, AKillDuringAFirstGameCinematicIsRefusedAndStaysDropped) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    tools.sync(content, generation);
    const size_t guard = guard_of(s);
    tools.debug.selected_actor = guard;
    ASSERT_TRUE(tools.change(Kind::KillSelectedActor, 1).ok());
    // The cinematic starts after the kill was queued, so the refusal has to come from `apply` and
    // not from the row.
    s.director.emplace();
    s.director->director.cinematic = true;
    // A full copy, so that the comparison catches a kill that was carried out in part before the
    // refusal.
    const auto world = s.world;
    EXPECT_EQ(applied(tools, content), "Wait for the cinematic before killing actors");
    EXPECT_TRUE(s.world == world);
    EXPECT_FALSE(tools.pending_kill);
    s.director->director.cinematic = false;
    // With the cinematic over, a kill that was merely put off would now happen. The world must
    // still equal the copy.
    EXPECT_EQ(applied(tools, content), "");
    EXPECT_TRUE(s.world == world);
    EXPECT_FALSE(tools.debug.actors_edited);
}

TEST_F(Morvek2NativeTools, RemovingTheFollowedActorStopsTheFollowAndSelectsThePlayer) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    tools.sync(content, generation);
    // A mission without a kill quota lets its guards be removed.
    s.world.mission.objective = morvek_assets::morvek2::campaign::Reach{};
    const size_t guard = guard_of(s);
    tools.debug.selected_actor = guard;
    // An actor is followed by its index together with its serial from the snapshot, so `sync` has
    // to come first.
    tools.debug.camera_actor = debug::camera::Subject{guard, tools.snapshot[guard].serial};
    presentation::ContentDrawing blank;
    tools.update_camera(content, blank, settings, 1.0f, nullptr);
    EXPECT_TRUE(tools.debug.orbit_camera) << "the followed guard";
    int16_t facing = 0;
    // This only queues the removal. The world, the follow and the selection change in the `apply`
    // below.
    ASSERT_TRUE(tools.edit_actor(Kind::RemoveSelected, facing).ok());
    ASSERT_EQ(applied(tools, content), "");
    EXPECT_EQ(s.world.agents[guard].actor.health, -1) << "out of the mission";
    EXPECT_FALSE(tools.debug.camera_actor);
    EXPECT_EQ(tools.debug.selected_actor, s.world.player_id);
    EXPECT_TRUE(tools.debug.actors_edited);
    EXPECT_EQ(tools.debug.notice->text,
              "Removed actor #" + std::to_string(guard) + ". Retry restores the original layout.");
}

// The camera, bookmark and light rows act on the tools as in the main
// game, over the copied snapshot; without a 3-D view they say so.
TEST_F(Morvek2NativeTools, TheCameraAndLightRowsWorkOverTheSnapshot) {
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    const size_t guard = guard_of(session_of(content));
    // Set by hand in place of `update_camera`, to have known values for the rows that start from
    // the game's view.
    tools.game_camera = debug::camera::Camera{{0, -2000, -8000}, 0.25f, -0.1f, 50};
    tools.debug.selected_actor = guard;
    ASSERT_TRUE(tools.change(Kind::FocusSelectedActor, 1).ok());
    ASSERT_TRUE(tools.debug.free_camera);
    const auto& at = tools.snapshot[guard].position;
    // Both amounts are subtracted, so the camera ends up above the actor: y grows downwards.
    EXPECT_NEAR(tools.debug.free_camera->position[1], at[1] - 900 - 1773.1213f, 0.05f);
    EXPECT_EQ(tools.debug.free_camera->yaw, 0.25f);
    ASSERT_TRUE(tools.change(Kind::SaveCameraBookmark, 1).ok());
    const auto saved = tools.debug.free_camera;
    // The row is a switch: it turns the free camera off here, so the bookmark has to bring back a
    // whole camera and not just move one.
    ASSERT_TRUE(tools.change(Kind::FreeCamera, 1).ok());
    EXPECT_FALSE(tools.debug.free_camera);
    ASSERT_TRUE(tools.change(Kind::RecallCameraBookmark, 1).ok());
    EXPECT_EQ(tools.debug.free_camera, saved);
    // Two steps take 50 to 60, so one step is 5 degrees.
    ASSERT_TRUE(tools.change(Kind::CameraFieldOfView, 2).ok());
    EXPECT_EQ(tools.debug.free_camera->fov, 60);
    ASSERT_TRUE(tools.reset(Kind::CameraFieldOfView).ok());
    EXPECT_EQ(tools.debug.free_camera->fov, 50);
    ASSERT_TRUE(tools.change(Kind::PlaceLightAbovePlayer, 1).ok());
    const auto& player = tools.snapshot[tools.player].position;
    // Above means a smaller y: 4000 units up, and 2000 to the side in both x and z.
    EXPECT_EQ(tools.debug.light, (debug::Vec3{player[0] + 2000, player[1] - 4000, player[2] + 2000}));
    ASSERT_TRUE(tools.reset(Kind::MovableLight).ok());
    EXPECT_FALSE(tools.debug.light);

    // The free camera would also count as a view, so it is switched off before the game's camera
    // is removed.
    ASSERT_TRUE(tools.change(Kind::FreeCamera, 1).ok());
    tools.game_camera.reset();  // no 3-D scene
    EXPECT_EQ(tools.change(Kind::PlaceLightAtCamera, 1).error(),
              "Start a mission or a 3D cutscene before placing a light.");
    EXPECT_EQ(tools.change(Kind::SaveCameraBookmark, 1).error(),
              "Start a mission or a 3D cutscene before using the camera.");
    // Needs the snapshot only and so works without a view.
    EXPECT_TRUE(tools.change(Kind::CopyPlayerPosition, 1).ok());
}

TEST_F(Morvek2NativeTools, SwitchingTheSoundTriggersOffStopsTheNarration) {
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    ASSERT_TRUE(tools.change(Kind::SoundTriggers, 1).ok());
    // The same change is made twice: the first switches the triggers on and queues nothing, the
    // second switches them off and queues the stop.
    EXPECT_TRUE(tools.debug.sound_triggers);
    EXPECT_FALSE(tools.preview);
    ASSERT_TRUE(tools.change(Kind::SoundTriggers, 1).ok());
    ASSERT_EQ(tools.preview, (Preview{Preview::kStop, 0}));
    morvek_test::RecordingOutput out;
    ASSERT_TRUE(tools.preview_audio(SessionDisc::shared().input(), content, &out.output()).ok());
    const auto sent = out.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The kind is the command's index in its variant. Building one from an empty clip gives that
    // index without writing a number that a new command could shift.
    EXPECT_EQ(sent[0].kind, audio::output::Command(audio::output::PreviewClip{}).index())
        << "the narration clip set to none";
    EXPECT_FALSE(tools.preview);
    // Without an output a stop is done silently, a sound is refused.
    tools.preview = Preview{Preview::kStop, 0};
    EXPECT_TRUE(tools.preview_audio(SessionDisc::shared().input(), content, nullptr).ok());
    tools.preview = Preview{Preview::kSound, 40};
    EXPECT_EQ(tools.preview_audio(SessionDisc::shared().input(), content, nullptr).error(), "Audio output is unavailable");
    // A narration this area does not hold.
    tools.preview = Preview{Preview::kNarration, 0x7777};
    EXPECT_EQ(tools.preview_audio(SessionDisc::shared().input(), content, &out.output()).error(),
              "This scene has no training narration for that marker");
}

TEST_F(Morvek2NativeTools, AGameplayPresetNeedsALivingPlayer) {
    // Chosen by its place in the list; the edits expected at the end of the test are those of this
    // preset, so reordering the presets breaks it.
    const settings::gameplay::Preset& practice = settings::gameplay::kPresets[4];
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    s.world.player()->health = 0;
    tools.sync(content, generation);
    // Not the value the preset would leave, so a refusal that came after part of the work would
    // show.
    tools.debug.click_kill = true;
    const Tools before = tools;
    EXPECT_EQ(tools.gameplay_preset(practice).error(),
              "Gameplay presets require a living player outside a cinematic or mission transition.");
    EXPECT_TRUE(tools.debug == before.debug);
    EXPECT_TRUE(tools.edits.empty());
    EXPECT_FALSE(tools.reset_request);
    // Compared apart from the rest because NaN is not equal to itself: a NaN in the camera would
    // make the whole comparison below fail though nothing had changed.
    EXPECT_TRUE(tools.game_camera == before.game_camera) << "NaN in the game camera";
    EXPECT_TRUE(tools == before);

    content = gameplay();
    tools = {};
    tools.sync(content, generation);
    tools.debug.click_kill = true;
    ASSERT_TRUE(tools.gameplay_preset(practice).ok());
    EXPECT_FALSE(tools.debug.click_kill);
    EXPECT_TRUE(tools.debug.click_teleport);
    EXPECT_TRUE(tools.reset_request);
    // Compared as a list, so the order of the edits counts as well as their values.
    EXPECT_EQ(tools.edits, (std::vector<experiment::Edit>{experiment::edit::GodMode{true},
                                                           experiment::edit::NeverNoticed{true},
                                                           experiment::edit::SightPercent{100},
                                                           experiment::edit::Armour{false}}));
}

TEST_F(Morvek2NativeTools, EnemySightStepsThroughTheSettingsRowsRange) {
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    tools.debug.sight_percent = 100;
    // Two steps lead from 100 to 150, so one step is 25. The hundred steps each way below would go
    // far beyond both ends and stop at 0 and 400.
    ASSERT_TRUE(tools.change(Kind::EnemySightDistance, 2).ok());
    EXPECT_EQ(tools.debug.sight_percent, 150);
    ASSERT_TRUE(tools.change(Kind::EnemySightDistance, -100).ok());
    EXPECT_EQ(tools.debug.sight_percent, 0);
    ASSERT_TRUE(tools.change(Kind::EnemySightDistance, 100).ok());
    EXPECT_EQ(tools.debug.sight_percent, 400);
    ASSERT_FALSE(tools.edits.empty());
    // Three changes were made, and the last one queued must carry the value after clamping.
    EXPECT_EQ(tools.edits.back(), experiment::Edit{experiment::edit::SightPercent{400}});
}

TEST_F(Morvek2NativeTools, AResetRequestClearsThePlayersPracticeEditsInTheWorld) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    morvek_core::game::bleeding::Settings bleeding;
    bleeding.enabled = true;
    s.world.set_bleeding(bleeding);
    // Makes sure that bleeding is really on; otherwise finding it off at the end would prove
    // nothing.
    ASSERT_TRUE(s.world.player()->bleeding);
    s.world.player()->invulnerable = true;
    s.world.ai.sight_percent = 40;
    s.world.ai.ignore_player = true;
    s.world.keep_all_active = true;
    s.circle_action = morvek_core::input::CircleAction::Crouch;
    tools.sync(content, generation);
    // Changes the tools and leaves a request. The world keeps its edits until `apply` carries the
    // request out and clears it.
    tools.restore_defaults(false);
    ASSERT_TRUE(tools.reset_request);
    ASSERT_EQ(applied(tools, content), "");
    EXPECT_FALSE(tools.reset_request);
    EXPECT_FALSE(s.world.player()->invulnerable);
    EXPECT_EQ(s.world.ai.sight_percent, 100);
    EXPECT_FALSE(s.world.ai.ignore_player);
    EXPECT_FALSE(s.world.keep_all_active);
    EXPECT_FALSE(s.world.player()->bleeding) << "bleeding off";
    EXPECT_EQ(s.circle_action, morvek_core::input::CircleAction::Moveset);
}

TEST_F(Morvek2NativeTools, TeleportsWaitForTheCinematicAndPassOnTheWorldsRefusal) {
    campaign::Content content = gameplay();
    Session& s = session_of(content);
    tools.sync(content, generation);
    // A target that differs from the player's position in x alone.
    tools.debug.target = {s.world.player()->position.x + 500, s.world.player()->position.y,
                          s.world.player()->position.z};
    ASSERT_TRUE(tools.change(Kind::TeleportPlayer, 1).ok());
    s.director.emplace();
    s.director->director.cinematic = true;
    EXPECT_EQ(applied(tools, content), "Wait for the cinematic before teleporting");
    EXPECT_FALSE(tools.teleport) << "dropped";
    // A fallen player cannot be teleported: the World's own refusal comes
    // back unchanged, the teleport is dropped and the pick goes on.
    s.director.reset();
    s.world.agents[s.world.player_id].actor.health = 0;
    // Stands for a pick in progress. It has to survive the refusal, so that another target can be
    // picked at once.
    tools.debug.teleport_armed = true;
    ASSERT_TRUE(tools.change(Kind::TeleportPlayer, 1).ok());
    const auto world = s.world;
    EXPECT_EQ(applied(tools, content),
              "Teleport requires a living player outside combat animations and scripted transitions.");
    EXPECT_TRUE(s.world == world);
    EXPECT_FALSE(tools.teleport);
    EXPECT_TRUE(tools.debug.teleport_armed);
    // Nothing to teleport on the title.
    campaign::Content menu = title();
    // Queued directly, since this check is about what `apply` does with a teleport when there is
    // no world.
    tools.teleport = Teleport{};
    EXPECT_EQ(tools.apply(menu, 1280, 720).error(), "Start a mission before teleporting");
}

TEST_F(Morvek2NativeTools, ANewContentForgetsTheQueuedWorkAndListsItsBodies) {
    campaign::Content content = gameplay();
    tools.sync(content, generation);
    ASSERT_FALSE(tools.bodies.empty());
    EXPECT_TRUE(tools.bodies[0].key.starts_with("native:"));
    EXPECT_NE(tools.bodies[0].label.find(" · M2 JP 0x"), std::string::npos) << tools.bodies[0].label;
    EXPECT_EQ(tools.snapshot.size(), session_of(content).world.agents.size());
    tools.debug.click_kill = true;
    tools.pending_kill = 1;
    tools.teleport = Teleport{};
    tools.debug.free_camera = debug::camera::Camera{};
    // Beyond the last actor, to show that `sync` brings the selection back into range even when
    // the content stays the same.
    tools.debug.selected_actor = 99;
    tools.sync(content, generation);
    EXPECT_TRUE(tools.pending_kill) << "the same content keeps them";
    EXPECT_EQ(tools.debug.selected_actor, tools.snapshot.size() - 1) << "clamped to the snapshot";
    campaign::Content menu = title();
    tools.sync(menu, generation + 1);
    EXPECT_FALSE(tools.pending_kill);
    EXPECT_FALSE(tools.teleport);
    EXPECT_FALSE(tools.debug.free_camera);
    EXPECT_FALSE(tools.debug.click_kill);
    EXPECT_TRUE(tools.bodies.empty());
    EXPECT_TRUE(tools.snapshot.empty());
    EXPECT_FALSE(tools.game_camera);
    // With an empty snapshot there is no last index to clamp to: size minus one would wrap round,
    // so the selection must be 0.
    EXPECT_EQ(tools.debug.selected_actor, 0u);
}

// ---------------------------------------------------------------------------
// The kit's disc as the window plays it

// The forward key through the pad walks the kit's player along its floor,
// away from the camera behind it; without a key it stands.
TEST_F(Morvek2NativeTools, TheForwardKeyWalksTheKitsPlayerAlongItsFloor) {
    auto opened = Session::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitSequence, 1);
    ASSERT_TRUE(opened.ok()) << opened.error();
    campaign::Content content{campaign::content::Gameplay{std::move(opened).value()}};
    Session& s = session_of(content);
    // One update as the window makes it: the pad first, then the world's step with that pad. An
    // ASSERT in here leaves the lambda only, and the test itself goes on.
    const auto step = [&](int updates) {
        for (int update = 0; update < updates; ++update) {
            const uint16_t pad = tools.input(content, controls, settings, true);
            const auto stepped = s.step(pad);
            ASSERT_TRUE(stepped.ok()) << update << ": " << stepped.error();
        }
    };
    // Lets the player come to rest before its position is noted, so that settling is not taken for
    // walking.
    step(30);
    const auto standing = s.world.player()->position;
    step(30);
    EXPECT_EQ(s.world.player()->position, standing) << "nothing moves without a key";
    // Pressed after gameplay has already been asked for its pad, so the key is not held back as
    // one carried over from another content.
    controls.key(Key::ArrowUp, true);
    step(60);
    controls.key(Key::ArrowUp, false);
    // The first update starts the walk, each later one carries the body
    // along its facing (0: +z).
    const auto walked = s.world.player()->position;
    EXPECT_EQ(walked.x, standing.x);
    // Of the 60 updates the first moves nothing, which leaves 59 steps of the walk's speed.
    EXPECT_EQ(walked.z, standing.z + 59 * morvek_test::kKitWalkSpeed);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::tools
