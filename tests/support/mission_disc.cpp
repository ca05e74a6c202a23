/*
 * Makes up one stage's files and executable tables from small values that can be told apart after
 * loading. The constructor fills the members with defaults, assets() encodes them into a map of
 * bytes by short path, and plant() writes the tables from the members and adds whatever file map
 * it is handed. So members must be edited before assets() is called, and single files in the map
 * it returns before plant(). Pictures and scripts are bytes from construction on, while models,
 * motions, terrain and layouts are encoded anew at each assets() call.
 */
#include "tests/support/mission_disc.h"

#include <array>

#include "assets/script/scripts.h"
#include "assets/stage/mission_assets.h"
#include "core/game/hud.h"
#include "tests/support/ie_writer.h"
#include "tests/support/model_files.h"
#include "tests/support/motion_files.h"
#include "tests/support/script_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace exe = morvek_assets::executable;
namespace model = morvek_assets::model;
namespace stage = morvek_assets::stage;
using morvek_assets::motion::Clip;
using morvek_assets::motion::Key;

namespace {

// Unlit untextured faces draw their corners' colour as it is, so a shape
// left at colour 0 draws pure black: weapons on every body, items on the
// floor and the corpse pool spread under the dead.
constexpr std::array<uint8_t, 3> kShapeColour{150, 150, 160};
constexpr std::array<uint8_t, 3> kPoolColour{96, 8, 8};
constexpr std::array<uint8_t, 3> kShadowColour{40, 40, 48};
constexpr uint32_t kPoolModel = 31;
constexpr uint32_t kShadowModel = 25;

// A triangle (kind 0) or a square (kind 2) over four vertices set off by `at`.
model::Geometry shape(uint8_t kind, int16_t at, std::array<uint8_t, 3> colour = kShapeColour) {
    model::Geometry g;
    // Only x is shifted, so two shapes of one kind differ in their vertices by `at` alone. A
    // triangle leaves the fourth vertex without a face.
    for (const auto& v : square_vertices(100)) g.vertices.push_back({int16_t(v[0] + at), v[1], v[2]});
    g.faces.push_back(kind == 0 ? polygon_face(0, {0, 1, 2}) : polygon_face(2, {0, 1, 2, 3}));
    for (auto& corner : g.faces.back().corners) corner.colour = colour;
    return g;
}

std::array<uint8_t, 3> item_colour(uint32_t number) {
    return number == kPoolModel ? kPoolColour : number == kShadowModel ? kShadowColour : kShapeColour;
}

model::Part part(int16_t parent, int16_t number, std::vector<model::Geometry> geometry) {
    model::Part p;
    p.parent = parent;
    p.number = number;
    // The offset follows from the number, so a part read back under the wrong number shows: part 0
    // gets (0, 0, 0) and part 1 gets (10, -5, 0).
    p.offset = {int16_t(10 * number), int16_t(-5 * number), 0};
    p.geometry = std::move(geometry);
    return p;
}

// A body of two parts, told apart by `seed`.
std::vector<model::Part> body(int16_t seed) {
    // The second part hangs on part 0 and uses seed + 1, so seeds must lie at least 2 apart for
    // bodies to share no shift; the constructor spaces them by 10.
    return {part(-1, 0, {shape(0, seed)}), part(0, 1, {shape(2, int16_t(seed + 1))})};
}

Clip still_clip(int16_t id) {
    // The last keys sit at 4, the clip's duration. The root goes from z 0 to 50 and the single
    // joint track turns by 512.
    return Clip{id, 4, 0, 10, 0, {Key{{0, 0, 0}, 0}, Key{{0, 0, 50}, 4}}, {{Key{{0, 0, 0}, 0}, Key{{0, 512, 0}, 4}}}};
}

Bytes mad_of(const std::vector<model::Part>& parts) {
    std::vector<MadPart> out;
    for (const auto& p : parts) out.push_back(MadPart{p.parent, p.number, p.offset, tmd(p.geometry)});
    return mad(out);
}

stage::Enemy enemy(uint32_t slot, int16_t kind, int32_t z) {
    stage::Enemy e;
    e.slot = slot;
    e.kind = kind;
    e.think = 0x1234;
    e.position = {1000, 0, z};
    e.facing = 1024;
    e.patrol = {{stage::Point{1000, 0, z + 500}, 30}, {stage::Point{-1000, 0, z}, 0}};
    return e;
}

// Digits 0 to 9, three columns by seven rows each, a row's bits left to
// right from bit 2.
constexpr std::array<std::array<uint8_t, 7>, 10> kHudDigitGlyphs{{{7, 5, 5, 5, 5, 5, 7},
                                                                   {2, 6, 2, 2, 2, 2, 7},
                                                                   {7, 1, 1, 7, 4, 4, 7},
                                                                   {7, 1, 1, 7, 1, 1, 7},
                                                                   {5, 5, 5, 7, 1, 1, 1},
                                                                   {7, 4, 4, 7, 1, 1, 7},
                                                                   {7, 4, 4, 7, 5, 5, 7},
                                                                   {7, 1, 1, 1, 1, 1, 1},
                                                                   {7, 5, 5, 7, 5, 5, 7},
                                                                   {7, 5, 5, 7, 1, 1, 7}}};
constexpr uint16_t kHudGlyphWord = 0x7FFF;   // white
constexpr uint16_t kHudShadowWord = 0x0421;  // near black, opaque (0 shows the game through)

// The HUD's digit strip (image 51): ten cells 4 × 8 side by side, each a
// white glyph with a dark shadow one texel right and down, so that it reads
// on any floor.
Bytes hud_digit_strip(uint16_t x, uint16_t y) {
    // A cell is one column wider and one row taller than a glyph, which leaves room for the shadow
    // of its last column and row. The strip is 40 × 8 words, one word a texel.
    constexpr size_t kCell = 4, kRows = 8, kWidth = kCell * kHudDigitGlyphs.size();
    std::vector<uint16_t> words(kWidth * kRows, 0);
    // Row 7 of a cell lies past the glyph, so the row is checked before the table is indexed.
    // Column 0 tests bit 2: digit 1's top row, 2, lights only column 1.
    const auto lit = [](size_t digit, size_t row, size_t column) {
        return row < kHudDigitGlyphs[digit].size() && column < 3 &&
               (kHudDigitGlyphs[digit][row] & (4 >> column)) != 0;
    };
    for (size_t digit = 0; digit < kHudDigitGlyphs.size(); ++digit)
        for (size_t row = 0; row < kRows; ++row)
            for (size_t column = 0; column < kCell; ++column) {
                uint16_t& word = words[row * kWidth + kCell * digit + column];
                // The glyph is tested first, so no shadow covers a lit texel. In digit 1, row 1
                // column 2 is unlit but has the lit row 0 column 1 up and left of it, so it turns
                // dark.
                if (lit(digit, row, column))
                    word = kHudGlyphWord;
                else if (row > 0 && column > 0 && lit(digit, row - 1, column - 1))
                    word = kHudShadowWord;
            }
    return tim(2, {TimBlock{x, y, uint16_t(kWidth), uint16_t(kRows), words}});
}

}  // namespace

