// The weather's update, levels, sound, pre-run and seek.
#include "pc/visuals/weather/weather.h"

#include <algorithm>
#include <cmath>

#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::weather {

namespace {

using vec3::add;
using vec3::distance2;
using vec3::dot;
using vec3::scale;
using vec3::sub;

constexpr uint16_t kMaxWeatherSpawns = 192;
constexpr size_t kMaxSplashes = 192;
constexpr uint16_t kSplashAge = 14;

float level01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The unit direction a mode's precipitation falls in.
Point fall_direction(const Profile& p, const settings::weather::Weather& s) {
    // Y grows downward, so a positive p.fall points at the ground. wind_speed gives particles this
    // same slope whatever their own speed, which lets one direction stand for all of them.
    const float h = float(s.heading) * kHeadingRadians;
    const float drift = float(s.wind) * p.wind * p.gust;
    return vec3::normalised_or_zero({drift * std::sin(h), p.fall, drift * std::cos(h)});
}

}  // namespace

// The reference fall is the middle of the speeds advance draws: 380 for rain at 330 to 430, and 36
// for snow at 24 to 48.
Profile profile(WeatherMode mode) {
    switch (mode) {
        case WeatherMode::Original: return {};
        case WeatherMode::Clear: return {false, false, 380, 1.0f, 1.0f, false, false};
        case WeatherMode::Rain: return {true, false, 380, 1.0f, 1.0f, false, false};
        case WeatherMode::Snow: return {false, true, 36, 0.65f, 1.0f, false, false};
        case WeatherMode::Rainstorm: return {true, false, 380, 1.0f, 1.0f, true, true};
        case WeatherMode::Snowstorm: return {false, true, 36, 0.65f, 1.0f, true, true};
        case WeatherMode::Blizzard: return {false, true, 36, 0.65f, 2.5f, true, false};
    }
    return {};
}

float wind_speed(const Profile& p, float speed, const settings::weather::Weather& s) {
    // Dividing by p.fall makes the sideways speed proportional to the fall speed. In Rain with
    // wind 95, a drop falling at 380 drifts 95 and one falling at 400 drifts 100, both a slope of
    // a quarter.
    return speed * float(s.wind) / p.fall * p.wind * p.gust;
}

float stage_top(const surfaces::Surfaces& surfaces) {
    return surfaces.nodes.empty() ? 0.0f : surfaces.nodes.front().min[1];
}

namespace detail {

float back_time(float y, float top, float speed) {
    // The trace covers at least 100 units, even from a point above the top. With y -500, top -2000
    // and speed 400 the rise is 1600, so the result is 4. The lower bound on speed avoids a
    // division by zero.
    const float rise = y - top + 100.0f;
    return (rise > 100.0f ? rise : 100.0f) / (speed > 0.001f ? speed : 0.001f);
}

bool sheltered(const surfaces::Surfaces& surfaces, const Point& point, const Point& velocity, float top) {
    // The time shrinks as velocity grows, so a full velocity and a unit direction of the same
    // slope trace the same segment; ambience relies on this.
    const float t = back_time(point[1], top, velocity[1]);
    return surfaces.blocked(sub(point, scale(velocity, t)), point);
}

}  // namespace detail

float Weather::draw() {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits of the seed times 2^-24 give a value from 0 up to but not including 1,
    // which a float holds exactly.
    return float(seed >> 8) * 5.96046448e-08f;
}

void Weather::reset() {
    // The assignment below would empty the log too, so it is moved out first and put back.
    CallLog kept = std::move(log);
    *this = {};
    log = std::move(kept);
}

void Weather::clear_particles() {
    particles.clear();
    drips.clear();
    eaves.clear();
    splashes.clear();
}

void Weather::advance_levels(const settings::weather::Weather& s) {
    // Reads the stored mode, not s.mode, so callers must set mode first, as advance and seek do.
    const Profile p = profile(mode);
    const float f = float(s.amount) / 100.0f;
    if (p.rain) {
        // With pooling and amount at 100 this adds 1/600 per update, so dry ground is soaked in 20
        // seconds at 30 updates a second. Puddles grow in proportion to the wetness just computed,
        // at most 1/1800 per update.
        wet_level = level01(wet_level + float(s.pooling) * f / 60000.0f);
        puddle_level = level01(puddle_level + float(s.pooling) * (wet_level * f) / 180000.0f);
    } else {
        // Drying takes 3600 updates from full, two minutes, and puddles take three.
        wet_level = level01(wet_level - 0.000277777785f);
        puddle_level = level01(puddle_level - 0.000185185185f);
    }
    snow_level = level01(p.snow ? snow_level + f / 900.0f : snow_level - 0.000555555569f);
}

void Weather::tick(uint64_t tick, const Point& viewer, const surfaces::Surfaces& surfaces,
                   const settings::weather::Weather& s) {
    // Only the public entry points log. prewarm and seek call advance directly, so a long run adds
    // one entry instead of thousands.
    log.add("tick", tick);
    advance(tick, viewer, surfaces, s);
}

