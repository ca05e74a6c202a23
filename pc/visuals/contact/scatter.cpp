// Footfalls and landings from the actors' positions update by update, and
// what each kicks up from the ground.
#include <algorithm>
#include <cmath>
#include <optional>

#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/contact/update.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/vec3.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_pc::visuals::contact {

namespace {

using vec3::distance2;

// Actors farther than this from the camera are not tracked (squared).
constexpr float kTrackReach2 = 9e8f;
// A move longer than this is a teleport, not a step (squared).
constexpr float kJump2 = 9e6f;
// Level distance an actor covers on the ground between footfalls.
constexpr float kStride = 500.0f;
// How far each foot lands to the side of the actor's position.
constexpr float kFootSide = 100.0f;
// Resting particles closer than this to a footfall fly up (squared).
constexpr float kKick2 = 490000.0f;
// Widens a canopy's box on x and z only, so leaves are also kicked up a little outside the crown.
constexpr float kCanopyMargin = 400.0f;

// The canopy a footfall at `p` stands under: the first whose widened box
// holds it, unless a later one's centre is nearer.
const foliage::Canopy* canopy_over(const std::vector<foliage::Canopy>& canopies, const Point& p) {
    // Height is tested against the canopy's top alone: y points down, so p must be level with it
    // or lower. There is no test against the bottom, since the ground lies below the leaves.
    const foliage::Canopy* best = nullptr;
    float best2 = 0;
    for (const foliage::Canopy& c : canopies) {
        const bool under = c.lower[0] - kCanopyMargin < p[0] && p[0] < c.upper[0] + kCanopyMargin &&
                           c.lower[2] - kCanopyMargin < p[2] && p[2] < c.upper[2] + kCanopyMargin &&
                           c.lower[1] <= p[1];
        if (!under) continue;
        const Point centre{(c.lower[0] + c.upper[0]) / 2, (c.lower[1] + c.upper[1]) / 2,
                           (c.lower[2] + c.upper[2]) / 2};
        const float d2 = distance2(centre, p);
        // The strict comparison keeps the earlier canopy when two centres are equally near.
        if (best == nullptr || d2 < best2) {
            best = &c;
            best2 = d2;
        }
    }
    return best;
}

}  // namespace

