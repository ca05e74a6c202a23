/*
 * Builds small, repeatable worlds for tests and runs their updates. The first part fills records
 * and terrain, the middle makes mission assets from generated bodies and clips, and the rest
 * drives whole stages with scripted pads. An update begins the effects' tick, computes collisions
 * from the scene as it stands, lets each live actor act, and closes with the scene's finish_tick.
 * While an actor's control runs it is held outside the roster and must be handed back before an
 * error is passed on. The richer worlds and stages add their actors on top of these same steps.
 */
#include "tests/support/actor_world.h"

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/acm_writer.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"

namespace morvek_test {

namespace actor = morvek_core::actor;
namespace effects = morvek_core::effects;
namespace game = morvek_core::game;
namespace ai = morvek_core::ai;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// ---------------------------------------------------------------------------
// Actor records

namespace {

// The values follow from the seed so that two trails can be told apart. Seed 100 gives sample 1
// the screen points (101, -101) and (102, 7). The count of 3 has to match the samples filled in
// the loop.
actor::trail::Trail swung_trail(size_t model, int16_t seed) {
    morvek_assets::weapon::Hitbox hitbox;
    hitbox.trail_from = {seed, int16_t(-seed), 10};
    hitbox.trail_to = {int16_t(seed + 5), -400, 120};
    actor::trail::Trail t = actor::trail::Trail::make(model, hitbox);
    t.count = 3;
    t.depth = 900;
    for (size_t i = 0; i < 3; ++i) {
        const auto k = int16_t(seed + i);
        t.screen[i] = {actor::trail::ScreenPoint{k, int16_t(-k)}, actor::trail::ScreenPoint{int16_t(k + 1), 7}};
        t.world[i] = {morvek_core::math::Vector3<int32_t>{k, -1000, 3000 + k},
                      morvek_core::math::Vector3<int32_t>{k, -1400, 3120}};
    }
    return t;
}

}  // namespace

// Sets fields across the whole record to recognisable values, without aiming at a state that play
// would reach. The number of parts sizes the models, their matrices and the pose alike; three
// parts get models 10, 11 and 12.
actor::Actor full_actor(size_t parts) {
    actor::Actor a;
    a.id = 3;
    a.root_model = 9;
    for (size_t i = 0; i < parts; ++i) {
        a.models.push_back(10 + i);
        Matrix m;
        m.translation = {int32_t(i), int32_t(-100 * i), 7};
        a.part_matrices.edit().push_back(m);
    }
    a.render_mask = 0x000F'F00F;
    a.draw_fog = true;
    a.kind = 21;
    a.script_kind = 40;
    a.sound_kind = 2;
    a.mesh_kind = 5;
    a.drawn_mesh_kind = 4;
    a.definition = 6;
    a.position = {1200, -350, -4000};
    a.previous = {1190, -350, -3990};
    a.velocity = {-3, 0, 12};
    a.rotation = {0, 2048, -5};
    a.health = 80;
    a.invulnerable = true;

    game::sheathing::State sheathing;
    sheathing.settings.enabled = true;
    sheathing.settings.speed = 150;
    sheathing.weapon_program = 3;
    sheathing.motions = {31, 32, 33, 34};
    sheathing.attacks = {{0x0700, 35, {std::nullopt, std::nullopt}}, {0x0701, 36, {size_t(8), size_t(11)}}};
    sheathing.loaded_style = game::sheathing::UnarmedStyle::Brennomar;
    sheathing.attack_rest_yaw = -1024;
    sheathing.requested = true;
    a.sheathing = sheathing;

    game::bleeding::State bleeding;
    bleeding.settings.enabled = true;
    bleeding.bandages = 2;
    bleeding.active = true;
    bleeding.remaining = 250;
    bleeding.phase = 12;
    bleeding.random = morvek_core::random::Random(0xC0FFEE);
    bleeding.random.calls = 5;
    a.bleeding = bleeding;

    a.severed = game::dismemberment::Part{4, size_t(12), {3, -40, 8}, {100, 0, -100}, true};
    a.moveset_variant = true;
    a.pose_swap = true;
    a.motion_table = {{0x0703, 50}, {0x0100, 51}, {0x0702, 52}};
    a.max_health = 100;
    a.attribute = 0x0444;
    a.status = morvek_core::actor::state::State::Attack;
    a.scripted = true;
    a.map.level = -350;
    a.map.height = 12;
    a.map.attributes = 0x0004;
    a.map.walls = 3;
    a.map.node = 160;
    a.map.row = 2;
    a.pad = {0x0020, 0x0000, 0x0020, 1, {0x0020, 0x1000, 0, 0}, 0x0020'0005};
    a.motion.action = 0x0701;
    a.motion.clip = 36;
    for (size_t i = 0; i < parts; ++i) {
        a.motion.pose.translations.push_back({0, int32_t(-120 * i), 10});
        a.motion.pose.rotations.push_back({int16_t(i), int16_t(-3 * i), 0});
        // The parts form one chain: part 0 has no parent and every other hangs from the one before
        // it.
        a.motion.pose.parents.push_back(i == 0 ? std::nullopt : std::optional<size_t>(i - 1));
    }
    a.motion.pose.root_height = -120;
    a.hit_actor = 1;
    a.home = {1000, -3800};
    a.target_model = 2;
    a.think = {ai::programs::Idle::Watch, ai::programs::Notice::Turn, ai::programs::Combat::Chase,
               ai::programs::Search::Pursue};
    a.behavior_overrides.idle = ai::profiles::Idle::Patrol;
    a.brain = {{-500, 2500}, 2, 1, 9, 30};
    a.attack_clock = -4;
    a.evasion_clock = 60;
    a.recruitment = ai::Recruitment::Requested;
    a.heard_alert = true;
    a.encounters = {3, false};
    a.active_item = 11;
    for (size_t k = 0; k < a.inventory.size(); ++k) a.inventory[k] = uint8_t(k * 3);
    a.aiming = true;
    a.attack = 14;
    const std::array<std::array<int32_t, 4>, 3> waypoints = {{{0, 0, 2000, 0}, {3000, 0, 2000, 0}, {3000, 0, 0, 0}}};
    a.patrol = actor::patrol::Patrol::make(waypoints, a.position);
    // These two put the actor partway along its route. They have to follow make, which builds the
    // patrol they are written to.
    a.patrol->next = 1;
    a.patrol->steer_delay = -29;

    actor::weapon::Weapon sword{7, 40, Matrix::identity(), actor::weapon::kAttachedGrip};
    actor::weapon::Weapon sheath{8, 41, Matrix::identity(), 0};
    sheath.offset.translation = {0, -120, 35};
    // Slots 0 and 2 are filled and slot 1 is passed over, so the record has a gap between its
    // weapons.
    a.weapons[0] = sword;
    a.weapons[2] = sheath;
    a.draw_style = morvek_assets::weapon::Draw::Single;
    a.imported_moveset = true;
    a.hitboxes = {size_t(5), size_t(6)};
    a.trails = {swung_trail(40, 100), swung_trail(41, -200)};
    return a;
}

// ---------------------------------------------------------------------------
// World parts

namespace stage_misc = morvek_assets::misc;

// A spawn's number is the count before it is added, so numbers run from 0 in the order of the
// calls. Returning the object lets calls be chained.
StageProps& StageProps::spawn(const std::array<int32_t, 3>& position, const stage_misc::Kind& kind) {
    misc.spawns.push_back({misc.spawns.size(), position, kind});
    return *this;
}

// The two leaves take the next pair of model numbers, counted over doors and gates together so
// that the pairs do not overlap: a door, a gate and a door get 0 and 1, 2 and 3, 4 and 5. The
// index in the kind counts doors alone, so that last door has index 1.
StageProps& StageProps::door(const std::array<int32_t, 3>& position, int16_t yaw, uint16_t width) {
    const uint64_t first = 2 * (misc.hinged.size() + misc.hinged_alternate.size());
    misc.hinged.push_back({{first, first + 1}, width});
    return spawn(position, stage_misc::kind::HingedPrimary{yaw, misc.hinged.size() - 1});
}

// Draws its model numbers from the same count as door, but its row and index belong to the
// alternate table.
StageProps& StageProps::gate(const std::array<int32_t, 3>& position, int16_t yaw, uint16_t width) {
    const uint64_t first = 2 * (misc.hinged.size() + misc.hinged_alternate.size());
    misc.hinged_alternate.push_back({{first, first + 1}, width});
    return spawn(position, stage_misc::kind::HingedAlternate{yaw, misc.hinged_alternate.size() - 1});
}

// Each lamp adds a sprite row of its own, even if image and scale repeat, and the spawn refers to
// the row just added.
StageProps& StageProps::lamp(const std::array<int32_t, 3>& position, uint8_t image, int32_t scale) {
    misc.sprites.emplace_back(image, scale);
    return spawn(position, stage_misc::kind::Sprite{misc.sprites.size() - 1});
}

// Three strips side by side along x, each 2,000 world units wide: dry floor from 0, water from
// 2,000 and the raised floor from 4,000. All of them reach to about z 9,990, and a position beyond
// has no floor.
morvek_assets::terrain::AreaMap world_terrain() {
    // One layer (key 102: points down to y 1,020 find it); terrain units are
    // world units / 10.
    return terrain_map({{100,
                         {flat_node(0, 0, 199, 999, 0), flat_node(200, 0, 399, 999, 0, kWaterAttribute),
                          flat_node(400, 0, 599, 999, kRaisedY / 10)}}});
}

EffectWorld::EffectWorld(uint32_t seed)
    : math(synthetic_math()), terrain(world_terrain()), cursor(terrain), random(seed) {
    Matrix part;
    // A quarter turn about the y axis, with 4096 standing for one. It gives the body model a
    // turned frame, so a mix-up of its x and z axes shows.
    part.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    part.translation = {0, -1000, 3000};
    body = scene.add(0, part);
    // Actors read the terrain through the assets and effects through the world's own member, so
    // both have to hold the same map.
    assets.terrain = terrain;
}

effects::View EffectWorld::view() const { return {camera.view, camera.position}; }

effects::AdvanceContext EffectWorld::context() { return {terrain, cursor, update, player, camera_target}; }

morvek_core::camera::Context EffectWorld::camera_context() { return {terrain, cursor, math, body_tables, scene}; }

// The lookup starts 100 above the raised floor, so the same height serves all three strips. It
// moves a cursor of its own and leaves the world's cursor where it was.
uint64_t EffectWorld::floor_node(int32_t x) const {
    // As an actor's probe finds it: the cursor's node after the lookup.
    morvek_core::terrain::Cursor probe(terrain);
    const auto floor = morvek_core::terrain::level(terrain, probe, {x, kRaisedY - 100, 5000}, 0);
    EXPECT_TRUE(floor.ok() && *floor != morvek_core::terrain::kNoFloor) << "no floor at x " << x;
    return probe.node;
}

morvek_assets::Status EffectWorld::advance(bool all_kinds) {
    return effects.advance(random, view(), scene, context(), all_kinds);
}

// The table-based distance need not return a length exactly, so depths up to 64 either side are
// tried and the smallest that gives it is returned. A length of 1,000 tries 936 to 1,064. The
// search does not go below 1, and -1 means that nothing matched.
int32_t exact_span(int32_t length) {
    for (int32_t d = std::max(1, length - 64); d <= length + 64; ++d)
        if (synthetic_math().vector_distance({0, 0, d}) == length) return d;
    return -1;
}

actor::Context EffectWorld::world_context() {
    return {assets, math, body_tables, cursor, random, effects, scene, collision, camera, drawing};
}

void EffectWorld::place(const morvek_assets::misc::Misc& stage) {
    assets.misc = stage;
    // Ends as one more than the highest leaf number, so that the parts table has an element for
    // each number used. A door with 0 and 1 and a gate with 2 and 3 give 4. Empty leaves do not
    // count, and a stage without hinged props gives 0.
    uint64_t leaves = 0;
    for (const auto* rows : {&stage.hinged, &stage.hinged_alternate})
        for (const auto& row : *rows)
            for (const auto& model : row.models)
                if (model) leaves = std::max(leaves, *model + 1);
    assets.objects = std::make_shared<const morvek_assets::stage::Parts>(size_t(leaves));
    // Made from the copy held by the assets and not from the argument. The assets therefore have
    // to be filled before this, and the props made before anything is spawned into them.
    props = morvek_core::misc::Misc::make(*assets.misc, scene);
    actor::Context w = world_context();
    for (const auto& spawn : stage.spawns) props.spawn(spawn, w);
}

// The update number goes up before the work, so the props see the new one. Collisions come first,
// then effects, then props. An error returns at once, with the number already raised and the
// scene's tick not finished.
morvek_assets::Status EffectWorld::run_update(bool full) {
    effects.begin_tick();
    ++update;
    MORVEK_TRY(collision.compute(scene));
    MORVEK_TRY(advance(true));
    actor::Context w = world_context();
    MORVEK_TRY(props.advance(int32_t(update), w, full));
    scene.finish_tick();
    return {};
}

// Steps the effects alone: no collisions, no props, and the scene's tick is not finished.
// run_update does the whole.
morvek_assets::Status EffectWorld::tick(bool all_kinds) {
    effects.begin_tick();
    ++update;
    return advance(all_kinds);
}

// ---------------------------------------------------------------------------
// Actor world

using morvek_assets::executable::Character;
using morvek_assets::executable::MotionRegistration;
using morvek_assets::model::Part;
using morvek_assets::motion::Clip;

// Waist, torso, head, the arms down to the hands (13 right, 14 left) and
// the legs.
std::vector<Part> humanoid_body() {
    // Each entry holds the part's number, its parent and its offset from the parent, with -1 for
    // the root. Negative y is up, so the torso sits 300 above the waist and the knee 420 below the
    // hip. Parents come before their children.
    return {part(0, -1, {0, -900, 0}),  part(1, 0, {0, -300, 0}),   part(2, 1, {0, -400, 0}),
            part(3, 1, {-200, -350, 0}), part(4, 3, {0, 280, 0}),    part(5, 1, {200, -350, 0}),
            part(6, 5, {0, 280, 0}),     part(7, 0, {-120, 60, 0}),   part(8, 7, {0, 420, 0}),
            part(9, 8, {0, 400, 0}),     part(10, 0, {120, 60, 0}),   part(11, 10, {0, 420, 0}),
            part(12, 11, {0, 400, 0}),   part(13, 4, {0, 250, 0}),    part(14, 6, {0, 250, 0})};
}

// The root stays still while every bone gets the same two keys, at frame 0 and at the last, with
// one value going from 0 to 256, so the pose changes over the clip. The bone count should match
// the body that plays it: 6 for the dog, 4 for the bird.
Clip humanoid_clip(int16_t id, int16_t duration, int16_t forward, size_t bones) {
    return ClipBuilder(id)
        .duration(duration)
        .speeds(forward, 0)
        .root(still(duration, 0, 4096, 0))
        .bones(bones, {key(0, 0, 0, 0), key(duration, 0, 256, 0)})
        .build();
}

// The order of the parameters is fixed: style, turn step, health, width, height. Turn step and
// height are the same for everyone made here.
Character character_definition(int16_t kind, uint16_t style, int16_t width, int16_t health,
                     std::vector<MotionRegistration> motions) {
    Character c;
    c.kind = kind;
    c.parameters = {int16_t(style), kTurnStep, health, width, kHumanHeight};
    c.name = "K" + std::to_string(kind);
    c.motions = std::move(motions);
    return c;
}

// Pairs action codes with clip ids. Many actions share a clip, such as kSwim for 0x0300 to 0x0302,
// so a test that wants to tell such actions apart has to look at the action code and not at the
// clip.
std::vector<MotionRegistration> human_motions() {
    return {{0x0000, clip::kIdle},         {0x0001, clip::kTurn},         {0x0002, clip::kTurn},
            {0x0200, clip::kRun},          {0x0803, clip::kFall},         {0x0804, clip::kLanding},
            {0x0805, clip::kHeavyLanding}, {0x0806, clip::kFlipLanding},  {0x080E, clip::kDraw},
            {0x080F, clip::kSheathe},      {0x0501, clip::kStance},       {0x0104, clip::kFidget},
            {0x0105, clip::kFidget},       {0x0607, clip::kSheathedStep}, {0x0600, clip::kSheathedWalk},
            {0x0506, clip::kGuard},        {0x0801, clip::kTransition},   {0x070B, clip::kSlash},
            {0x1007, clip::kKnockdown},    {0x1008, clip::kKnockdown},    {0x0100, clip::kFidget},
            {0x0101, clip::kFidget},       {0x0106, clip::kFidget},       {0x0810, clip::kTransition},
            {0x0202, clip::kRun},          {0x0201, clip::kRun},          {0x0900, clip::kJump},
            {0x0902, clip::kJump},         {0x0903, clip::kJump},         {0x0904, clip::kJump},
            {0x0905, clip::kJump},         {0x0901, clip::kJump},         {0x0906, clip::kRunningJump},
            {0x0907, clip::kRunningJump},  {0x0A00, clip::kHang},         {0x0A01, clip::kHang},
            {0x0A02, clip::kHang},         {0x0A03, clip::kHang},         {0x0A04, clip::kHang},
            {0x0B00, clip::kCrouch},       {0x0B01, clip::kCrouch},       {0x0B02, clip::kCrouch},
            {0x0B03, clip::kCrouch},       {0x0B04, clip::kCrouch},       {0x0B05, clip::kCrouch},
            {0x0B06, clip::kCrouch},       {0x0B07, clip::kCrouch},       {0x0B08, clip::kCrouch},
            {0x0B09, clip::kCrouch},       {0x0300, clip::kSwim},         {0x0301, clip::kSwim},
            {0x0302, clip::kSwim},         {0x0C00, clip::kWall},         {0x0C01, clip::kWall},
            {0x0C02, clip::kWall},         {0x0C03, clip::kWall},         {0x0C04, clip::kWall},
            {0x0400, clip::kHook},         {0x0401, clip::kHook},         {0x0402, clip::kHook},
            {0x1108, clip::kKnockdown},
            {0x0700, clip::kCut},          {0x0701, clip::kSlash},
            {0x0500, clip::kStance},       {0x0504, clip::kTurn},         {0x0505, clip::kTurn},
            {0x0602, clip::kSheathedWalk}, {0x0713, clip::kFidget},       {0x070F, clip::kCut},
            {0x0710, clip::kCut},          {0x0714, clip::kCut},          {0x0715, clip::kCut},
            {0x0716, clip::kCut},          {0x0717, clip::kCut},          {0x0718, clip::kCut},
            {0x0719, clip::kCut},          {0x1109, clip::kKnockdown},    {0x110A, clip::kKnockdown},
            {0x110B, clip::kKnockdown},    {0x110C, clip::kKnockdown},    {0x110D, clip::kKnockdown},
            {0x110E, clip::kKnockdown},    {0x1000, clip::kHit},          {0x1001, clip::kHit},
            {0x1002, clip::kHit},          {0x1003, clip::kHit},          {0x1004, clip::kHit},
            {0x100A, clip::kHit},          {0x100B, clip::kHit},          {0x100C, clip::kHit},
            {0x1005, clip::kLaunch},       {0x1006, clip::kLaunch},       {0x1009, clip::kLie},
            {0x1100, clip::kDeath},        {0x1101, clip::kDeath}};
}

// An id that is not found gives the number of clips, which is one past the last valid index.
size_t clip_index(const morvek_assets::stage::MissionAssets& assets, int16_t id) {
    const auto& clips = assets.clips();
    return size_t(std::find_if(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; }) -
                  clips.begin());
}

namespace {

// A square of unlit faces counted from either side: a triangle in each
// winding and a quad.
morvek_assets::model::Geometry square_geometry(int16_t half) {
    morvek_assets::model::Geometry g;
    g.vertices = square_vertices(half);
    g.faces = {polygon_face(0, {0, 1, 2}), polygon_face(0, {2, 1, 0}), polygon_face(2, {0, 1, 2, 3})};
    return g;
}

}  // namespace

// Definitions, bodies and clips have to agree for an actor to be usable, and some kinds break that
// agreement so tests can reach those cases: a definition without a body, a body without parts, a
// motion table without an idle entry, and a body too short to have the hand parts 13 and 14.
morvek_assets::stage::MissionAssets mission_assets() {
    morvek_assets::stage::MissionAssets m;
    m.terrain = world_terrain();

    const auto human = human_motions();
    m.characters = {
        character_definition(kHeroKind, 22, kHeroWidth, 100, human),
        character_definition(kGuardKind, 9, 240, 60, human),
        character_definition(kStoryKind, 0, 240, 40, human),
        character_definition(kBossKind, 4, 320, 200, human),
        character_definition(kLowKind, 0, 400, 80, human),
        character_definition(kMedicKind, 0, 240, 50, human),
        character_definition(kCitizenKind, 0, 240, 30, human),
        character_definition(kClimberKind, 0, 240, 30, human),
        character_definition(kDogKind, 1, 200, 20, {{0x0000, clip::kDogIdle}}),
        character_definition(kBirdKind, 0, 100, 5, {{0x0000, clip::kBirdIdle}}),
        character_definition(kNoModelKind, 0, 240, 30, human),
        character_definition(kNoIdleKind, 0, 240, 30, {{0x0001, clip::kTurn}}),
        character_definition(kNoPartsKind, 0, 240, 30, human),
        character_definition(kNoHandKind, 9, 240, 30, {{0x0000, clip::kDogIdle}}),
        character_definition(kMarksmanKind, 9, 240, 60, human),
        character_definition(kExecutedKind, 0, 240, 30, human),
        character_definition(kTargetKind, 9, 240, 40, human),
        character_definition(kBruteKind, 9, 240, 80, human),
    };
    for (const auto& [kind, attack] : std::array<std::pair<int16_t, int16_t>, 4>{
             {{kArcherKind, clip::kBow}, {kGunnerKind, clip::kGun}, {kSorcererKind, clip::kLightning},
              {kDragonKind, clip::kFire}}}) {
        auto motions = human;
        // The copied table already holds 0x0700 for kCut. Put at the front, the new entry is the
        // one a search from the start meets first.
        motions.insert(motions.begin(), {0x0700, attack});
        m.characters.edit().push_back(character_definition(kind, 0, 240, 60, std::move(motions)));
    }
    m.characters.edit().push_back(character_definition(kDrawnKind, 0, 240, 60, human));

    morvek_assets::stage::CharacterModels models;
    // kNoModelKind is left out of this list and the later ones, so it has a definition but no
    // entry among the models. kNoPartsKind below does have an entry, with no parts in it.
    for (int16_t kind : {kHeroKind, kGuardKind, kStoryKind, kBossKind, kLowKind, kMedicKind, kCitizenKind,
                         kClimberKind, kNoIdleKind, kMarksmanKind, kExecutedKind, kTargetKind, kBruteKind})
        models[kind] = humanoid_body();
    // Six parts for the six bones of kDogIdle, and below four for the four of kBirdIdle.
    models[kDogKind] = part_chain(6, {0, -100, 0});
    models[kBirdKind] = part_chain(4, {0, -50, 0});
    models[kNoPartsKind] = {};
    models[kNoHandKind] = part_chain(6, {0, -100, 0});
    for (int16_t kind : {kArcherKind, kGunnerKind, kSorcererKind, kDragonKind}) models[kind] = humanoid_body();
    // The one body here whose parts are given squares. The half width grows with the part, from 40
    // for part 0 to 180 for part 14, so parts can be told apart by size; the second geometry is
    // the same small square for all.
    auto drawn = humanoid_body();
    for (size_t i = 0; i < drawn.size(); ++i)
        drawn[i].geometry = {square_geometry(int16_t(40 + 10 * i)), square_geometry(5)};
    models[kDrawnKind] = std::move(drawn);
    m.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(models));

