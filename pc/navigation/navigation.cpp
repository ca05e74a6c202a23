/*
 * Turns input into an orbit camera around a followed actor and into movement relative to that
 * camera. observe supplies the focus point, while analog_look and mouse change yaw and pitch. For
 * a placement, the last two focus points are blended, five rays are built, and place settles the
 * eye's distance from their hits. movement reads the same yaw, so stick up means away from the
 * camera. The shared convention is that smaller y is higher and that an actor with heading h faces
 * (-sin h, -cos h) in x and z.
 */
#include "pc/navigation/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/numeric/saturate.h"

namespace morvek_pc::navigation {

using numeric::saturate;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTurn = 2.0f * kPi;
constexpr float kDirectionThreshold = 0.35f;
constexpr float kFocusHeight = 1100.0f;
constexpr float kResetPitch = -0.22f;
constexpr float kJumpSquared = 4e8f;  // a focus jump of more than 20,000 units
constexpr float kRayOffset = 100.0f;
constexpr float kWallGap = 140.0f;
constexpr float kNearest = 50.0f;
constexpr float kLookAhead = 2000.0f;

// Buttons the movement tests.
constexpr uint16_t kL1 = 0x4;
constexpr uint16_t kR1 = 0x8;
constexpr uint16_t kTriangle = 0x10;
constexpr uint16_t kCircle = 0x20;
constexpr uint16_t kSquare = 0x80;

// The result is not wrapped to one turn: π gives 2048, and the yaw + π used in movement can reach
// 6144, still well inside int16_t.
int16_t heading_of(float radians) { return saturate<int16_t>(radians * 4096.0f / kTurn); }

// Into [0, 2π); a non-finite turn leaves the old angle.
float wrap(float angle, float previous) {
    if (!std::isfinite(angle)) return previous;
    float a = std::fmod(angle, kTurn);
    if (a < 0) a += kTurn;
    // A tiny negative angle such as -1e-9 plus kTurn rounds to kTurn itself, which would break the
    // half-open range.
    return a >= kTurn ? 0.0f : a;
}

// An infinite pitch ends at a limit, but NaN would pass through std::clamp and stay in the orbit,
// so the old pitch is kept.
float clamp_pitch(float pitch, float previous) {
    if (std::isnan(pitch)) return previous;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

// The cap keeps a stalled frame from swinging the view in one leap: a dt of 2 counts as 0.1.
float clamp_dt(float dt) { return std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, 0.1f); }

Point add(const Point& a, const Point& b, float k) { return {a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k}; }

Point normalized(const Point& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0)) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Unit vector from the focus to the eye, the reverse of the view. A negative pitch gives a
// negative y, so the eye sits above the focus and looks down.
Point direction(float yaw, float pitch) {
    return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

}  // namespace

// Rescales what lies beyond the dead zone so the response starts at 0 instead of jumping: at 20
// percent, a deflection of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. Longer corners are held to length 1,
// and non-finite input counts as centred.
Stick stick(float x, float y, uint16_t deadzone) {
    const float h = std::sqrt(x * x + y * y);
    const float dz = float(std::clamp<uint16_t>(deadzone, 5, 40)) / 100.0f;
    if (!std::isfinite(h) || h <= dz) return {0, 0};
    float ratio = (h - dz) / (1.0f - dz);
    ratio = std::isnan(ratio) ? 1.0f : std::min(ratio, 1.0f);
    return {x / h * ratio, y / h * ratio};
}

Stick movement_vector(uint16_t pad, float x, float y, uint16_t deadzone) {
    const float right = (pad & kRight) ? 1.0f : 0.0f;
    const float left = (pad & kLeft) ? 1.0f : 0.0f;
    const float up = (pad & kUp) ? 1.0f : 0.0f;
    const float down = (pad & kDown) ? 1.0f : 0.0f;
    // Opposite buttons cancel, so left and right together with nothing else fall through to the
    // stick.
    if (up != down || right != left) {
        const float vx = right - left;
        const float vy = up - down;
        const float length = std::sqrt(vx * vx + vy * vy);
        return {vx / length, vy / length};
    }
    return stick(x, y, deadzone);
}

uint16_t directions(float x, float y) {
    uint16_t bits = 0;
    if (x > kDirectionThreshold) bits |= kRight;
    if (x < -kDirectionThreshold) bits |= kLeft;
    if (y > kDirectionThreshold) bits |= kUp;
    if (y < -kDirectionThreshold) bits |= kDown;
    return bits;
}

