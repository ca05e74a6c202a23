#include "tests/support/mission_kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "assets/script/scripts.h"
#include "core/misc/misc.h"
#include "pc/session/options.h"
#include "tests/support/acm_writer.h"
#include "tests/support/model_files.h"
#include "tests/support/rule_tables.h"
#include "tests/support/script_builder.h"

namespace morvek_test {

namespace exe = morvek_assets::executable;
namespace stage = morvek_assets::stage;
using morvek_assets::Bytes;
using morvek_assets::Result;

namespace {

// Definition rows: kind, model name, weapon style, width, health.
struct Row {
    int16_t kind;
    const char* name;
    uint16_t style;
    int16_t width;
    int16_t health;
};
constexpr Row kRows[] = {
    {kHeroKind, "VENDARYO", 22, kHeroWidth, 100}, {1, "QUIRA", 22, kHeroWidth, 100},
    {kGuardKind, "GUARD", 9, 240, 60},           {kBossKind, "LORD", 4, 320, 200},
    {kCitizenKind, "TOWN", 0, 240, 30},          {kHiddenKind, "KAGE", 0, 240, 30},
    {kDisguiseKind, "ROAD", 0, 240, 60},
};
// The heroes' alternate outfits.
constexpr const char* kOutfits[] = {"VENDARUA", "QUIRAS", "QUIRAA"};

std::vector<exe::MotionRegistration> kit_motions() {
    auto motions = human_motions();
    motions.push_back({0x1000, clip::kKnockdown});
    motions.push_back({0x1100, clip::kKnockdown});
    return motions;
}

// Every pose of the camera tables: the eye 4,000 behind the actor and 1,000
// above its feet, the look-at point on it, clear of the kit's floor.
morvek_assets::camera::CameraTables follow_camera() {
    const morvek_assets::camera::OffsetSet behind{{{0, 0, 0}, {0, 0, 100}, {0, -1000, 0}, {0, -1000, 4000}}};
    morvek_assets::camera::CameraTables tables;
    tables.base_offsets = behind;
    tables.random_offsets.fill(behind);
    tables.mode_offsets.fill(behind);
    return tables;
}

stage::Enemy guard(uint32_t slot, int32_t x, int32_t z) {
    stage::Enemy e;
    e.slot = slot;
    e.kind = kGuardKind;
    e.think = kGuardProgram;
    e.position = {x, 0, z};
    e.facing = 1024;
    e.patrol = {{stage::Point{x + 3000, 0, z}, 30}, {stage::Point{x, 0, z - 3000}, 0}};
    return e;
}

}  // namespace

MissionKit::MissionKit(bool full_cast) : disc(kKitStage, 0) {
    // Bodies and definitions.
    disc.characters.clear();
    disc.bodies.clear();
    const auto motions = kit_motions();
    for (const Row& row : kRows) {
        auto definition = character_definition(row.kind, row.style, row.width, row.health, motions);
        definition.name = row.name;
        disc.characters.push_back(std::move(definition));
        disc.bodies[row.name] = humanoid_body();
    }
    for (const char* outfit : kOutfits) disc.bodies[outfit] = humanoid_body();
    disc.stage_kinds = {kGuardKind, kGuardKind};
    disc.hero_stage_kind = uint8_t(kDisguiseKind);

    // The actor world's clips, all in the common file.
    const stage::MissionAssets actors = morvek_test::mission_assets();
    disc.motions.clear();
    disc.motions["COMMON"] = actors.clips();
    disc.motions["VENDARYO"] = {};
    disc.motions["QUIRA"] = {};
    disc.motions["STAGE" + std::to_string(kKitStage + 1)] = {};
    disc.registrations = actors.registrations;
    const auto& file = disc.weapons.files.front().first;
    disc.weapons.models = {{4, file}, {9, file}, {22, file}, {23, file}, {24, file}};
    disc.weapons.hitboxes = actors.weapons.hitboxes;
    disc.weapons.attacks = actors.weapons.attacks;

    // The floor, and the block cut out of its strip nearest z 0 (terrain
    // units are tenths).
    const auto t = [](int32_t world) { return int16_t(world / 10); };
    disc.terrain = {plain_row(100, {flat_node(0, t(kKitFloorZ), t(kKitFloorX) - 1, t(kBlockZ) - 1, 0),
                                    flat_node(0, t(kBlockZ), t(kBlockX) - 1, 0, 0),
                                    flat_node(t(kBlockX), t(kBlockZ), t(kBlockX + 2000) - 1, 0, t(kBlockY)),
                                    flat_node(t(kBlockX + 2000), t(kBlockZ), t(kKitFloorX) - 1, 0, 0)})};

    // STAGE.CON: two objects, a clone and a pickup.
    disc.con = StageObjects()
                   .object("GATE", {5000, 0, -5000}, 1024)
                   .skipped(1)
                   .object("TREE", {8000, 0, -6000}, -2048)
                   .clone(0, {9000, 0, -9000}, 3072)
                   .pickup(5, {6000, 0, -4000});

    // Layouts: a patrolling guard and a pickup each.
    for (uint32_t l = 0; l < 3; ++l) {
        const auto row = int32_t(l);
        stage::Layout& layout = disc.layouts[l];
        layout = stage::Layout{l, {}, {}, {stage::Pickup{kLayoutPickupKind + l, {15000, 0, -15000 - 500 * row}}}};
        const size_t count = full_cast ? stage::kLayoutSlots : 1;
        for (uint32_t s = 0; s < count; ++s) {
            const auto column = int32_t(s % 10);
            const auto rank = int32_t(s / 10);
            layout.enemies.push_back(
                guard(s, kLayoutGuardX + 1500 * column, kLayoutGuardZ - 1000 * row - 5000 * rank));
        }
    }

    // Story actors (positions in thousands): a citizen and a boss.
    const auto key = int16_t(kKitStage + 1);
    disc.story = {StoryRecord{key, kCitizenKind, {12, 0, -12}, 1024, 0},
                  StoryRecord{key, kBossKind, {40, 0, -40}, 2048, 0}};

    // Stage events: the start, an area-triggered end, the two deaths. None
    // plays a cinematic.
    EventRecord start;
    start.id = 0;
    start.next_first = 1;  // arms the end
    start.actor = 255;
    EventRecord end;
    end.id = 1;
    end.actor = 255;
    end.mode = 1;  // the player inside the bounds
    end.bounds = {kEndArea[0], kEndArea[1], -5, 5, kEndArea[2], kEndArea[3]};
    EventRecord death;
    death.id = 2;
    death.actor = 255;
    death.mode = 1;  // the player died inside the bounds
    death.bounds = {kDeathArea[0], kDeathArea[1], -5, 5, kDeathArea[2], kDeathArea[3]};
    EventRecord boss_death;
    boss_death.id = 3;
    boss_death.actor = uint8_t(kBossKind);
    boss_death.mode = 5;  // the boss's health at most 0
    for (EventRecord* e : {&start, &end, &death, &boss_death}) {
        e->param = 255;
        if (e != &start) e->next_first = 255;
        e->next_second = 255;
    }
    disc.scripts.clear();
    disc.scripts[morvek_assets::script::stage_events_name(kKitStage)] = event_file({start, end, death, boss_death});
    // One sequence: place the hero, play its run, a caption, waits, the end.
    const Bytes cutscene = CadBuilder()
                               .sequence(1)
                               .record(2, 0, {12, 0, -12}, 1024)
                               .record(3, 0, {0x0200, 0, 0})
                               .text("Caption")
                               .wait(30)
                               .blank()
                               .wait(60)
                               .wait(0)
                               .bytes();
    for (const auto language : morvek_assets::script::kLanguages)
        for (uint16_t hero : {0, 1})
            disc.scripts[morvek_assets::script::cutscene_script_name(language, kKitStage, hero)] = cutscene;
}

std::map<std::string, Bytes> MissionKit::files() const {
    MissionDisc written = disc;
    if (stage_enemy) written.con.enemy(kGuardKind, {7000, 0, -7000}, 0);
    return written.assets();
}

DravelDisc MissionKit::dravel() const {
    DravelDisc game;
    disc.plant(game, files());
    // The disguise kind for the second hero too.
    game.main.poke_u8(stage::kHeroStageKindsAddress + (2 * uint32_t(kKitStage) | 1), uint8_t(kDisguiseKind));
    std::vector<int16_t> kinds = appearance;
    if (kinds.empty())
        for (const Row& row : kRows) kinds.push_back(row.kind);
    TablePlanter(game.main, TablePlanter::kScratch + 0x8000)
        .appearance(kKitStage, kinds)
        .body_tables(slope_tables())
        .commands(commands)
        .camera(follow_camera())
        .life_styles({})
        // The item shop the campaign opens before the mission.
        .shop(shop_rows());
    DravelStage& s = game.stages.at(kKitStage);
    s.focus = {10000, 0, -10000};
    s.aux = 1024;
    return game;
}

Result<morvek_assets::game::GameAssets> MissionKit::game_assets() const {
    const DravelDisc game = dravel();
    return game.open(game.files());
}

Result<exe::Executable> MissionKit::executable() const {
    const DravelDisc game = dravel();
    executables_.push_back(game.files().main);
    return exe::Executable::create(executables_.back());
}

Result<stage::MissionAssets> MissionKit::mission_assets(uint16_t hero, uint32_t layout) const {
    const auto game = MORVEK_TRY(game_assets());
    const auto main = MORVEK_TRY(exe::Executable::create(game.main_executable()));
    auto assets = MORVEK_TRY(stage::MissionAssets::load_equipped(game, main, kKitStage, hero, layout,
                                                                 morvek_assets::script::Language::English, 0));
    if (assets.layouts && assets.layouts->size() > layouts) assets.layouts->resize(layouts);
    if (missing_definition)
        std::erase_if(assets.characters, [&](const exe::Character& c) { return c.kind == *missing_definition; });
    return assets;
}

Result<morvek_core::game::Game> MissionKit::game(uint32_t seed, uint16_t hero, uint64_t layout) const {
    const auto opened = MORVEK_TRY(game_assets());
    morvek_pc::session::Options options;
    options.mission = kMission;
    options.character = int16_t(hero);
    options.layout = layout;
    morvek_pc::session::Equipment equipment = morvek_pc::session::kDefaultEquipment;
    return options.load_equipped(opened, seed, equipment);
}

void MissionKit::install(ActorWorld& world, stage::MissionAssets assets) {
    world.assets = std::move(assets);
    world.use_terrain(world.assets.terrain);
    world.props = morvek_core::misc::Misc::make(world.assets.misc, world.scene);
}

morvek_assets::Status MissionKit::use_cutscene(morvek_core::game::Game& game, const Bytes& script) {
    game.assets.scripts.cutscenes = MORVEK_TRY(morvek_assets::script::Cutscenes::parse(script));
    return {};
}

const morvek_core::game::Game& MissionKit::shared(bool full_cast, uint32_t seed) {
    static std::map<std::pair<bool, uint32_t>, morvek_core::game::Game> built;
    const auto key = std::make_pair(full_cast, seed);
    if (auto found = built.find(key); found != built.end()) return found->second;
    auto made = MissionKit(full_cast).game(seed);
    if (!made.ok()) {
        std::fprintf(stderr, "the kit mission does not build: %s\n", made.error().c_str());
        std::abort();
    }
    return built.emplace(key, std::move(made).value()).first->second;
}

morvek_assets::model::Geometry kit_geometry(int16_t tag) {
    morvek_assets::model::Geometry g;
    g.vertices = {{tag, 0, 0}, {0, tag, 0}, {0, 0, tag}, {tag, tag, 0}};
    g.faces.push_back(polygon_face(0, {0, 1, 2}));
    auto translucent = polygon_face(0, {1, 3, 2});
    translucent.translucent = true;
    g.faces.push_back(translucent);
    return g;
}

morvek_core::game::Game posed_game() {
    using morvek_core::math::Matrix;
    namespace kind = morvek_assets::misc::kind;
    morvek_core::game::Game g = MissionKit::shared();
    auto& assets = g.assets;

    auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(assets.character_models());
    for (size_t m = 0; m < 2; ++m) {
        morvek_assets::stage::Parts parts(5);
        for (size_t k = 0; k < 5; ++k) parts[k].geometry = {kit_geometry(int16_t(100 * (m + 1) + k))};
        (*bodies)[kPosedModels[m]] = parts;
    }
    assets.models = bodies;
    auto held = std::make_shared<morvek_assets::weapon::GeometryMap>();
    for (size_t i = 0; i < kPosedItems.size(); ++i) (*held)[kPosedItems[i]] = {kit_geometry(int16_t(300 + i))};
    assets.weapons.models = held;
    auto sheathed = std::make_shared<morvek_assets::weapon::GeometryMap>();
    (*sheathed)[4] = {kit_geometry(404)};
    (*sheathed)[19] = {kit_geometry(419)};
    (*sheathed)[5] = {kit_geometry(405)};
    assets.weapons.grips = sheathed;

    const auto root = [&] {
        g.scene.models.push_back(morvek_core::scene::Model{});
        return g.scene.models.size() - 1;
    };
    const auto weapon = [&](int16_t number) {
        morvek_core::actor::weapon::Weapon w;
        w.number = number;
        w.model = root();
        w.offset = Matrix{morvek_core::math::kIdentityRotation, {number, 7, int32_t(w.model)}};
        return w;
    };

    const size_t player = g.player;
    morvek_core::actor::Actor first = g.player_actor().clone();
    for (auto& slot : g.roster.slots) slot.reset();
    const size_t second_slot = std::max<size_t>(player + 1, 2);
    const size_t third_slot = second_slot + 1;
    if (g.roster.slots.size() <= third_slot) g.roster.slots.resize(third_slot + 1);

    const auto pose = [&](morvek_core::actor::Actor& a, size_t id, size_t m) {
        a.id = id;
        a.kind = int16_t(m);
        a.mesh_kind = a.drawn_mesh_kind = kPosedModels[m];
        a.attribute = 0;
        a.models.clear();
        a.part_matrices.clear();
        for (size_t k = 0; k < 5; ++k) {
            a.models.push_back(root());
            a.part_matrices.push_back(Matrix{morvek_core::math::kIdentityRotation,
                                             {int32_t(1000 * (m + 1) + 10 * k), int32_t(k), 0}});
        }
        a.render_mask = 0x1F;
        a.weapons = {};
        a.sheathing = morvek_core::game::sheathing::State{};
    };
    pose(first, player, 0);
    first.render_mask = 0x17;
    first.weapons[0] = weapon(kPosedItems[0]);
    first.weapons[2] = weapon(4);
    first.weapons[3] = weapon(19);
    first.weapons[4] = weapon(kPosedItems[1]);
    morvek_core::actor::Actor second = first.clone();
    pose(second, second_slot, 1);
    second.weapons[1] = weapon(kPosedItems[2]);
    second.weapons[2] = weapon(19);
    second.weapons[3] = weapon(4);
    morvek_core::actor::Actor third = second.clone();
    pose(third, third_slot, 1);
    third.attribute = 0x80;

    g.roster.slots[player] = std::move(first);
    g.roster.slots[second_slot] = std::move(second);
    g.roster.slots[third_slot] = std::move(third);
    g.roster.live = {player, second_slot, third_slot};
    g.visible_actors = {second_slot, player};
    g.drawing.step = morvek_core::drawing::Step::Normal;

    morvek_assets::model::Part map_part;
    map_part.offset = {1, -2, 3};
    map_part.geometry = {kit_geometry(500)};
    assets.map = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{map_part});
    morvek_assets::stage::Parts objects(4);
    for (size_t i = 0; i < objects.size(); ++i) objects[i].geometry = {kit_geometry(int16_t(600 + i))};
    assets.objects = std::make_shared<const morvek_assets::stage::Parts>(objects);
    assets.placements.clear();
    for (uint32_t i = 0; i < 4; ++i) {
        morvek_assets::stage::Placement p;
        p.part = i;
        p.position = {int32_t(10000 + i), i == 2 ? 1000000 : -int32_t(i), int32_t(i)};
        p.facing = int32_t(256 * i);
        assets.placements.push_back(p);
    }
    assets.trial_setup = morvek_assets::trial::setup::Setup{};
    assets.trial_setup->marked = {1, 2};

    assets.misc.hinged = {morvek_assets::misc::Hinged{{0, 1}, 1000}};
    assets.misc.hinged_alternate = {morvek_assets::misc::Hinged{{2, std::nullopt}, 500}};
    g.misc.objects.clear();
    morvek_core::misc::Object door;
    door.position = {2000, -100, -3000};
    door.kind = kind::HingedPrimary{512, 0};
    door.angle = 1024;
    morvek_core::misc::Object plain;
    plain.kind = kind::Plain{};
    morvek_core::misc::Object gate;
    gate.position = {4000, 0, -5000};
    gate.kind = kind::HingedAlternate{-256, 0};
    gate.angle = 512;
    g.misc.objects = {door, plain, gate};
    return g;
}

}  // namespace morvek_test
