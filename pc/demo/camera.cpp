// The camera of a showcase clip: its authored path, or an orbit around the
// focus, the player or the sparring pair, moved by the clip's feature.
#include <array>
#include <cmath>
#include <numbers>

#include "core/game/game.h"
#include "pc/demo/scripts.h"

namespace morvek_pc::demo::presentation {

namespace {

using Point = std::array<float, 3>;
using Name = catalog::Feature::Name;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Gives a at h = 0 and b at h = 1; h is not clamped here.
Point lerp(const Point& a, const Point& b, float h) {
    return {a[0] + (b[0] - a[0]) * h, a[1] + (b[1] - a[1]) * h, a[2] + (b[2] - a[2]) * h};
}

// The fights whose camera frames the player and the partner together.
bool frames_the_pair(const catalog::Clip& clip) {
    // This is the way in for a randomizer clip, since its feature has no case in the switch below.
    if (clip.randomizer && clip.randomizer->engage) return true;
    switch (clip.feature.name) {
        case Name::BloodSnow:
        case Name::Blood:
        case Name::WoundSpurts:
        case Name::Bleeding:
        case Name::DeathGush:
        case Name::Dismemberment:
        case Name::WeaponSparks:
        case Name::GuardControls:
        case Name::UnarmedAttacks:
        case Name::WeaponFinishes: return true;
        // A coward is left out because camera() looks from the player towards it instead of at the
        // middle of the two.
        case Name::EnemyBehavior: return clip.feature.behavior != morvek_core::ai::profiles::Combat::Coward;
        default: return false;
    }
}

}  // namespace

// Gives nothing when there is no clip or when the shot is left to another view. An authored path
// is tried first, so it wins over the shot; what remains is an orbit described by a point f, yaw,
// pitch and distance.
std::optional<debug::camera::Camera> camera(const Player& player, const morvek_core::game::Game& game,
                                            bool interpolate) {
    const catalog::Clip* c = player.clip();
    if (!c) return std::nullopt;
    const catalog::Clip& clip = *c;
    const Scene& scene = player.scene;
    const Name feature = clip.feature.name;
    const float p = player.progress();
    const bool stepped = feature == Name::Step;
    // At 1 the latest position is shown unblended. The step feature uses that even with
    // interpolation on, so its discrete updates stay visible.
    const float h = !interpolate || stepped ? 1.0f : player.alpha();
    const Point shown = lerp(scene.previous, scene.current, h);
    // The travel since the scene's origin, not a world position: added to an authored path, it
    // carries the whole path along with the player.
    const Point moved{shown[0] - float(scene.origin.x), shown[1] - float(scene.origin.y),
                      shown[2] - float(scene.origin.z)};

    if (clip.camera) {
        debug::camera::Camera pose = clip.camera->sample(p);
        if (clip.camera->follow_player)
            for (size_t i = 0; i < 3; ++i) pose.position[i] += moved[i];
        return pose;
    }
    const bool own_hook = feature == Name::Remake && (clip.feature.remake == remake::Feature::Grapple ||
                                                      clip.feature.remake == remake::Feature::WaterContact);
    if (clip.shot == catalog::Shot::Cinematic || clip.shot == catalog::Shot::Gameplay || own_hook)
        return std::nullopt;
    // Later choices win. The scene focus may be shifted by the player's travel, but a partner
    // still found in the roster replaces the result altogether.
    Point f = scene.focus;
    if (clip.shot == catalog::Shot::Player && feature != Name::Remake && feature != Name::AttackAssist &&
        feature != Name::Teleport)
        for (size_t i = 0; i < 3; ++i) f[i] += moved[i];
    if (scene.partner)
        if (const morvek_core::actor::Actor* partner = game.roster.get(*scene.partner)) {
            const Point at{float(partner->position.x), float(partner->position.y), float(partner->position.z)};
            f = {at[0], at[1] - 900.0f, at[2]};
            if (frames_the_pair(clip)) {
                // The pair blends between updates whatever the setting says.
                const Point me = lerp(scene.previous, scene.current, stepped ? 1.0f : player.alpha());
                f = {(at[0] + me[0]) / 2.0f, ((at[1] - 900.0f) + (me[1] - 700.0f)) / 2.0f, (at[2] + me[2]) / 2.0f};
            }
        }
    float yaw = scene.yaw, distance = scene.distance, pitch = scene.pitch, fov = 55.0f;
    switch (feature) {
        case Name::Randomizer:
            // Over the clip the yaw sweeps from 0.125 radians below the scene's to 0.125 above it,
            // passing the scene's own value halfway. A guard shot holds still.
            if (clip.shot != catalog::Shot::Guard) yaw += (p - 0.5f) * 0.25f;
            break;
        case Name::Remake:
            if (clip.feature.remake == remake::Feature::ShadowCoverage) {
                yaw += (p - 0.5f) * 0.25f;
                // The factor is 2.5 until p = 0.12, falls to 1.0 at p = 0.5 and is back at 2.5
                // from p = 0.88. The clamp holds the distance still at both ends.
                distance *= 2.5f - 0.75f * (1.0f - std::cos(kTau * std::clamp((p - 0.12f) / 0.76f, 0.0f, 1.0f)));
            }
            break;
        case Name::HeroModels: yaw += 1.6f * p; break;
        case Name::DeathGush:
        case Name::Dismemberment:
        case Name::GuardControls:
        // Undoes most of the offset given to the pair: with both actors at y = 0, f[1] is -800
        // before this and -100 after it.
        case Name::UnarmedAttacks: f[1] += 700.0f; break;
        case Name::EnemyBehavior:
            if (clip.feature.behavior == morvek_core::ai::profiles::Combat::Coward) {
                // Points the yaw from the player to f, so stepping back along it puts the camera
                // on the player's side of the partner. f must already be final here.
                yaw = std::atan2(f[0] - scene.current[0], f[2] - scene.current[2]);
                pitch = -0.1f;
                distance = 4000.0f;
            }
            break;
        case Name::FreeCamera: {
            yaw += 1.5f * p;
            const float y = pulse(p);
            // A pulse of 0 gives pitch -0.25 at the scene's distance, a pulse of 1 gives -0.75 at
            // 1.7 times that distance.
            pitch = -0.25f - 0.5f * y;
            distance *= 1.0f + 0.7f * y;
            break;
        }
        // One whole sine period, so the yaw ends where it began.
        case Name::Performance: yaw += 0.6f * std::sin(kTau * p); break;
        case Name::Photo:
            switch (stage(p, 4)) {
                case 0: fov = 40.0f + 50.0f * pulse(4.0f * p); break;
                case 1:
                    // Just short of a quarter turn (about 1.571), so the view is nearly vertical
                    // while yaw still has a small effect on the position.
                    pitch = -1.5f;
                    distance *= 2.0f;
                    break;
                case 2: yaw += 0.8f; break;
                default: break;
            }
            break;
        default: break;
    }
    debug::camera::Camera pose;
    // Steps back from f against the view direction, which keeps f in the centre whatever the
    // angles. With yaw and pitch 0 the camera sits at f[2] - distance.
    pose.position = {f[0] - std::sin(yaw) * std::cos(pitch) * distance, f[1] + std::sin(pitch) * distance,
                     f[2] - std::cos(yaw) * std::cos(pitch) * distance};
    pose.yaw = yaw;
    pose.pitch = pitch;
    pose.fov = fov;
    return pose;
}

}  // namespace morvek_pc::demo::presentation
