// The per-update pass over the effect table: every live slot in slot order,
// its records attributed to the slot's scene node and marked when the slot
// belongs to a gunshot.
#include <type_traits>

#include "core/effects/effects.h"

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

}  // namespace

Status Effects::advance(random::Random& random, const View& view, scene::Scene& scene,
                        const AdvanceContext& context, bool all_kinds) {
    for (size_t i = 0; i < kLive; ++i) {
        if (!slots[i]) continue;
        if (!all_kinds && std::holds_alternative<texture::TextureScroll>(*slots[i])) continue;

        Effect effect = std::move(*slots[i]);
        slots[i].reset();
        current_slot = i;
        const std::optional<size_t> owner = links[i];
        link = owner;
        const size_t drawn = drawings.size();
        const size_t placed = billboards.size();
        const size_t heard = sounds.size();
        const bool gunshot = gun_effects[i].has_value();

        Result<Outcome> outcome = update(effect, random, view, scene, context);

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
        // Otherwise the slot stays as the step left it: empty, or taken over
        // by the blood's last particle.
        if (*outcome == Outcome::Keep) slots[i] = std::move(effect);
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
