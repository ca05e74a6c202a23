/*
 * Makes the files and executable tables of a small synthetic trial game. The TrialFiles
 * constructor fills plain values (characters, bodies, clips, weapons, faces) and a `volume` of
 * finished files; cast_from() and add_themes() change these, and tests may edit them directly.
 * Nothing reaches a disc until install(), which encodes the values as they stand, so edits have to
 * come before it. trial_disc() and trial_theme() are shared results, each built once from the
 * defaults.
 */
#include "tests/support/trial_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/theme.h"
#include "tests/support/actor_world.h"
#include "tests/support/clip_builder.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/model_files.h"
#include "tests/support/motion_files.h"
#include "tests/support/rule_tables.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace trial = morvek_assets::trial;
using morvek_assets::store_u16_le;

namespace {

// Start address given to the planter for lists that the tables point to, such as each theme's
// characters.
constexpr uint32_t kScratch = 0x80090000;
constexpr uint32_t kTrialDeathEvents = 0x80087C60;

// The kind sits above the low four bits: word(5, 0x0400) is 0x0450. The extra bits must not
// overlap the kind.
uint16_t word(uint16_t kind, uint16_t bits = 0) { return uint16_t(kind << 4 | bits); }

// A drawn box of untextured gouraud quads between two corners (y grows
// downward), without its bottom, in one colour.
morvek_assets::model::Geometry trial_box(morvek_assets::model::Short3 low, morvek_assets::model::Short3 high,
                                         std::array<uint8_t, 3> colour) {
    morvek_assets::model::Geometry g;
    uint8_t shade = 0;
    for (const auto& corners : box_sides(low, high)) {
        std::vector<uint16_t> vertices;
        for (const auto& c : corners) {
            // Taken before the corner is added, so it is that corner's own index. Faces share no
            // vertices.
            vertices.push_back(uint16_t(g.vertices.size()));
            g.vertices.push_back(c);
        }
        morvek_assets::model::Face face = polygon_face(0b110, vertices);
        // Each side is 12 darker than the one before, so the sides can be told apart. The five
        // sides go down by up to 48, and a smaller colour component would wrap round to a bright
        // value; the lowest one used here is 50.
        for (auto& corner : face.corners)
            corner.colour = {uint8_t(colour[0] - shade), uint8_t(colour[1] - shade), uint8_t(colour[2] - shade)};
        g.faces.push_back(std::move(face));
        shade = uint8_t(shade + 12);
    }
    return g;
}

// A body of a root, a chest and a head (part 2, which the player's
// tracking turns), told apart by `seed` (its root strip's face count); a
// box on each part draws it (the player's in red, the others in blue).
std::vector<morvek_assets::model::Part> trial_body(size_t seed) {
    // Seed 0 is the player because the constructor passes the index in `characters`, where the
    // player comes first. The root's face count repeats every three seeds: 1 and 4 both give two
    // faces.
    const std::array<uint8_t, 3> colour = seed == 0 ? std::array<uint8_t, 3>{200, 60, 50}
                                                    : std::array<uint8_t, 3>{60, 90, 200};
    return {morvek_assets::model::Part{-1, 0, {}, {strip_geometry(1 + seed % 3), trial_box({-120, -300, -80}, {120, 0, 80}, colour)}},
            morvek_assets::model::Part{0, 1, {0, -300, 0}, {strip_geometry(1), trial_box({-150, -200, -90}, {150, 0, 90}, colour)}},
            morvek_assets::model::Part{1, 2, {0, -200, 0}, {strip_geometry(1), trial_box({-70, -140, -70}, {70, 0, 70}, {220, 190, 150})}}};
}

// The 15-part humanoid with a box on each part, reaching from its joint
// toward the next (the front is -z), the head in skin.
std::vector<morvek_assets::model::Part> trial_humanoid(std::array<uint8_t, 3> colour) {
    struct Extent {
        morvek_assets::model::Short3 low, high;
    };
    // One entry per part, in the order humanoid_body() gives them and relative to the part's own
    // joint. The loop below indexes it by part, so a body with more than 15 parts would read past
    // its end.
    constexpr Extent kExtents[15] = {
        {{-150, -300, -90}, {150, 80, 90}},   {{-190, -400, -100}, {190, 0, 100}}, {{-110, -260, -110}, {110, -20, 110}},
        {{-55, -20, -55}, {55, 280, 55}},     {{-50, 0, -50}, {50, 250, 50}},      {{-55, -20, -55}, {55, 280, 55}},
        {{-50, 0, -50}, {50, 250, 50}},       {{-75, 0, -75}, {75, 420, 75}},      {{-65, 0, -65}, {65, 400, 65}},
        {{-60, -40, -170}, {60, 20, 60}},     {{-75, 0, -75}, {75, 420, 75}},      {{-65, 0, -65}, {65, 400, 65}},
        {{-60, -40, -170}, {60, 20, 60}},     {{-45, 0, -45}, {45, 130, 45}},      {{-45, 0, -45}, {45, 130, 45}},
    };
    constexpr std::array<uint8_t, 3> kSkin = {220, 190, 150};
    auto body = humanoid_body();
    for (size_t i = 0; i < body.size(); ++i)
        body[i].geometry = {trial_box(kExtents[i].low, kExtents[i].high, i == 2 ? kSkin : colour)};
    return body;
}

// Clips differ only in their ID, which is how one file's clip is told from another's.
morvek_assets::motion::Clip trial_clip(int16_t id) {
    using morvek_assets::motion::Key;
    return morvek_assets::motion::Clip{
        id, 4, 0, 10, 0, {Key{{0, 0, 0}, 0}, Key{{0, 0, 50}, 4}}, {{Key{{0, 0, 0}, 0}, Key{{0, 512, 0}, 4}}}};
}

Bytes body_file(const std::vector<morvek_assets::model::Part>& parts) {
    std::vector<MadPart> out;
    for (const auto& p : parts) out.push_back(MadPart{p.parent, p.number, p.offset, tmd(p.geometry)});
    return mad(out);
}

// A 16-bit picture of one block at (x, y).
Bytes trial_picture(uint16_t x, uint16_t y, uint16_t fill) { return tim(0x02, {{x, y, 4, 2, {}, fill}}); }

}  // namespace

