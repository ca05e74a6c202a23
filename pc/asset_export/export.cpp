/*
 * Turns one mission's assets into an editable folder of textures, models, materials and two JSON
 * documents. The region table built first gives each texture rectangle an identity; the faces of
 * all models are looked up in it and add their materials to one shared map. That map is complete
 * after the last model, is written out as the material library, and is then moved into the pack
 * manifest, so these steps must keep their order.
 */
#include "pc/asset_export/export.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>
#include <system_error>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "core/game/game.h"
#include "pc/asset_export/faces.h"
#include "pc/asset_export/files.h"
#include "pc/capture/png.h"
#include "pc/capture/review.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/water.h"

namespace morvek_pc::visuals::exports {

namespace {

namespace fs = std::filesystem;
using morvek_assets::Status;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::codec::Json;
using morvek_assets::codec::to_json;
using Materials = std::map<std::string, pack::Material>;

// One model source's OBJ text and counts.
struct Obj {
    std::string text;
    uint64_t vertices = 0;
    uint64_t triangles = 0;
};

// Appends one face, or nothing at all: each rejection returns before the text, the counts or the
// material map change, so a skipped face leaves no unused material behind. Faces without three
// valid corners, with a zero cross product (no area) or with a region absent from the table are
// skipped.
void append_face(Obj& obj, Materials& materials, const catalog::Regions& regions,
                 const morvek_assets::texture::Vram& vram, const morvek_assets::model::Geometry& geometry,
                 const morvek_assets::model::Face& face) {
    const auto corners = first_corners(geometry, face);
    if (!corners) return;
    const vec3::Vec cross = face_cross(*corners);
    if (vec3::dot(cross, cross) == 0.0f) return;
    // Every corner must name a vertex before any line is written.
    for (const auto& corner : face.corners)
        if (corner.vertex >= geometry.vertices.size()) return;

    std::optional<catalog::Region> region = catalog::face_region(vram, face);
    std::optional<std::string> identity;
    if (region) {
        const auto found = regions.find(*region);
        if (found == regions.end()) return;
        identity = found->second;
    }
    const uint8_t mode = blend(face);
    // The name spells out all three material fields, so faces that agree share one entry and the
    // assignment below rewrites an equal value. An untextured, opaque, double-sided face gives
    // flat_b0_d1.
    const std::string name =
        format("{}_b{}_d{}", identity ? "tex_" + *identity : std::string("flat"), mode, face.double_sided ? 1 : 0);
    materials[name] = pack::Material{identity, mode, face.double_sided};

    // OBJ indices start at 1 and run through the whole file. Corners are written anew for each
    // face, with one v and one vt line apiece, so a single number serves both; after a first quad
    // the next face starts at 5.
    const uint64_t n = obj.vertices + 1;
    std::string& text = obj.text;
    text += "usemtl " + name + "\n";
    // On a textured face 128 is full brightness, so a colour byte of 128 gives 1.000000 and 255
    // gives 1.992188; an untextured face reaches 1 at 255.
    const float divisor = region ? 128.0f : 255.0f;
    for (const auto& corner : face.corners) {
        const auto& p = geometry.vertices[corner.vertex];
        text += format("v {} {} {} {} {} {}\n", p[0], p[1], p[2], fixed(float(corner.colour[0]) / divisor, 6),
                       fixed(float(corner.colour[1]) / divisor, 6), fixed(float(corner.colour[2]) / divisor, 6));
        float u = 0, v = 0;
        if (region) {
            // The half texel aims at the texel's centre, relative to the region rather than the
            // page: 10 texels into a region 64 wide gives 10.5 / 64 = 0.16406250. V is flipped
            // because OBJ counts it from the bottom of the picture.
            u = (float(corner.uv[0]) - float(region->u) + 0.5f) / float(region->width);
            v = 1.0f - (float(corner.uv[1]) - float(region->v) + 0.5f) / float(region->height);
        }
        text += format("vt {} {}\n", fixed(u, 8), fixed(v, 8));
    }
    const auto triangle = [&](uint64_t a, uint64_t b, uint64_t c) {
        text += format("f {}/{} {}/{} {}/{}\n", a, a, b, b, c, c);
    };
    triangle(n, n + 1, n + 2);
    // Quad corners lie in strip order, so the second triangle shares the edge 1-2 and names corner
    // 3 before 2 to keep the first one's winding. With n = 1 the faces are 1 2 3 and 2 4 3.
    if (face.corners.size() == 4) triangle(n + 1, n + 3, n + 2);
    obj.vertices += face.corners.size();
    obj.triangles += face.corners.size() - 2;
}

// The map iterates in name order, so the same materials give the same text whatever order the
// faces came in. Texture paths are relative to the export's root, where the library is saved.
std::string material_library(const Materials& materials) {
    std::string out;
    for (const auto& [name, material] : materials) {
        out += "newmtl " + name + "\nKd 1 1 1\n";
        if (material.texture) out += "map_Kd textures/" + *material.texture + ".png\n";
        out += "\n";
    }
    return out;
}

// A folder that already exists is no error, so models that share one can each ask for it.
Status create_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(error.message());
    return {};
}

}  // namespace

