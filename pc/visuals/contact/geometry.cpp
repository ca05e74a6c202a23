// The contact state drawn for one frame: wet marks, particles farthest
// first, ripples; the impact flashes' star bursts; and the lights of
// sparks and flashes. Pure readers of the state.
#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>

#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "pc/render_effects/combat/painter.h"
#include "pc/render_mesh/culling.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"

namespace morvek_pc::visuals::contact {

namespace {

using render_effects::Vec3;
using render_effects::combat::cross;
using render_effects::combat::dot;
using render_effects::combat::operator+;
using render_effects::combat::operator-;
using render_effects::combat::operator*;
using render_mesh::Vertex;

// One full circle in radians; both the ripple's segments and the impact streaks divide it.
constexpr float kFullTurn = 6.2831855f;
// Slack handed to each frustum test below, for particles and ripples alike.
constexpr float kMargin = 2.0f;
constexpr uint8_t kDrawState = 5;
constexpr uint32_t kLeafFlags = render_mesh::ALPHA | render_mesh::FOG | render_mesh::DOUBLE_SIDED;
// Leaves and ripples use kLeafFlags without SOFT. The quads that carry uv from -1 to 1 add it.
constexpr uint32_t kSoftFlags = render_mesh::SOFT | kLeafFlags;
constexpr float kRippleSeconds = 1.2f;
// Wet marks reach zero opacity at this age, see the squared fade in geometry().
constexpr float kWetMarkSeconds = 20.0f;
constexpr float kFlashSeconds = 0.35f;
constexpr size_t kRippleSegments = 32;

// The unit vector along `v`, zero when it has none.
Vec3 unit_or_zero(const Vec3& v) {
    // The division comes before the test on purpose of brevity only in appearance: a zero length
    // yields infinities that the return line discards, and a length so small that its inverse
    // overflows also gives zero instead of an infinite vector.
    const float length = std::sqrt(dot(v, v));
    const Vec3 u = (1.0f / length) * v;
    return length > 0 && std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]) ? u : Vec3{0, 0, 0};
}

// Where the view stands and looks, and its right and up directions.
struct Basis {
    Vec3 origin{};
    Vec3 forward{};
    Vec3 right{};
    Vec3 up{};

    // Unprojects the screen's centre at depths 0 and 1. The origin is the depth 0 point, and the
    // line from it to the depth 1 point gives the forward direction, so no separate camera
    // position is needed.
    static Basis of(const glm::mat4& view_projection) {
        const glm::mat4 inverse = glm::inverse(view_projection);
        const auto unproject = [&](float z) {
            const glm::vec4 p = inverse * glm::vec4(0, 0, z, 1);
            return Vec3{p.x / p.w, p.y / p.w, p.z / p.w};
        };
        Basis b;
        b.origin = unproject(0);
        b.forward = unit_or_zero(unproject(1) - b.origin);
        // Right is kept level by leaving its y at 0. Looking along +z, forward (0, 0, 1) gives
        // right (1, 0, 0) and up (0, -1, 0), which is upwards because y points down. A view
        // straight up or down has no level part, so both right and up become zero.
        b.right = unit_or_zero({b.forward[2], 0, -b.forward[0]});
        b.up = cross(b.right, b.forward);
        return b;
    }
    // Signed distance along the view from the origin: larger is farther away, negative lies
    // behind. Both the particle sort and the flash test rely on it.
    float depth(const Vec3& p) const { return dot(p - origin, forward); }
};

// Sets the five values shared by all vertices made here. The others keep their defaults;
// particle_quad fills in uv afterwards.
Vertex drawn_vertex(const Vec3& position, const Vec3& colour, const Vec3& normal, float opacity, uint32_t flags) {
    Vertex v;
    v.position = position;
    v.color = colour;
    v.normal = normal;
    v.opacity = opacity;
    v.flags = flags;
    return v;
}

