/*
 * Gathers the stage's light sources and turns recorded gunshots into flash lights and impact
 * geometry. A Lighting starts with the fires found in the level, and the update calls then refresh
 * its emitters and fires. Both count and named_sources read that state under the current settings,
 * with transients taking slots ahead of the selected sources. When both updates are used,
 * update_emitters must run before update_dravel, because the first clears the emitter list and the
 * second appends to it. The gunfire functions keep no state and work from the shot history, a tick
 * and a blend between ticks.
 */
#include "pc/morvek2/native/render/lighting.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <iterator>
#include <string_view>
#include <utility>
#include <variant>

#include <glm/matrix.hpp>

#include "assets/morvek2/level.h"
#include "core/game/game.h"
#include "core/misc/misc.h"
#include "pc/lighting/dravel.h"
#include "pc/lighting/select.h"
#include "pc/lighting/transients.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/render/lamps.h"
#include "pc/render_effects/combat/gun.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::lighting {

namespace {

namespace fx = morvek_core::morvek2::effects;
namespace objects = morvek_assets::morvek2::level::objects;

// The statics that burn: hidden ones carrying these codes.
constexpr std::array<uint16_t, 4> kFireCodes = {0, 1, 2, 6};

// A static whose source holds something other than a code is passed over, as is a code outside the
// list. The lift changes y alone, so the light stays over the static's x and z.
std::vector<Point> scenery_fires(const morvek_assets::morvek2::level::Level& level) {
    std::vector<Point> out;
    for (const objects::Static& s : level.objects.statics) {
        const auto* code = std::get_if<objects::Code>(&s.source);
        if (!code || std::find(kFireCodes.begin(), kFireCodes.end(), code->value) == kFireCodes.end()) continue;
        out.push_back({float(s.position[0]), float(s.position[1]) - kFireLift, float(s.position[2])});
    }
    return out;
}

// A light count of zero turns the lighting off just as the switch does.
bool offered(const settings::Lighting& s) { return s.enabled && s.count != 0; }

// The setting is in thousands of world units: a radius of 5 gives a range of 5000.
float base_range(const settings::Lighting& s) { return float(s.radius) * 1000.0f; }

// An emitter kind's light: label, range factor, intensity factor and flame.
struct EmitterKind {
    std::string_view label;
    float range = 0;
    float scale = 1;
    bool flame = false;
};

// Any kind other than 0 and 1 falls to the embers, whose intensity factor is far lower.
EmitterKind emitter_kind(uint8_t kind) {
    switch (kind) {
        case 0: return {"Burning character", 0.5f, 1.0f, true};
        case 1: return {"Explosion", 0.9f, 1.0f, false};
        default: return {"Burning embers", 0.45f, 0.12f, true};
    }
}

}  // namespace

EmitterValues emitter_values(const fx::Emitter& emitter) {
    // The emission is cut to its low eight bits before it is used as the kind.
    return {emitter.position, emitter.size[0], emitter.remaining, emitter.colour[0], uint8_t(emitter.emission)};
}

Lighting Lighting::create(const morvek_assets::morvek2::level::Level& level) {
    Lighting out;
    out.fires = scenery_fires(level);
    return out;
}

void Lighting::update_emitters(std::span<const fx::Emitter> records, const settings::Lighting& settings) {
    // Cleared before the settings are tested, so switching fires off leaves no old emitters
    // behind.
    emitters.clear();
    if (!offered(settings) || !settings.fires) return;
    ::morvek_pc::lighting::transients::Clusters clusters{{}, base_range(settings)};
    for (const fx::Emitter& record : records) {
        const EmitterValues v = emitter_values(record);
        // The three factors multiply into the intensity. A burning character with strength 512,
        // duration 3 and brightness 128 gives f = 0.5, e = 0.5 and b = 1, hence 0.25. Duration
        // dims a light only below 6, and strength stops counting at 3072.
        const float f = std::clamp(float(v.strength) / 1024.0f, 0.0f, 3.0f);
        const float e = std::clamp(float(v.duration) / 6.0f, 0.0f, 1.0f);
        const float b = float(v.brightness) / 128.0f;
        const EmitterKind kind = emitter_kind(v.kind);
        // Nonzero for kind 0 alone: strength 1024 gives 500, and the cap of 1000 is reached at
        // 2048.
        const float heat = v.kind == 0 ? std::min(f * 500.0f, 1000.0f) : 0.0f;
        clusters.add(kind.label, {float(v.position.x), float(v.position.y), float(v.position.z)},
                     b * e * f * kind.scale, kind.range, heat, kind.flame);
    }
    emitters = std::move(clusters.sources);
}

