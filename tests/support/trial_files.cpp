#include "tests/support/trial_files.h"

#include "assets/format.h"
#include "assets/trial/theme.h"
#include "tests/support/exe_builder.h"
#include "tests/support/model_files.h"
#include "tests/support/rule_tables.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace trial = morvek_assets::trial;
using morvek_assets::store_u16_le;

namespace {

constexpr uint32_t kLoad = ExeBuilder::kDefaultLoad;
constexpr uint32_t kScratch = 0x80090000;

uint16_t word(uint16_t kind, uint16_t bits = 0) { return uint16_t(kind << 4 | bits); }

}  // namespace

Bytes lnd(const std::vector<TrialTileRecord>& tiles) {
    Bytes out(tiles.size() * 24, 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        uint8_t* r = out.data() + 24 * i;
        store_u16_le(r, tiles[i].word);
        if (!tiles[i].model.empty()) {
            std::copy(tiles[i].model.begin(), tiles[i].model.end(), r + 4);
        } else {
            for (size_t s = 0; s < 10; ++s) store_u16_le(r + 4 + 2 * s, uint16_t(tiles[i].textures[s]));
        }
    }
    return out;
}

std::vector<TrialTileRecord> trial_tiles() {
    std::vector<TrialTileRecord> tiles;
    for (uint16_t kind = 1; kind <= 10; ++kind) {
        TrialTileRecord t{word(kind)};
        t.textures[0] = 0;
        t.textures[1] = int16_t(kind % 2);
        tiles.push_back(t);
    }
    tiles.push_back({word(1, 0x0400), "ROCK"});
    tiles.push_back({word(1, 0x0400 | trial::kCoverBit), "COVER"});
    tiles.push_back({word(5, trial::kBlockBit), "BLOCK"});
    tiles.push_back({word(1, 0x0400 | trial::kShadingBit), "LAMP"});
    tiles.push_back({word(5, 0x0400), "ROCK"});
    return tiles;
}

TrialFiles::TrialFiles() {
    for (size_t t = 0; t < 12; ++t) theme_characters[t] = {0, int16_t(100 + t), 30, 31};
    for (size_t k = 0; k < 8; ++k) {
        const int16_t y = int16_t(-int16_t(k));
        vertices[4 * k + 0] = {-1, y, 1};
        vertices[4 * k + 1] = {1, y, 1};
        vertices[4 * k + 2] = {1, y, -1};
        vertices[4 * k + 3] = {-1, y, -1};
    }
    for (size_t k = 0; k < 10; ++k) {
        // A top face at the kind's level and one side face per kind number.
        const uint64_t top = 4 * (k % 8);
        faces[k].push_back({4, 0, 0, {top, top + 1, top + 2, top + 3}});
        for (size_t s = 0; s < k % 4; ++s)
            faces[k].push_back({int64_t(s), uint8_t(1 + s % 2), 1 + s, {s, (s + 1) % 4, 4 + (s + 1) % 4, 4 + s}});
    }
    motions = {{0, 0x100}, {1, 0x101}};
    characters = {{.kind = 0, .parameters = {0, 8, 100, 0, 0}, .name = "PLAYER", .motions = {{0, 0x100}}},
                  {.kind = 30, .parameters = {1, 8, 50, 0, 0}, .name = "GUARD", .motions = {{0, 0x200}}}};

    for (size_t i = 0; i < 16; ++i) {
        auto m = trial::mission::Mission::create(i % 12, trial::mission::Objective(i % 5), 30).value();
        m.title = morvek_assets::format("Preset {}", i + 1);
        volume[morvek_assets::format("TRIAL/PRESET/PRESET{}.MSN", i)] = m.encode().value();
    }
    volume["TRIAL/THEME/THEME0.LND"] = lnd(trial_tiles());
    volume["TRIAL/THEME/THEME0.TPD"] =
        tpd({tim(0x02, {{0, 0, 64, 64, {}, 0x0100}}), tim(0x02, {{64, 0, 64, 64, {}, 0x0200}})});
    const auto rock = strip_geometry(2);
    for (const char* name : {"ROCK", "COVER", "BLOCK", "LAMP"})
        volume[morvek_assets::format("TRIAL/THEME/{}.TMD", name)] = tmd({rock});
}

Bytes TrialFiles::executable() const {
    ExeBuilder exe(kLoad);
    exe.extend_to(kLoad + uint32_t(trial::kTrialSize - 2048));
    TablePlanter plant(exe, kScratch);
    for (size_t t = 0; t < 12; ++t) {
        std::vector<int16_t> list = theme_characters[t];
        if (list.size() < trial::kThemeKinds) list.push_back(-1);
        exe.poke_u32(uint32_t(trial::kThemeListAddress + 4 * t), plant.place_i16s(list));
    }
    for (size_t i = 0; i < 32; ++i) {
        for (size_t c = 0; c < 3; ++c) exe.poke_i16(uint32_t(trial::kVertexAddress + 8 * i + 2 * c), vertices[i][c]);
    }
    for (size_t k = 0; k < 10; ++k) {
        Bytes records;
        for (const auto& f : faces[k]) {
            records.resize(records.size() + 8);
            uint8_t* r = records.data() + records.size() - 8;
            store_u16_le(r, uint16_t(f.side));
            r[2] = f.mode;
            r[3] = uint8_t(f.slot);
            for (size_t c = 0; c < 4; ++c) r[4 + c] = uint8_t(f.corners[c]);
        }
        if (faces[k].size() < trial::kKindFaces) {
            records.resize(records.size() + 8, 0);
            store_u16_le(records.data() + records.size() - 8, 0xFFFF);
        }
        exe.poke(uint32_t(trial::kFaceAddress + 176 * k), records);
    }
    plant.characters(characters, trial::kCharacterTableAddress);
    plant.motion_registry(trial::kMotionTableAddress, motions);
    return exe.build();
}

void TrialFiles::install(DravelDisc& game) const {
    game.trial = executable();
    for (const auto& [path, bytes] : volume) game.add_asset(path, bytes);
}

}  // namespace morvek_test
