// Writers of the second game's disc files: VOLUME.DAT with its hashed-name
// directory and CAB bundles. Resources and members are added by the folder
// and name texts the game would ask for, or by a raw hash pair for hand-made
// faults.
//
//     Morvek2Volume volume;
//     volume.add("o:\\cdimage\\game\\module", "datamng.bin", module);
//     Bytes file = morvek2_volume(volume);
//     Bytes bundle = cab({{"o:\\graphic\\motion\\bin\\mot", "b_00.mot", motion}});
//     Bytes model = mdl({.joints = {{.vertices = {{{0, 0, 0}, 0}, {{8, 0, 0}, 1}, {{0, 8, 0}, 2}}}},
//                        .faces = {MdlFace::triangle(0, 1, 2)}});
//     Bytes motion = mot({.clips = {{.id = 7, .frames = 20, .root = ramp(20), .joints = {ramp(20)}}}});
//     Bytes hits = attack_table({{.motion = 0xB8, .power = 10, .start = 5, .end = 10, .mask = 1 << 8}});
//     Bytes textures = texture_archive({tim(2, {{.x = 64, .width = 4, .height = 4}})});
//     Bytes grid = mcd({.columns = 2, .cells = {{.high = 40, .surfaces = {node}}, {}}});
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/combat.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/story/script.h"
#include "assets/morvek2/selection.h"
#include "assets/motion/clip.h"
#include "assets/terrain.h"

namespace morvek_test {

using morvek_assets::Bytes;

// The identity word the kit writes unless told otherwise.
inline constexpr uint32_t kKitVolumeIdentity = 0x4D56324B;

struct VolumeResource {
    std::pair<uint32_t, uint32_t> hashes{};  // (folder, name)
    Bytes data;
    // Zero bytes written after data, so a large resource need not be held
    // twice while the file is built.
    uint64_t zeros = 0;
};

// One directory record as written; the patch hook may change any of them.
struct VolumeRecord {
    uint32_t sector = 0;
    uint32_t size = 0;
    uint32_t folder_hash = 0;
    uint32_t name_hash = 0;
};

struct Morvek2Volume {
    uint32_t identity = kKitVolumeIdentity;
    uint32_t skipped = 0;  // M, the 8-byte records after the header
    std::vector<VolumeResource> resources;
    // Called with the records in file order before they are written (records
    // pointing outside the file, two records with one pair).
    std::function<void(std::vector<VolumeRecord>&)> patch;
    // Replaces the entry count of the header (the records stay as patched).
    std::optional<uint32_t> count;

