/*
 * Drives the debug tool rows through change_tool and reset_tool and checks what each call does to
 * a Debug state and which answer it gives. The large table pairs a starting state with the
 * expected edit and compares the two whole states, so a row that touches an extra field fails too.
 * The later tests check the camera framing, the followed light, the choice of the current view,
 * and actor lookup by index and serial. The last one runs a single sequence of rows over a live
 * game and over a snapshot taken from it, expecting equal answers and states. Scenes are passed in
 * as constants, and the state under test is the Debug object that the calls modify.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <functional>
#include <string>
#include <variant>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/debug/inspection.h"
#include "pc/lighting/light.h"
#include "pc/settings/menu.h"
#include "pc/settings_rows/tool_rows.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug {
namespace {

using inspection::Actor;
using inspection::Snapshot;
using settings::menu::Item;
using Kind = Item::Kind;

// Errors are compared by their exact text, so rewording a message in the rows also means changing
// it here. Camera rows and light rows answer a missing view with different sentences.
constexpr const char* kNoView = "Start a mission or a 3D cutscene before using the camera.";
constexpr const char* kNoLightView = "Start a mission or a 3D cutscene before placing a light.";

// The three cameras differ in each field, so a result shows which view the row started from: the
// scene's, the free one or the orbit one.
const camera::Camera kSceneCamera{{0, -1000, -5000}, 0.5f, -0.1f, 50};
const camera::Camera kFree{{10, 20, 30}, 1, 0.2f, 60};
const camera::Camera kOrbit{{-7, -8, -9}, 2, 0.1f, 40};

// The player 0, two guards (5 and 9) listed after it.
std::vector<Actor> listed() {
    // The indices have gaps on purpose of the lookups: 4 is in no actor, which gives the
    // missing-actor cases, and stepping on from 5 must reach 9. The player's fractional position
    // also shows the rounding to whole target units: 100.4 becomes 100, -200.6 becomes -201 and
    // 300.5 becomes 301.
    return {
        Actor{.index = 0, .serial = 0, .position = {100.4f, -200.6f, 300.5f}},
        Actor{.index = 5, .serial = 77, .position = {1000, 0, 2000}, .height = 1200, .facing = 1024, .health = 30},
        Actor{.index = 9, .serial = 3, .position = {-500, -10, 40}, .suspended = true},
    };
}

// The second value is the player's index and the third the scene's camera. Having a player and
// having a view are separate conditions: kBlind keeps the actors but has no camera, and kEmpty has
// neither, so a row that needs both can be tested for which one it reports.
const Snapshot kScene{listed(), 0, kSceneCamera};
const Snapshot kBlind{listed(), 0, std::nullopt};  // no 3-D scene shows
const Snapshot kEmpty{{}, 0, std::nullopt};

using Edit = std::function<void(Debug&)>;
using Answer = std::variant<bool, std::string>;

// One row call. The expected state is the starting state with after applied to it, so after names
// just the fields that differ.
struct Case {
    const char* name;
    const Snapshot* scene;
    // A plain Kind converts to an Item; the teleport and light rows also carry an axis number, and
    // 3 or 7 must come back as an error naming that axis.
    Item item;
    // A step is scaled by the row and then clamped: a teleport axis moves 100 per step, so 319950
    // + 100 stops at 320000, and a light axis moves 500, so 0 with two steps gives 1000. INT32_MIN
    // steps must land on -320000, which a 32-bit product of step and scale could not deliver.
    int32_t step;  // 0: the row's reset
    Edit before;   // the state the row meets
    Edit after;    // what the row changes; nothing when it answers a text
    // True means the row was handled, even when nothing changed, as with flight speed 100 + 1.
    // False means the call does not apply to this row, as with god mode or a bookmark reset. A
    // text is the expected error, and an error can still come with a change: resetting the
    // selection with the player gone sets selected_actor to 0 and reports the missing actor.
    Answer answer;
};

// As before it keeps the defaults; as after it demands that the row leaves the state alone.
Edit none = [](Debug&) {};

// Each row against a whole tools state: every other field stays.
TEST(ToolRows, EveryRowChangesWhatItsTableSays) {
    // Switches flip on a step rather than follow its sign: snap_to_floor starts on, and +1 turns
    // it off. The stance wraps within 0 to 2, so -1 from 0 gives 2. Simulation speed moves along a
    // list of values, where 0 goes up to 25, and a value outside the list, 77, goes up to 50. A
    // reset writes the default instead, such as 12 for flight speed and 100 for simulation speed.
    const Case cases[] = {
        // Switches.
        {"hitboxes on", &kScene, Kind::Hitboxes, 1, none, [](Debug& d) { d.hitboxes = true; }, true},
        {"photo view off", &kScene, Kind::CleanPhotoView, -1, [](Debug& d) { d.photo_mode = true; },
         [](Debug& d) { d.photo_mode = false; }, true},
        {"state display", &kBlind, Kind::ActorStateDisplay, 1, none, [](Debug& d) { d.inspect_actor = true; }, true},
        {"snap off", &kScene, Kind::SnapToFloor, 1, none, [](Debug& d) { d.snap_to_floor = false; }, true},
        {"snap reset on", &kScene, Kind::SnapToFloor, 0, [](Debug& d) { d.snap_to_floor = false; },
         [](Debug& d) { d.snap_to_floor = true; }, true},
        {"x-ray reset", &kScene, Kind::XrayOverlays, 0, [](Debug& d) { d.xray = true; },
         [](Debug& d) { d.xray = false; }, true},
        // Stance and speeds.
        {"stance -1 from 0", &kScene, Kind::SightTargetStance, -1, none, [](Debug& d) { d.sight_stance = 2; }, true},
        {"stance +1 from 2", &kScene, Kind::SightTargetStance, 1, [](Debug& d) { d.sight_stance = 2; },
         [](Debug& d) { d.sight_stance = 0; }, true},
        {"flight 100 + 1", &kScene, Kind::FlightSpeed, 1, [](Debug& d) { d.flight_speed = 100; }, none, true},
        {"flight 3 - 1", &kScene, Kind::FlightSpeed, -1, [](Debug& d) { d.flight_speed = 3; },
         [](Debug& d) { d.flight_speed = 2; }, true},
        {"flight reset", &kScene, Kind::FlightSpeed, 0, [](Debug& d) { d.flight_speed = 40; },
         [](Debug& d) { d.flight_speed = 12; }, true},
        {"speed 0 + 1", &kScene, Kind::SimulationSpeed, 1, [](Debug& d) { d.simulation_speed_percent = 0; },
         [](Debug& d) { d.simulation_speed_percent = 25; }, true},
        {"speed 25 - 1", &kScene, Kind::SimulationSpeed, -1, [](Debug& d) { d.simulation_speed_percent = 25; },
         [](Debug& d) { d.simulation_speed_percent = 0; }, true},
        {"speed unknown + 1", &kScene, Kind::SimulationSpeed, 1, [](Debug& d) { d.simulation_speed_percent = 77; },
         [](Debug& d) { d.simulation_speed_percent = 50; }, true},
        {"speed reset", &kScene, Kind::SimulationSpeed, 0, [](Debug& d) { d.simulation_speed_percent = 400; },
         [](Debug& d) { d.simulation_speed_percent = 100; }, true},
        // F2.
        {"F2 on at the scene's camera", &kScene, Kind::FreeCamera, 1, [](Debug& d) { d.place_actor = true; },
         [](Debug& d) {
             // With no orbit camera set, the free camera starts from the scene's camera, so the
             // picture does not jump. Turning it on also ends actor placement.
             d.free_camera = kSceneCamera;
             d.place_actor = false;
         },
         true},
        {"F2 on at the orbit camera", &kScene, Kind::FreeCamera, 1, [](Debug& d) { d.orbit_camera = kOrbit; },
         [](Debug& d) {
             // The orbit camera takes precedence over the scene's camera as the starting view, and
             // is dropped once the free camera has taken it over.
             d.free_camera = kOrbit;
             d.orbit_camera.reset();
         },
         true},
        {"F2 off", &kScene, Kind::FreeCamera, 1,
         [](Debug& d) {
             d.free_camera = kFree;
             d.looking = true;
         },
         [](Debug& d) {
             // Turning the free camera off must also end looking, which would otherwise stay set
             // with no free camera to turn.
             d.free_camera.reset();
             d.looking = false;
         },
         true},
        {"F2 while following", &kScene, Kind::FreeCamera, 1,
         [](Debug& d) {
             d.camera_actor = camera::Subject{5, 77};
             d.orbit_camera = kOrbit;
         },
         [](Debug& d) {
             // While an actor is followed, the row only ends the following. No free camera is
             // expected afterwards, so a second press would be needed to get one.
             d.camera_actor.reset();
             d.orbit_camera.reset();
         },
         true},
        {"F2 without a view", &kBlind, Kind::FreeCamera, 1, none, none, std::string(kNoView)},
        {"F2 reset", &kScene, Kind::FreeCamera, 0, [](Debug& d) { d.free_camera = kFree; },
         [](Debug& d) { d.free_camera.reset(); }, true},
        // Field of view.
        {"fov from the scene", &kScene, Kind::CameraFieldOfView, 1, none,
         [](Debug& d) {
             // The field of view can only be changed on a free camera, so the row first makes one
             // from the current view and then adds 5 per step: 50 + 5 = 55.
             d.free_camera = kSceneCamera;
             d.free_camera->fov = 55;
         },
         true},
        {"fov clamped", &kScene, Kind::CameraFieldOfView, 1, [](Debug& d) { d.free_camera = kFree, d.free_camera->fov = 108; },
         [](Debug& d) { d.free_camera->fov = 110; }, true},
        {"fov stops following", &kScene, Kind::CameraFieldOfView, -9,
         [](Debug& d) {
             // Following and an orbit camera are both set, to show that the row ends the first and
             // builds on the second.
             d.camera_actor = camera::Subject{5, 77};
             d.orbit_camera = kOrbit;
         },
         [](Debug& d) {
             d.camera_actor.reset();
             d.free_camera = kOrbit;
             // Nine steps down from the orbit camera's 40 would give 40 - 45 = -5, which is
             // clamped to the lower limit 20. The upper limit is 110, so 108 + 5 stops there.
             d.free_camera->fov = 20;
         },
         true},
        {"fov without a view", &kBlind, Kind::CameraFieldOfView, 1, none, none, std::string(kNoView)},
        {"fov reset", &kScene, Kind::CameraFieldOfView, 0, [](Debug& d) { d.free_camera = kFree; },
         [](Debug& d) { d.free_camera->fov = 50; }, true},
        {"fov reset without a camera", &kBlind, Kind::CameraFieldOfView, 0, [](Debug& d) { d.free_camera = kFree; },
         none, std::string("No camera in this scene")},
        {"fov reset, free camera off", &kBlind, Kind::CameraFieldOfView, 0, none, none, true},
        // Following.
        {"follow", &kScene, Kind::FollowSelectedActor, 1,
         [](Debug& d) {
             d.selected_actor = 5;
             d.free_camera = kFree;
             d.teleport_armed = true;
         },
         [](Debug& d) {
             // Following and flying exclude each other, so the free camera goes away, and an armed
             // teleport is disarmed with it.
             d.free_camera.reset();
             d.teleport_armed = false;
             // The subject holds the serial along with the index, here 77 for actor 5, so that a
             // later actor in the same slot is not taken for this one.
             d.camera_actor = camera::Subject{5, 77};
         },
         true},
        {"follow again stops", &kScene, Kind::FollowSelectedActor, 1,
         [](Debug& d) { d.camera_actor = camera::Subject{5, 77}, d.orbit_camera = kOrbit; },
         [](Debug& d) { d.camera_actor.reset(), d.orbit_camera.reset(); }, true},
        {"follow a missing actor", &kScene, Kind::FollowSelectedActor, 1, [](Debug& d) { d.selected_actor = 4; },
         none, std::string("The selected actor is no longer in this mission")},
        {"follow reset", &kScene, Kind::FollowSelectedActor, 0, [](Debug& d) { d.camera_actor = camera::Subject{5, 77}; },
         [](Debug& d) { d.camera_actor.reset(); }, true},
        // Bookmarks.
        {"save at the free camera", &kScene, Kind::SaveCameraBookmark, 1, [](Debug& d) { d.free_camera = kFree; },
         [](Debug& d) { d.bookmark = kFree; }, true},
        {"save at the scene's camera", &kScene, Kind::SaveCameraBookmark, 1, none,
         [](Debug& d) { d.bookmark = kSceneCamera; }, true},
        {"save without a view", &kBlind, Kind::SaveCameraBookmark, 1, none, none, std::string(kNoView)},
        {"recall", &kScene, Kind::RecallCameraBookmark, 1,
         [](Debug& d) { d.bookmark = kOrbit, d.camera_actor = camera::Subject{5, 77}; },
         [](Debug& d) { d.camera_actor.reset(), d.free_camera = kOrbit; }, true},
        {"recall without a bookmark", &kScene, Kind::RecallCameraBookmark, 1, [](Debug& d) { d.free_camera = kFree; },
         none, std::string("No camera bookmark saved")},
        {"bookmarks have no reset", &kScene, Kind::SaveCameraBookmark, 0, none, none, false},
        // The selected actor.
        {"select next", &kScene, Kind::SelectedActor, 1, [](Debug& d) { d.selected_actor = 5; },
         [](Debug& d) { d.selected_actor = 9; }, true},
        {"select missing + 1", &kScene, Kind::SelectedActor, 1, [](Debug& d) { d.selected_actor = 4; },
         [](Debug& d) { d.selected_actor = 5; }, true},
        {"select first - 1", &kScene, Kind::SelectedActor, -1, none, [](Debug& d) { d.selected_actor = 9; }, true},
        {"select while following", &kScene, Kind::SelectedActor, 1,
         [](Debug& d) { d.camera_actor = camera::Subject{0, 0}, d.orbit_camera = kOrbit; },
         [](Debug& d) {
             d.selected_actor = 5;
             // A new selection moves the following along with it, from actor 0 to actor 5 and its
             // serial.
             d.camera_actor = camera::Subject{5, 77};
             // The orbit camera belonged to the view of the previous actor, so it is cleared
             // rather than carried over.
             d.orbit_camera.reset();
         },
         true},
        {"select with no actors", &kEmpty, Kind::SelectedActor, 1, none, none,
         std::string("No gameplay actors in this scene.")},
        {"select reset", &kScene, Kind::SelectedActor, 0, [](Debug& d) { d.selected_actor = 9; },
         [](Debug& d) { d.selected_actor = 0; }, true},
        {"select reset, player gone while following", &kEmpty, Kind::SelectedActor, 0,
         [](Debug& d) { d.selected_actor = 9, d.camera_actor = camera::Subject{9, 3}; },
         [](Debug& d) { d.selected_actor = 0; }, std::string("The selected actor is no longer in this mission")},
        // Teleport target.
        {"teleport X to the bound", &kScene, Item::teleport(0), 1, [](Debug& d) { d.target = {319950, 0, 0}; },
         [](Debug& d) { d.target[0] = 320000; }, true},
        {"teleport Z down", &kScene, Item::teleport(2), -3, [](Debug& d) { d.target = {1, 2, 3}; },
         [](Debug& d) { d.target[2] = -297; }, true},
        {"teleport Y far down", &kScene, Item::teleport(1), INT32_MIN, none,
         [](Debug& d) { d.target[1] = -320000; }, true},
        {"teleport axis 3", &kScene, Item::teleport(3), 1, none, none, std::string("Invalid teleport axis 3")},
        {"teleport Y reset", &kScene, Item::teleport(1), 0, [](Debug& d) { d.target = {1, 2, 3}; },
         [](Debug& d) { d.target[1] = -201; }, true},
        {"teleport X reset without a player", &kEmpty, Item::teleport(0), 0, [](Debug& d) { d.target = {1, 2, 3}; },
         [](Debug& d) { d.target[0] = 0; }, true},
        {"copy the player", &kBlind, Kind::CopyPlayerPosition, 1, none,
         [](Debug& d) { d.target = {100, -201, 301}; }, true},
        {"copy without a player", &kEmpty, Kind::CopyPlayerPosition, 1, none, none,
         std::string("No player in this scene")},
        {"copy the free camera", &kScene, Kind::CopyCameraPosition, 1,
         [](Debug& d) { d.free_camera = kFree, d.free_camera->position = {2.5f, -3.5f, 1e12f}; },
         [](Debug& d) { d.target = {3, -4, INT32_MAX}; }, true},
        {"copy the camera, free camera off", &kScene, Kind::CopyCameraPosition, 1, none, none,
         std::string("Enable free camera first")},
        // The movable light.
        {"light on at the eye", &kScene, Kind::MovableLight, 1, [](Debug& d) { d.orbit_camera = kOrbit; },
         [](Debug& d) { d.light = kOrbit.position; }, true},
        {"light off", &kScene, Kind::MovableLight, 1, [](Debug& d) { d.light = Vec3{1, 2, 3}, d.light_follow = true; },
         [](Debug& d) { d.light.reset(), d.light_follow = false; }, true},
        {"light on without a view", &kBlind, Kind::MovableLight, 1, none, none, std::string(kNoLightView)},
        {"light reset", &kScene, Kind::MovableLight, 0, [](Debug& d) { d.light = Vec3{1, 2, 3}, d.light_follow = true; },
         [](Debug& d) { d.light.reset(), d.light_follow = false; }, true},
        {"place at the camera", &kScene, Kind::PlaceLightAtCamera, 1, [](Debug& d) { d.light_follow = true; },
         [](Debug& d) { d.light = kSceneCamera.position, d.light_follow = false; }, true},
        {"place at the camera, none", &kBlind, Kind::PlaceLightAtCamera, 1, none, none, std::string(kNoLightView)},
        {"place above the player", &kBlind, Kind::PlaceLightAbovePlayer, 1, none,
         [](Debug& d) { d.light = Vec3{2100.4f, -4200.6f, 2300.5f}; }, true},
        {"place above no player", &kEmpty, Kind::PlaceLightAbovePlayer, 1, none, none,
         std::string("No player in this scene")},
        {"follow the camera from off", &kScene, Kind::LightFollowsCamera, 1, none,
         [](Debug& d) { d.light = kSceneCamera.position, d.light_follow = true; }, true},
        {"follow the camera from a placed light", &kScene, Kind::LightFollowsCamera, 1,
         [](Debug& d) { d.light = Vec3{1, 2, 3}; }, [](Debug& d) { d.light_follow = true; }, true},
        {"stop following freezes at the eye", &kScene, Kind::LightFollowsCamera, 1,
         [](Debug& d) { d.light = Vec3{1, 2, 3}, d.light_follow = true, d.free_camera = kFree; },
         [](Debug& d) { d.light = kFree.position, d.light_follow = false; }, true},
        {"follow the camera, no view", &kBlind, Kind::LightFollowsCamera, 1, none, none, std::string(kNoLightView)},
        {"follow reset freezes", &kScene, Kind::LightFollowsCamera, 0,
         [](Debug& d) { d.light = Vec3{1, 2, 3}, d.light_follow = true; },
         [](Debug& d) { d.light = kSceneCamera.position, d.light_follow = false; }, true},
        {"follow reset, not following", &kScene, Kind::LightFollowsCamera, 0, [](Debug& d) { d.light = Vec3{1, 2, 3}; },
         none, true},
        {"light X on at the eye", &kScene, Item::light(0), 2, [](Debug& d) { d.light_follow = true; },
         [](Debug& d) { d.light = Vec3{1000, -1000, -5000}, d.light_follow = false; }, true},
        {"light Y clamped", &kScene, Item::light(1), -1000, [](Debug& d) { d.light = Vec3{1, 2, 3}; },
         [](Debug& d) { d.light = Vec3{1, -320000, 3}; }, true},
        {"light Z, no view", &kBlind, Item::light(2), 1, [](Debug& d) { d.light = Vec3{1, 2, 3}; }, none,
         std::string(kNoLightView)},
        {"light axis 7", &kScene, Item::light(7), 1, none, none, std::string("Invalid light axis 7")},
        {"light Z reset", &kScene, Item::light(2), 0, [](Debug& d) { d.light = Vec3{1, 2, 3}; },
         [](Debug& d) { d.light = Vec3{1, 2, 0}; }, true},
        {"light Z reset, light off", &kScene, Item::light(2), 0, none, none, true},
        // Rows that are not these tools'.
        {"god mode", &kScene, Kind::GodMode, 1, none, none, false},
        {"god mode reset", &kScene, Kind::GodMode, 0, none, none, false},
        {"copy player has no reset", &kScene, Kind::CopyPlayerPosition, 0, none, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps the cases independent of their order in the table.
        Debug d = Debug::defaults();
        c.before(d);
        // The copy has to be taken after before has run and ahead of the row call; otherwise the
        // expected state would lack the setup or already contain the row's own changes.
        Debug want = d;
        c.after(want);
        // Step 0 is this table's marker for a reset, so change_tool is not called with 0 here.
        const auto got = c.step == 0 ? settings::reset_tool(d, *c.scene, c.item)
                                     : settings::change_tool(d, *c.scene, c.item, c.step);
        if (const auto* text = std::get_if<std::string>(&c.answer)) {
            // A failed ASSERT leaves the whole test, so the cases after it do not run. It is
            // needed because error() is read next.
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), *text);
        } else {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got.value(), std::get<bool>(c.answer));
        }
        // This is the check that unlisted fields stay as they were. On failure it can only print
        // false, so the comparisons below repeat some fields to show their values.
        EXPECT_TRUE(d == want);
        // Both optionals must be filled before they are dereferenced; a camera present on one side
        // only is left to the whole comparison above.
        if (d.free_camera && want.free_camera) {
            EXPECT_EQ(*d.free_camera, *want.free_camera);
        }
        // Exact comparison, including the light placed above the player: 2000 is added to x and z
        // and 4000 subtracted from y, since up is negative y. From 100.4, -200.6, 300.5 that gives
        // 2100.4, -4200.6, 2300.5.
        EXPECT_EQ(d.light, want.light);
        EXPECT_EQ(d.target, want.target);
        EXPECT_EQ(d.selected_actor, want.selected_actor);
    }
}

// The rows aim at a point 900 above the actor's position and set the free camera back from it by a
// fixed distance, keeping the heading and field of view of the current view.
TEST(ToolRows, FocusFramesTheSelectedActorFromTheView) {
    struct {
        Item item;
        size_t selected;
        Vec3 at;  // the framed actor
        // The pitch is written here as a positive angle and negated in the check, because looking
        // down is negative. The overhead angle 1.55 stays just short of a right angle, so the
        // camera keeps a small horizontal offset of about 374 out of 18000.
        float distance, pitch;
    } cases[] = {
        {Kind::FocusSelectedActor, 5, {1000, 0, 2000}, 6000, 0.3f},
        {Kind::OverheadView, 5, {1000, 0, 2000}, 18000, 1.55f},
        {Kind::FocusSelectedActor, 4, {100.4f, -200.6f, 300.5f}, 6000, 0.3f},  // gone: the player
        {Kind::FocusPlayer, 5, {100.4f, -200.6f, 300.5f}, 6000, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.item.kind()));
        Debug d;
        d.selected_actor = c.selected;
        // Starts while following another actor with an orbit camera, so the row has to give up the
        // subject yet still take its heading from that camera.
        d.camera_actor = camera::Subject{9, 3};
        d.orbit_camera = kOrbit;
        ASSERT_TRUE(settings::change_tool(d, kScene, c.item, 1).value());
        EXPECT_FALSE(d.camera_actor);
        ASSERT_TRUE(d.free_camera);
        const camera::Camera& f = *d.free_camera;
        EXPECT_EQ(f.yaw, kOrbit.yaw);  // the view's heading stays
        EXPECT_EQ(f.fov, kOrbit.fov);
        EXPECT_EQ(f.pitch, -c.pitch);
        // The horizontal part of the distance. For the first case it is cos(0.3) * 6000, about
        // 5732, and the height part is sin(0.3) * 6000, about 1773.
        const float across = std::cos(c.pitch) * c.distance;
        // Yaw 0 looks along +z, so the camera stands behind its aim by subtracting sine on x and
        // cosine on z. With yaw 2 the first case ends near x -4212, y -2673, z 4385.
        EXPECT_NEAR(f.position[0], c.at[0] - std::sin(f.yaw) * across, 0.05f);
        EXPECT_NEAR(f.position[1], c.at[1] - 900 - std::sin(c.pitch) * c.distance, 0.05f);
        EXPECT_NEAR(f.position[2], c.at[2] - std::cos(f.yaw) * across, 0.05f);
        // Focusing the player also selects it. The case starts with 5 selected, so a 0 here can
        // only come from the row.
        if (c.item == Kind::FocusPlayer) {
            EXPECT_EQ(d.selected_actor, 0u);
        }
    }
    Debug d;
    d.selected_actor = 5;
    const Debug before = d;
    EXPECT_EQ(settings::change_tool(d, kBlind, Kind::FocusSelectedActor, 1).error(), kNoView);
    // kEmpty lacks both the actor and the view, and the actor is the one reported, so it is looked
    // up first. The next line has a player but no view and gets the other message.
    EXPECT_EQ(settings::change_tool(d, kEmpty, Kind::FocusPlayer, 1).error(), "No gameplay actor selected.");
    EXPECT_EQ(settings::change_tool(d, kBlind, Kind::FocusPlayer, 1).error(), kNoView);
    // One comparison covers the three failed calls: none of them may leave a partial change
    // behind.
    EXPECT_TRUE(d == before);
}

TEST(ToolRows, LightFollowsCameraTwiceFreezesAtTheSecondView) {
    Debug d;
    d.free_camera = kFree;
    ASSERT_TRUE(settings::change_tool(d, kScene, Kind::LightFollowsCamera, 1).value());
    // While following, the position is worked out from the view on each query, not read from a
    // stored place.
    EXPECT_EQ(d.light_position(kScene), kFree.position);
    d.free_camera->position = {4, 5, 6};
    EXPECT_EQ(d.light_position(kScene), (Vec3{4, 5, 6}));  // it goes along
    // The second press stores the eye of this moment, 4, 5, 6, in the light. The camera is moved
    // again afterwards to show that the light no longer depends on it.
    ASSERT_TRUE(settings::change_tool(d, kScene, Kind::LightFollowsCamera, 1).value());
    d.free_camera->position = {7, 8, 9};
    EXPECT_EQ(d.light, (Vec3{4, 5, 6}));
    EXPECT_FALSE(d.light_follow);
    EXPECT_EQ(d.light_position(kScene), (Vec3{4, 5, 6}));
    // The flag is set by hand while the light still holds 4, 5, 6. The answer must nevertheless be
    // empty, because the stored position does not stand in for a missing view.
    d.light_follow = true;
    d.free_camera.reset();
    EXPECT_FALSE(d.light_position(kBlind));  // following with no view: nowhere
}

// The heading is taken from the line between eye and light, while the distance is fixed: the eye
// may be 4000, 3000 or 0 away, and the camera still ends 4500 from the source.
TEST(ToolRows, FocusLightLooksAtTheSourceFromItsSide) {
    lighting::Source lamp;
    lamp.light.position = {3000, -2000, 4000};
    struct {
        Vec3 eye;
        float yaw;
    } cases[] = {
        {{3000, -2000, 0}, 0},                          // from -z: looking along +z
        {{0, -2000, 4000}, std::numbers::pi_v<float> / 2},  // from -x
        {{3000, -2000, 4000}, 0},                       // the eye on the light
    };
    for (const auto& c : cases) {
        Debug d;
        // The starting yaw of 2 matches no expected heading, so a heading merely kept from the old
        // camera fails. The field of view 70, in contrast, must survive.
        d.free_camera = camera::Camera{c.eye, 2, 0, 70};
        d.camera_actor = camera::Subject{5, 77};
        ASSERT_TRUE(d.focus_light(kScene, lamp).ok());
        ASSERT_TRUE(d.free_camera);
        EXPECT_FALSE(d.camera_actor);
        // With the eye at x 0 and the light at x 3000 on the same z, the direction is purely +x, a
        // quarter turn. With the eye exactly on the light there is no direction, and the heading
        // falls back to 0.
        EXPECT_NEAR(d.free_camera->yaw, c.yaw, 1e-5f);
        EXPECT_EQ(d.free_camera->pitch, -0.3f);
        EXPECT_EQ(d.free_camera->fov, 70);
        // 4299.0142 is cos(0.3) * 4500 and 1329.841 is sin(0.3) * 4500. Unlike the actor framing,
        // the aim is the light itself, with no 900 added in height.
        EXPECT_NEAR(d.free_camera->position[0], 3000 - std::sin(c.yaw) * 4299.0142f, 0.05f);
        EXPECT_NEAR(d.free_camera->position[1], -2000 - 1329.841f, 0.05f);
        EXPECT_NEAR(d.free_camera->position[2], 4000 - std::cos(c.yaw) * 4299.0142f, 0.05f);
    }
    Debug d;
    // This call has its own sentence for a missing view, and the comparison after it shows the
    // state unchanged.
    EXPECT_EQ(d.focus_light(kBlind, lamp).error(), "Start a mission or a 3D cutscene before inspecting lights.");
    EXPECT_TRUE(d == Debug{});
}

// The eye comes from the free camera if there is one, then the orbit camera, then the scene's
// camera. The cameras are added in rising order of precedence, so each new one must replace the
// answer before it.
TEST(ToolRows, TheEyeAndTheCameraOfTheCurrentView) {
    Debug d;
    EXPECT_EQ(d.inspection_eye(kScene).value(), kSceneCamera.position);
    EXPECT_EQ(d.inspection_eye(kBlind).error(), kNoLightView);
    d.orbit_camera = kOrbit;
    // With a camera of its own the state no longer needs the scene to have one, so kBlind now
    // succeeds.
    EXPECT_EQ(d.inspection_eye(kBlind).value(), kOrbit.position);
    d.free_camera = kFree;
    EXPECT_EQ(d.inspection_eye(kBlind).value(), kFree.position);

    Debug e;
    EXPECT_EQ(e.inspection_camera(kBlind).error(), kNoView);
    e.camera_actor = camera::Subject{5, 77};
    // This call changes the state: it turns the current view into the free camera and ends the
    // following. The lines below use the free camera it has created.
    EXPECT_EQ(e.inspection_camera(kScene).value(), kSceneCamera);
    EXPECT_FALSE(e.camera_actor);
    e.free_camera->position = {1, 1, 1};
    // An existing free camera is returned as it stands, not rebuilt from a scene, which here has
    // no camera to offer.
    EXPECT_EQ(e.inspection_camera(kBlind).value().position, (Vec3{1, 1, 1}));  // kept

    // A camera at a place that is not a number copies as 0.
    e.free_camera->position = {NAN, -1.5f, 7};
    ASSERT_TRUE(settings::change_tool(e, kBlind, Kind::CopyCameraPosition, 1).value());
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion. Halves round away from zero, hence -1.5 gives -2.
    EXPECT_EQ(e.target, (std::array<int32_t, 3>{0, -2, 7}));

    Debug f;
    f.camera_actor = camera::Subject{5, 77};
    EXPECT_EQ(f.followed_inspection(kScene)->index, 5u);
    f.camera_actor = camera::Subject{5, 78};  // the slot was reused
    // Index 5 is still listed, but with serial 77, so a subject asking for 78 finds nothing.
    EXPECT_FALSE(f.followed_inspection(kScene));
}

// The same rows over the kit's mission and over a snapshot copied from it.
TEST(ToolRows, AGameSceneAndItsSnapshotAnswerAlike) {
    morvek_core::game::Game game = morvek_test::MissionKit::shared(true);
    const inspection::GameScene live(game);
    // The copy is taken once, so the comparison relies on the game staying the same while the rows
    // run.
    const Snapshot copy{live.actors(), live.player(), live.camera()};
    // With a single actor, stepping the selection could not move to another one, and the sequence
    // would test little.
    ASSERT_GE(copy.listed().size(), 2u);
    // The order matters, since each row works on the state left by the one before. The second
    // selection happens while following, the camera position is copied while a free camera is on,
    // and the bookmark is saved before it is recalled. The final pair switches the free camera off
    // and on again while the light follows the view.
    const Item rows[] = {Kind::SelectedActor,     Kind::FollowSelectedActor, Kind::SelectedActor,
                         Kind::FocusSelectedActor, Kind::CameraFieldOfView,  Kind::CopyCameraPosition,
                         Kind::SaveCameraBookmark, Kind::FreeCamera,         Kind::RecallCameraBookmark,
                         Kind::OverheadView,      Kind::FocusPlayer,        Kind::CopyPlayerPosition,
                         Kind::MovableLight,      Item::light(1),           Kind::PlaceLightAbovePlayer,
                         Kind::LightFollowsCamera, Kind::FreeCamera,        Kind::FreeCamera};
    Debug a = Debug::create(game).value();
    // Both states start as equals, so a difference later on can only come from the scene they were
    // given.
    Debug b = a;
    for (const Item& row : rows) {
        SCOPED_TRACE(int(row.kind()));
        const auto x = settings::change_tool(a, live, row, 1);
        const auto y = settings::change_tool(b, copy, row, 1);
        ASSERT_EQ(x.ok(), y.ok());
        // A row may fail here, as long as both scenes give the same error text.
        if (!x.ok()) {
            EXPECT_EQ(x.error(), y.error());
        }
        EXPECT_TRUE(a == b);
    }
    // These resets take their values from the scene, not only from constants: the player for the
    // selection and the Z target, and the camera for the field of view.
    for (const Item& row : {Item(Kind::SelectedActor), Item::teleport(2), Item(Kind::CameraFieldOfView)}) {
        ASSERT_TRUE(settings::reset_tool(a, live, row).ok());
        ASSERT_TRUE(settings::reset_tool(b, copy, row).ok());
        EXPECT_TRUE(a == b);
    }
    // Checked against the game itself, because two equal states could still both hold a wrong
    // value. The Z reset is the last one to write this field.
    EXPECT_EQ(a.target[2], game.player_actor().position.z);
}

}  // namespace
}  // namespace morvek_pc::debug