    // Every clip id named in the motion tables above needs a clip here. The numbers are the
    // duration and, where given, the forward speed and the bone count; without a bone count the
    // default of humanoid_clip applies.
    m.motions = std::make_shared<const morvek_assets::stage::Clips>(morvek_assets::stage::Clips{
        humanoid_clip(clip::kIdle, 40),         humanoid_clip(clip::kTurn, 20),
        humanoid_clip(clip::kRun, 24, 60),      humanoid_clip(clip::kFall, 60),
        humanoid_clip(clip::kLanding, 12),      humanoid_clip(clip::kHeavyLanding, 16),
        humanoid_clip(clip::kFlipLanding, 10),  humanoid_clip(clip::kDraw, 20),
        humanoid_clip(clip::kSheathe, 20),      humanoid_clip(clip::kStance, 30),
        humanoid_clip(clip::kFidget, 50),       humanoid_clip(clip::kSheathedStep, 24, 50),
        humanoid_clip(clip::kKnockdown, 20),    humanoid_clip(clip::kSheathedIdle, 30),
        humanoid_clip(clip::kSheathedWalk, 24, 40), humanoid_clip(clip::kGuard, 30),
        humanoid_clip(clip::kTransition, 20),   humanoid_clip(clip::kPunch, 18),
        humanoid_clip(clip::kSlash, 22),        humanoid_clip(clip::kDogIdle, 30, 0, 6),
        humanoid_clip(clip::kBirdIdle, 16, 0, 4),
        humanoid_clip(clip::kJump, 20),         humanoid_clip(clip::kRunningJump, 24),
        humanoid_clip(clip::kHang, 10),         humanoid_clip(clip::kCrouch, 10, 20),
        humanoid_clip(clip::kSwim, 16),         humanoid_clip(clip::kWall, 8),
        humanoid_clip(clip::kHook, 12),         humanoid_clip(clip::kCut, 24),
        humanoid_clip(clip::kHit, 12),          humanoid_clip(clip::kLaunch, 16),
        humanoid_clip(clip::kLie, 10),          humanoid_clip(clip::kDeath, 30),
        humanoid_clip(clip::kBow, 40),          humanoid_clip(clip::kGun, 30),
        humanoid_clip(clip::kLightning, 30),    humanoid_clip(clip::kFire, 80),
    });
    morvek_assets::model::Geometry pool = strip_geometry(2);
    // Stretches the strip into a flat, wide pool: x by 300 and y by 10, with z left alone.
    for (auto& v : pool.vertices) v = {int16_t(v[0] * 300), int16_t(v[1] * 10), v[2]};
    for (auto& f : pool.faces) f.flags |= 1;  // unlit, as the pool is drawn
    m.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(
        morvek_assets::stage::NumberedModels{{kPoolModel, {pool}}});
    // This entry belongs to the mission and not to one character. The dog, the bird and
    // kNoIdleKind have no 0x0803 in their own tables.
    m.registrations = {{0x0803, clip::kFall}};

