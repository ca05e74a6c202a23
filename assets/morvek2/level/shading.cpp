/*
 * Reads a map's colour table, three bytes an entry, and recolours model corners through it. A map
 * without the table file gets the identity table, while a failed read or a short file is an error.
 */
#include "assets/morvek2/level/shading.h"

#include <algorithm>

#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::level::shading {

Result<Shading> Shading::load(const volume::Volume& volume, std::string_view folder) {
    const std::optional<Bytes> file = MORVEK_TRY(volume.optional(folder, "mapfog.tim"));
    if (!file) return identity();
    const ByteSpan bytes = MORVEK_TRY(slice(*file, kTableOffset, kEntries * 3));
    Shading shading;
    for (size_t i = 0; i < kEntries; ++i) std::copy_n(&bytes[3 * i], 3, shading.entries[i].begin());
    return shading;
}

void Shading::apply(std::span<morvek_assets::model::Part> parts) const {
    // The first colour component alone picks the entry, which replaces all three. A second pass
    // would look up already shaded values.
    for (auto& part : parts)
        for (auto& geometry : part.geometry)
            for (auto& face : geometry.faces)
                for (auto& corner : face.corners) corner.colour = entries[corner.colour[0]];
}

void Shading::apply(std::span<morvek_assets::model::Part> first, std::span<morvek_assets::model::Part> second) const {
    apply(first);
    apply(second);
}

}  // namespace morvek_assets::morvek2::level::shading
