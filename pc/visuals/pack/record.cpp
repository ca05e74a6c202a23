// The stored form of a loaded pack. Images are written by hand so that a
// missing or malformed one is refused instead of dereferenced, and reading
// checks what the loader guarantees, since the bytes come from save files.
#include <type_traits>

#include "assets/codec.h"
#include "assets/format.h"
#include "pc/savestate/json.h"
#include "pc/visuals/pack/load.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::pack {

namespace codec = morvek_assets::codec;
using morvek_assets::fail;
using morvek_assets::Status;

namespace {

// Four bytes per pixel, with no row padding: a 2 × 3 image must hold exactly 24.
Status check_image(const pixels::Image& image) {
    if (uint64_t(image.width) * image.height * 4 != image.pixels.size())
        return fail(morvek_assets::format("Image of {} × {} pixels holds {} pixel bytes", image.width, image.height,
                                          image.pixels.size()));
    return {};
}

// The null test must precede check_image, which takes a reference. The order of width, height,
// byte count and bytes is what read_image expects back.
Status write_image(codec::Writer& w, const pixels::SharedImage& image) {
    if (!image) return fail("Asset pack holds an empty image reference");
    MORVEK_TRY(check_image(*image));
    w.varint(image->width);
    w.varint(image->height);
    w.varint(image->pixels.size());
    w.raw(image->pixels);
    return {};
}

// Each call allocates its own image, so two map entries that shared one before writing come back
// with separate, equal copies.
Result<pixels::SharedImage> read_image(codec::Reader& r) {
    pixels::Image image;
    MORVEK_TRY(codec::read(r, image.width));
    MORVEK_TRY(codec::read(r, image.height));
    MORVEK_TRY(codec::read(r, image.pixels));
    MORVEK_TRY(check_image(image));
    return pixels::SharedImage(std::make_shared<const pixels::Image>(std::move(image)));
}

Status write_images(codec::Writer& w, const std::map<std::string, pixels::SharedImage>& images) {
    w.varint(images.size());
    for (const auto& [identity, image] : images) {
        codec::write(w, identity);
        MORVEK_TRY(write_image(w, image));
    }
    return {};
}

Status read_images(codec::Reader& r, std::map<std::string, pixels::SharedImage>& images) {
    const uint64_t count = MORVEK_TRY(r.varint(64));
    // Each entry takes at least one byte, so a count above what remains cannot be honest: 1,000
    // entries with 10 bytes left fail here, before the loop starts.
    if (count > r.remaining()) return codec::ended_early();
    for (uint64_t i = 0; i < count; ++i) {
        std::string identity;
        MORVEK_TRY(codec::read(r, identity));
        pixels::SharedImage image = MORVEK_TRY(read_image(r));
        // If an identity is repeated, the last image wins, and the map ends up smaller than the
        // stored count.
        images.insert_or_assign(std::move(identity), std::move(image));
    }
    return {};
}

// The height image is an option: tag 0, or tag 1 and the image. Written for
// either holder of it, a plain shared reference (null: none) or an optional
// one (present: never null).
template <class Height>
const pixels::SharedImage* present(const Height& height) {
    // The test has to be if constexpr: the branch for the other kind of holder would not compile,
    // and in a template it is discarded unread.
    if constexpr (std::is_same_v<Height, pixels::SharedImage>)
        return height ? &height : nullptr;
    else
        return height ? &*height : nullptr;
}

// The fields carry no names in the stream, so their order here and in read_surface must change
// together.
Status write_surface(codec::Writer& w, const relief::Surface& surface) {
    if (const pixels::SharedImage* height = present(surface.height)) {
        w.byte(1);
        MORVEK_TRY(write_image(w, *height));
    } else {
        w.byte(0);
    }
    codec::write(w, surface.strength);
    codec::write(w, surface.world_tile);
    codec::write(w, surface.uv_tile);
    codec::write(w, surface.snow);
    return {};
}

Status read_surface(codec::Reader& r, relief::Surface& surface) {
    const uint8_t tag = MORVEK_TRY(r.byte());
    // Any other tag is refused rather than taken as present, since what follows could not be told
    // apart from image data.
    if (tag > 1) return codec::bad_byte("option", tag);
    if (tag == 1) surface.height = MORVEK_TRY(read_image(r));
    MORVEK_TRY(codec::read(r, surface.strength));
    MORVEK_TRY(codec::read(r, surface.world_tile));
    MORVEK_TRY(codec::read(r, surface.uv_tile));
    return codec::read(r, surface.snow);
}

// The limit itself is allowed; only a total above it fails.
Status check_total(uint64_t total, const char* message) {
    if (total > kMaxModelTriangles) return fail(message);
    return {};
}

// What the loader guarantees of every pack it builds and the pack's users
// index by.
Status check_loaded(const Pack& pack) {
    // check_total compares with the triangle limit for both sums, so the skin weight limit must be
    // equal to it.
    static_assert(kMaxModelTriangles == kMaxSkinWeights);
    uint64_t triangles = 0;
    // The bound is on the sum over all models, so many small models can exceed it together.
    for (const auto& [model, list] : pack.models) triangles += list.size();
    MORVEK_TRY(check_total(triangles, "Asset pack exceeds one million model triangles"));
    uint64_t influences = 0;
    for (const auto& [model, list] : pack.skins) influences += list.size();
    MORVEK_TRY(check_total(influences, "Asset pack exceeds one million skin weights"));
    for (const auto& [model, weights] : pack.skins) {
        const auto triangles_of = pack.models.find(model);
        // Weights without a replacement model in this pack have no corners to check against and
        // are accepted.
        if (triangles_of == pack.models.end()) continue;
        // Vertex indices count from zero: with 100 weights, a corner may name 0 to 99, and 100 is
        // refused.
        for (const obj::Triangle& triangle : triangles_of->second)
            for (const obj::Corner& corner : triangle.corners)
                if (corner.vertex >= weights.size()) return fail(model + ": missing skin weights for an OBJ vertex");
    }
    // A material's texture is looked up among the images, not the textures, because the latter
    // hold only those that differ from the disc's. A material without a texture needs only a valid
    // blend mode.
    for (const auto& [name, material] : pack.materials)
        if (material.blend > 4 || (material.texture && !pack.images.contains(*material.texture)))
            return fail("Invalid blend mode or missing texture in material " + name);
    return {};
}

}  // namespace

