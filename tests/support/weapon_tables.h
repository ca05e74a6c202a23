// Plants the weapon tables of an executable (model records with their file
// stems, hit volumes, attack rows with the terminator, bow frames) and keeps
// the weapon TMDs that go with them.
//
//     WeaponTables t;
//     t.models = {{19, "KATANA"}};
//     t.files = {{"KATANA", tmd({blade})}};
//     t.plant(exe);  // then add each file under t.folder
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/weapon/weapons.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"

namespace morvek_test {

struct WeaponTables {
    // Where the stems are written.
    static constexpr uint32_t kStems = 0x80098000;

    morvek_assets::weapon::TableAddresses at = morvek_assets::weapon::kMainTables;
    std::vector<std::pair<int16_t, std::string>> models;  // number, stem
    std::vector<morvek_assets::weapon::Hitbox> hitboxes;
    std::vector<morvek_assets::weapon::Attack> attacks;  // the terminator is added
    std::array<int16_t, 4> arrow = {3, 9, 12, 20};
    bool terminate_models = true;
    bool terminate_hitboxes = true;
    bool terminate_attacks = true;
    std::vector<std::pair<std::string, morvek_assets::Bytes>> files;  // stem, TMD
    std::vector<std::string> folder = {"HUMAN", "WEAPON"};

    void plant(ExeBuilder& exe) const;
    // An executable at `load` holding only these tables.
    morvek_assets::Bytes exe(uint32_t load) const;
    // A game whose data volume holds the files under the folder.
    FakeAssets game() const;
    // The short data-volume path of a file ("HUMAN/WEAPON/KATANA.TMD").
    std::string path(const std::string& stem) const;
};

}  // namespace morvek_test
