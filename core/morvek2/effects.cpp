#include "core/morvek2/effects.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/wrap.h"

namespace morvek_core::morvek2::effects {

using morvek_assets::Result;

Status Effects::insert(Effect effect) {
    if (effects.size() >= kPoolCapacity) {
        const auto replaceable = std::find_if(effects.begin(), effects.end(), [](const Effect& e) {
            return !std::holds_alternative<ribbon::Ribbon>(e);
        });
        if (replaceable == effects.end()) return morvek_assets::fail("Morvek 2 effect pool has no replaceable entry");
        effects.erase(replaceable);
    }
    effects.push_back(std::move(effect));
    return {};
}

namespace {

// Splash sprites are placed this far above the surface they report.
constexpr int32_t kSplashRise = 60;
constexpr uint8_t kLargeSpark = 16;

// What an entry reports on its first frame, judged before it moves.
std::optional<Contact> contact_of(const Effect& effect) {
    if (const auto* s = std::get_if<sprites::Sprites>(&effect)) {
        if (!s->contact) return std::nullopt;
        const bool starts = std::any_of(s->particles.begin(), s->particles.end(),
                                        [](const sprites::Particle& p) { return p.age == 0; });
        if (!starts) return std::nullopt;
        if (*s->contact == ContactKind::Splash)
            return contact::Splash{{s->origin.x, morvek_assets::wrap::add32(s->origin.y, kSplashRise), s->origin.z},
                                   s->size[0][0]};
        return contact::Spark{s->origin, !s->frames.empty() && s->frames.front().sprite == kLargeSpark};
    }
    if (const auto* p = std::get_if<points::Points>(&effect)) {
        if (p->contact == ContactKind::Spark && p->age == 0) return contact::Spark{p->origin, false};
        return std::nullopt;
    }
    if (const auto* r = std::get_if<water::Ripple>(&effect)) {
        if (r->age == 0 && !r->node) return contact::Ripple{r->position, r->speed};
    }
    return std::nullopt;
}

}  // namespace

Result<Frame> Effects::update(scene::Scene& scene, const visibility::View& view,
                              const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                              const math::Math& math) {
    Frame frame;
    for (size_t i = 0; i < effects.size();) {
        Effect& effect = effects[i];
        if (auto c = contact_of(effect)) frame.contacts.push_back(*c);
        Result<bool> alive = std::visit(
            [&](auto& e) -> Result<bool> {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, sprites::Sprites>)
                    return e.update(scene, view, rotations, frame.sprites, frame.emitters);
                else if constexpr (std::is_same_v<T, points::Points>)
                    return e.update(scene, view, frame.points);
                else if constexpr (std::is_same_v<T, blood::Blood>)
                    return e.update(scene, view, collision, cursor, frame);
                else if constexpr (std::is_same_v<T, blood::Pool> || std::is_same_v<T, water::Ripple>)
                    return e.update(frame.quads);
                else if constexpr (std::is_same_v<T, ribbon::Ribbon>)
                    return e.update(frame.ribbons);
                else
                    return e.update(math, frame.quads);
            },
            effect);
        if (!MORVEK_TRY(std::move(alive)))
            effects.erase(effects.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return frame;
}

}  // namespace morvek_core::morvek2::effects
