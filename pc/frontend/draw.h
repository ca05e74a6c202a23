// One repaint of a front-end screen as GPU triangles: a single vertex list
// cut into batches of one image and one blend, and the images under their
// texture identities, so the GPU paint uploads each distinct picture once
// and the user's HD artwork can stand in for a retail picture by name while
// geometry and texture coordinates stay the retail ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pc/visuals/catalog.h"
#include "pc/visuals/pixels.h"

namespace morvek_assets::frontend {
struct Image;
}

namespace morvek_pc::frontend::raster {
enum class Blend : uint8_t;
struct Vertex;
}  // namespace morvek_pc::frontend::raster

namespace morvek_pc::frontend::draw {

using Replacements = std::map<std::string, visuals::pixels::SharedImage>;
using SharedReplacements = std::shared_ptr<const Replacements>;
// Direction, color, horizon, zenith, options, precipitation.
using Lighting = std::array<std::array<float, 4>, 6>;

// The vertex-buffer record, all f32.
struct GpuVertex {
    std::array<float, 2> position{};  // clip space
    std::array<float, 2> uv{};        // 0-1 across the image
    std::array<float, 3> color{};     // light / 128
    std::array<float, 4> uv_bounds{};  // u min, v min, u max, v max
    float room = 0;                    // non-zero: the shop room's lighting
    bool operator==(const GpuVertex&) const = default;
};
static_assert(sizeof(GpuVertex) == 48);
static_assert(offsetof(GpuVertex, position) == 0);
static_assert(offsetof(GpuVertex, uv) == 8);
static_assert(offsetof(GpuVertex, color) == 16);
static_assert(offsetof(GpuVertex, uv_bounds) == 28);
static_assert(offsetof(GpuVertex, room) == 44);

struct Batch {
    std::string key;  // of `images`
    uint32_t first = 0;
    uint32_t end = 0;  // one past the last vertex
    raster::Blend blend{};
    bool operator==(const Batch&) const = default;
};

// A 16-bit picture as recorded: its RGBA conversion and identity.
struct Picture {
    visuals::pixels::SharedImage rgba;
    std::string id;
};

// The pictures of source images kept across repaints, so a steady screen
// is not converted and hashed again on every repaint. An entry is found by
// the image's address and used only while the image still holds the very
// pixels it was made from (a recoloured palette entry drops it).
class Pictures {
public:
    bool enabled = true;

    Picture get(const morvek_assets::frontend::Image& image);

private:
    struct Entry {
        std::vector<uint16_t> pixels;
        size_t width = 0;
        size_t height = 0;
        Picture picture;
        uint64_t used = 0;
    };
    std::map<const morvek_assets::frontend::Image*, Entry> entries_;
    uint64_t clock_ = 0;
};

struct Frame {
    std::vector<GpuVertex> vertices;
    std::vector<Batch> batches;
    SharedReplacements replacements;
    std::map<std::string, visuals::pixels::SharedImage> images;
    std::set<std::string> smooth;  // keys sampled with linear filtering
    Lighting lighting{};
    std::array<float, 2> size{};
    std::map<visuals::catalog::Region, std::string> regions;  // key made per region this frame

    static Frame create(std::array<uint32_t, 2> size, SharedReplacements replacements);

    // The key of an RGBA picture: its identity, or identity + ":hd" for a
    // replaced one (whose replacement is kept instead); the first picture
    // stored under a key stays.
    std::string image(visuals::pixels::Image image);
    // The same for a picture whose identity is already known.
    std::string image(const Picture& picture);
    void triangles(const morvek_assets::frontend::Image& image, std::span<const raster::Vertex> vertices,
                   raster::Blend blend, bool smooth);
    void triangles(const Picture& picture, std::array<size_t, 2> size, std::span<const raster::Vertex> vertices,
                   raster::Blend blend, bool smooth);
    // uv already normalised; no identity is computed.
    void textured(const std::string& key, visuals::pixels::SharedImage image, const std::array<raster::Vertex, 3>& vertices,
                  raster::Blend blend);
    void model(const morvek_assets::texture::Vram& vram, uint64_t texture, const std::array<raster::Vertex, 3>& vertices,
               raster::Blend blend);
    // Subtracts 2 × level (at most 255) from every channel; nothing at 0 or
    // below.
    void fade(int32_t level);

    // How a call's texel coordinates become normalised ones: (uv - origin)
    // / extent, or `at` for every vertex when `fixed`.
    struct UvMap {
        std::array<float, 2> origin{};
        std::array<float, 2> extent{1, 1};
        std::array<float, 4> bounds{0, 0, 1, 1};
        bool fixed = false;
        std::array<float, 2> at{};
    };
    // Appends the converted vertices and one batch over them.
    void push(const std::string& key, std::span<const raster::Vertex> corners, raster::Blend blend, const UvMap& uv);
};

// Every texel through the console's 16-bit to RGBA rule.
visuals::pixels::Image pixels(const morvek_assets::frontend::Image& image);
// The texture identity of an RGBA picture.
std::string identity(const visuals::pixels::Image& image);

}  // namespace morvek_pc::frontend::draw
