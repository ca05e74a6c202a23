// A fighting guard's weapon program, and the two tactics that wrap one:
// keeping to home and circling the target.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/combat/melee.h"
#include "core/morvek2/ai/combat/ranged.h"
#include "core/morvek2/ai/variants.h"

namespace morvek_assets::morvek2::registry {
struct Registry;
}

namespace morvek_core::morvek2::ai::behavior {
struct Decision;
}

namespace morvek_core::morvek2::ai::combat::tactics {

inline constexpr char kUnknownFighter[] = "Unknown Morvek 2 fighter";
inline constexpr char kUnknownFighterWeapon[] = "Unknown Morvek 2 fighter weapon";

// Starts a motion at once, as the behaviour does.
using ApplyMotion = std::function<morvek_assets::Status(int16_t)>;

namespace fighter {
inline constexpr char kUnarmed[] = "Unarmed";
inline constexpr char kBlade[] = "Blade";
inline constexpr char kHeavy[] = "Heavy";
inline constexpr char kRanged[] = "Ranged";
using Unarmed = Payload<kUnarmed, Melee>;
using Blade = Payload<kBlade, Melee>;
using Heavy = Payload<kHeavy, Melee>;
using Ranged = Payload<kRanged, combat::Ranged>;
struct Dog {
    static constexpr std::string_view variant_name = "Dog";
    combat::Dog state;
    uint8_t attack_delay = 0;

    MORVEK_FIELDS(state, attack_delay)
    bool operator==(const Dog&) const = default;
};
}  // namespace fighter

// The melee variants come first: their offset is the state's target position.
using Fighter = std::variant<fighter::Unarmed, fighter::Blade, fighter::Heavy, fighter::Ranged, fighter::Dog>;

namespace fighter {
// The fighter of an actor kind by its registry weapon code: category 0 a dog
// for kind 26 and unarmed otherwise, 1 and 5 blade, 2 and 3 heavy, 4 ranged;
// every payload zero.
morvek_assets::Result<Fighter> create(int16_t kind, const morvek_assets::morvek2::registry::Registry& registry);
// The variant's program and nothing else.
morvek_assets::Result<behavior::Decision> decide(Fighter& fighter, Context& context);
// A melee variant's approach point back to zero; the others have none.
void clear_offset(Fighter& fighter);
// The frames since the fighter last pressed attack.
uint8_t& attack_clock(Fighter& fighter);
// One frame of the program with the attack rhythm: the clock counts on
// every fourth `frame` (every frame for kinds with all of 0xE0), a motion
// the program asks for starts at once, Square is a fresh press that resets
// the clock, and every fighter turns the shared `rotation_phase` on.
morvek_assets::Result<behavior::Decision> update(Fighter& fighter, Context& context, uint32_t frame,
                                                 int16_t& rotation_phase, const ApplyMotion& apply_motion);
}  // namespace fighter

struct Flank {
    bool engaged = false;  // false while circling, true once the weapon program runs
    Fighter fighter;

    MORVEK_FIELDS(engaged, fighter)
    bool operator==(const Flank&) const = default;

    // One frame: circle away from a near target until it looks away, then
    // fight; a target 4000 or more away is engaged at once.
    static morvek_assets::Result<behavior::Decision> update(Flank& flank, Context& context,
                                                            const ApplyMotion& apply_motion);
};

struct GuardHome {
    bool roaming = false;      // false while keeping to home
    uint8_t return_delay = 0;  // frames fighting near the target; its wrap lets a roamer return
    Fighter fighter;

    MORVEK_FIELDS(roaming, return_delay, fighter)
    bool operator==(const GuardHome&) const = default;

    // One frame: keep to `home`, facing the target, until it comes near or
    // the guard is drawn away; a roaming guard fights until a long fight
    // near its target lets it return from far off. Ranged fighters never
    // keep to home.
    static morvek_assets::Result<behavior::Decision> update(GuardHome& guard, Context& context,
                                                            const morvek_core::math::Vector3<int32_t>& home,
                                                            uint32_t frame, int16_t& rotation_phase,
                                                            const ApplyMotion& apply_motion);
};

}  // namespace morvek_core::morvek2::ai::combat::tactics
