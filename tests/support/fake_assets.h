// An opened game held in memory: named data-volume files and the two
// executables' bytes, recording which assets were read.
//
//     FakeAssets game;
//     game.main = ExeBuilder().poke_u32(0x80011F18, 7).build();
//     game.files["IMAGE/FONT.TIM"] = tim;
//     auto font = Font::load(game, Executable::create(game.main).value(), vram);
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_test {

struct FakeAssets : morvek_assets::AssetReader {
    std::map<std::string, morvek_assets::Bytes, std::less<>> files;
    morvek_assets::Bytes main;
    // Absent: the disc has no MENU.EXE.
    std::optional<morvek_assets::Bytes> menu;
    // Asset names in the order they were asked for.
    mutable std::vector<std::string> reads;

    // The file, or the volume's own message for a missing one.
    morvek_assets::Result<morvek_assets::Bytes> asset(std::string_view name) const override {
        reads.emplace_back(name);
        auto it = files.find(name);
        if (it == files.end()) return morvek_assets::fail("Missing AFS asset K:/WORK/CDIMAGE/" + std::string(name));
        return it->second;
    }
    morvek_assets::ByteSpan main_executable() const override { return main; }
    morvek_assets::Result<morvek_assets::Bytes> menu_executable() const override {
        if (!menu) return morvek_assets::fail("Missing disc file MORVEK/MENU.EXE");
        return *menu;
    }
};

}  // namespace morvek_test
