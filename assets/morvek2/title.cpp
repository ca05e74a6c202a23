/*
 * Builds the title screen's resources from two places on the disc: pictures from an archive in the
 * volume, sprite records from the menu executable. Any failure returns no partial result.
 */
#include "assets/morvek2/title.h"

#include "assets/executable.h"
#include "assets/model/arc.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::title {

Result<Resources> Resources::load(const DiscInput& input) {
    const Bytes menu = MORVEK_TRY(selection::executable(input));
    const executable::Executable exe = MORVEK_TRY(executable::Executable::create(menu));
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes archive = MORVEK_TRY(volume.read(selection::kFolder, "title.arc"));
    Resources out;
    // texture::image also applies the blending rule, so callers must not apply it again.
    for (size_t i = 0; i < kImages; ++i)
        out.images[i] = MORVEK_TRY(texture::image(MORVEK_TRY(morvek_assets::model::arc_entry(archive, i))));
    out.sprites = MORVEK_TRY(selection::sprites(exe, kLayoutAddress, kImages));
    return out;
}

}  // namespace morvek_assets::morvek2::title