Bytes lnd(const std::vector<TrialTileRecord>& tiles) {
    // Zeroed, so bytes 2 and 3 and the rest of a short model name stay 0.
    Bytes out(tiles.size() * 24, 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        uint8_t* r = out.data() + 24 * i;
        store_u16_le(r, tiles[i].word);
        // The 20 bytes from offset 4 hold either a model name or ten texture numbers. A name has
        // to fit in those 20 bytes, or it would run into the next record. Tile 3's record starts
        // at byte 72 and its name at 76.
        if (!tiles[i].model.empty()) {
            std::copy(tiles[i].model.begin(), tiles[i].model.end(), r + 4);
        } else {
            for (size_t s = 0; s < 10; ++s) store_u16_le(r + 4 + 2 * s, uint16_t(tiles[i].textures[s]));
        }
    }
    return out;
}

// Callers refer to tiles by index, so the order matters and new tiles belong at the end. Kinds 1
// to 10 are tiles 0 to 9, the five with models are 10 to 14, and the three with high bits set are
// 15 to 17.
std::vector<TrialTileRecord> trial_tiles() {
    std::vector<TrialTileRecord> tiles;
    for (uint16_t kind = 1; kind <= 10; ++kind) {
        TrialTileRecord t{word(kind)};
        t.textures[0] = 0;
        t.textures[1] = int16_t(kind % 2);
        tiles.push_back(t);
    }
    tiles.push_back({word(1, 0x0400), "ROCK"});
    tiles.push_back({word(1, 0x0400 | trial::kCoverBit), "COVER"});
    tiles.push_back({word(5, trial::kBlockBit), "BLOCK"});
    tiles.push_back({word(1, 0x0400 | trial::kShadingBit), "LAMP"});
    tiles.push_back({word(5, 0x0400), "ROCK"});
    for (uint16_t bits : {uint16_t(0x3000), uint16_t(0x2000)}) {
        // Gives tile 15 the word 0x3010 (kind 1) and tile 16 the word 0x2030 (kind 3).
        TrialTileRecord t{word(bits == 0x3000 ? 1 : 3, bits)};
        t.textures[0] = 0;
        tiles.push_back(t);
    }
    TrialTileRecord flat{word(1, 0x2000)};
    flat.textures[0] = 0;
    tiles.push_back(flat);
    return tiles;
}

