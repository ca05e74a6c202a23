// What a busy item slot is doing: which routine runs it, the actor it
// belongs to and the routine's phase. Phase numbers are the retail game's
// item modes, which the retail comparison reads: never renumber them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/items/kind.h"
#include "core/math/vector.h"

namespace morvek_core::items::state {

// Phases without a payload.
#define MORVEK_ITEM_PHASES_3(Name) \
    enum class Name : uint8_t { Phase0, Phase1, Phase2 }; \
    MORVEK_ENUM_NAMES(Name, "Phase0", "Phase1", "Phase2")
#define MORVEK_ITEM_PHASES_2(Name) \
    enum class Name : uint8_t { Phase0, Phase1 };  \
    MORVEK_ENUM_NAMES(Name, "Phase0", "Phase1")
#define MORVEK_ITEM_PHASES_4(Name) \
    enum class Name : uint8_t { Phase0, Phase1, Phase2, Phase3 }; \
    MORVEK_ENUM_NAMES(Name, "Phase0", "Phase1", "Phase2", "Phase3")

MORVEK_ITEM_PHASES_3(Arrow)
MORVEK_ITEM_PHASES_3(Medicine)
MORVEK_ITEM_PHASES_2(Caltrops)
MORVEK_ITEM_PHASES_2(Smoke)
MORVEK_ITEM_PHASES_3(Fire)
MORVEK_ITEM_PHASES_4(Mine)
MORVEK_ITEM_PHASES_4(Poison)
MORVEK_ITEM_PHASES_3(Napalm)
MORVEK_ITEM_PHASES_3(Breath)
MORVEK_ITEM_PHASES_4(Sleep)
MORVEK_ITEM_PHASES_2(Flute)
MORVEK_ITEM_PHASES_3(Resurrection)
MORVEK_ITEM_PHASES_2(Rice)
MORVEK_ITEM_PHASES_3(Speed)
MORVEK_ITEM_PHASES_3(Decoy)
MORVEK_ITEM_PHASES_4(Disguise)
MORVEK_ITEM_PHASES_3(Lightning)

#undef MORVEK_ITEM_PHASES_2
#undef MORVEK_ITEM_PHASES_3
#undef MORVEK_ITEM_PHASES_4

// A phase record without fields, by its number.
template <size_t N>
struct Bare {
    static constexpr std::string_view variant_name = std::array<std::string_view, 4>{
        "Phase0", "Phase1", "Phase2", "Phase3"}[N];
    MORVEK_NO_FIELDS()
    bool operator==(const Bare&) const = default;
};

// Phases with a payload, stored as the phase number and the payload.
namespace pickup {
struct Rolling {  // still rolling after the drop
    static constexpr std::string_view variant_name = "Rolling";
    MORVEK_NO_FIELDS()
    bool operator==(const Rolling&) const = default;
};
struct Waiting {  // lying still, ready to be collected
    static constexpr std::string_view variant_name = "Waiting";
    MORVEK_NO_FIELDS()
    bool operator==(const Waiting&) const = default;
};
struct Collecting {
    static constexpr std::string_view variant_name = "Collecting";
    size_t collector = 0;
    MORVEK_FIELDS(collector)
    bool operator==(const Collecting&) const = default;
};
}  // namespace pickup
using Pickup = std::variant<pickup::Rolling, pickup::Waiting, pickup::Collecting>;

namespace gun {
// Phases 0 and 1 carry the point shot at.
template <size_t N>
struct Aimed {
    static constexpr std::string_view variant_name = N == 0 ? "Phase0" : "Phase1";
    math::Vector3<int32_t> target{};
    MORVEK_FIELDS(target)
    bool operator==(const Aimed&) const = default;
};
}  // namespace gun
using Gun = std::variant<gun::Aimed<0>, gun::Aimed<1>, Bare<2>>;

namespace charm {
struct Protecting {
    static constexpr std::string_view variant_name = "Phase2";
    uint16_t remaining = 0;  // updates of protection left
    MORVEK_FIELDS(remaining)
    bool operator==(const Protecting&) const = default;
};
}  // namespace charm
using Charm = std::variant<Bare<0>, Bare<1>, charm::Protecting>;

namespace dog {
struct Thrown {
    static constexpr std::string_view variant_name = "Phase0";
    uint16_t count = 0;
    size_t target = 0;
    MORVEK_FIELDS(count, target)
    bool operator==(const Thrown&) const = default;
};
struct Landed {
    static constexpr std::string_view variant_name = "Phase1";
    size_t target = 0;
    MORVEK_FIELDS(target)
    bool operator==(const Landed&) const = default;
};
struct Summoned {
    static constexpr std::string_view variant_name = "Phase2";
    size_t animal = 0;       // the summoned animal's roster index
    uint16_t remaining = 0;  // updates the animal stays
    size_t target = 0;
    MORVEK_FIELDS(animal, remaining, target)
    bool operator==(const Summoned&) const = default;
};
}  // namespace dog
using Dog = std::variant<dog::Thrown, dog::Landed, dog::Summoned>;

// The behaviour name of each phase enumeration.
template <class Phase>
inline constexpr std::string_view kName = "?";
template <> inline constexpr std::string_view kName<Arrow> = "Arrow";
template <> inline constexpr std::string_view kName<Gun> = "Gun";
template <> inline constexpr std::string_view kName<Medicine> = "Medicine";
template <> inline constexpr std::string_view kName<Caltrops> = "Caltrops";
template <> inline constexpr std::string_view kName<Smoke> = "Smoke";
template <> inline constexpr std::string_view kName<Fire> = "Fire";
template <> inline constexpr std::string_view kName<Mine> = "Mine";
template <> inline constexpr std::string_view kName<Poison> = "Poison";
template <> inline constexpr std::string_view kName<Napalm> = "Napalm";
template <> inline constexpr std::string_view kName<Breath> = "Breath";
template <> inline constexpr std::string_view kName<Sleep> = "Sleep";
template <> inline constexpr std::string_view kName<Flute> = "Flute";
template <> inline constexpr std::string_view kName<Resurrection> = "Resurrection";
template <> inline constexpr std::string_view kName<Rice> = "Rice";
template <> inline constexpr std::string_view kName<Speed> = "Speed";
template <> inline constexpr std::string_view kName<Charm> = "Charm";
template <> inline constexpr std::string_view kName<Decoy> = "Decoy";
template <> inline constexpr std::string_view kName<Disguise> = "Disguise";
template <> inline constexpr std::string_view kName<Dog> = "Dog";
template <> inline constexpr std::string_view kName<Lightning> = "Lightning";

// The number of a phase: an enumeration's value, a tagged phase's index.
template <class Phase>
constexpr uint16_t phase_number(const Phase& phase) {
    if constexpr (std::is_enum_v<Phase>)
        return uint16_t(phase);
    else
        return uint16_t(phase.index());
}

// The record of every behaviour that moves through phases.
template <class Phase>
struct Used {
    static constexpr std::string_view variant_name = kName<Phase>;
    size_t owner = 0;  // the actor that threw, placed, used or summoned the item
    Phase phase{};

