// A stage's props: the environmental records (type 11) of its STAGE.CON
// joined with the hinged-object and sprite tables of the main executable.
// Scrolling textures are uploaded into the mission's video memory and tiled
// two by two beside it while loading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::texture {
struct Vram;
}

namespace morvek_assets::misc {

inline constexpr uint32_t kHingedAddress = 0x8008E624;
inline constexpr size_t kHingedRows = 11;
inline constexpr uint32_t kHingedAlternateAddress = 0x8008E6A8;
inline constexpr size_t kHingedAlternateRows = 3;
inline constexpr size_t kHingedRowSize = 12;
inline constexpr uint32_t kSpritesAddress = 0x8008E6CC;
inline constexpr size_t kSpriteRows = 2;
inline constexpr size_t kSpriteRowSize = 8;
inline constexpr uint32_t kScrollingNamesAddress = 0x80012788;  // u32 name address per image index

inline constexpr size_t kContentsRecordSize = 32;
inline constexpr int16_t kEnvironmentalType = 11;
inline constexpr size_t kMaxSpawns = 200;  // scrolling textures not counted
inline constexpr uint32_t kScrollingImages = 7;
inline constexpr uint32_t kMaxModelIndex = 32;
inline constexpr uint32_t kMaxSprite = 61;
// Where the first tiled copy of a scrolling texture goes.
inline constexpr uint16_t kScrollingCursorX = 832;
inline constexpr uint16_t kScrollingCursorY = 256;

// A door, gate or other object that turns about hinges.
struct Hinged {
    std::array<std::optional<uint64_t>, 2> models{};  // indices into the stage's object models
    uint16_t value = 0;

    MORVEK_FIELDS(models, value)
    bool operator==(const Hinged&) const = default;
};

// (sprite number, value)
using SpriteRow = std::pair<uint8_t, int32_t>;

namespace kind {

struct Plain {
    static constexpr std::string_view variant_name = "Plain";
    MORVEK_NO_FIELDS()
    bool operator==(const Plain&) const = default;
};
struct Parameters {
    static constexpr std::string_view variant_name = "Parameters";
    std::array<int32_t, 2> values{};  // the second and third parameters
    MORVEK_FIELDS(values)
    bool operator==(const Parameters&) const = default;
};
struct HingedPrimary {
    static constexpr std::string_view variant_name = "HingedPrimary";
    int16_t yaw = 0;
    uint64_t index = 0;  // into Misc::hinged
    MORVEK_FIELDS(yaw, index)
    bool operator==(const HingedPrimary&) const = default;
};
struct HingedAlternate {
    static constexpr std::string_view variant_name = "HingedAlternate";
    int16_t yaw = 0;
    uint64_t index = 0;  // into Misc::hinged_alternate
    MORVEK_FIELDS(yaw, index)
    bool operator==(const HingedAlternate&) const = default;
};
struct Snowfall {
    static constexpr std::string_view variant_name = "Snowfall";
    MORVEK_NO_FIELDS()
    bool operator==(const Snowfall&) const = default;
};
struct Sprite {
    static constexpr std::string_view variant_name = "Sprite";
    uint64_t index = 0;  // into Misc::sprites
    MORVEK_FIELDS(index)
    bool operator==(const Sprite&) const = default;
};
struct ScrollingTexture {
    static constexpr std::string_view variant_name = "ScrollingTexture";
    std::array<uint16_t, 4> source{};  // x, y, width, height in video memory (x and width in words)
    uint16_t target_x = 0;             // the first tiled copy
    uint16_t target_y = 0;
    std::array<int16_t, 2> values{};   // low 16 bits of record offsets 12 and 16
    MORVEK_FIELDS(source, target_x, target_y, values)
    bool operator==(const ScrollingTexture&) const = default;
};
struct Value {
    static constexpr std::string_view variant_name = "Value";
    int32_t value = 0;
    MORVEK_FIELDS(value)
    bool operator==(const Value&) const = default;
};
struct Triple {
    static constexpr std::string_view variant_name = "Triple";
    uint8_t first = 0;
    int16_t second = 0;
    int16_t third = 0;
    MORVEK_FIELDS(first, second, third)
    bool operator==(const Triple&) const = default;
};

}  // namespace kind

// Environmental kinds 0 to 7 in this order, kind 0 split by its first
// parameter.
using Kind = std::variant<kind::Plain, kind::Parameters, kind::HingedPrimary, kind::HingedAlternate, kind::Snowfall,
                          kind::Sprite, kind::ScrollingTexture, kind::Value, kind::Triple>;

struct Spawn {
    uint64_t placement = 0;  // the record's index in STAGE.CON, records of every type counted
    std::array<int32_t, 3> position{};
    Kind kind;

    MORVEK_FIELDS(placement, position, kind)
    bool operator==(const Spawn&) const = default;
};

struct Misc {
    std::vector<Spawn> spawns;
    std::vector<Hinged> hinged;
    std::vector<Hinged> hinged_alternate;
    std::vector<SpriteRow> sprites;

    MORVEK_FIELDS(spawns, hinged, hinged_alternate, sprites)
    bool operator==(const Misc&) const = default;
    // Decoded props must name models, sprites and table rows that exist.
    Status validate() const;
    // Every leaf model that a placed door or gate names must be one of the
    // stage's `objects` object models; rows no spawn uses are not checked.
    Status check_models(size_t objects) const;

    // The props of a stage's STAGE.CON `contents` with the tables of the main
    // executable. Uploads and tiles the stage's scrolling textures into
    // `vram`; what was uploaded before a failure stays there.
    static Result<Misc> load(const AssetReader& assets, const executable::Executable& main, ByteSpan contents,
                             texture::Vram& vram);
    // Whether one of the first 200 environmental records is snowfall.
    static bool has_snowfall(ByteSpan contents);
};

}  // namespace morvek_assets::misc