const morvek_assets::game::GameAssets& trial_disc() {
    static const morvek_assets::game::GameAssets assets = [] {
        TrialFiles trial;
        for (int t = 1; t < 12; ++t) {
            // This disc has no files for theme 2, unlike studio_disc(), which fills in all twelve.
            if (t == 2) continue;
            for (const char* ext : {"LND", "TPD"})
                trial.volume[morvek_assets::format("TRIAL/THEME/THEME{}.{}", t, ext)] =
                    trial.volume.at(morvek_assets::format("TRIAL/THEME/THEME0.{}", ext));
        }
        DravelDisc game;
        trial.install(game);
        return game.open(game.files()).value();
    }();
    return assets;
}

const trial::Theme& trial_theme() {
    static const trial::Theme theme = [] {
        FakeAssets assets;
        // The loop's reference to the member keeps the temporary TrialFiles alive until the loop
        // ends.
        for (const auto& [path, bytes] : TrialFiles().volume) assets.files[path] = bytes;
        return trial::Theme::load(assets, 0).value();
    }();
    return theme;
}

TrialFiles::TrialFiles() {
    // Each theme has one kind of its own, 100 + t, so theme 3 lists 0, 103, 30 and 31. The
    // character table below needs a row for each of them.
    for (size_t t = 0; t < 12; ++t) theme_characters[t] = {0, int16_t(100 + t), 30, 31};
    // Eight levels of four corners, going up as y falls: corner c of level k is vertex 4k + c at y
    // = -k. The face indices below depend on this layout.
    for (size_t k = 0; k < 8; ++k) {
        const int16_t y = int16_t(-int16_t(k));
        vertices[4 * k + 0] = {-1, y, 1};
        vertices[4 * k + 1] = {1, y, 1};
        vertices[4 * k + 2] = {1, y, -1};
        vertices[4 * k + 3] = {-1, y, -1};
    }
    for (size_t k = 0; k < 10; ++k) {
        // A top face at the kind's level and one side face per kind number,
        // corners in the quad's strip order (the texture's (0,0), (63,0),
        // (0,31), (63,31) corners) so both triangles cover the face.
        const uint64_t top = 4 * (k % 8);
        faces[k].push_back({4, 0, 0, {top, top + 1, top + 3, top + 2}});
        const int16_t height = morvek_assets::trial::kTerrainKinds[k].height;
        if (k >= 1 && k <= 4) {
            // A ledge's four sides reach from its top to the ground, the
            // first corner on top (the builder shows a side whose top is
            // above the neighbour), wound as the top face is.
            const uint64_t up = 4 * uint64_t(-height);
            for (uint64_t s = 0; s < 4; ++s)
                faces[k].push_back({int64_t(s), 0, 1, {up + (s + 1) % 4, up + s, (s + 1) % 4, s}});
            continue;
        }
        // The count follows k % 4: kinds 5, 6 and 7 get one, two and three sides, kind 8 none and
        // kind 9 one. All of them span levels 0 and 1, whatever the kind's height.
        for (size_t s = 0; s < k % 4; ++s)
            faces[k].push_back({int64_t(s), uint8_t(1 + s % 2), 1 + s, {s, (s + 1) % 4, 4 + s, 4 + (s + 1) % 4}});
    }
    // Registrations name clips the motion files hold, so a loaded mission's
    // actors find their first motion: the common ones COMMON's, the
    // player's VENDARYO's.
    motions = {{0, 0}, {1, 1}};
    characters = {{.kind = 0, .parameters = {0, 8, 100, 0, 0}, .name = "PLAYER", .motions = {{0, 0x10}}},
                  {.kind = 30, .parameters = {1, 8, 50, 0, 0}, .name = "GUARD", .motions = {{0, 1}}}};
    // Every kind a default mission of any theme gathers: the second hero,
    // the lord, 169, the theme lists' kinds.
    const std::pair<int16_t, std::string> rows[] = {{1, "QUIRA"}, {6, "LORD"}, {31, "ARCHER"}, {169, "BOX"},
                                                    {170, "HERB"}};
    for (const auto& [kind, name] : rows) characters.push_back({.kind = kind, .name = name});
    for (int16_t t = 0; t < 12; ++t) characters.push_back({.kind = int16_t(100 + t), .name = "T" + std::to_string(100 + t)});
    // Runs once all rows are in, so that every character has a body under its name.
    for (size_t i = 0; i < characters.size(); ++i) bodies[characters[i].name] = trial_body(i);
    clips["COMMON"] = {trial_clip(0), trial_clip(1)};
    clips["VENDARYO"] = {trial_clip(0x10)};
    clips["QUIRA"] = {trial_clip(0x11)};
    // The IDs are 0x21 to 0x2C, apart from the common and hero clips, so no two files hold the
    // same ID.
    for (int16_t t = 1; t <= 12; ++t) clips["TRIAL" + std::to_string(t)] = {trial_clip(int16_t(0x20 + t))};

    weapons.at = morvek_assets::weapon::kTrialTables;
    weapons.folder = {"TRIAL", "HUMAN", "WEAPON"};
    weapons.models = {{19, "KATANA"}};
    weapons.files = {{"KATANA", tmd({strip_geometry(2)})}};
    weapons.attacks = {morvek_assets::weapon::Attack{0x500, 10, 4, 9, 12, 3, 5, 8}};
    // Each list has one event and a closing entry, with kinds that depend on the list (20 and 80
    // for the first, 21 and 81 for the next), so a mix-up of lists shows.
    for (size_t l = 0; l < death_events.size(); ++l)
        death_events[l] = {morvek_assets::executable::DeathEvent{int16_t(20 + l), 1, {int16_t(l), 0}},
                           morvek_assets::executable::DeathEvent{int16_t(80 + l), morvek_assets::executable::kDeathEventEnd, {0, 0}}};

    for (size_t i = 0; i < 16; ++i) {
        // Themes and objectives cycle separately. File PRESET13 has theme 1, objective 3 and the
        // title "Preset 14", since titles count from 1 and files from 0.
        auto m = trial::mission::Mission::create(i % 12, trial::mission::Objective(i % 5), 30).value();
        m.title = morvek_assets::format("Preset {}", i + 1);
        volume[morvek_assets::format("TRIAL/PRESET/PRESET{}.MSN", i)] = m.encode().value();
    }
    volume["TRIAL/THEME/THEME0.LND"] = lnd(trial_tiles());
    volume["TRIAL/THEME/THEME0.TPD"] =
        tpd({tim(0x02, {{0, 0, 64, 64, {}, 0x0100}}), tim(0x02, {{64, 0, 64, 64, {}, 0x0200}})});
    // The small pictures here and below are 4 words wide and 2 rows high, placed at x steps of 4
    // in rows 256 and 260, so none overwrites another when all are uploaded. Each has its own fill
    // value.
    volume["TRIAL/IMAGE/COMMON.TPD"] = tpd({trial_picture(256, 256, 0x1100), trial_picture(260, 256, 0x1200)});
    volume["TRIAL/IMAGE/TRIALCMN.TPD"] = tpd({trial_picture(264, 256, 0x1300)});
    for (uint16_t t = 1; t <= 12; ++t)
        volume["TRIAL/IMAGE/TRIAL" + std::to_string(t) + ".TPD"] = tpd({trial_picture(uint16_t(268 + 4 * t), 256, uint16_t(0x1400 + t))});
    volume["TRIAL/IMAGE/TIME.TIM"] = trial_picture(256, 260, 0x1500);
    volume["TRIAL/IMAGE/ROUSOKU.ARC"] =
        arc({trial_picture(260, 260, 0x1600), trial_picture(264, 260, 0x1700), trial_picture(268, 260, 0x1800)});
    const auto rock = strip_geometry(2);
    for (const char* name : {"ROCK", "COVER", "BLOCK", "LAMP"})
        volume[morvek_assets::format("TRIAL/THEME/{}.TMD", name)] = tmd({rock});
}