// Writes the fields in the fixed order that codec_read follows. A failure returns at once, and
// whatever was written before it stays in the writer, so the caller must not use that output as a
// pack.
Status Pack::codec_write(codec::Writer& w) const {
    MORVEK_TRY(write_images(w, textures));
    w.varint(surfaces.size());
    for (const auto& [identity, surface] : surfaces) {
        codec::write(w, identity);
        MORVEK_TRY(write_surface(w, surface));
    }
    codec::write(w, water);
    codec::write(w, vegetation);
    codec::write(w, motion);
    MORVEK_TRY(write_images(w, images));
    codec::write(w, models);
    codec::write(w, skins);
    // The patches here and the player models below go through the JSON serializer rather than the
    // codec, and codec_read must use the matching deserializer at the same two places.
    savestate::json::serialize(w, model_patches);
    codec::write(w, materials);
    codec::write(w, lights);
    savestate::json::serialize(w, player_models);
    return {};
}

Status Pack::codec_read(codec::Reader& r) {
    // Any early return below drops this record and leaves the current pack as it was.
    Pack fresh;
    MORVEK_TRY(read_images(r, fresh.textures));
    const uint64_t surfaces = MORVEK_TRY(r.varint(64));
    if (surfaces > r.remaining()) return codec::ended_early();
    for (uint64_t i = 0; i < surfaces; ++i) {
        std::string identity;
        MORVEK_TRY(codec::read(r, identity));
        relief::Surface surface;
        MORVEK_TRY(read_surface(r, surface));
        fresh.surfaces.insert_or_assign(std::move(identity), std::move(surface));
    }
    MORVEK_TRY(codec::read(r, fresh.water));
    MORVEK_TRY(codec::read(r, fresh.vegetation));
    MORVEK_TRY(codec::read(r, fresh.motion));
    MORVEK_TRY(read_images(r, fresh.images));
    MORVEK_TRY(codec::read(r, fresh.models));
    MORVEK_TRY(codec::read(r, fresh.skins));
    fresh.model_patches = MORVEK_TRY(savestate::json::deserialize<model_patch::Patches>(r));
    MORVEK_TRY(codec::read(r, fresh.materials));
    MORVEK_TRY(codec::read(r, fresh.lights));
    fresh.player_models = MORVEK_TRY(savestate::json::deserialize<std::map<std::string, appearance::Body>>(r));
    // Runs once everything is read, because it compares fields with each other: skins with models,
    // and materials with images. It must also come before the assignment, so that an unsound
    // record never replaces a sound one.
    MORVEK_TRY(check_loaded(fresh));
    *this = std::move(fresh);
    return {};
}

// Because the stored form leaves out the selection, packs loaded for different requests compare
// equal if their contents match. The maps iterate in key order, so the order of insertion does not
// matter, nor does whether images are shared or separate copies.
Result<bool> same_bytes(const Pack& a, const Pack& b) {
    codec::Writer first, second;
    MORVEK_TRY(a.codec_write(first));
    MORVEK_TRY(b.codec_write(second));
    return first.bytes == second.bytes;
}

}  // namespace morvek_pc::visuals::pack