void Weather::advance(uint64_t tick, const Point& viewer, const surfaces::Surfaces& surfaces,
                      const settings::weather::Weather& s) {
    if (s.mode == WeatherMode::Original) {
        reset();
        return;
    }
    bool restarted = false;
    if (last_tick) {
        // A repeated update number changes nothing, while a gap or a step backwards starts the
        // weather over, since the state is only defined for consecutive updates.
        if (*last_tick == tick) return;
        if (tick != *last_tick + 1) {
            reset();
            restarted = true;
        }
    }
    last_tick = tick;
    if (!restarted && elapsed) ++*elapsed;
    storm.tick(s, viewer);
    // The squared limit is 10000 units. After such a jump, or a change of mode, the old particles
    // no longer fit; the levels carry on.
    if (mode != s.mode || (view && distance2(*view, viewer) > 100000000.0f)) {
        mode = s.mode;
        clear_particles();
    }
    view = viewer;
    advance_levels(s);
    for (Splash& splash : splashes) ++splash.age;
    std::erase_if(splashes, [](const Splash& splash) { return splash.age >= kSplashAge; });
    const Profile p = profile(mode);
    const float h = float(s.heading) * kHeadingRadians;
    const float sin_h = std::sin(h);
    const float cos_h = std::cos(h);
    const Point fall = fall_direction(p, s);
    // The exact comparison limits the costly recasting below to updates where wind, heading or
    // mode changed the slope, and to the first one.
    const bool turned = !direction || !((*direction)[0] == fall[0] && (*direction)[1] == fall[1] &&
                                        (*direction)[2] == fall[2]);
    direction = fall;
    const float top = stage_top(surfaces);
    const float keep = float(s.distance) * 1500.0f;
    std::vector<Hit> hits;
    std::erase_if(particles, [&](Particle& q) {
        if (turned) {
            const float hs = wind_speed(p, q.velocity[1], s);
            q.velocity[0] = hs * sin_h;
            q.velocity[2] = hs * cos_h;
            // On the new slope the particle may have had to come through a roof, so it is dropped.
            // Otherwise its stored hit belongs to the old path and is cast again over the
            // remaining life.
            if (detail::sheltered(surfaces, q.position, q.velocity, top)) return true;
            q.hit = surfaces.cast_excluding(q.position, add(q.position, scale(q.velocity, float(q.life))), 0);
        }
        const uint16_t life = q.life;
        q.previous = q.position;
        q.position = add(q.position, q.velocity);
        q.life = life > 0 ? uint16_t(life - 1) : 0;
        // The product turns zero or negative once the particle has reached or passed its hit
        // point. This is tested before the life runs out, so a drop landing on its last update
        // still counts as a hit.
        if (q.hit && dot(q.velocity, sub(q.hit->point, q.position)) <= 0.0f) {
            hits.push_back(*q.hit);
            return true;
        }
        if (life < 2) return true;
        const float reach = std::max({std::abs(q.position[0] - viewer[0]), std::abs(q.position[1] - viewer[1]),
                                      std::abs(q.position[2] - viewer[2])});
        return !(reach < keep);
    });
    // Must run before the splashes are made, because landing drips are added to hits.
    if (p.rain && s.runoff && s.runoff_amount != 0) {
        update_runoff(viewer, surfaces, s, fall, hits);
    } else {
        drips.clear();
        eaves.clear();
    }
    if (p.rain) {
        for (const Hit& hit : hits) {
            if (splashes.size() >= kMaxSplashes) break;
            splashes.push_back({hit, 0});
        }
    }
    if (!p.rain && !p.snow) return;
    const uint32_t budget = s.quality == 0 ? 384 : s.quality == 1 ? 896 : 1792;
    // At quality 1 and amount 50 the target is 448; a mode with extra adds 224, making 672.
    size_t target = size_t(budget) * s.amount / 100;
    if (p.extra) target += size_t(budget) * s.amount / 200;
    if (particles.size() >= target) {
        // A lowered amount or quality takes effect at once by cutting the newest particles.
        particles.resize(target);
        return;
    }
    const size_t spawns = std::min<size_t>(target - particles.size(), kMaxWeatherSpawns);
    for (size_t i = 0; i < spawns; ++i) {
        // Every third place in the list draws from the wide radius set by the distance. A
        // sheltered candidate adds nothing, so the next one tries for the same place.
        const size_t k = particles.size() % 3;
        const float radius = k == 2 ? float(s.distance) * 1000.0f : 10000.0f;
        const float u1 = draw();
        const float u2 = draw();
        const float u3 = draw();
        const float u4 = draw();
        // Starts 100 to 8100 units above the viewer, as smaller Y is higher.
        const Point at{viewer[0] + radius * (2.0f * u1 - 1.0f), viewer[1] - 100.0f - 8000.0f * u2,
                       viewer[2] + radius * (2.0f * u3 - 1.0f)};
        const float speed = p.snow ? 24.0f + 24.0f * u4 : 330.0f + 100.0f * u4;
        const float hs = wind_speed(p, speed, s);
        const Point velocity{hs * sin_h, speed, hs * cos_h};
        // A rejected candidate still uses up one of this update's spawns and four random numbers,
        // so under a large roof the list fills slowly or not at all.
        if (detail::sheltered(surfaces, at, velocity, top)) continue;
        Particle q;
        q.previous = at;
        q.position = at;
        q.velocity = velocity;
        q.life = p.snow ? 450 : 70;
        q.hit = surfaces.cast_excluding(at, add(at, scale(velocity, float(q.life))), 0);
        const float u5 = draw();
        q.size = p.snow ? 9.0f + 11.0f * u5 : 3.5f + 2.5f * u5;
        // Far particles are enlarged to stay visible: a radius of 40000 doubles the size.
        if (k == 2) q.size *= std::sqrt(radius / 10000.0f);
        particles.push_back(q);
    }
}

