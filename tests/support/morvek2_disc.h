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
//
//     game.add_motions(0, 5, mot({...}));         // v_05.cab holding v_05.mot
//     game.plant_camera(tables).plant_spline_basis(basis);
//     game.add_stage(16, {.background_flags = 2, .water = true});  // a map folder and its record
//     game.add_actor("venda", mdl({...}), texture_archive(small_tims(2)));
//     game.add_weapon_files({.registry = {{.id = 3, .model = "katana"}}, .models = {{"katana", mdl({...})}}});
//     game.add_sound_banks({.stage_banks = {{{'V', 5}, program_bank(1, 6)}}, .intervals = {30, -4}});
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/morvek2/camera.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/level/objects.h"
#include "tests/support/exe_builder.h"
#include "tests/support/iso_builder.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/sector_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

using morvek_assets::morvek2::edition::Edition;

// Records every read of an image as (offset, length).
using ReadList = std::vector<std::pair<uint64_t, uint64_t>>;
class ReadLog final : public morvek_assets::ReadAt {
public:
    ReadLog(morvek_assets::Bytes bytes, std::shared_ptr<ReadList> log)
        : inner_(std::move(bytes)), log_(std::move(log)) {}
    uint64_t len() const override { return inner_.len(); }
    morvek_assets::Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override {
        log_->push_back({offset, buffer.size()});
        return inner_.read_exact_at(offset, buffer);
    }

private:
    morvek_assets::MemoryReadAt inner_;
    std::shared_ptr<ReadList> log_;
};

// How many reads of the log touch the bytes of one volume resource.
size_t resource_reads(const morvek_assets::morvek2::DiscInput& input, const ReadList& log, std::string_view folder,
                      std::string_view name);

// The i16 the kit plants at a RAM address of GAME.EXE: distinct per address
// and salt, so tables that share bytes agree wherever they overlap.
int16_t planted_word(uint32_t address, uint16_t salt);

// The boot file text a retail disc of the edition carries.
std::string morvek2_system_cnf(Edition edition);

// One object variant of a stage: the models of its archive and its
// placements (their bounds filled to the model count when left empty).
struct StageVariant {
    std::vector<Bytes> models{};
    Osd placements{};
};

// A collision file of one cell without surfaces at origin (x, 0).
Bytes flat_mcd(int16_t x);

// The item folder as add_item_files writes it: "item.arc" holding the
// textures, and for every row of the item model table a tagged model whose
// tag is its id + 1.
struct ItemFiles {
    std::vector<Bytes> textures{};
    // By file name ("item.arc", "nemuri.mdl"): raw bytes in place of the
    // written file, or nothing to leave it out.
    std::map<std::string, std::optional<Bytes>> replace{};
};
// A 16-bit texture of 4 x 2 words, entry i of item_textures(n).
Bytes item_texture(size_t index);
// n item textures, each at its own place of the image.
std::vector<Bytes> item_textures(size_t count);

// A small stage map as add_stage writes it.
struct StageFiles {
    uint32_t draw_distance = 20000;
    uint32_t background_flags = 0;
    Msd grid{.occupied = {0}};
    // Scenery models by cell; an occupied cell left out gets a triangle of
    // its own.
    std::map<uint32_t, Bytes> scenery{};
    std::vector<Bytes> textures{};  // the TIMs of mapTEX.arc
    // Two 16-bit water pictures at (384, 0) and (384, 64) after the textures.
    bool water = false;
    std::optional<Bytes> fog{};
    // Background files by name (mapBG.arc, mapBG1.mdl, ...).
    std::map<std::string, Bytes> background{};
    std::map<morvek_assets::morvek2::level::objects::Variant, StageVariant> variants{{{}, {}}};
    // Collision files by name.
    std::map<std::string, Bytes> collision{{"map.mcd", flat_mcd(0)}};
    // By file name: raw bytes in place of the written file, or nothing to
    // leave it out.
    std::map<std::string, std::optional<Bytes>> replace{};
};

// A 16-bit water picture of 16 x 64 words at (384, y), word i = fill + i
// (add_stage's are at rows 0 and 64 with fills 0x1000 and 0x2000).
Bytes water_picture(uint16_t y, uint16_t fill);
// A one-joint model with one triangle whose vertices carry `tag`.
Bytes tagged_model(int16_t tag, uint16_t page = 0);