    Morvek2Volume& add(const std::string& folder, const std::string& name, Bytes data);
    Morvek2Volume& add_raw(uint32_t folder_hash, uint32_t name_hash, Bytes data);
};

// Header, M records, the directory at its sector, then each resource at its
// own sector in order.
Bytes morvek2_volume(const Morvek2Volume& volume);

struct CabMember {
    std::string folder;
    std::string name;
    Bytes data;
    // Raw entries: hashes and the stored offset in place of the computed ones.
    std::optional<std::pair<uint32_t, uint32_t>> hashes{};
    std::optional<uint32_t> offset{};
};

// The count, the 12-byte table and the members' data back to back.
// `count` replaces the stored count (the table stays as written).
Bytes cab(const std::vector<CabMember>& members, std::optional<uint32_t> count = {});

// map.msd: the origin, the counts and one entry per cell, 1 for the occupied
// cell numbers and 0 for the others; `entries` replaces the entry words
// (for hand-made cases and short files).
struct Msd {
    std::array<int16_t, 3> origin{};
    std::array<int16_t, 3> counts{1, 1, 1};  // x, layers, z
    std::vector<uint32_t> occupied{};
    std::optional<std::vector<uint32_t>> entries{};
};
Bytes msd(const Msd& grid);

// The records of a placement file as stored.
struct OsdBounds {
    std::array<int16_t, 3> offset{};
    int16_t height = 0;
    int16_t width = 0;
    int16_t depth = 0;
};
struct OsdStatic {
    std::array<int16_t, 3> position{};
    uint8_t y_rotation = 0;  // byte 6
    uint8_t x_rotation = 0;  // byte 7
    uint16_t flag = 0;       // non-zero: `value` is an object model
    uint16_t value = 0;
};
struct OsdDynamic {
    std::array<int16_t, 3> position{};
    uint8_t yaw = 0;
    uint8_t unread = 0xEE;
    uint16_t kind = 0;
    uint16_t reference = 0;
};
struct OsdTrigger {
    std::array<int16_t, 3> position{};
    int16_t angle = 0;
    int16_t kind = 0;
    uint16_t target = 0;
};
struct Osd {
    std::vector<OsdBounds> bounds{};
    std::vector<OsdStatic> statics{};
    std::vector<OsdDynamic> dynamics{};
    std::vector<OsdTrigger> triggers{};
    // In place of the stored counts S, D, T, B (the records stay as given).
    std::optional<uint16_t> static_count{}, dynamic_count{}, trigger_count{}, bounds_count{};
};
// The four counts, four unread bytes, then bounds, statics, dynamics and
// triggers.
Bytes osd(const Osd& placements);
// `count` bounds records and nothing else, for stages that place nothing.
Bytes empty_osd(uint16_t count);

// A mapfog.tim: a 20-byte TIM and palette header, the 768 table bytes, then
// `trailing` bytes.
Bytes fog_tim(const std::array<std::array<uint8_t, 3>, 256>& table, size_t trailing = 0);

struct MdlVertex {
    std::array<int16_t, 3> position{};  // relative to the owning joint
    uint16_t identity = 0;
};

struct MdlJoint {
    int16_t parent = -1;
    std::array<int16_t, 3> offset{};
    std::vector<MdlVertex> vertices{};
    // In place of the written count and record offset.
    std::optional<uint32_t> vertex_count{};
    std::optional<uint32_t> vertex_offset{};
};

struct MdlFace {
    uint16_t palette = 0;
    uint16_t page = 0;
    std::array<std::array<uint8_t, 2>, 4> uv{};
    std::array<uint8_t, 4> grey{};
    // Identity × 8; the fourth 0xFFFF for a triangle.
    std::array<uint16_t, 4> references{};

    static MdlFace triangle(uint16_t a, uint16_t b, uint16_t c, uint16_t page = 0);
    static MdlFace quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t page = 0);
};

struct Mdl {
    uint8_t byte3 = 0xA0;  // 0xA0 or 0x99 in an unrelocated file
    uint16_t relocation = 0;
    std::vector<MdlJoint> joints{};
    std::vector<MdlFace> faces{};
    // In place of the counts and the face-table offset written.
    std::optional<uint16_t> joint_count{};
    std::optional<uint16_t> vertex_count{};  // by default every joint's records
    std::optional<uint32_t> face_offset{};
};

// Header, joint table, each joint's vertex records, then the face table.
Bytes mdl(const Mdl& model);

using MotTrack = std::vector<morvek_assets::motion::Key>;

// Keys at 0 and `frames`, values rising with time: the smallest whole track.
MotTrack ramp(int16_t frames, int16_t from = 0);

struct MotClip {
    int16_t id = 0;
    uint16_t frames = 0;
    int16_t blend = 0;
    int16_t value_8 = 0;
    int16_t value_10 = 0;
    MotTrack root{};
    std::vector<MotTrack> joints{};
    // In place of the joint count written (the track offsets stay one per
    // joint given).
    std::optional<uint16_t> joint_count{};
    // In place of the root track's offset.
    std::optional<uint32_t> root_offset{};
};

struct Mot {
    std::vector<MotClip> clips{};
    // The table's slots as clip indexes, repeated or unordered as given;
    // by default each clip once, in order.
    std::optional<std::vector<size_t>> slots{};
    // What follows the slots, in place of the terminating 0 (empty: the
    // table runs into the records).
    std::vector<uint32_t> tail{0};
    // Where the clip records start when it is past the table.
    uint32_t records_at = 0;
};

