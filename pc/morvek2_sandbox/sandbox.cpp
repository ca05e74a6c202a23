/*
 * Turns a second-game level into a playable main-game state. Opening reads the layout, characters,
 * level and music from the disc into a Sandbox. Loading builds a mission on a main-game base
 * stage, finds the start, adds guards from the layout's actors and creates the game. It then gives
 * those guards the second-game models and borrowed voices. The conversion works on copies of the
 * level data, because load is const and may be called again.
 */
#include "pc/morvek2_sandbox/sandbox.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/music.h"
#include "assets/script/language.h"
#include "assets/wrap.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "core/terrain.h"
#include "pc/morvek2_disc/voices.h"
#include "pc/session/options.h"
#include "pc/source/disc_source.h"
#include "pc/startup/supported_build.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::morvek2 {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::executable::Executable;
using morvek_assets::morvek2::DiscInput;
using morvek_assets::morvek2::characters::Character;
using morvek_assets::morvek2::layout::Layout;
using morvek_assets::morvek2::level::Level;
using morvek_assets::stage::MissionAssets;
using morvek_core::game::Game;
using morvek_core::math::Math;
using morvek_core::math::Vector3;
namespace terrain = morvek_core::terrain;
namespace w = morvek_assets::wrap;

// A main-game node that a start may stand on: no slope, no division.
constexpr uint16_t kMaxOpenAttributes = 0x3FFF;
constexpr uint16_t kWholeNode = 0xFFFF;
// The hero's default loadout of its first four items.
constexpr std::array<uint8_t, 4> kLoadout = {255, 10, 5, 2};
// The base mission: the training stage with its first layout.
constexpr size_t kBaseStage = 0;
constexpr uint32_t kBaseLayout = 1;

// The floor under a point raised by `raise`, or none. Disc values are 32
// bits: a probe point outside that range finds no floor.
Result<std::optional<int32_t>> floor_under(const morvek_assets::terrain::AreaMap& map, terrain::Cursor& cursor,
                                           int32_t x, int32_t y, int32_t z, int64_t raise) {
    // Up is towards smaller y, so raising subtracts: y -100 raised by 50 probes at -150. The
    // 64-bit type keeps a y near INT32_MIN from overflowing before the range check.
    const int64_t probe = int64_t(y) - raise;
    if (probe < INT32_MIN || probe > INT32_MAX) return std::optional<int32_t>{};
    const int32_t floor = MORVEK_TRY(terrain::level(map, cursor, {x, int32_t(probe), z}, 0));
    // The sentinel becomes an empty optional, so callers can't mistake it for a height.
    if (floor == terrain::kNoFloor) return std::optional<int32_t>{};
    return std::optional<int32_t>{floor};
}

// The floor near a layout point: within kNearFloor of its height.
Result<std::optional<int32_t>> near_floor(const morvek_assets::terrain::AreaMap& map, terrain::Cursor& cursor,
                                          const std::array<int32_t, 3>& point) {
    const auto floor = MORVEK_TRY(floor_under(map, cursor, point[0], point[1], point[2], kProbeRaise));
    // The floor may lie above or below the point. The difference is taken in 64 bits because two
    // 32-bit heights can be further apart than 32 bits hold.
    if (!floor || std::abs(int64_t(*floor) - int64_t(point[1])) > kNearFloor) return std::optional<int32_t>{};
    return floor;
}

// The parts with every vertex turned by the rotation, 4.12 fixed point.
morvek_assets::model::Part rotated(morvek_assets::model::Part part, const morvek_core::math::Rotation& r) {
    // The part was passed by value, so the caller's model keeps its vertices.
    for (auto& geometry : part.geometry)
        for (auto& v : geometry.vertices) {
            // The old coordinates are saved first: the loop overwrites v row by row, and every row
            // needs all three of them.
            const std::array<int64_t, 3> in{v[0], v[1], v[2]};
            // A matrix entry of 4096 stands for 1.0, so 4096 * 100 shifted right by 12 gives 100
            // again. Sums are formed in 64 bits and narrowed to 16 at the end.
            for (size_t row = 0; row < 3; ++row)
                v[row] = w::to_i16((r[row][0] * in[0] + r[row][1] * in[1] + r[row][2] * in[2]) >> 12);
        }
    return part;
}