// Replaces the character table, bodies, common and hero clips, weapons and death events with ones
// taken from the mission. The theme files, presets and TRIAL clips stay as they are.
void TrialFiles::cast_from(const MissionDisc& mission) {
    namespace exe = morvek_assets::executable;
    using morvek_assets::motion::Clip;
    // A missing kind fails the test but still gives a row, so the rest of the cast can be built.
    const auto row = [&](int16_t kind) {
        const auto found = std::ranges::find(mission.characters, kind, &exe::Character::kind);
        if (found == mission.characters.end()) {
            ADD_FAILURE() << "The mission has no row of kind " << kind;
            return exe::Character{.kind = kind};
        }
        return *found;
    };
    struct Cast {
        int16_t kind;
        std::string name;  // the kit's own for the heroes
        int16_t source;
        std::array<uint8_t, 3> colour;
    };
    std::vector<Cast> cast = {
        {0, row(0).name, 0, {210, 60, 50}},          {1, row(1).name, 1, {60, 90, 210}},
        {30, "GUARD", kGuardKind, {60, 150, 140}},   {31, "ARCHER", kGuardKind, {90, 130, 70}},
        {5, "PRINCESS", kCitizenKind, {230, 130, 190}}, {6, "LORD", kCitizenKind, {220, 180, 60}},
        {169, "BOX", kCitizenKind, {150, 110, 70}},  {170, "HERB", kCitizenKind, {90, 200, 80}},
    };
    for (int16_t t = 0; t < 12; ++t)
        cast.push_back({int16_t(100 + t), "T" + std::to_string(100 + t), kCitizenKind, {150, 150, 160}});

    std::map<int16_t, Clip> pool;  // the first clip of each id in the mission's files
    for (const auto& [file, list] : mission.motions)
        for (const Clip& c : list) pool.emplace(c.id, c);
    // Takes the registered clips in list order, each ID once. An ID with no clip in the pool is
    // left out without a report: registrations of 5, 7 and 5 with no clip 7 give just clip 5.
    const auto named = [&](const std::vector<exe::MotionRegistration>& list) {
        std::vector<Clip> out;
        std::set<int16_t> seen;
        for (const auto& r : list)
            if (const auto c = pool.find(r.clip); c != pool.end() && seen.insert(r.clip).second) out.push_back(c->second);
        return out;
    };

    characters.clear();
    bodies.clear();
    std::vector<exe::MotionRegistration> common = mission.registrations;
    for (const Cast& c : cast) {
        exe::Character r = row(c.source);
        // Only the kind and name change; the source row's motions and parameters stay. Kind 30
        // therefore acts with the data of kGuardKind under the name GUARD.
        r.kind = c.kind;
        r.name = c.name;
        // The heroes, kinds 0 and 1, get motion files of their own below. Every other member's
        // clips go into COMMON.
        if (c.kind > 1) common.insert(common.end(), r.motions.begin(), r.motions.end());
        characters.push_back(std::move(r));
        bodies[c.name] = trial_humanoid(c.colour);
    }
    // The registry itself gets just the mission's own entries; the longer `common` list serves
    // only to choose clips.
    motions = mission.registrations;
    clips["COMMON"] = named(common);
    clips[row(0).name] = named(row(0).motions);
    clips[row(1).name] = named(row(1).motions);

    // The trial keeps its own table address and folder, which the assignment of the mission's
    // weapons would otherwise overwrite.
    const auto at = weapons.at;
    const auto folder = weapons.folder;
    weapons = mission.weapons;
    weapons.at = at;
    weapons.folder = folder;
    death_events = mission.death_events;
}

