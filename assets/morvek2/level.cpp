/*
 * Builds a playable map from its stage folder and the executable's level table: scenery, object
 * models, placements, collision, background and one video-memory image that the textures share.
 * load_variant does the work, and japanese_scene first chooses the object variant from map,
 * sequence and story mode. Textures must be in video memory before water and transparency are
 * worked out, because both look at the uploaded images. validate checks that the finished parts
 * agree with each other, and capture hands them to a checkpoint.
 */
#include "assets/morvek2/level.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <limits>

#include "assets/checkpoint.h"
#include "assets/executable.h"
#include "assets/model/arc.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::level {

namespace {

namespace shared = morvek_assets::model;
using morvek_assets::texture::Image;
using morvek_assets::texture::Vram;

constexpr std::string_view kGridFile = "map.msd";

// These errors are raised from several places; building them here keeps the messages identical.
Error inconsistent() { return fail("Inconsistent Morvek 2 stage record"); }
Error bad_index() { return fail("Morvek 2 map index must be 0–23"); }
Error bad_draw_distance() { return fail("Invalid Morvek 2 draw distance"); }

bool in_i16(int64_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

// Makes a part that holds exactly one geometry, which it takes over by move.
shared::Part wrapped(shared::Geometry geometry, int16_t parent, shared::Short3 offset) {
    shared::Part part;
    part.parent = parent;
    part.number = -1;
    part.offset = offset;
    part.geometry.push_back(std::move(geometry));
    return part;
}

// The scenery model of cell i: "map" and the number padded to four digits.
std::string scenery_name(uint32_t cell) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "map%04u.mdl", cell);
    return name.data();
}

// Three sequences replace the collision file and the rest share map.mcd, as does a load without a
// sequence. The map number is not consulted, so the caller must pair sequence and map correctly.
std::string_view collision_file(std::optional<uint32_t> sequence) {
    if (sequence && (*sequence == 179 || *sequence == 216)) return "map2.mcd";
    if (sequence && *sequence == 245) return "map3.mcd";
    return "map.mcd";
}

// A map whose water scrolls, with a speed for each of its two strips. Maps that are not listed
// have no scrolling water.
struct Water {
    uint32_t map;
    int16_t first, second;  // vertical speeds
};
constexpr std::array<Water, 6> kWater = {{{0, -4, -8}, {9, -4, -12}, {16, -4, -4}, {17, -4, -8}, {18, -1, -3},
                                          {19, -4, -12}}};

struct Rect {
    uint16_t x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// The image's rectangle in 16-bit words of the Vram.
Rect rect_of(const Image& image) {
    // Page bits 7 and 8 give the colour depth, and the shift turns texels into words: 2 for 4-bit,
    // 1 for 8-bit, 0 for 16-bit. Depth value 3 would make the shift negative, and the mask turns
    // that into 15. For page 6, uv (0, 64) and a 4-bit image 64 by 64, the result is x 384, y 64,
    // width 16, height 64, the second water strip.
    const uint32_t shift = (2u - ((uint32_t(image.page) >> 7) & 3u)) & 15u;
    return {uint16_t((image.page & 15u) * 64u + (uint32_t(image.uv[0]) >> shift)),
            uint16_t(((image.page & 16u) << 4) | image.uv[1]), uint16_t(uint32_t(image.width) >> shift),
            image.height};
}

Status scroll_water(Vram& vram, Rect from, uint16_t to_x, int16_t speed) {
    // The strip is recognised by its exact rectangle. An image that merely overlaps it does not
    // count, and a listed map without the strip fails to load.
    const auto it = std::ranges::find_if(vram.images, [&](const Image& image) { return rect_of(image) == from; });
    if (it == vram.images.end()) return fail("Missing Morvek 2 scrolling water texture");
    // Copied out of the list, so the scroll record below does not depend on the iterator while
    // vram is being changed.
    const Image image = *it;
    MORVEK_TRY(vram.copy_rect(from.x, from.y, from.width, from.height, to_x, 256));
    vram.scrolls.push_back({image, {0, speed}, 5, true});
    return {};
}

}  // namespace

