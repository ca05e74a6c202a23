// The events the move control of an actor emits: one per audible or
// visible consequence, consumed by `Context::emit`. The variant's index is
// its tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/effects/rumble.h"
#include "core/math/vector.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/item.h"
#include "core/morvek2/move_rules/sequence.h"

namespace morvek_core::morvek2::world::controls {

namespace event {

using math::Vector3;
using morvek_core::effects::RumbleAction;

// First alternative of `Event`, so its tag is 0 and a default-constructed `Event` holds `Voice`
// with number 0. The variant has no separate "no event" state, so a caller that may have nothing
// to send needs another way to express that.
struct Voice {
    static constexpr std::string_view variant_name = "Voice";
    // Selects the tuple form of the debug text, where the value follows the name without its field
    // name, as in `Splash(2)`. Types without this flag print their fields by name, or just the
    // bare name when they have none.
    static constexpr bool debug_tuple = true;
    uint8_t voice{};
    MORVEK_FIELDS(voice)
    bool operator==(const Voice&) const = default;
};
// Holds the same single byte as `Voice` but is a separate type, because the number alone doesn't
// say which set it indexes. As events, `Voice` 3 and `Sound` 3 have tags 0 and 1 and so compare
// unequal.
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    static constexpr bool debug_tuple = true;
    uint8_t sound{};
    MORVEK_FIELDS(sound)
    bool operator==(const Sound&) const = default;
};
// Both members are `uint8_t`, so swapping them still compiles: id 5 at volume 100 would silently
// become id 100 at volume 5.
struct SoundVolume {
    static constexpr std::string_view variant_name = "SoundVolume";
    uint8_t id{};
    uint8_t volume{};
    MORVEK_FIELDS(id, volume)
    bool operator==(const SoundVolume&) const = default;
};
struct ItemSound {
    static constexpr std::string_view variant_name = "ItemSound";
    static constexpr bool debug_tuple = true;
    // The qualified name is needed because, inside this struct, plain `ItemSound` means the event
    // itself and not the item rules' type.
    control::item::ItemSound sound{};
    MORVEK_FIELDS(sound)
    bool operator==(const ItemSound&) const = default;
};
struct Splash {
    static constexpr std::string_view variant_name = "Splash";
    static constexpr bool debug_tuple = true;
    uint8_t kind{};
    MORVEK_FIELDS(kind)
    bool operator==(const Splash&) const = default;
};
// Carries no data: the tag is the whole message, and any two `Dust` values are equal. The place of
// the effect has to come from whoever handles the event.
struct Dust {
    static constexpr std::string_view variant_name = "Dust";
    MORVEK_NO_FIELDS()
    bool operator==(const Dust&) const = default;
};
struct DustTrail {
    static constexpr std::string_view variant_name = "DustTrail";
    MORVEK_NO_FIELDS()
    bool operator==(const DustTrail&) const = default;
};
struct Rumble {
    static constexpr std::string_view variant_name = "Rumble";
    RumbleAction action{};
    uint8_t kind{};
    // Signed, unlike `kind`, so the type itself admits negative values.
    int16_t strength{};
    MORVEK_FIELDS(action, kind, strength)
    bool operator==(const Rumble&) const = default;
};
// Has its own tag instead of a reserved `Rumble` kind, and carries only a strength. A handler that
// matches `Rumble` alone won't receive it.
struct DrowningRumble {
    static constexpr std::string_view variant_name = "DrowningRumble";
    static constexpr bool debug_tuple = true;
    int16_t strength{};
    MORVEK_FIELDS(strength)
    bool operator==(const DrowningRumble&) const = default;
};
struct Landing {
    static constexpr std::string_view variant_name = "Landing";
    MORVEK_NO_FIELDS()
    bool operator==(const Landing&) const = default;
};
struct WallJump {
    static constexpr std::string_view variant_name = "WallJump";
    MORVEK_NO_FIELDS()
    bool operator==(const WallJump&) const = default;
};
struct ShowHealth {
    static constexpr std::string_view variant_name = "ShowHealth";
    MORVEK_NO_FIELDS()
    bool operator==(const ShowHealth&) const = default;
};
struct Pickup {
    static constexpr std::string_view variant_name = "Pickup";
    static constexpr bool debug_tuple = true;
    // A plain number, where `ThrowItem` and `UseItem` carry an `inventory::Item`. The types don't
    // convert for you, so a handler can't treat these events alike.
    size_t item{};
    MORVEK_FIELDS(item)
    bool operator==(const Pickup&) const = default;
};
struct HiddenMission {
    static constexpr std::string_view variant_name = "HiddenMission";
    MORVEK_NO_FIELDS()
    bool operator==(const HiddenMission&) const = default;
};
struct HiddenCarry {
    static constexpr std::string_view variant_name = "HiddenCarry";
    MORVEK_NO_FIELDS()
    bool operator==(const HiddenCarry&) const = default;
};
// The start point is given both as a bone index and as a `center`. `center` and `direction` share
// one type, so the compiler won't catch them being swapped.
struct Throw {
    static constexpr std::string_view variant_name = "Throw";
    size_t bone{};
    Vector3<int32_t> center{};
    Vector3<int32_t> direction{};
    MORVEK_FIELDS(bone, center, direction)
    bool operator==(const Throw&) const = default;
};
// Unlike `UseItem`, the direction is mandatory here; a default-constructed event holds a
// value-initialized vector, not an absent one.
struct ThrowItem {
    static constexpr std::string_view variant_name = "ThrowItem";
    inventory::Item item{};
    Vector3<int32_t> direction{};
    MORVEK_FIELDS(item, direction)
    bool operator==(const ThrowItem&) const = default;
};
struct NockArrow {
    static constexpr std::string_view variant_name = "NockArrow";
    MORVEK_NO_FIELDS()
    bool operator==(const NockArrow&) const = default;
};
struct Fire {
    static constexpr std::string_view variant_name = "Fire";
    static constexpr bool debug_tuple = true;
    control::sequence::Projectile projectile{};
    MORVEK_FIELDS(projectile)
    bool operator==(const Fire&) const = default;
};
struct Combat {
    static constexpr std::string_view variant_name = "Combat";
    static constexpr bool debug_tuple = true;
    // The cue is nested whole, so a new kind of combat cue needs no new `Event` alternative and
    // leaves the tags below unchanged.
    control::attack::CombatCue cue{};
    MORVEK_FIELDS(cue)
    bool operator==(const Combat&) const = default;
};
struct StealthTint {
    static constexpr std::string_view variant_name = "StealthTint";
    MORVEK_NO_FIELDS()
    bool operator==(const StealthTint&) const = default;
};
// The position travels with the event, so the ripple need not sit at the actor's own origin.
struct WaterRipple {
    static constexpr std::string_view variant_name = "WaterRipple";
    Vector3<int32_t> position{};
    int16_t size{};
    MORVEK_FIELDS(position, size)
    bool operator==(const WaterRipple&) const = default;
};
struct Blood {
    static constexpr std::string_view variant_name = "Blood";
    Vector3<int32_t> position{};
    int16_t angle{};
    MORVEK_FIELDS(position, angle)
    bool operator==(const Blood&) const = default;
};
struct Bubbles {
    static constexpr std::string_view variant_name = "Bubbles";
    MORVEK_NO_FIELDS()
    bool operator==(const Bubbles&) const = default;
};
struct HeldItem {
    static constexpr std::string_view variant_name = "HeldItem";
    static constexpr bool debug_tuple = true;
    // An empty optional is distinct from model 0: the two compare unequal, so test `has_value()`
    // and not the number.
    std::optional<uint8_t> model{};
    MORVEK_FIELDS(model)
    bool operator==(const HeldItem&) const = default;
};
// Separate from a `HeldItem` with no model: the two have tags 25 and 24, and a handler can tell
// them apart.
struct DropHeldItem {
    static constexpr std::string_view variant_name = "DropHeldItem";
    MORVEK_NO_FIELDS()
    bool operator==(const DropHeldItem&) const = default;
};
struct Sparks {
    static constexpr std::string_view variant_name = "Sparks";
    Vector3<int32_t> position{};
    // Part of equality, so sparks at the same position with and without a parry are different
    // events.
    bool parried{};
    MORVEK_FIELDS(position, parried)
    bool operator==(const Sparks&) const = default;
};
struct Burn {
    static constexpr std::string_view variant_name = "Burn";
    MORVEK_NO_FIELDS()
    bool operator==(const Burn&) const = default;
};
struct Heal {
    static constexpr std::string_view variant_name = "Heal";
    MORVEK_NO_FIELDS()
    bool operator==(const Heal&) const = default;
};
// The death cry every actor's voice set holds; the player's death sends
// `DeathMusic` in its place.
inline constexpr uint8_t kDeathVoice = 15;
// Carries no voice number, so code that looks for a `Voice` equal to `kDeathVoice` won't notice
// the player's death and must check this type too.
struct DeathMusic {
    static constexpr std::string_view variant_name = "DeathMusic";
    MORVEK_NO_FIELDS()
    bool operator==(const DeathMusic&) const = default;
};
struct UseItem {
    static constexpr std::string_view variant_name = "UseItem";
    inventory::Item item{};
    // Empty means that no direction was given, which differs from a direction of zeros. Check it
    // before dereferencing.
    std::optional<Vector3<int32_t>> direction{};
    MORVEK_FIELDS(item, direction)
    bool operator==(const UseItem&) const = default;
};
struct Medicine {
    static constexpr std::string_view variant_name = "Medicine";
    static constexpr bool debug_tuple = true;
    uint8_t variant{};
    MORVEK_FIELDS(variant)
    bool operator==(const Medicine&) const = default;
};
// Carries explicit coordinates for the sound, whereas `SoundAt` has only a flag.
struct SoundPosition {
    static constexpr std::string_view variant_name = "SoundPosition";
    uint8_t id{};
    Vector3<int32_t> position{};
    MORVEK_FIELDS(id, position)
    bool operator==(const SoundPosition&) const = default;
};
// Last alternative, with tag 33. Adding a new event after it keeps the existing tags; inserting
// one earlier in the variant shifts each tag that follows.
struct SoundAt {
    static constexpr std::string_view variant_name = "SoundAt";
    uint8_t id{};
    bool positional{};
    MORVEK_FIELDS(id, positional)
    bool operator==(const SoundAt&) const = default;
};

}  // namespace event

// The variant's index is its tag.
using Event = std::variant<event::Voice, event::Sound, event::SoundVolume, event::ItemSound, event::Splash, event::Dust, event::DustTrail, event::Rumble, event::DrowningRumble, event::Landing, event::WallJump, event::ShowHealth, event::Pickup, event::HiddenMission, event::HiddenCarry, event::Throw, event::ThrowItem, event::NockArrow, event::Fire, event::Combat, event::StealthTint, event::WaterRipple, event::Blood, event::Bubbles, event::HeldItem, event::DropHeldItem, event::Sparks, event::Burn, event::Heal, event::DeathMusic, event::UseItem, event::Medicine, event::SoundPosition, event::SoundAt>;

// The derived debug text: `Splash(2)`, `Sparks { position: Vector3 { x: 1,
// y: 2, z: 3 }, parried: true }`, `Dust`.
std::string debug_text(const Event& event);
// The item body's actions alike.
std::string debug_text(const control::item::ItemAction& action);

}  // namespace morvek_core::morvek2::world::controls
