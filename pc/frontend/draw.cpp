/*
 * Collects what the front end draws into a Frame of images by key, a vertex list and batches that
 * name a key and a vertex range. Each drawing method first settles the key of its picture, in most
 * cases through Frame::image, and then hands its corners to push, which converts them for the GPU.
 * Keys made from a picture's content let equal pictures share one entry, and replacements are
 * looked up by the same id. Pictures keeps converted copies between calls so that unchanged images
 * are not converted and hashed again.
 */
#include "pc/frontend/draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "assets/frontend/image.h"
#include "assets/texture/vram.h"
#include "pc/frontend/raster.h"

namespace morvek_pc::frontend::draw {

using visuals::pixels::Image;
using visuals::pixels::SharedImage;

namespace {

// Enough for every picture of the busiest page and the pages beside it;
// past it the longest unused picture goes.
constexpr size_t kMaxPictures = 64;

// A texel coordinate as the 16-bit value the console's texturing reads;
// not a number reads as 0.
uint16_t texel_coordinate(float value) {
    // Written as a negation because comparisons with not a number are false, so it lands here
    // along with zero and negatives. Both ends must be caught before the cast, which is undefined
    // for values that do not fit.
    if (!(value > 0)) return 0;
    if (value >= 65535.0f) return 65535;
    return static_cast<uint16_t>(value);
}

}  // namespace

Image pixels(const morvek_assets::frontend::Image& image) {
    Image out{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), {}};
    // Four bytes for each 16-bit word, allocated up front so that the write pointer stays valid
    // throughout the loop.
    out.pixels.resize(image.pixels.size() * 4);
    uint8_t* write = out.pixels.data();
    for (const uint16_t word : image.pixels) {
        const auto rgba = morvek_assets::texture::rgba8(word);
        std::copy(rgba.begin(), rgba.end(), write);
        write += 4;
    }
    return out;
}

std::string identity(const Image& image) {
    return visuals::catalog::image_id({static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height)},
                                      image.pixels);
}

// Entries are found by the address of the source image. Another image may come to occupy that
// address or its pixels may change, so a hit counts only if size and pixels still match the stored
// copy.
Picture Pictures::get(const morvek_assets::frontend::Image& image) {
    const auto make = [&] {
        auto rgba = std::make_shared<const Image>(pixels(image));
        auto id = identity(*rgba);
        return Picture{std::move(rgba), std::move(id)};
    };
    if (!enabled) return make();
    // Counts calls rather than time; the entry with the lowest used value is the one unused for
    // longest.
    ++clock_;
    auto found = entries_.find(&image);
    if (found != entries_.end() && found->second.width == image.width && found->second.height == image.height &&
        found->second.pixels == image.pixels) {
        found->second.used = clock_;
        return found->second.picture;
    }
    // Room is made only for a new address. A changed image at a known address overwrites its own
    // entry, and the number of entries stays the same.
    if (found == entries_.end() && entries_.size() >= kMaxPictures) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        entries_.erase(oldest);
    }
    Entry& entry = entries_[&image];
    entry.pixels = image.pixels;
    entry.width = image.width;
    entry.height = image.height;
    entry.picture = make();
    entry.used = clock_;
    return entry.picture;
}

Frame Frame::create(std::array<uint32_t, 2> size, SharedReplacements replacements) {
    Frame frame;
    frame.replacements = std::move(replacements);
    // Both sides must be above 0, since push divides by them.
    frame.size = {static_cast<float>(size[0]), static_cast<float>(size[1])};
    return frame;
}

std::string Frame::image(Image image) {
    // The id has to be taken before the pixels are moved away in the next statement.
    std::string id = identity(image);
    return this->image(Picture{std::make_shared<const Image>(std::move(image)), std::move(id)});
}

std::string Frame::image(const Picture& picture) {
    if (replacements) {
        if (const auto found = replacements->find(picture.id); found != replacements->end()) {
            // The replacement gets a key of its own and is marked smooth there, so the original's
            // key stays unmarked.
            std::string key = picture.id + ":hd";
            smooth.insert(key);
            images.try_emplace(key, found->second);
            return key;
        }
    }
    images.try_emplace(picture.id, picture.rgba);
    return picture.id;
}

void Frame::triangles(const morvek_assets::frontend::Image& image, std::span<const raster::Vertex> corners,
                      raster::Blend blend, bool smooth_flag) {
    auto rgba = std::make_shared<const Image>(pixels(image));
    std::string id = identity(*rgba);
    triangles(Picture{std::move(rgba), std::move(id)}, {image.width, image.height}, corners, blend, smooth_flag);
}