// A kind is drawn if any effect that concerns it is on, so petals and leaves stay visible with
// scatter alone. Sparks depend on their own switch only.
bool shown(ParticleKind kind, const settings::effects::Effects& e) {
    switch (kind) {
        case ParticleKind::Petal:
        case ParticleKind::Leaf: return e.leaves || e.scatter;
        case ParticleKind::Snow: return e.scatter;
        case ParticleKind::Droplet: return e.splashes || e.scatter;
        case ParticleKind::Spark: return e.sparks;
    }
    // Reached only by a value outside the five named kinds.
    return false;
}

// Kinds whose quad is stretched by velocity. geometry() must widen their culling box by the same
// stretch.
bool streaked(ParticleKind kind) { return kind == ParticleKind::Droplet || kind == ParticleKind::Spark; }
bool foliage_kind(ParticleKind kind) { return kind == ParticleKind::Petal || kind == ParticleKind::Leaf; }

// A petal or leaf: four triangles folded along its length.
void folded_leaf(std::vector<Vertex>& out, const Particle& p, const Vec3& centre, float fade) {
    // The leaf's normal: that of the surface it lies on, or while it flies a direction that sways
    // with age. The spin shifts both angles, so leaves of equal age do not move in step.
    Vec3 n;
    if (p.rest) {
        n = *p.rest;
    } else {
        // The swaying normal has unit length for every tilt and turn, which the basis below
        // depends on.
        const float tilt = std::sin(2.0f * p.age + p.spin);
        const float turn = 1.4f * p.age + p.spin;
        n = {-std::cos(turn) * std::sin(tilt), std::cos(turn) * std::cos(tilt), std::sin(turn)};
    }
    // The second vector of the branchless orthonormal basis of n.
    const float s = std::signbit(n[2]) ? -1.0f : 1.0f;
    // s takes the sign of n[2], so s + n[2] is at least 1 in size and the division cannot fail.
    // For n = (0, -1, 0), c is -1 and b becomes (0, 0, 1), at right angles to n.
    const float c = -1.0f / (s + n[2]);
    const float k = n[0] * n[1] * c;
    const Vec3 b{k, s + n[1] * n[1] * c, -n[1]};
    // Turned about n in its plane.
    const float angle = 0.3f * p.age + p.spin;
    // Rodrigues' rotation of b about n. With b at right angles to n the last term is only
    // rounding, and length and width stay perpendicular unit vectors in the leaf's plane.
    const float cos_a = std::cos(angle);
    const float sin_a = std::sin(angle);
    const Vec3 length = cos_a * b + sin_a * cross(n, b) + (dot(n, b) * (1.0f - cos_a)) * n;
    const Vec3 width = cross(n, length);
    // Six outline points as (u, v): u runs along the leaf from tip to tip, v across it. The tips
    // have v = 0.
    constexpr std::array<std::array<float, 2>, 6> kOutline = {
        {{-1, 0}, {-0.4f, -0.75f}, {0.5f, -0.6f}, {1, 0}, {0.5f, 0.6f}, {-0.4f, 0.75f}}};
    // Indices into the outline, three to a triangle. geometry() reserves 12 vertices a leaf to
    // match.
    constexpr std::array<size_t, 12> kTriangles = {0, 1, 5, 1, 2, 5, 2, 4, 5, 2, 3, 4};
    for (const size_t i : kTriangles) {
        const auto [u, v] = kOutline[i];
        // Points between the tips are lifted along n, which makes the fold. At size 10 the point
        // (0.5, -0.6) lies 5 along, 6 across and 0.6 off the plane, while the tips stay in it.
        const Vec3 at = centre + p.size * (u * length + v * width + (0.12f * (1.0f - std::fabs(u))) * n);
        // One long side is slightly darker, so the fold shows although all vertices share one
        // normal.
        const float shade = v < 0 ? 0.88f : 1.0f;
        out.push_back(drawn_vertex(at, shade * p.colour, n, fade, kLeafFlags));
    }
}