std::string fixed(float value, int decimals) {
    char buffer[64];
    // to_chars adds no terminating zero, so the string's length must come from the returned end.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, decimals);
    // Only a value beyond every texture and colour range could overflow.
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

// The ordered JSON keeps insertion order, so the order of these assignments is the order in the
// file.
Json Manifest::json_write() const {
    Json out = Json::object();
    out["version"] = to_json(version);
    out["stage"] = stage;
    out["units"] = units;
    out["alpha"] = alpha;
    out["textures"] = to_json(textures);
    out["texture_details"] = to_json(texture_details);
    out["mission_usage"] = mission_usage;
    out["models"] = to_json(models);
    return out;
}

catalog::Regions texture_regions(const morvek_assets::stage::MissionAssets& assets) {
    catalog::Regions regions = catalog::regions(assets);
    for (const auto& image : assets.images) {
        const auto region = catalog::Region::sprite(assets.vram, image);
        // Face regions come first: a sprite on the same rectangle keeps the identity already
        // there, and its pixels are not read again.
        if (!regions.contains(region))
            regions.emplace(region,
                            catalog::image_id({region.width, region.height}, region.original_pixels(assets.vram)));
    }
    return regions;
}

Status write(const morvek_core::game::Game& game, const fs::path& folder) {
    const auto& assets = game.assets;
    const auto& vram = assets.vram;
    // Comes before anything is created, so a refused folder gains no files from this export.
    MORVEK_TRY(capture::review::prepare_directory(
        folder, format("{}: is not empty; export to a new directory to preserve edits", folder.string())));
    MORVEK_TRY(create_folders(folder / "textures"));

    const catalog::Regions regions = texture_regions(assets);

    std::set<std::string> written;
    for (const auto& [region, id] : regions) {
        // Different regions can hold the same picture and thus the same identity; the first one
        // writes the PNG and the rest are skipped. The set also supplies both documents with the
        // identities in ascending order.
        if (!written.insert(id).second) continue;
        MORVEK_TRY(capture::write_png(folder / "textures" / (id + ".png"), region.width, region.height,
                                      region.original_pixels(vram)));
    }

    Materials materials;
    std::vector<Model> models;
    for (const auto& source : catalog::models(assets)) {
        const std::string file = "models/" + source.key + ".obj";
        MORVEK_TRY(create_folders((folder / file).parent_path()));
        // The material library sits at the root, so the OBJ must climb one level per folder above
        // it: a key a/b gives models/a/b.obj, three components, and the prefix ../../.
        const auto components = size_t(std::count(file.begin(), file.end(), '/')) + 1;
        std::string prefix;
        for (size_t i = 1; i < components; ++i) prefix += "../";
        Obj obj;
        obj.text = format("# {}\nmtllib {}materials.mtl\n", source.label, prefix);
        // One Obj spans all geometries of the source, so vertex numbers carry on from one geometry
        // to the next.
        for (const auto& geometry : source.geometry)
            for (const auto& face : render_mesh::draw_tmd_faces(geometry))
                append_face(obj, materials, regions, vram, geometry, face);
        MORVEK_TRY(write_text(folder / file, obj.text));
        models.push_back(Model{source.key, source.label, file, obj.vertices, obj.triangles});
    }
    MORVEK_TRY(write_text(folder / "materials.mtl", material_library(materials)));

    Manifest catalog_document;
    catalog_document.texture_details = MORVEK_TRY(usage::collect(game, regions));
    catalog_document.mission_usage = usage::mission(game);
    catalog_document.stage = assets.stage.folder;
    catalog_document.units = kUnits;
    catalog_document.alpha = kAlpha;
    catalog_document.textures.assign(written.begin(), written.end());
    // Copied, not moved: the summary line still needs the count.
    catalog_document.models = models;
    MORVEK_TRY(write_text(folder / "catalog.json", morvek_assets::codec::to_json_text(catalog_document)));

    pack::Manifest pack_document;
    pack_document.version = 1;
    for (const auto& id : written) pack_document.textures[id] = "textures/" + id + ".png";
    const pack::Pack empty;
    pack_document.water = water::rules(empty, false);
    pack_document.vegetation = vegetation::rules(empty, false);
    pack_document.motion = motion::rules(empty, false);
    // Moving is allowed here because materials.mtl has already been written from this map.
    pack_document.materials = std::move(materials);
    pack_document.lights = lights::defaults();
    pack_document.player_models = appearance::exported(game);
    MORVEK_TRY(write_text(folder / "pack.json", pack_document.write()));

    std::cout << format("Exported {} textures and {} models to {}", written.size(), models.size(), folder.string())
              << '\n';
    return {};
}

}  // namespace morvek_pc::visuals::exports
