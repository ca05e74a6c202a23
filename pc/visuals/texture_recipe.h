// A texture recipe: how a replacement texture is computed from the game's
// own pixels and a few pack images instead of being shipped finished. A
// starting image, then up to sixteen pixel operations in order, each with
// exact arithmetic so that a recipe gives the same bytes everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/json_pull.h"
#include "assets/result.h"
#include "pc/visuals/pixels.h"
#include "pc/visuals/texture_recipe/resize.h"

namespace morvek_pc::visuals::texture_recipe {

MORVEK_ENUM_NAMES(Filter, "nearest", "bilinear", "bicubic", "lanczos")

// Decodes a pack file (a path relative to the pack's root) into an image.
using Decode = std::function<morvek_assets::Result<pixels::Image>(const std::string& path)>;

// Where an image comes from: the texture's original pixels, the working
// image as it stands, or a PNG file of the pack.
struct Source {
    enum class Kind : uint8_t { original, current, file };
    Kind kind = Kind::original;
    std::string file;  // the pack path, for `file` only

    static Source original() { return {}; }
    static Source current() { return {Kind::current, {}}; }
    static Source from_file(std::string path) { return {Kind::file, std::move(path)}; }
    bool operator==(const Source&) const = default;

    // "original", "current" or {"file": path}.
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

enum class Channel : uint8_t { alpha, red, luma };
MORVEK_ENUM_NAMES(Channel, "alpha", "red", "luma")

// A per-pixel weight of 0..255 from an image's channel, brought to the
// working image's size.
struct Mask {
    Source source;
    Channel channel = Channel::alpha;
    Filter filter = Filter::nearest;
    std::optional<std::array<uint32_t, 2>> intermediate_size;
    std::vector<uint8_t> before;  // 0 or 256 entries
    std::vector<uint8_t> after;   // 0 or 256 entries

    // One byte per pixel of `working`, or the callback's message.
    morvek_assets::Result<std::vector<uint8_t>> pixels(const pixels::Image& working,
                                                       const pixels::Image& original,
                                                       const Decode& decode) const;
    bool operator==(const Mask&) const = default;

    MORVEK_FIELDS(source, channel, filter, intermediate_size, before, after)
    // Every key may be left out; the size is written only when given, the
    // tables only when not empty.
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

struct Step {
    struct Opaque {
        bool operator==(const Opaque&) const = default;
    };
    struct ClearAlpha {
        std::array<uint32_t, 4> rect{};  // x, y, width, height
        bool operator==(const ClearAlpha&) const = default;
        MORVEK_FIELDS(rect)
    };
    struct Resize {
        std::array<uint32_t, 2> size{};
        Filter filter = Filter::nearest;
        bool operator==(const Resize&) const = default;
        MORVEK_FIELDS(size, filter)
    };
    struct Grain {
        std::string image;
        std::string smooth;
        double gain = 0;
        bool operator==(const Grain&) const = default;
        MORVEK_FIELDS(image, smooth, gain)
    };
    struct Overlay {
        std::string image;
        bool operator==(const Overlay&) const = default;
        MORVEK_FIELDS(image)
    };
    struct Blend {
        std::string image;
        float weight = 0;
        bool operator==(const Blend&) const = default;
        MORVEK_FIELDS(image, weight)
    };
    struct MaskBlend {
        std::string image;
        Mask mask;
        bool operator==(const MaskBlend&) const = default;
        MORVEK_FIELDS(image, mask)
    };
    struct Alpha {
        Mask mask;
        bool operator==(const Alpha&) const = default;
        MORVEK_FIELDS(mask)
    };
    struct Matte {
        std::array<uint8_t, 3> color{};
        bool operator==(const Matte&) const = default;
        MORVEK_FIELDS(color)
    };
    using Op = std::variant<Opaque, ClearAlpha, Resize, Grain, Overlay, Blend, MaskBlend, Alpha, Matte>;

    Op op;
    bool operator==(const Step&) const = default;

    // An object whose `op` names the variant, the fields beside it; read
    // also as an array: the name, then the fields in order.
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

struct Recipe {
    Source base;
    std::vector<Step> steps;

    // The limits every recipe must keep, then the path rule for each file.
    morvek_assets::Status validate() const;
    // Every pack path the recipe reads, in reading order, duplicates kept.
    std::vector<std::string> files() const;
    // Validates, then runs the steps on a working image; the first failure
    // ends the recipe and no image comes back.
    morvek_assets::Result<pixels::Image> apply(const pixels::Image& original, const Decode& decode) const;

    bool operator==(const Recipe&) const = default;

    MORVEK_FIELDS(base, steps)
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

}  // namespace morvek_pc::visuals::texture_recipe
