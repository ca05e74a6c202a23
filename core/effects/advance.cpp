// The per-update pass over the effect table: every live slot in slot order,
// its records attributed to the slot's scene node and marked when the slot
// belongs to a gunshot.
#include <type_traits>
#include <utility>

#include "core/effects/effects.h"
#include "core/effects/slot_scan.h"
#include "core/effects/snow_step.h"

namespace morvek_core::effects {

namespace {

template <class T>
void link_records(std::vector<T>& records, size_t from, size_t node) {
    for (size_t k = from; k < records.size(); ++k) records[k].link = node;
}

// A gunshot's particles and impacts are drawn with the gunshot's images.
template <class T>
void mark_gunshot(std::vector<T>& records, size_t from) {
    for (size_t k = from; k < records.size(); ++k) {
        Graphic& g = records[k].graphic;
        if (std::holds_alternative<Particle>(g))
            g = GunParticle{};
        else if (const auto* image = std::get_if<ImpactImage>(&g))
            g = GunImpactImage{image->image};
    }
}

// Whether a kind's step neither spawns nor reads the slots, so stepping it
// where it lies is the same as taking it out and putting it back.
bool steps_in_place(const Effect& effect) {
    return std::holds_alternative<snow::Snow>(effect) || std::holds_alternative<smoke::Smoke>(effect) ||
           std::holds_alternative<blood::Bleed>(effect) || std::holds_alternative<explosion::Explosion>(effect) ||
           std::holds_alternative<explosion::Ember>(effect) || std::holds_alternative<fade::Fade>(effect) ||
           std::holds_alternative<texture::TextureScroll>(effect);
}

}  // namespace

Status Effects::advance(random::Random& random, const View& view, scene::Scene& scene,
                        const AdvanceContext& context, bool all_kinds) {
    // The kinds that never look at the table step in their slot; the others
    // leave it empty while they step, as the console does, so the blood can
    // take it over and a spawn cannot land in it. A kept effect goes back;
    // otherwise the slot stays as the step left it: empty, or taken over by
    // the blood's last particle.
    const auto step_slot = [&](size_t i) -> Result<Outcome> {
        if (steps_in_place(*slots[i])) {
            Result<Outcome> outcome = update(*slots[i], random, view, scene, context);
            if (!outcome.ok() || *outcome == Outcome::Drop) slots[i].reset();
            return outcome;
        }
        Effect effect = std::move(*slots[i]);
        slots[i].reset();
        Result<Outcome> outcome = update(effect, random, view, scene, context);
        if (outcome.ok() && *outcome == Outcome::Keep) slots[i] = std::move(effect);
        return outcome;
    };
    // Each search starts after the slot just stepped, so it sees what that
    // step spawned.
    const auto& table = std::as_const(slots);
    for (size_t i = first_slot(table.data(), 0, kLive, true); i < kLive;
         i = first_slot(table.data(), i + 1, kLive, true)) {
        // Snowflakes come by the dozen, and one that no node or gunshot owns
        // has no records to tag: straight to its step. It neither spawns nor
        // reads the cursor or the link, which end reset as below.
        if (std::holds_alternative<snow::Snow>(*table[i]) && !links[i] && !gun_effects[i]) {
            auto* flake = std::get_if<snow::Snow>(&*slots[i]);
            link.reset();
            current_slot.reset();
            Result<Outcome> outcome = snow::step(*this, *flake, view, context);
            if (!outcome.ok() || *outcome == Outcome::Drop) slots[i].reset();
            if (!outcome.ok()) return std::move(outcome).take_error();
            continue;
        }
        if (!all_kinds && std::holds_alternative<texture::TextureScroll>(*table[i])) continue;

        current_slot = i;
        const std::optional<size_t> owner = links[i];
        link = owner;
        const bool gunshot = gun_effects[i].has_value();
        // Where this step's records start, wanted only to tag them.
        const bool tagged = owner || gunshot;
        const size_t drawn = tagged ? drawings.size() : 0;
        const size_t placed = tagged ? billboards.size() : 0;
        const size_t heard = tagged ? sounds.size() : 0;

        Result<Outcome> outcome = step_slot(i);

        link.reset();
        current_slot.reset();
        if (owner) {
            for (size_t k = heard; k < sounds.size(); ++k) sound_owners.emplace_back(k, *owner);
            link_records(drawings, drawn, *owner);
            link_records(billboards, placed, *owner);
        }
        if (gunshot) {
            mark_gunshot(drawings, drawn);
            mark_gunshot(billboards, placed);
        }
        // A failing effect would fail again on every later update and stop
        // the game there for good: its slot stays empty.
        if (!outcome.ok()) return std::move(outcome).take_error();
    }
    return {};
}

Status Effects::step(random::Random& random, const View& view, scene::Scene& scene, const AdvanceContext& context) {
    return advance(random, view, scene, context, true);
}

Status Effects::step_ambient(random::Random& random, const View& view, scene::Scene& scene,
                             const AdvanceContext& context) {
    return advance(random, view, scene, context, false);
}

Result<Outcome> Effects::update(Effect& effect, random::Random& random, const View& view, scene::Scene& scene,
                                const AdvanceContext& context) {
    return std::visit(
        [&](auto& e) -> Result<Outcome> {
            using E = std::remove_cvref_t<decltype(e)>;
            if constexpr (std::is_same_v<E, smoke::Smoke>)
                return update_smoke(e, random, view);
            else if constexpr (std::is_same_v<E, splash::Splash>)
                return update_splash(e, random, view);
            else if constexpr (std::is_same_v<E, blood::Bleed>)
                return update_bleed(e, view);
            else if constexpr (std::is_same_v<E, impact::Flash>)
                return update_flash(e, view, scene);
            else if constexpr (std::is_same_v<E, blood::Blood>)
                return update_blood(e, random, view, context);
            else if constexpr (std::is_same_v<E, impact::Impact>)
                return update_impact(e, view, scene);
            else if constexpr (std::is_same_v<E, wire::FlyWire>)
                return update_fly_wire(e, random, view, context);
            else if constexpr (std::is_same_v<E, explosion::Explosion>)
                return update_explosion(e, false, view.matrix);
            else if constexpr (std::is_same_v<E, explosion::Ember>)
                return update_explosion(e, true, view.matrix);
            else if constexpr (std::is_same_v<E, fade::Fade>)
                return update_fade(e, context.update);
            else if constexpr (std::is_same_v<E, snow::Snow>)
                return update_snow(e, view, context);
            else if constexpr (std::is_same_v<E, texture::TextureScroll>)
                return update_scroll(e);
            else
                static_assert(sizeof(E) == 0, "effect kind without a step");
        },
        effect);
}

}  // namespace morvek_core::effects