void Lighting::update_dravel(const native::dravel::Scene& scene, const settings::Lighting& settings) {
    const morvek_core::game::Game& game = scene.director.game;
    const float range = base_range(settings);
    // The fires found by create are replaced here, whatever the settings say. Just the positions
    // are kept, since named_sources builds the lights again with the range then in force.
    fires.clear();
    // The shared filter already lifts the fire above its prop.
    for (const morvek_core::misc::Object& object : game.misc.objects)
        if (const auto fire = ::morvek_pc::lighting::dravel::fire_sources(object, range))
            fires.push_back(fire->light.position);
    if (!offered(settings) || !settings.fires) return;
    auto extra = ::morvek_pc::lighting::transients::dravel::sources(game, range);
    std::move(extra.begin(), extra.end(), std::back_inserter(emitters));
}

namespace {

// The movable light and the transients count regardless of the lamp and fire switches.
bool any_source(const Lighting& l, const settings::Lighting& s) {
    return l.movable || !l.transients.empty() || (s.lamps && !l.lamps.empty()) ||
           (s.fires && (!l.fires.empty() || !l.emitters.empty()));
}

}  // namespace

size_t Lighting::count(const settings::Lighting& settings) const {
    if (!offered(settings) || !any_source(*this, settings)) return 0;
    size_t n = 0;
    // The emitters are capped on their own before the sum, while the fires are limited just by the
    // overall maximum at the end.
    if (settings.fires) n += std::min(emitters.size(), ::morvek_pc::lighting::kTransients) + fires.size();
    if (movable) n += 1;
    if (settings.lamps) n += lamps.size();
    n += transients.size();
    return std::min(n, ::morvek_pc::lighting::kMaxSources);
}

std::vector<Source> Lighting::named_sources(const settings::Lighting& settings, Point& reference) const {
    if (!offered(settings) || !any_source(*this, settings)) return {};
    const float range = base_range(settings);
    ::morvek_pc::lighting::Candidates candidates{lamps, {}, emitters};
    candidates.fires.reserve(fires.size());
    for (const Point& at : fires) candidates.fires.push_back(fire(at, range));
    // Without a focus the caller's reference is used as it came in; with one, the caller gets the
    // focus back through the same argument. The early return above leaves it untouched.
    if (focus) reference = *focus;
    std::vector<Source> selected = ::morvek_pc::lighting::select(settings, reference, movable, std::move(candidates));
    std::vector<Source> out;
    // Transients fill the list first and the selected sources get the room that remains, so a full
    // set of transients leaves none for lamps or fires.
    const size_t kept = std::min(transients.size(), ::morvek_pc::lighting::kMaxSources);
    out.reserve(std::min(kept + selected.size(), ::morvek_pc::lighting::kMaxSources));
    out.insert(out.end(), transients.begin(), transients.begin() + ptrdiff_t(kept));
    const size_t room = ::morvek_pc::lighting::kMaxSources - out.size();
    const size_t n = std::min(selected.size(), room);
    std::move(selected.begin(), selected.begin() + ptrdiff_t(n), std::back_inserter(out));
    return out;
}

std::vector<Light> Lighting::sources(const settings::Lighting& settings, Point& reference) const {
    std::vector<Light> out;
    for (Source& source : named_sources(settings, reference)) out.push_back(source.light);
    return out;
}

Source fire(const Point& position, float range) { return {"Fire", Light{0, position, kFireColour, range, true}}; }

std::optional<Source> nearest(const morvek_assets::morvek2::level::Level& level, const morvek_core::math::Math& math,
                              const Point& point) {
    std::vector<Source> candidates;
    // The built-in rules only read the level, whose statics the loader
    // checked: a message leaves the lamps out.
    if (auto lamps = lamps::defaults(level, math); lamps.ok()) candidates = std::move(*lamps);
    for (const Point& at : scenery_fires(level)) candidates.push_back(fire(at, kNearestRange));
    std::optional<Source> best;
    float best_distance = 0;
    for (Source& candidate : candidates) {
        const auto& p = candidate.light.position;
        const float dx = p[0] - point[0];
        const float dy = p[1] - point[1];
        const float dz = p[2] - point[2];
        const float d = dx * dx + dy * dy + dz * dz;
        // Squared distances order the same as true ones, so no root is needed. The total order
        // gives a definite answer even for a NaN. On a tie the earlier candidate stays, which puts
        // lamps ahead of fires.
        if (!best || std::strong_order(d, best_distance) < 0) {
            best_distance = d;
            best = std::move(candidate);
        }
    }
    return best;
}

}  // namespace morvek_pc::morvek2::native::render::lighting

