// One particle of the contact layer: a spark, droplet, snow puff, petal or
// leaf, in world units and seconds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/fields.h"

namespace morvek_pc::visuals::contact {

enum class ParticleKind : uint8_t { Petal, Leaf, Snow, Droplet, Spark };
MORVEK_ENUM_NAMES(ParticleKind, "Petal", "Leaf", "Snow", "Droplet", "Spark")

struct Particle {
    ParticleKind kind = ParticleKind::Petal;
    std::array<float, 3> position{};
    std::array<float, 3> previous{};  // before the last update
    std::array<float, 3> velocity{};  // world units per update
    std::array<float, 3> colour{};    // linear
    float size = 0;
    float age = 0;   // seconds since emission
    float life = 0;  // seconds; removed once `age` reaches it
    float spin = 0;  // radians of the flutter
    std::optional<std::array<float, 3>> rest;  // the normal of the surface it lies on
    std::array<float, 3> origin{};             // where it was emitted

    MORVEK_FIELDS(kind, position, previous, velocity, colour, size, age, life, spin, rest, origin)
    bool operator==(const Particle&) const = default;
};

// The particles of a frame, of which the sparks give light, `fraction` (0
// to 1) of the way into the last update; borrowed for the frame.
struct SparkView {
    std::span<const Particle> particles;  // read: kind Spark only
    float fraction = 0;
};

}  // namespace morvek_pc::visuals::contact
