// A synthetic main-game disc: MORVEK/MAIN.EXE (a PS-X executable with the
// stage table, its second table and the math tables), MORVEK/DATA.VOL (a data
// volume with one folder per stage), MORVEK/MENU.EXE and MORVEK/ENDING.EXE,
// with the supported-build profile that matches exactly these files. Tests
// edit the parts, then write the disc in any sector layout with its CUE.
//
//     DravelDisc game;
//     game.add_asset("STAGE/ST03/MAP.MAD", bytes);
//     const auto files = game.files();
//     WrittenDisc disc = game.write(temp, files, SectorFormat::Mode2);
//     ProfiledProgram program(DravelDisc::profile_json(files));
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/game/build_profile.h"
#include "assets/game/game_assets.h"
#include "tests/support/exe_builder.h"
#include "tests/support/iso_builder.h"
#include "tests/support/sector_builder.h"
#include "tests/support/volume_builder.h"

namespace morvek_test {

struct DravelStage {
    int32_t mission = 0;
    std::string title;        // as stored (white space is collapsed on reading)
    std::string folder_path;  // as stored; the last component is the folder
    std::array<int32_t, 3> focus{};
    int32_t param = 0;  // the reward item slot, 0 to 19
    int16_t aux = 0;
};

class DravelDisc {
public:
    // RAM where the stage texts are written.
    static constexpr uint32_t kStageTextAddress = 0x80013000;

    // The default game: stage 0 the training (mission 0), stages 1 to 10
    // missions 1 to 10 in folders ST00 to ST10, each folder holding
    // TEST.BIN; MAIN.EXE carries the synthetic math tables.
    DravelDisc();

    std::vector<DravelStage> stages;
    ExeBuilder main;       // pokes beyond the stage table; the table is written by files()
    VolumeBuilder volume;  // record 0 is the root K:/WORK/CDIMAGE
    ExeBuilder menu;
    ExeBuilder ending;
    // MORVEK/TRIAL.EXE, the mission editor's executable (tests/support/
    // trial_files); none when empty. The profile names its size and digest.
    Bytes trial;
    // Further files of the disc image, by disc path.
    std::map<std::string, Bytes> extra_files;
    // Further files of raw sectors (XA audio), by disc path.
    std::map<std::string, std::vector<RawSector>> extra_sectors;

    // A data-volume file at a short path (STAGE/ST01/MAP.MAD), its folders
    // made as directory records on the way.
    void add_asset(const std::string& short_path, Bytes data);

    struct Files {
        Bytes main, data_vol, menu, ending;
        Bytes trial;  // empty: no TRIAL.EXE
    };
    Files files() const;

    static morvek_assets::game::BuildProfile profile(const Files& files);
    static std::string profile_json(const Files& files);

    BuiltIso iso(const Files& files) const;
    // The game opened from an in-memory ISO of the files, with their profile.
    morvek_assets::Result<morvek_assets::game::GameAssets> open(const Files& files) const;
    // The image in the layout and a CUE sheet naming it.
    WrittenDisc write(const std::filesystem::path& folder, const Files& files, SectorFormat format,
                      const std::string& stem = "dravel") const;

private:
    size_t directory_for(const std::string& path);
    std::map<std::string, size_t> directories_;
};

}  // namespace morvek_test