// A snow puff facing the camera, or a droplet or spark stretched along
// its motion.
void particle_quad(std::vector<Vertex>& out, const Particle& p, const Vec3& centre, float fade, const Basis& view) {
    // Half extents of the quad. Snow uses the view's own axes and so turns with the camera.
    Vec3 across;
    Vec3 along;
    if (p.kind == ParticleKind::Snow) {
        across = p.size * view.right;
        along = p.size * view.up;
    } else {
        // The width is at right angles to both motion and view. A particle at rest, or one moving
        // straight along the view, has no such direction, so its quad has no width and covers
        // nothing.
        across = p.size * unit_or_zero(cross(unit_or_zero(p.velocity), view.forward));
        // A velocity of 100 units an update gives a streak 60 units long, centred on the particle.
        along = 0.3f * p.velocity;
    }
    const float opacity = fade * (p.kind == ParticleKind::Snow ? 0.5f : 0.8f);
    const uint32_t flags = kSoftFlags | (p.kind == ParticleKind::Spark ? render_mesh::EMITTER : 0u);
    // Two triangles, with the shared diagonal's corners repeated. The uv runs from -1 to 1, with
    // (0, 0) at the centre.
    const std::array<std::pair<Vec3, std::array<float, 2>>, 6> corners = {{
        {centre - across - along, {-1, -1}},
        {centre + across - along, {1, -1}},
        {centre - across + along, {-1, 1}},
        {centre + across - along, {1, -1}},
        {centre + across + along, {1, 1}},
        {centre - across + along, {-1, 1}},
    }};
    for (const auto& [at, uv] : corners) {
        Vertex v = drawn_vertex(at, p.colour, {0, 0, 0}, opacity, flags);
        v.uv = uv;
        out.push_back(v);
    }
}

// A flat ring that widens, thins and fades as t goes from 0 to 1. At strength 1 its radius grows
// from 30 to 580 and its half width shrinks from 9 to 2. The square root means four times the
// strength doubles the radius.
void ripple_band(std::vector<Vertex>& out, const Ripple& r, float t) {
    const float radius = std::sqrt(r.strength) * (550.0f * t + 30.0f);
    const float half = 7.0f * (1.0f - t) + 2.0f;
    const float opacity = 0.38f * std::max(1.0f - t, 0.0f);
    // Lifted 3 units off the surface, as y points down. geometry() uses the same height for its
    // culling box.
    const float y = r.position[1] - 3.0f;
    const Vec3 colour{0.5f, 0.69f, 0.8f};
    // One ring point. Index kRippleSegments is a full turn and lands on point 0 again, which
    // closes the band.
    const auto at = [&](float rho, size_t i) {
        const float theta = kFullTurn * float(i) / float(kRippleSegments);
        return drawn_vertex({r.position[0] + rho * std::cos(theta), y, r.position[2] + rho * std::sin(theta)}, colour,
                      {0, -1, 0}, opacity, kLeafFlags);
    };
    for (size_t i = 0; i < kRippleSegments; ++i) {
        const Vertex inner0 = at(radius - half, i);
        const Vertex inner1 = at(radius - half, i + 1);
        const Vertex outer0 = at(radius + half, i);
        const Vertex outer1 = at(radius + half, i + 1);
        out.insert(out.end(), {inner0, inner1, outer0, inner1, outer1, outer0});
    }
}

render_effects::Geometry batched(std::vector<Vertex> vertices) {
    // One batch covers all the vertices, even when there are none. The count must be read before
    // the vector is moved from.
    render_effects::Geometry g;
    g.batches.push_back({{0, uint32_t(vertices.size())}, kDrawState});
    g.vertices = std::move(vertices);
    return g;
}

// A hash of a streak's seed to [0, 1].
float hashed(uint32_t x) {
    // Folds the 32-bit product to 16 bits, so the quotient runs from 0 to 1 with both ends
    // possible. The multiplication wraps, as unsigned arithmetic does.
    const uint32_t y = ((x >> 16) ^ x) * 0x045D9F3Bu;
    return float((y & 0xFFFFu) ^ (y >> 16)) / 65535.0f;
}

}  // namespace