// Applies one footfall in order: resting particles fly up, a canopy overhead adds petals or
// leaves, then snow or wet ground adds its own. Strength scales speeds and counts throughout.
void update::ground(Contact& c, const steps::Contact& footfall, const surfaces::Surfaces& surfaces,
                    const settings::Graphics& graphics, const weather::WeatherSample& sample) {
    const Point& p = footfall.hit.point;
    const float s = footfall.strength;
    // Runs before anything is emitted, so the list does not grow while it is walked, and this
    // footfall's own particles are not kicked.
    for (Particle& particle : c.particles) {
        if (!particle.rest || !(distance2(particle.position, p) < kKick2)) continue;
        Point n{particle.position[0] - p[0], particle.position[1] - p[1], particle.position[2] - p[2]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A particle exactly at the footfall has no direction away from it; with n zero it goes
        // straight up.
        if (length > 0 && std::isfinite(1.0f / length))
            n = {n[0] / length, n[1] / length, n[2] / length};
        else
            n = {0, 0, 0};
        // Without a rest normal the particle is drawn fluttering again and later footfalls pass it
        // by. At strength 1 it leaves at 20 units an update outwards plus 18 upwards, negative y
        // being up.
        particle.rest.reset();
        particle.velocity = {20.0f * s * n[0], 20.0f * s * n[1] - 18.0f * s, 20.0f * s * n[2]};
    }
    // The count is floor(3 * s): 1 at strength 0.5, 7 at 2.4 and 12 at 4. The maximum with 0 keeps
    // a negative value from reaching the conversion to size_t.
    if (const foliage::Canopy* canopy = canopy_over(c.canopies, p))
        c.burst(canopy->blossom ? ParticleKind::Petal : ParticleKind::Leaf, {p[0], p[1] - 12.0f, p[2]}, 28.0f * s,
                size_t(std::max(0.0f, std::floor(3.0f * s))), canopy->colour);
    // Snow wins over wet ground: when both hold, the snow branch returns before the droplets.
    const bool snow = sample.snow > 0.03f;
    const bool wet = sample.puddles > 0.04f && sample.wetness > 0.2f;
    if (!snow && !wet) return;
    // The exposure query starts 5 units above the ground rather than on the surface itself.
    const Point under{p[0], p[1] - 5.0f, p[2]};
    if (!surfaces.exposed(under, graphics.weather.direction())) return;
    if (snow) {
        update::kicked(c, ParticleKind::Snow, {p[0], p[1] - 15.0f, p[2]}, 25.0f * s,
                       size_t(std::max(0.0f, std::floor(6.0f * s))));
        return;
    }
    update::kicked(c, ParticleKind::Droplet, {p[0], p[1] - 8.0f, p[2]}, 30.0f * s,
                   size_t(std::max(0.0f, std::floor(4.0f * s))));
    c.ripple(p, 0.6f * s);
}

namespace steps {

// Compares each actor with its entry from the last update and returns the footfalls found. The
// tracker is changed along the way, so call it once an update.
std::vector<Contact> track(Tracker& tracker, std::span<const Actor> actors, const surfaces::Surfaces& surfaces,
                           const std::array<float, 3>& eye) {
    // Entries whose key is no longer among the actors are dropped. An inactive or distant actor
    // keeps its entry, as the keys alone are compared.
    std::erase_if(tracker.actors, [&](const auto& entry) {
        return std::none_of(actors.begin(), actors.end(), [&](const Actor& a) { return a.key == entry.first; });
    });
    std::vector<Contact> found;
    for (const Actor& actor : actors) {
        if (!actor.active || distance2(actor.position, eye) > kTrackReach2) continue;
        const Point& now = actor.position;
        // An actor seen for the first time starts from its present position, so its first delta is
        // zero. One first seen in the air is marked airborne, and its landing still counts.
        Previous& entry = tracker.actors.try_emplace(actor.key, Previous{now, 0, actor.airborne, 0, false}).first->second;
        const Point delta{now[0] - entry.position[0], now[1] - entry.position[1], now[2] - entry.position[2]};
        entry.position = now;
        // A move of more than 3000 units restarts the stride and yields no footfall.
        if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] > kJump2) {
            entry.travelled = 0;
            entry.airborne = actor.airborne;
            continue;
        }
        if (actor.airborne) {
            entry.airborne = true;
            // Keeps the largest downward move of the whole flight, since y grows downwards. It
            // sets the landing's strength.
            entry.fall = std::max(entry.fall, delta[1]);
            continue;
        }
        const float length = std::sqrt(delta[0] * delta[0] + delta[2] * delta[2]);
        const bool landing = entry.airborne;
        const float fall = entry.fall;
        entry.airborne = false;
        entry.fall = 0;
        entry.travelled += length;
        // A landing counts even when the stride is not complete.
        if (!(entry.travelled >= kStride || landing)) continue;
        entry.travelled = 0;
        // Feet alternate. This and the stride are settled before the ground is found, so a
        // footfall that misses waits for another full stride.
        const float side = entry.side ? -kFootSide : kFootSide;
        entry.side = !entry.side;
        // (qx, qz) is the level direction at right angles to the motion. Moving along +z gives (1,
        // 0), so the feet fall 100 units either side on x. A straight drop has length 0 and an
        // infinite inverse, and the foot lands under the actor.
        const float inverse = 1.0f / length;
        const float qx = std::isfinite(inverse) ? delta[2] * inverse : 0.0f;
        const float qz = std::isfinite(inverse) ? -delta[0] * inverse : 0.0f;
        // The ray runs from 300 units above the actor's position to 700 below it.
        const Point from{now[0] + side * qx, now[1] - 300.0f, now[2] + side * qz};
        const Point to{from[0], from[1] + 1000.0f, from[2]};
        const std::optional<surfaces::Surfaces::Hit> hit =
            surfaces.cast_excluding(from, to, render_mesh::WATER | render_mesh::FOLIAGE);
        // Only ground facing up enough counts: with y pointing down, a unit normal of -0.5 is a
        // slope of 60 degrees.
        if (!hit || !(hit->normal[1] <= -0.5f)) continue;
        // Falling 100 units in an update lands with strength 2.5; walking 50 units an update gives
        // 0.95. The lower limits keep even the softest contact at 1.5 or 0.5.
        const float strength = landing ? std::clamp(1.5f + fall / 100.0f, 1.5f, 4.0f)
                                       : std::clamp(0.45f + length / 100.0f, 0.5f, 2.4f);
        found.push_back({*hit, strength});
    }
    return found;
}

}  // namespace steps

void Contact::scatter(std::span<const steps::Actor> actors, const surfaces::Surfaces& surfaces,
                      const settings::Graphics& graphics, const weather::WeatherSample& sample, const Point& eye) {
    if (!graphics.effects.scatter) return;
    // Before the :: the name means the namespace, while the argument is this object's tracker.
    const std::vector<steps::Contact> footfalls = steps::track(steps, actors, surfaces, eye);
    for (const steps::Contact& footfall : footfalls) update::ground(*this, footfall, surfaces, graphics, sample);
}

}  // namespace morvek_pc::visuals::contact