// The weapon data add_weapon_files writes: the registry in GAME.EXE and the
// weapon folder's files, each left out when nothing.
struct WeaponFiles {
    std::vector<WeaponRow> registry{};
    bool terminated = true;
    std::optional<std::vector<AttackRecord>> attacks = std::vector<AttackRecord>{};  // atktbl.dat
    bool attacks_end = true;  // a record of id -1 after them
    std::map<std::string, Bytes> models{};  // by name, written as name.mdl
    std::optional<Bytes> textures{};        // weapon.arc
};

// The sound files of a disc and what GAME.EXE holds of them; each given part
// is added to the volume or poked at the edition's address.
struct SoundFiles {
    // "V_E_05.vab" for ('V', 5), in the stage sound folder.
    std::map<std::pair<char, uint32_t>, Bytes> stage_banks{};
    std::optional<Bytes> menu{};
    // "R_E_07.vab" for 7, in the stage sound folder.
    std::map<uint32_t, Bytes> ambience_banks{};
    // Raw bytes at the Japanese bank-letter address (poked on either edition).
    std::optional<std::string> letters{};
    // From map 0 at the edition's ambience interval table.
    std::vector<int16_t> intervals{};
    // The music stream's path text (with its NUL) and a cue_table() at the
    // edition's music tables.
    std::optional<std::string> music_path{};
    std::optional<Bytes> music_cues{};
    // A stream file of so many bytes added to the image at its disc path.
    std::optional<std::pair<std::string, uint64_t>> stream{};
};

// An ARC of `count` 16-bit 4 x 2 textures, entry i at (4 i mod 1024, row +
// 2 (4 i / 1024)), word j of entry i = 0x4000 + row + 8 i + j.
Bytes effect_archive(size_t count, uint16_t row);

// --- The menu executable and the menu folder of the volume.
//
//     game.add_menu_files({});                        // a loadable selection screen
//     game.menu().poke_u16(selection::kMotionIds, 7); // then faults in MENU.EXE
//     game.add_menu_files({.replace = {{"dai.tim", tim(2, {{.width = 208, .height = 241}})}}});

// The kit's MENU.EXE load address, below the lowest table the loaders read.
inline constexpr uint32_t kMenuLoad = 0x8012F000;

// 18 sprites of the seven sheets, each with its own values.
std::vector<morvek_assets::morvek2::selection::Sprite> menu_layout();
// The title's four pictures: a 320 x 240 background, the 96 x 42 logo, a
// 48 x 20 second logo part (ramps from 0x0842, 0x03E0 and 0x7C00) and a
// 96 x 42 sheet of three 14-row entries, entry k all (k + 1, 0, 31 - k).
std::vector<Bytes> title_pictures();
// The title's six sprites: background, the two logo parts and the three
// entries (strips 0 to 2 of picture 3), centres on the 320 x 240 screen.
std::vector<morvek_assets::morvek2::selection::Sprite> title_layout();
// demo.mot as add_menu_files writes it: a clip for each of `ids` (frames
// 4 + i, blend 9, forward speed 20 + i) and then clip 7.
Bytes menu_motions(const std::array<int16_t, 6>& ids);

struct MenuFiles {
    // MENU.EXE's tables: the layout (its terminator unless `sprites_end` is
    // cleared), the rules, the preview clip identifiers, the music cue and
    // the layout value.
    std::vector<morvek_assets::morvek2::selection::Sprite> sprites = menu_layout();
    bool sprites_end = true;
    MenuRules rules{};
    std::array<int16_t, 6> motion_ids = {101, 102, 103, 104, 105, 106};
    CueRecord music{.number = 1, .flag = 1, .channel = 5, .start = 0, .end = 1};
    int16_t layout_value = 176;
    // The menu folder: stage.arc of `sheets`, dai.tim, button.tim,
    // select.tim, demo.mot and title.arc of `title`.
    std::vector<Bytes> sheets = std::vector<Bytes>(7, tim(2, {{.width = 4, .height = 2, .fill = 0x0101}}));
    Bytes dai = tim(2, {{.width = 208, .height = 240, .fill = 0x0200}});
    Bytes button = tim(2, {{.width = 16, .height = 10, .fill = 0x0300}});
    Bytes select = tim(2, {{.width = 16, .height = 24, .fill = 0x0400}});
    Bytes demo = menu_motions(motion_ids);
    std::vector<Bytes> title = title_pictures();
    // MENU.EXE's title layout, its terminator after it: planted after the
    // selection layout, into which a seventh record runs, and before the
    // rules, whose text pointers of the last slots lie over it.
    std::vector<morvek_assets::morvek2::selection::Sprite> title_sprites = title_layout();
    // By file name: raw bytes in place of the written file, or nothing to
    // leave it out.
    std::map<std::string, std::optional<Bytes>> replace{};
    // MORVEK2/XA/MUSIC_J.XA of so many bytes (the cue ends at 150 sectors),
    // none for no file.
    std::optional<uint64_t> music_bytes = 150 * 2048;
    // "vendaryo", "quira" and "brenomar" in the actor folder, tagged 1 to 3.
    bool rigs = true;
};