    morvek_assets::weapon::GeometryMap weapons;
    // The geometry is empty, which is enough for a weapon to exist. 23 and 24 get no hitbox in the
    // loop further down, while 1 gets a hitbox there without being in this list.
    for (int16_t id : {4, 9, 22, 23, 24}) weapons[id] = {};
    weapons[kArrowModel] = {square_geometry(60)};
    m.weapons.models = std::make_shared<const morvek_assets::weapon::GeometryMap>(std::move(weapons));
    for (int16_t id : {4, 9, 22, 1}) {
        morvek_assets::weapon::Hitbox h;
        h.model = id;
        h.radius = 80;
        h.offset = {0, 400, 0};
        m.weapons.hitboxes.push_back(h);
    }
    m.weapons.attacks = {{clip::kSlash, 12, 4, 10, 0, 0, 4, 10},
                         {clip::kCut, 30, 3, 8, 12, 6, 5, 7},
                         {-1, 5, 0, 0, 0, 0, 0, 0}};
    m.weapons.arrow_frames = {{{10, 20}, {15, 15}}};
    return m;
}

// Entry i holds (16i - 120, 120 - 16i), from (-120, 120) for entry 0 to (120, -120) for entry 15.
// Since 120 is no multiple of 16, none of the directions is zero. The angles rise by 256, a
// sixteenth of a full turn of 4096.
morvek_assets::executable::BodyTables slope_tables() {
    morvek_assets::executable::BodyTables t;
    for (size_t i = 0; i < t.directions.size(); ++i) {
        t.directions[i] = {int16_t(16 * int(i) - 120), int16_t(120 - 16 * int(i))};
        t.angles[i] = int16_t(256 * i);
    }
    return t;
}