Movement relative_movement(float yaw, uint16_t pad, float x, float y, int16_t facing, bool can_steer) {
    const uint16_t kept = pad & 0x0FFF;
    if (x == 0 && y == 0) return {kept, std::nullopt};
    const float s = std::sin(yaw);
    const float c = std::cos(yaw);
    // The stick in world x and z: stick up becomes the camera's view direction (sin yaw, cos yaw).
    const float gx = s * y + c * x;
    const float gy = c * y - s * x;
    if (!(pad & kSquare) && can_steer) return {uint16_t(kept | kUp), heading_of(std::atan2(-gx, -gy))};

    const float f = float(facing) * kTurn / 4096.0f;
    const float sf = std::sin(f);
    const float cf = std::cos(f);
    // Projections on the hero's right and forward axes. At facing 0 and yaw π, stick up gives g =
    // (0, -1), so lx = 0 and ly = 1, which sets just the up bit.
    float lx = sf * gy - cf * gx;
    float ly = -cf * gy - sf * gx;
    const float length = std::sqrt(lx * lx + ly * ly);
    if (!(length > 0) || !std::isfinite(length)) return {kept, std::nullopt};
    // At unit length one component is at least 0.7, so even a slight push passes the threshold in
    // directions.
    lx /= length;
    ly /= length;
    return {uint16_t(kept | directions(lx, ly)), std::nullopt};
}

Target Target::of(const morvek_core::actor::Actor& actor) {
    Target t;
    // The model is part of the identity, so an id that comes back with another root model makes
    // observe reset.
    t.ids = {uint64_t(actor.id), uint64_t(actor.root_model)};
    t.position = {float(actor.position.x), float(actor.position.y), float(actor.position.z)};
    t.facing = actor.rotation[1];
    return t;
}

Movement Orbit::movement(const morvek_core::game::Game& game, uint16_t pad, float x, float y,
                         const Settings& settings) const {
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (!player) return {pad, std::nullopt};
    const bool can_steer = game.player_can_steer();
    const int16_t status = player->status.number();
    const uint8_t mode = game.camera.mode;
    // Everything but the game's own steering test.
    const bool free = !game.cinematic.active && !player->scripted && status != 4 && status != 14 && mode != 1 &&
                      mode != 3 && mode != 4;
    // can_steer stays out of free because a hero who cannot be steered still gets camera-relative
    // direction bits.
    const bool allowed = free && can_steer;

    const auto newly = [&](uint16_t button) { return (pad & button) && !(player->pad.held & button); };
    const auto selected = game.hud.selected;
    const bool aiming_item = selected && (uint8_t(*selected) == 0 || uint8_t(*selected) == 1 ||
                                          uint8_t(*selected) == 24);
    // Turns the hero to the camera's view only while the button is missing from the held bits, so
    // holding it does not force the heading again.
    if (settings.align_aim && allowed && (newly(kL1) || (aiming_item && newly(kTriangle))))
        return {pad, heading_of(yaw + kPi)};

    const Stick v = movement_vector(pad, x, y, settings.deadzone);
    const auto plain = [&] { return Movement{uint16_t(pad | directions(v[0], v[1])), std::nullopt}; };
    const auto masked = [&] {
        const uint16_t kept = game.intelligence.guard_controls ? pad : uint16_t(pad & ~(kL1 | kR1));
        return Movement{uint16_t(kept | directions(v[0], v[1])), std::nullopt};
    };
    const auto relative = [&] { return relative_movement(yaw, pad, v[0], v[1], player->rotation[1], can_steer); };

    // Tested before the circle action, so L1 or a blocked state keeps the directions as pressed,
    // whatever the control scheme.
    if ((pad & kL1) || !free) return plain();
    switch (game.intelligence.circle_action) {
        case morvek_core::input::CircleAction::Moveset:
            if ((pad & kCircle) && player->moveset_variant) return plain();
            if ((pad & kR1) && !player->moveset_variant) return masked();
            return relative();
        case morvek_core::input::CircleAction::Crouch:
            return (pad & kR1) ? masked() : relative();
        default:
            return (pad & kCircle) ? plain() : relative();
    }
}

void Orbit::observe(uint64_t now, const Target& actor) {
    const Point next{actor.position[0], actor.position[1] - kFocusHeight, actor.position[2]};
    const float dx = next[0] - focus[0];
    const float dy = next[1] - focus[1];
    const float dz = next[2] - focus[2];
    // Written as a negated <= so that a NaN distance counts as a jump too.
    const bool jumped = !(dx * dx + dy * dy + dz * dz <= kJumpSquared);
    const bool reset = !target || *target != actor.ids || !tick || now < *tick || jumped;
    if (reset) {
        yaw = wrap(float(actor.facing) * kTurn / 4096.0f + kPi, 0.0f);
        pitch = kResetPitch;
        previous = next;
        focus = next;
        // Lets the next place take its distance at once instead of easing from the old spot.
        distance = 0;
    } else if (now != *tick) {
        // Skipped when the tick repeats; otherwise previous would catch up with focus and the
        // blend between updates would be lost.
        previous = focus;
        focus = next;
    }
    target = actor.ids;
    tick = now;
}

