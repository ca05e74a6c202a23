// A second-game map's placement tables (map.osd and its variants): one
// Bounds record per object model of the variant's object archive, then the
// static, interactive and trigger placements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::level::objects {

// The four object sets of a map, chosen per sequence.
enum class Variant : uint8_t { Base, Alternate, Extra, ExtraAlternate };
MORVEK_ENUM_NAMES(Variant, "Base", "Alternate", "Extra", "ExtraAlternate")
inline constexpr std::array<Variant, 4> kVariants = {Variant::Base, Variant::Alternate, Variant::Extra,
                                                     Variant::ExtraAlternate};

// The variant's files in the map folder.
std::string_view placement_file(Variant variant);
std::string_view object_archive(Variant variant);

inline constexpr uint64_t kHeaderSize = 12;
inline constexpr uint64_t kRecordSize = 12;
// Placement positions are stored in tenths and angles in 256ths of a turn.
inline constexpr int32_t kPositionScale = 10;
inline constexpr int16_t kAngleScale = 16;
// The interactive kind whose model gets a stump when it falls.
inline constexpr uint16_t kTreeKind = 14;

using Position = std::array<int32_t, 3>;

struct Bounds {
    std::array<int16_t, 3> offset{};  // the model's centre relative to its placement
    int16_t height = 0;
    int16_t width = 0;  // horizontal half-extents of the collision box
    int16_t depth = 0;

    MORVEK_FIELDS(offset, height, width, depth)
    bool operator==(const Bounds&) const = default;
};

// A static placement showing an object model...
struct Model {
    static constexpr std::string_view variant_name = "Model";
    uint32_t index = 0;

    MORVEK_FIELDS(index)
    bool operator==(const Model&) const = default;
};
// ...or carrying a code the environment interprets.
struct Code {
    static constexpr std::string_view variant_name = "Code";
    uint16_t value = 0;

    MORVEK_FIELDS(value)
    bool operator==(const Code&) const = default;
};
using StaticSource = std::variant<Model, Code>;

struct Static {
    Position position{};
    std::array<int16_t, 3> rotation{};  // x, y, 0 in 4096ths of a turn
    StaticSource source = Model{};

    MORVEK_FIELDS(position, rotation, source)
    bool operator==(const Static&) const = default;
};

struct Dynamic {
    Position position{};
    int16_t angle = 0;  // yaw in 4096ths of a turn
    uint16_t kind = 0;
    std::optional<uint32_t> model;    // always present after parsing
    std::optional<uint32_t> trigger;  // an index into the triggers

    MORVEK_FIELDS(position, angle, kind, model, trigger)
    bool operator==(const Dynamic&) const = default;
};

struct Trigger {
    Position position{};
    int16_t angle = 0;
    int16_t kind = 0;
    uint16_t target = 0;

    MORVEK_FIELDS(position, angle, kind, target)
    bool operator==(const Trigger&) const = default;
};

struct Objects {
    Variant variant = Variant::Base;
    std::vector<Bounds> bounds;
    std::vector<Static> statics;
    std::vector<Dynamic> dynamics;
    std::vector<Trigger> triggers;

    MORVEK_FIELDS(variant, bounds, statics, dynamics, triggers)
    bool operator==(const Objects&) const = default;
    // The environment indexes models and triggers by these numbers, so a
    // decoded table must hold what parse guarantees (an absent dynamic model
    // stays allowed: the stage loader reports it for trees).
    Status validate() const;

    // `models` is the number of object models in the variant's archive.
    static Result<Objects> parse(ByteSpan osd, Variant variant, size_t models);

    size_t static_model_count() const;
    // Every placement that is not a static model.
    size_t unrendered_count() const;
};

}  // namespace morvek_assets::morvek2::level::objects
