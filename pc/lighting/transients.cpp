/*
 * Walks the game's effect slots, billboards and items in that order and hands those that glow to
 * one Clusters accumulator. The accumulator drops faint emitters and keeps the stronger of two
 * that lie close together. The walking order decides ties, since an emitter of equal strength does
 * not replace an earlier one.
 */
#include "pc/lighting/transients.h"

#include <algorithm>
#include <variant>

#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/items/state.h"

namespace morvek_pc::lighting::transients {

namespace {

// Red must stay 1: a light's red channel then equals its intensity, which Clusters::add relies on
// when it compares strengths.
constexpr std::array<float, 3> kFire = {1.0f, 0.43f, 0.12f};
// The effect kinds that glow, by their number in the table.
constexpr size_t kExplosion = 7;
constexpr size_t kEmbers = 8;
// A burning character is drawn as a glow.
constexpr size_t kBurning = 5;
// The flame weapon's behaviour, by its number, and its burning phase.
constexpr size_t kFlame = 10;
constexpr uint16_t kFlameBurning = 1;

float distance2(const Point& a, const Point& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

Point point(const morvek_core::math::Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

// The height a blast is lit from grows with its size, within 200 to 1000.
float lift(int32_t scale) { return std::clamp(float(scale) * 100.0f / 4096.0f, 200.0f, 1000.0f); }

}  // namespace

void Clusters::add(std::string_view label, const Point& position, float intensity, float radius_factor,
                   float flame_size, bool flame) {
    if (!(intensity > 0.01f)) return;
    Source candidate{std::string(label),
                     Light{flame_size,
                           position,
                           {intensity * kFire[0], intensity * kFire[1], intensity * kFire[2]},
                           radius_factor * range,
                           flame}};
    for (Source& source : sources) {
        if (!(distance2(source.light.position, position) < kClusterReach2)) continue;
        // The whole source is replaced, position and label included, so a cluster's centre moves
        // to its strongest emitter. A weaker one is dropped.
        if (intensity > source.light.color[0]) source = std::move(candidate);
        return;
    }
    sources.push_back(std::move(candidate));
}

namespace dravel {

std::vector<Source> sources(const morvek_core::game::Game& game, float range) {
    namespace fx = morvek_core::effects;
    Clusters clusters{{}, range};
    const auto& slots = game.effects.slots;
    const size_t n = std::min(slots.size(), fx::Effects::kLive);
    for (size_t i = 0; i < n; ++i) {
        const auto& slot = slots[i];
        if (!slot || (slot->index() != kExplosion && slot->index() != kEmbers)) continue;
        const fx::explosion::Explosion& blast = slot->index() == kExplosion
                                                    ? std::get<fx::explosion::Explosion>(*slot)
                                                    : std::get<fx::explosion::Ember>(*slot);
        Point at = point(blast.position);
        // Height runs towards negative y. A scale of 20480 lifts the light by 500; 4096 would give
        // 100 and is raised to 200.
        at[1] -= lift(blast.scale);
        if (slot->index() == kExplosion) {
            // After the first two phases the light follows the remaining life: a life of 5 gives
            // 1.4, a life of 1 gives 0.28.
            const float intensity = blast.phase == 0   ? 3.0f
                                    : blast.phase == 1 ? 2.0f
                                                       : float(blast.life) * 1.4f / 5.0f;
            clusters.add("Explosion", at, intensity, 0.9f, 0, false);
        } else {
            // Past phase 0 a life of 30 gives the full 0.35 and a life of 1 about 0.0117, just
            // above what add accepts; at 0 the light is gone.
            const float intensity = blast.phase == 0 ? 0.35f : float(blast.life) / 30.0f * 0.35f;
            clusters.add("Burning embers", at, intensity, 0.45f, 0, true);
        }
    }
    for (const fx::Billboard& billboard : game.effects.billboards) {
        if (billboard.graphic.index() != kBurning) continue;
        // A scale of 12288 gives v = 1 and a flame size of 500. Both size and intensity stop
        // growing at v = 2.
        const float v = float(billboard.scale[0]) / 12288.0f;
        const float intensity = float(billboard.colour[0]) / 128.0f * std::min(std::max(v, 0.0f), 2.0f);
        const float flame_size = std::min(std::max(500.0f * v, 0.0f), 1000.0f);
        clusters.add("Burning character", point(billboard.position), intensity, 0.5f, flame_size, true);
    }
    const auto& models = game.scene.models;
    for (const morvek_core::items::Item& item : game.items.items) {
        if (item.behavior.value.index() != kFlame || item.source_mode() != kFlameBurning) continue;
        // The light's position comes from the item's model, so an item whose index lies past the
        // list gives none.
        if (item.model >= models.size()) continue;
        const float age = float(item.napalm.count);
        // Fades evenly over 22 counts: 0.9 at 11, and 0 from 22 on, which add ignores.
        const float intensity = std::max(1.0f - age / 22.0f, 0.0f) * 1.8f;
        clusters.add(kFlameWeapon, point(models[item.model].world.translation), intensity, 0.6f, 0, true);
    }
    // The list is a member of a local, which a plain return would copy.
    return std::move(clusters.sources);
}

}  // namespace dravel

}  // namespace morvek_pc::lighting::transients