// The number is a direct index into kLanguages; one past its end gives none, which mission reports
// as an error.
std::optional<morvek_assets::script::Language> language_of(uint8_t language) {
    if (language >= morvek_assets::script::kLanguages.size()) return std::nullopt;
    return morvek_assets::script::kLanguages[language];
}

}  // namespace

Result<Sandbox> Sandbox::open(const std::filesystem::path& path, std::optional<uint32_t> map,
                              std::optional<size_t> sequence, std::optional<int16_t> guards) {
    morvek_assets::disc::Disc disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
    DiscInput input{std::move(disc), MORVEK_TRY(startup::morvek2_supported_build())};
    return read(input, path.string(), map, sequence, guards);
}

// A sequence decides the map by itself, and a map given with it must agree. Without a sequence the
// map defaults to 0 and its first listed layout is used.
Result<Sandbox> Sandbox::read(const DiscInput& input, std::string path, std::optional<uint32_t> map,
                              std::optional<size_t> sequence, std::optional<int16_t> guards) {
    std::optional<Layout> layout;
    uint32_t chosen = map.value_or(0);
    if (sequence) {
        layout = MORVEK_TRY(Layout::load(input, *sequence));
        if (map && layout->map != *map) return fail("The selected Morvek 2 sequence belongs to a different map");
        if (!map) chosen = uint32_t(layout->map);
    } else {
        for (Layout& candidate : MORVEK_TRY(Layout::available(input)))
            if (candidate.map == chosen) {
                layout = std::move(candidate);
                break;
            }
        // A map without a layout can still be opened, but guards take their places from layout
        // actors, so asking for them here is an error.
        if (!layout && guards) return fail("This map has no Morvek 2 actor layout to replace with guards");
    }
    // A set, so several actors of one kind ask for that kind once. It stays empty without a
    // layout.
    std::set<int16_t> kinds;
    if (layout)
        for (const auto& actor : layout->actors) kinds.insert(actor.kind);
    std::vector<Character> characters = MORVEK_TRY(morvek_assets::morvek2::characters::load(input, kinds));
    using morvek_assets::morvek2::edition::Edition;
    Level level;
    // The Japanese scene is looked up by map and sequence, so it needs a layout; every other case
    // loads the base variant. Without a layout the edition is not even detected.
    if (layout && MORVEK_TRY(morvek_assets::morvek2::edition::detect(input.disc)) == Edition::Japan)
        level = MORVEK_TRY(Level::japanese_scene(input, uint32_t(layout->map), uint32_t(layout->sequence), false));
    else
        level = MORVEK_TRY(Level::load_variant(input, chosen, morvek_assets::morvek2::level::Variant::Base,
                                               std::nullopt));
    auto tracks = MORVEK_TRY(morvek_assets::morvek2::music::tracks(input));
    auto ambience = MORVEK_TRY(morvek_assets::morvek2::music::ambience(input, chosen));
    Sandbox out;
    out.music = Music{std::nullopt, std::move(path), std::move(tracks), std::move(ambience)};
    out.level = std::move(level);
    out.characters = std::move(characters);
    out.layout = std::move(layout);
    // The kind is stored unchecked; load tests it once the mission's character models are known.
    out.guards = guards;
    out.guard_models = true;
    return out;
}

