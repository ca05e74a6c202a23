/*
 * Carries out the effects that items report, choosing a branch by the type held in the variant.
 * Visual effects go into the effect pool at once, while sounds and fire blasts are only appended
 * to the context's lists. Explosions and alert requests also raise the shared alarm. The first
 * failing step ends the emit and its status is returned, but whatever was done before it stays in
 * place.
 */
#include "core/morvek2/world/item_effects.h"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/wrap.h"

namespace morvek_core::morvek2::world::items {

namespace w = morvek_assets::wrap;

namespace {

// Alert levels of `Alert::raise`.
constexpr uint8_t kHalf = 0;
constexpr uint8_t kThreeQuarters = 1;
constexpr uint8_t kWhole = 2;
// The fire blast's own explosion, which makes no sound.
constexpr uint8_t kBlastKind = 2;
constexpr int16_t kRippleGrowth = 30;
constexpr int16_t kRippleLife = 32;
constexpr int32_t kSplashSize = 1024;
constexpr int16_t kSparkGravity = 2;
constexpr std::array<uint8_t, 3> kSparkColour{0x80, 0x80, 0x60};
constexpr uint8_t kSparkCode = 0x01;  // the colour word's top byte

// The position is written only once the raise has succeeded, so a failure leaves the alarm's old
// place untouched.
Status raise(ItemEffects& context, uint8_t level, const Vector3<int32_t>& position) {
    MORVEK_TRY(context.alert.raise(level, context.difficulty, context.assets.combat_rules.alert_raise));
    context.alert.position = position;
    return {};
}

// A spark rising 40 to 59 units an update, spread toward one corner.
Vector3<int16_t> spark(int16_t x, int32_t draw, int16_t z) {
    // Negative y is up here, hence the minus sign: a draw of 45 leaves 5 after the modulo and
    // gives a y speed of -45.
    return {x, w::to_i16(-(40 + draw % 20)), z};
}

}  // namespace

Status ItemEffects::emit(const ItemEffect& effect, random::Random& random) {
    namespace fx = morvek_core::morvek2::effects;
    const auto& rules = assets.effect_rules;
    // Recorded before the effect runs, so one that fails is still in the trace. A blast leaves two
    // entries, its own and then that of the explosion it emits.
    if (trace != nullptr) trace->push_back(effect);
    return std::visit(
        [&](const auto& e) -> Status {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, effect::Blast>) {
                blasts.push_back({e.owner, e.position, 0});
                // Goes back through `emit` so that the blast gets the small explosion and, being
                // reduced, a three-quarter alert. The recursion ends there, since the explosion
                // branch emits nothing further.
                return emit(effect::Explosion{kBlastKind, true, e.position}, random);
            } else if constexpr (std::is_same_v<E, effect::Splash>) {
                // The ripple goes in first; if the pool refuses it, the splash is not made and its
                // random draws are not taken.
                MORVEK_TRY(effects.insert(fx::water::Ripple{std::nullopt, fx::surface::Plane{{1, 1}, {0, 0}},
                                                            e.position, kRippleGrowth, 0, kRippleLife}));
                return effects.splash(e.position, kSplashSize, assets.resources.math, random);
            } else if constexpr (std::is_same_v<E, effect::Impact>) {
                return effects.impact(e.position, e.direction, assets.resources.math, rules, random);
            } else if constexpr (std::is_same_v<E, effect::Sound>) {
                sounds.emplace_back(e.position, e.id);
                return {};
            } else if constexpr (std::is_same_v<E, effect::RaiseAlert>) {
                return raise(*this, kHalf, e.position);
            } else if constexpr (std::is_same_v<E, effect::Explosion>) {
                // The fire breath's blasts (kind 2) are the small explosion.
                MORVEK_TRY(effects.explosion(e.position, e.kind == kBlastKind, assets.resources.math, random));
                // Reached only when the pool accepted the explosion, so a refused one neither
                // sounds nor raises the alarm.
                if (e.kind != kBlastKind) sounds.emplace_back(e.position, kExplosionSound);
                return raise(*this, e.reduced ? kThreeQuarters : kWhole, e.position);
            } else if constexpr (std::is_same_v<E, effect::Smoke>) {
                return effects.smoke(e.position, e.kind, hidden_scene != 0, assets.resources.math, random);
            } else if constexpr (std::is_same_v<E, effect::DispersingSmoke>) {
                return effects.dispersing_smoke(e.position, e.target, e.kind, random);
            } else if constexpr (std::is_same_v<E, effect::FuseSparks>) {
                // One draw for each spark, taken in a fixed order. Adding, dropping or reordering
                // draws would change the heights of these sparks and shift the random sequence for
                // whatever draws next.
                const int32_t r1 = random.next();
                const int32_t r2 = random.next();
                const int32_t r3 = random.next();
                const int32_t r4 = random.next();
                fx::points::Points sparks = fx::points::Points::burst(
                    e.position, {spark(10, r1, 10), spark(-10, r2, 10), spark(10, r3, -10), spark(-10, r4, -10)},
                    kSparkGravity, rules);
                sparks.colour = kSparkColour;
                sparks.transparency = kSparkCode;
                return effects.insert(std::move(sparks));
            } else if constexpr (std::is_same_v<E, effect::SleepGas>) {
                // The cloud's size turns its puffs: it is the spawner's heading.
                return effects.sleep_gas(e.position, int16_t(e.size), assets.resources.math);
            } else {
                // The last branch takes whatever type is left, so this check makes a new variant
                // alternative without its own branch fail to compile instead of being treated as a
                // ribbon.
                static_assert(std::is_same_v<E, effect::Ribbon>);
                effects.sample_ribbon(fx::ribbon::source::Projectile{e.ribbon}, e.sample);
                return {};
            }
        },
        effect);
}

}  // namespace morvek_core::morvek2::world::items