// Half the vertical extent over all geometries of a part, rounded toward zero: vertices from -120
// to 41 give 161 / 2 = 80. The work is done in 32 bits because the full span of 65535 does not fit
// in 16. A part without vertices yields -32767 from the starting values.
int32_t half_height(const shared::Part& part) {
    int32_t highest = std::numeric_limits<int16_t>::min();
    int32_t lowest = std::numeric_limits<int16_t>::max();
    for (const auto& geometry : part.geometry)
        for (const auto& v : geometry.vertices) {
            highest = std::max<int32_t>(highest, v[1]);
            lowest = std::min<int32_t>(lowest, v[1]);
        }
    return (highest - lowest) / 2;
}

std::string directory(uint32_t index) { return "o:\\cdimage\\game\\stage\\map" + std::to_string(index); }

Status upload_textures(ByteSpan archive, Vram& vram) {
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    // The count comes from the file, so it is limited before it drives the loop.
    if (count > kMaxTextures) return fail("Excessive Morvek 2 texture count");
    for (uint32_t i = 0; i < count; ++i) {
        const ByteSpan tim = MORVEK_TRY(morvek_assets::model::arc_entry(archive, i));
        MORVEK_TRY(texture::upload(vram, tim));
    }
    return {};
}

Status initialize_water(uint32_t index, Vram& vram) {
    const auto water = std::ranges::find(kWater, index, &Water::map);
    if (water == kWater.end()) return {};
    // Must run after the stage textures are uploaded, since the strips are searched among the
    // images. The copies lie side by side at y 256, 16 words apart: on map 9 the one at x 960 gets
    // speed -4 and the one at 976 gets -12.
    MORVEK_TRY(scroll_water(vram, {384, 0, 16, 64}, 960, water->first));
    return scroll_water(vram, {384, 64, 16, 64}, 976, water->second);
}

// Chooses which set of objects a scene uses. In story mode the map decides, with the sequence
// mattering only on maps 0 and 5; outside it the sequence decides. Map 0 with sequence 17 is
// ExtraAlternate in story mode and Base otherwise.
Variant scene_variant(uint32_t map, uint32_t sequence, bool story) {
    const auto any = [](uint32_t value, std::initializer_list<uint32_t> list) {
        return std::ranges::find(list, value) != list.end();
    };
    if (story) {
        if (map > 18) return Variant::Base;
        if (any(map, {2, 4, 8, 11, 13, 15, 17, 18})) return Variant::Extra;
        if (map == 0) return any(sequence, {17, 117}) ? Variant::ExtraAlternate : Variant::Extra;
        if (map == 5) return sequence == 120 ? Variant::Extra : Variant::Base;
        return Variant::Base;
    }
    // Maps 8 and 23 have their own lists and return from them, so the general list at the end does
    // not apply there: sequence 47 on map 8 is Base, but Alternate on map 7.
    if (map == 8) {
        if (any(sequence, {28, 30})) return Variant::Alternate;
        return sequence == 128 ? Variant::ExtraAlternate : Variant::Base;
    }
    if (map == 23) {
        if (any(sequence, {92, 94, 96})) return Variant::Alternate;
        return any(sequence, {243, 245}) ? Variant::Extra : Variant::Base;
    }
    return any(sequence, {47, 58, 64, 72, 74, 79, 144}) ? Variant::Alternate : Variant::Base;
}

// Builds one stump for each distinct model used by a tree, keyed by that model's index in the
// object archive. The archive must therefore be the one the object models came from.
Result<Stumps> stumps(const objects::Objects& objects, ByteSpan archive, const Vram& vram) {
    Stumps out;
    for (const objects::Dynamic& d : objects.dynamics) {
        if (d.kind != objects::kTreeKind) continue;
        if (!d.model) return fail("Missing Morvek 2 tree model");
        // Many trees can share a model; its stump is built once.
        if (out.contains(*d.model)) continue;
        const ByteSpan entry = MORVEK_TRY(morvek_assets::model::arc_entry(archive, *d.model));
        out.emplace(*d.model, wrapped(MORVEK_TRY(model::stump(entry)), -1, {}));
    }
    std::vector<model::PartRef> parts;
    for (auto& [key, part] : out) parts.emplace_back(part);
    // Needs the textures already in vram. The entries refer to the parts inside the map, whose
    // addresses stay put, so the result lands in out.
    model::resolve_transparency(parts, vram);
    return out;
}