// The index is a mask of the corners that touch something, and the direction found leads away from
// them. Code 3, both corners at -z, sums to (0, 2), becomes (0, 1) and takes entry 7, facing 2048
// towards +z. Codes 0, 6, 9 and 15 cancel out to (0, 0) with the angle -1.
morvek_assets::executable::BodyTables wall_tables() {
    // Corner bits 1, 2, 4, 8 lie at (-x, -z), (+x, -z), (-x, +z), (+x, +z).
    static constexpr std::array<std::array<int, 2>, 4> kCorners{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
    // A facing f looks along (-sin f, -cos f): the facing of each unit step
    // (x + 1) + 3 (z + 1).
    static constexpr std::array<int16_t, 9> kFacing{512, 0, 3584, 1024, -1, 3072, 1536, 2048, 2560};
    morvek_assets::executable::BodyTables t;
    for (size_t code = 0; code < t.directions.size(); ++code) {
        int x = 0, z = 0;
        for (size_t bit = 0; bit < kCorners.size(); ++bit)
            if (code & (size_t{1} << bit)) {
                // Subtracting a touched corner moves the sum away from it, so opposite corners
                // cancel each other.
                x -= kCorners[bit][0];
                z -= kCorners[bit][1];
            }
        // Only the signs are kept, since two corners on one side add up to 2 and would otherwise
        // fall outside the facing table.
        const int sx = (x > 0) - (x < 0), sz = (z > 0) - (z < 0);
        t.directions[code] = {int16_t(sx), int16_t(sz)};
        t.angles[code] = kFacing[size_t((sx + 1) + 3 * (sz + 1))];
    }
    return t;
}

// Four strips along x, each 2,000 world units wide: plain floor, floor 100 lower, and two at the
// first height that differ from it only in their attributes, 0x0200 and 0x0100. Positive y is
// down, and the 10 in the second strip is in terrain units.
morvek_assets::terrain::AreaMap contact_terrain() {
    return terrain_map({{100,
                         {flat_node(0, 0, 199, 999, 0), flat_node(200, 0, 399, 999, 10),
                          flat_node(400, 0, 599, 999, 0, 0x0200), flat_node(600, 0, 799, 999, 0, 0x0100)}}});
}

// Two floors at the same height with nothing between them: z from 10,000 up to 20,000 in world
// units has no surface. The far floor is also ten times as wide in x.
morvek_assets::terrain::AreaMap hidden_terrain() {
    return terrain_map({{100, {flat_node(0, 0, 999, 999, 0), flat_node(0, 2000, 9999, 9999, 0)}}});
}

// The block fills everything except the corner with x from 1,000 and z from 5,000, which is floor
// at 0. An actor in that corner facing -z looks at the block's face at z 5,000. The height is cut
// down to whole tens, so -2000 becomes -200 in terrain units.
morvek_assets::terrain::AreaMap ledge_terrain(int32_t ledge_y) {
    const auto top = int16_t(ledge_y / 10);
    return terrain_map({{3000,
                         {flat_node(0, 0, 99, 999, top), flat_node(100, 0, 199, 499, top),
                          flat_node(100, 500, 199, 999, 0)}}});
}

// Stacks 1,377 layers, 30 terrain units apart, from -9,300 to 31,980. Below x 1,000 a floor is
// thus close under nearly any height, while the strip beside it has its surface far down at 32,700
// in all layers. The loop counts in 32 bits, and both bounds fit the 16-bit heights.
morvek_assets::terrain::AreaMap release_terrain() {
    std::vector<std::pair<int16_t, std::vector<morvek_assets::terrain::Node>>> rows;
    for (int32_t y = -9300; y <= 32000; y += 30)
        rows.push_back({int16_t(y), {flat_node(0, 0, 99, 999, int16_t(y)), flat_node(100, 0, 199, 999, 32700)}});
    return terrain_map(rows);
}

// The map is copied to one owner and then moved to the other, so that both hold the same one. The
// cursor is built again because its row and node refer to the map it was made for. Call this
// before spawning, so that actors find their floor in the new map.
void ActorWorld::use_terrain(morvek_assets::terrain::AreaMap map) {
    terrain = map;
    assets.terrain = std::move(map);
    cursor = morvek_core::terrain::Cursor(terrain);
}

// The base has already put its terrain into the assets, but the whole bundle is replaced here.
// That stays consistent because mission_assets builds its terrain with the same function.
ActorWorld::ActorWorld(uint32_t seed) : EffectWorld(seed) {
    body_tables = slope_tables();
    assets = mission_assets();
    // Items the actors request are made over models of their own.
    items = morvek_core::items::Items::make(scene);
}

actor::Context ActorWorld::context() { return world_context(); }

// The clock and the chosen item are copied in at the time of the call, so the steps below make a
// new one for each actor and do not keep one across updates.
actor::ActionContext ActorWorld::action_context() {
    actor::ActionContext a{std::nullopt, actor::kWalkingOff, player, items, roster, intelligence, statistics,
                           combat};
    a.clock = update;
    a.selected_item = selected_item;
    return a;
}

morvek_assets::Result<size_t> ActorWorld::spawn(int16_t kind, const Vector3<int32_t>& position, int16_t facing) {
    auto ctx = context();
    return roster.spawn(kind, position, facing, ctx);
}

namespace {

// The game's test for the contact steps: the waist's model has the collision
// table's bit, not merely a slot linked.
bool holds_slot(const morvek_core::scene::Scene& scene, const actor::Actor& a) {
    // The length and range checks have to come first, as each guards the indexing to its right.
    return !a.models.empty() && a.models[0] < scene.models.size() &&
           (scene.models[a.models[0]].flags & morvek_core::scene::kHasSlot) != 0;
}

}  // namespace

// The short form of an update: it runs control for each actor without terrain or body contact,
// shadows or drawing, which stage_step adds. An actor without a mask gets 0, as if nothing were
// pressed, and if an id is listed twice its last mask counts.
morvek_assets::Status ActorWorld::step(const std::vector<std::pair<size_t, uint16_t>>& masks) {
    effects.begin_tick();
    roster.begin_tick();
    MORVEK_TRY(collision.compute(scene));
    // By position, re-reading the length: an update may spawn or remove.
    for (size_t k = 0; k < roster.live.size(); ++k) {
        const size_t id = roster.live[k];
        // An id in the live list may have no actor behind it any more, and dormant actors stay
        // listed without acting; both are skipped.
        const actor::Actor* listed = roster.get(id);
        if (!listed || (listed->attribute & actor::kDormant)) continue;
        // The actor leaves the roster while its code runs, because that code is also given the
        // roster and could otherwise reach the same record a second way. From here every path has
        // to restore it.
        morvek_core::roster::Held held = MORVEK_TRY(roster.take(id));
        actor::Actor& a = *held;
        uint16_t mask = 0;
        for (const auto& [who, m] : masks)
            if (who == id) mask = m;
        a.pad.update(mask);
        auto ctx = context();
        auto actx = action_context();
        // A dead actor other than the player whose waist model no longer has a collision slot is
        // dealt with as a corpse before its control runs. The tests on the models keep the slot
        // lookup in range.
        if (id != player && a.status == morvek_core::actor::state::State::Dead && !a.models.empty() &&
            a.models[0] < scene.models.size() && !scene.models[a.models[0]].slot) {
            auto found = a.corpse(ctx, actx);
            if (!found.ok()) {
                // The error is returned only after the actor is back, or it would be missing from
                // the roster.
                MORVEK_TRY(roster.restore(std::move(held)));
                return std::move(found).take_error();
            }
        }
        // A failed lookup of the centre is accepted here and the origin used instead, so actors
        // without a collision slot can still be stepped.
        const auto center = a.collision_center(ctx);
        auto ran = a.control(ctx, commands, center.ok() ? center.value() : Vector3<int32_t>{}, actx);
        // Restoring comes before the result is looked at, so that a failing control does not lose
        // the actor.
        MORVEK_TRY(roster.restore(std::move(held)));
        if (!ran.ok()) return std::move(ran).take_error();
    }
    scene.finish_tick();
    ++update;
    return {};
}

// The fuller update: contact with terrain and bodies, shadow, control and head turning for each
// actor, then a second pass that prepares drawing. Masks work as in step. An error returns before
// finish_tick and leaves the update number as it was.
morvek_assets::Status ActorWorld::stage_step(const std::vector<std::pair<size_t, uint16_t>>& masks) {
    effects.begin_tick();
    roster.begin_tick();
    // These two gather over one update, so they are emptied before any actor adds to them.
    items.bow_models.clear();
    drawing.bytes = 0;
    MORVEK_TRY(collision.compute(scene));
    std::vector<size_t> drawn;
    const actor::Actor* hero = roster.get(player);
    // The number is copied out before the loop, because the hero is itself taken from the roster
    // during its own turn and may be removed in the course of the update.
    const std::optional<size_t> hero_model = hero ? std::optional<size_t>(hero->root_model) : std::nullopt;
    for (size_t k = 0; k < roster.live.size(); ++k) {
        const size_t id = roster.live[k];
        const actor::Actor* listed = roster.get(id);
        if (!listed || (listed->attribute & actor::kDormant)) continue;
        morvek_core::roster::Held held = MORVEK_TRY(roster.take(id));
        actor::Actor& a = *held;
        uint16_t mask = 0;
        for (const auto& [who, m] : masks)
            if (who == id) mask = m;
        a.pad.update(mask);
        auto ctx = context();
        auto actx = action_context();
        // Wrapped in a lambda so that MORVEK_TRY returns from the lambda only. Written straight
        // into the loop, an error would leave stage_step with the actor still outside the roster.
        auto ran = [&]() -> morvek_assets::Status {
            Vector3<int32_t> center{};
            // The order matters: the centre feeds both contacts, the contacts may move the actor,
            // and the model is then set to the new position so that the shadow and control work
            // from it. Without a slot all of this is skipped and the centre stays at the origin.
            if (holds_slot(scene, a)) {
                center = MORVEK_TRY(a.collision_center(ctx));
                MORVEK_TRY(a.terrain_contact(ctx, center, id == player));
                MORVEK_TRY(a.body_contact(ctx, center));
                if (a.root_model < scene.models.size()) {
                    // Only the translation is replaced; the rotation already in the matrix is
                    // kept.
                    Matrix local = scene.models[a.root_model].local;
                    local.translation = a.position;
                    scene.models[a.root_model].set_local(local);
                }
                MORVEK_TRY(a.shadow(ctx, items, roster, update));
            }
            const bool visible = MORVEK_TRY(a.control(ctx, commands, center, actx));
            // An actor that control reports as not visible is neither turned to look at anything
            // nor put on the list for drawing.
            if (!visible) return {};
            drawn.push_back(id);
            if (id == player)
                MORVEK_TRY(a.look_at_camera(ctx));
            else if (hero_model)
                MORVEK_TRY(a.look_at_target(*hero_model, ctx));
            return {};
        }();
        MORVEK_TRY(roster.restore(std::move(held)));
        if (!ran.ok()) return std::move(ran).take_error();
    }
    // Runs after all actors have moved, so the drawing data comes from one and the same moment.
    // The list holds ids and not pointers, since an actor may have been removed after its own
    // turn; such an id is passed over.
    for (size_t i = 0; i < drawn.size(); ++i) {
        actor::Actor* a = roster.get_mut(drawn[i]);
        if (!a) continue;
        MORVEK_TRY(a->prepare_draw(scene, camera.view, i == 0, drawing, assets));
    }
    scene.finish_tick();
    ++update;
    return {};
}

// Collects what an actor's program needs to know about the player and the world. If the actor is
// the player it is used directly instead of being looked up, so the call also works while the
// player is held outside the roster. Without a player it returns an error.
morvek_assets::Result<ai::Controller> ActorWorld::controller(actor::Actor& a, actor::Context& ctx, uint16_t pad) {
    const actor::Actor* p = a.id == player ? &a : roster.get(player);
    if (!p) return morvek_assets::fail("Actor no longer exists");
    const auto* definition = MORVEK_TRY(p->character(assets));
    return ai::Controller{nullptr,
                          player,
                          p->root_model,
                          p->position,
                          p->rotation[1],
                          actor::code(p->motion.action),
                          definition->height(),
                          p->active_item,
                          p->status,
                          a,
                          roster,
                          items,
                          intelligence,
                          commands,
                          ctx,
                          int32_t(update),
                          pad,
                          a.attribute};
}

// Runs a single decision of one actor, with no contact and no control around it.
morvek_assets::Status ActorWorld::think(size_t id, uint16_t pad) {
    return with_controller(id, pad, [](ai::Controller& c) { return c.update(); });
}

// Here the actors' own programs steer, not masks from the test: after its contacts each actor
// thinks, then control carries out what was decided. The same pad value goes to every controller.
// An actor without a collision slot does not think, but its control still runs.
morvek_assets::Status ActorWorld::controlled_step(uint16_t pad) {
    effects.begin_tick();
    roster.begin_tick();
    MORVEK_TRY(collision.compute(scene));
    for (size_t k = 0; k < roster.live.size(); ++k) {
        const size_t id = roster.live[k];
        const actor::Actor* listed = roster.get(id);
        if (!listed || (listed->attribute & actor::kDormant)) continue;
        Vector3<int32_t> center{};
        if (holds_slot(scene, *listed)) {
            // Contact works on the actor inside the roster, so an error can be returned at once
            // with nothing to hand back.
            actor::Actor* a = roster.get_mut(id);
            auto ctx = context();
            center = MORVEK_TRY(a->collision_center(ctx));
            MORVEK_TRY(a->terrain_contact(ctx, center, id == player));
            MORVEK_TRY(a->body_contact(ctx, center));
            if (a->root_model < scene.models.size()) {
                Matrix local = scene.models[a->root_model].local;
                local.translation = a->position;
                scene.models[a->root_model].set_local(local);
            }
            MORVEK_TRY(think(id, pad));
        }
        // Taken out only now, because think gets just the id and needs the actor to be in the
        // roster.
        morvek_core::roster::Held held = MORVEK_TRY(roster.take(id));
        actor::Actor& a = *held;
        auto ctx = context();
        auto actx = action_context();
        auto ran = a.control(ctx, commands, center, actx);
        MORVEK_TRY(roster.restore(std::move(held)));
        if (!ran.ok()) return std::move(ran).take_error();
    }
    scene.finish_tick();
    ++update;
    return {};
}

// Gives a point on the floor whose distance from the guard post in z belongs to the wished result:
// 3,000 for seen, 6,500 for a glimpse, 9,000 for unseen and 10,500 for anything else.
Vector3<int32_t> sight_point(actor::sight::Detection detection) {
    using actor::sight::Detection;
    const int32_t z = kGuardPost.z;
    switch (detection) {
        case Detection::Seen: return {kFloorX, 0, z + 3000};
        case Detection::Glimpse: return {kFloorX, 0, z + 6500};
        case Detection::Unseen: return {kFloorX, 0, z + 9000};
        default: return {kFloorX, 0, z + 10500};
    }
}

// Finds the first clock from the given one at which slot and clock add up to a multiple of 32.
// Slot 5 from clock 10 gives 27, and from clock 28 gives 59. An actor without a slot counts as 31.
// The loop takes at most 31 steps.
int32_t sight_clock(const ActorWorld& world, size_t id, int32_t from) {
    const actor::Actor* a = world.roster.get(id);
    uint32_t slot = 31;
    if (a && !a->models.empty() && a->models[0] < world.scene.models.size()) {
        const auto& model = world.scene.models[a->models[0]];
        if (model.slot) slot = uint32_t(*model.slot & 31);
    }
    int32_t clock = from;
    while (((slot + uint32_t(clock)) & 31) != 0) ++clock;
    return clock;
}

actor::patrol::Patrol patrol_route(const Vector3<int32_t>& start) {
    const std::array<std::array<int32_t, 4>, 3> points{{{kFloorX, 0, 8000, 0}, {1800, 0, 5000, 0}, {200, 0, 2000, 0}}};
    return actor::patrol::Patrol::make(points, start);
}

// The player is placed before the guard is added, because add_guard reads the hero's root model as
// the target. The hero starts too far off to be noticed; a test brings it nearer with place or
// place_player.
GuardPost::GuardPost(uint16_t word, int16_t kind) {
    world.intelligence.sight_percent = kControllerSight;
    // Spawned on the floor, then moved: a spawn off the floor has no height.
    hero = world.spawn(kHeroKind, sight_point(actor::sight::Detection::Seen)).value();
    world.player = hero;
    actor::Actor& h = world.actor(hero);
    h.think = ai::programs::Programs::decode(0x1111).value();
    // The hero's own sight is switched off, so that looking is left to the guards.
    h.attribute &= uint16_t(~actor::kSightOn);
    place(actor::sight::Detection::Gone);
    guard = add_guard(word, kind, kGuardPost);
}

size_t GuardPost::add_guard(uint16_t word, int16_t kind, const Vector3<int32_t>& at, int16_t facing) {
    const size_t id = world.spawn(kind, at, facing).value();
    // The reference is taken after the spawn, which may move the roster's storage.
    actor::Actor& g = world.actor(id);
    EXPECT_TRUE(g.setup_think(word).ok());
    g.target_model = world.actor(hero).root_model;
    return id;
}

// Guards aim at the hero's model and not at its record, so the position and the model's matrix
// have to change together. The rotation stays as it was.
void GuardPost::place_player(const Vector3<int32_t>& p) {
    actor::Actor& h = world.actor(hero);
    h.position = p;
    Matrix local = world.scene.models[h.root_model].local;
    local.translation = p;
    world.scene.models[h.root_model].set_local(local);
}

std::vector<int16_t> GuardPost::voices() const {
    std::vector<int16_t> v;
    for (const auto& voice : world.intelligence.voices) v.push_back(voice.sound);
    return v;
}

// Sets up the hero and a grid of guards, three to a row, 700 apart in x and 900 in z; guard 4
// stands at (1000, 0, 1900). The programs repeat every six guards, so at least six are needed to
// have one of each.
GuardStage::GuardStage(size_t count, uint32_t seed) : world(seed) {
    world.intelligence.sight_percent = kControllerSight;
    // Room for everyone is reserved before the first spawn, so filling the stage does not move the
    // slots.
    world.roster.slots.reserve(count + 2);
    hero = world.spawn(kHeroKind, {600, 0, 5000}, kFacingPlusZ).value();
    world.player = hero;
    actor::Actor& h = world.actor(hero);
    h.think = ai::programs::Programs::decode(0x1111).value();
    h.attribute &= uint16_t(~actor::kSightOn);
    // Patrol, lookout, wander, sleep, hunt and follow.
    constexpr std::array<uint16_t, 6> kWords{0x4443, 0x4444, 0x4445, 0x4447, 0x4448, 0x4449};
    for (size_t i = 0; i < count; ++i) {
        const Vector3<int32_t> at{300 + int32_t(i % 3) * 700, 0, 1000 + int32_t(i / 3) * 900};
        const size_t id = world.spawn(kGuardKind, at, int16_t(i * 700)).value();
        actor::Actor& g = world.actor(id);
        EXPECT_TRUE(g.setup_think(kWords[i % 6]).ok());
        g.target_model = world.actor(hero).root_model;
        // A patrolling guard needs both the attribute and a route, and its route is built from its
        // own starting point.
        if (i % 6 == 0) {
            g.attribute |= ai::kPatrols;
            g.patrol = patrol_route(at);
        }
        if (i % 6 == 5) g.target_model = g.root_model;  // following nobody yet
        guards.push_back(id);
    }
}

// The cycle takes 52 updates: up during the first 20, right during the other 32. It depends on the
// world's update number alone, so two runs from the same state press the same buttons.
uint16_t GuardStage::pad() const {
    // Forward for 20 updates, then a quarter turn right: a square.
    return world.update % 52 < 20 ? actor::button::kUp : actor::button::kRight;
}

morvek_assets::Status GuardStage::step() { return world.controlled_step(pad()); }

// A crowd for whole-stage updates: the hero, 27 others in rows of six and an archer behind them.
// Every third of the 27 is of the kind whose parts carry squares, so nine of them have something
// to draw. The last stands at x 1,500, z 8,000.
BusyStage::BusyStage() {
    world.roster.slots.reserve(32);
    hero = world.spawn(kHeroKind, {kFloorX, 0, 300}, 2048).value();
    for (int i = 0; i < 27; ++i) {
        const int32_t x = 300 + (i % 6) * 600;  // up to x 3300: the later columns stand in water
        const int32_t z = 1200 + (i / 6) * 1700;
        const int16_t kind = i % 3 == 0 ? kDrawnKind : kGuardKind;
        guards.push_back(world.spawn(kind, {x, 0, z}, int16_t(i * 455)).value());
    }
    archer = world.spawn(kArcherKind, {kFloorX, 0, 9600}).value();
    actor::Actor& a = world.actor(archer);
    // The arrow's model hangs from part 13, the right hand, so it follows the arm. at() throws if
    // the body has fewer parts, where plain indexing would read past the end.
    const size_t model = world.scene.add(a.models.at(13), Matrix::identity());
    a.weapons[2] = actor::weapon::Weapon{kArrowModel, model, Matrix::identity(), 0};
    a.target_model = world.actor(hero).root_model;
    world.actor(archer).attribute |= actor::kWeaponDrawn;
}

// Pads depend on the update number alone, so runs repeat. The hero walks on and also holds left
// for 150 updates out of every 450. Each guard goes through 240 updates, 150 forward, 30 forward
// and right, 60 idle, shifted by 37 per guard: at update 100 guard 2 is at 174 and turning.
std::vector<std::pair<size_t, uint16_t>> BusyStage::masks() const {
    using namespace actor::button;
    const uint32_t u = world.update;
    std::vector<std::pair<size_t, uint16_t>> out;
    out.emplace_back(hero, uint16_t(kUp | ((u / 150) % 3 == 1 ? kLeft : 0)));
    for (size_t i = 0; i < guards.size(); ++i) {
        const uint32_t phase = (u + 37 * uint32_t(i)) % 240;
        const uint16_t mask = phase < 150 ? kUp : phase < 180 ? uint16_t(kUp | kRight) : 0;
        out.emplace_back(guards[i], mask);
    }
    return out;
}

// Every 90 updates, counting from 0, the archer begins its attack, unless the last one is still
// running. It is entered before stage_step, so the same update already plays it.
morvek_assets::Status BusyStage::step() {
    actor::Actor& a = world.actor(archer);
    if (world.update % 90 == 0 && a.status != actor::state::State::Attack) {
        auto ctx = world.context();
        (void)MORVEK_TRY(a.enter(ctx, 0x0700, 1));
    }
    return world.stage_step(masks());
}

using WorldState = std::tuple<morvek_core::roster::Roster, morvek_core::scene::Scene,
                              morvek_core::collision::Collision, morvek_core::random::Random,
                              morvek_core::effects::Effects, morvek_core::terrain::Cursor,
                              morvek_core::camera::Camera, morvek_core::drawing::Drawing,
                              morvek_core::ai::Intelligence, actor::combat::Combat, morvek_core::items::Items,
                              uint32_t>;

// The members have to be given in the order of WorldState, which restore unpacks in the same
// order; a change in one place needs the same in the other two. Assets, terrain, the player's
// number, the chosen item, statistics and commands are not saved.
std::vector<uint8_t> ActorWorld::save() const {
    return morvek_assets::codec::encode(WorldState{roster, scene, collision, random, effects, cursor, camera,
                                                   drawing, intelligence, combat, items, update});
}

// Everything is decoded before anything is assigned, so bytes that fail to decode leave the world
// as it was. Only what save wrote comes back, so restore into a world built with the same assets
// and terrain; the cursor that returns refers to that map.
morvek_assets::Status ActorWorld::restore(const std::vector<uint8_t>& bytes) {
    auto state = MORVEK_TRY(morvek_assets::codec::decode<WorldState>(bytes));
    std::tie(roster, scene, collision, random, effects, cursor, camera, drawing, intelligence, combat, items,
             update) =
        std::move(state);
    return {};
}

// The meal is the medicine motion (0x0F01: frame 55 on the 55th update); the
// colored rice throw (0x0F03) of the hero, the guards and kTargetKind (kind
// class 10); kExecutedKind stands for a guard of kind class 8.
constexpr int16_t kRiceThrowClip = 143;  // 20 frames

// Extends mission_assets with what items need: actions for using them, the clips those play, a dog
// and a lender of disguises, the item models and the pictures. Shared tables are copied, changed
// and put back as new ones.
morvek_assets::stage::MissionAssets item_assets() {
    morvek_assets::stage::MissionAssets m = mission_assets();
    std::vector<Character> characters = *m.characters;
    for (Character& c : characters)
        if (c.kind == kHeroKind || c.kind == kGuardKind) {
            c.motions.push_back({0x0F02, kUseItemClip});
            c.motions.push_back({0x0F04, kUseItemClip});
            c.motions.push_back({0x1003, clip::kKnockdown});
            c.motions.push_back({0x0F01, kMedicineClip});
            c.motions.push_back({0x0F05, kDashClip});
        }
    for (Character& c : characters) {
        // kTargetKind gets the medicine and the rice throw only, while the hero and the guards
        // also get the use-item and dash actions above.
        if (c.kind == kTargetKind) c.motions.push_back({0x0F01, kMedicineClip});
        if (c.kind == kHeroKind || c.kind == kGuardKind || c.kind == kTargetKind)
            c.motions.push_back({0x0F03, kRiceThrowClip});
    }
    // Kind 169 is the summoned dog here: its six-part body replaces the brute's.
    std::erase_if(characters, [](const Character& c) { return c.kind == kAnimalKind; });
    // Style 3: it bites with parts 2 and 1.
    characters.push_back(character_definition(
        kAnimalKind, 3, 200, 20,
        {{0x0000, clip::kDogIdle}, {0x0501, clip::kDogIdle}, {0x080E, kDogAttackClip}, {0x080F, kDogFollowClip}}));
    // A single motion, with 12 bones in its clip to match the chain of 12 parts given to it below.
    characters.push_back(character_definition(kLenderKind, 0, 250, 30, {{0x0000, kLenderClip}}));
    m.characters = std::move(characters);

    // The models are held as const behind a shared pointer, so the map is copied and replaced as a
    // whole. The clips are treated the same way.
    morvek_assets::stage::CharacterModels models = m.character_models();
    models[kAnimalKind] = part_chain(6, {0, -100, 0});
    models[kLenderKind] = part_chain(12, {0, -120, 10});
    m.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(models));

    morvek_assets::stage::Clips clips = m.clips();
    clips.push_back(humanoid_clip(kUseItemClip, 16, 30));
    clips.push_back(humanoid_clip(kMedicineClip, 60));
    clips.push_back(humanoid_clip(kDashClip, 10));
    clips.push_back(humanoid_clip(kRiceThrowClip, 20));
    clips.push_back(humanoid_clip(kDogAttackClip, 20, 40, 6));
    clips.push_back(humanoid_clip(kDogFollowClip, 20, 30, 6));
    clips.push_back(humanoid_clip(kLenderClip, 10, 0, 12));
    m.motions = std::make_shared<const morvek_assets::stage::Clips>(std::move(clips));

    // Starts empty and replaces the item models of the mission, so the numbers in kDrawModels are
    // the only ones left.
    morvek_assets::stage::NumberedModels numbered;
    for (uint32_t n : morvek_core::items::kDrawModels) numbered[n] = {strip_geometry(4)};
    m.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(std::move(numbered));

    m.images.edit().resize(62);
    // Each picture has a width of its own, 8 for the first up to 69 for the last, so a test can
    // tell which one was used. The sight's picture gets its real size afterwards, since this loop
    // would overwrite it.
    for (size_t i = 0; i < m.images.size(); ++i) m.images.edit()[i].width = uint16_t(8 + i);
    m.images.edit()[morvek_core::items::kSightImage].width = kSightWidth;
    m.images.edit()[morvek_core::items::kSightImage].height = kSightHeight;
    return m;
}