void TrialFiles::add_themes() {
    for (uint64_t t = 1; t < trial::kThemes; ++t) {
        const std::string tiles_path = morvek_assets::format("TRIAL/THEME/THEME{}.LND", t);
        // A theme whose tiles are already in the volume is skipped whole, so files a test has set
        // stay.
        if (volume.contains(tiles_path)) continue;
        std::vector<TrialTileRecord> tiles = trial_tiles();
        // The tile that the theme's default mission puts in its first map cell.
        const uint8_t ground = trial::mission::Mission::create(t, trial::mission::Objective::ReachLord, 30)
                                   .value()
                                   .map.front()
                                   .ground;
        // An ornament there would come up wherever the default map uses that tile. The record is
        // first copied to the end, index 18, so the theme still has it, and then replaced with
        // plain ground.
        if (ground < tiles.size() && (tiles[ground].word & trial::kOrnamentBits)) {
            tiles.push_back(tiles[ground]);
            tiles[ground] = tiles[kTrialGround];
        }
        volume[tiles_path] = lnd(tiles);
        // Each theme gets its own picture values: theme 1 starts at 0x0A00 and 0x0B00. With t = 0
        // the formula would give theme 0's 0x0100 and 0x0200.
        const auto fill = uint16_t(0x0100 + 0x0900 * t);
        volume[morvek_assets::format("TRIAL/THEME/THEME{}.TPD", t)] =
            tpd({tim(0x02, {{0, 0, 64, 64, {}, fill}}), tim(0x02, {{64, 0, 64, 64, {}, uint16_t(fill + 0x0100)}})});
    }
}

