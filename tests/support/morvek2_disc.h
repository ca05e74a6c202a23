// A synthetic second-game disc: SYSTEM.CNF naming the edition's product,
// MORVEK2/GAME.EXE (a PS-X executable tests poke tables into at the
// edition's addresses) and MORVEK2/VOLUME.DAT holding the game module
// datamng.bin and whatever else a test adds, with the supported-build profile
// that matches exactly these files. Every second-game test extends this kit.
//
//     Morvek2Disc game(Edition::Europe);
//     game.volume.add("o:\\cdimage\\game\\layout", "map00.lay", bytes);
//     const auto files = game.files();
//     DiscInput input = game.input(files);                      // in memory
//     WrittenDisc disc = game.write(temp, files, SectorFormat::Mode2);
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "tests/support/exe_builder.h"
#include "tests/support/iso_builder.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/sector_builder.h"

namespace morvek_test {

using morvek_assets::morvek2::edition::Edition;

// The boot file text a retail disc of the edition carries.
std::string morvek2_system_cnf(Edition edition);

class Morvek2Disc {
public:
    explicit Morvek2Disc(Edition edition = Edition::Japan);

    Edition edition;
    std::string system_cnf;
    ExeBuilder game;
    // datamng.bin, added to the volume's module folder by files().
    Bytes module;
    Morvek2Volume volume;
    // Further files of the disc image, by disc path.
    std::map<std::string, Bytes> extra_files;

    struct Files {
        Bytes system_cnf, game_exe, volume_dat;
    };
    Files files() const;

    // The edition's proof matches the files; the other edition's is empty.
    morvek_assets::morvek2::BuildProfile profile(const Files& files) const;

    BuiltIso iso(const Files& files) const;
    // The in-memory ISO of the files with their profile.
    morvek_assets::morvek2::DiscInput input(const Files& files) const;
    // The image in the layout and a CUE sheet naming it.
    WrittenDisc write(const std::filesystem::path& folder, const Files& files, SectorFormat format,
                      const std::string& stem = "morvek2") const;
    // A written disc opened as the program opens a user's image, with the
    // files' profile.
    morvek_assets::Result<morvek_assets::morvek2::DiscInput> open(const WrittenDisc& disc, const Files& files) const;
};

}  // namespace morvek_test
