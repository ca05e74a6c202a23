/*
 * Reads the fixed-address tables of the mission editor's executable and decodes the preset
 * missions. Tables::load checks the file's size and digest before it uses an address, because the
 * addresses in the header hold for one build only. A failed read returns at once, so the caller
 * gets a complete Tables or an error.
 */
#include "assets/trial/tables.h"

#include <string>

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/sha256.h"

namespace morvek_assets::trial {

namespace {

constexpr size_t kFaceRecord = 8;
constexpr size_t kVertexRow = 8;

}  // namespace

Result<Tables> Tables::load(const game::GameAssets& game) {
    const disc::Entry entry = MORVEK_TRY(game.disc.find(kTrialPath));
    if (entry.size != kTrialSize) return fail("Unsupported TRIAL.EXE size");
    if (!game.profile.trial_exe || !game.profile.trial_exe->sha256) return game.profile.not_configured();
    const disc::DiscFile file = MORVEK_TRY(disc::DiscFile::open(game.disc, entry));
    Bytes bytes = MORVEK_TRY(file.read(0, entry.size));
    if (sha256::hex_digest(bytes) != *game.profile.trial_exe->sha256)
        return fail("Unsupported TRIAL.EXE; use an unmodified Kelvash Dravel disc");
    const executable::Executable exe = MORVEK_TRY(executable::Executable::create(bytes));

    Tables t;
    // The list holds one 4-byte address per theme, leading to a run of 16-bit kinds; theme 2's
    // address is read at 0x80087DC8.
    for (size_t theme = 0; theme < kThemes; ++theme) {
        const ByteSpan pointer = MORVEK_TRY(exe.bytes(uint32_t(kThemeListAddress + 4 * theme), 4));
        const uint32_t list = MORVEK_TRY(u32_le(pointer, 0));
        for (size_t i = 0; i < kThemeKinds; ++i) {
            const ByteSpan value = MORVEK_TRY(exe.bytes(uint32_t(list + 2 * i), 2));
            const int16_t kind = MORVEK_TRY(i16_le(value, 0));
            // -1 ends a shorter list; a full one of 64 needs no end mark.
            if (kind == -1) break;
            t.theme_characters[theme].push_back(kind);
        }
    }

    const ByteSpan vertices = MORVEK_TRY(exe.bytes(kVertexAddress, kVertices * kVertexRow));
    // A row takes 8 bytes but only three 16-bit values are kept, so row 3 starts at byte 24.
    for (size_t i = 0; i < kVertices; ++i) t.vertices[i] = MORVEK_TRY(short3(vertices, i * kVertexRow));

    for (size_t k = 0; k < kTerrainKindCount; ++k) {
        // Each kind has a fixed 22 × 8 = 176 bytes however few faces it uses, so index 2 starts
        // 352 bytes in.
        const ByteSpan records =
            MORVEK_TRY(exe.bytes(uint32_t(kFaceAddress + kKindFaces * kFaceRecord * k), kKindFaces * kFaceRecord));
        for (size_t i = 0; i < kKindFaces; ++i) {
            const ByteSpan record = MORVEK_TRY(slice(records, i * kFaceRecord, kFaceRecord));
            const int16_t side = load_i16_le(record.data());
            if (side == -1) break;
            t.faces[k].push_back(
                TerrainFace{side, record[2], record[3], {record[4], record[5], record[6], record[7]}});
        }
    }

    t.character_table = MORVEK_TRY(exe.characters_at(kCharacterTableAddress));
    t.motion_table = MORVEK_TRY(exe.motion_registry(kMotionTableAddress));
    t.executable = std::move(bytes);
    return t;
}

Result<std::vector<mission::Mission>> Tables::presets(const AssetReader& assets) {
    std::vector<mission::Mission> out;
    for (size_t i = 0; i < 16; ++i) {
        const Bytes file = MORVEK_TRY(assets.asset(format("TRIAL/PRESET/PRESET{}.MSN", i)));
        // Not MORVEK_TRY, so that the error can carry the number: PRESET0.MSN is reported as
        // Preset 1.
        auto mission = mission::Mission::decode(file);
        if (!mission.ok()) return fail(format("Preset {}: {}", i + 1, mission.error()));
        out.push_back(std::move(*mission));
    }
    return out;
}

}  // namespace morvek_assets::trial