// Appends wet marks, then particles, then ripples to one list, so that order is also the order
// within the batch. Each part is filtered by its effect switches before any vertices are made.
render_effects::Geometry Contact::geometry(const glm::mat4& view_projection, float blend,
                                           const settings::effects::Effects& effects) const {
    const Basis view = Basis::of(view_projection);
    const renderer::culling::Frustum frustum = renderer::culling::Frustum::create(view_projection);
    const bool wet = effects.splashes || effects.scatter;
    std::vector<Vertex> out;
    // One allocation at the bound (a leaf is 12 vertices, a quad 6, a ripple
    // band 6 a segment): growing by doubling faulted in fresh pages each time.
    size_t bound = 12 * particles.size();
    if (wet) {
        bound += 6 * kRippleSegments * ripples.size();
        for (const WetMark& mark : wet_marks)
            if (mark.geometry) bound += mark.geometry->size();
    }
    out.reserve(bound);
    if (wet)
        for (const WetMark& mark : wet_marks) {
            if (!mark.geometry) continue;
            // Squared fade: a mark 10 seconds old has keep 0.5 and shows a quarter of its opacity.
            const float keep = 1.0f - mark.age / kWetMarkSeconds;
            // Copied by value, so fading does not change the mark's stored geometry, which is read
            // again for the next frame.
            for (Vertex v : *mark.geometry) {
                v.opacity *= keep * keep;
                out.push_back(v);
            }
        }
    // Pointers into the particles stay valid because this method is const and adds none.
    std::vector<std::pair<float, const Particle*>> order;
    for (const Particle& p : particles)
        if (shown(p.kind, effects)) order.push_back({view.depth(p.position), &p});
    // Farthest first, so nearer particles blend over those behind. strong_order also ranks NaN
    // depths; a plain comparison would break the ordering std::sort requires.
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) > 0; });
    const float t = std::clamp(blend, 0.0f, 1.0f);
    for (const auto& [depth, particle] : order) {
        const Particle& p = *particle;
        // Drawn between the last two updates: at blend 0.25 a particle is a quarter of the way
        // from previous to position.
        const Vec3 centre = t * p.position + (1.0f - t) * p.previous;
        // A box large enough for any orientation of leaf or puff. Streaks add the same 0.3 of the
        // velocity that particle_quad extends them by; change the two together, or streaks vanish
        // at the screen's edge.
        Vec3 half{2.0f * p.size, 2.0f * p.size, 2.0f * p.size};
        if (streaked(p.kind))
            for (size_t a = 0; a < 3; ++a) half[a] += 0.3f * std::fabs(p.velocity[a]);
        if (!frustum.contains({centre - half, centre + half}, kMargin)) continue;
        // Foliage fades over its last 8 seconds, the others over the second half of their life. A
        // droplet with life 2 and age 1.5 has a span of 1 and a fade of 0.5.
        const float span = foliage_kind(p.kind) ? 8.0f : p.life * 0.5f;
        const float fade = std::clamp((p.life - p.age) / span, 0.0f, 1.0f);
        if (fade == 0) continue;
        if (foliage_kind(p.kind))
            folded_leaf(out, p, centre, fade);
        else
            particle_quad(out, p, centre, fade, view);
    }
    if (wet)
        for (const Ripple& r : ripples) {
            // Age as a share of the ripple's life, with blend adding the part of an update, at 30
            // updates a second. An age of 0.6 seconds at blend 0 gives 0.5.
            const float age = (r.age + blend / 30.0f) / kRippleSeconds;
            // Written as a negation so that a NaN age is skipped too.
            if (!(age < 1)) continue;
            // The ring's outer radius, by the same formula as ripple_band: at strength 1 and age
            // 0.5 it is 305 + 5.5 = 310.5. The two must stay in step, or visible rings get culled.
            const float reach = std::sqrt(r.strength) * (550.0f * age + 30.0f) + 7.0f * (1.0f - age) + 2.0f;
            const float y = r.position[1] - 3.0f;
            const renderer::culling::Aabb box{{r.position[0] - reach, y, r.position[2] - reach},
                                     {r.position[0] + reach, y, r.position[2] + reach}};
            if (!frustum.contains(box, kMargin)) continue;
            ripple_band(out, r, age);
        }
    return batched(std::move(out));
}

