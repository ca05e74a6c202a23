// The main game's effect table answered by the contact layer: each new
// splash, clash spark, metal strike and arriving hook once.
#include "pc/visuals/contact/dravel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "core/game/game.h"
#include "pc/render_effects/combat/gun.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::contact {

namespace {

namespace fx = morvek_core::effects;
using vec3::distance2;

// Splashes and flashes farther than this from the camera are not made
// (squared distance).
constexpr float kEffectReach2 = 1.225e9f;
// The colour of the sparks an attack throws.
constexpr fx::Colour kClash = {0xFF, 0x7F, 0x00};
constexpr Point kHookSpark = {1.0f, 0.64f, 0.2f};
constexpr int64_t kStanding = 160;

}  // namespace

namespace steps::dravel {

// An index whose actor is gone is passed over, so the list can be shorter than the live roster.
// Each entry therefore carries its roster index, which a position in the list could not replace as
// the tracker's key.
std::vector<Actor> actors(const morvek_core::game::Game& game) {
    std::vector<Actor> out;
    out.reserve(game.roster.live.size());
    for (const size_t index : game.roster.live) {
        const morvek_core::actor::Actor* actor = game.roster.get(index);
        if (actor == nullptr) continue;
        // The height is widened before its sign is dropped, so even the lowest 32-bit value has a
        // magnitude. The test is strict: 160 still counts as on the ground, 161 and -161 as off
        // it.
        out.push_back({index, point(actor->position), std::llabs(int64_t(actor->map.height)) > kStanding,
                       actor->health > 0});
    }
    return out;
}

}  // namespace steps::dravel

void Contact::tick(const morvek_core::game::Game& game, const surfaces::Surfaces& surfaces,
                   const settings::Graphics& graphics, const weather::WeatherSample& sample, const Point& eye) {
    // Must come before the slot maps are read: after a jump in the counter it clears the state,
    // and old slots would otherwise be compared with a different moment of the game.
    if (!begin_tick(game.tick, surfaces, graphics, eye)) return;
    const settings::effects::Effects& e = graphics.effects;
    // What this pass sees is gathered apart from the members, which keep the last update's view
    // for comparison until the loop is done.
    std::map<size_t, Point> splashes;
    std::map<size_t, uint8_t> hooks;
    std::map<size_t, uint8_t> clashes;
    const auto& slots = game.effects.slots;
    const size_t n = std::min(slots.size(), fx::Effects::kLive);
    for (size_t slot = 0; slot < n; ++slot) {
        if (!slots[slot]) continue;
        const fx::Effect& effect = *slots[slot];
        if (const auto* splash = std::get_if<fx::splash::Splash>(&effect)) {
            if (!e.splashes) continue;
            const Point at = point(splash->position);
            // Noted before the reach test, so a splash that began too far away is not made late
            // when the camera comes near. One at another position in the same slot counts as new.
            splashes[slot] = at;
            if (const auto seen = splash_slots.find(slot); seen != splash_slots.end() && seen->second == at) continue;
            // The reach is 35000 units, compared squared. A width of 8192 gives scale 1; 2048
            // would give 0.25 and is raised to 0.5, 32768 would give 4 and is cut to 3.
            if (distance2(at, eye) < kEffectReach2)
                this->splash(at, std::clamp(float(splash->width) / 8192.0f, 0.5f, 3.0f));
        } else if (const auto* bleed = std::get_if<fx::blood::Bleed>(&effect)) {
            if (!e.sparks || bleed->colour != kClash) continue;
            clashes[slot] = bleed->life;
            const Point at = point(bleed->position);
            if (e.spark_density == 0 || !(distance2(at, eye) < kEffectReach2)) continue;
            // A life lower than last time means the same spark running down: 5 then 4 is skipped.
            // An equal or higher one, 5 then 8, means the slot holds a new spark.
            if (const auto seen = clash_slots.find(slot); seen != clash_slots.end() && seen->second > bleed->life)
                continue;
            flash(at);
        } else if (const auto* impact = std::get_if<fx::impact::Impact>(&effect)) {
            if (!e.sparks || e.spark_density == 0) continue;
            // Impacts have no slot map; the counter's value picks the one update that answers
            // them.
            if (impact->image != 1 || impact->counter != 1 || impact->duration != 9) continue;
            const auto at = render_effects::combat::gun::impact_point(*impact, game.scene);
            if (at && distance2(*at, eye) < kEffectReach2) flash(*at);
        } else if (const auto* rope = std::get_if<fx::wire::FlyWire>(&effect)) {
            if (!e.sparks) continue;
            // Noted in flight too, so the change to 1 shows as an arrival; a rope first seen
            // already landed also counts as one.
            hooks[slot] = rope->landed;
            if (rope->landed != 1) continue;
            if (const auto seen = grapple_slots.find(slot); seen != grapple_slots.end() && seen->second == 1) continue;
            const Point from = point(rope->from);
            const Point to = point(rope->to);
            Point at = to;
            Point direction{0, -1, 0};
            if (const auto hit = surfaces.cast_excluding(from, to, render_mesh::FOLIAGE)) {
                const Point& nrm = hit->normal;
                // Lifted 40 units along the normal so the sparks start clear of the surface that
                // was hit.
                at = {hit->point[0] + 40.0f * nrm[0], hit->point[1] + 40.0f * nrm[1], hit->point[2] + 40.0f * nrm[2]};
                direction = nrm;
            } else {
                // With no surface found, the sparks fly back along the rope. A rope of no length
                // keeps the default direction, which avoids a division by zero.
                const Point back{from[0] - to[0], from[1] - to[1], from[2] - to[2]};
                const float length = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
                if (length > 0) direction = {back[0] / length, back[1] / length, back[2] / length};
            }
            spark(at, direction, e.spark_density, kHookSpark);
        }
    }
    // Replaced whole, not merged: a slot that emptied is forgotten, so the next effect in it is
    // new even at the same position.
    splash_slots = std::move(splashes);
    grapple_slots = std::move(hooks);
    clash_slots = std::move(clashes);
    if (e.scatter) {
        const std::vector<steps::Actor> list = steps::dravel::actors(game);
        scatter(list, surfaces, graphics, sample, eye);
    }
}

}  // namespace morvek_pc::visuals::contact
