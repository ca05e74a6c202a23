// What touched what, update by update, for the cosmetic systems: the effects
// frame's contacts of the last 30 ticks, the lasting blood marks as a stream
// of events a consumer reads from where it left off, the player's corpse
// mark, the last update's wounds and melee hits, and the shots of the last
// 16 ticks. Save states and rewind frames carry it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/effects/surface.h"

namespace morvek_core::morvek2::world {
struct World;
}

namespace morvek_pc::morvek2::native::contact {

using morvek_assets::Status;
using morvek_core::math::Vector3;
using morvek_core::morvek2::effects::Contact;
using morvek_core::morvek2::effects::surface::Quad;

inline constexpr size_t kContactTicks = 30;
inline constexpr size_t kGunshots = 512;
// A shot stays while the tick is at most this many past its own.
inline constexpr uint64_t kGunshotTicks = 15;
inline constexpr size_t kMarkEvents = 65536;

namespace blood {

enum class Phase : uint8_t { Appeared, Settled, Grown };
MORVEK_ENUM_NAMES(Phase, "Appeared", "Settled", "Grown")

// A mark's place: world position (signed) and image number, in that order.
struct Key {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t sprite = 0;

    MORVEK_FIELDS(x, y, z, sprite)
    auto operator<=>(const Key&) const = default;
};

struct Pending {
    uint64_t id = 0;       // the sequence number of its Appeared event
    Quad quad;             // as last seen
    bool settled = false;  // its Settled event is recorded

    MORVEK_FIELDS(id, quad, settled)
    bool operator==(const Pending&) const = default;
};

// One mark event: sequence number, mark id, phase, shape.
using Event = std::tuple<uint64_t, uint64_t, Phase, Quad>;

struct History {
    std::map<Key, Pending> pending;  // the marks of the last recorded frame
    std::deque<Event> marks;         // sequence order, at most kMarkEvents
    uint64_t sequence = 0;           // of the last event added; never goes back

    MORVEK_FIELDS(pending, marks, sequence)
    bool operator==(const History&) const = default;
    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);

    // One frame's decals: new marks appear, fading or vanished ones settle,
    // opaque pools that changed shape grow.
    void record(std::span<const Quad> quads);
    // The events numbered above `after`, oldest first: a consumer keeps the
    // last number it handled.
    struct Events {
        std::deque<Event>::const_iterator first, last;
        auto begin() const { return first; }
        auto end() const { return last; }
        bool empty() const { return first == last; }
        size_t size() const { return size_t(last - first); }
    };
    Events since(uint64_t after) const;
    // Every pending pool in key order: id, Grown until it settled, then
    // Settled, and its current quad.
    std::vector<std::tuple<uint64_t, Phase, Quad>> pools() const;
    // Forgets the marks; the sequence goes on.
    void reset();
};

}  // namespace blood

struct Wound {
    size_t actor = 0;
    size_t node = 0;  // the scene node it bled from
    Vector3<int32_t> position{};

    MORVEK_FIELDS(actor, node, position)
    bool operator==(const Wound&) const = default;
};

struct Gunshot {
    Vector3<int32_t> from{};
    Vector3<int32_t> to{};
    uint8_t flag = 0;  // as the event sink gives it: 0, 1 or 2

    MORVEK_FIELDS(from, to, flag)
    bool operator==(const Gunshot&) const = default;
    Status validate() const;
};

struct Corpse {
    uint64_t tick = 0;  // the World's frame counter when taken
    Vector3<int32_t> position{};
    bool flag = false;

    MORVEK_FIELDS(tick, position, flag)
    bool operator==(const Corpse&) const = default;
};

struct History {
    std::deque<std::pair<uint64_t, std::vector<Contact>>> contacts;  // oldest first, at most kContactTicks
    blood::History blood;
    std::optional<Corpse> corpse;
    std::vector<Wound> wounds;  // the last update's
    std::set<size_t> melee;     // actors hit in melee in the last update
    std::deque<std::pair<uint64_t, Gunshot>> gunshots;  // oldest first, at most kGunshots

    MORVEK_FIELDS(contacts, blood, corpse, wounds, melee, gunshots)
    bool operator==(const History&) const = default;
    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);

    // The contacts recorded for exactly `tick`; empty when it is not held.
    std::vector<Contact> events(uint64_t tick) const;

    // The update's contacts and decals. A tick that does not follow the last
    // one starts the history over.
    void record(uint64_t tick, const morvek_core::morvek2::effects::Frame& frame);
    // The player's corpse mark: taken once when the player lies dead (its
    // flag for the pool deaths outside the first and poolless areas),
    // cleared while the player lives.
    void record_player(const morvek_core::morvek2::world::World& world);
    // The update's shots, after those more than 15 ticks old are dropped.
    void record_gunshots(uint64_t tick, std::span<const Gunshot> shots);
};

}  // namespace morvek_pc::morvek2::native::contact
