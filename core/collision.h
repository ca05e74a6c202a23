// The main game's table of collision boxes. Each active slot follows one
// scene model; once per update compute() places every box in the world and
// marks every overlapping pair, and owners then read their contacts one at a
// time through result().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stamped_list.h"
#include "core/math/vector.h"
#include "core/scene.h"

namespace morvek_core::collision {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

inline constexpr size_t kInitialSlots = 80;
// Contact entry bits: a contact was found; it has been reported.
inline constexpr uint8_t kContact = 0x80;
inline constexpr uint8_t kReported = 0x40;

namespace owner {
// The owning actor's roster index.
struct Actor {
    static constexpr std::string_view variant_name = "Actor";
    size_t index = 0;
    MORVEK_FIELDS(index)
    bool operator==(const Actor&) const = default;
};
// A plain mark (stage scenery and the like).
struct Scenery {
    static constexpr std::string_view variant_name = "Scenery";
    MORVEK_NO_FIELDS()
    bool operator==(const Scenery&) const = default;
};
}  // namespace owner

using Owner = std::variant<owner::Actor, owner::Scenery>;

// Bits of `Slot::tag`.
// A static body that is no actor's (a prop, a door): obstacle tests take it.
inline constexpr uint8_t kTagStatic = 0x01;
// An attack volume that may strike many bodies; `marks` lists those it struck.
inline constexpr uint8_t kTagMultiTarget = 0x02;

// Bits of `Slot::kind`, the body's class.
inline constexpr int16_t kKindAttack = 0x0001;      // an attack volume
inline constexpr int16_t kKindNoObstacle = 0x0008;  // not a body obstacle

struct Slot {
    std::optional<size_t> model;     // the scene model the box follows
    std::optional<Owner> owner;      // for the slot's users
    Vector3<int32_t> position{};     // world centre, set by compute()
    std::array<int16_t, 3> offset{};  // centre in the model's frame
    std::array<int16_t, 3> extent{};  // half-sizes along x, y, z
    int16_t kind = 0;                // category bits; the low byte goes into contact rows
    uint8_t tag = 0;                 // kTag bits
    std::vector<size_t> marks;       // bodies a kTagMultiTarget volume struck
    int32_t contact_count = 0;       // contacts of the last compute()
    std::vector<uint8_t> contacts;   // per slot k: 0, or kind_k low byte | 0x80 (+ 0x40 once reported)

    MORVEK_FIELDS(model, owner, position, offset, extent, kind, tag, marks, contact_count, contacts)
    bool operator==(const Slot&) const = default;
};

class Collision {
public:
    // Only the first `used` are active. Stamped, so that a rewind frame
    // copies the slots nothing touched unread: read through a const
    // reference where nothing is written.
    morvek_assets::StampedList<Slot> slots;
    size_t used = 0;
    std::array<int16_t, 3> delta{};  // set by result(): other box − asking box
    std::optional<size_t> other;     // set by result(): the other box's model

    // 80 empty slots, each with 80 zero contact entries.
    Collision();

    // The model's slot, made when it has none (the table doubles when full).
    Result<size_t> insert(scene::Scene& scene, size_t model);
    // Frees the model's slot, moving the last active slot into its place.
    Status remove(scene::Scene& scene, size_t model);
    // Places every active box and marks every overlapping pair.
    Status compute(scene::Scene& scene);
    // The next unreported contact of the model's box (or, by number, the
    // contact with slot k); sets `other` and `delta` when one is found.
    Result<std::optional<size_t>> result(scene::Scene& scene, size_t model, bool by_number, size_t k);

    MORVEK_FIELDS(slots, used, delta, other)
    Status validate() const;
    bool operator==(const Collision&) const = default;
};
MORVEK_CODEC_COMPILED(Collision)

}  // namespace morvek_core::collision
