// Storm flashes, bolts and thunder cues.
#include "pc/visuals/weather/storm.h"

#include <algorithm>
#include <cmath>

#include "pc/settings/weather.h"
#include "pc/visuals/vec3.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_pc::visuals::weather::storm {

namespace {

using settings::weather::WeatherMode;

bool storm_mode(WeatherMode mode) { return mode == WeatherMode::Rainstorm || mode == WeatherMode::Snowstorm; }

// Steps a 32-bit generator whose overflow wraps, then scales the top 24 bits by 2^-24, giving a
// value from 0 to just under 1 that a float holds exactly. Strikes depend on the order of these
// draws, so adding or moving one changes every later bolt.
float storm_draw(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) * 5.96046448e-08f;
}

constexpr float kTurn = 6.28318548f;

}  // namespace

void Storm::tick(const settings::weather::Weather& s, const Point& view) {
    // A cue lasts for a single tick, so it has to be picked up before the next one.
    cue.reset();
    if (!storm_mode(s.mode)) {
        *this = {};
        return;
    }
    if (flash) {
        *flash = uint16_t(*flash + 1);
        if (*flash == thunder_at)
            cue = morvek_audio::thunder::ThunderCue{seed, float(s.thunder) * strength / 100.0f, pan, s.thunder_style};
    }
    if (countdown && *countdown != 0) {
        --*countdown;
        return;
    }
    const float u1 = storm_draw(seed);
    const bool first = !countdown;
    // An interval setting of 10 gives 240 to 360 updates. The clamp keeps the conversion to
    // uint16_t in range.
    countdown = uint16_t(std::clamp((0.8f + 0.4f * u1) * float(s.lightning_interval) * 30.0f, 0.0f, 65535.0f));
    // The first tick of a storm just sets the countdown, without striking.
    if (first) return;
    const float u2 = storm_draw(seed);
    const float u3 = storm_draw(seed);
    const float u4 = storm_draw(seed);
    const float u5 = storm_draw(seed);
    const float u6 = storm_draw(seed);
    const float u7 = storm_draw(seed);
    strength = 0.6f + 0.4f * u2;
    thunder_at = uint16_t(45.0f + 90.0f * u3);
    pan = -0.4f + 0.8f * u4;
    const float bearing = kTurn * u5;
    const float range = 80000.0f + 30000.0f * u6;
    const float height = 40000.0f + 20000.0f * u7;
    flash = 0;
    segments.clear();
    const float x0 = view[0] + std::cos(bearing) * range;
    const float z0 = view[2] + std::sin(bearing) * range;
    const float ground = view[1] + 2000.0f;
    // The bolt starts straight above its foot, 80000 to 110000 units from the view, and comes down
    // in 16 equal drops. Joints stray up to 2250 units on each axis from the vertical line, not
    // from the previous joint, so the trunk does not wander off.
    Point from{x0, ground - height, z0};
    for (int k = 1; k <= 16; ++k) {
        const float ux = storm_draw(seed);
        const float uz = storm_draw(seed);
        const Point to{x0 + (ux - 0.5f) * 4500.0f, ground - (1.0f - float(k) * 0.0625f) * height,
                       z0 + (uz - 0.5f) * 4500.0f};
        segments.emplace_back(from, to);
        from = to;
    }
    // Three branches of four segments leave the lower ends of these trunk segments. They are added
    // after the trunk, so indices 0 to 15 remain the trunk, which `append` relies on for its
    // widths.
    for (const size_t joint : {3, 7, 10}) {
        const float ua = storm_draw(seed);
        const float turn = kTurn * ua;
        const float c = std::cos(turn);
        const float sn = std::sin(turn);
        Point q = segments[joint].second;
        for (int j = 0; j < 4; ++j) {
            const float jx = storm_draw(seed);
            const float jy = storm_draw(seed);
            const float jz = storm_draw(seed);
            const Point next = vec3::add(q, {c * 2400.0f + (jx - 0.5f) * 1700.0f, 1320.0f + (jy - 0.5f) * 1200.0f,
                                             sn * 2400.0f + (jz - 0.5f) * 1700.0f});
            segments.emplace_back(q, next);
            q = next;
        }
    }
}

float flash(const Storm& storm, const settings::weather::Weather& s, float blend) {
    if (!storm_mode(s.mode) || !storm.flash) return 0.0f;
    // Rises smoothly over 3 updates, then fades with a square over 15. At x = 10.5 the fade is 0.5
    // squared, so strength 0.8 and lightning 100 give 0.2.
    const float x = std::clamp(blend, 0.0f, 1.0f) + float(*storm.flash);
    float a = 1.0f - std::max(x - 3.0f, 0.0f) / 15.0f;
    if (!(a > 0.0f)) a = 0.0f;
    const float rise = std::min(x / 3.0f, 1.0f);
    return float(s.lightning) * ((3.0f - 2.0f * rise) * rise * rise * a * a * storm.strength) / 100.0f;
}

void Storm::append(std::vector<render_mesh::Vertex>& vertices, const Point& fwd, const settings::weather::Weather& s,
                   float blend) const {
    if (!s.storm_bolts || !storm_mode(s.mode)) return;
    const float t = std::clamp(blend, 0.0f, 1.0f);
    const float x = flash ? float(*flash) + t : 65535.0f + t;
    // Full for 6 updates, a short dip to a tenth, then a weaker afterglow, which reads as a
    // flicker.
    const float flicker = x < 6.0f ? 1.0f : x < 8.0f ? 0.1f : 0.55f;
    // The qualifier is needed because the member `flash` hides the function of that name here.
    const float intensity = storm::flash(*this, s, blend) * flicker;
    if (intensity < 0.001f || segments.empty()) return;
    const float glow = std::min(1.2f * intensity, 1.0f);
    float core = std::min(3.0f * intensity, 1.0f);
    if (std::isnan(core)) core = 1.0f;
    // Patches the vertices from `from` to the end, so it must run right after its quad. A
    // lengthwise uv of 0 leaves variation across the width alone, and dropping FOG keeps fog off
    // the distant bolt.
    const auto mark = [&](size_t from) {
        for (size_t v = from; v < vertices.size(); ++v) {
            vertices[v].uv[1] = 0.0f;
            vertices[v].flags = (vertices[v].flags & ~render_mesh::FOG) | render_mesh::UNLIT;
        }
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& [a, b] = segments[i];
        const Point centre = vec3::scale(vec3::add(a, b), 0.5f);
        const Point d = vec3::sub(b, a);
        const Point w = vec3::normalised_or_zero(vec3::cross(d, fwd));
        const float width = i < 16 ? 90.0f : 40.0f;
        // Slightly over half the segment, so neighbouring quads overlap and leave no gaps at the
        // joints.
        const Point along = vec3::scale(d, 0.53f);
        size_t from = vertices.size();
        // The wide, dim glow goes in first and the narrow core, a fifth as wide, is drawn over it.
        quad(vertices, centre, vec3::scale(vec3::scale(w, width), 5.0f), along, {0.22f, 0.36f, 0.65f}, glow);
        mark(from);
        from = vertices.size();
        quad(vertices, centre, vec3::scale(w, width), along, {1.4f, 1.5f, 1.65f}, core);
        mark(from);
    }
}

}  // namespace morvek_pc::visuals::weather::storm
