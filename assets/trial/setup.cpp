// The tile-mission loader: the record a disc stage fills, made from the
// theme's stage build and the mission editor's own files under TRIAL/ and
// its executable; no stage files, layouts or stage script exist.
#include "assets/trial/setup.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <string>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/model/arc.h"
#include "assets/stage/common_files.h"
#include "assets/stage/mission_assets.h"
#include "assets/trial/tables.h"
#include "assets/trial/terrain.h"
#include "assets/trial/theme.h"

namespace morvek_assets::stage {

namespace {

// The disc stage whose stage-keyed tables each theme follows.
constexpr std::array<uint64_t, trial::kThemes> kThemeStages = {8, 0, 1, 2, 9, 10, 3, 4, 5, 6, 7, 7};
constexpr uint32_t kTrialDeathEventsAddress = 0x80087C60;
constexpr size_t kCandles = 3;
constexpr uint16_t kCellFlagBit12 = 0x1000;
constexpr uint16_t kCellFlagBit13 = 0x2000;

// The runtime's code of a cell's ground: 0 none, 0xFF for bit 12, else bit
// 13's raised code of the height.
uint8_t cell_code(const trial::Theme& theme, const trial::mission::Mission& mission, size_t cell) {
    const uint8_t g = mission.map[cell].ground;
    const trial::Tile* tile = g == 0xFF ? nullptr : theme.tile(g);
    if (!tile) return 0;
    if (tile->flags & kCellFlagBit12) return 0xFF;
    if (!(tile->flags & kCellFlagBit13)) return 0;
    const int16_t h = theme.height(mission, int16_t(cell % 32), int16_t(cell / 32), false);
    return uint8_t(0x80 | (g >> 6) | uint8_t(int32_t(h) * 0x70));
}

}  // namespace

Result<MissionAssets> MissionAssets::load_trial(const game::GameAssets& game, const trial::Tables& tables,
                                                const trial::Theme& theme, const trial::mission::Mission& mission,
                                                uint16_t hero, random::Random& random) {
    // The player, the mission against its theme, the stage build.
    if (hero >= kHeroWords.size()) return fail("Invalid trial player");
    MORVEK_TRY(theme.validate(mission));
    const std::vector<int16_t>& kinds = tables.theme_characters[mission.theme];
    if (kinds.size() < 4) return fail("Trial theme lists fewer than four character kinds");
    trial::terrain::Terrain built = MORVEK_TRY(theme.build(mission, tables, random));

    // The editor's executable; the main one holds the font and prop tables.
    const executable::Executable exe = MORVEK_TRY(executable::Executable::create(tables.executable));
    const executable::Executable main = MORVEK_TRY(executable::Executable::create(game.main_executable()));
    const std::string theme_name = format("TRIAL{}", mission.theme + 1);

    // 3-9. The theme's image, then the editor's textures and the pictures.
    MissionAssets m;
    trial::setup::Setup setup;
    m.vram = theme.vram;
    MORVEK_TRY(m.vram.upload_tpd_images(MORVEK_TRY(game.asset("TRIAL/IMAGE/COMMON.TPD"))));
    MORVEK_TRY(m.vram.upload_tpd(MORVEK_TRY(game.asset("TRIAL/IMAGE/TRIALCMN.TPD"))));
    MORVEK_TRY(m.vram.upload_tpd(MORVEK_TRY(game.asset(format("TRIAL/IMAGE/{}.TPD", theme_name)))));
    m.images = MORVEK_TRY(upload_common_images(game, m.vram));
    setup.timer = MORVEK_TRY(m.vram.upload_tim(MORVEK_TRY(game.asset("TRIAL/IMAGE/TIME.TIM"))));
    {
        const Bytes archive = MORVEK_TRY(game.asset("TRIAL/IMAGE/ROUSOKU.ARC"));
        for (size_t i = 0; i < kCandles; ++i)
            setup.candles.push_back(MORVEK_TRY(m.vram.upload_tim(MORVEK_TRY(model::arc_entry(archive, i)))));
    }

    // Body models: the placements' kinds (0 the hero), 169, the theme's.
    m.characters = tables.character_table;
    CharacterModels bodies;
    const auto load_kind = [&](int16_t kind) -> Status {
        if (bodies.contains(kind)) return {};
        const auto row = std::ranges::find(m.characters, kind, &executable::Character::kind);
        if (row == m.characters.end()) return fail("Unknown trial actor");
        bodies.emplace(kind, MORVEK_TRY(model::archive(MORVEK_TRY(game.asset(format("TRIAL/HUMAN/{}.MAD", row->name))))));
        return {};
    };
    for (const trial::mission::Placement& p : mission.placements)
        MORVEK_TRY(load_kind(p.kind == 0 ? int16_t(hero) : p.kind));
    MORVEK_TRY(load_kind(kAlwaysLoadedKind));
    for (const int16_t kind : kinds) MORVEK_TRY(load_kind(kind));

    // Clips: the common file, the hero's, the theme's.
    Clips clips;
    for (const std::string& name : {std::string("COMMON"), std::string(kHeroWords[hero]), theme_name}) {
        std::vector<motion::Clip> parsed =
            MORVEK_TRY(motion::parse(MORVEK_TRY(game.asset(format("TRIAL/HUMAN/MOTION/{}.AMD", name)))));
        clips.insert(clips.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    }

    // The item models, as for a disc stage.
    NumberedModels items = MORVEK_TRY(read_item_models(game));

    // The font.
    m.font = MORVEK_TRY(font::Font::load(game, main, m.vram));

    // The setup, the stage record, the props and the map picture.
    setup.mission = mission;
    setup.characters = kinds;
    setup.cell_codes.resize(mission.map.size());
    for (size_t cell = 0; cell < mission.map.size(); ++cell) setup.cell_codes[cell] = cell_code(theme, mission, cell);
    setup.ornaments = built.ornament_parts;
    for (const auto& [point, number] : built.ornament_parts) {
        const trial::mission::Cell* cell = mission.cell(point.x, point.z);
        const trial::Tile* tile = cell && cell->ornament != 0xFF ? theme.tile(cell->ornament) : nullptr;
        if (tile && (tile->flags & kCellFlagBit13)) setup.marked.push_back(number);
    }
    const trial::mission::Point start = mission.placements.front().point;
    m.stage = game::Stage{kThemeStages[mission.theme],
                          -1,
                          mission.title,
                          format("trial{}", mission.theme + 1),
                          {int32_t(start.x) * 2000 + 1000, 0, -1000 - int32_t(start.z) * 2000},
                          0,
                          0};
    m.misc = MORVEK_TRY(misc::Misc::load(game, main, {}, m.vram));
    m.map_image = m.images->front();
    m.map_placement = hud::MapPlacement{200, 0, {0, 0}};

    // 15, 16. Weapons and stealth deaths of the editor's executable.
    m.weapons = MORVEK_TRY(weapon::Weapons::load_trial(game, exe));
    m.death_events = MORVEK_TRY(exe.death_events_at(kTrialDeathEventsAddress));

    // No stage script: the cutscene list is its end mark alone.
    m.scripts.edit().language = script::Language::Japanese;
    m.scripts.edit().cutscenes = MORVEK_TRY(script::Cutscenes::parse(Bytes{0xFF, 0xFF}));
    m.object_names = std::move(built.part_names);
    m.placements = std::move(built.part_placements);
    m.terrain = std::move(built.collision);
    m.objects = std::make_shared<const Parts>(std::move(built.parts));
    m.models = std::make_shared<const CharacterModels>(std::move(bodies));
    m.motions = std::make_shared<const Clips>(std::move(clips));
    m.item_models = std::make_shared<const NumberedModels>(std::move(items));
    m.registrations = tables.motion_table;
    m.hero_stage_kind = kinds[3];
    m.stage_kinds = {kinds[3], kinds[3]};
    m.trial_setup = std::move(setup);
    return m;
}

}  // namespace morvek_assets::stage
