// The shell's orbit camera, picking, teleport and the actor tool on the
// kit's mission; the free camera's view-projection and its picking ray.
#include "pc/window/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/game/game.h"
#include "pc/debug/camera.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"

namespace morvek_pc::window {
namespace {

using host::mode::notice_text;
using morvek_test::ApplicationBuilder;
using Kind = settings::menu::Item::Kind;

// --- arithmetic ------------------------------------------------------------------

TEST(ActorFacing, HeadingsToDegreesAndBack) {
    struct Case {
        int16_t heading;
        int16_t facing;
    };
    // A full turn is 4096 heading units and the facing stays within 0 to 359. Heading -1 wraps to
    // 4095, and 4095 * 360 / 4096 = 359.9 is cut to 359; rounding it up would give 360, which is
    // outside the range. 4096 wraps to 0, and both half turns, 2048 and -2048, give 180.
    for (const Case c : {Case{-1, 359}, {4096, 0}, {2048, 180}, {-2048, 180}, {1024, 90}})
        EXPECT_EQ(facing_of_heading(c.heading), c.facing) << c.heading;
    struct Back {
        int16_t facing;
        int16_t heading;
    };
    // The way back cuts toward zero and does not wrap: 359 * 4096 / 360 = 4084.6 gives 4084, and
    // -1 gives -11 where rounding down would give -12. A negative facing keeps its sign, so -45
    // becomes -512 and not 3584. The two directions are therefore not exact inverses: 1 degree
    // becomes 11, which is a little less than a degree.
    for (const Back c : {Back{359, 4084}, {1, 11}, {-1, -11}, {-45, -512}, {90, 1024}})
        EXPECT_EQ(heading_of_facing(c.facing), c.heading) << c.facing;
}

TEST(DevicePoint, CornersCentreAndAZeroSide) {
    // Window y grows downward and device y grows upward, so pixel (0, 0) is x = -1 but y = +1.
    const DevicePoint corner = device_point({0, 0}, {1280, 720});
    EXPECT_EQ(corner.x, -1.0f);
    EXPECT_EQ(corner.y, 1.0f);
    // Half of each side lands on zero: 640 / 1280 * 2 - 1 = 0, and likewise 360 of 720. The aspect
    // is width over height and does not depend on the point.
    const DevicePoint centre = device_point({640, 360}, {1280, 720});
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_FLOAT_EQ(centre.aspect, 1280.0f / 720.0f);
    // A height of 0 counts as 1 for the coordinate and the aspect.
    const DevicePoint flat = device_point({640, 0.5}, {1280, 0});
    // With the height taken as 1, the pixel row 0.5 is the middle: 1 - 2 * 0.5 / 1 = 0. The aspect
    // is 1280 / 1, so a window without height gives finite numbers instead of a division by zero.
    EXPECT_EQ(flat.y, 0.0f);
    EXPECT_EQ(flat.aspect, 1280.0f);
}

// --- the free camera's matrix and ray ---------------------------------------------

glm::vec4 clip(const glm::mat4& m, const std::array<float, 3>& p) { return m * glm::vec4(p[0], p[1], p[2], 1.0f); }

TEST(CameraMatrix, ForwardToTheCentreBehindNegativeDepthZeroToOne) {
    debug::camera::Camera camera;
    camera.position = {100, -200, 300};
    camera.yaw = 0.5f;
    camera.pitch = 0.3f;
    camera.fov = 60;
    const glm::mat4 m = camera.matrix(16.0f / 9.0f);
    const float sy = std::sin(camera.yaw), cy = std::cos(camera.yaw);
    const float sp = std::sin(camera.pitch), cp = std::cos(camera.pitch);
    // The forward vector for yaw and pitch: zero angles look along +z, yaw turns toward +x, and a
    // positive pitch looks up, which is -y because the world's y grows downward. Its length is 1,
    // so the argument of along is a true distance from the camera.
    const std::array<float, 3> f{sy * cp, -sp, cy * cp};
    auto along = [&](float d) {
        return std::array<float, 3>{100 + f[0] * d, -200 + f[1] * d, 300 + f[2] * d};
    };
    const glm::vec4 ahead = clip(m, along(1000));
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-5);
    EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-5);
    // A point behind the camera has a negative w. The sign has to be read before dividing, since x
    // / w and y / w alone cannot tell such a point from one in front.
    EXPECT_LT(clip(m, along(-1000)).w, 0.0f);
    // Distance 50 is the near plane and maps to depth 0, while 240000 maps to 1. Depth thus runs
    // from 0 to 1 and not from -1 to 1.
    const glm::vec4 near = clip(m, along(50));
    EXPECT_NEAR(near.z / near.w, 0.0f, 1e-5);
    const glm::vec4 far = clip(m, along(240000));
    EXPECT_NEAR(far.z / far.w, 1.0f, 1e-3);
    // Right of the camera is +x on screen, above it +y.
    const std::array<float, 3> right{100 + cy * 100 + f[0] * 1000, -200 + f[1] * 1000, 300 - sy * 100 + f[2] * 1000};
    // The offset (cos yaw, 0, -sin yaw) is at right angles to forward, so this point lies 100 to
    // the side at the same depth as the one 1000 ahead. Its w is positive, so the sign of clip x
    // is already the sign on screen.
    EXPECT_GT(clip(m, right).x, 0.0f);
    const std::array<float, 3> up = along(1000);
    // Up is a smaller y. Moving by -100 in y adds about 30 to the depth at this pitch (100 * sin
    // 0.3), so w stays near 1030 and the division keeps the sign.
    const glm::vec4 above = clip(m, {up[0], up[1] - 100, up[2]});
    EXPECT_GT(above.y / above.w, 0.0f);
}

