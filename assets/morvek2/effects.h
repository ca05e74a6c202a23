// What the second game's particle effects draw from: the effect textures of
// three volume archives uploaded into one shared video-memory image, and the
// small tuning tables of GAME.EXE that the effect spawners read. Both travel
// in save states inside a mission's assets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::effects {

// More textures than any archive of the game holds; refused before the first
// entry is read.
inline constexpr uint32_t kMaxTextures = 256;

struct Archive {
    std::string_view folder;
    std::string_view name;
    // The spawners address fixed indices below this.
    size_t minimum = 0;
};
inline constexpr Archive kEffectArchive{"o:\\cdimage\\game\\effect", "effect.arc", 36};
inline constexpr Archive kObjectArchive{"o:\\cdimage\\game\\stage", "objectef.arc", 8};
inline constexpr Archive kItemArchive{"o:\\cdimage\\game\\item", "item.arc", 65};

struct Sprites {
    morvek_assets::texture::Vram vram;
    std::vector<morvek_assets::texture::Image> effects;
    std::vector<morvek_assets::texture::Image> objects;
    std::vector<morvek_assets::texture::Image> items;

    MORVEK_FIELDS(vram, effects, objects, items)
    bool operator==(const Sprites&) const = default;

    // Either edition: effect.arc, objectef.arc and item.arc in that order,
    // each entry uploaded in archive order into the one image, so later
    // texels replace earlier ones; the minimum counts are checked only after
    // all three ("Missing Morvek 2 effect textures").
    static Result<Sprites> load(const DiscInput& input);
    // A decoded one holds the same minimum counts, since the spawners index
    // the lists directly.
    Status validate() const;
};

// Japanese GAME.EXE addresses, in the order they are read.
inline constexpr uint32_t kSpreadAddress = 0x80083770;
inline constexpr uint32_t kSpreadShiftAddress = 0x80083830;
inline constexpr uint32_t kTripleAddress = 0x80012A18;
inline constexpr uint32_t kBurnPartAddress = 0x80012A08;
inline constexpr uint32_t kHealPartAddress = 0x8008E928;

inline constexpr size_t kSpreadRows = 12;

struct Rules {
    std::array<uint8_t, 14> burn_parts{};  // model-part indices; one at or past the actor's part count is skipped
    std::array<uint8_t, 6> heal_parts{};
    std::array<std::array<int32_t, 4>, kSpreadRows> spread{};
    // As stored; only the shift count below reaches a shift.
    std::array<uint32_t, kSpreadRows> spread_shift{};
    // Each from a 4-byte record whose last byte is not read.
    std::array<std::array<uint8_t, 3>, 5> byte_triples{};

    MORVEK_FIELDS(burn_parts, heal_parts, spread, spread_shift, byte_triples)
    bool operator==(const Rules&) const = default;

    // The right-shift of spread row `row`: the low five bits of its stored
    // value, as the console's variable shifts use a register, so that a
    // damaged table or save state never shifts by 32 or more.
    uint32_t spread_shift_count(size_t row) const { return spread_shift[row] & 31u; }

    // "Native Morvek 2 effects require the Japanese disc" for the European
    // one.
    static Result<Rules> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::effects