// --- The front end's movies, narration tables and pictures.
//
//     game.add_frontend_files({.movies = {{3, 10 * 2048}}});

struct FrontendFiles {
    // GAME.EXE's 13 movie lengths in frames, and the movie files by number
    // with their sizes in bytes.
    std::array<uint32_t, 13> movie_lengths = {0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0, 0, 15000};
    std::map<uint16_t, uint64_t> movies = {{3, 10 * 2048}, {12, 5 * 2048 + 7}};
    uint64_t title_movie = 3 * 2048;
    uint64_t opening_movie = 7 * 2048 + 1;
    // NARAT_J.XA of so many bytes (300 sectors: two seconds), none for no
    // file.
    std::optional<uint64_t> narration_bytes = 300 * 2048;
    // GAME.EXE's narration table (cues 1 to 6 on channels 1 to 6) and
    // MENU.EXE's (cue 117), each written with the all-zero record after it.
    std::vector<CueRecord> game_cues = {{.number = 1, .channel = 1, .start = 0, .end = 1},
                                        {.number = 2, .channel = 2, .start = 1, .end = 2},
                                        {.number = 3, .channel = 3, .start = 0, .end = 2},
                                        {.number = 4, .channel = 4, .start = 0, .end = 1},
                                        {.number = 5, .channel = 5, .start = 1, .end = 2},
                                        {.number = 6, .channel = 6, .start = 0, .end = 2}};
    std::vector<CueRecord> menu_cues = {{.number = 117, .channel = 9, .start = 1, .end = 2}};
    // By (folder, name): raw bytes in place of the written picture, or
    // nothing to leave it out. Written: kmozi01.tim (256 wide), kmozi02.tim
    // (64 wide) and katari.tim in the menu folder; introx.tim (18 high),
    // introxx.tim (9 high), intro{n}.tim (256 wide) and nback{n}.tim for the
    // narrated introductions in the intro folder; result.tim, rsltnum.tim
    // (12 x 24) and rank.tim (14 high), the first two over 16-entry
    // palettes, in the game's image folder.
    std::map<std::pair<std::string, std::string>, std::optional<Bytes>> replace{};
};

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
    // Further files of raw sectors (XA audio), by disc path.
    std::map<std::string, std::vector<RawSector>> extra_sectors;

    // Hero h's bundle for map m (as "v_05.cab"), holding its MOT alone.
    Morvek2Disc& add_motions(uint32_t hero, uint32_t map, Bytes mot);
    // "B_00.cab" holding "b_00.mot", and the attack table "atktbl.dat".
    Morvek2Disc& add_brennomar(Bytes mot, Bytes attacks);
    // "seqNNN.lay" in the layout folder, and the sequence's 16-byte record
    // of the edition's sequence table (first word, map, the rest 0).
    Morvek2Disc& add_layout(size_t sequence, Bytes layout, uint16_t word = 0x0030, uint16_t map = 0);
    Morvek2Disc& plant_sequence(size_t sequence, uint16_t word, uint16_t map);

    // The edition's quarter-wave sine, arctangent, square-root and fourth
    // math tables filled with planted words, in that order.
    Morvek2Disc& plant_math_words(uint16_t salt);
    // 1,025 values at the edition's quarter-wave address.
    Morvek2Disc& plant_quarter_wave(std::span<const int16_t> quarter);
    // 264 bytes at the edition's spline-basis address.
    Morvek2Disc& plant_spline_basis(std::span<const uint8_t> basis);
    // The 128-byte collision rule table at the edition's address.
    Morvek2Disc& plant_collision_rules(std::span<const uint8_t> table);
    // The item folder in the volume.
    Morvek2Disc& add_item_files(const ItemFiles& files);
    // The three command tables at the edition's addresses, first to third
    // (a later table wins where a long one runs into it).
    Morvek2Disc& plant_commands(const std::array<Bytes, 3>& tables);
    // The three combat blocks at the edition's addresses.
    Morvek2Disc& plant_combat(const CombatBlocks& blocks);
    // The six loot column bytes at their (Japanese) address.
    Morvek2Disc& plant_loot_columns(const std::array<uint8_t, 6>& columns);
    // A map folder in the volume and the map's record in GAME.EXE (draw
    // distance, background flags, the unread bytes 0xEE).
    Morvek2Disc& add_stage(uint32_t map, const StageFiles& stage);
    // Every camera slot at its Japanese address, the unread bytes of each
    // slot filled with 0x7F.
    Morvek2Disc& plant_camera(const morvek_assets::morvek2::camera::Tables& tables);

    // name.mdl and name.arc in the actor folder; nothing leaves one out.
    Morvek2Disc& add_actor(const std::string& name, std::optional<Bytes> mdl, std::optional<Bytes> archive);
    // The registry at the edition's weapon table, and the weapon folder.
    Morvek2Disc& add_weapon_files(const WeaponFiles& files);
    Morvek2Disc& add_sound_banks(const SoundFiles& sound);
    // A file of `size` bytes (a repeating pattern) at a disc path, as the XA
    // streams the cue tables cut.
    Morvek2Disc& add_stream_file(const std::string& path, uint64_t size);

    // effect.arc, objectef.arc and item.arc holding so many effect_archive()
    // textures, rows 0, 64 and 128.
    Morvek2Disc& add_effect_archives(size_t effects, size_t objects, size_t items);
    // Bytes at GAME.EXE addresses, and at module offsets of datamng.bin.
    Morvek2Disc& poke_ranges(const Ranges& ranges);
    Morvek2Disc& poke_module(const Ranges& ranges);

    // A story scene: "E{n}.CAB" holding the script as "E{n}.EVT" of the
    // scene folder (left out when nothing) and the further members, and
    // "E{n}.ARC" beside it (left out when nothing).
    struct StoryScene {
        std::optional<Bytes> script{};
        std::vector<CabMember> members{};
        std::optional<Bytes> textures = story_texture_groups({});
    };
    Morvek2Disc& add_story_scene(uint16_t number, const StoryScene& scene);
    // "event.bin" in the module folder.
    Morvek2Disc& add_event_module(Bytes module);
    // --- The menu executable and the menu folder of the volume.
    // MORVEK2/MENU.EXE, made at kMenuLoad on first use; a disc that never
    // asks has none. (A test writing raw bytes at its path in extra_files
    // leaves this alone.)
    std::optional<ExeBuilder> menu_exe;
    ExeBuilder& menu();
    Morvek2Disc& poke_menu(const Ranges& ranges);
    // The tables in MENU.EXE, the files in the volume's menu folder, the
    // music stream and the heroes' models.
    Morvek2Disc& add_menu_files(const MenuFiles& files);

    // --- The front end's movies, narration tables and pictures.
    Morvek2Disc& add_frontend_files(const FrontendFiles& files);
    // The results screen's pictures alone, in the game's image folder:
    // `result` as result.tim, the digits and the ranks as
    // add_frontend_files writes them (a disc given both leaves them out of
    // the frontend files' `replace`).
    Morvek2Disc& add_results_sheets(Bytes result);
    // The three sheets as given.
    Morvek2Disc& add_results_sheets(Bytes result, Bytes numbers, Bytes rank);

    struct Files {
        Bytes system_cnf, game_exe, volume_dat;
        std::optional<Bytes> menu_exe{};
    };
    Files files() const;

    // The edition's proof matches the files (the menu executable's digest
    // when there is one); the other edition's is empty.
    morvek_assets::morvek2::BuildProfile profile(const Files& files) const;

    BuiltIso iso(const Files& files) const;
    // The in-memory ISO of the files with their profile.
    morvek_assets::morvek2::DiscInput input(const Files& files) const;
    // The same over a ReadLog that appends to `log`.
    morvek_assets::morvek2::DiscInput logged_input(const Files& files, std::shared_ptr<ReadList> log) const;
    // The image in the layout and a CUE sheet naming it.
    WrittenDisc write(const std::filesystem::path& folder, const Files& files, SectorFormat format,
                      const std::string& stem = "morvek2") const;
    // A written disc opened as the program opens a user's image, with the
    // files' profile.
    morvek_assets::Result<morvek_assets::morvek2::DiscInput> open(const WrittenDisc& disc, const Files& files) const;
};

}  // namespace morvek_test

// ---- The training narration as real XA audio --------------------------------
//
//     const auto disc = narration_disc(game, xa_sectors(40, 1));
//     Clip::load(disc, {"MORVEK2/XA/NARAT_J.XA", 1, 0, 10, false});
//
// The game's files with NARAT_J.XA made of these Form 2 sectors, opened as a
// raw Mode 2 image.

namespace morvek_test {

morvek_assets::disc::Disc narration_disc(const Morvek2Disc& game, std::vector<RawSector> narration);

}  // namespace morvek_test