MORVEK_VALUE_DEFINE(Level)

bool Level::operator==(const Level&) const = default;

Status Level::validate() const {
    if (stage) {
        // An imported stage numbers its maps from 24 up, clear of the disc's 0 to 23: stage 3 must
        // have index 27.
        if (index != stage->index + kImportedMapBase)
            return fail("Imported Morvek 2 map index must be its stage number + 24");
    } else if (index >= kMapCount) {
        return bad_index();
    }
    if (draw_distance < 1 || draw_distance > kMaxDrawDistance) return bad_draw_distance();
    if (!stage) {
        uint32_t next = 0;
        // Occupied cells must count 0, 1, 2 and so on in cell order, ending at the number of
        // scenery parts. Cells {none, 0, none, 1} with two parts pass; {0, 2} fails at the second.
        // Imported stages are exempt.
        for (const auto& cell : grid->cells)
            if (cell && *cell != next++) return inconsistent();
        if (next != scenery->size()) return inconsistent();
    }
    if (object_sizes.size() != object_models->size() || objects.bounds.size() != object_models->size())
        return inconsistent();
    // Keys are sorted, so testing the largest covers them all. The emptiness test has to come
    // first, because an empty map has no last element.
    if (!stumps.empty() && stumps.rbegin()->first >= object_models->size()) return inconsistent();
    if (conveyors.size() > kSurfaceTableEntries) return inconsistent();
    return {};
}

std::optional<Conveyor> Level::conveyor(uint32_t code) const {
    // A code beyond the table is an ordinary surface without a conveyor, not an error.
    if (code >= conveyors.size()) return std::nullopt;
    return conveyors[code];
}

Result<Level> Level::load_variant(const DiscInput& input, uint32_t index, Variant variant,
                                  std::optional<uint32_t> sequence) {
    if (index >= kMapCount) return bad_index();
    Level level;
    level.index = index;

    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(verified.bytes));
    const ByteSpan record = MORVEK_TRY(
        exe.bytes(edition::addresses(verified.edition).level_table + kMapRecordSize * index, 8));
    const uint32_t draw_distance = MORVEK_TRY(u32_le(record, 0));
    const uint32_t flags = MORVEK_TRY(u32_le(record, 4));
    // Compared while still unsigned, so a huge value cannot become negative and slip under the
    // limit; the later cast to int32_t cannot overflow.
    if (draw_distance == 0 || draw_distance > uint32_t(kMaxDrawDistance)) {
        // A map the disc lacks has an empty record: it is named as missing
        // rather than its record blamed.
        const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
        if (!volume.directory().contains({volume::hash(directory(index)), volume::hash(kGridFile)}))
            return fail("Missing Morvek 2 map " + directory(index));
        return bad_draw_distance();
    }
    level.draw_distance = int32_t(draw_distance);

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const std::string folder = directory(index);
    level.shading = MORVEK_TRY(shading::Shading::load(volume, folder));
    grid::Grid grid = MORVEK_TRY(grid::Grid::parse(MORVEK_TRY(volume.read(folder, kGridFile)), index));

    Parts scenery;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        // The file name uses the cell number, while the part goes to the next free place: with
        // cell 0 empty and cell 1 occupied, map0001.mdl becomes the first scenery part. validate
        // relies on this order.
        if (!grid.cells[i]) continue;
        const auto centre = grid.center(int32_t(i));
        shared::Short3 offset{};
        for (size_t axis = 0; axis < 3; ++axis) {
            // Scaled in 64 bits and tested before narrowing to 16: a centre of 327 gives 32700 and
            // fits, 328 gives 32800 and is refused.
            const int64_t scaled = int64_t(centre[axis]) * 100;
            if (!in_i16(scaled)) return fail("Morvek 2 map exceeds world bounds");
            offset[axis] = int16_t(scaled);
        }
        const Bytes mdl = MORVEK_TRY(volume.read(folder, scenery_name(uint32_t(i))));
        scenery.push_back(wrapped(MORVEK_TRY(model::scenery(mdl)), kSceneryParent, offset));
    }
    if (scenery.empty()) return fail("Morvek 2 map has no geometry");

    Vram vram;
    MORVEK_TRY(upload_textures(MORVEK_TRY(volume.read(folder, "mapTEX.arc")), vram));
    // The background and the water work on the same video memory as the stage textures, so these
    // calls must stay in sequence behind the upload.
    level.background = MORVEK_TRY(background::Background::load(volume, index, sequence, flags, vram));
    MORVEK_TRY(initialize_water(index, vram));

    const Bytes archive = MORVEK_TRY(volume.read(folder, objects::object_archive(variant)));
    const uint32_t count = MORVEK_TRY(u32_le(archive, 0));
    if (count > kMaxObjectModels) return fail("Excessive Morvek 2 object count");
    Parts object_models;
    for (uint32_t i = 0; i < count; ++i) {
        const ByteSpan entry = MORVEK_TRY(morvek_assets::model::arc_entry(archive, i));
        object_models.push_back(wrapped(MORVEK_TRY(model::scenery(entry)), -1, {}));
        // Added together with the model, so both lists keep the same length and one index serves
        // both.
        level.object_sizes.push_back(half_height(object_models.back()));
    }

    // Collected only now that both lists have stopped growing; adding another part could move the
    // elements and leave these references dangling.
    std::vector<model::PartRef> parts;
    for (auto& part : scenery) parts.emplace_back(part);
    for (auto& part : object_models) parts.emplace_back(part);
    model::resolve_transparency(parts, vram);

    level.objects = MORVEK_TRY(objects::Objects::parse(MORVEK_TRY(volume.read(folder, objects::placement_file(variant))),
                                                       variant, object_models.size()));
    // The qualified name reaches the free function; inside this class, plain stumps would name the
    // member.
    level.stumps = MORVEK_TRY(level::stumps(level.objects, archive, vram));
    level.collision =
        MORVEK_TRY(collision::Collision::parse(MORVEK_TRY(volume.read(folder, collision_file(sequence)))));
    // The local parts are moved in last, because the steps above still read the model count and
    // the video memory.
    level.grid = std::move(grid);
    level.scenery = std::move(scenery);
    level.object_models = std::move(object_models);
    level.vram = std::move(vram);
    return level;
}

