/*
 * Applies one press or one reset of a tools row to the shared Debug state. Both entry points take
 * the same path: the plain on/off rows go through one lookup from row kind to flag, and the
 * remaining kinds go through a switch that answers false for a kind it does not list. Values that
 * step either wrap round a short list or stop at a limit. The scene is read for the player, the
 * listed actors and the camera, while the results are written to Debug.
 */
#include "pc/settings_rows/tool_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/debug/inspection.h"

namespace morvek_pc::settings {

namespace {

using Kind = menu::Item::Kind;
using debug::Debug;
namespace camera = debug::camera;
namespace inspection = debug::inspection;
using debug::Vec3;
using debug::kNoLightView;
using debug::kNoView;
using morvek_assets::fail;
using morvek_assets::Result;

constexpr const char* kNoPlayerHere = "No player in this scene";
constexpr int32_t kTargetLimit = 320000;
constexpr float kLightLimit = 320000.0f;
// The value a reset restores. Steps move by 2 between 2 and 100, so 12 is itself one of the
// stepped values.
constexpr uint16_t kFlightSpeed = 12;
// Stepping wraps in this order: from 400 one step up gives 0, and the next gives 25.
constexpr std::array<uint16_t, 6> kSpeeds{25, 50, 100, 200, 400, 0};

// The on/off rows.
bool* switch_of(Debug& d, Kind kind) {
    // A kind listed here is flipped by change_tool and turned off by reset_tool, so it never
    // reaches their switches. A flag whose reset value is on does not belong in this list.
    switch (kind) {
        case Kind::CleanPhotoView: return &d.photo_mode;
        case Kind::Hitboxes: return &d.hitboxes;
        case Kind::SoundTriggers: return &d.sound_triggers;
        case Kind::SightBounds: return &d.sight;
        case Kind::CollisionSurfaces: return &d.collision;
        case Kind::CollisionOnly: return &d.collision_only;
        case Kind::PatrolPaths: return &d.patrols;
        case Kind::EventRegions: return &d.events;
        case Kind::ActorLabels: return &d.labels;
        case Kind::XrayOverlays: return &d.xray;
        case Kind::PlayerTrail: return &d.show_trail;
        case Kind::ActorStateDisplay: return &d.inspect_actor;
        default: return nullptr;
    }
}

int32_t rounded(float v) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    // Double holds both int32_t limits exactly; as a float the upper one would round up to
    // 2147483648, which no longer fits. Halves round away from zero: 2.5 gives 3 and -2.5 gives
    // -3.
    const double r = std::round(double(v));
    return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

std::array<int32_t, 3> rounded(const Vec3& p) { return {rounded(p[0]), rounded(p[1]), rounded(p[2])}; }

// (p + step) mod n in 0 to n − 1.
size_t stepped(size_t p, int32_t step, size_t n) {
    // The remainder takes the sign of the dividend, so the sum is signed and a negative result is
    // lifted by n: p 0, step -1, n 6 gives -1, then 5. n must not be 0.
    const int64_t length = int64_t(n);
    const int64_t moved = (int64_t(p) + step) % length;
    return size_t(moved < 0 ? moved + length : moved);
}

Result<size_t> axis_of(const menu::Item& item, const char* what) {
    // The payload indexes three coordinates, so 3 or more is turned into an error text before it
    // is used as an index.
    if (item.payload() > 2) return fail(morvek_assets::format("Invalid {} axis {}", what, item.payload()));
    return size_t(item.payload());
}

}  // namespace

// The sign and size of step matter to the rows that hold a number or cycle through a list;
// switches and one-shot actions ignore it, so -1 flips a switch just as 1 does.
Result<bool> change_tool(debug::Debug& d, const debug::inspection::Scene& scene, const menu::Item& item, int32_t step) {
    const Kind kind = item.kind();
    // Kept out of switch_of because its reset turns it on.
    if (kind == Kind::SnapToFloor) {
        d.snap_to_floor = !d.snap_to_floor;
        return true;
    }
    if (bool* on = switch_of(d, kind)) {
        *on = !*on;
        return true;
    }
    switch (kind) {
        case Kind::SightTargetStance:
            d.sight_stance = uint8_t(stepped(d.sight_stance, step, 3));
            return true;
        case Kind::FreeCamera: MORVEK_TRY(d.toggle_inspection_camera(scene)); return true;
        case Kind::FlightSpeed:
            // Computed in 64 bits so that a large step cannot overflow before the clamp: 100 with
            // step 1 stays 100.
            d.flight_speed = uint16_t(std::clamp<int64_t>(int64_t(d.flight_speed) + 2 * int64_t(step), 2, 100));
            return true;
        case Kind::CameraFieldOfView: {
            // The view is read before camera_actor is cleared, so a new free camera starts from
            // the view shown until now. An existing free camera keeps its position and takes just
            // the new angle: 108 with step 1 would be 113 and stops at 110.
            const std::optional<camera::Camera> view = d.current_view(scene);
            if (!view) return fail(kNoView);
            d.camera_actor.reset();
            if (!d.free_camera) d.free_camera = view;
            d.free_camera->fov = std::clamp(view->fov + 5.0f * float(step), 20.0f, 110.0f);
            return true;
        }
        case Kind::FocusPlayer:
            if (!scene.actor(scene.player())) return fail("No gameplay actor selected.");
            if (!d.current_view(scene)) return fail(kNoView);
            d.selected_actor = scene.player();
            MORVEK_TRY(d.focus_inspection(scene, false));
            return true;
        case Kind::FocusSelectedActor: MORVEK_TRY(d.focus_inspection(scene, false)); return true;
        case Kind::OverheadView: MORVEK_TRY(d.focus_inspection(scene, true)); return true;
        case Kind::FollowSelectedActor:
            if (d.camera_actor) {
                d.reset_camera();
                return true;
            }
            MORVEK_TRY(d.follow_selected(scene));
            return true;
        case Kind::SaveCameraBookmark: {
            const std::optional<camera::Camera> view = d.current_view(scene);
            if (!view) return fail(kNoView);
            d.bookmark = view;
            return true;
        }
        case Kind::RecallCameraBookmark: {
            if (!d.bookmark) return fail("No camera bookmark saved");
            // Copied first and assigned last, so the outcome does not depend on what reset_camera
            // does to the bookmark or the free camera.
            const camera::Camera saved = *d.bookmark;
            d.reset_camera();
            d.free_camera = saved;
            return true;
        }
        case Kind::SelectedActor: {
            const std::vector<inspection::Actor> listed = scene.actors();
            if (listed.empty()) return fail("No gameplay actors in this scene.");
            // A selection no longer in the list counts as the first entry. With listed indices 4,
            // 7 and 9, step 1 takes 9 round to 4, and an unlisted 5 goes to 7.
            size_t p = 0;
            for (size_t i = 0; i < listed.size(); ++i)
                if (listed[i].index == d.selected_actor) {
                    p = i;
                    break;
                }
            // follow_selected is given no actor, so the new selection has to be stored before the
            // call; the old one is put back if following fails.
            const size_t before = d.selected_actor;
            d.selected_actor = listed[stepped(p, step, listed.size())].index;
            if (d.camera_actor)
                if (auto followed = d.follow_selected(scene); !followed.ok()) {
                    d.selected_actor = before;
                    return fail(followed.error());
                }
            return true;
        }
        case Kind::Teleport: {
            const size_t axis = MORVEK_TRY(axis_of(item, "teleport"));
            // One step is 100 units, stopped at the limit: 319950 becomes 320000.
            const int64_t moved = int64_t(d.target[axis]) + int64_t(step) * 100;
            d.target[axis] = int32_t(std::clamp<int64_t>(moved, -kTargetLimit, kTargetLimit));
            return true;
        }
        case Kind::CopyPlayerPosition: {
            const auto player = scene.actor(scene.player());
            if (!player) return fail(kNoPlayerHere);
            d.target = rounded(player->position);
            return true;
        }
        case Kind::CopyCameraPosition:
            if (!d.free_camera) return fail("Enable free camera first");
            d.target = rounded(d.free_camera->position);
            return true;
        case Kind::SimulationSpeed: {
            const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), d.simulation_speed_percent);
            // A speed missing from the list is treated as its first entry, so step 1 gives 50 and
            // step -1 gives 0.
            const size_t p = at == kSpeeds.end() ? 0 : size_t(at - kSpeeds.begin());
            d.simulation_speed_percent = kSpeeds[stepped(p, step, kSpeeds.size())];
            return true;
        }
        case Kind::MovableLight:
            if (d.light) {
                d.light.reset();
            } else {
                d.light = MORVEK_TRY(d.inspection_eye(scene));
            }
            // Cleared both ways: a new light stays where it was placed, and a removed one leaves
            // no following behind.
            d.light_follow = false;
            return true;
        case Kind::PlaceLightAtCamera: {
            const std::optional<camera::Camera> view = d.current_view(scene);
            if (!view) return fail(kNoLightView);
            d.light = view->position;
            d.light_follow = false;
            return true;
        }
        case Kind::PlaceLightAbovePlayer: {
            const auto player = scene.actor(scene.player());
            if (!player) return fail(kNoPlayerHere);
            const Vec3& p = player->position;
            d.light = Vec3{p[0] + 2000.0f, p[1] - 4000.0f, p[2] + 2000.0f};
            d.light_follow = false;
            return true;
        }
        case Kind::LightFollowsCamera: {
            const std::optional<camera::Camera> view = d.current_view(scene);
            if (!view) return fail(kNoLightView);
            // Ending the follow stores the current view's position, so the light stays there and
            // not at the place held before. Starting it creates a light if there is none.
            if (d.light_follow) {
                d.light = view->position;
                d.light_follow = false;
            } else {
                if (!d.light) d.light = view->position;
                d.light_follow = true;
            }
            return true;
        }
        case Kind::Light: {
            const size_t axis = MORVEK_TRY(axis_of(item, "light"));
            const std::optional<camera::Camera> view = d.current_view(scene);
            if (!view) return fail(kNoLightView);
            d.light_follow = false;
            // A missing light starts at the view, then one axis moves by 500 per step: 1200 with
            // step 1 becomes 1700.
            if (!d.light) d.light = view->position;
            (*d.light)[axis] = std::clamp((*d.light)[axis] + 500.0f * float(step), -kLightLimit, kLightLimit);
            return true;
        }
        default: return false;
    }
}

