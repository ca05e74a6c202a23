// Retail RAM recordings ("MVRUN002") made in code, and the retail RAM of a
// kit mission's start painted at the locations the initial-state capture
// reads:
//
//     RetailRam ram = RetailRam::of(game);                // the game's actors, objects, hero
//     ram.seed = 7;
//     RetailRecording rec;
//     rec.snapshot({.stage = 3, .seed = 7}, ram.paint()); // clock and seed words planted
//     rec.record({.clock = 1}, RetailRecording::patches({{0x976B0, {1, 0, 0, 0}}}));
//     rec.write(dir / "run.ram.gz");                      // one gzip member, by zlib
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/morvek2/disc_input.h"
#include "pc/retail/tape.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::morvek2::world {
struct World;
}

namespace morvek_test {

struct RetailHeader {
    std::optional<uint32_t> size;  // none: 56 + the payload's length
    uint32_t site = 0;
    uint32_t field = 0;
    uint32_t cadence = 0;
    uint64_t observed = 0;  // the tool's observation clock
    uint32_t clock = 0;
    uint32_t stage = 0;
    uint32_t input = 0;
    uint32_t seed = 0;
    uint32_t epoch = 0;
    uint32_t caller = 0;
};

struct RetailPatch {
    uint32_t offset = 0;
    morvek_assets::Bytes bytes;
};

class RetailRecording {
public:
    RetailRecording();  // the magic

    // One record: the header and the payload as given (none: a header alone).
    RetailRecording& record(const RetailHeader& header, const morvek_assets::Bytes& payload = {});
    // The whole RAM as the first patched record, with the header's clock and
    // seed written at the main game's (or the given) addresses first.
    RetailRecording& snapshot(const RetailHeader& header, morvek_assets::Bytes ram, uint32_t clock_address = 0x976B0,
                              uint32_t seed_address = 0xC79E0);
    // Raw bytes appended (a stream cut short, say).
    RetailRecording& append(morvek_assets::ByteSpan bytes);

    // A payload: the count, then each patch's offset, length and bytes.
    static morvek_assets::Bytes patches(const std::vector<RetailPatch>& patches);

    // The decompressed stream, and one gzip member of it.
    const morvek_assets::Bytes& raw() const { return raw_; }
    morvek_assets::Bytes gzip() const;
    // Writes gzip() to the file; false when that failed.
    bool write(const std::filesystem::path& path) const;

private:
    morvek_assets::Bytes raw_;
};

// The retail RAM of a mission start. `of` takes the actors' terrain cursors
// in roster order and the ambient-sound timers from a game.
struct RetailRam {
    static constexpr uint32_t kTerrainBase = 0x80100000;
    static constexpr uint32_t kActors = 0x80120000;  // actor i at kActors + 0x100 i
    static constexpr uint32_t kPlayer = 0x80140000;

    uint32_t seed = 0;
    int16_t character = 0;
    uint64_t layout = 1;
    uint8_t language = 0;
    uint8_t difficulty = 1;
    uint16_t armor_worn = 0;  // the 16-bit value at 0x979A2
    uint32_t armor_body = 0;  // the word at 0x88AB4
    std::array<uint8_t, 26> inventory{};
    std::vector<std::pair<uint64_t, uint64_t>> cursors;  // node and row
    std::vector<std::pair<size_t, int32_t>> timers;      // object index and timer
    std::optional<int16_t> count;                        // the actor count, when not the cursors'

    static RetailRam of(const morvek_core::game::Game& game);
    morvek_assets::Bytes paint() const;
};

// The little-endian writers the painters use, for tests that plant more.
void put_retail_word(morvek_assets::Bytes& ram, uint32_t address, uint32_t value);
void put_retail_half(morvek_assets::Bytes& ram, uint32_t address, uint16_t value);

// The game's whole compared state painted into a 2 MiB image as the retail
// game keeps it (the "retail mirror"), over what `ram` held: the game and
// statistics words, camera, collision slots, every actor of the roster
// order (record i at RetailRam::kActors + 0x100 i, its coordinates at
// kCoordinates + 0x2000 i) and every item slot. The state comparison finds
// no difference in it.
struct RetailMirror {
    static constexpr uint32_t kCoordinates = 0x80150000;
    static constexpr uint32_t kItemModels = 0x801F0000;  // item i's coordinate at + 0x40 i
    static constexpr uint32_t kSecondTerrainBase = 0x80110000;

    // The actor record of roster position i, and where its fields live.
    static uint32_t actor(size_t i) { return RetailRam::kActors + 0x100 * uint32_t(i); }
    static uint32_t position(size_t i) { return actor(i) + 0xD0; }
    static uint32_t rotation(size_t i) { return actor(i) + 0xE0; }
    static uint32_t motion(size_t i) { return actor(i) + 0xE8; }
    static uint32_t root(size_t i) { return kCoordinates + 0x2000 * uint32_t(i); }
    static uint32_t part(size_t i, size_t k) { return root(i) + 0x100 + 0x70 * uint32_t(k); }
    static uint32_t item(size_t i) { return 0x800BFBB0 + 0x58 * uint32_t(i); }
    static uint32_t slot(size_t i) { return 0x800BC10C + 0x78 * uint32_t(i); }

