/*
 * Turns a clip's camera data into poses and finds an orbit from which a scene's subject can be
 * seen. Path::sample blends the authored ends into one pose. unobstructed_area tries yaw and pitch
 * candidates in a fixed order, places an eye for each and asks clear() about every focus point;
 * clear() in turn runs blocks() over the triangle list. Only an accepted candidate is written to
 * the scene.
 */
#include "pc/demo/framing.h"

namespace morvek_pc::demo::framing {

namespace {

using Point = std::array<float, 3>;

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Whether the triangle lies across the ray between 50 units from its start
// (a camera grazing a wall) and 400 short of its end (the ground and props
// around the subject).
bool blocks(const Point& origin, const Point& direction, float length, const Point& a, const Point& b,
            const Point& c) {
    // Möller–Trumbore intersection: u and v are the hit's barycentric coordinates and t its
    // distance, in world units because the direction has unit length.
    const Point edge1 = minus(b, a);
    const Point edge2 = minus(c, a);
    const Point p = cross(direction, edge2);
    const float det = dot(edge1, p);
    // The negated comparison rejects NaN as well as rays nearly parallel to the triangle.
    if (!(std::fabs(det) >= 0.00001f)) return false;
    const float inverse = 1.0f / det;
    const Point offset = minus(origin, a);
    const float u = dot(offset, p) * inverse;
    if (!(u >= 0.0f)) return false;
    const Point q = cross(offset, edge1);
    const float v = dot(direction, q) * inverse;
    if (!(v >= 0.0f) || !(u + v <= 1.0f)) return false;
    const float t = dot(edge2, q) * inverse;
    // For a length of 1000, hits between 50 and 600 block; at 450 or less, nothing can.
    return t > 50.0f && t < length - 400.0f;
}

bool clear(const Point& eye, const Point& point, std::span<const render_mesh::Vertex> triangles) {
    const Point to = minus(point, eye);
    const float length = std::sqrt(dot(to, to));
    const Point direction{to[0] / length, to[1] / length, to[2] / length};
    // Vertices are read as an unindexed list, three per triangle; a leftover one or two are
    // ignored.
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3)
        if (blocks(eye, direction, length, triangles[i].position, triangles[i + 1].position,
                   triangles[i + 2].position))
            return false;
    return true;
}

}  // namespace

debug::camera::Camera Path::sample(float fraction) const {
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    // Smoothstep: a fraction of 0.25 gives 0.15625, and speed is zero at both ends.
    const float s = f * f * (3.0f - 2.0f * f);
    const Point last_eye = end_eye.value_or(eye);
    const Point last_target = end_target.value_or(target);
    Point at{}, looked{};
    for (size_t i = 0; i < 3; ++i) {
        at[i] = eye[i] * (1.0f - s) + last_eye[i] * s;
        looked[i] = target[i] * (1.0f - s) + last_target[i] * s;
    }
    const Point d = minus(looked, at);
    const float length = std::sqrt(dot(d, d));
    debug::camera::Camera pose;
    pose.position = at;
    // Yaw 0 looks along +z, and a negative pitch looks towards greater y, matching the orbit
    // below.
    pose.yaw = std::atan2(d[0] / length, d[2] / length);
    pose.pitch = std::asin(-d[1] / length);
    pose.fov = fov;
    return pose;
}

bool unobstructed_area(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles, float radius) {
    const std::array<float, 4> pitches{scene.pitch, -0.3f, -0.65f, -1.45f};
    const Point& focus = scene.focus;
    const std::array<Point, 5> points{
        focus,
        Point{focus[0] + radius, focus[1], focus[2]},
        Point{focus[0] - radius, focus[1], focus[2]},
        Point{focus[0], focus[1], focus[2] + radius},
        Point{focus[0], focus[1], focus[2] - radius},
    };
    // Every yaw is tried at one pitch before the next, so the scene's own pitch is kept whenever
    // any turn works.
    for (const float pitch : pitches) {
        for (int step = 0; step < 16; ++step) {
            // 0, +1, −1, +2, −2 … +7, −7, +8 eighths of a half turn.
            const int k = step % 2 == 1 ? (step + 1) / 2 : -(step / 2);
            const float yaw = scene.yaw + float(k) * 3.1415927f * 0.125f;
            // With no whole triangle the first candidate passes, leaving yaw and pitch unchanged.
            bool accepted = triangles.size() < 3;
            if (!accepted) {
                const float d = scene.distance;
                const Point eye{focus[0] - std::sin(yaw) * std::cos(pitch) * d, focus[1] + std::sin(pitch) * d,
                                focus[2] - std::cos(yaw) * std::cos(pitch) * d};
                accepted = std::all_of(points.begin(), points.end(),
                                       [&](const Point& p) { return clear(eye, p, triangles); });
            }
            if (accepted) {
                scene.yaw = yaw;
                scene.pitch = pitch;
                return true;
            }
        }
    }
    return false;
}

bool unobstructed(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles) {
    // Radius zero collapses all five points onto the focus.
    return unobstructed_area(scene, triangles, 0.0f);
}

}  // namespace morvek_pc::demo::framing
