// Story faces: eye and mouth patches swapped into a face model's texture by
// the script's facial events, with automatic blinking and talking on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/story/resources.h"
#include "assets/morvek2/story/script.h"
#include "core/random.h"

namespace morvek_core::morvek2::story::faces {

// Eye patches are 0 to 15, mouth patches 16 to 31.
inline constexpr uint8_t kPatches = 32;
inline constexpr uint8_t kMouthPatches = 16;

struct Face {
    int16_t model = 0;
    size_t actor = 0;   // the first actor wearing the face
    uint8_t eyes = 0;   // last explicit eye patch
    uint8_t mouth = 0;  // last explicit mouth code (patch - 16)
    std::optional<uint8_t> blink{};  // none: blinking off
    std::optional<uint8_t> talk{};   // none: talking off

    MORVEK_FIELDS(model, actor, eyes, mouth, blink, talk)
    bool operator==(const Face&) const = default;
};

struct Patch {
    static constexpr std::string_view variant_name = "Patch";
    uint8_t patch = 0;
    int16_t model = 0;
    MORVEK_FIELDS(patch, model)
    bool operator==(const Patch&) const = default;
};
struct Ignite {
    static constexpr std::string_view variant_name = "Ignite";
    size_t actor = 0;
    MORVEK_FIELDS(actor)
    bool operator==(const Ignite&) const = default;
};
using TextureChange = std::variant<Patch, Ignite>;

struct Faces {
    std::vector<Face> faces{};  // in actor order
    size_t cursor = 0;          // next facial event

    MORVEK_FIELDS(faces, cursor)
    bool operator==(const Faces&) const = default;

    // One face per model with patches, for the first actor wearing it,
    // blinking on.
    static Faces create(const morvek_assets::morvek2::story::resources::Resources& resources);

    // The events up to the next frame, then blinking and talking when
    // `animate`; the changes in the order they arose.
    std::vector<TextureChange> update(std::span<const morvek_assets::morvek2::story::Expression> events,
                                      int16_t frame, bool animate, random::Random& random);
};

}  // namespace morvek_core::morvek2::story::faces