void Frame::triangles(const Picture& picture, std::array<size_t, 2> image_size, std::span<const raster::Vertex> corners,
                      raster::Blend blend, bool smooth_flag) {
    const std::string key = image(picture);
    // Smoothing belongs to the key, not to the batch: other triangles in this frame with the same
    // key are affected too.
    if (smooth_flag) smooth.insert(key);
    UvMap uv;
    uv.extent = {static_cast<float>(image_size[0]), static_cast<float>(image_size[1])};
    // Without corners the box would keep its infinities, so the default bounds stay.
    if (!corners.empty()) {
        std::array<float, 4> box{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        for (const auto& corner : corners) {
            box[0] = std::min(box[0], corner.uv[0]);
            box[1] = std::min(box[1], corner.uv[1]);
            box[2] = std::max(box[2], corner.uv[0]);
            box[3] = std::max(box[3], corner.uv[1]);
        }
        // Corners come in texels and the bounds are stored as fractions: texels 16 to 32 of a
        // picture 64 wide give 0.25 to 0.5. Fractions also hold when a replacement of another size
        // is drawn.
        uv.bounds = {box[0] / uv.extent[0], box[1] / uv.extent[1], box[2] / uv.extent[0], box[3] / uv.extent[1]};
    }
    push(key, corners, blend, uv);
}

void Frame::textured(const std::string& key, SharedImage picture, const std::array<raster::Vertex, 3>& corners,
                     raster::Blend blend) {
    // The caller's key is taken as it is. If it already exists in this frame, the earlier picture
    // stays and this one is dropped.
    images.try_emplace(key, std::move(picture));
    push(key, corners, blend, UvMap{});
}

void Frame::model(const morvek_assets::texture::Vram& vram, uint64_t texture, const std::array<raster::Vertex, 3>& corners,
                  raster::Blend blend) {
    // Untextured triangles use one white pixel, so their colour comes from the corner light alone
    // and they share the textured path.
    if ((texture & raster::kTextured) == 0) {
        // Identified once: hashing it per triangle dominated untextured models.
        static const Picture white = [] {
            Image pixel{1, 1, {255, 255, 255, 255}};
            std::string id = identity(pixel);
            return Picture{std::make_shared<const Image>(std::move(pixel)), std::move(id)};
        }();
        const std::string key = image(white);
        push(key, corners, blend, UvMap{.fixed = true, .at = {0.5f, 0.5f}});
        return;
    }
    // Starts inside out so that the first corner sets all four sides.
    std::array<uint16_t, 4> box{0xFFFF, 0xFFFF, 0, 0};
    for (const auto& corner : corners) {
        const uint16_t u = texel_coordinate(corner.uv[0]);
        const uint16_t v = texel_coordinate(corner.uv[1]);
        box = {std::min(box[0], u), std::min(box[1], v), std::max(box[2], u), std::max(box[3], v)};
    }
    box[0] = std::min<uint16_t>(box[0], 255);
    box[1] = std::min<uint16_t>(box[1], 255);
    // The page sits in bits 16 to 31 of the texture word and the palette in bits 32 to 47; the
    // casts cut off the rest.
    const auto page = static_cast<uint16_t>(texture >> 16);
    const auto palette = static_cast<uint16_t>(texture >> 32);
    const auto region = visuals::catalog::Region::find(vram, page, palette, box);
    // Remembers the key for each region, so triangles on the same region decode and hash its
    // pixels once. Later ones do not read vram again.
    auto known = regions.find(region);
    if (known == regions.end()) {
        Image picture{region.width, region.height, region.original_pixels(vram)};
        known = regions.emplace(region, image(std::move(picture))).first;
    }
    UvMap uv;
    // The picture holds only the region, so its corner is subtracted first: with region.u 64 and
    // width 32, a u of 80 becomes 0.5.
    uv.origin = {static_cast<float>(region.u), static_cast<float>(region.v)};
    uv.extent = {static_cast<float>(region.width), static_cast<float>(region.height)};
    push(known->second, corners, blend, uv);
}

void Frame::fade(int32_t level) {
    if (level <= 0) return;
    const std::string key = image(Image{1, 1, {255, 255, 255, 128}});
    // Twice the level, capped at 255 and scaled so that full strength is 128, which push turns
    // into 1. Level 64 gives about 64.3, or roughly half; 128 and above give the full amount. The
    // 64-bit product keeps large levels from overflowing.
    const float light = static_cast<float>(std::min<int64_t>(2 * int64_t(level), 255)) * 128.0f / 255.0f;
    const float w = size[0];
    const float h = size[1];
    const std::array<std::array<float, 2>, 4> corner{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    std::array<raster::Vertex, 6> six{};
    // Two triangles sharing the diagonal from corner 0 to corner 2 cover the whole frame.
    constexpr std::array<int, 6> kOrder{0, 1, 2, 0, 2, 3};
    for (size_t i = 0; i < six.size(); ++i) six[i] = {corner[kOrder[i]], {0, 0}, {light, light, light}};
    push(key, six, raster::Blend::Subtract, UvMap{.fixed = true, .at = {0, 0}});
}

void Frame::push(const std::string& key, std::span<const raster::Vertex> corners, raster::Blend blend, const UvMap& uv) {
    const auto first = static_cast<uint32_t>(vertices.size());
    for (const auto& corner : corners) {
        GpuVertex out;
        // Pixels become clip coordinates from -1 to 1 with y turned over: the top left corner (0,
        // 0) maps to (-1, 1). Light of 128 becomes a colour factor of 1, and brighter light goes
        // above it.
        out.position = {corner.position[0] / size[0] * 2 - 1, -(corner.position[1] / size[1] * 2 - 1)};
        out.uv = uv.fixed ? uv.at
                          : std::array<float, 2>{(corner.uv[0] - uv.origin[0]) / uv.extent[0],
                                                 (corner.uv[1] - uv.origin[1]) / uv.extent[1]};
        out.color = {corner.light[0] / 128, corner.light[1] / 128, corner.light[2] / 128};
        out.uv_bounds = uv.bounds;
        out.room = 0;
        vertices.push_back(out);
    }
    // The range runs from first up to, but not including, the vertex count after the loop.
    batches.push_back({key, first, static_cast<uint32_t>(vertices.size()), blend});
}

}  // namespace morvek_pc::frontend::draw