// The base sets up the plain mission assets, so they are replaced before the first spawn. The dog
// is spawned like the rest and then parked: dormant, so the steps pass over it, and far from the
// stage.
ItemWorld::ItemWorld(uint32_t seed) : ActorWorld(seed) {
    assets = item_assets();
    hero = spawn(kHeroKind, {kFloorX, 0, 3000}).value();
    guard = spawn(kGuardKind, {kFloorX, 0, 5000}).value();
    second_guard = spawn(kGuardKind, {kFloorX, 0, 7000}).value();
    dog = spawn(kAnimalKind, {kFloorX, 0, 4000}).value();
    actor::Actor& parked = actor(dog);
    parked.attribute |= actor::kDormant;
    parked.position = {morvek_core::items::kParkedDog, morvek_core::items::kParkedDog,
                       morvek_core::items::kParkedDog};
    // A dormant actor is not stepped, so nothing else would move its model to the parking place.
    scene.models[parked.root_model].set_local(parked.root(math));
    items.summoned_dog = dog;
    player = hero;
}

// The lender is needed only while its shapes are copied. It is spawned far from the stage and
// removed again, so the roster ends with the actors it had before.
morvek_assets::Status ItemWorld::capture_disguises() {
    const int32_t aside = morvek_core::items::kParkedDog;
    const size_t lender = MORVEK_TRY(spawn(kLenderKind, {aside, aside, aside}));
    MORVEK_TRY(items.capture_disguises(actor(hero), actor(lender), scene));
    auto ctx = context();
    return roster.remove(lender, ctx);
}