// Starts from a complete base mission and replaces its scenery, objects, terrain and textures,
// then empties its enemies, pickups and scripts. Whatever is not assigned below stays as the base
// stage had it.
Result<MissionAssets> Sandbox::mission(const morvek_assets::game::GameAssets& assets, uint16_t hero,
                                       uint8_t language) const {
    const Executable main = MORVEK_TRY(Executable::create(assets.main_executable()));
    // kNoLanguage falls back to English, while any other number outside the table is an error.
    const auto base_language = language == kNoLanguage ? std::optional(morvek_assets::script::Language::English)
                                                       : language_of(language);
    if (!base_language) return fail("Invalid sandbox language");
    MissionAssets m =
        MORVEK_TRY(MissionAssets::load_equipped(assets, main, kBaseStage, hero, kBaseLayout, *base_language, 0));
    const Math math = MORVEK_TRY(Math::create(MORVEK_TRY(main.math_tables())));

    // These are copies because the shading step changes them in place, and the level must stay as
    // read.
    morvek_assets::stage::Parts scenery = *level.scenery;
    morvek_assets::stage::Parts objects = *level.object_models;
    // Shading has to come before the turned copies are made below, so that they inherit it.
    level.shading.apply(scenery, objects);
    m.map = std::make_shared<const morvek_assets::stage::Parts>(std::move(scenery));

    // One turned copy per model and x rotation.
    m.placements.edit().clear();
    std::map<std::pair<uint32_t, int16_t>, uint32_t> copies;
    // Taken before any copy is appended, so the bound checked below covers the level's own models
    // only.
    const size_t originals = objects.size();
    for (const auto& placed : level.objects.statics) {
        const auto* model = std::get_if<morvek_assets::morvek2::level::objects::Model>(&placed.source);
        // Statics whose source is not a model get no placement.
        if (!model) continue;
        uint32_t part = model->index;
        const int16_t pitch = placed.rotation[0];
        // A placement carries a single angle, filled from rotation[1], so a turn about x has to be
        // baked into the vertices.
        if (pitch != 0 && part < originals) {
            // Two statics with model 3 and the same pitch share one copy. With 10 original models
            // the first copy gets index 10, and both placements point to it.
            const auto key = std::make_pair(part, pitch);
            auto found = copies.find(key);
            if (found == copies.end()) {
                // The turned part is complete before push_back runs, so a reallocation of objects
                // can't disturb its source.
                objects.push_back(rotated(objects[part], math.rotate_yxz({pitch, 0, 0})));
                found = copies.emplace(key, uint32_t(objects.size() - 1)).first;
            }
            part = found->second;
        }
        m.placements.edit().push_back({part, true, placed.position, int32_t(placed.rotation[1])});
    }
    // Must run after the placement loop, so that the turned copies get names too and names match
    // objects index by index.
    m.object_names.edit().clear();
    for (size_t i = 0; i < objects.size(); ++i) m.object_names.edit().push_back(format("Morvek 2 object {}", i));
    m.objects = std::make_shared<const morvek_assets::stage::Parts>(std::move(objects));
    // A copy converts: the sandbox stays as it was.
    morvek_assets::morvek2::collision::Collision collision = *level.collision;
    // The conversion consumes its source, which is why it is given the copy.
    m.terrain = MORVEK_TRY(std::move(collision).into_terrain());
    m.orvan_terrain.reset();
    m.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>(*level.vram);
    m.stage.title = format("Morvek 2 map {} \xE2\x80\x94 sandbox", level.index);
    m.stage.folder = format("morvek2/map{}", level.index);
    if (layout) m.stage.folder += format("/seq{}", layout->sequence);
    // Load numbers its guards from the size of this list, so it has to be empty for the slots to
    // start at 0.
    m.enemies.edit().clear();
    m.stage_enemies.clear();
    m.stage_pickups.clear();
    m.pickups.clear();
    m.story_actors.edit().clear();
    m.stage_con.edit().clear();
    m.layout_bytes.edit().clear();
    m.misc.edit().spawns.clear();
    m.map_image.page = 0;
    m.map_image.clut = 0;
    m.layouts.reset();
    m.scripts.edit().events.clear();
    m.scripts.edit().cutscenes = MORVEK_TRY(morvek_assets::script::Cutscenes::parse(morvek_assets::Bytes{0xFF, 0xFF}));
    return m;
}