TEST(CameraMatrix, TheAspectWidensXOnly) {
    debug::camera::Camera camera;
    camera.yaw = 1.0f;
    const std::array<float, 3> p{500, -300, 2000};
    const glm::vec4 square = clip(camera.matrix(1.0f), p);
    const glm::vec4 wide = clip(camera.matrix(2.0f), p);
    // Going from aspect 1 to 2 halves clip x and leaves the other three components alone, so a
    // wider window shows more at the sides and the vertical field of view stays the same.
    // Comparing before the division by w shows each component on its own.
    EXPECT_FLOAT_EQ(wide.x, square.x / 2);
    EXPECT_FLOAT_EQ(wide.y, square.y);
    EXPECT_FLOAT_EQ(wide.z, square.z);
    EXPECT_FLOAT_EQ(wide.w, square.w);
}

TEST(CameraRay, TheCentreRunsAlongForwardFromTheNearPlane) {
    debug::camera::Camera camera;
    camera.position = {0, -1000, 0};
    camera.pitch = -0.5f;  // looking down at 0.5 radians
    const debug::camera::Ray ray = debug::camera::ray(camera.matrix(16.0f / 9.0f), 0, 0);
    // The yaw is left at its default, which looks along +z, so forward has no x part. With pitch
    // -0.5 its y part is +sin(0.5), which points down.
    const std::array<float, 3> f{0, std::sin(0.5f), std::cos(0.5f)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(ray.direction[i], f[i], 1e-4) << i;
        // The ray starts on the near plane, 50 along forward, and not at the eye: here y is -1000
        // + 50 * 0.479 = -976 and z is 43.9. The ray function gets the matrix alone, so both
        // origin and direction have to be recovered from it.
        EXPECT_NEAR(ray.origin[i], camera.position[i] + f[i] * 50, 0.05) << i;
    }
    // By hand: the floor y = 0 is met 1000 / sin(0.5) along the ray.
    const float t = (0 - ray.origin[1]) / ray.direction[1];
    // The eye is 1000 above the floor, so the floor is 2086 along forward, of which the first 50
    // lie before the ray's origin. With t about 2036, z comes to 43.9 + 2036 * 0.878 = 1830, the
    // same as 1000 / tan(0.5).
    EXPECT_NEAR(ray.origin[2] + t * ray.direction[2], 1000 / std::tan(0.5f), 1.0f);
}

// --- the orbit in the shell -------------------------------------------------------

