// A death gush of one actor: waiting for its first spurt, flowing from a
// point on one body part, or stopped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::visuals::blood::gush {

// The actor has died; no spurt of its parts has appeared yet.
struct Waiting {
    static constexpr std::string_view variant_name = "Waiting";
    MORVEK_NO_FIELDS()
    bool operator==(const Waiting&) const = default;
};

// Anchored on `part` at `offset` (part-local units); `elapsed` counts the
// updates it has emitted for.
struct Flowing {
    static constexpr std::string_view variant_name = "Flowing";
    interpolation::Part part;
    std::array<float, 3> offset{};
    uint16_t elapsed = 0;

    MORVEK_FIELDS(part, offset, elapsed)
    bool operator==(const Flowing&) const = default;
};

// Over, or never to start; kept until the actor's entry is dropped.
struct Stopped {
    static constexpr std::string_view variant_name = "Stopped";
    MORVEK_NO_FIELDS()
    bool operator==(const Stopped&) const = default;
};

using Gush = std::variant<Waiting, Flowing, Stopped>;

// The part of a flowing gush.
std::optional<interpolation::Part> part(const Gush& gush);

}  // namespace morvek_pc::visuals::blood::gush