// A bare collision body without an actor: a model at the given place with a cube of the given size
// around it. It returns the model's number and not the slot's, so a caller who wants the slot has
// to go through the model.
size_t ItemWorld::thrown_body(const Vector3<int32_t>& at, int16_t size, int16_t class_) {
    const size_t model = scene.add(std::nullopt, {morvek_core::math::kIdentityRotation, at});
    const size_t slot = collision.insert(scene, model).value();
    morvek_core::collision::Slot& s = collision.slots[slot];
    s.extent = {size, size, size};
    s.kind = class_;
    return model;
}

// Returns nothing because ASSERT can only be used in a void function. A failure ends this helper
// but not the test that called it.
void ItemWorld::occupy(size_t slot, const morvek_core::items::state::Behavior& behavior,
                       morvek_core::items::kind::Kind kind, const Vector3<int32_t>& position) {
    ASSERT_TRUE(items.initialize(slot, behavior, kind, position, math, scene).ok());
}

void ItemWorld::wound_player(bool medicine) {
    morvek_core::game::bleeding::Settings settings;
    settings.enabled = true;
    settings.medicine = medicine;
    auto& wound = actor(hero).bleeding;
    // Configure comes first because it fills the optional wound from the settings; the lines below
    // then write into it. The world's own seed keeps the bleeding repeatable, and the wound is
    // left with ten seconds to run.
    morvek_core::game::bleeding::State::configure(wound, settings, random.seed);
    wound->active = true;
    wound->remaining = 10 * morvek_core::game::bleeding::kUpdatesPerSecond;
}