// Builds seven streaks and a central patch for each flash, turned to the view. Both switched-off
// sparks and a density of zero give an empty batch.
render_effects::Geometry Contact::impact_geometry(const glm::mat4& view_projection, float blend,
                                                  const settings::effects::Effects& effects) const {
    std::vector<Vertex> out;
    if (!effects.sparks || effects.spark_density == 0) return batched(std::move(out));
    const Basis view = Basis::of(view_projection);
    const float t = std::clamp(blend, 0.0f, 1.0f);
    const auto patch = [&](const Vec3& centre, const Vec3& a, const Vec3& b, const Vec3& colour, float opacity) {
        const auto six = render_effects::combat::soft_patch(centre, {a, b}, colour, 1, true, opacity);
        out.insert(out.end(), six.begin(), six.end());
    };
    for (size_t k = 0; k < flashes.size(); ++k) {
        const Flash& flash = flashes[k];
        // The seed comes from the flash's place in the list, so a burst keeps its shape from frame
        // to frame as long as that place does not change.
        const uint32_t seed = 0x08BB3E76u + uint32_t(k) * 0x35F7295Du;
        // Flashes behind the view, or with a NaN depth, are left out.
        if (!(view.depth(flash.position) > 0)) continue;
        // Age in updates instead of seconds. The burst is gone after four: at age 0.1 and t = 0,
        // tau is 3, fading 0.25 and strength 0.0625.
        const float tau = 30.0f * flash.age + t;
        const float fading = std::max(1.0f - tau / 4.0f, 0.0f);
        const float strength = fading * fading;
        if (strength == 0) continue;
        for (uint32_t j = 0; j < 7; ++j) {
            // Each streak takes three hashes from shifted seeds, for angle, length and width. The
            // subtractions may wrap, which is defined for unsigned values.
            const uint32_t s = seed + j * 0x38C115FFu;
            const float h1 = hashed(s - 0x08BB3E76u);
            const float h2 = hashed(s - 0x045D9F3Bu);
            const float h3 = hashed(s);
            // Streaks stand a seventh of a turn apart, about 0.9 radians. The offset is at most
            // 0.35, so neighbours never change places.
            const float angle = kFullTurn * float(j) / 7.0f + 0.35f * h1;
            const Vec3 d = std::sin(angle) * view.up + std::cos(angle) * view.right;
            const float length = (130.0f + 220.0f * h2) * (1.0f + 0.12f * tau);
            const float width = 3.0f + 4.0f * h3;
            // The centre lies 0.45 of the length out and the long axis is 0.55 of it. For length
            // 200, centre minus axis falls 20 units behind the flash and centre plus axis 200
            // ahead, so the streaks overlap in the middle.
            patch(flash.position + (0.45f * length) * d, width * cross(d, view.forward), (0.55f * length) * d,
                  {2.2f, 1.6f, 0.75f}, strength);
        }
        patch(flash.position, 25.0f * view.right, 25.0f * view.up, {2.5f, 2.4f, 2.0f}, strength);
    }
    return batched(std::move(out));
}

SparkView Contact::spark_lights(float blend) const {
    // The comparisons turn a NaN blend into 0, which std::clamp would pass through. The view
    // borrows the particles, so it must not outlive them or be kept across changes to them.
    return {particles, blend > 0 ? (blend < 1 ? blend : 1) : 0};
}

std::vector<lighting::Source> Contact::lights() const {
    std::vector<lighting::Source> out;
    out.reserve(flashes.size());
    for (const Flash& flash : flashes) {
        // The light falls off with the square of the time left: at age 0.175 f is 0.5, and the
        // colour is a quarter of its start.
        const float f = 1.0f - flash.age / kFlashSeconds;
        const float f2 = f * f;
        out.push_back({"Metal impact", lighting::Light{0, flash.position, {1.5f * f2, 0.8f * f2, 0.25f * f2}, 3500.0f,
                                                       false}});
    }
    return out;
}

}  // namespace morvek_pc::visuals::contact