Result<bool> reset_tool(debug::Debug& d, const debug::inspection::Scene& scene, const menu::Item& item) {
    const Kind kind = item.kind();
    if (bool* on = switch_of(d, kind)) {
        *on = false;
        return true;
    }
    switch (kind) {
        case Kind::SnapToFloor: d.snap_to_floor = true; return true;
        case Kind::SightTargetStance: d.sight_stance = 0; return true;
        case Kind::FreeCamera:
        case Kind::FollowSelectedActor: d.reset_camera(); return true;
        case Kind::FlightSpeed: d.flight_speed = kFlightSpeed; return true;
        case Kind::CameraFieldOfView:
            // Without a free camera there is no angle to restore, and the row still succeeds. The
            // value comes from the scene's own camera, not from current_view, which change_tool
            // steps from.
            if (d.free_camera) {
                const std::optional<camera::Camera> own = scene.camera();
                if (!own) return fail("No camera in this scene");
                d.free_camera->fov = own->fov;
            }
            return true;
        case Kind::SelectedActor:
            d.selected_actor = scene.player();
            // A camera that is following an actor is moved on to the player along with the
            // selection.
            if (d.camera_actor) MORVEK_TRY(d.follow_selected(scene));
            return true;
        case Kind::Teleport: {
            const size_t axis = MORVEK_TRY(axis_of(item, "teleport"));
            const auto player = scene.actor(scene.player());
            // Resets one axis to the player's rounded coordinate, 1234.6 giving 1235. With no
            // player it becomes 0, where copying the player's position would fail.
            d.target[axis] = player ? rounded(player->position[axis]) : 0;
            return true;
        }
        case Kind::SimulationSpeed: d.simulation_speed_percent = 100; return true;
        case Kind::MovableLight:
            d.light.reset();
            d.light_follow = false;
            return true;
        case Kind::LightFollowsCamera:
            if (d.light_follow) {
                // With no view or no light the position is left alone and following still ends,
                // whereas change_tool fails without a view.
                if (const auto view = d.current_view(scene); view && d.light) d.light = view->position;
                d.light_follow = false;
            }
            return true;
        case Kind::Light: {
            const size_t axis = MORVEK_TRY(axis_of(item, "light"));
            // With no light there is nothing to reset, and none is created.
            if (d.light) (*d.light)[axis] = 0;
            return true;
        }
        default: return false;
    }
}

}  // namespace morvek_pc::settings
