/*
 * Turns sparks into at most two light sources. Sparks from the game's effect slots and from the
 * contact layer each give a position and colour, and add() merges those that lie close together.
 * finish() then sorts the merged lights by brightness, keeps the strongest and limits their
 * colours. sources() feeds both kinds into one list, so they can merge with each other, whereas
 * clusters() uses the contact layer alone.
 */
#include "pc/visuals/contact/sparks.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <variant>

#include "core/effects/effects.h"
#include "core/game/game.h"

namespace morvek_pc::lighting::sparks {

namespace {

namespace fx = morvek_core::effects;
using Colour3 = std::array<float, 3>;

// Compared with the variant's index; it must be the place of fx::blood::Bleed, or the std::get in
// sources() throws.
constexpr size_t kSpark = 2;  // the effect kind of clash sparks
constexpr size_t kLights = 2;
constexpr fx::Colour kBlue = {0, 127, 255};
constexpr fx::Colour kYellow = {255, 255, 0};

// Limits to 0 to 1, with NaN becoming 0.
float unit(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }
float sum(const Colour3& c) { return c[0] + c[1] + c[2]; }

struct Accumulated {
    std::array<float, 3> position{};
    Colour3 colour{};
};

// Joins a contribution to the first light within reach, weighted by
// brightness, or starts a light.
void add(std::vector<Accumulated>& lights, const std::array<float, 3>& position, const Colour3& colour) {
    // Black contributions, and those with a NaN sum, are dropped here, so the weights divided by
    // below are positive.
    const float weight = sum(colour);
    if (!(weight > 0)) return;
    for (Accumulated& light : lights) {
        const float dx = light.position[0] - position[0];
        const float dy = light.position[1] - position[1];
        const float dz = light.position[2] - position[2];
        if (!(dx * dx + dy * dy + dz * dz < kMerge2)) continue;
        // Taken before the loop changes the colour, so all three axes use the same weight. A light
        // of sum 1 at x = 0 joined by a spark of sum 3 at x = 100 moves to x = 75.
        const float old = sum(light.colour);
        for (size_t a = 0; a < 3; ++a) {
            light.position[a] = (light.position[a] * old + position[a] * weight) / (old + weight);
            light.colour[a] += colour[a];
        }
        return;
    }
    lights.push_back({position, colour});
}

void add_contact(std::vector<Accumulated>& lights, const visuals::contact::SparkView& sparks) {
    const float e = sparks.fraction;
    for (const visuals::contact::Particle& p : sparks.particles) {
        if (p.kind != visuals::contact::ParticleKind::Spark) continue;
        // Full brightness for the first half of the spark's life, then a linear fade to zero.
        const float fade = std::clamp((p.life - p.age) / (0.5f * p.life), 0.0f, 1.0f);
        std::array<float, 3> at{};
        Colour3 colour{};
        for (size_t a = 0; a < 3; ++a) {
            // The same blend between the last two updates that the drawn spark uses, so light and
            // spark coincide.
            at[a] = p.previous[a] * (1.0f - e) + p.position[a] * e;
            colour[a] = 0.1f * fade * p.colour[a];
        }
        add(lights, at, colour);
    }
}

std::vector<Source> finish(std::vector<Accumulated> lights) {
    // Brightest first, by the sum before colours are limited. Lights of equal brightness keep the
    // order in which they were started.
    std::stable_sort(lights.begin(), lights.end(), [](const Accumulated& a, const Accumulated& b) {
        return std::strong_order(sum(a.colour), sum(b.colour)) > 0;
    });
    std::vector<Source> out;
    for (size_t i = 0; i < lights.size() && i < kLights; ++i) {
        const Colour3& c = lights[i].colour;
        // Colours are scaled only when a channel exceeds 1, and all by the same factor, so the hue
        // stays: (2, 1, 0.5) becomes (1, 0.5, 0.25).
        const float peak = std::max({1.0f, c[0], c[1], c[2]});
        const float divisor = std::isnan(peak) ? 1.0f : peak;
        out.push_back({"Flying sparks",
                       Light{0, lights[i].position, {c[0] / divisor, c[1] / divisor, c[2] / divisor}, kRadius, false}});
    }
    return out;
}

}  // namespace

std::vector<Source> sources(const morvek_core::game::Game& game, float alpha, uint16_t density,
                            const visuals::contact::SparkView& sparks) {
    // Zero density turns off the contact layer's sparks here as well as the game's.
    if (density == 0) return {};
    // Density counts in hundredths and is capped at 300, so the factor is at most 3. It scales
    // only the game's own sparks.
    const float s0 = float(std::min<uint16_t>(density, 300)) / 100.0f;
    const float a = unit(alpha);
    std::vector<Accumulated> lights;
    const auto& slots = game.effects.slots;
    const auto& guns = game.effects.gun_effects;
    // Slots and gun effects are read with the same index, so the shortest bound applies.
    const size_t n = std::min({slots.size(), guns.size(), fx::Effects::kLive});
    for (size_t i = 0; i < n; ++i) {
        if (!slots[i] || slots[i]->index() != kSpark || guns[i]) continue;
        const auto& spark = std::get<fx::blood::Bleed>(*slots[i]);
        const bool yellow = spark.colour == kYellow;
        // Effects of this kind in any other colour give no light.
        if (!yellow && spark.colour != kBlue) continue;
        // Fades over the last six updates: life 2 at a = 0.5 gives 2.5 / 6, about 0.42, before
        // density.
        const float s = std::clamp((float(spark.life) + 1.0f - a) / 6.0f, 0.0f, 1.0f) * s0;
        const Colour3 tint = yellow ? Colour3{1.0f, 0.48f, 0.1f} : Colour3{0.4f, 0.65f, 1.0f};
        std::array<float, 3> at{};
        Colour3 colour{};
        const std::array<int32_t, 3> p = {spark.position.x, spark.position.y, spark.position.z};
        for (size_t c = 0; c < 3; ++c) {
            // Steps back from the current position by the part of the update still to come:
            // velocity 40 at a = 0.25 puts the light 30 units behind.
            at[c] = float(p[c]) - float(spark.velocity[c]) * (1.0f - a);
            colour[c] = 0.12f * s * tint[c];
        }
        add(lights, at, colour);
    }
    add_contact(lights, sparks);
    return finish(std::move(lights));
}

std::vector<Source> clusters(const visuals::contact::SparkView& sparks) {
    std::vector<Accumulated> lights;
    add_contact(lights, sparks);
    return finish(std::move(lights));
}

}  // namespace morvek_pc::lighting::sparks
