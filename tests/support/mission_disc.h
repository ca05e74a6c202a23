// Every file and executable table the disc-stage loader reads for one stage
// and hero, kept as the values they are written from, so that a test can
// build the record a correct load gives from the same values. Tests edit the
// values, or the written files, before planting them on a DravelDisc.
//
//     MissionDisc stage(3, 0);  // stage 3 (folder ST03), hero 0
//     stage.con.enemy(30, {0, 0, 4000});
//     auto files = stage.assets();
//     files.erase("STAGE/ST03/CHIZU.TIM");
//     DravelDisc game;
//     stage.plant(game, files);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/hud/hud.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "assets/stage/layout.h"
#include "tests/support/acm_writer.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/rule_tables.h"
#include "tests/support/stage_objects.h"
#include "tests/support/weapon_tables.h"

namespace morvek_test {

// A 16-bit TIM of one block of `width` × `height` words at (x, y), word i
// holding fill + i.
Bytes picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t fill);

struct MissionDisc {
    explicit MissionDisc(size_t stage = 3, uint16_t hero = 0);

    size_t stage;
    uint16_t hero;
    std::string folder;  // the DravelDisc folder of the stage, "ST03"

    // Texture files, whole.
    Bytes stage_pack;                  // TIM.TPD
    Bytes common_pack;                 // IMAGE/COMMON.TPD
    std::array<Bytes, 2> hero_packs;   // HUMAN/VENDARYO.TPD, HUMAN/QUIRA.TPD
    std::vector<Bytes> images;         // the 62 entries of IMAGE/IMAGES.ARC: 2 × 2 fills, 51 the digit strip
    Bytes font_picture;                // IMAGE/FONT.TIM
    Bytes map_picture;                 // CHIZU.TIM
    Bytes tanka_pack;                  // ANIM/TANKA.TPD, seven pictures

    // Models: MAP.MAD, OBJECTS.MAD and HUMAN/{name}.MAD by model name.
    std::vector<morvek_assets::model::Part> map;
    std::vector<morvek_assets::model::Part> objects;
    std::map<std::string, std::vector<morvek_assets::model::Part>> bodies;
    // IMAGE/MODELS.ARC: the TMD entries; 22 to 24 are not TMDs at all.
    std::map<uint32_t, std::vector<morvek_assets::model::Geometry>> items;

    StageObjects con;  // STAGE.CON
    // STAGE.ACM, and ORVANE.ACM (written for stage 4 only).
    std::vector<AcmRow> terrain;
    std::vector<AcmRow> orvan_terrain;
    // IE_1 to IE_3 (index, enemies and pickups; the bytes are written).
    std::array<morvek_assets::stage::Layout, 3> layouts;
    // HUMAN/MOTION/{name}.AMD by name: COMMON, VENDARYO, QUIRA, STAGE{n+1}.
    std::map<std::string, std::vector<morvek_assets::motion::Clip>> motions;
    // Script files by path (the four cutscene scripts and the events).
    std::map<std::string, Bytes> scripts;

    // Executable tables.
    std::vector<morvek_assets::executable::Character> characters;
    std::vector<morvek_assets::executable::MotionRegistration> registrations;
    std::vector<StoryRecord> story;  // keys are stage + 1
    morvek_assets::executable::DeathEvents death_events;
    std::array<int16_t, 2> stage_kinds = {21, 22};
    uint8_t hero_stage_kind = 20;
    morvek_assets::hud::MapPlacement map_placement{200, 512, {160, 112}};
    WeaponTables weapons;

    // A stage file's short path, "STAGE/ST03/{name}".
    std::string stage_file(const std::string& name) const;
    // Every file, by short path.
    std::map<std::string, Bytes> assets() const;
    // The executable tables into an executable.
    void plant_tables(ExeBuilder& exe) const;
    // The tables into the disc's MAIN.EXE and the files into its volume.
    void plant(DravelDisc& game, const std::map<std::string, Bytes>& files) const;
};

}  // namespace morvek_test
