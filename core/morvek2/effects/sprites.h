// Sprite effects: a group of animated particles around an origin, moving and
// fading by one of seven motions, and the sprite each draws this frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/blood.h"
#include "core/morvek2/effects/contact.h"
#include "core/morvek2/effects/surface.h"

namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::morvek2::visibility {
struct View;
}

namespace morvek_core::morvek2::effects::sprites {

struct Drawing;

struct Frame {
    uint8_t sprite = 0;     // effect sprite image, also the pool's rotation slot
    int16_t duration = 0;   // extra frames the image stays
    MORVEK_FIELDS(sprite, duration)
    bool operator==(const Frame&) const = default;
};

struct Particle {
    math::Vector3<int16_t> offset{};  // from the origin; mostly a direction scaled by age
    int16_t age = 0;                  // negative: a start delay
    size_t frame = 0;                 // into `frames`
    int16_t tick = 0;                 // frames the current image has shown

    MORVEK_FIELDS(offset, age, frame, tick)
    bool operator==(const Particle&) const = default;
};

namespace motion {
struct Plain {
    static constexpr std::string_view variant_name = "Plain";
    MORVEK_NO_FIELDS()
    bool operator==(const Plain&) const = default;
};
struct Dust {
    static constexpr std::string_view variant_name = "Dust";
    std::vector<int16_t> sizes;  // one per particle
    MORVEK_FIELDS(sizes)
    bool operator==(const Dust&) const = default;
};
struct Smoke {
    static constexpr std::string_view variant_name = "Smoke";
    MORVEK_NO_FIELDS()
    bool operator==(const Smoke&) const = default;
};
struct Disperse {
    static constexpr std::string_view variant_name = "Disperse";
    MORVEK_NO_FIELDS()
    bool operator==(const Disperse&) const = default;
};
struct Burst {
    static constexpr std::string_view variant_name = "Burst";
    MORVEK_NO_FIELDS()
    bool operator==(const Burst&) const = default;
};
struct Pulse {
    static constexpr std::string_view variant_name = "Pulse";
    MORVEK_NO_FIELDS()
    bool operator==(const Pulse&) const = default;
};
struct Gas {
    static constexpr std::string_view variant_name = "Gas";
    MORVEK_NO_FIELDS()
    bool operator==(const Gas&) const = default;
};
}  // namespace motion

using Motion = std::variant<motion::Plain, motion::Dust, motion::Smoke, motion::Disperse, motion::Burst, motion::Pulse,
                            motion::Gas>;

struct Sprites {
    static constexpr std::string_view variant_name = "Sprites";
    std::optional<ContactKind> contact;  // reported when a particle starts
    std::optional<Emission> emission;    // every live particle lights the frame
    math::Vector3<int32_t> origin{};
    std::optional<size_t> node;          // followed; none: `origin` is in world space
    math::Vector3<int16_t> velocity{};
    std::array<uint8_t, 3> colour{};
    math::Vector3<int16_t> fade{};
    std::array<std::array<int16_t, 2>, 2> size{};  // start (width, height), end
    std::vector<Frame> frames;
    std::vector<Particle> particles;
    int16_t lifetime = 0;
    int16_t spin = 0;
    int16_t drift = 0;
    int32_t depth_bias = 0;
    Motion motion;

    MORVEK_FIELDS(contact, emission, origin, node, velocity, colour, fade, size, frames, particles, lifetime, spin,
                  drift, depth_bias, motion)
    bool operator==(const Sprites&) const = default;

    // One frame showing `sprite`, `count` particles at rest, colour 128 and
    // everything else zero or absent, motion Plain.
    static Sprites create(uint8_t sprite, const math::Vector3<int32_t>& origin, size_t count, int16_t lifetime);

    // What one frame's particle steps share.
    struct Pass {
        const std::optional<math::Matrix>& node;  // the followed node's world matrix
        const visibility::View& view;
        int16_t period;
        bool still;
        std::vector<int32_t>& rotations;  // the pool's, per sprite image
        std::vector<Drawing>& drawings;
        std::vector<Emitter>& emitters;
    };

    // Ages, moves, projects and draws every particle, then moves the group;
    // whether it is still alive. A failure keeps what was already advanced.
    morvek_assets::Result<bool> update(scene::Scene& scene, const visibility::View& view,
                                       std::vector<int32_t>& rotations, std::vector<Drawing>& drawings,
                                       std::vector<Emitter>& emitters);
    // The step of particle i.
    morvek_assets::Status advance(size_t i, const Pass& pass);
};

// One frame per image of first..=last, each shown once; empty when last <
// first.
std::vector<Frame> frame_range(uint8_t first, uint8_t last);
// The explosion's fireball: images 6 to 10 with the given durations.
std::vector<Frame> explosion_frames(const std::array<int16_t, 5>& durations);

// One sprite to draw this frame.
struct Drawing {
    std::optional<blood::Particle> blood;  // present for falling blood drops
    std::optional<ContactKind> contact;
    uint8_t sprite = 0;
    math::Vector3<int32_t> position{};
    std::array<int16_t, 2> size{};    // world units
    std::array<int16_t, 2> screen{};  // scaled by distance, wrapping
    std::array<uint8_t, 3> colour{};
    int32_t rotation = 0;  // degrees times 4096
    int16_t depth = 0;
    surface::Blend blend = surface::Blend::Sprite;

    MORVEK_FIELDS(blood, contact, sprite, position, size, screen, colour, rotation, depth, blend)
    bool operator==(const Drawing&) const = default;
};

}  // namespace morvek_core::morvek2::effects::sprites