Bytes picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t fill) {
    return tim(2, {TimBlock{x, y, width, height, {}, fill}});
}

// The folder name is built once, here: stage 3 gives ST03 and stage 12 gives ST12. Assigning
// `stage` later changes the table addresses but not the folder, nor the motion and script names
// made below.
MissionDisc::MissionDisc(size_t stage_number, uint16_t hero_number)
    : stage(stage_number), hero(hero_number),
      folder((stage_number < 10 ? "ST0" : "ST") + std::to_string(stage_number)) {
    // Each pack's fill starts at its own multiple of 0x100, so a word in video memory tells which
    // file it came from.
    stage_pack = tpd({picture(0, 0, 4, 2, 0x0100), picture(640, 0, 4, 2, 0x0200)});
    common_pack = tpd({picture(8, 0, 4, 2, 0x0300)});
    // Both heroes' pictures lie at the same place, (16, 0), so the words found there, from 0x0400
    // or from 0x0500, show whose pack was loaded.
    hero_packs = {tpd({picture(16, 0, 4, 2, 0x0400)}), tpd({picture(16, 0, 4, 2, 0x0500)})};
    // Four words an image and a fill step of 4 keep the values from repeating: image 3 holds
    // 0x100C to 0x100F.
    for (uint16_t i = 0; i < 62; ++i) images.push_back(picture(uint16_t(4 * i), 300, 2, 2, uint16_t(0x1000 + 4 * i)));
    // Replaces the fill made by the loop, so it has to come after it. The strip starts at row 304,
    // below the fills on rows 300 and 301.
    images[morvek_core::hud::kDigitImage] = hud_digit_strip(192, 304);
    font_picture = picture(24, 0, 4, 2, 0x0600);
    map_picture = picture(64, 0, 8, 8, 0x0700);
    std::vector<Bytes> tanka;
    for (uint16_t i = 0; i < 7; ++i) tanka.push_back(picture(uint16_t(32 + 4 * i), 8, 2, 2, uint16_t(0x0800 + i)));
    tanka_pack = tpd(tanka);

    // The second part holds two geometries, as does the second object, so reading just one
    // geometry a part loses a shape.
    map = {part(-1, 0, {shape(2, 0)}), part(-1, 1, {shape(0, 300), shape(0, 600)})};
    objects = {part(-1, 0, {shape(0, 0)}), part(-1, 1, {shape(2, 50), shape(0, 70)})};
    // Even entries are triangles and odd ones squares, each shifted by its own number. Numbers 22
    // to 24 stay out of the map, and assets() fills their places.
    for (uint32_t e = 0; e <= 32; ++e)
        if (e < 22 || e > 24) items[e] = {shape(e % 2 == 0 ? 0 : 2, int16_t(e), item_colour(e))};

    // Kind 30 here and kinds 30 to 33 in the layouts each need a row and a body in the list
    // further down.
    con.object("GATE", {100, 0, 200}, 1024)
        .skipped(1)
        .object("TREE", {-300, 0, 900}, -2048)
        .clone(0, {500, -20, 1200}, 3072)
        .enemy(30, {0, 0, 4000}, 2048)
        .pickup(5, {10, 0, 20})
        .skipped(9);
    terrain = {plain_row(0, {flat_node(-100, -100, 100, 100, 0)}), plain_row(40, {flat_node(0, 0, 50, 50, -40)})};
    orvan_terrain = {plain_row(8, {flat_node(-10, -10, 10, 10, 3)})};

    // A layout's index names its file, index 0 giving IE_1. Layout 1 leaves gaps between its enemy
    // slots (2 and 5) and has no pickups.
    layouts[0] = stage::Layout{0, {}, {enemy(0, 31, 2000)}, {stage::Pickup{3, {5, 0, 5}}}};
    layouts[1] = stage::Layout{1, {}, {enemy(2, 32, 3000), enemy(5, 30, 3500)}, {}};
    layouts[2] =
        stage::Layout{2, {}, {enemy(1, 33, 6000)}, {stage::Pickup{24, {0, 0, 0}}, stage::Pickup{0, {1, 1, 1}}}};

    // No clip number appears in two of these files, so a clip's number tells which file it was
    // read from.
    motions["COMMON"] = {still_clip(0), still_clip(1)};
    motions["VENDARYO"] = {still_clip(0x10)};
    motions["QUIRA"] = {still_clip(0x11)};
    motions["STAGE" + std::to_string(stage + 1)] = {still_clip(0x20), still_clip(0x21)};

    for (const auto language : morvek_assets::script::kLanguages)
        scripts[morvek_assets::script::cutscene_script_name(language, stage, hero)] =
            CadBuilder().sequence(1).text("Caption").wait(30).blank().bytes();
    EventRecord event;
    event.id = 1;
    event.actor = 255;
    event.bounds = {-5, 5, -5, 5, -5, 5};
    scripts[morvek_assets::script::stage_events_name(stage)] = event_file({event});

    // Rows for every kind the stage gathers; the later row of a kind is
    // never used, so its model file does not exist.
    const std::vector<std::pair<int16_t, std::string>> rows = {
        {0, "VENDARYO"}, {1, "QUIRA"},  {2, "ROAD"},   {3, "MONK"},   {5, "HIME"},  {6, "LORD"},
        {20, "GUARD"},   {21, "ARCH"},  {22, "SPEAR"}, {30, "NINJA"}, {31, "DOG"},  {32, "BEAR"},
        {33, "SUMO"},    {40, "CRAB"},  {169, "KAGE"}, {169, "KAGEB"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [kind, name] = rows[i];
        // The first number is the row's index, which tells the two rows of kind 169 apart: 14 for
        // KAGE and 15 for KAGEB.
        characters.push_back(exe::Character{kind, {int16_t(i), 2, 3, 400, 1700}, name, {{0x200, kind}}});
        if (name != "KAGEB") bodies[name] = body(int16_t(10 * i));
    }
    int16_t seed = 500;
    // The seeds run 510, 520, 530, clear of the rows' bodies, which end at 140.
    for (const char* outfit : {"VENDARUA", "QUIRAS", "QUIRAA"}) bodies[outfit] = body(seed += 10);
    registrations = {{0x100, 0}, {0x101, 1}, {0x500, 0x10}};
    // Another stage's actor (kind 99 has no row) between this stage's.
    const auto key = int16_t(stage + 1);
    // For stage 3 the key is 4 and the record in between has 5. Two records of this stage follow
    // it, so a reader has to pass over it and not stop there.
    story = {StoryRecord{key, -1, {1, 0, 2}, 1024, 7}, StoryRecord{int16_t(key + 1), 99, {}, 0, 0},
             StoryRecord{key, -2, {3, 0, 4}, 0, 0}, StoryRecord{key, 40, {5, 0, 6}, 0, 0}};
    // Each layout's list is one event and a closing entry: layout 2 gets number 12, then 92 with
    // the end mark.
    for (size_t l = 0; l < death_events.size(); ++l)
        death_events[l] = {exe::DeathEvent{int16_t(10 + l), 1, {int16_t(l), 0}},
                           exe::DeathEvent{int16_t(90 + l), exe::kDeathEventEnd, {0, 0}}};

    weapons.models = {{19, "KATANA"}, {4, "YARI"}};
    // Each stem named in the models above needs a file here. KATANA has two geometries and YARI
    // one.
    weapons.files = {{"KATANA", tmd({shape(0, 1), shape(2, 2)})}, {"YARI", tmd({shape(0, 3)})}};
    weapons.hitboxes = {morvek_assets::weapon::Hitbox{19, {0, 300, 0}, 80, {0, 0, 0}, {0, 400, 0}}};
    weapons.attacks = {morvek_assets::weapon::Attack{0x500, 10, 4, 9, 12, 3, 5, 8}};
}

std::string MissionDisc::stage_file(const std::string& name) const { return "STAGE/" + folder + "/" + name; }

std::map<std::string, Bytes> MissionDisc::assets() const {
    // Starts from a copy of the scripts, so changes to the returned map leave the members as they
    // were.
    std::map<std::string, Bytes> out = scripts;
    out[stage_file("TIM.TPD")] = stage_pack;
    out["IMAGE/COMMON.TPD"] = common_pack;
    out["HUMAN/VENDARYO.TPD"] = hero_packs[0];
    out["HUMAN/QUIRA.TPD"] = hero_packs[1];
    out["IMAGE/IMAGES.ARC"] = arc(images);
    out[stage_file("MAP.MAD")] = mad_of(map);
    out[stage_file("OBJECTS.MAD")] = mad_of(objects);
    out[stage_file("STAGE.CON")] = con.bytes();
    out[stage_file("STAGE.ACM")] = write_acm(terrain);
    if (stage == 4) out[stage_file("ORVANE.ACM")] = write_acm(orvan_terrain);
    for (const auto& layout : layouts) {
        IeWriter ie;
        for (const auto& e : layout.enemies) ie.enemy(e);
        // A pickup's slot is its place in the list, while an enemy carries its own slot number.
        for (size_t s = 0; s < layout.pickups.size(); ++s) ie.pickup(uint32_t(s), layout.pickups[s]);
        out[stage_file("IE_" + std::to_string(layout.index + 1))] = ie.build();
    }
    for (const auto& [name, parts] : bodies) out["HUMAN/" + name + ".MAD"] = mad_of(parts);
    for (const auto& [name, clips] : motions) out["HUMAN/MOTION/" + name + ".AMD"] = amd(clips);
    std::vector<Bytes> entries;
    // The archive is read by position, so a number without a model still takes a place, with two
    // bytes that are no TMD; otherwise entry 25 would slide down to 22.
    for (uint32_t e = 0; e <= 32; ++e) {
        const auto it = items.find(e);
        entries.push_back(it != items.end() ? tmd(it->second) : Bytes{0xDE, 0xAD});
    }
    out["IMAGE/MODELS.ARC"] = arc(entries);
    out["IMAGE/FONT.TIM"] = font_picture;
    out["ANIM/TANKA.TPD"] = tanka_pack;
    out[stage_file("CHIZU.TIM")] = map_picture;
    for (const auto& [stem, file] : weapons.files) out[weapons.path(stem)] = file;
    return out;
}

void MissionDisc::plant_tables(ExeBuilder& b) const {
    TablePlanter(b)
        .characters(characters)
        .motion_registry(exe::kCommonMotionsAddress, registrations)
        .story_actors(story)
        .death_events(death_events)
        .map_placement(stage, map_placement);
    // Each stage has two 16-bit kinds, 4 bytes in all: stage 3's lie 12 and 14 bytes into the
    // table.
    const uint32_t kinds = stage::kStageKindsAddress + 4 * uint32_t(stage);
    b.poke_i16(kinds, stage_kinds[0]);
    b.poke_i16(kinds + 2, stage_kinds[1]);
    // One byte for each hero of each stage: stage 3 with hero 1 is byte 7. The OR works only for
    // heroes 0 and 1, since hero 2 would land on hero 0's byte 6. The other hero's byte is left
    // alone.
    b.poke_u8(stage::kHeroStageKindsAddress + (2 * uint32_t(stage) | hero), hero_stage_kind);
    weapons.plant(b);
}

void MissionDisc::plant(DravelDisc& game, const std::map<std::string, Bytes>& files) const {
    plant_tables(game.main);
    // Adds the given map and not a fresh assets(), so a file that a test erased or altered stays
    // that way.
    for (const auto& [path, bytes] : files) game.add_asset(path, bytes);
}

}  // namespace morvek_test
