// The second game's effect pool: sprite groups, point sprays, blood drops and
// pools, ripples, ribbons, paper and leaves, oldest first, and the lists the
// pool publishes each frame for drawing, lighting and the host's contacts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/effects.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/blood.h"
#include "core/morvek2/effects/contact.h"
#include "core/morvek2/effects/debris.h"
#include "core/morvek2/effects/paper.h"
#include "core/morvek2/effects/points.h"
#include "core/morvek2/effects/ribbon.h"
#include "core/morvek2/effects/sprites.h"
#include "core/morvek2/effects/surface.h"
#include "core/morvek2/effects/water.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/visibility.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_core::morvek2::effects {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr size_t kPoolCapacity = 62;

struct Frame;

// A blood spurt: where, how hard, along which yaw, and how fast its drops
// fall.
struct Spurt {
    math::Vector3<int32_t> position{};
    int32_t speed = 0;
    int16_t angle = 0;
    int16_t gravity = 0;
};

// The stored variant index is the order here.
using Effect = std::variant<sprites::Sprites, points::Points, blood::Blood, blood::Pool, water::Ripple,
                            ribbon::Ribbon, paper::Paper, paper::Leaves, debris::Debris>;

struct Effects {
    std::vector<Effect> effects;     // oldest first, at most kPoolCapacity
    std::vector<int32_t> rotations;  // per sprite image, the angle last written; never shrinks
    bool alternate = false;          // flipped by every blood spawn

    // Stored with the flag before the rotations.
    MORVEK_FIELDS(effects, alternate, rotations)
    bool operator==(const Effects&) const = default;

    // Adds one entry; a full pool evicts its oldest entry that is not a
    // ribbon, and fails when every entry is one.
    Status insert(Effect effect);

    // Advances every entry once, oldest first, into a new frame; finished
    // entries leave the pool. A failure is returned at once, the entries
    // already advanced staying advanced.
    morvek_assets::Result<Frame> update(scene::Scene& scene, const visibility::View& view,
                                        const morvek_assets::morvek2::collision::Collision& collision,
                                        terrain::Cursor& cursor, const math::Math& math);
    // `update` into `frame`, emptied first: its lists keep their room, so a
    // frame reused every update allocates nothing. Left partly written on a
    // failure.
    Status update_into(Frame& frame, scene::Scene& scene, const visibility::View& view,
                       const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                       const math::Math& math);

    // The spawners. Each adds its entries through `insert` and returns the
    // first failure, keeping the entries already added.
    Status blood(const Spurt& spurt, const math::Math& math, const morvek_assets::morvek2::effects::Rules& rules,
                 random::Random& random);
    // Kind 0 is dust, which `suppress_dust` leaves out.
    Status smoke(const math::Vector3<int32_t>& position, uint8_t kind, bool suppress_dust, const math::Math& math,
                 random::Random& random);
    // Flames on the body parts the rules list, by their scene nodes.
    Status burn(std::span<const size_t> nodes, int32_t step, int16_t lifetime,
                const morvek_assets::morvek2::effects::Rules& rules);
    Status heal(std::span<const size_t> nodes, uint8_t kind, const morvek_assets::morvek2::effects::Rules& rules,
                random::Random& random);
    // A trail along the (x, z) direction: kind 0 dust, 2 bubbles.
    Status trail(const math::Vector3<int32_t>& position, std::array<int32_t, 2> direction, uint8_t kind,
                 bool suppress_dust, random::Random& random);
    // A spray along the (x, z) direction; a colour of exactly (128, 0, 0),
    // packed red | green << 8 | blue << 16, is blood.
    Status directional_blood(const math::Vector3<int32_t>& position, const math::Vector3<int32_t>& direction,
                             uint32_t colour, int16_t gravity, const morvek_assets::morvek2::effects::Rules& rules,
                             random::Random& random);
    // The pool under a body, on the floor found below `position` (whose y
    // becomes that floor's).
    Status death_pool(math::Vector3<int32_t>& position, const morvek_assets::morvek2::collision::Collision& collision,
                      terrain::Cursor& cursor);
    Status explosion(const math::Vector3<int32_t>& position, bool small, const math::Math& math,
                     random::Random& random);
    // The pieces a broken object throws, its collider `tall` (half height).
    Status scatter(const environment::Debris& record, int32_t tall);
    Status dispersing_smoke(const math::Vector3<int32_t>& position, const math::Vector3<int32_t>& velocity,
                            uint8_t kind, random::Random& random);
    Status confusion_powder(const math::Vector3<int32_t>& position, int16_t angle, const math::Math& math,
                            const morvek_assets::morvek2::effects::Rules& rules);
    Status sleep_gas(const math::Vector3<int32_t>& position, int16_t heading, const math::Math& math);
    Status fuse(const math::Vector3<int32_t>& position, const morvek_assets::morvek2::effects::Rules& rules,
                random::Random& random);
    // Kind 0 is the large flash.
    Status flash(const math::Vector3<int32_t>& position, uint8_t kind);
    // Sixteen papers of one kind (0 to 3).
    Status paper(const math::Vector3<int32_t>& position, uint8_t kind, const math::Math& math, random::Random& random);
    Status impact(const math::Vector3<int32_t>& position, const math::Vector3<int32_t>& direction,
                  const math::Math& math, const morvek_assets::morvek2::effects::Rules& rules, random::Random& random);
    // A splash of strength `size` at a water-surface point: a sprite burst,
    // then four droplet sprays each with a delayed ripple.
    Status splash(const math::Vector3<int32_t>& position, int32_t size, const math::Math& math,
                  random::Random& random);
    // The four droplet sprays alone.
    Status water_spray(const math::Vector3<int32_t>& position, int32_t size, random::Random& random);
    // One ripple on the flat, 32 frames.
    Status ripple(const math::Vector3<int32_t>& position, int32_t speed);
    // Perhaps a ripple on water near `position` (moved in place: probed from
    // above, mostly scattered ahead of the camera).
    Status ambient_ripple(math::Vector3<int32_t>& position, const visibility::View& view,
                          const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                          random::Random& random);

    // A new attached ribbon for `source`, any attached one of it detached
    // first.
    Status start_ribbon(const ribbon::Source& source);
    // Feeds the newest attached ribbon of `source`; none detaches it.
    void sample_ribbon(const ribbon::Source& source, const std::optional<ribbon::Sample>& sample);
};

// What one update publishes, each list in pool order.
struct Frame {
    std::vector<Contact> contacts;
    std::vector<Emitter> emitters;
    std::vector<sprites::Drawing> sprites;
    std::vector<points::Drawing> points;
    std::vector<surface::Quad> quads;
    std::vector<ribbon::Drawing> ribbons;
    std::vector<math::Vector3<int32_t>> landings;  // where a blood drop reached a surface
    std::vector<debris::Drawing> pieces;  // of broken objects

    MORVEK_FIELDS(contacts, emitters, sprites, points, quads, ribbons, landings, pieces)
    bool operator==(const Frame&) const = default;

    // Every list emptied, its room kept.
    void clear() {
        contacts.clear();
        emitters.clear();
        sprites.clear();
        points.clear();
        quads.clear();
        ribbons.clear();
        landings.clear();
        pieces.clear();
    }
};

}  // namespace morvek_core::morvek2::effects
