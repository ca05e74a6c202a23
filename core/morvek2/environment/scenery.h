// Scenery fire and animated scenery: the shared flame collider, and the
// models and sprites the environment draws in one world frame.
//
// A flame's phase word (a static's `phases` entry, a fire object's `phase`,
// an actor's `actor_phases` entry) keeps a cycle counter 0 to 127 in its low
// seven bits, bit 7 clear, and in its high byte the collision slot the flame
// last registered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/vector.h"

namespace morvek_core::math {
class Math;
}
namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::morvek2::collision {
class Collision;
}
namespace morvek_core::morvek2::ai::runtime {
struct Agent;
}
namespace morvek_core::morvek2::environment {
struct Object;
class Events;
}  // namespace morvek_core::morvek2::environment

namespace morvek_core::morvek2::environment::scenery {

struct Fire {
    std::optional<size_t> node;  // the shared scene node of the flame collider, made on first use
    int16_t slot = -1;           // the collider's slot as the last contact check found it

    MORVEK_FIELDS(node, slot)
    bool operator==(const Fire&) const = default;

    // Burns the heroes and the flagged actors whose bodies touch the flame
    // collider, reporting to `sink`, then retires the collider.
    morvek_assets::Status contacts(std::span<const ai::runtime::Agent> agents, collision::Collision& collision,
                                   Events& sink);
    // Steps one flame of `size` at `position` by its phase word; a flame in
    // the active part of its cycle takes the shared collider when it is free.
    morvek_assets::Status flame(const math::Vector3<int32_t>& position, bool suppress, int32_t size, int16_t& phase,
                                collision::Collision& collision, scene::Scene& scene);
};

namespace source {
struct Static {
    static constexpr std::string_view variant_name = "Static";
    size_t index = 0;  // a level static object
    MORVEK_FIELDS(index)
    bool operator==(const Static&) const = default;
};
struct Dynamic {
    static constexpr std::string_view variant_name = "Dynamic";
    size_t index = 0;  // an environment object
    MORVEK_FIELDS(index)
    bool operator==(const Dynamic&) const = default;
};
}  // namespace source

using Source = std::variant<source::Static, source::Dynamic>;

struct Model {
    Source source;
    size_t shape = 0;  // into the level's object tables
    bool base = false; // the part of a falling object that stays in place
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> pose{};

    MORVEK_FIELDS(source, shape, base, position, pose)
    bool operator==(const Model&) const = default;

    // The models object `index` is drawn as this frame: one, or a falling
    // object's base and moving part turned by `angle`; none without a shape.
    static std::array<std::optional<Model>, 2> poses(size_t index, const Object& object, int16_t angle,
                                                     const math::Math& math);
};

struct Sprite {
    morvek_assets::texture::Image texture;
    math::Vector3<int32_t> position{};  // centre
    std::array<int32_t, 2> size{};      // width, height
    uint8_t shade = 0;                  // brightness, 128 for flames
    int32_t rotation = 0;
    uint8_t blend = 0;  // drawing mode code, 1 for flames

    MORVEK_FIELDS(texture, position, size, shade, rotation, blend)
    bool operator==(const Sprite&) const = default;
};

inline constexpr uint8_t kFlameShade = 128;
inline constexpr uint8_t kFlameBlend = 1;

// The sprite of a flame of `size` at `position`, which moves to where a
// flame of that size burns: small ones drop, mid-sized ones drop further
// (and with `shift` step aside), large ones rise by the image's height.
Sprite flame(const morvek_assets::texture::Image& image, math::Vector3<int32_t>& position, int32_t size, bool shift);

// A dynamic light of fires, torches and light emitters.
struct Light {
    std::array<int32_t, 2> radii{};
    math::Vector3<int32_t> position{};
    int32_t phase = 0;
    std::array<int16_t, 4> colour{};  // the first four values of a light colour record
    int16_t phase_colour = 0;
    uint8_t intensity = 0;
    uint8_t mode = 0;

    MORVEK_FIELDS(radii, position, phase, colour, phase_colour, intensity, mode)
    bool operator==(const Light&) const = default;
};

struct Frame {
    std::vector<Model> models;  // placed objects and posed models, in the order they were added
    std::vector<Sprite> sprites;
    std::optional<uint8_t> flicker;  // filled by the world
    std::vector<Light> lights;

    MORVEK_FIELDS(models, sprites, flicker, lights)
    bool operator==(const Frame&) const = default;
};

}  // namespace morvek_core::morvek2::environment::scenery