    static void paint(const morvek_core::game::Game& game, morvek_assets::Bytes& ram);
};

// Changed byte ranges of `after` against `before` as patches (runs closer
// than 64 bytes joined).
std::vector<RetailPatch> changed_ranges(const morvek_assets::Bytes& before, const morvek_assets::Bytes& after);

// A recording the native check must match: the kit mission's boundary
// (RetailRam::of the start game with its hero, layout, language and
// difficulty, and the mirror) and then, for each update the game runs with
// the pad of `pad`, an update begin after the first half and an update end
// after the second, each carrying the mirror's changes. The game runs as
// the check runs it: rebuilt from the boundary's RAM.
struct MirrorRun {
    RetailRecording recording;
    std::vector<uint16_t> pads;         // of the updates run
    uint32_t last_field = 0;            // the last observation's field
    morvek_assets::Bytes ram;           // the image after the last observation
};
struct MirrorOptions {
    uint32_t stage = 3;
    uint32_t epoch = 50;        // at the boundary
    size_t updates = 10;
    uint16_t (*pad)(size_t) = nullptr;  // none: no buttons
    uint8_t cadence = 0;        // of every update
    uint32_t epoch_step = 1;    // the epoch's advance at each update end
    bool last_end = true;       // false: the last update's end is not recorded
    // Edits a begin observation's image after the mirror painted it.
    std::function<void(size_t update, morvek_assets::Bytes& ram)> poke_begin;
};
MirrorRun mirror_run(const morvek_assets::game::GameAssets& assets, const RetailRam& start,
                     const MirrorOptions& options);

// ---- The second game's retail mirror ----------------------------------------
//
//     Morvek2MirrorOptions o;                      // kit sequence 28, 10 updates
//     o.pad = scripted_pad;
//     const Morvek2MirrorRun run = morvek2_mirror_run(Morvek2Kit::shared().input(), o);
//     run.recording.write(dir / "m2.ram.gz");      // what check-retail must match

// A second-game World painted into a 2 MiB image where the retail game keeps
// it: the world words, the actor table (record k at kActors + 0x200 k, its
// position, rotation and clip words and its rig's records beside it), the
// camera and the live collision slots. The state comparison finds no
// difference in it.
struct Morvek2Mirror {
    static constexpr uint32_t kActors = 0x80120000;
    static constexpr uint32_t kPositions = 0x80160000;  // + 0x10 k
    static constexpr uint32_t kRotations = 0x80161000;  // + 0x8 k
    static constexpr uint32_t kClips = 0x80162000;      // + 0x4 k
    static constexpr uint32_t kRigs = 0x80170000;       // + 0x800 k

    static uint32_t actor(size_t k) { return kActors + 0x200 * uint32_t(k); }
    static uint32_t rig(size_t k) { return kRigs + 0x800 * uint32_t(k); }
    static uint32_t bone(size_t k, size_t b) { return rig(k) + 0x60 + 0x58 * uint32_t(b); }
    static uint32_t slot(size_t s) { return 0x800C303C + 0x30 * uint32_t(s); }

    static void paint(const morvek_core::morvek2::world::World& world, morvek_assets::Bytes& ram);
};

enum class Morvek2Phase : uint8_t { Boundary, Begin, End };

struct Morvek2MirrorOptions {
    size_t sequence = 28;
    size_t hero = 0;
    bool actors_boundary = true;   // false: no actor initialization boundary before the sequence's
    uint32_t actors_seed = 0x5EED;
    uint32_t boundary_clock = 0;   // the sequence boundary's game clock
    uint8_t difficulty = 2;
    std::array<uint8_t, 20> loadout{3, 2, 0, 1};
    uint8_t budget = 6;
    size_t updates = 10;
    uint16_t (*pad)(size_t) = nullptr;  // none: no buttons
    // The display decisions recorded for update u, in order; none: one
    // decision 0. The native World advances by the first one's advance.
    std::function<std::vector<uint32_t>(size_t u)> decisions;
    bool last_end = true;                  // false: the last update's end is not recorded
    std::optional<size_t> repeated_begin;  // the update whose begin is recorded twice
    bool trailing_boundary = false;        // a sequence boundary after the last update
    // Edits an observation's image after the mirror painted it.
    std::function<void(Morvek2Phase phase, size_t update, morvek_assets::Bytes& ram)> poke;
};

struct Morvek2MirrorRun {
    RetailRecording recording;
    std::shared_ptr<const morvek_core::morvek2::world::World> world;  // after the last observation
    morvek_assets::Bytes ram;                                          // the image after it
    uint32_t boundary_field = 0;
    uint32_t boundary_seed = 0;
};

// The recording the second game's check must match: an actor
// initialization boundary, the sequence boundary with the World built as
// the check builds it, then for each update its begin (painted after the
// first half), its decisions and its end (painted after the second half).
Morvek2MirrorRun morvek2_mirror_run(const morvek_assets::morvek2::DiscInput& input,
                                    const Morvek2MirrorOptions& options);

// Retail replay tapes of the mission kit: the kit's game run once with a
// scripted pad and its clock and seed taken at every update, so that a
// replay matches by construction. Hero 0 on layout 1 in English, seed
// kRetailKitSeed, the actors' terrain cursors of the game built directly.
inline constexpr uint32_t kRetailKitSeed = 0x00C0FFEE;
morvek_pc::retail::tape::Initial retail_kit_initial(const morvek_assets::game::GameAssets& assets, size_t stage);
// A mission of at most `updates` updates two fields apart from `entry` + 2,
// walking forward for the first half (all of it with `until_complete`) and
// then standing; with `until_complete` it ends before the update after
// which one more on an empty pad completes it.
morvek_pc::retail::tape::Mission retail_kit_mission(const morvek_assets::game::GameAssets& assets, uint32_t entry,
                                                    size_t updates, size_t stage, bool until_complete = false);
// One unfinished mission of stage `stage` from field 10; the tape lasts
// `tail` fields past its last update.
morvek_pc::retail::tape::Tape retail_kit_tape(const morvek_assets::game::GameAssets& assets, size_t updates,
                                              size_t stage, uint32_t tail = 4);

}  // namespace morvek_test