void Orbit::analog_look(float x, float y, float dt, const Settings& settings) {
    const Stick v = stick(x, y, settings.deadzone);
    // The square root of the deflection makes the speed grow with its power 1.5: 0.25 turns at
    // 0.125 of full speed, which gives finer control near the centre.
    const float r = std::sqrt(std::sqrt(v[0] * v[0] + v[1] * v[1]));
    const float t = clamp_dt(dt);
    const float s = float(settings.stick_sensitivity) / 100.0f;
    yaw = wrap(yaw + v[0] * r * 3.0f * t * s, yaw);
    const float turn = v[1] * r * 2.0f * t * s;
    pitch = clamp_pitch(settings.invert_y ? pitch - turn : pitch + turn, pitch);
}

// Takes no dt, as the deltas are distances already: at sensitivity 100, a dx of 200 turns the yaw
// by 0.3 radians.
void Orbit::mouse(float dx, float dy, const Settings& settings) {
    const float k = float(settings.mouse_sensitivity) * 0.0015f / 100.0f;
    yaw = wrap(yaw + dx * k, yaw);
    pitch = clamp_pitch(settings.invert_y ? pitch + dy * k : pitch - dy * k, pitch);
}

Point Orbit::blended_focus(float blend) const {
    const float t = std::isnan(blend) ? 1.0f : std::clamp(blend, 0.0f, 1.0f);
    return {previous[0] + (focus[0] - previous[0]) * t, previous[1] + (focus[1] - previous[1]) * t,
            previous[2] + (focus[2] - previous[2]) * t};
}

Segments Orbit::rays(const Point& focus_point, const Settings& settings) const {
    const Point d = direction(yaw, pitch);
    const float full = float(settings.distance) * 100.0f;
    const Point right = normalized({std::cos(yaw), 0.0f, -std::sin(yaw)});
    // Cross product of right and d. Its sign does not matter, since both up and -up are used
    // below.
    const Point up = normalized({right[1] * d[2] - right[2] * d[1], right[2] * d[0] - right[0] * d[2],
                                 right[0] * d[1] - right[1] * d[0]});
    const std::array<Point, 5> offsets = {Point{0, 0, 0}, add({0, 0, 0}, right, kRayOffset),
                                          add({0, 0, 0}, right, -kRayOffset), add({0, 0, 0}, up, kRayOffset),
                                          add({0, 0, 0}, up, -kRayOffset)};
    Segments segments;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const Point from = add(focus_point, offsets[i], 1.0f);
        // The rays are parallel and equally long, so place can compare their hit fractions
        // directly.
        segments[i] = {from, add(from, d, full)};
    }
    return segments;
}

debug::camera::Camera Orbit::place(const Point& focus_point, float dt, const Settings& settings, const Hits& hits) {
    const Point d = direction(yaw, pitch);
    const float full = float(settings.distance) * 100.0f;
    float limit = full;
    for (const auto& t : hits) {
        if (!t) continue;
        // With full 5000, a hit at 0.5 leaves 2500 - 140 = 2360; one at 0.03 would leave 10 and is
        // raised to 50.
        const float near = *t * full - kWallGap;
        limit = std::min(limit, std::isnan(near) ? kNearest : std::max(kNearest, near));
    }
    // Moving in is immediate, so the eye does not stay behind a surface; moving out is eased. From
    // 1000 toward 5000 with dt 0.1, the step is 0.632 of the gap, giving about 3528.
    if (distance != 0 && !(limit < distance))
        limit = distance + (limit - distance) * (1.0f - std::exp(-10.0f * clamp_dt(dt)));
    distance = limit;
    return {add(focus_point, d, limit), yaw, pitch, kFieldOfView};
}

// The sign flips between the two conventions: the reset pitch of -0.22 becomes 143. Pitches within
// the orbit's limits give about -424 to 750, so the clamp matters only for a pitch set from
// elsewhere.
int16_t Orbit::aim_pitch() const {
    const double v = double(pitch) * -4096.0 / double(kTurn);
    if (std::isnan(v)) return 0;
    return int16_t(std::clamp<int32_t>(saturate<int32_t>(v), -910, 910));
}

namespace dravel {

morvek_core::game::navigation::Viewpoint viewpoint(const debug::camera::Camera& camera) {
    const auto& p = camera.position;
    const float cp = std::cos(camera.pitch);
    const Point look{std::sin(camera.yaw) * cp, -std::sin(camera.pitch), std::cos(camera.yaw) * cp};
    morvek_core::game::navigation::Viewpoint view;
    view.eye = {saturate<int32_t>(p[0]), saturate<int32_t>(p[1]), saturate<int32_t>(p[2])};
    view.look_at = {saturate<int32_t>(p[0] + kLookAhead * look[0]), saturate<int32_t>(p[1] + kLookAhead * look[1]),
                    saturate<int32_t>(p[2] + kLookAhead * look[2])};
    return view;
}

}  // namespace dravel

}  // namespace morvek_pc::navigation