size_t guard_of(const morvek_core::game::Game& game) {
    // Takes the first occupied slot other than the player's. When there is none the player's own
    // index comes back, so a caller that depends on a different actor has to compare the result
    // with game.player.
    for (size_t i = 0; i < game.roster.slots.size(); ++i)
        if (i != game.player && game.roster.get(i)) return i;
    return game.player;
}
// An actor the actor tool may edit, else the player.
size_t editable_of(const morvek_core::game::Game& game) {
    // Unlike guard_of, this asks the game which slot it accepts for editing; being occupied is not
    // enough. The tests that remove, move or kill assert that the result is not the player before
    // they go on, because the fallback would turn the edit on the player.
    for (size_t i = 0; i < game.roster.slots.size(); ++i)
        if (game.editable_actor(i).ok()) return i;
    return game.player;
}

TEST(ShellOrbit, EnabledAndAvailable) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->play.orbit_enabled());
    app->settings.navigation.camera_relative = true;
    EXPECT_TRUE(app->play.orbit_enabled());
    // Compared with the game's own answer instead of plain true: the shell adds conditions of its
    // own but must not allow an orbit the game refuses.
    EXPECT_EQ(app->play.orbit_available(), app->campaign.game.player_can_orbit());
    // The player's pad with 0x0004 keeps the orbit from being used.
    app->campaign.game.player_actor().pad.held = 0x0004;
    EXPECT_FALSE(app->play.orbit_available());
    app->campaign.game.player_actor().pad.held = 0;
    // The free camera makes it unavailable while enabled.
    app->debug.free_camera = debug::camera::Camera{};
    // Enabled and available are two questions. The first follows the setting and the screen, the
    // second also asks whether something stands in the way at this moment, so a free camera
    // changes the second without touching the first.
    EXPECT_TRUE(app->play.orbit_enabled());
    EXPECT_FALSE(app->play.orbit_available());
    EXPECT_FALSE(app->play.navigation_camera(0.5f, 0.1f));
    app->play.advance_navigation(0.1);  // observes the player first
    // The yaw is stored after one frame has run, so that whatever the orbit takes over from the
    // player on its first frame is already in it. The stick is pushed after that, which leaves it
    // as the one thing that could change the yaw.
    const float yaw = app->orbit.yaw;
    app->controls.touched.sticks[1] = {1.0f, 0.0f};
    app->play.advance_navigation(0.1);
    EXPECT_EQ(app->orbit.yaw, yaw);
    app->debug.free_camera.reset();
    if (app->play.orbit_available()) {  // the same stick turns the orbit once it is usable
        app->play.advance_navigation(0.1);
        EXPECT_NE(app->orbit.yaw, yaw);
    }
    app->controls.touched.sticks[1] = {};
    // Death-hold keeps it only with a follow target that still exists.
    app->campaign.screen = campaign::screen::DeathHold{};
    // camera_relative is still set here, so it is the change of screen that turns the orbit off.
    EXPECT_FALSE(app->play.orbit_enabled());
    const morvek_core::game::Game& game = app->campaign.game;
    const size_t guard = guard_of(game);
    // A subject is recorded as a slot and the id of the actor in it. A slot can be emptied and
    // filled again, so the index alone would let the camera follow a different actor.
    app->debug.camera_actor = debug::camera::Subject{guard, uint64_t(game.roster.get(guard)->id)};
    EXPECT_TRUE(app->play.orbit_enabled());
    EXPECT_TRUE(app->play.orbit_available());
    app->debug.camera_actor->serial += 1;  // the slot no longer holds the recorded actor
    // Having a subject at all is enough for enabled; available also looks it up and compares the
    // id. With the serial off by one the two answers part.
    EXPECT_TRUE(app->play.orbit_enabled());
    EXPECT_FALSE(app->play.orbit_available());
}

TEST(ShellOrbit, RecentersBehindTheSubjectAndResetsWhenOff) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    game.player_actor().rotation[1] = 1024;
    app->play.recenter_orbit();
    // 1024 of 4096 units is a quarter turn, pi / 2, and the added half turn puts the camera at the
    // subject's back: 3 * pi / 2, about 4.71. The comparison is exact, so a change in the order of
    // the float operations can break it.
    EXPECT_EQ(app->orbit.yaw, 1024.0f * 2.0f * std::numbers::pi_v<float> / 4096.0f + std::numbers::pi_v<float>);
    EXPECT_EQ(app->orbit.pitch, -0.22f);
    // Not enabled: the next frame returns the orbit to its initial state.
    app->debug.orbit_camera = debug::camera::Camera{};
    // camera_relative was not set in this test. recenter_orbit works regardless of that, and it is
    // advance_navigation that clears both the orbit and the stored orbit camera.
    app->play.advance_navigation(0.016);
    EXPECT_EQ(app->orbit, navigation::Orbit{});
    EXPECT_FALSE(app->debug.orbit_camera);
}