// The start must be settled before the game is created, because the mission is moved into it.
// Models and voices are changed afterwards, since that needs the live roster.
Result<Game> Sandbox::load(const morvek_assets::game::GameAssets& assets, const session::Options& options) const {
    const Executable main = MORVEK_TRY(Executable::create(assets.main_executable()));
    const Math math = MORVEK_TRY(Math::create(MORVEK_TRY(main.math_tables())));
    const uint8_t language = options.language ? uint8_t(*options.language) : kNoLanguage;
    MissionAssets m = MORVEK_TRY(mission(assets, uint16_t(options.character), language));

    terrain::Cursor cursor(m.terrain);
    Vector3<int32_t> start{};
    uint16_t facing = 0;
    if (layout) {
        // The layout gives x and z, but the height is taken from the terrain. A layout start
        // without a near floor is an error and does not fall back to spawn.
        const auto floor = MORVEK_TRY(near_floor(m.terrain, cursor, layout->start));
        if (!floor)
            return fail(
                format("Sequence {} has no nearby starting floor in map {}", layout->sequence, level.index));
        start = {layout->start[0], *floor, layout->start[2]};
        facing = uint16_t(layout->facing);
    } else {
        // Without a layout the facing stays 0.
        start = MORVEK_TRY(spawn(m, math));
    }
    m.stage.focus = {start.x, start.y, start.z};
    // The facing is sign-extended through int16_t: 0xF000 becomes -4096 and is stored as
    // 0xFFFFFFFFFFFFF000.
    m.stage.aux = uint64_t(int64_t(int16_t(facing)));

    // Runs parallel to the guards pushed below, one entry each. A null entry marks an actor kind
    // that no loaded character has.
    std::vector<const Character*> worn;
    if (layout && guards) {
        // The kind must lie in the guard range and also have a model in this mission; the test
        // precedes the loop, so a bad kind fails even when the layout has no actors.
        if (*guards < kFirstGuardKind || *guards > kLastGuardKind || !m.character_models().contains(*guards))
            return fail("Sandbox guards must be Dravel kinds 16\xE2\x80\x93" "20");
        for (const auto& actor : layout->actors) {
            const auto floor = MORVEK_TRY(near_floor(m.terrain, cursor, actor.position));
            // An actor without a near floor is skipped before anything is pushed, so enemies and
            // worn keep the same length.
            if (!floor) continue;
            morvek_assets::stage::Enemy guard;
            guard.slot = uint32_t(m.enemies.size());
            guard.kind = *guards;
            // An actor without waypoints stands watch; any waypoint makes it a patrol.
            guard.think = actor.waypoints.empty() ? kWatchThink : kPatrolThink;
            guard.position = {actor.position[0], *floor, actor.position[2]};
            guard.facing = actor.facing();
            // Patrol points take only x and z from the layout, with y set to 0.
            for (const auto& point : actor.waypoints) guard.patrol.push_back({{point.x, 0, point.z}, point.wait});
            m.enemies.edit().push_back(std::move(guard));
            // The first character listing the kind is used. The stored pointer refers to the
            // sandbox's own vector, which load does not change.
            const auto wearer = std::find_if(characters.begin(), characters.end(), [&](const Character& c) {
                return std::find(c.kinds.begin(), c.kinds.end(), actor.kind) != c.kinds.end();
            });
            worn.push_back(wearer == characters.end() ? nullptr : &*wearer);
        }
    }

    // The fixed seed gives every load the same random start. The mission is moved away here and
    // must not be used afterwards.
    Game game = MORVEK_TRY(Game::with_random(std::move(m), main, uint16_t(options.character),
                                             morvek_core::random::Random(1)));

    if (guard_models) {
        // The live slots without the player are paired with worn by position, so this depends on
        // the roster keeping the guards in the order they were pushed.
        std::vector<size_t> slots;
        for (const size_t slot : game.roster.live)
            if (slot != game.player) slots.push_back(slot);
        // By model name: the import's definition and model, and its voice.
        std::map<std::string, std::tuple<size_t, int16_t, std::optional<int16_t>>> imported;
        // The smaller of the two sizes bounds the loop, so neither list is read past its end.
        for (size_t i = 0; i < std::min(slots.size(), worn.size()); ++i) {
            const Character* character = worn[i];
            // With no matching character the guard keeps its main-game model.
            if (!character) continue;
            const size_t slot = slots[i];
            // Each model name is imported once; later guards with the same name reuse its
            // definition, model and voice.
            auto found = imported.find(character->name);
            if (found == imported.end()) {
                const auto* actor = game.roster.get(slot);
                if (!actor || actor->definition >= game.assets.characters.size())
                    return fail("Missing actor definition");
                // The import begins with a copy of the guard's own definition, so the new model is
                // driven by that guard's motions.
                morvek_assets::executable::Character row = game.assets.characters[actor->definition];
                std::vector<morvek_assets::motion::Clip> clips;
                // Only clips that the definition's motions refer to are passed on.
                for (const auto& clip : game.assets.clips())
                    if (std::any_of(row.motions.begin(), row.motions.end(),
                                    [&](const auto& r) { return r.clip == clip.id; }))
                        clips.push_back(clip);
                const auto made = MORVEK_TRY(game.assets.import_actor(
                    std::move(row), character->rig.parts, clips,
                    std::make_shared<const morvek_assets::texture::Vram>(character->rig.vram)));
                // The records are copied, changed and put back as a whole, so another holder of
                // the old pointer sees no change.
                auto records = std::make_shared<morvek_assets::stage::ImportedModels>(
                    game.assets.imported_model_records());
                (*records)[made.model].name = "morvek2/actors/" + character->name;
                game.assets.imported_models = std::move(records);
                std::optional<int16_t> voice;
                // A name without a donor leaves the voice empty, while a failed lookup ends the
                // load.
                if (const auto donor = MORVEK_TRY(voices::donor(main, character->name))) {
                    const morvek_assets::stage::imports::Voice borrowed{donor->stage, donor->variant, donor->slot};
                    auto& list = game.assets.imported_voices;
                    // Equal voices share one list entry, and the position gives the number: the
                    // third entry is kFirstImportedVoice + 2. New voices go at the end, so numbers
                    // already handed out stay valid.
                    auto at = std::find(list.begin(), list.end(), borrowed);
                    if (at == list.end()) at = list.insert(list.end(), borrowed);
                    voice = int16_t(morvek_assets::stage::imports::kFirstImportedVoice + (at - list.begin()));
                }
                found = imported.emplace(character->name, std::make_tuple(made.character, made.model, voice)).first;
            }
            const auto& [definition, model, voice] = found->second;
            MORVEK_TRY(game.replace_actor(slot, definition, uint16_t(model), uint16_t(kWatchThink)));
            // Assigned for reused imports too, and an empty voice also overwrites what the actor
            // had.
            game.roster.get_mut(slot)->sound_kind = voice;
        }
    }

    game.camera.snap = true;
    game.intelligence.difficulty = options.difficulty;
    auto& inventory = game.player_actor().inventory;
    // Only the first four inventory places are written; the rest stay as the game set them.
    std::copy(kLoadout.begin(), kLoadout.end(), inventory.begin());
    return game;
}

