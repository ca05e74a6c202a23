/*
 * Builds the grappling rope's mesh from the game state. The inner geometry() picks a flying rope,
 * or else the one pulling the hero, and reduces it to a start, an end and a control point of a
 * quadratic curve. It samples that curve, shifts the samples towards the end point the game itself
 * recorded, and hands them to path(). path() wraps each segment in an eight-sided tube, and
 * batched() packs the vertices into one batch. Nothing is kept between calls.
 */
#include "pc/visuals/contact/rope.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "core/game/game.h"

namespace morvek_pc::visuals::contact::rope {

namespace {

using render_effects::Vec3;
using render_mesh::Vertex;

constexpr size_t kSides = 8;
constexpr float kRadius = 16.0f;
constexpr float kRopeTurn = 6.2831855f;
constexpr Vec3 kCord = {0.38f, 0.3f, 0.19f};
constexpr uint32_t kRopeFlags = render_mesh::FOG | render_mesh::DOUBLE_SIDED;
// The hero's action while the grapple pulls him along a caught rope.
constexpr uint16_t kPulled = 0x0402;
// An index into the hero's models, so he needs at least 15 of them.
constexpr size_t kRopePart = 14;
constexpr size_t kMaxSegments = 96;

// Linear blend from a at t = 0 to b at t = 1; t is not clamped here.
Vec3 along(const Vec3& a, const Vec3& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

float distance(const Vec3& a, const Vec3& b) {
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return std::sqrt(x * x + y * y + z * z);
}

Vec3 floats(const morvek_core::math::Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

// The count is read before the vertices are moved away. An empty list still gives one batch, of
// zero vertices.
render_effects::Geometry batched(std::vector<Vertex> vertices) {
    render_effects::Geometry g;
    g.batches.push_back({{0, uint32_t(vertices.size())}, 0});
    g.vertices = std::move(vertices);
    return g;
}

}  // namespace

// Each segment is built on its own, with a ring of corners at both ends: 8 sides of 6 vertices, 48
// a segment. With fewer than two points the loop never runs.
render_effects::Geometry path(std::span<const Vec3> points) {
    std::vector<Vertex> out;
    if (points.size() >= 2) out.reserve((points.size() - 1) * kSides * 6);
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec3& a = points[k];
        const Vec3& b = points[k + 1];
        const Vec3 delta{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        const Vec3 d{delta[0] / length, delta[1] / length, delta[2] / length};
        // Catches repeated points, whose direction came out as NaN, and lengths too small or too
        // large to divide by. The point index k still advances, so the braid's phase does too.
        if (!(length > 0) || !std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) continue;
        // Two unit vectors at right angles to d and to each other. s has the sign of d[2], which
        // keeps the divisor at 1 or more in size for every direction.
        const float s = std::signbit(d[2]) ? -1.0f : 1.0f;
        const float c = -1.0f / (s + d[2]);
        const float m = d[0] * d[1] * c;
        const Vec3 bb{m, s + d[1] * d[1] * c, -d[1]};
        const Vec3 aa{d[1] * bb[2] - d[2] * bb[1], d[2] * bb[0] - d[0] * bb[2], d[0] * bb[1] - d[1] * bb[0]};
        // A corner at one of the eight angles around point p. j is the point's index along the
        // rope, so the end of one segment and the start of the next get the same braid phase.
        const auto corner = [&](const Vec3& p, size_t side, size_t j) {
            const float theta = float(side) * kRopeTurn / float(kSides);
            const float sn = std::sin(theta), cs = std::cos(theta);
            const Vec3 n{sn * aa[0] + cs * bb[0], sn * aa[1] + cs * bb[1], sn * aa[2] + cs * bb[2]};
            // Three bright strands: 3 * theta has three peaks a turn, and side 8 meets side 0 at
            // the same value. Moving on one point shifts the pattern by 2.5 radians, which winds
            // it. Brightness stays between 0.6 and 1.
            const float bright = 0.8f + 0.2f * std::sin(3.0f * theta - 2.5f * float(j));
            Vertex v;
            v.position = {p[0] + kRadius * n[0], p[1] + kRadius * n[1], p[2] + kRadius * n[2]};
            v.color = {kCord[0] * bright, kCord[1] * bright, kCord[2] * bright};
            v.flags = kRopeFlags;
            v.normal = n;
            return v;
        };
        for (size_t i = 0; i < kSides; ++i) {
            const Vertex p0 = corner(a, i, k), p1 = corner(a, i + 1, k);
            const Vertex p2 = corner(b, i, k + 1), p3 = corner(b, i + 1, k + 1);
            out.insert(out.end(), {p0, p1, p2, p1, p3, p2});
        }
    }
    return batched(std::move(out));
}

namespace dravel {

// A flying rope takes precedence; the pulled rope is considered only when no slot holds one.
render_effects::Geometry geometry(const morvek_core::game::Game& game) {
    namespace fx = morvek_core::effects;
    const fx::wire::FlyWire* flying = nullptr;
    const size_t n_slots = std::min(game.effects.slots.size(), fx::Effects::kLive);
    for (size_t i = 0; i < n_slots && flying == nullptr; ++i)
        if (game.effects.slots[i]) flying = std::get_if<fx::wire::FlyWire>(&*game.effects.slots[i]);
    const std::vector<fx::wire::Wire>& curves = game.effects.wires;
    Vec3 start, end, control;
    float extent = 1;
    if (flying != nullptr) {
        start = floats(flying->from);
        end = floats(flying->to);
        const Vec3 bend = floats(flying->control);
        if (flying->landed != 0) {
            // After landing, progress moves the control point from the flight's bend to the middle
            // point: 1 gives u = 0, 3 gives 0.4, and 6 or more gives 1.
            const float u = std::clamp((float(flying->progress) - 1.0f) / 5.0f, 0.0f, 1.0f);
            control = along(bend, floats(flying->middle), u);
        } else {
            control = bend;
            // In flight, progress is a share of 4096: at 1024 only the first quarter of the curve
            // is drawn.
            extent = float(std::clamp<int32_t>(flying->progress, 0, 4096)) / 4096.0f;
        }
    } else {
        // A hero without the rope's part (a damaged save or a tile
        // mission) has no rope to draw.
        const morvek_core::actor::Actor* hero = game.roster.get(game.player);
        if (curves.empty() || hero == nullptr || uint16_t(hero->motion.action) != kPulled) return batched({});
        // Both the hero's part and the scene model it refers to are checked before they are used
        // as indices.
        if (hero->models.size() <= kRopePart || hero->models[kRopePart] >= game.scene.models.size())
            return batched({});
        start = floats(game.scene.models[hero->models[kRopePart]].world.translation);
        end = floats(game.camera.target);
        control = along(start, end, 0.5f);
        // y points down, so this lets the rope sag. Over a distance of 3200 the control point
        // drops 100 and the curve's middle 50.
        control[1] += distance(start, end) / 32.0f;
    }
    // Quadratic Bezier curve: start at t = 0, end at t = 1, pulled towards control between them.
    const auto curve = [&](float t) {
        const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        return Vec3{a * start[0] + b * control[0] + c * end[0], a * start[1] + b * control[1] + c * end[1],
                    a * start[2] + b * control[2] + c * end[2]};
    };
    // About one segment for each 180 units between the ends, scaled by the part drawn: 1000 units
    // in full give 6.
    const float wanted = std::ceil(distance(start, end) * extent / 180.0f);
    // Between 2 and 96 segments. The negated test also sends NaN to 2, and limits are applied
    // before the conversion to size_t, which is undefined for values out of range.
    size_t segments = !(wanted >= 3) ? 2 : wanted >= float(kMaxSegments) ? kMaxSegments : size_t(wanted);
    Vec3 tip{0, 0, 0};
    const auto drawn = std::find_if(curves.begin(), curves.end(),
                                    [](const fx::wire::Wire& w) { return w.drawn_hook.has_value(); });
    // The offset from the curve's drawn end to the last point of the first wire with a drawn hook.
    // Without such a wire it stays zero.
    if (drawn != curves.end() && !drawn->points.empty()) {
        const Vec3 at = floats(drawn->points.back());
        const Vec3 q = curve(extent);
        tip = {at[0] - q[0], at[1] - q[1], at[2] - q[2]};
    }
    std::vector<Vec3> points;
    points.reserve(segments + 1);
    for (size_t i = 0; i <= segments; ++i) {
        const float m = float(i) / float(segments);
        const Vec3 q = curve(extent * m);
        // The offset grows with m: none at the hand, all of it at the tip. The rope bends evenly
        // to its pinned end instead of jumping there.
        points.push_back({q[0] + m * tip[0], q[1] + m * tip[1], q[2] + m * tip[2]});
    }
    return path(points);
}

}  // namespace dravel

}  // namespace morvek_pc::visuals::contact::rope