TEST(ShellOrbit, ARecenterRequestWithTheSettingsWindowOpenIsDropped) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.navigation.camera_relative = true;
    ASSERT_TRUE(app->play.orbit_available()) << "the kit's player orbits";
    app->campaign.game.player_actor().rotation[1] = 2048;
    app->play.advance_navigation(0.016);
    const float yaw = app->orbit.yaw;
    app->menu.open = true;
    app->controls.pad.right_stick_click = true;
    app->play.advance_navigation(0.016);
    // The click is used up even though the open window keeps it from acting. If the flag stayed
    // set, the first frame after closing the window would turn the camera unexpectedly.
    EXPECT_FALSE(app->controls.pad.right_stick_click);
    EXPECT_EQ(app->orbit.yaw, yaw);
    app->menu.open = false;
    app->play.advance_navigation(0.016);  // not deferred to the next frame
    EXPECT_EQ(app->orbit.yaw, yaw);
    app->controls.pad.right_stick_click = true;
    app->play.advance_navigation(0.016);
    // The counterpart with the window closed: the same click now goes through and leaves the pitch
    // that recenter_orbit sets.
    EXPECT_EQ(app->orbit.pitch, -0.22f);
}

// --- teleport and the actor tool ---------------------------------------------------

TEST(ActorTool, CopyPositionGivesTheFacing) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    const size_t guard = guard_of(game);
    app->debug.selected_actor = guard;
    for (const auto& [heading, facing] : {std::pair<int16_t, int16_t>{-1, 359}, {4096, 0}, {2048, 180}}) {
        game.roster.get_mut(guard)->rotation[1] = heading;
        // notice_text gives nullopt when the action went through and the refusal's text otherwise.
        // Messages of success are read from menu.notice in the tests below, so the two must not be
        // mixed up.
        EXPECT_EQ(notice_text(app->play.edit_actor(Kind::CopySelectedPosition)), std::nullopt);
        EXPECT_EQ(app->menu.spawn_facing, facing) << heading;
    }
    const auto& p = game.roster.get(guard)->position;
    EXPECT_EQ(app->debug.target, (std::array<int32_t, 3>{p.x, p.y, p.z}));
    // An index beyond the end of the slots, not just an empty slot: a stale selection has to be
    // refused before it is used as an index.
    app->debug.selected_actor = game.roster.slots.size() + 3;
    EXPECT_EQ(notice_text(app->play.edit_actor(Kind::CopySelectedPosition)), "Actor no longer exists");
}

TEST(ActorTool, RefusalsOutsideAMission) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The campaign still holds its game on this screen, so the refusals below depend on the screen
    // and not on whether there are actors to edit.
    app->campaign.screen = campaign::screen::DeathHold{};
    EXPECT_EQ(notice_text(app->play.teleport()), "Start a mission before teleporting");
    EXPECT_EQ(notice_text(app->play.pick_teleport_destination()), "Start a mission before teleporting");
    for (const Kind kind : {Kind::PlaceNewActor, Kind::MoveSelectedHere, Kind::RemoveSelected,
                            Kind::KillSelectedActor, Kind::CopySelectedPosition, Kind::PickPointOnFloor})
        EXPECT_EQ(notice_text(app->play.edit_actor(kind)), "Start a mission before editing actors");
    // Both pick actions switch the free camera on when they are accepted, so the refusal has to
    // come before any state is changed.
    EXPECT_FALSE(app->debug.free_camera);
}

