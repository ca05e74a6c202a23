#include "pc/debug/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "core/game/game.h"
#include "pc/controls/controls.h"
#include "pc/renderer/camera.h"

namespace morvek_pc::debug::camera {

namespace {

using controls::bindings::Key;

// A long frame (or none measured) flies as far as a tenth of a second.
float clamped_seconds(float seconds) { return std::isnan(seconds) ? 0.1f : std::min(seconds, 0.1f); }

// The on-screen controls' free-camera buttons, as pad bits.
constexpr uint32_t kTouchDescend = 0x04;
constexpr uint32_t kTouchBoost = 0x20;
constexpr uint32_t kTouchRise = 0x40;

// The camera's forward, right and up axes.
struct Axes {
    glm::vec3 forward;
    glm::vec3 right;
    glm::vec3 up;
};

Axes axes_of(float yaw, float pitch) {
    const float sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    const glm::vec3 f(sy * cp, -sp, cy * cp);
    const glm::vec3 r = glm::normalize(glm::cross(f, glm::vec3(0, -1, 0)));
    return {f, r, glm::cross(r, f)};
}

// A 4.12 rotation element, rounded half away from zero into 16 bits.
int16_t fixed_element(float v) {
    return int16_t(std::clamp(std::round(double(v) * 4096.0), -32768.0, 32767.0));
}

// A world-unit translation, rounded half away from zero and saturated; a
// value that is not a number gives 0.
int32_t saturated(float v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::round(double(v)), -2147483648.0, 2147483647.0));
}

}  // namespace

void Camera::look(double dx, double dy) {
    yaw += float(dx * 0.003);
    pitch = std::clamp(pitch - float(dy * 0.003), -kPitchLimit, kPitchLimit);
}

void Camera::advance(const controls::Controls& controls, float seconds, float speed) {
    const auto sticks = controls.sticks();
    const float d = clamped_seconds(seconds);
    yaw += sticks[1][0] * d * 2.0f;
    pitch = std::clamp(pitch + sticks[1][1] * d * 2.0f, -kPitchLimit, kPitchLimit);
    // `current` leaves out a button held over from before a mode change.
    const uint32_t touch = controls.touched.current;
    const auto key = [&](Key k) { return controls.held(k) ? 1.0f : 0.0f; };
    const bool boosted =
        controls.held(Key::ShiftLeft) || controls.held(Key::ShiftRight) || (touch & kTouchBoost) != 0;
    const float forward = sticks[0][1] + key(Key::KeyW) - key(Key::KeyS);
    const float right = sticks[0][0] + key(Key::KeyD) - key(Key::KeyA);
    const float up = key(Key::KeyE) - key(Key::KeyQ) + ((touch & kTouchRise) ? 1.0f : 0.0f) -
                     ((touch & kTouchDescend) ? 1.0f : 0.0f);
    fly(forward, right, up, seconds, speed * (boosted ? 4.0f : 1.0f));
}

void Camera::fly(float forward, float right, float up, float seconds, float speed) {
    const float d = clamped_seconds(seconds);
    const float sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    const glm::vec3 f(sy * cp, -sp, cy * cp);
    const glm::vec3 r(cy, 0.0f, -sy);
    glm::vec3 v = forward * f + right * r + up * glm::vec3(0.0f, -1.0f, 0.0f);
    if (const float squared = glm::dot(v, v); squared > 1.0f) v /= std::sqrt(squared);
    for (int c = 0; c < 3; ++c) position[c] = std::clamp(position[c] + v[c] * speed * d, -kBound, kBound);
}

glm::mat4 Camera::matrix(float aspect) const {
    const auto [f, r, u] = axes_of(yaw, pitch);
    const glm::vec3 eye(position[0], position[1], position[2]);
    // Rows R, U and -F; glm indexes [column][row].
    glm::mat4 view(1.0f);
    for (int c = 0; c < 3; ++c) {
        view[c][0] = r[c];
        view[c][1] = u[c];
        view[c][2] = -f[c];
    }
    view[3][0] = -glm::dot(r, eye);
    view[3][1] = -glm::dot(u, eye);
    view[3][2] = glm::dot(f, eye);
    // Depth 0 at 50 world units and 1 at 250,000, as the game camera.
    const float h = fov * 0.017453292f * 0.5f;
    const float focal = std::cos(h) / std::sin(h);
    glm::mat4 projection(0.0f);
    projection[0][0] = focal / aspect;
    projection[1][1] = focal;
    projection[2][2] = -1.0002f;
    projection[2][3] = -1.0f;
    projection[3][2] = -50.010002f;
    return projection * view;
}

Ray ray(const glm::mat4& view_projection, float x, float y) {
    const glm::mat4 inverse = glm::inverse(view_projection);
    const glm::vec4 near_h = inverse * glm::vec4(x, y, 0.0f, 1.0f);
    const glm::vec4 far_h = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    const glm::vec3 near = glm::vec3(near_h) / near_h.w;
    const glm::vec3 far = glm::vec3(far_h) / far_h.w;
    const glm::vec3 direction = glm::normalize(far - near);
    return {{near.x, near.y, near.z}, {direction.x, direction.y, direction.z}};
}

morvek_core::math::Matrix Camera::source_view() const {
    // The game's camera space has y down and z forward: rows R, -U and F.
    const auto [f, r, u] = axes_of(yaw, pitch);
    const glm::vec3 eye(position[0], position[1], position[2]);
    const glm::vec3 rows[3] = {r, -u, f};
    morvek_core::math::Matrix out;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out.rotation[row][column] = fixed_element(rows[row][column]);
        out.translation[size_t(row)] = saturated(-glm::dot(rows[row], eye));
    }
    return out;
}

Camera Camera::from_game(const morvek_core::game::Game& game) {
    Camera camera = from_view(game.view, 300.0f);
    camera.fov = kGameFieldOfView;
    return camera;
}

Camera Camera::from_view(const morvek_core::math::Matrix& view, float distance) {
    // The eye and the axes of the view matrix's full inverse: a 4.12
    // rotation is not quite orthonormal, so its transpose would miss.
    const glm::mat4 inverse = glm::inverse(renderer::view_matrix(view));
    Camera camera;
    camera.position = {inverse[3][0], inverse[3][1], inverse[3][2]};
    const glm::vec3 forward = glm::normalize(-glm::vec3(inverse[2]));
    camera.yaw = std::atan2(forward.x, forward.z);
    camera.pitch = std::asin(std::clamp(-forward.y, -1.0f, 1.0f));
    camera.fov = 2.0f * std::atan(120.0f / distance) * 57.29577951f;
    return camera;
}

}  // namespace morvek_pc::debug::camera