Result<Level> Level::japanese_scene(const DiscInput& input, uint32_t map, uint32_t sequence, bool story) {
    const edition::Edition edition = MORVEK_TRY(edition::detect(input.disc));
    if (edition == edition::Edition::Europe)
        return fail("Japanese Morvek 2 scene selection requires the Japanese disc");
    // The sequence is passed on as well as the variant, since it also affects the background and
    // the collision file.
    return load_variant(input, map, scene_variant(map, sequence, story), sequence);
}

Result<std::vector<uint32_t>> Level::available(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    std::vector<uint32_t> maps;
    for (uint32_t i = 0; i < kMapCount; ++i) {
        const std::optional<Bytes> grid = MORVEK_TRY(volume.optional(directory(i), kGridFile));
        // A grid file shorter than its header counts as no map, so a stub left in a stage folder
        // is skipped without an error. The contents are not parsed, so a listed map can still fail
        // to load.
        if (grid && grid->size() >= grid::kHeaderSize) maps.push_back(i);
    }
    return maps;
}

Status Level::capture(checkpoint::Capture& c) const {
    MORVEK_TRY(c.value(index));
    MORVEK_TRY(c.value(stage));
    MORVEK_TRY(c.value(draw_distance));
    MORVEK_TRY(c.value(*grid));
    // Geometry, sizes, stumps, video memory and collision go in as shared parts, the remaining
    // fields by value. The first failure ends the capture.
    MORVEK_TRY(c.shared(scenery));
    MORVEK_TRY(c.shared(object_models));
    MORVEK_TRY(c.shared(object_sizes));
    MORVEK_TRY(c.shared(stumps));
    MORVEK_TRY(c.value(objects));
    MORVEK_TRY(c.shared(vram));
    MORVEK_TRY(c.shared(collision));
    MORVEK_TRY(c.value(background));
    MORVEK_TRY(c.value(shading));
    MORVEK_TRY(c.value(conveyors));
    MORVEK_TRY(c.value(emitters));
    MORVEK_TRY(c.value(stage_lights));
    MORVEK_TRY(c.value(light_colours));
    MORVEK_TRY(c.value(scenery_models));
    return c.value(scenery_extents);
}

}  // namespace morvek_assets::morvek2::level