std::vector<int16_t> ItemWorld::sounds() const {
    std::vector<int16_t> out;
    for (const auto& s : effects.sounds) out.push_back(s.second);
    return out;
}

// Three strips along x, each 2,000 world units wide, at height 0, at kStepUpY and at kHighStepY.
// The constants are in world units and are divided by 10 for the nodes.
morvek_assets::terrain::AreaMap dash_terrain() {
    return terrain_map({{100,
                         {flat_node(0, 0, 199, 999, 0), flat_node(200, 0, 399, 999, kStepUpY / 10),
                          flat_node(400, 0, 599, 999, kHighStepY / 10)}}});
}

// Slots not named stay as the table makes them. If a slot comes twice the later effect wins, and
// at() throws for a slot beyond the table.
effects::Effects effects_with(const std::vector<std::pair<size_t, effects::Effect>>& placed) {
    effects::Effects table;
    for (const auto& [slot, effect] : placed) table.slots.at(slot) = effect;
    return table;
}

// Returns twelve effects, one of each kind it lists, with numbers that vary from field to field so
// that a swapped or dropped field shows when they are compared. The larger records are filled by
// name first, the small ones in place.
std::vector<effects::Effect> every_kind() {
    effects::blood::Blood blood;
    blood.floor = flat_node(0, 0, 199, 999, 0);
    blood.position = {100, -200, 3000};
    blood.velocity = {-3, -70, 12};
    blood.scale = 9000;
    blood.rotation = 45 * 4096;
    blood.timer = 11;
    blood.shade = 128;
    blood.image = 1;
    blood.state = 0;
    blood.trail = 1;

    effects::explosion::Explosion explosion{{-400, -50, 6000}, {1, -2, 3}, 409600, 12288, 4, 0};
    effects::explosion::Ember ember;
    ember.position = {400, -60, 6100};
    ember.velocity = {5, -40, -5};
    ember.rotation = 8192;
    ember.scale = 5000;
    ember.life = 20;
    ember.phase = 1;

    effects::wire::FlyWire rope;
    rope.from = {0, -1000, 1000};
    rope.to = {0, -3000, 4000};
    rope.control = {-20, -2100, 2480};
    // The midpoint between the two ends. The control point lies off it by (-20, -100, 20 less in
    // z), so the rope is curved.
    rope.middle = {0, -2000, 2500};
    rope.progress = 2048;
    rope.duration = 3;
    rope.landed = 0;
    rope.sections = 12;
    // A turn of 30 degrees about the x axis: 3547 is 4096 times the cosine, 2048 is 4096 times the
    // sine.
    rope.rotation = {{{4096, 0, 0}, {0, 3547, -2048}, {0, 2048, 3547}}};

    return {
        effects::smoke::Smoke{{10, -20, 3000}, {4, -25, -6}, 8192, 30, 12, 1, 90 * 4096},
        effects::splash::Splash{{kWaterX, 0, 3000}, 200, 80, 4, 2, 1},
        effects::blood::Bleed{{-5, -100, 2500}, {2, -9, 1}, {127, 16, 23}, 9, 0},
        effects::impact::Flash{1, {10, 20, 30}, 300, 5, 1},
        blood,
        effects::impact::Impact{std::nullopt, {0, -500, 2000}, 4096, 0, {128, 128, 128}, {255, 0, 9}, 3, 120, 7, 2,
                                15},
        rope,
        explosion,
        ember,
        effects::fade::Fade{{255, 10, 0}, 7, 100, 105, 0},
        effects::snow::Snow{{300, -4000, 5000}, {1, 30, -1}, 0, -12000, 3000},
        effects::texture::TextureScroll{{16, 0}, {16, -16}, {64, 0, 64, 32}, {512, 256}},
    };
}