// The table, then each clip's record followed by its root and joint tracks.
Bytes mot(const Mot& file);
// The offset of clip `index` in a file mot() wrote from `file`.
uint32_t mot_clip_offset(const Mot& file, size_t index);

struct AttackRecord {
    int16_t motion = 0;
    uint8_t power = 0;
    uint8_t steering = 0;
    uint8_t combo = 0;
    uint8_t start = 0;
    uint8_t end = 0;
    uint8_t trail_start = 0xEE;  // byte 7
    uint8_t trail_end = 0xEE;    // byte 8
    uint32_t mask = 0;  // bit j: second-game joint j strikes; the flags word
};

// 16-byte records (the three unread bytes filled with 0xEE), then `trailing`
// bytes of a partial record.
Bytes attack_table(const std::vector<AttackRecord>& records, size_t trailing = 0);

// One record of the weapon registry in GAME.EXE.
struct WeaponRow {
    int16_t id = 0;
    // Placed as a text after the table; none writes name address 0.
    std::optional<std::string> model{};
    std::array<int16_t, 3> vector_a{};
    uint16_t joint = 0;
    std::array<int16_t, 3> vector_b{};
    uint16_t kind = 0;
    std::array<int16_t, 3> centre{};
    int16_t radius = 0;
    // In place of the name address written.
    std::optional<uint32_t> name_address{};
    // The 36 bytes as given, in place of the record (hand-made faults).
    std::optional<Bytes> raw{};
};

// The registry as it lies at RAM address `at`: 36-byte records (the unread
// bytes 0xEE), the -1 record unless `terminated` is cleared, then the model
// names as texts.
//
//     game.game.poke(at, weapon_registry({{.id = 3, .model = "katana", .joint = 9}}, at));
Bytes weapon_registry(const std::vector<WeaponRow>& rows, uint32_t at, bool terminated = true);

// An ARC of textures (TIMs from tim()); `count` replaces the count word.
Bytes texture_archive(const std::vector<Bytes>& tims, std::optional<uint16_t> count = {});
// `count` 16-bit TIMs of one word each, placed along row 0 from x = 0.
std::vector<Bytes> small_tims(size_t count);

struct McdCell {
    int16_t low = 0;
    int16_t high = 0;
    std::array<uint16_t, 3> bands{};  // starts of bands 1 to 3
    std::vector<morvek_assets::terrain::Node> surfaces{};
    // In place of the stored surface count and list offset (the surfaces are
    // laid out all the same).
    std::optional<uint16_t> count{};
    std::optional<uint32_t> offset{};
};

struct Mcd {
    std::array<uint8_t, 3> lead{};  // bytes 0 to 2, never read
    uint8_t magic = 0xA0;
    int16_t x = 0;
    int16_t z = 0;
    int16_t columns = 1;
    int16_t rows = 1;
    int16_t cell_size = 64;
    std::vector<McdCell> cells{};
    std::optional<uint16_t> count{};  // in place of cells.size()
};

struct ModuleActor {
    int16_t kind = 0;
    std::string name = "actor";  // written with its zero unless 32 bytes long
    // The words at entry offsets 2, 12, 14, 16 and 18.
    std::array<int16_t, 5> words{};
    std::vector<std::pair<int16_t, int16_t>> motions{};  // (motion, clip), then the -1 marker
    // Raw console pointers in place of the written name and list.
    std::optional<uint32_t> name_pointer{};
    std::optional<uint32_t> motions_pointer{};
};

struct StealthEntry {
    uint16_t frame = 0;
    uint8_t type = 0;
    uint8_t parameter = 0;
};

