// The main game's 3-D models: unrelocated TMDs (the console's polygon-model
// layout with every position counted from the TMD itself) and MAD archives of
// body parts; ARC offset tables are in arc.h. The records here are what
// renderers, the pose builder, the weapon tables and the editors work from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::model {

using Short3 = std::array<int16_t, 3>;

// The texture-page and palette words of a textured face, as stored; exactly
// what texture::Vram::texel_address takes.
struct Texture {
    uint16_t page = 0;
    uint16_t clut = 0;

    MORVEK_FIELDS(page, clut)
    bool operator==(const Texture&) const = default;
};

struct Corner {
    uint16_t vertex = 0;
    std::optional<uint16_t> normal;  // absent on unlit faces
    std::array<uint8_t, 3> colour{};
    std::array<uint8_t, 2> uv{};

    MORVEK_FIELDS(vertex, normal, colour, uv)
    bool operator==(const Corner&) const = default;
};

struct Face {
    uint8_t mode = 0;   // the primitive's mode byte as stored
    uint8_t flags = 0;  // the primitive's flag byte as stored
    std::vector<Corner> corners;
    std::optional<Texture> texture;
    bool double_sided = false;
    bool translucent = false;

    MORVEK_FIELDS(mode, flags, corners, texture, double_sided, translucent)
    bool operator==(const Face&) const = default;
};

// One TMD object.
struct Geometry {
    std::vector<Short3> vertices;
    std::vector<uint8_t> vertex_tags;  // filled only by the second game's import
    std::vector<Short3> normals;
    std::vector<Face> faces;

    MORVEK_FIELDS(vertices, vertex_tags, normals, faces)
    bool operator==(const Geometry&) const = default;
    // Every consumer indexes vertices and normals by the corners unchecked, so
    // decoded geometry must keep them in range.
    Status validate() const;
};

// One body part or rigid model piece.
struct Part {
    int16_t parent = -1;  // number of the part it hangs from; negative: a root
    int16_t number = 0;
    Short3 offset{};      // translation relative to the parent
    std::vector<Geometry> geometry;

    MORVEK_FIELDS(parent, number, offset, geometry)
    bool operator==(const Part&) const = default;
};

inline constexpr uint32_t kMadSignature = 0x96102500;
inline constexpr uint32_t kMadSignatureAlt = 0x96102900;
inline constexpr uint32_t kMaxMadParts = 4096;
inline constexpr uint32_t kTmdId = 0x41;
inline constexpr uint32_t kMaxTmdObjects = 1024;
inline constexpr uint32_t kMaxTmdVectors = 65536;
inline constexpr uint32_t kMaxTmdPackets = 1000000;

// The parts of a whole MAD file, in table order.
Result<std::vector<Part>> archive(ByteSpan file);

// One geometry per object of the TMD that starts at the first byte; bytes
// after the TMD are ignored.
Result<std::vector<Geometry>> tmd_model(ByteSpan data);

}  // namespace morvek_assets::model