WeatherSample Weather::sample(const settings::weather::Weather& s, float blend) const {
    if (s.mode == WeatherMode::Original) return {};
    WeatherSample out;
    out.wetness = float(s.wetness) * wet_level / 100.0f;
    out.puddles = float(s.puddles) * puddle_level / 100.0f;
    out.snow = float(s.snow) * snow_level / 100.0f;
    // After a seek the clock follows the updates since then, not the caller's update number.
    // Wrapping at 36000 keeps the float fine enough for the blend fraction.
    const uint64_t count = elapsed ? *elapsed : last_tick ? *last_tick : 0;
    out.time = (float(count % 36000) + std::clamp(blend, 0.0f, 1.0f)) / 30.0f;
    if (s.mode == WeatherMode::Rainstorm || s.mode == WeatherMode::Snowstorm) out.flash = storm::flash(storm, s, blend);
    return out;
}

WeatherAmbience Weather::ambience(const surfaces::Surfaces& surfaces, const settings::weather::Weather& s) const {
    const Profile p = profile(s.mode);
    float rain = 0;
    float wind = 0;
    if (p.rain) {
        rain = float(s.amount) * float(s.rain_volume) / 10000.0f;
    } else if (s.mode == WeatherMode::Blizzard) {
        // The square root lifts light winds: wind 25 at full volume gives 0.5.
        wind = std::sqrt(float(s.wind) / 100.0f) * float(s.wind_volume) / 100.0f;
    }
    if ((rain == 0.0f && wind == 0.0f) || !view) return {};
    const bool covered = detail::sheltered(surfaces, *view, fall_direction(p, s), stage_top(surfaces));
    return {rain, wind, covered ? 0.0f : 1.0f};
}

void Weather::prewarm(uint64_t now, const Point& viewer, const surfaces::Surfaces& surfaces,
                      const settings::weather::Weather& s, uint16_t seconds) {
    log.add("prewarm", now, seconds);
    const uint64_t updates = uint64_t(seconds) * 30;
    for (uint64_t i = 0; i < updates; ++i) advance(i, viewer, surfaces, s);
    // The next tick is expected to be now + 1; without this the loop's own numbering would look
    // like a gap and reset everything.
    last_tick = now;
    storm = {};
}

void Weather::seek(uint16_t seconds, uint64_t now, const Point& viewer, const surfaces::Surfaces& surfaces,
                   const settings::weather::Weather& s) {
    log.add("seek", now);
    reset();
    if (s.mode == WeatherMode::Original) return;
    // advance_levels reads the mode, and the short steps below never go through advance, which
    // would otherwise set it.
    mode = s.mode;
    view = viewer;
    const uint64_t n = uint64_t(std::min<uint16_t>(seconds, 3600)) * 30;
    for (uint64_t i = 0; i < n; ++i) {
        // Only the last 30 updates move particles; earlier ones need just the levels and the
        // storm. For 60 seconds, updates 0 to 1769 take the short way and 1770 to 1799 the full
        // one.
        if (i + 30 < n) {
            advance_levels(s);
            storm.tick(s, viewer);
            // Keeps the numbering unbroken, so the first full advance does not reset the levels
            // built up here.
            last_tick = i;
        } else {
            advance(i, viewer, surfaces, s);
        }
    }
    last_tick = now;
    elapsed = n;
}

void Weather::seek_at_current_view(uint16_t seconds, const surfaces::Surfaces& surfaces,
                                   const settings::weather::Weather& s) {
    seek(seconds, last_tick.value_or(0), view.value_or(Point{}), surfaces, s);
}

morvek_audio::ambience::Levels levels(const WeatherAmbience& ambience) {
    return {ambience.rain, ambience.wind, ambience.exposure};
}

}  // namespace morvek_pc::visuals::weather