TEST(ActorTool, RemoveSelectsThePlayerAndEmptySlotsAreRefusedByTheGame) {
    ApplicationBuilder b(true);
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    const size_t guard = editable_of(game);
    ASSERT_NE(guard, game.player);
    app->debug.selected_actor = guard;
    EXPECT_EQ(notice_text(app->play.edit_actor(Kind::RemoveSelected)), std::nullopt);
    // The selection must not stay on the emptied slot, so it falls back to the player, who is
    // still there.
    EXPECT_EQ(app->debug.selected_actor, game.player);
    EXPECT_EQ(app->menu.notice,
              "Removed actor #" + std::to_string(guard) + ". Retry restores the original layout.");
    EXPECT_TRUE(app->debug.actors_edited);
    EXPECT_FALSE(game.roster.get(guard));
    // The emptied slot: move and kill pass the game's own refusal on.
    app->debug.selected_actor = guard;
    // Cleared by hand because the removal has set it. Otherwise the check after the loop could not
    // show that a refused edit leaves the flag alone.
    app->debug.actors_edited = false;
    for (const Kind kind : {Kind::MoveSelectedHere, Kind::KillSelectedActor}) {
        const auto refused = notice_text(app->play.edit_actor(kind));
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->empty());
    }
    EXPECT_FALSE(app->debug.actors_edited);
    // Placing needs a view.
    EXPECT_EQ(notice_text(app->play.edit_actor(Kind::PlaceNewActor)), "Renderer is not ready");
}

TEST(ActorTool, MoveAndKillWithTheFacingAsAHeading) {
    ApplicationBuilder b(true);
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    const size_t guard = editable_of(game);
    ASSERT_NE(guard, game.player);
    app->debug.selected_actor = guard;
    const auto& p = game.roster.get(guard)->position;
    // The target is the actor's own position, a place where it already stands, so the facing is
    // what changes. The numbers are copied here, since p refers to the live position.
    app->debug.target = {p.x, p.y, p.z};
    app->menu.spawn_facing = -45;
    ASSERT_EQ(notice_text(app->play.edit_actor(Kind::MoveSelectedHere)), std::nullopt);
    // -45 * 4096 / 360 = -512, stored with its sign and not wrapped to 3584.
    EXPECT_EQ(game.roster.get(guard)->rotation[1], -512);
    EXPECT_EQ(app->menu.notice,
              "Moved actor #" + std::to_string(guard) + "; its previous patrol route was cleared.");
    ASSERT_EQ(notice_text(app->play.edit_actor(Kind::KillSelectedActor)), std::nullopt);
    EXPECT_EQ(app->menu.notice, "Killed actor #" + std::to_string(guard) + ". Mission objectives may advance.");
}

TEST(ActorTool, PickModesSwitchAsTheTableSays) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Everything that a pick might clear is switched on first, so the checks can tell a flag that
    // was cleared from one that was off to begin with.
    app->menu.open = true;
    app->debug.click_teleport = true;
    app->debug.click_kill = true;
    EXPECT_EQ(notice_text(app->play.pick_teleport_destination()), std::nullopt);
    EXPECT_TRUE(app->debug.free_camera);
    EXPECT_TRUE(app->debug.teleport_armed);
    EXPECT_FALSE(app->debug.place_actor);
    EXPECT_FALSE(app->debug.click_kill);
    EXPECT_TRUE(app->debug.click_teleport);  // left as it is
    EXPECT_FALSE(app->menu.open);
    app->menu.open = true;
    EXPECT_EQ(notice_text(app->play.edit_actor(Kind::PickPointOnFloor)), std::nullopt);
    // The two picks exclude each other: choosing a point for the actor tool ends the wait for a
    // teleport destination. It also clears click_teleport, which the first pick kept.
    EXPECT_FALSE(app->debug.teleport_armed);
    EXPECT_TRUE(app->debug.place_actor);
    EXPECT_FALSE(app->debug.click_teleport);
    EXPECT_FALSE(app->menu.open);
}

TEST(Teleport, TheSnapOptionIsPassedAndTheDestinationPickEnds) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_core::game::Game& game = app->campaign.game;
    // A copy, not a reference: the player moves below and the later checks need the starting
    // point.
    const auto p = game.player_actor().position;
    app->debug.target = {p.x + 200, p.y, p.z};
    app->debug.teleport_armed = true;
    app->debug.snap_to_floor = false;
    ASSERT_EQ(notice_text(app->play.teleport()), std::nullopt);
    EXPECT_EQ(app->menu.notice, "Player teleported; hazards still apply");
    EXPECT_FALSE(app->debug.teleport_armed);
    EXPECT_EQ(game.player_actor().position.x, p.x + 200);
    // Teleport player (219) with Snap to collision floor on: a destination
    // above the floor comes down onto it.
    app->debug.snap_to_floor = true;
    app->debug.target = {p.x, p.y - 300, p.z};
    ASSERT_EQ(notice_text(app->apply_item(Kind::TeleportPlayer, 0)), std::nullopt);
    // The target was 300 above the start (a smaller y is higher), and the player comes down to the
    // starting height. The same target without the option, tried next, leaves the player at p.y -
    // 300, which shows that the option makes the difference.
    EXPECT_EQ(game.player_actor().position.y, p.y);
    app->debug.snap_to_floor = false;
    app->debug.target = {p.x, p.y - 300, p.z};
    ASSERT_EQ(notice_text(app->apply_item(Kind::TeleportPlayer, 0)), std::nullopt);
    EXPECT_EQ(game.player_actor().position.y, p.y - 300);
}

