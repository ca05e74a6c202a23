// The disc-stage loader: one stage, one hero and one layout choice read in
// a fixed order of steps. Every upload goes into the mission's one image, so
// the order decides which texture wins where two cover the same words.
#include <algorithm>
#include <map>
#include <ranges>
#include <string>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/stage.h"
#include "assets/model/arc.h"
#include "assets/stage/common_files.h"
#include "assets/stage/mission_assets.h"

namespace morvek_assets::stage {

namespace {

// The objects, enemies and pickups of STAGE.CON.
struct StageObjects {
    std::string terrain = "STAGE.ACM";
    std::vector<std::string> names;
    std::vector<Placement> placements;
    std::vector<Enemy> enemies;
    std::vector<std::pair<uint64_t, Pickup>> pickups;
};

constexpr size_t kConRecordSize = 32;
constexpr uint16_t kConTerrain = 0;
constexpr uint16_t kConObject = 2;
constexpr uint16_t kConEnemy = 3;
constexpr uint16_t kConPickup = 4;

Result<StageObjects> walk_stage_objects(ByteSpan con, size_t object_parts) {
    if (con.size() % kConRecordSize != 0) return fail("Partial CON record");
    StageObjects out;
    std::map<uint64_t, uint32_t> named;  // record number → object number
    uint32_t next_object = 0;
    for (uint64_t r = 0; r < con.size() / kConRecordSize; ++r) {
        const uint8_t* p = con.data() + kConRecordSize * r;
        const uint16_t kind = load_u16_le(p);
        const int16_t argument = load_i16_le(p + 2);
        const Point position = {load_i32_le(p + 16), load_i32_le(p + 20), load_i32_le(p + 24)};
        switch (kind) {
            case kConTerrain:
                out.terrain = MORVEK_TRY(text(ByteSpan(p + 4, 12))) + ".ACM";
                break;
            case kConObject: {
                const std::string name = MORVEK_TRY(text(ByteSpan(p + 4, 12)));
                uint32_t object = 0;
                bool cloned = false;
                if (!name.empty()) {
                    out.names.push_back(name);
                    named.emplace(r, next_object);
                    object = next_object++;
                } else {
                    const auto it = argument < 0 ? named.end() : named.find(uint64_t(argument));
                    if (it == named.end()) return fail("Invalid CON clone");
                    object = it->second;
                    cloned = true;
                }
                if (object >= object_parts) return fail("CON object outside MAD archive");
                out.placements.push_back(Placement{object, cloned, position, load_i32_le(p + 28)});
                break;
            }
            case kConEnemy:
                out.enemies.push_back(Enemy{uint32_t(r), argument, 0, position, load_i16_le(p + 28), {}});
                break;
            case kConPickup:
                // The argument sign-extended to the kind's width.
                out.pickups.emplace_back(r, Pickup{uint32_t(int32_t(argument)), position});
                break;
            default: break;  // kind 1 and kinds from 5 up take a number only
        }
    }
    return out;
}

// The model names of the hero rows in the alternate outfit: the first
// hero's for any outfit, the second's for outfit −1 and for the others.
constexpr std::string_view kOutfitFirst = "VENDARUA";
constexpr std::string_view kOutfitSecondMinusOne = "QUIRAS";
constexpr std::string_view kOutfitSecond = "QUIRAA";
constexpr size_t kCommonImages = 62;
constexpr uint32_t kItemModelEntries = 33;
constexpr size_t kTankaSprites = 6;

bool unread_item_entry(uint32_t entry) { return entry >= 22 && entry <= 24; }

}  // namespace

Result<std::vector<texture::Image>> upload_common_images(const AssetReader& game, texture::Vram& vram) {
    const Bytes archive = MORVEK_TRY(game.asset("IMAGE/IMAGES.ARC"));
    std::vector<texture::Image> images;
    images.reserve(kCommonImages);
    for (size_t i = 0; i < kCommonImages; ++i)
        images.push_back(MORVEK_TRY(vram.upload_tim(MORVEK_TRY(model::arc_entry(archive, i)))));
    return images;
}

Result<NumberedModels> read_item_models(const AssetReader& game) {
    const Bytes archive = MORVEK_TRY(game.asset("IMAGE/MODELS.ARC"));
    NumberedModels items;
    for (uint32_t entry = 0; entry < kItemModelEntries; ++entry) {
        if (unread_item_entry(entry)) continue;
        items.emplace(entry, MORVEK_TRY(model::tmd_model(MORVEK_TRY(model::arc_entry(archive, entry)))));
    }
    return items;
}

namespace {

// Story kinds −1 and −2 stand for kinds that depend on the hero.
int16_t resolve_story_kind(int16_t kind, uint16_t hero) {
    if (kind == -1) return hero == 0 ? 3 : 2;
    if (kind == -2) return hero == 0 ? 6 : 5;
    return kind;
}

}  // namespace

Result<MissionAssets> MissionAssets::load_equipped(const AssetReader& game, const executable::Executable& exe,
                                                   size_t stage_number, uint16_t hero, uint32_t layout_choice,
                                                   script::Language language, int8_t outfit) {
    // Arguments and the stage record.
    if (hero >= kHeroWords.size() || layout_choice >= 4) return fail("Invalid character or layout");
    MissionAssets m;
    {
        const std::vector<game::Stage> stages = MORVEK_TRY(game::read_stages(exe));
        const auto it = std::ranges::find(stages, uint64_t(stage_number), &game::Stage::index);
        if (it == stages.end()) return fail("Unknown stage");
        m.stage = *it;
    }
    const auto stage_file = [&](std::string_view name) {
        return game.asset(format("STAGE/{}/{}", m.stage.folder, name));
    };
    const std::string_view word = kHeroWords[hero];

    // 2-5. The image starts all zero; the stage's, the common and the hero's
    // textures go in first.
    MORVEK_TRY(m.vram.upload_tpd_images(MORVEK_TRY(stage_file("TIM.TPD"))));
    MORVEK_TRY(m.vram.upload_tpd(MORVEK_TRY(game.asset("IMAGE/COMMON.TPD"))));
    MORVEK_TRY(m.vram.upload_tpd(MORVEK_TRY(game.asset(format("HUMAN/{}.TPD", word)))));

    // The common pictures.
    m.images = MORVEK_TRY(upload_common_images(game, m.vram));

    // 7, 8. Scenery and objects.
    Parts map = MORVEK_TRY(model::archive(MORVEK_TRY(stage_file("MAP.MAD"))));
    if (std::ranges::any_of(map, [](const model::Part& p) { return p.parent >= 0; }))
        return fail("Unexpected parented map geometry");
    Parts objects = MORVEK_TRY(model::archive(MORVEK_TRY(stage_file("OBJECTS.MAD"))));

    // STAGE.CON.
    m.stage_con = MORVEK_TRY(stage_file("STAGE.CON"));
    StageObjects con = MORVEK_TRY(walk_stage_objects(m.stage_con, objects.size()));
    m.object_names = std::move(con.names);
    m.placements = std::move(con.placements);
    m.stage_enemies = std::move(con.enemies);
    m.stage_pickups = std::move(con.pickups);

    // 10, 11. Terrain, and stage 4's second map.
    m.terrain = MORVEK_TRY(terrain::AreaMap::parse(MORVEK_TRY(stage_file(con.terrain))));
    if (stage_number == kOrvanStage)
        m.orvan_terrain = MORVEK_TRY(terrain::AreaMap::parse(MORVEK_TRY(stage_file("ORVANE.ACM"))));

    // 12, 13. The character table of the executable (wrapped by the caller).
    m.characters = MORVEK_TRY(exe.characters_at(executable::kCharacterTableAddress));
    if (outfit != 0) {
        for (auto& row : m.characters.edit()) {
            if (row.kind == 0) row.name = kOutfitFirst;
            if (row.kind == 1) row.name = outfit == -1 ? kOutfitSecondMinusOne : kOutfitSecond;
        }
    }

    // 14-16. Kinds chosen by stage and hero, and the story actors.
    {
        const ByteSpan kinds = MORVEK_TRY(exe.bytes(kStageKindsAddress + 4 * uint32_t(stage_number), 4));
        m.stage_kinds = {load_i16_le(kinds.data()), load_i16_le(kinds.data() + 2)};
        const ByteSpan kind = MORVEK_TRY(exe.bytes(kHeroStageKindsAddress + (2 * uint32_t(stage_number) | hero), 1));
        m.hero_stage_kind = int16_t(kind[0]);
    }
    m.story_actors = MORVEK_TRY(exe.story_actors(stage_number));
    for (auto& actor : m.story_actors.edit()) actor.kind = resolve_story_kind(actor.kind, hero);

    // Layouts: one, or all three for the game setup to draw from.
    std::vector<Layout> layouts;
    for (uint32_t n = layout_choice == 0 ? 1 : layout_choice; n <= (layout_choice == 0 ? 3 : layout_choice); ++n)
        layouts.push_back(MORVEK_TRY(Layout::parse(n - 1, MORVEK_TRY(stage_file(format("IE_{}", n))))));
    m.select_layout(layouts.front());

    // Body models of every kind the mission can need, each once.
    CharacterModels bodies;
    const auto load_kind = [&](int16_t kind) -> Status {
        if (bodies.contains(kind)) return {};
        const auto row = std::ranges::find(m.characters, kind, &executable::Character::kind);
        if (row == m.characters.end()) return fail(format("Unknown actor kind {} in stage {}", kind, m.stage.folder));
        bodies.emplace(kind, MORVEK_TRY(model::archive(MORVEK_TRY(game.asset(format("HUMAN/{}.MAD", row->name))))));
        return {};
    };
    MORVEK_TRY(load_kind(int16_t(hero)));
    MORVEK_TRY(load_kind(kAlwaysLoadedKind));
    MORVEK_TRY(load_kind(m.hero_stage_kind));
    for (const int16_t kind : m.stage_kinds) MORVEK_TRY(load_kind(kind));
    for (const auto& enemy : m.stage_enemies) MORVEK_TRY(load_kind(enemy.kind));
    for (const auto& layout : layouts)
        for (const auto& enemy : layout.enemies) MORVEK_TRY(load_kind(enemy.kind));
    for (const auto& actor : m.story_actors) MORVEK_TRY(load_kind(actor.kind));
    if (layout_choice == 0) m.layouts = std::move(layouts);

    // Clips: the common file, the hero's, the stage's.
    Clips clips;
    for (const std::string& name : {std::string("COMMON"), std::string(word), format("STAGE{}", stage_number + 1)}) {
        const Bytes file = MORVEK_TRY(game.asset(format("HUMAN/MOTION/{}.AMD", name)));
        std::vector<motion::Clip> parsed = MORVEK_TRY_CONTEXT(name + ".AMD: ", motion::parse(file));
        clips.insert(clips.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    }

    // The item models.
    NumberedModels items = MORVEK_TRY(read_item_models(game));

    // 21, 22. The font, and the tanka sprites of the first hero's last stage.
    m.font = MORVEK_TRY(font::Font::load(game, exe, m.vram));
    if (hero == 0 && stage_number == kTankaStage) {
        const Bytes pack = MORVEK_TRY(game.asset("ANIM/TANKA.TPD"));
        std::vector<texture::Image> sprites = MORVEK_TRY(m.vram.upload_tpd_images(pack));
        if (sprites.size() < kTankaSprites) return fail("Missing tanka sprites");
        sprites.resize(kTankaSprites);
        m.tanka_images = std::move(sprites);
    }

    // 23-26. Props, the HUD map, scripts.
    m.misc = MORVEK_TRY(misc::Misc::load(game, exe, m.stage_con, m.vram));
    m.map_image = MORVEK_TRY(m.vram.upload_tim(MORVEK_TRY(stage_file("CHIZU.TIM"))));
    m.map_placement = MORVEK_TRY(hud::MapPlacement::load(exe, stage_number));
    m.scripts = MORVEK_TRY(script::Scripts::load(game, stage_number, hero, language));

    // The large parts shared.
    m.map = std::make_shared<const Parts>(std::move(map));
    m.objects = std::make_shared<const Parts>(std::move(objects));
    MORVEK_TRY(m.misc->check_models(m.object_parts().size()));
    m.models = std::make_shared<const CharacterModels>(std::move(bodies));
    m.motions = std::make_shared<const Clips>(std::move(clips));

    // 28-30. Registry, weapons, stealth deaths.
    m.registrations = MORVEK_TRY(exe.motion_registry(executable::kCommonMotionsAddress));
    m.weapons = MORVEK_TRY(weapon::Weapons::load_tables(game, exe, weapon::kMainFolder, weapon::kMainTables));
    m.death_events = MORVEK_TRY(exe.death_events_at(executable::kDeathEventsAddress));

    m.item_models = std::make_shared<const NumberedModels>(std::move(items));
    MORVEK_TRY(m.check_items());
    return m;
}

}  // namespace morvek_assets::stage