// A datamng.bin with every registry table at the edition's offsets and the
// lists they point at after them, pointers as console addresses. Each list
// is followed by its end marker unless its `*_end` flag is cleared.
//
//     Bytes module = game_module({.edition = Edition::Europe,
//                                 .actors = {{.kind = 3, .name = "enemy_a", .motions = {{1, 4}}}},
//                                 .casts = {{{{3}, {}, {}}}}});
struct GameModule {
    morvek_assets::morvek2::edition::Edition edition = morvek_assets::morvek2::edition::Edition::Japan;
    std::vector<ModuleActor> actors{};
    bool actors_end = true;
    std::vector<std::pair<int16_t, int16_t>> shared_motions{};
    bool shared_end = true;
    // Per map, three groups; a group of 16 kinds is written without -1.
    std::vector<std::array<std::vector<int16_t>, 3>> casts{};
    std::vector<std::pair<int16_t, int16_t>> timing{};  // (motion, frame)
    bool timing_end = true;
    // Hero-major: list 7 h + s.
    std::array<std::vector<StealthEntry>, 21> stealth{};
    std::array<bool, 21> stealth_end = {true, true, true, true, true, true, true, true, true, true, true,
                                        true, true, true, true, true, true, true, true, true, true};
    std::optional<std::array<uint32_t, 21>> stealth_pointers{};  // raw, in place of the written lists
    // Bytes written last at module offsets (hand-made faults, shared lists).
    std::vector<std::pair<uint32_t, Bytes>> raw{};
    std::optional<size_t> size{};  // cut or padded to this length
};

Bytes game_module(const GameModule& module);
// Where game_module() puts its first list: past every table.
uint32_t game_module_data_start(const GameModule& module);

// The command, loot and combat tables as GAME.EXE and the game module store
// them:
//
//     Bytes table = command_table({{.code = 0x111, .masks = {0x40, 0x20}}});
//     GameModule module{.raw = {loot_records({{.code = 3, .amounts = {1, 0, 0x80}}})}};
//     CombatBlocks blocks = combat_blocks(rules);  // then poke faults into the bytes
struct CommandRecord {
    int16_t code = 0;
    std::vector<uint16_t> masks{};  // up to seven words, the rest 0
    std::optional<Bytes> raw{};     // in place of the record (16 bytes)
};
// 16-byte records, then the -1 record (its other words 0x7F7F) unless
// `terminated` is false.
Bytes command_table(const std::vector<CommandRecord>& records, bool terminated = true);

struct LootRecord {
    uint16_t code = 0;
    std::array<uint8_t, 6> amounts{};
};
// The rows block as a raw entry of GameModule: 8-byte records at 31,516,
// then 0xFFFF unless `terminated` is false.
std::pair<uint32_t, Bytes> loot_records(const std::vector<LootRecord>& records, bool terminated = true);

struct CombatBlocks {
    Bytes chances;  // 40 bytes
    Bytes odds;     // 6 bytes
    Bytes alert;    // 22 bytes
};
// The three blocks holding a Rules value, the unread bytes 0x7F. The
// distances overlap at offset 26, where reach[0] is written over approach[5].
CombatBlocks combat_blocks(const morvek_assets::morvek2::combat::Rules& rules);

// n actors of kinds 0..n-1 (n = 257 gives kind 256), each with
// `registrations` motions (one list they share), laid out so
// that an actor table long enough to run into the map-cast table still
// reads as a valid cast (every group there a single kind or empty).
GameModule crowded_module(morvek_assets::morvek2::edition::Edition edition, size_t actors, size_t registrations);

struct LayoutSlot {
    size_t slot = 0;
    int16_t kind = 0;
    uint16_t route = 0;
    uint16_t program = 0;
    int16_t value_6 = 0;
    std::array<int32_t, 3> position{};
};

struct LayoutWaypoint {
    int32_t x = 0, z = 0, code = 0, wait = 0;
};

struct LayoutRoute {
    uint16_t route = 0;
    std::vector<LayoutWaypoint> waypoints{};  // at most 8
    std::optional<int16_t> count{};  // in place of waypoints.size()
};

struct LayoutFile {
    std::array<int32_t, 3> start{};
    uint32_t facing = 0;
    std::vector<LayoutSlot> slots{};  // every other slot empty (kind -1)
    std::vector<LayoutRoute> routes{};
    std::optional<size_t> size{};  // cut or padded to this length
};

// A 3,616-byte layout file.
Bytes layout_file(const LayoutFile& file);

