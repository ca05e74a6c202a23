// A gun shot: its end point and how far it reached. The shot is decided at
// launch; it lives three updates and strikes on the third.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/item_effects.h"
#include "core/random.h"

namespace morvek_core::morvek2::items::gun {

using morvek_assets::Result;
using morvek_core::math::Vector3;

// Reports to the control event sink: a shot that struck the stage, one that
// struck an actor.
inline constexpr uint8_t kStageShot = 1;
inline constexpr uint8_t kBodyShot = 2;
inline constexpr uint8_t kBodySound = 50;
inline constexpr uint8_t kStageSound = 59;

// What the item step hands a shot for its update: the control event sink,
// the flag that the first body hit of the frame's shots sets (cleared by the
// caller before each call), the item effects and the world's generator.
template <class Sink>
struct Report {
    Sink& sink;
    bool& reported;
    world::items::ItemEffects& effects;
    random::Random& random;
};

struct Gunshot {
    static constexpr std::string_view variant_name = "Gunshot";
    uint64_t owner = 0;
    Vector3<int32_t> position{};   // the wall it met or the end of its reach
    Vector3<int32_t> direction{};  // 4.12 unit
    int32_t distance = 0;          // 0 when a wall stopped it
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, direction, distance, age)
    bool operator==(const Gunshot&) const = default;

    // A shot from `origin` along `direction`: aimed, along the view ray up
    // to `reach` - 600; otherwise along the floor up to 16,000.
    static Result<Gunshot> launch(uint64_t owner, const Vector3<int32_t>& origin, const Vector3<int16_t>& direction,
                                  bool aimed, int32_t reach,
                                  const morvek_assets::morvek2::collision::Collision& terrain,
                                  terrain::Cursor& cursor, const math::Math& math);
    // One update of the shot on scene model `model`: whether it stays.
    template <class Sink>
    Result<bool> advance(size_t model, ItemContext& context, Report<Sink> report);
};

template <class Sink>
Result<bool> Gunshot::advance(size_t model, ItemContext& context, Report<Sink> report) {
    namespace effect = world::items::effect;
    const int32_t before = age;
    age = morvek_assets::wrap::add32(age, 1);
    if (before < 2) return true;

    const collision::Slot* own = context.collision.get(model);
    if (own && !own->contacts.empty()) {
        for (const size_t other : own->contacts) {
            if (other >= context.collision.slots.size() ||
                (context.collision.slots[other].flags & collision::kBody) == 0)
                continue;
            if (!report.reported) {
                report.sink.gunshot(position, direction, kBodyShot);
                report.reported = true;
            }
            MORVEK_TRY(report.effects.emit(effect::Sound{kBodySound, position}, report.random));
        }
        return false;
    }

    // Beyond a full reach the bullet comes down on the ground below.
    if (distance != 0) {
        const std::optional<int32_t> ground =
            MORVEK_TRY(terrain::level(context.terrain, context.cursor, position, terrain::Lookup::Cached));
        if (ground) position.y = *ground;
    }
    namespace w = morvek_assets::wrap;
    const Vector3<int32_t> back{w::neg32(direction.x), direction.y, w::neg32(direction.z)};
    MORVEK_TRY(report.effects.emit(effect::Impact{position, back}, report.random));
    report.sink.gunshot(position, back, kStageShot);
    MORVEK_TRY(report.effects.emit(effect::Sound{kStageSound, position}, report.random));
    MORVEK_TRY(report.effects.emit(effect::RaiseAlert{position}, report.random));
    return false;
}

}  // namespace morvek_core::morvek2::items::gun
