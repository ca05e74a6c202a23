#include "pc/renderer/frame_camera.h"

#include <cmath>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

namespace morvek_pc::renderer {

namespace {

using settings::weather::WeatherMode;

float percent(uint16_t value) { return static_cast<float>(value) / 100.0f; }

float flag(bool on) { return on ? 1.0f : 0.0f; }

// The post-processing fog tints by number; any other number is black.
glm::vec3 fog_tint(uint16_t tint) {
    switch (tint) {
        case 1: return {0.003f, 0.006f, 0.012f};
        case 2: return {0.015f, 0.009f, 0.006f};
        case 3: return {0.02f, 0.025f, 0.03f};
        default: return {0.0f, 0.0f, 0.0f};
    }
}

bool finite(const glm::dvec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The view rays in double precision, narrowed; none when the matrix has no
// finite eye point or a result does not fit a float.
std::optional<std::array<glm::vec4, 4>> view_rays(const glm::mat4& matrix) {
    const glm::dmat4 inverse = glm::inverse(glm::dmat4(matrix));
    const glm::dvec4 q = inverse * glm::dvec4(0.0, 0.0, 1.0, 0.0);
    if (!finite(q) || std::abs(q.w) < 1e-12) return std::nullopt;
    const glm::dvec3 origin = glm::dvec3(q) / q.w;

    // Any depth plane between the clip planes serves: every point on it has
    // the same view depth, the clip w of its back-projection.
    constexpr double kPlane = 0.5;
    const glm::dvec4 centre_h = inverse * glm::dvec4(0.0, 0.0, kPlane, 1.0);
    const glm::dvec4 right_h = inverse * glm::dvec4(1.0, 0.0, kPlane, 1.0);
    const glm::dvec4 up_h = inverse * glm::dvec4(0.0, 1.0, kPlane, 1.0);
    const glm::dvec3 centre = glm::dvec3(centre_h) / centre_h.w;
    const glm::dvec3 right = glm::dvec3(right_h) / right_h.w;
    const glm::dvec3 up = glm::dvec3(up_h) / up_h.w;
    const double depth = 1.0 / centre_h.w;

    const std::array<glm::vec3, 4> narrowed{glm::vec3((centre - origin) / depth), glm::vec3((right - centre) / depth),
                                            glm::vec3((up - centre) / depth), glm::vec3(origin)};
    std::array<glm::vec4, 4> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(narrowed[i][c])) return std::nullopt;
        rows[i] = glm::vec4(narrowed[i], 0.0f);
    }
    return rows;
}

}  // namespace

bool rain_haze(const settings::Graphics& graphics, bool gl) {
    const auto& weather = graphics.weather;
    const bool raining = weather.mode == WeatherMode::Rain || weather.mode == WeatherMode::Rainstorm;
    return !gl && raining && weather.amount != 0 && weather.haze != 0;
}

Camera Camera::make(const glm::mat4& view_projection, const CameraSources& sources) {
    const settings::Graphics& g = sources.graphics;
    const float width = static_cast<float>(sources.size.width);
    const float height = static_cast<float>(sources.size.height);
    // The day-light sample counts only while the sky cycle is enabled.
    const visuals::sky::Daylight* daylight = g.sky.enabled ? sources.daylight : nullptr;

    Camera c;
    c.matrix = view_projection;
    c.viewport = {width / height, static_cast<float>(g.anisotropy), flag(sources.post),
                  static_cast<float>(g.magnification)};

    // The retail curve clamp(x / depth + y, 0, 1), and the linear fog of a
    // stage's own range; a range of at most one unit counts as one.
    if (g.fog) {
        c.fog.x = static_cast<float>(g.fog_distance) * -38085.94f / 100.0f;
        c.fog.y = 2.947309f;
        if (sources.fog_range) {
            const auto [start, end] = *sources.fog_range;
            const float range = end - start;
            c.fog.z = start;
            c.fog.w = range > 1.0f ? 1.0f / range : 1.0f;
        }
    }

    c.options = {sources.post ? 1.0f : percent(g.exposure), flag(g.textures), flag(g.shading),
                 g.mipmaps ? 2.0f : (g.bilinear ? 1.0f : 0.0f)};

    // From the day-light sample: the fog colour is its sky colour, the
    // daylight factor its day factor, and the scenery flattening (mixing
    // textured scenery toward white) the share of baked night shading it
    // fades.
    glm::vec3 fog_color(0.0f);
    if (daylight)
        fog_color = {daylight->sky[0], daylight->sky[1], daylight->sky[2]};
    else if (g.post.enabled)
        fog_color = fog_tint(g.post.fog_tint);
    c.fog_color = glm::vec4(fog_color, sources.post ? percent(g.post.haze) : 0.0f);

    c.detail = {static_cast<float>(g.surface_detail), percent(g.surface_strength), daylight ? daylight->relight : 0.0f,
                daylight ? daylight->day : 0.0f};

    // The eye is the point the matrix sends to infinity; an orthographic
    // matrix has none, so the back-projected clip origin stands in.
    const glm::mat4 inverse = glm::inverse(view_projection);
    glm::vec4 eye = inverse * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    if (!(std::abs(eye.w) > 0.000001f)) eye = inverse * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    c.eye = glm::vec4(glm::vec3(eye) / eye.w, sources.clock);

    c.water = {percent(g.water.ripples), percent(g.water.reflections), percent(g.water.flow), percent(g.water.foam)};

    const bool haze = rain_haze(g, sources.gl);
    if (haze || sources.wet_lighting)
        if (const auto rays = view_rays(view_projection)) c.rays = *rays;

    c.motion = {percent(g.motion.wind), percent(g.weapon_reflections), flag(haze && c.rays_valid()),
                flag(g.water.reflective)};
    return c;
}

bool Camera::rays_valid() const {
    for (const auto& row : rays)
        if (row != glm::vec4(0.0f)) return true;
    return false;
}

std::vector<float> Camera::values() const {
    std::vector<float> out;
    out.reserve(16);
    const float* m = glm::value_ptr(matrix);
    out.insert(out.end(), m, m + 16);
    for (const auto& v : {viewport, fog, options, fog_color, detail, eye, water, motion})
        out.insert(out.end(), {v.x, v.y, v.z, v.w});
    for (const auto& v : rays) out.insert(out.end(), {v.x, v.y, v.z, v.w});
    return out;
}

}  // namespace morvek_pc::renderer