// Header, cell table, then each cell's surface list in cell order.
Bytes mcd(const Mcd& file);
// Where mcd() lays out the surface list of cell `index` of `file`.
uint32_t mcd_list_offset(const Mcd& file, size_t index);

// A cue table as GAME.EXE holds it: 8-byte records of a u16 cue number, the
// flag byte, the channel byte, then the start and end as BCD seconds and
// minutes, optionally followed by the all-zero end record.
//
//     Bytes cues = cue_table({{.number = 1, .channel = 2, .start = 0, .end = 150}});
struct CueRecord {
    uint16_t number = 0;
    uint8_t flag = 0;
    uint8_t channel = 0;
    uint32_t start = 0;  // whole seconds, below 100 minutes
    uint32_t end = 0;
    // Stored bytes in place of the BCD encoding (time faults, end markers).
    std::optional<std::array<uint8_t, 2>> raw_start{}, raw_end{};
};
Bytes cue_table(const std::vector<CueRecord>& records, bool end_marker = true);

// A VAB whose program p (0 to programs − 1) is one tone at volume tag + p over
// its own sample of `frames` PCM frames, so that the program taken shows;
// with `effect_frames`, program `programs` is one more of that length.
// `full`: every tone at volume 127 over a sample kFullBankGain times as
// loud (peaks about 0.6 dB under full scale), as the kit's banks play: the
// second kit's area is then heard at about the main kit's level.
inline constexpr int32_t kFullBankGain = 15;
Bytes program_bank(uint8_t tag, size_t programs, size_t frames = 28, size_t effect_frames = 0, bool full = false);

// Bytes at console addresses (or module offsets), for ExeBuilder::poke.
using Ranges = std::vector<std::pair<uint32_t, Bytes>>;

// The five effect rule ranges of the Japanese GAME.EXE as a Rules value
// gives them, the unread fourth byte of each triple set to `unread`.
Ranges effect_rules(const morvek_assets::morvek2::effects::Rules& rules, uint8_t unread = 0xEE);

// One 16-byte record of the campaign's sequence table as stored: a code of
// the kind table, links as stored (0 for none) and the four objective words.
struct SequenceRecord {
    uint16_t code = 0;
    uint16_t value = 0;
    uint16_t next = 0;
    uint16_t failure = 0;
    std::array<int16_t, 4> words{};  // center or targets, then radius
};
// The record of a sequence read from the disc (not Scripted).
SequenceRecord sequence_record(const morvek_assets::morvek2::campaign::Sequence& sequence);

struct CampaignTables {
    // Records 0 up; the rest of the 259 are zero (introductions without links).
    std::vector<SequenceRecord> sequences{};
    // Hero-major, 0xFFFF for none.
    std::array<uint16_t, 33> starts = [] {
        std::array<uint16_t, 33> none{};
        none.fill(0xFFFF);
        return none;
    }();
    // (ranks, item) pairs.
    std::array<std::array<uint8_t, 2>, 7> rewards{{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}};
};
// The sequence table, the mission starts and the rewards at their Japanese
// addresses.
Ranges sequence_table(const CampaignTables& tables);

// One 16-byte training lesson of the game module as stored.
struct LessonRecord {
    std::array<int16_t, 3> position{};
    int16_t radius = 0;
    uint8_t cue = 0;  // the cue less 7
    uint8_t repeats = 0;
    uint16_t code = 0xFFFF;
    int16_t parameter = 0;
};
struct LessonTables {
    std::array<LessonRecord, 27> lessons{};
    std::array<uint16_t, 4> starts{};
    std::array<std::array<int16_t, 4>, 4> bounds{};
};
// The lessons at module offset 0x8758 and the courses after them (the four
// unread bytes between starts and bounds 0xEE), as module offsets.
Ranges lesson_records(const LessonTables& tables);

// ---------------------------------------------------------------------------
// Story scripts

// An 8-byte key as stored: x, y, z and the time word.
using StoryKey = morvek_assets::morvek2::story::Key;

