/*
 * Builds a map's sky and backdrop models from the files its flag bits select. Textures go into the
 * shared Vram first, then the models are read, and one closing pass settles transparency for all
 * of them against those texels. A failed read or upload ends the load at once.
 */
#include "assets/morvek2/level/background.h"

#include <algorithm>
#include <array>
#include <string>

#include "assets/morvek2/level.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::level::background {

namespace {

namespace shared = morvek_assets::model;

// Sequences that show the sky of the alternative texture archive.
constexpr std::array<uint32_t, 5> kAlternativeSkySequences = {16, 17, 26, 117, 186};

struct Yaws {
    uint32_t map;
    int16_t layer_two;
    int16_t layer_one;
};
// Maps without a row here keep yaw 0 on both layers. Map 17 leaves layer two at 0 and turns layer
// one by 1664.
constexpr std::array<Yaws, 4> kYaws = {{{16, -1408, -1408}, {17, 0, 1664}, {21, 1664, 0}, {23, 1664, 0}}};

Result<shared::Part> model_part(const volume::Volume& volume, const std::string& folder, std::string_view name) {
    const Bytes bytes = MORVEK_TRY(volume.read(folder, name));
    shared::Part part;
    part.parent = -1;
    part.number = -1;
    part.geometry.push_back(MORVEK_TRY(model::background(bytes)));
    return part;
}

}  // namespace

Result<Background> Background::load(const volume::Volume& volume, uint32_t map, std::optional<uint32_t> sequence,
                                    uint32_t flags, morvek_assets::texture::Vram& vram) {
    const std::string folder = directory(map);
    Background background;
    // kSpinning takes effect in this branch alone, so without kSkyLayers it changes nothing.
    if (flags & kSkyLayers) {
        const bool alternative =
            sequence && std::ranges::find(kAlternativeSkySequences, *sequence) != kAlternativeSkySequences.end();
        const Bytes textures = MORVEK_TRY(volume.read(folder, alternative ? "mapBGe.arc" : "mapBG.arc"));
        MORVEK_TRY(upload_textures(textures, vram));
        Yaws yaws{map, 0, 0};
        if (const auto it = std::ranges::find(kYaws, map, &Yaws::map); it != kYaws.end()) yaws = *it;
        background.layers.push_back({MORVEK_TRY(model_part(volume, folder, "mapBG2.mdl")), yaws.layer_two, false});
        Sky layer_one{MORVEK_TRY(model_part(volume, folder, "mapBG1.mdl")), yaws.layer_one, (flags & kSpinning) != 0};
        layer_one.part.offset[1] = kLayerOneHeight;
        background.layers.push_back(std::move(layer_one));
    }
    if (flags & kBackdrop) background.backdrop = MORVEK_TRY(model_part(volume, folder, "mapBGW.mdl"));

    // Gathered once the layers vector has stopped growing: a later push_back could move the Sky
    // elements and leave these references dangling. The uploads above must also be done, as the
    // pass reads vram.
    std::vector<model::PartRef> parts;
    for (Sky& layer : background.layers) parts.emplace_back(layer.part);
    if (background.backdrop) parts.emplace_back(*background.backdrop);
    model::resolve_transparency(parts, vram);
    return background;
}

}  // namespace morvek_assets::morvek2::level::background
