// The weather's drawing: flakes and streaks far to near, splash rings and
// the storm's bolts, as one alpha batch.
#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "pc/render_mesh/culling.h"
#include "pc/visuals/vec3.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_pc::visuals::weather {

namespace {

using vec3::add;
using vec3::dot;
using vec3::scale;
using vec3::sub;

constexpr uint32_t kWeatherFlags = render_mesh::DOUBLE_SIDED | render_mesh::FOG | render_mesh::ALPHA | render_mesh::SOFT;
constexpr uint8_t kWeatherBlend = 5;
constexpr Point kFlakeColour{0.8f, 0.84f, 0.9f};
constexpr Point kStreakColour{0.65f, 0.75f, 0.86f};
constexpr Point kRingColour{0.55f, 0.65f, 0.78f};

float length(const Point& v) { return std::sqrt(dot(v, v)); }

// The IEEE total order of f32 as a signed key.
int32_t order_key(float value) {
    // Negative floats have their low 31 bits flipped, because raw bits would order them backwards:
    // -2.0 would compare above -1.0. Integer keys also give NaN a fixed place, so the sort keeps a
    // valid ordering.
    const auto bits = std::bit_cast<int32_t>(value);
    return bits ^ int32_t(uint32_t(bits >> 31) >> 1);
}

bool precipitates(WeatherMode mode) {
    return mode == WeatherMode::Rain || mode == WeatherMode::Snow || mode == WeatherMode::Rainstorm ||
           mode == WeatherMode::Snowstorm || mode == WeatherMode::Blizzard;
}

// The box reaches |across| + |along| from the centre on each axis, which encloses all four corners
// of the quad however it is turned.
bool visible(const renderer::culling::Frustum& frustum, const Point& centre, const Point& across, const Point& along) {
    renderer::culling::Aabb box;
    for (size_t a = 0; a < 3; ++a) {
        const float reach = std::abs(across[a]) + std::abs(along[a]);
        box.min[a] = centre[a] - reach;
        box.max[a] = centre[a] + reach;
    }
    return frustum.contains(box, 2.0f);
}

// Points into the weather's own particle or drip list, so an entry is valid only while those lists
// stay unchanged, as they do during one geometry call.
struct Entry {
    const Particle* particle = nullptr;
    bool runoff = false;
    int32_t key = 0;
};

}  // namespace

// Appends two triangles, six vertices, at the end of the list. `across` and `along` are half
// extents, and uv runs from -1 to 1 on both axes. The storm's bolts use this too and then patch
// the vertices just added.
void quad(std::vector<render_mesh::Vertex>& vertices, const Point& centre, const Point& across, const Point& along,
          const Point& colour, float opacity) {
    const auto corner = [&](float x, float y) {
        render_mesh::Vertex v;
        const Point side = x < 0 ? sub(centre, across) : add(centre, across);
        v.position = y < 0 ? sub(side, along) : add(side, along);
        v.color = colour;
        v.uv = {x, y};
        v.flags = kWeatherFlags;
        v.opacity = opacity;
        vertices.push_back(v);
    };
    corner(-1, -1);
    corner(1, -1);
    corner(-1, 1);
    corner(1, -1);
    corner(1, 1);
    corner(-1, 1);
}

