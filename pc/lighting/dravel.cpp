/*
 * Gathers the point lights that the game's state gives rise to in a frame. The sources function
 * takes the lamps it is handed, adds props and transients when fires are on, and leaves ordering
 * by distance and capping to select. In contrast, lightning and gunfire read the effects directly
 * and return short lists in slot or bolt order, with no distance sorting. The functions here hold
 * no state between calls, so a muzzle's fade comes entirely from its shot's counter and the frame
 * fraction.
 */
#include "pc/lighting/dravel.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/misc/misc.h"
#include "pc/lighting/transients.h"
#include "pc/camera/matrices.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::lighting::dravel {

namespace {

namespace fx = morvek_core::effects;
using morvek_core::math::Vector3;

// Burning props by their placement kind.
constexpr size_t kPlainProp = 0;
constexpr size_t kBurningProp = 7;
// Compared with the effect variant's index before gunfire takes the Impact out of it, so it must
// stay the index of that alternative; std::get throws on a mismatch.
constexpr size_t kGunfire = 5;  // the effect kind of shots and impacts
constexpr size_t kMuzzles = 2;
constexpr size_t kBolts = 2;
constexpr float kBoltMerge2 = 6'250'000.0f;  // 2500 units

Point point(const Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Left squared to spare the root, so limits compared with it must be squared too.
float distance2(const Point& a, const Point& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// 0 to 1, not-a-number as 0.
float unit(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }

Point eye(const morvek_core::math::Matrix& view) {
    // The view matrix takes world space to eye space, so the translation column of its inverse is
    // the eye's world position.
    const glm::mat4 inverse = glm::inverse(renderer::view_matrix(view));
    return {inverse[3][0], inverse[3][1], inverse[3][2]};
}

// Where an impact stands: its offset in its scene model's frame as the
// last update left it, or the world point without a model; none for a
// model outside the scene.
std::optional<Point> placed(const fx::impact::Impact& impact, const morvek_core::scene::Scene& scene) {
    if (!impact.node) return point(impact.offset);
    // An index past the models yields no point instead of reading beyond the end.
    if (*impact.node >= scene.models.size()) return std::nullopt;
    // Cut to 16 bits as the game places it.
    const Vector3<int16_t> local = impact.offset.map([](int32_t c) { return morvek_assets::wrap::to_i16(c); });
    return point(scene.models[*impact.node].world.transform(local));
}

}  // namespace

std::optional<Source> fire_sources(const morvek_core::misc::Object& object, float range) {
    const size_t kind = object.kind.index();
    if (object.dormant || (kind != kPlainProp && kind != kBurningProp)) return std::nullopt;
    Point at = point(object.position);
    // Negative Y is up, so this lifts the light 400 units above the prop's position.
    at[1] -= 400.0f;
    return Source{"Fire", Light{0, at, {1.0f, 0.57f, 0.25f}, range, true}};
}

Point reference(const morvek_core::game::Game& game) {
    if (!game.cinematic.active)
        if (const auto* player = game.roster.get(game.player)) return point(player->position);
    return eye(game.view);
}

std::vector<Source> sources(const morvek_core::game::Game& game, const settings::Lighting& settings,
                            std::optional<Point> focus, std::optional<Point> movable, std::vector<Source> lamps) {
    if (!settings.enabled || settings.count == 0) return {};
    const Point from = focus ? *focus : reference(game);
    Candidates candidates{std::move(lamps), {}, {}};
    if (settings.fires) {
        const float range = float(settings.radius) * 1000.0f;
        for (const morvek_core::misc::Object& object : game.misc.objects)
            if (auto fire = fire_sources(object, range)) candidates.fires.push_back(std::move(*fire));
        candidates.transients = transients::dravel::sources(game, range);
    }
    return select(settings, from, movable, std::move(candidates));
}

std::vector<Source> lightning(const morvek_core::game::Game& game) {
    std::vector<Source> out;
    for (const fx::lightning::Bolt& bolt : game.effects.bolts) {
        for (const Vector3<int32_t>& end : {bolt.to, bolt.from}) {
            const Point at = point(end);
            // Ends close to a light already placed share it: 2000 units apart gives 4,000,000,
            // within the limit, so a bolt that short makes one light.
            const bool near = std::any_of(out.begin(), out.end(), [&](const Source& s) {
                return distance2(s.light.position, at) <= kBoltMerge2;
            });
            if (!near) out.push_back({"Lightning", Light{0, at, {0.45f, 0.9f, 2.0f}, 5000.0f, false}});
            // The cap counts lights, not bolts: one long bolt can take both places, and later
            // bolts are then not looked at.
            if (out.size() == kBolts) return out;
        }
    }
    return out;
}

std::vector<Source> gunfire(const morvek_core::game::Game& game, float alpha) {
    std::vector<Source> out;
    const auto& slots = game.effects.slots;
    const auto& guns = game.effects.gun_effects;
    const float a = unit(alpha);
    // Both arrays are read at the same index, so the shorter one bounds the loop.
    const size_t n = std::min({slots.size(), guns.size(), fx::Effects::kLive});
    for (size_t i = 0; i < n && out.size() < kMuzzles; ++i) {
        if (!slots[i] || slots[i]->index() != kGunfire || !guns[i] || guns[i]->part != fx::GunPart::Muzzle) continue;
        const auto& shot = std::get<fx::impact::Impact>(*slots[i]);
        const float age = float(std::max(int(shot.counter) - 1, 0));
        // Counter 2 at alpha 0.5 gives age 1, linear 1 - 1.5 / 3 = 0.5 and fade 0.25, a quarter of
        // the full colour. Counters 0 and 1 both count as age 0.
        const float linear = std::max(1.0f - (a + age) / 3.0f, 0.0f);
        const float fade = linear * linear;
        // A spent shot is passed over before it can use up one of the places.
        if (!(fade > 0)) continue;
        const std::optional<Point> at = placed(shot, game.scene);
        if (!at) continue;
        out.push_back({"Gun muzzle", Light{0, *at, {2.0f * fade, 0.9f * fade, 0.25f * fade}, 4000.0f, false}});
    }
    return out;
}

}  // namespace morvek_pc::lighting::dravel