// Collects the centres of flat, undivided terrain nodes, tries the largest first and returns the
// first that has its own floor and a drawn surface at that spot.
Result<Vector3<int32_t>> spawn(const MissionAssets& mission, const Math& math) {
    const auto mesh = render_mesh::stage(mission, math, nullptr);
    const auto surfaces = visuals::surfaces::Surfaces::make(mesh);
    struct Candidate {
        int64_t area;
        Vector3<int32_t> position;
    };
    std::vector<Candidate> candidates;
    const auto& map = mission.terrain;
    for (const auto& row : map.rows)
        for (uint64_t n = 0; n < row.count; ++n) {
            const auto node = MORVEK_TRY(map.node(row.node_offset(n)));
            if (node.attributes > kMaxOpenAttributes || node.division != kWholeNode) continue;
            // Widened to 64 bits so that neither the sums nor the area overflow.
            const int64_t x0 = node.bounds[0], z0 = node.bounds[1], x1 = node.bounds[2], z1 = node.bounds[3];
            // World units are ten times node units, so the centre times 10 is the sum times 5:
            // bounds 100 and 300 give (100 + 300) * 5 = 2000, and a node y of 50 gives 500. The
            // area stays in node units, which is enough for ranking.
            candidates.push_back({(x1 - x0) * (z1 - z0),
                                  {int32_t((x0 + x1) * 5), int32_t(node.y) * 10, int32_t((z0 + z1) * 5)}});
        }
    // Nodes of equal area keep their map order, so the same map gives the same start.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
    terrain::Cursor cursor(map);
    for (const auto& [area, p] : candidates) {
        const auto floor = MORVEK_TRY(floor_under(map, cursor, p.x, p.y, p.z, kOpenSpace));
        // The probe starts kOpenSpace above the node and must come down on that node's own height;
        // any other floor rejects the candidate.
        if (!floor || *floor != p.y) continue;
        const float x = float(p.x), y = float(p.y), z = float(p.z);
        // A vertical cast from above to below the point must hit the stage mesh, so the hero
        // doesn't start on terrain with nothing drawn there.
        if (surfaces.cast_excluding({x, y - kCoverReach, z}, {x, y + kCoverReach, z}, 0)) return p;
    }
    // Also reached when the map has no open node at all.
    return fail("No open starting floor; specify a Morvek 2 --sequence");
}

}  // namespace morvek_pc::morvek2