// One animation block: `joint_count` and `size` replace the stored joint
// count and block size (the tracks stay as written).
struct StoryAnimation {
    std::array<int32_t, 3> origin{};
    int16_t model = 0;
    uint16_t duration = 10;  // the stored word, top bits included
    int16_t clothing_owner = 0;
    std::vector<StoryKey> root{{0, 0, 0, 0}, {0, 0, 0, 10}};
    std::vector<std::vector<StoryKey>> joints{{{0, 0, 0, 0}, {0, 0, 0, 10}}};
    std::optional<uint16_t> joint_count{};
    std::optional<uint32_t> size{};
};

// One 28-byte command record.
struct StoryCommand {
    int16_t time = 0;
    uint16_t opcode = 0;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    int16_t e = 0;
    uint16_t f = 0;
    int16_t g = 0;
    uint16_t h = 0;
};

// One 8-byte expression record (the two unread bytes 0xEE).
struct StoryExpression {
    int16_t time = 0;
    int16_t model = 0;
    uint8_t eyes = 0;
    uint8_t mouth = 0;
};

// A script from its description: the header, the animation table and blocks
// (entry 0 the camera), the portrait, weapon and expression lists, the
// command stream and the caption text area last, every offset and the entry
// count computed unless given. Each list gets its terminator (-1, a -1
// record, time 30000, a time-30000 record) unless told not to. Picture slots
// 6 and 7 are the caption text offset's two halves.
//
//     Bytes file = story_script({.commands = {{.time = 4, .opcode = 37, .h = 30}}, .text = {'H', 'I', 0, 0}});
struct StoryScript {
    uint32_t duration = 10;
    uint32_t area = 0xFFFFFFFF;
    std::array<uint8_t, 8> cue{};
    std::array<int16_t, 6> pictures{-1, -1, -1, -1, -1, -1};
    std::vector<StoryAnimation> animations{StoryAnimation{}};
    std::vector<int16_t> portraits{};
    bool portraits_end = true;
    std::vector<std::array<int16_t, 2>> weapons{};  // (owner, weapon)
    bool weapons_end = true;
    std::vector<StoryExpression> expressions{};
    bool expressions_end = true;
    std::vector<StoryCommand> commands{};
    bool commands_end = true;
    Bytes text{};

    std::optional<uint32_t> count{};
    std::optional<uint32_t> text_offset{}, portraits_offset{}, weapons_offset{}, expressions_offset{},
        commands_offset{};
    std::optional<std::vector<uint32_t>> table{};
    // Called with the finished file (hand-made faults).
    std::function<void(Bytes&)> patch{};
};
Bytes story_script(const StoryScript& script);
// The stored bytes of one animation block.
Bytes story_animation(const StoryAnimation& animation);

// ---------------------------------------------------------------------------
// Story resources

// The story module event.bin: the stream path at 0x094C, the 24 area
// values, the face origin, both model-name tables (each given name placed as
// a text after the tables, its address the load address plus its offset;
// other entries 0), the 142 scene records (the given ones from record 0, the
// rest (-1, -1)), then raw u32 words at module offsets for faults.
//
//     Bytes module = event_module({.names = {{20, "VENDA"}}, .scenes = {{5, 3}}});
struct EventModule {
    std::string stream_path = "\\MORVEK2\\STORY.XA;1";
    std::array<int16_t, 24> area_values{};
    std::array<uint16_t, 2> face_origin{};
    std::map<int32_t, std::string> names{};
    std::vector<std::array<int16_t, 2>> scenes{};  // (scene, area)
    std::vector<std::pair<uint32_t, uint32_t>> words{};
};
Bytes event_module(const EventModule& module);
// Where event_module() places the text of the first name.
inline constexpr uint32_t kEventNamesAt = 0x7200;

// E{n}.ARC: the count, the kinds, the count again, the starts (relative to
// the second count), then each group as a texture_archive().
struct StoryTextureGroup {
    uint32_t kind = 0;  // 0: into the shared image
    std::vector<Bytes> textures{};
};
struct StoryTextureGroups {
    std::vector<StoryTextureGroup> groups{};
    std::optional<uint32_t> count{}, repeated{};
    std::optional<std::vector<uint32_t>> starts{};
};
Bytes story_texture_groups(const StoryTextureGroups& archive);

