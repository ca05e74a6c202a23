/*
 * Ages groups of sprite particles and turns them into drawings and lights, one frame at a time.
 * update() resolves the followed node, passes each particle to advance(), then moves the group and
 * reports whether it lives on. advance() derives colour, size and offset from the particle's age
 * and the group's motion, projects the result and appends to the caller's lists. Rotations live in
 * a table indexed by image, shared by whichever particles use that image, so the order of updates
 * matters.
 */
#include "core/morvek2/effects/sprites.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/visibility.h"
#include "core/scene.h"
#include "core/math/matrix.h"
#include "core/visibility.h"
#include "core/visibility_inline.h"

namespace morvek_core::morvek2::effects::sprites {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

namespace {

// Ages stop here: one more frame would wrap them.
constexpr int16_t kLastAge = 32767;
// The ramp period of a still group.
constexpr int16_t kStillPeriod = 32;
// Half the screen the projection maps to.
constexpr int32_t kHalfWidth = 320;
constexpr int32_t kHalfHeight = 240;
// Distance scale numerator over four times the sort depth.
constexpr int32_t kScale = 4800;

// The translation of compose(m, a matrix at `v`).
Vector3<int32_t> moved(const math::Matrix& m, const Vector3<int32_t>& v) {
    const Vector3<int32_t> turned = math::matrix::apply_large(m, v);
    return {w::add32(m.translation.x, turned.x), w::add32(m.translation.y, turned.y),
            w::add32(m.translation.z, turned.z)};
}

uint8_t channel(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A rotation of `speed` degrees a frame at age g, in degrees times 4096.
int32_t turned(int16_t speed, int16_t g) { return w::mul32(w::mul32(speed, g) % 360, 4096); }

// The offset spread by age: (v × g) >> shift.
int16_t spread(int16_t v, int16_t g, unsigned shift) { return w::to_i16(w::mul32(v, g) >> shift); }

// What the motion makes of one particle this frame.
struct Look {
    Vector3<int16_t> offset;
    std::array<uint8_t, 3> colour;
    std::array<int16_t, 2> size;
    int32_t depth_offset;
    std::optional<int32_t> rotation;  // written to the image's slot; none: read only
    // False for Dust and Gas, whose particles hold their current image.
    bool animates;
};

}  // namespace

Sprites Sprites::create(uint8_t sprite, const Vector3<int32_t>& origin, size_t count, int16_t lifetime) {
    Sprites s;
    s.origin = origin;
    s.colour = {128, 128, 128};
    s.frames = {Frame{sprite, 0}};
    s.particles.assign(count, Particle{});
    s.lifetime = lifetime;
    return s;
}

std::vector<Frame> frame_range(uint8_t first, uint8_t last) {
    std::vector<Frame> frames;
    // The counter is an int so that a last image of 255 ends the loop instead of wrapping.
    for (int image = first; image <= last; ++image) frames.push_back(Frame{static_cast<uint8_t>(image), 0});
    return frames;
}

std::vector<Frame> explosion_frames(const std::array<int16_t, 5>& durations) {
    std::vector<Frame> frames;
    for (size_t k = 0; k < durations.size(); ++k) frames.push_back(Frame{static_cast<uint8_t>(6 + k), durations[k]});
    return frames;
}

Result<bool> Sprites::update(scene::Scene& scene, const visibility::View& view, std::vector<int32_t>& rotations,
                             std::vector<Drawing>& drawings, std::vector<Emitter>& emitters) {
    // The followed node.
    std::optional<math::Matrix> world;
    if (node) world = MORVEK_TRY(scene.world(*node));
    // The period.
    const bool still = std::holds_alternative<motion::Plain>(motion) && lifetime <= 0;
    const int16_t period = still ? kStillPeriod : lifetime;
    if (!particles.empty()) {
        if (period == 0) {
            // Nothing to ramp over: the particles only age.
            for (Particle& p : particles) {
                if (p.age == kLastAge) return fail("Zero Morvek 2 particle lifetime");
                p.age = w::add16(p.age, 1);
            }
        } else {
            // Each particle.
            const Pass pass{world, view, period, still, rotations, drawings, emitters};
            for (size_t i = 0; i < particles.size(); ++i) MORVEK_TRY(advance(i, pass));
        }
    }
    // The group's own motion.
    if (std::holds_alternative<motion::Plain>(motion) || std::holds_alternative<motion::Disperse>(motion)) {
        // Runs after the particles, so this frame was placed with the old origin, and drift bends
        // the velocity for the next move.
        origin = {w::add32(origin.x, velocity.x), w::add32(origin.y, velocity.y), w::add32(origin.z, velocity.z)};
        if (std::holds_alternative<motion::Plain>(motion)) velocity.y = w::add16(velocity.y, drift);
    }
    // Alive.
    if (lifetime < 0) return true;
    if (particles.empty()) return false;
    // The last particle decides for the whole group, so no other particle should have a lower age.
    return particles.back().age < lifetime;
}

Status Sprites::advance(size_t i, const Pass& pass) {
    Particle& particle = particles[i];
    // 1-2. Age and the start test.
    const int16_t prev = particle.age;
    if (!pass.still) particle.age = w::add16(prev, 1);
    const int16_t g = particle.age;
    const bool plain = std::holds_alternative<motion::Plain>(motion);
    // Plain motion tests the new age and the others the old one. A particle at -1 therefore shows
    // at once at age 0 under Plain, but under the others it waits a frame and first shows at age
    // 1.
    if ((plain ? g : prev) < 0 || g >= pass.period) return {};
    // Progress through the period.
    const int32_t remaining = int32_t(pass.period) - g;
    // Progress out of 4096: age 8 of 16 gives 2048, which takes a size of 256 halfway to 1536, at
    // 896.
    const int32_t t = w::mul32(g, 4096) / pass.period;
    // Base values.
    const std::array<int16_t, 3> fades{fade.x, fade.y, fade.z};
    std::array<uint8_t, 3> base{};
    for (size_t k = 0; k < 3; ++k) base[k] = channel(colour[k] + w::mul32(fades[k], g));
    const auto ramp = [&](size_t axis) {
        return w::to_i16(size[0][axis] + (w::mul32(size[1][axis] - size[0][axis], t) >> 12));
    };
    const std::array<int16_t, 2> base_size{ramp(0), ramp(1)};
    // The motion.
    const int32_t h = w::mul32(fade.x, g);
    const Vector3<int16_t>& o = particle.offset;
    const auto grey = [](int32_t v) { const uint8_t c = channel(v); return std::array<uint8_t, 3>{c, c, c}; };
    Look look{o, base, base_size, depth_bias, std::nullopt, true};
    if (plain) {
        look.rotation = turned(spin, g);
    } else if (const auto* dust = std::get_if<motion::Dust>(&motion)) {
        if (i >= dust->sizes.size()) return fail("Missing Morvek 2 dust size");
        const int16_t own = dust->sizes[i];
        const int16_t grown = w::to_i16(own + (w::mul32(t, own) >> 12));
        look = {{w::to_i16(o.x + spread(o.x, g, 3)), o.y, w::to_i16(o.z + spread(o.z, g, 3))},
                grey(colour[0] + h), {grown, grown}, 0, 0, false};
    } else if (std::holds_alternative<motion::Smoke>(motion)) {
        look.offset = {spread(o.x, g, 2), o.y, spread(o.z, g, 2)};
        look.colour = grey(colour[0] + (h >> 1));
        look.rotation = turned(drift, g);
        // Written after look.offset was filled, so the step takes effect next frame; o refers to
        // this same field.
        particle.offset.y = w::to_i16(int32_t(o.y) + velocity.y + g);
    } else if (std::holds_alternative<motion::Disperse>(motion)) {
        look.offset = {spread(o.x, g, 2), spread(o.y, g, 2), spread(o.z, g, 2)};
        for (size_t k = 0; k < 3; ++k) look.colour[k] = channel(colour[k] + (h >> 1));
        look.rotation = turned(drift, g);
    } else if (std::holds_alternative<motion::Burst>(motion)) {
        look.offset = {w::to_i16(4 * int32_t(o.x) + spread(o.x, g, 2)), o.y,
                       w::to_i16(4 * int32_t(o.z) + spread(o.z, g, 2))};
        look.colour = grey(colour[0] + h);
        // For the first eighth of the period the size grows from the end value towards the start
        // value, eight times as fast as the normal ramp. With sizes 1024 to 64 over 16 frames, age
        // 1 gives 64 + 480 = 544, and age 2 is back on the ramp at 904.
        if (g < (pass.period >> 3))
            for (size_t axis = 0; axis < 2; ++axis)
                look.size[axis] = w::to_i16(size[1][axis] + (w::mul32(size[0][axis] - size[1][axis], t) >> 9));
        look.rotation = turned(drift, g);
        particle.offset.y = w::to_i16(int32_t(o.y) + velocity.y + g);
    } else if (std::holds_alternative<motion::Pulse>(motion)) {
        const int32_t half = pass.period >> 1;
        // Rises for half the period, then falls from 32. With a period of 32 and a slope of 2, age
        // 15 gives 30, age 16 gives 32 and age 20 gives 24.
        const int32_t wave = g < half ? w::mul32(g, fade.x) : w::add32(w::mul32(half - g, fade.x), 32);
        look.colour = {w::to_u8(wave), w::to_u8(int64_t(wave) + fade.y), w::to_u8(int64_t(wave) + fade.z)};
        look.depth_offset = -16;
        look.rotation = 0;
    } else {  // Gas
        const int32_t n = colour[0] + h;
        look = {{spread(o.x, g, 2), o.y, spread(o.z, g, 2)}, {channel(n), channel(n - 8), channel(n - 8)},
                base_size, depth_bias, std::nullopt, false};
    }
    // Into the world, through the followed node: only the translation of
    // the composed matrices is used, so only it is computed.
    const Vector3<int32_t> local{w::add32(origin.x, look.offset.x), w::add32(origin.y, look.offset.y),
                                 w::add32(origin.z, look.offset.z)};
    const Vector3<int32_t> position = pass.node ? moved(*pass.node, local) : local;
    // The projection.
    const auto s = ::morvek_core::visibility::detail::origin_at(moved(pass.view.matrix, position));
    const int32_t d = int32_t(s.sz >> 4);
    const bool on_screen = d != 0 && d <= (pass.view.range >> 4) && std::abs(int32_t(s.screen_x())) <= kHalfWidth &&
                           std::abs(int32_t(s.screen_y())) <= kHalfHeight;
    // The light, seen or not.
    if (emission) pass.emitters.push_back(Emitter{position, look.size, remaining, look.colour, *emission});
    // The sort depth.
    const int32_t depth = w::add32(on_screen ? d : 0, look.depth_offset);
    // An off-screen particle counts as depth 0, so with a zero or negative offset it stops here,
    // after its light was emitted. It has aged but skips the animation below, so its image waits
    // until it is drawn again.
    if (depth <= 0) return {};
    // 10-12. The image, its scale and its rotation.
    if (particle.frame >= frames.size()) return fail("Missing Morvek 2 particle frame");
    const uint8_t sprite = frames[particle.frame].sprite;
    // The depth is positive by now, so the division is defined: depth 100 gives 4800 / 400 = 12.
    const int32_t scale = kScale / w::mul32(4, depth);
    if (pass.rotations.size() <= sprite) pass.rotations.resize(size_t(sprite) + 1, 0);
    // Overwrites the slot for this image; a particle without a rotation of its own, such as Gas,
    // draws with whatever was written last.
    if (look.rotation) pass.rotations[sprite] = *look.rotation;
    // The drawing.
    pass.drawings.push_back(Drawing{std::nullopt, contact, sprite, position, look.size,
                                    {w::to_i16(w::mul32(look.size[0], scale)), w::to_i16(w::mul32(look.size[1], scale))},
                                    look.colour, pass.rotations[sprite], w::to_i16(depth), surface::Blend::Sprite});
    // The animation.
    if (look.animates) {
        const int16_t old = particle.tick;
        particle.tick = w::add16(old, 1);
        // A duration of 2 shows the image for three drawn frames, at ticks 0, 1 and 2; a duration
        // of 0 changes it on each one.
        if (old >= frames[particle.frame].duration) {
            particle.tick = 0;
            particle.frame = (particle.frame + 1) % frames.size();
        }
    }
    return {};
}

}  // namespace morvek_core::morvek2::effects::sprites