    MORVEK_FIELDS(owner, phase)
    bool operator==(const Used&) const = default;

    Used with_phase(const Phase& next) const { return {owner, next}; }
};

namespace behavior {
struct Empty {
    static constexpr std::string_view variant_name = "Empty";
    MORVEK_NO_FIELDS()
    bool operator==(const Empty&) const = default;
};
struct Pickup {
    static constexpr std::string_view variant_name = "Pickup";
    std::optional<size_t> owner;  // none for a pickup the stage layout placed
    state::Pickup phase;
    MORVEK_FIELDS(owner, phase)
    bool operator==(const Pickup&) const = default;
};
// The behaviours that only name their owner.
template <size_t N>
struct Owned {
    static constexpr std::string_view variant_name =
        std::array<std::string_view, 5>{"Shuriken", "SightShot", "Grapple", "Darts", "Teleport"}[N];
    size_t owner = 0;
    MORVEK_FIELDS(owner)
    bool operator==(const Owned&) const = default;
};
using Shuriken = Owned<0>;
using SightShot = Owned<1>;  // a shuriken the player threw along the sight
using Grapple = Owned<2>;
using Darts = Owned<3>;
using Teleport = Owned<4>;
}  // namespace behavior

// Variant numbers 0 to 26, the stored form's.
using BehaviorVariant =
    std::variant<behavior::Empty, behavior::Pickup, Used<Arrow>, Used<Gun>, Used<Medicine>, Used<Caltrops>,
                 Used<Smoke>, Used<Fire>, Used<Mine>, Used<Poison>, Used<Napalm>, Used<Breath>, Used<Sleep>,
                 Used<Flute>, Used<Resurrection>, Used<Rice>, Used<Speed>, Used<Charm>, Used<Decoy>,
                 Used<Disguise>, Used<Dog>, Used<Lightning>, behavior::Shuriken, behavior::SightShot,
                 behavior::Grapple, behavior::Darts, behavior::Teleport>;

inline constexpr size_t kBehaviors = 27;

struct Behavior {
    BehaviorVariant value = behavior::Empty{};

    MORVEK_FIELDS(value)
    bool operator==(const Behavior&) const = default;

    bool empty() const { return value.index() == 0; }
    // The collector while a pickup is being collected, else the recorded owner.
    std::optional<size_t> owner() const;
    // The current phase's number; 0 for Empty and the owner-only behaviours.
    uint16_t phase() const;
    // The routine that runs the behaviour; none for Empty.
    std::optional<Processor> processor() const;

    template <class T>
    T* get() {
        return std::get_if<T>(&value);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value);
    }
};

}  // namespace morvek_core::items::state