Bytes TrialFiles::executable() const {
    ExeBuilder exe(kTrialLoad);
    // The image is 2,048 bytes shorter than the file, which starts with a header of that size.
    exe.extend_to(kTrialLoad + uint32_t(trial::kTrialSize - 2048));
    TablePlanter plant(exe, kScratch);
    for (size_t t = 0; t < 12; ++t) {
        std::vector<int16_t> list = theme_characters[t];
        // -1 ends a list that is shorter than the maximum; a full list has no end mark.
        if (list.size() < trial::kThemeKinds) list.push_back(-1);
        exe.poke_u32(uint32_t(trial::kThemeListAddress + 4 * t), plant.place_i16s(list));
    }
    for (size_t i = 0; i < 32; ++i) {
        // Vertices lie 8 bytes apart but only three 16-bit values are written: the y of vertex 5
        // goes to offset 42, and the last two bytes are left alone.
        for (size_t c = 0; c < 3; ++c) exe.poke_i16(uint32_t(trial::kVertexAddress + 8 * i + 2 * c), vertices[i][c]);
    }
    for (size_t k = 0; k < 10; ++k) {
        Bytes records;
        for (const auto& f : faces[k]) {
            // One 8-byte record per face: side in two bytes, then mode, slot and four corner
            // numbers of a byte each. Kind 0's top face becomes 04 00 00 00 00 01 03 02.
            records.resize(records.size() + 8);
            uint8_t* r = records.data() + records.size() - 8;
            store_u16_le(r, uint16_t(f.side));
            r[2] = f.mode;
            r[3] = uint8_t(f.slot);
            for (size_t c = 0; c < 4; ++c) r[4 + c] = uint8_t(f.corners[c]);
        }
        // A side of 0xFFFF ends the kind's list, unless the list is already full.
        if (faces[k].size() < trial::kKindFaces) {
            records.resize(records.size() + 8, 0);
            store_u16_le(records.data() + records.size() - 8, 0xFFFF);
        }
        // Each kind has 176 bytes, room for 22 records; more would run into the next kind's.
        exe.poke(uint32_t(trial::kFaceAddress + 176 * k), records);
    }
    plant.characters(characters, trial::kCharacterTableAddress);
    plant.motion_registry(trial::kMotionTableAddress, motions);
    plant.death_events(death_events, kTrialDeathEvents);
    weapons.plant(exe);
    return exe.build();
}

// The same values as executable() writes, without the encoding, for code that takes the tables
// directly. Weapons and death events are not among them.
trial::Tables TrialFiles::tables() const {
    trial::Tables t;
    t.character_table = characters;
    t.motion_table = motions;
    t.theme_characters = theme_characters;
    t.vertices = vertices;
    t.faces = faces;
    return t;
}

void TrialFiles::install(DravelDisc& game) const {
    game.trial = executable();
    std::map<std::string, Bytes> files = volume;  // a volume entry replaces the one written from the values
    // emplace() keeps an entry that exists, which is what lets a file in `volume` win over the
    // encoded one.
    for (const auto& [name, parts] : bodies) files.emplace("TRIAL/HUMAN/" + name + ".MAD", body_file(parts));
    for (const auto& [name, list] : clips) files.emplace("TRIAL/HUMAN/MOTION/" + name + ".AMD", amd(list));
    for (const auto& [stem, file] : weapons.files) files.emplace(weapons.path(stem), file);
    for (const auto& [path, bytes] : files) game.add_asset(path, bytes);
}

}  // namespace morvek_test
