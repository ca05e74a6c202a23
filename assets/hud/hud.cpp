/*
 * Decodes the gauge layouts and minimap placements from fixed addresses of the main executable.
 * Each record is fetched with its exact length before its little-endian fields are loaded, and a
 * failed fetch is returned in place of a partial result.
 */
#include "assets/hud/hud.h"

#include "assets/executable.h"

namespace morvek_assets::hud {

Result<LifeStyles> life_styles(const executable::Executable& exe) {
    LifeStyles styles;
    for (size_t i = 0; i < styles.size(); ++i) {
        const ByteSpan bar = MORVEK_TRY(exe.bytes(static_cast<uint32_t>(kLifeBarsAddress + 80 * i), 8));
        const ByteSpan image = MORVEK_TRY(exe.bytes(static_cast<uint32_t>(kLifeImagesAddress + 8 * i), 6));
        LifeStyle& style = styles[i];
        style.bar_base = load_u16_le(bar.data());
        style.bar_length = load_i16_le(bar.data() + 2);
        style.readout = {load_i16_le(bar.data() + 4), load_i16_le(bar.data() + 6)};
        style.sprite_word = load_i32_le(image.data());
        style.frame_image = image[4];
        style.bar_image = image[5];
    }
    return styles;
}

Result<MapPlacement> MapPlacement::load(const executable::Executable& exe, size_t stage) {
    // Checked before the address is formed, since a larger index would decode whatever follows the
    // table. The last record, stage 10, starts at 0x8008E50C + 160 = 0x8008E5AC.
    if (stage >= kMapPlacementStages) return fail("Invalid map placement stage");
    const ByteSpan record = MORVEK_TRY(exe.bytes(static_cast<uint32_t>(kMapPlacementsAddress + 16 * stage), 16));
    const uint8_t* p = record.data();
    return MapPlacement{load_i32_le(p), load_i32_le(p + 4), {load_i32_le(p + 8), load_i32_le(p + 12)}};
}

}  // namespace morvek_assets::hud