// --- clicks through a real view ---------------------------------------------------

TEST(Picking, ClicksWithoutAHitTellWhy) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    bool ran = false;
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view) return;
            // Set before the first assertion: a failing ASSERT leaves just this lambda, and the
            // test must then report a failure and not a skip.
            ran = true;
            app->cursor = {10, 10};
            app->debug.click_kill = true;
            app->play.pick_debug_target();
            EXPECT_EQ(app->menu.notice, "No NPC at that point");
            // The message goes to two places, the menu's line and a debug notice stamped with the
            // builder's clock. The stamp equals now() because the test does not advance that clock
            // in between.
            ASSERT_TRUE(app->debug.notice);
            EXPECT_EQ(app->debug.notice->text, "No NPC at that point");
            EXPECT_EQ(app->debug.notice->at, b.clock.now());
            app->debug.click_kill = false;
            app->debug.click_teleport = true;
            app->menu.notice.clear();
            // The kit's floor reaches every corner of the view: a stage
            // without a listed floor.
            app->debug.surfaces.clear();
            app->play.pick_debug_target();
            EXPECT_EQ(app->menu.notice, "No collision floor at that point");
            // The studio's presentation picks nothing.
            app->menu.notice.clear();
            // click_teleport is still on and the surfaces are still empty, so without the studio
            // flag this click would write the floor message again.
            app->debug.studio_presentation = true;
            app->play.pick_debug_target();
            EXPECT_EQ(app->menu.notice, "");
        },
        KMOD_NONE, true, true);
    if (!ran) GTEST_SKIP() << "No view";
}

