// Roof runoff: water sliding down exposed sloped roofs, falling off their
// edges and dripping from the eaves found that way.
#include <algorithm>
#include <cmath>

#include "pc/visuals/vec3.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_pc::visuals::weather {

namespace {

constexpr size_t kMaxEaves = 96;
// The gap between the two limits leaves 48 places that runners cannot take, so a crowd of them
// does not stop the eaves from dripping.
constexpr size_t kRunnerRoom = 143;  // runners start only while drips hold at most this many
constexpr size_t kDripRoom = 191;    // eave drips only while drips hold at most this many

// Gravity along a slope of normal `n` (+Y down).
Point downhill(const Point& n) { return {-n[0] * n[1], 1.0f - n[1] * n[1], -n[2] * n[1]}; }

}  // namespace

// One update, in an order that matters: existing drips move and report where they left a roof, far
// eaves go, new eaves are admitted, eaves drip, and last new runners start. Landing points are
// appended to `hits` for the caller.
void Weather::update_runoff(const Point& viewer, const surfaces::Surfaces& surfaces,
                            const settings::weather::Weather& s, const Point& fall, std::vector<Hit>& hits) {
    using vec3::add;
    using vec3::distance2;
    using vec3::scale;
    using vec3::sub;
    const Profile p = profile(mode);
    const float h = float(s.heading) * kHeadingRadians;
    const float sin_h = std::sin(h);
    const float cos_h = std::cos(h);
    const float top = stage_top(surfaces);
    const Point drift{0.06f * float(s.wind) * sin_h, 0.0f, 0.06f * float(s.wind) * cos_h};
    std::vector<runoff::Eave> candidates;
    std::erase_if(drips, [&](Particle& q) {
        q.previous = q.position;
        const uint16_t life = q.life;
        q.life = life > 0 ? uint16_t(life - 1) : 0;
        // A particle with a hit is sliding on a roof; without one it is falling.
        if (q.hit) {
            const Point slope = downhill(q.hit->normal);
            q.velocity = add(q.velocity, scale(slope, 14.0f));
            const float speed2 = vec3::dot(q.velocity, q.velocity);
            // 19600 is 140 squared, so the root is taken only when the speed is over the cap.
            if (speed2 > 19600.0f) q.velocity = scale(q.velocity, 140.0f / std::sqrt(speed2));
            const Point next = add(q.position, q.velocity);
            // +Y is down, so this looks from 100 units above the next position to 160 below it,
            // following bends in the roof.
            const std::optional<Hit> under = surfaces.cast_excluding(add(next, {0, -100, 0}), add(next, {0, 160, 0}), 0);
            if (under) {
                q.position = add(under->point, scale(under->normal, 5.0f));
                q.hit = under;
                // The water stops where the surface is almost level, or is close to a wall or
                // faces down.
                if (under->normal[1] < -0.98f || under->normal[1] > -0.1f) return true;
            } else {
                q.position = next;
                // Clearing the hit turns the runner into a falling drip from the next update on.
                // The eave candidate gets a fifth of its speed and a timer of 0, so it can drip in
                // this same update.
                q.hit.reset();
                candidates.push_back({next, scale(q.velocity, 0.2f), 0});
            }
        } else {
            const float y = q.velocity[1] + 12.0f;
            q.velocity[1] = y < 300.0f ? y : 300.0f;
            q.velocity[0] += (drift[0] - q.velocity[0]) * 0.04f;
            q.velocity[2] += (drift[2] - q.velocity[2]) * 0.04f;
            q.position = add(q.position, q.velocity);
            // Casting along the whole path of this update keeps a fast drop from passing through a
            // thin surface.
            if (const std::optional<Hit> landed = surfaces.cast_excluding(q.previous, q.position, 0)) {
                hits.push_back(*landed);
                return true;
            }
        }
        // Tests the life from before the decrement and comes last, so the final update can still
        // land or find an eave.
        if (life < 2) return true;
        // The negated comparison also removes a drip whose position has become NaN.
        return !(distance2(q.position, viewer) < 15000.0f * 15000.0f);
    });
    std::erase_if(eaves, [&](const runoff::Eave& e) { return !(distance2(e.position, viewer) < 100000000.0f); });
    for (const runoff::Eave& candidate : candidates) {
        if (eaves.size() >= kMaxEaves) break;
        // 62500 is 250 squared. Eaves admitted earlier in this loop count too, so runners leaving
        // side by side make one eave.
        const bool near = std::any_of(eaves.begin(), eaves.end(), [&](const runoff::Eave& e) {
            return distance2(e.position, candidate.position) < 62500.0f;
        });
        if (near) continue;
        if (surfaces.blocked(candidate.position, add(candidate.position, {0, 350, 0}))) continue;
        eaves.push_back(candidate);
    }
    // Both settings count as percentages: 50 and 40 give a rate of 0.2.
    const float rate = float(s.amount) * float(s.runoff_amount) / 10000.0f;
    if (rate == 0.0f) {
        for (runoff::Eave& e : eaves) e.timer = e.timer > 0 ? uint16_t(e.timer - 1) : 0;
    } else {
        const float product = wet_level * rate;
        // Full wetness at rate 0.2 gives a drip every 40 updates. The branch avoids dividing by a
        // tiny product or zero.
        const float every = product > 0.03f ? 8.0f / product : 266.666687f;
        const auto interval = uint16_t(std::clamp(every, 4.0f, 300.0f));
        const float hs = wind_speed(p, 45.0f, s);
        for (runoff::Eave& e : eaves) {
            const uint16_t was = e.timer;
            e.timer = was > 0 ? uint16_t(was - 1) : 0;
            // Fires on the update that brings the timer to 0. With no room the timer stays at 0,
            // and the eave tries again next update.
            if (was >= 2 || drips.size() > kDripRoom) continue;
            e.timer = interval;
            Particle d;
            d.previous = e.position;
            d.position = e.position;
            d.velocity = add(e.velocity, {0.1f * hs * sin_h, 45.0f, 0.1f * hs * cos_h});
            d.size = 5.0f;
            d.life = 90;
            drips.push_back(d);
        }
    }
    const int probes = 4 * std::min<int>(s.quality, 2) + 4;
    for (int i = 0; i < probes; ++i) {
        if (drips.size() > kRunnerRoom) continue;
        const float u = draw();
        if (u > wet_level * rate) continue;
        const float ux = draw();
        const float uz = draw();
        const float x = viewer[0] + 10000.0f * (2.0f * ux - 1.0f);
        const float z = viewer[2] + 10000.0f * (2.0f * uz - 1.0f);
        const std::optional<Hit> roof = surfaces.cast_excluding({x, top - 100.0f, z}, {x, viewer[1] + 8000.0f, z}, 0);
        if (!roof) continue;
        const Point& n = roof->normal;
        // Accepts slopes from about 11 to 78 degrees that face the falling rain. The distance test
        // cuts the corners off the square probe area, and the negated forms reject NaN.
        if (!(n[1] > -0.98f && n[1] < -0.2f) || !(vec3::dot(n, fall) < 0.0f) ||
            !(distance2(roof->point, viewer) <= 100000000.0f))
            continue;
        const Point at = add(roof->point, scale(n, 5.0f));
        if (detail::sheltered(surfaces, at, fall, top)) continue;
        const float us = draw();
        Particle r;
        // The stored hit makes the next update treat this particle as sliding.
        r.hit = roof;
        r.previous = at;
        r.position = at;
        r.velocity = scale(downhill(n), 65.0f);
        r.size = 4.0f + 3.0f * us;
        r.life = 180;
        drips.push_back(r);
    }
}

}  // namespace morvek_pc::visuals::weather
