// What a live item causes outside the item table while it updates: effects
// in the world's pool, the guards' alert, and the sounds and fire blasts the
// item step carries out once the item's update is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/effects/ribbon.h"
#include "core/morvek2/world/assets.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {

using math::Vector3;
using morvek_assets::Status;

// Sound ids of the items' own moments.
inline constexpr uint8_t kPickupSound = 7;
inline constexpr uint8_t kClashSound = 31;
inline constexpr uint8_t kStageHitSound = 48;
inline constexpr uint8_t kHookSound = 49;
inline constexpr uint8_t kCaughtSound = 50;
inline constexpr uint8_t kExplosionSound = 51;

// A fire blast the step inserts after the item's update.
struct BlastSpawn {
    size_t owner = 0;  // an actor index
    Vector3<int32_t> position{};
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, age)
    bool operator==(const BlastSpawn&) const = default;
};

namespace effect {
struct Blast {
    static constexpr std::string_view variant_name = "Blast";
    Vector3<int32_t> position{};
    size_t owner = 0;
    MORVEK_FIELDS(position, owner)
    bool operator==(const Blast&) const = default;
};
struct Splash {
    static constexpr std::string_view variant_name = "Splash";
    Vector3<int32_t> position{};
    MORVEK_FIELDS(position)
    bool operator==(const Splash&) const = default;
};
struct Impact {
    static constexpr std::string_view variant_name = "Impact";
    Vector3<int32_t> position{};
    Vector3<int32_t> direction{};
    MORVEK_FIELDS(position, direction)
    bool operator==(const Impact&) const = default;
};
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    uint8_t id = 0;
    Vector3<int32_t> position{};
    MORVEK_FIELDS(id, position)
    bool operator==(const Sound&) const = default;
};
struct RaiseAlert {
    static constexpr std::string_view variant_name = "RaiseAlert";
    Vector3<int32_t> position{};
    MORVEK_FIELDS(position)
    bool operator==(const RaiseAlert&) const = default;
};
struct Explosion {
    static constexpr std::string_view variant_name = "Explosion";
    uint8_t kind = 0;
    bool reduced = false;  // three quarters of the alert
    Vector3<int32_t> position{};
    MORVEK_FIELDS(kind, reduced, position)
    bool operator==(const Explosion&) const = default;
};
struct Smoke {
    static constexpr std::string_view variant_name = "Smoke";
    uint8_t kind = 0;
    Vector3<int32_t> position{};
    MORVEK_FIELDS(kind, position)
    bool operator==(const Smoke&) const = default;
};
struct DispersingSmoke {
    static constexpr std::string_view variant_name = "DispersingSmoke";
    uint8_t kind = 0;
    Vector3<int32_t> position{};
    Vector3<int32_t> target{};
    MORVEK_FIELDS(kind, position, target)
    bool operator==(const DispersingSmoke&) const = default;
};
struct FuseSparks {
    static constexpr std::string_view variant_name = "FuseSparks";
    Vector3<int32_t> position{};
    MORVEK_FIELDS(position)
    bool operator==(const FuseSparks&) const = default;
};
struct SleepGas {
    static constexpr std::string_view variant_name = "SleepGas";
    uint16_t size = 0;
    Vector3<int32_t> position{};
    MORVEK_FIELDS(size, position)
    bool operator==(const SleepGas&) const = default;
};
struct Ribbon {
    static constexpr std::string_view variant_name = "Ribbon";
    size_t ribbon = 0;  // the item's scene model, which keys its trail
    std::optional<effects::ribbon::Sample> sample;  // none ends the trail
    MORVEK_FIELDS(ribbon, sample)
    bool operator==(const Ribbon&) const = default;
};
}  // namespace effect

// The variant index is the order here.
using ItemEffect = std::variant<effect::Blast, effect::Splash, effect::Impact, effect::Sound, effect::RaiseAlert,
                                effect::Explosion, effect::Smoke, effect::DispersingSmoke, effect::FuseSparks,
                                effect::SleepGas, effect::Ribbon>;

// A positional sound request: the point, then the sound id.
using SoundRequest = std::pair<Vector3<int32_t>, uint8_t>;

// Built afresh for each item's update, over the world's parts.
struct ItemEffects {
    std::vector<SoundRequest> sounds;
    std::vector<BlastSpawn> blasts;
    const assets::Assets& assets;
    effects::Effects& effects;
    ai::status::Alert& alert;
    uint8_t hidden_scene = 0;  // passed to smoke
    uint8_t difficulty = 1;    // 1 to 3
    // When set, every effect asked for, in order, before it runs.
    std::vector<ItemEffect>* trace = nullptr;

    // The pool's first error, or "Invalid Morvek 2 alert difficulty", ends
    // the effect; what it made before stays made.
    Status emit(const ItemEffect& effect, random::Random& random);
};

}  // namespace morvek_core::morvek2::world::items