namespace morvek_pc::morvek2::native::render::gunfire {

namespace {

using render_effects::Vec3;
using render_effects::combat::operator*;
using render_effects::combat::operator-;

Vec3 gun_point(const morvek_core::math::Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

Vec3 unproject(const glm::mat4& inverse, const glm::vec4& clip) {
    // The division by w undoes the perspective; without it the result would not be a world
    // position.
    const glm::vec4 p = inverse * clip;
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

Vec3 unit_or_zero(const Vec3& v) {
    const float n = render_effects::combat::length(v);
    // Written as a negated test so that a NaN length is caught along with zero. A shot whose two
    // ends coincide thus gets a zero direction instead of NaNs.
    if (!(n > 0) || !std::isfinite(n)) return {0, 0, 0};
    return (1.0f / n) * v;
}

}  // namespace

std::vector<::morvek_pc::lighting::Source> lights(const contact::History& history, uint64_t tick, float blend) {
    std::vector<::morvek_pc::lighting::Source> out;
    const float x = std::clamp(blend, 0.0f, 1.0f);
    for (const auto& [shot_tick, shot] : history.gunshots) {
        if (out.size() >= kFlashes) break;
        // The test for a later shot must precede the subtraction, which is unsigned and would wrap
        // to a huge age. Shots with a nonzero flag give no flash here, though their impacts are
        // still drawn.
        if (shot.flag != 0 || tick < shot_tick || tick - shot_tick >= kFlashTicks) continue;
        // The flash fades with the square of the time left out of three ticks. At age 1 and blend
        // 0.5, linear is 1 - 1.5 / 3 = 0.5 and fade is 0.25, giving the colour 0.5, 0.225, 0.0625.
        const float linear = std::max(0.0f, 1.0f - (x + float(tick - shot_tick)) / 3.0f);
        const float fade = linear * linear;
        if (!(fade > 0)) continue;
        out.push_back({"Gun muzzle",
                       ::morvek_pc::lighting::Light{0, gun_point(shot.from), {2 * fade, 0.9f * fade, 0.25f * fade},
                                                    4000.0f, false}});
    }
    return out;
}

render_effects::Geometry geometry(const contact::History& history, uint64_t tick, const glm::mat4& view_projection,
                                  float blend) {
    using namespace render_effects::combat;
    const glm::mat4 inverse = glm::inverse(view_projection);
    // The eye is the centre of the near plane, and forward runs from there to the centre of the
    // far end of the depth range.
    const Vec3 eye = unproject(inverse, {0, 0, 0, 1});
    const Vec3 forward = unit_or_zero(unproject(inverse, {0, 0, 1, 1}) - eye);
    // The screen's x axis on the near plane, made square to the forward one.
    const Vec3 across = unproject(inverse, {1, 0, 0, 1}) - eye;
    const Vec3 right = unit_or_zero(across - dot(across, forward) * forward);
    const Vec3 up = cross(forward, right);
    std::vector<render_effects::Surface> surfaces;
    // With this offset, a point's dot product with forward plus the offset is zero at the eye and
    // grows ahead of it.
    Painter painter{surfaces, Camera{{right, up, forward}, -dot(forward, eye)}};
    const float x = std::clamp(blend, 0.0f, 1.0f);
    for (const auto& [shot_tick, shot] : history.gunshots) {
        // A shot aged exactly kImpactTicks is still drawn, whereas a flash ends on reaching
        // kFlashTicks.
        if (tick < shot_tick || tick - shot_tick > kImpactTicks) continue;
        const Vec3 origin = gun_point(shot.from);
        // Shots fired from behind or level with the eye are dropped, as is a NaN depth.
        if (!(painter.camera.depth(origin) > 0)) continue;
        const Vec3 direction = unit_or_zero(gun_point(shot.to) - origin);
        gun::gun_impact(painter.camera.rows, origin, direction, shot.flag, float(tick - shot_tick) + x, painter);
    }
    return render_effects::surface_geometry_into(std::move(surfaces), {});
}

}  // namespace morvek_pc::morvek2::native::render::gunfire