render_effects::Geometry Weather::geometry(const glm::mat4& view_projection, float blend,
                                           const settings::weather::Weather& s) const {
    render_effects::Geometry out;
    // Settings that already name another mode than the simulated one draw nothing, not even an
    // empty batch. Both storm modes count as precipitation, so bolts are not lost here.
    if (s.mode != mode || !precipitates(mode)) return out;
    const float t = std::clamp(blend, 0.0f, 1.0f);
    const glm::mat4 inverse = glm::inverse(view_projection);
    const auto unproject = [&](float z) {
        const glm::vec4 p = inverse * glm::vec4(0, 0, z, 1);
        return Point{p.x / p.w, p.y / p.w, p.z / p.w};
    };
    // This is the point at depth 0 in the middle of the view, not the eye itself; the depths and
    // distances below are measured from it.
    const Point cam = unproject(0);
    const Point far_point = unproject(1);
    const Point fwd = vec3::normalised_or_zero(sub(far_point, cam));
    const Point right = vec3::normalised_or_zero({fwd[2], 0, -fwd[0]});
    const Point up = vec3::normalised_or_zero(vec3::cross(right, fwd));
    const renderer::culling::Frustum frustum = renderer::culling::Frustum::create(view_projection);
    std::vector<Entry> order;
    order.reserve(particles.size() + drips.size());
    const auto depth = [&](const Point& p) {
        const Point d = sub(p, cam);
        return fwd[0] * d[0] + fwd[1] * d[1] + fwd[2] * d[2];
    };
    for (const Particle& q : particles) order.push_back({&q, false, order_key(depth(q.position))});
    for (const Particle& q : drips) order.push_back({&q, true, order_key(depth(q.position))});
    // A descending key puts the farthest particle first, which alpha blending needs. The key is
    // depth along the view direction, not straight distance.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    std::vector<render_mesh::Vertex>& vertices = out.vertices;
    // Six vertices per particle, eight quads per splash ring, and two quads (glow and core) per
    // bolt segment.
    vertices.reserve(6 * order.size() + 48 * splashes.size() + 6 * 2 * storm.segments.size());
    const Profile p = profile(mode);
    const bool runoff_on = s.runoff && s.runoff_amount != 0;
    const float reach = float(s.distance) * 1000.0f;
    const float streaks = float(s.streaks) / 100.0f;
    for (const Entry& entry : order) {
        const Particle& q = *entry.particle;
        // Turning streaks off hides the rain but leaves runoff, which has its own switch and uses
        // a full share below.
        if (!entry.runoff && p.rain && s.streaks == 0) continue;
        if (entry.runoff && !runoff_on) continue;
        const Point at = add(scale(q.position, t), scale(q.previous, 1.0f - t));
        // Fades in from depth 60 to 560, so particles behind or right at the camera vanish instead
        // of filling the screen.
        const float near = std::clamp((depth(at) - 60.0f) / 500.0f, 0.0f, 1.0f);
        const float distance = length(sub(at, cam));
        // Fades out over the last fifth of the reach: with a distance setting of 10, full until
        // 8000 units and gone at 10000.
        const float far = std::clamp((reach - distance) / (0.2f * reach), 0.0f, 1.0f);
        const float fade = near * far;
        if (fade == 0.0f) continue;
        Point centre, across, along, colour;
        float opacity = 0;
        if (p.snow && !entry.runoff) {
            centre = at;
            across = scale(right, q.size);
            along = scale(up, q.size);
            opacity = fade * 0.65f;
            colour = kFlakeColour;
        } else {
            const float speed = length(q.velocity);
            const Point dir = vec3::normalised_or_zero(q.velocity);
            const float share = entry.runoff ? 1.0f : streaks;
            const float stretch = entry.runoff ? 1.8f : 0.8f;
            float streak = std::min(stretch * speed, 650.0f);
            // std::min returns its first argument when that is NaN, so the cap has to be applied
            // again by hand.
            if (std::isnan(streak)) streak = 650.0f;
            // The least half width grows with distance, 5 units at 10000, so far streaks do not
            // thin out to nothing on screen.
            float far_width = std::min(distance * 0.0005f, 60.0f);
            if (std::isnan(far_width)) far_width = 60.0f;
            const float width = std::sqrt(share) * (std::isnan(q.size) ? far_width : std::max(q.size, far_width));
            across = scale(vec3::normalised_or_zero(vec3::cross(dir, fwd)), width);
            along = scale(dir, streak / 2.0f);
            // Moving the centre back by half the length puts the leading end at the particle, with
            // the streak trailing behind its motion.
            centre = sub(at, along);
            opacity = entry.runoff ? fade * 0.55f : fade * share * 0.34f;
            colour = kStreakColour;
        }
        // Written as a negated test so that a NaN opacity is skipped too.
        if (!(opacity > 0.0f)) continue;
        if (!visible(frustum, centre, across, along)) continue;
        quad(vertices, centre, across, along, colour, opacity);
    }
    for (const Splash& splash : splashes) {
        const Point& n = splash.hit.normal;
        const Point& origin = splash.hit.point;
        // A splash lives 14 updates. At age 6 with t = 1 the phase is 0.5: radius 53, height 26
        // and, at full streaks, opacity 0.15. Later phases than 1 give a negative opacity and are
        // skipped.
        const float phase = (float(splash.age) + t) / 14.0f;
        const float radius = 8.0f + 90.0f * phase;
        const float height = 8.0f + 18.0f * std::sin(3.14159274f * phase);
        const float opacity = (1.0f - phase) * 0.3f * float(s.streaks) / 100.0f;
        if (!(opacity > 0.0f)) continue;
        // Builds two axes perpendicular to the normal, which must have unit length. Taking the
        // sign from n[2] keeps the divisor's size at 1 or more, so no normal direction divides by
        // zero.
        const float sign = std::isnan(n[2]) ? n[2] : std::copysign(1.0f, n[2]);
        const float a = -1.0f / (sign + n[2]);
        const float b = n[0] * n[1] * a;
        const Point bitangent{b, sign + n[1] * n[1] * a, -n[1]};
        const Point tangent = vec3::cross(n, bitangent);
        for (int i = 0; i < 8; ++i) {
            const float theta = float(i) * 6.28318548f * 0.125f;
            const Point d = add(scale(tangent, std::sin(theta)), scale(bitangent, std::cos(theta)));
            const Point e = vec3::cross(n, d);
            const Point centre = add(add(origin, scale(n, height)), scale(d, radius));
            // Each of the eight pieces is longer outwards from the centre than along the ring, 24
            // units against 6.
            const Point across = scale(d, 12.0f);
            const Point along = scale(e, 3.0f);
            if (!visible(frustum, centre, across, along)) continue;
            quad(vertices, centre, across, along, kRingColour, opacity);
        }
    }
    // Bolts go in after the sorted particles and before the batch is made, since its range is
    // taken from the final vertex count.
    storm.append(vertices, fwd, s, t);
    out.batches.push_back({{0, uint32_t(vertices.size())}, kWeatherBlend});
    return out;
}

}  // namespace morvek_pc::visuals::weather