// One face patch: a TIM of its pixel block, with a 4-bit palette block
// before it when `palette`.
struct FacePatch {
    uint16_t x = 0, y = 0, width = 1, height = 1;
    uint16_t fill = 0x1234;  // texel i = fill + i
    bool palette = false;
};
Bytes face_tim(const FacePatch& patch);
// An ARC of face_tim()s.
Bytes face_archive(const std::vector<FacePatch>& patches);
// --- The selection screen's tables of MENU.EXE.
//
//     game.menu().poke(selection::kLayoutAddress, menu_sprites(sprites, false));
//     game.poke_menu(menu_rules({.rows = {{{3, 255, ...}}}, .texts = {{{0, 0}, sjis_bytes}}}));

// 10-byte sprite records as stored, then the 0xFF terminator unless
// `terminated` is false.
Bytes menu_sprites(const std::vector<morvek_assets::morvek2::selection::Sprite>& sprites, bool terminated = true);

struct MenuRules {
    // Row h as stored: the slot bytes 0 to 10 and the unread byte 11; by
    // default every slot empty.
    std::array<std::array<uint8_t, 12>, 3> rows = [] {
        std::array<std::array<uint8_t, 12>, 3> empty{};
        for (auto& row : empty) row.fill(0xFF);
        return empty;
    }();
    // By (entry 11 h + s, line): the text's raw bytes, written with a zero
    // after them from `texts_at` on; a line left out has pointer 0.
    std::map<std::pair<size_t, size_t>, Bytes> texts{};
    // By (entry, line): a raw pointer in place of the written one.
    std::map<std::pair<size_t, size_t>, uint32_t> pointers{};
    std::array<uint16_t, 26> first_sequence{};
    std::array<uint16_t, 18> second_sequence{};
    uint32_t texts_at = 0x80131000;
};
// The slot rows, the pointer table (up to its last pointer given), the two
// sequences and the texts at their MENU.EXE addresses.
Ranges menu_rules(const MenuRules& rules);

// --- The equipment screen's tables of the game module, and picture
// archives.
//
//     game.poke_module(equipment_tables({}));  // a loadable grid, texts and sequences
//     game.volume.add(folder, "items.arc", picture_archive(7, {{3, std::nullopt}}));

struct EquipmentCell {
    int16_t x = 0;
    int16_t y = 0;
    std::array<int16_t, 4> neighbours{-1, -1, -1, -1};
    uint16_t item = 1;
    uint16_t picture = 0;
};
// Cell i at (10 i, -5 i), its neighbours i - 1 and i + 1 where they exist,
// item i + 1 and picture i.
std::array<EquipmentCell, 19> equipment_cells();

struct EquipmentTables {
    std::array<EquipmentCell, 19> cells = equipment_cells();
    // The texts' raw bytes, written with a zero after them from module
    // offset `texts_at` on; by default "item 0" to "item 21".
    std::array<Bytes, 22> texts = [] {
        std::array<Bytes, 22> out;
        for (size_t i = 0; i < out.size(); ++i) {
            const std::string text = "item " + std::to_string(i);
            out[i] = Bytes(text.begin(), text.end());
        }
        return out;
    }();
    // By index: a raw pointer in place of the written one.
    std::map<size_t, uint32_t> pointers{};
    std::array<uint16_t, 17> first_sequence{};
    std::array<uint16_t, 7> second_sequence{};
    uint32_t texts_at = 0x8940;
};
// The cell records, the pointer table (console addresses of the Japanese
// module), the two sequences and the texts, at module offsets.
Ranges equipment_tables(const EquipmentTables& tables);

// An ARC of `count` 16-bit pictures of 4 x 2 pixels, entry i filled from
// 0x100 i; `entries` replaces entry i with given bytes, or with four bytes
// that are no picture.
Bytes picture_archive(size_t count, const std::map<size_t, std::optional<Bytes>>& entries = {});

}  // namespace morvek_test