// "Place new actor" with a body of the model library: placed at the tools'
// destination, selected, named in the notice and drawn in the body's parts;
// an unknown body places nothing.
TEST(ActorTool, PlaceNewActorBringsALibraryBodyIntoTheMission) {
    ApplicationBuilder b;
    b.kit.library = true;
    auto app = b.playing();
    ASSERT_TRUE(app);
    bool ran = false;
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view) return;
            ran = true;
            morvek_core::game::Game& game = app->campaign.game;
            // Dropped to stand for a library that is still loading. The key is a valid one, so the
            // refusal comes from the absent library and not from the name.
            app->view->library.reset();
            app->menu.spawn_key = "disc:16";
            EXPECT_EQ(notice_text(app->apply_item(Kind::PlaceNewActor, 1)), "Wait for the model library to finish loading");
            // The actor page loads the library the actor tools list.
            app->menu.open = true;
            app->menu.page = settings::menu::Page::TeleportActor;
            app->prepare_choices();
            ASSERT_TRUE(app->view->library) << app->menu.notice;
            const auto* body = app->view->library->get("disc:16");
            ASSERT_TRUE(body);
            const auto& start = game.player_actor().position;
            // Away from the player and with snapping off, so the placed actor's coordinates can be
            // compared with the target exactly.
            app->debug.target = {start.x + 1000, start.y, start.z - 500};
            app->debug.snap_to_floor = false;
            app->menu.spawn_facing = 90;
            const size_t live = game.roster.live.size();

            // The unknown name is tried before the valid one, while the count of live actors, the
            // edit flag and the imported models are still untouched; a partly done placement would
            // show in one of them.
            app->menu.spawn_key = "nobody";
            EXPECT_EQ(notice_text(app->apply_item(Kind::PlaceNewActor, 1)), "Unknown actor model");
            EXPECT_EQ(game.roster.live.size(), live);
            EXPECT_FALSE(app->debug.actors_edited);
            EXPECT_TRUE(app->debug.imported_actor_models.empty());

            app->menu.spawn_key = "disc:16";
            ASSERT_EQ(notice_text(app->apply_item(Kind::PlaceNewActor, 1)), std::nullopt);
            const size_t placed = app->debug.selected_actor;
            EXPECT_NE(placed, game.player);
            EXPECT_EQ(app->menu.notice, "Placed actor #" + std::to_string(placed) + ". Edits last until retry.");
            EXPECT_EQ(game.roster.live.size(), live + 1);
            EXPECT_TRUE(app->debug.actors_edited);
            const morvek_core::actor::Actor* actor = game.roster.get(placed);
            ASSERT_TRUE(actor);
            EXPECT_EQ(actor->position.x, app->debug.target[0]);
            EXPECT_EQ(actor->position.y, app->debug.target[1]);
            EXPECT_EQ(actor->position.z, app->debug.target[2]);
            // 90 degrees as a heading: 90 * 4096 / 360 = 1024.
            EXPECT_EQ(actor->rotation[1], 1024);

            // Every body part of the new actor is drawn with the body's
            // geometry, in the body's order.
            std::vector<size_t> drawn;
            visuals::appearance::visit_parts(
                game, true, &app->view->models, nullptr,
                [&](const visuals::interpolation::Part& key, render_mesh::Geometries geometry,
                    const morvek_core::math::Matrix&) {
                    const auto* part = std::get_if<visuals::interpolation::part::Actor>(&key);
                    // The visitor is called for the whole scene, so parts that are not an actor's
                    // or belong to another actor are passed over by the owner's id.
                    if (!part || part->owner != actor->id) return;
                    const auto& nodes = actor->models;
                    // A node's place in the actor's models is its part number, which picks the
                    // body part to compare. The bound is asserted before it is used as an index.
                    const auto at = std::find(nodes.begin(), nodes.end(), part->node);
                    if (at == nodes.end()) return;
                    const size_t i = size_t(at - nodes.begin());
                    ASSERT_LT(i, body->parts.size());
                    EXPECT_TRUE(std::equal(geometry.begin(), geometry.end(), body->parts[i].geometry.begin(),
                                           body->parts[i].geometry.end()))
                        << "part " << i;
                    drawn.push_back(i);
                });
            // The full sequence 0, 1, 2 and so on is compared, so a part that is missing, drawn
            // twice or out of order fails, even if the geometry of each drawn part matches.
            std::vector<size_t> expected(body->parts.size());
            for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
            EXPECT_EQ(drawn, expected);
        },
        KMOD_NONE, true, true);
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(NavigationCamera, RetroDrawsAtTheLatestUpdateWhateverTheBlend) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.navigation.camera_relative = true;
    app->settings.graphics.interpolation = true;
    ASSERT_TRUE(app->play.orbit_available()) << "the kit's player orbits";
    bool ran = false;
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view) return;
            ran = true;
            ASSERT_TRUE(app->play.navigation_camera(1.0f, 0.0f));
            // Two focus points apart, as after a step of the subject; no
            // interpolated root, so the focus blends them.
            app->view->history = {};
            app->orbit.previous = app->orbit.focus;
            app->orbit.previous[0] += 1000;
            // navigation_camera may change the orbit it reads, so each measurement below starts
            // again from this copy; otherwise a result could depend on the calls before it.
            const navigation::Orbit kept = app->orbit;
            auto at = [&](float blend) {
                app->orbit = kept;
                const auto camera = app->play.navigation_camera(blend, 0.0f);
                return camera ? camera->position : std::array<float, 3>{};
            };
            const auto start = at(0.0f), end = at(1.0f);
            // Blend 0 draws at the previous focus and blend 1 at the latest, which are 1000 apart
            // in x. An absent camera would give zeros both times and fail here.
            EXPECT_NEAR(start[0] - end[0], 1000.0f, 0.5f);
            app->settings.retro = true;
            EXPECT_EQ(at(0.0f), end);
            app->settings.retro = false;
            app->settings.graphics.interpolation = false;
            // With interpolation off the blend is ignored just as in retro mode. A straight blend
            // at 0.25 would stand 750 away from this position.
            EXPECT_EQ(at(0.25f), end);
        },
        KMOD_NONE, true, true);
    if (!ran) GTEST_SKIP() << "No view";
}

}  // namespace
}  // namespace morvek_pc::window