std::vector<effects::Graphic> every_graphic() {
    return {effects::Plain{55, 2},       effects::SmokeImage{1},
            effects::FireImage{2},       effects::RingImage{},
            effects::Particle{},         effects::GlowImage{-3},
            effects::BloodImage{3, true, 1, false}, effects::ImpactImage{7},
            effects::GunImpactImage{8},  effects::GunParticle{}};
}


// Writes out runs of a held mask as one mask per update: up for 12 and then up with cross for 1
// become 13 entries. A count of 0 adds nothing, and a count must not be negative, as it is
// converted to an unsigned size.
std::vector<uint16_t> CourseSegment::unrolled() const {
    std::vector<uint16_t> out;
    for (const auto& [mask, n] : pads) out.insert(out.end(), size_t(n), mask);
    return out;
}

// Each segment has a name, a terrain builder or none for the world's own, a start and facing, the
// pads as runs, the action codes that belong to it, and whether it uses the hook. The first lasts
// 139 updates. The starts fit the terrain: the grab stands in the floor corner of ledge_terrain,
// facing the block.
std::vector<CourseSegment> course_segments() {
    using namespace actor::button;
    return {
        // Run up the floor, a running jump, a crouch and a crouched step,
        // backing off, a turn while running.
        {"run", nullptr, {kFloorX, 0, 6000}, 0,
         {{kUp, 12}, {kUp | kCross, 1}, {kUp, 25}, {0, 10}, {kCircle, 6}, {kCircle | kUp, 8}, {kCircle | kCross, 1},
          {0, 15}, {kDown, 10}, {kUp | kLeft, 20}, {kCross, 1}, {0, 30}},
         {0x0200, 0x0B00, 0x0201}},
        // Along +x into the water, turning round in it and swimming back out.
        {"swim", nullptr, {1700, 0, 3000}, -0x0400, {{kUp, 20}, {0, 10}, {kLeft, 70}, {kUp, 50}, {0, 30}}, {0x0300}},
        // Up to the block's face, a jump on the spot, the grab, hanging and
        // the climb.
        {"grab", [] { return ledge_terrain(-2000); }, {1500, 0, 5600}, 0,
         {{kUp, 5}, {0, 10}, {kCross, 1}, {0, 25}, {kUp, 20}, {0, 8}}, {0x0A01, 0x0A00, 0x0A04}},
        // The hook chosen and aimed up with Triangle held, thrown on its
        // release, the rope ridden across the water until the raised floor's
        // face stops it, and the drop into the water.
        {"hook", nullptr, {kFloorX, 0, 3000}, kFacingPlusX, {{kTriangle, 6}, {0, 80}}, {0x0400, 0x0401, 0x0402}, true},
    };
}

// Prepares a newly made world for one segment. The assets are replaced before the terrain, because
// use_terrain also writes into them, and both come before the spawn, which reads them.
morvek_assets::Status start_segment(ActorWorld& world, const CourseSegment& segment) {
    if (segment.hook) world.assets = item_assets();  // the sight's picture
    if (segment.terrain) world.use_terrain(segment.terrain());
    // Zero directions keep the slope table's pushes out of the course, so the hero's path comes
    // from the pads.
    world.body_tables.directions = {};
    const size_t id = MORVEK_TRY(world.spawn(kHeroKind, segment.start, segment.facing));
    // This function does not set world.player, which course_step uses to give out the pad, so the
    // hero has to get slot 0. A world that already has actors fails here.
    if (id != 0) return morvek_assets::fail("The course's hero is not in slot 0");
    actor::Actor& hero = world.actor(id);
    // Cleared before the idle action is entered, so that enter finds the weapon sheathed.
    hero.attribute &= uint16_t(~actor::kWeaponDrawn);
    auto ctx = world.context();
    (void)MORVEK_TRY(hero.enter(ctx, 0x0000, 1));
    if (segment.hook) {
        world.selected_item = uint8_t(morvek_core::items::kind::Kind::Grapple);
        // The camera sits 1,500 above the hero and looks along +x, the way the hero faces, at a
        // point 1,000 higher and 4,000 away. The view therefore points upwards, as the throw
        // needs.
        world.camera.position = {segment.start.x, segment.start.y - 1500, segment.start.z};
        world.camera.reference = {segment.start.x + 4000, segment.start.y - 2500, segment.start.z};
    }
    return {};
}

// The items' tick begins before the actors act and their step follows, so requests made by the
// actors in this update are there to be handled. stage_step has by then raised the update number,
// so the items see the new one.
morvek_assets::Status course_step(ActorWorld& world, uint16_t pad) {
    world.items.begin_tick();
    MORVEK_TRY(world.stage_step({{world.player, pad}}));
    auto ctx = world.context();
    return world.items.step(ctx, world.roster, world.intelligence, world.player, world.update);
}

}  // namespace morvek_test
