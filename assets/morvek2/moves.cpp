/*
 * Builds a set of attacks from the second game's volume and holds the limits the finished set must
 * meet. The import finds the clip offsets once, then uses them with the raw attack records to read
 * each move in turn, and takes the rest yaw from the idle clip last. Reading checks what
 * conversion depends on, while the value limits wait for validate, which works from the document
 * alone and so suits one that did not come from the disc. The first failure ends an import without
 * a partial result.
 */
#include "assets/morvek2/moves.h"

#include <algorithm>
#include <bit>
#include <string>

#include "assets/format.h"
#include "assets/morvek2/cab.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2 {
namespace {

bool striking(size_t part) {
    return std::find(kStrikingParts.begin(), kStrikingParts.end(), part) != kStrikingParts.end();
}

bool within(int16_t value, int16_t low, int16_t high) { return value >= low && value <= high; }

// Both copies of the motion number must match. The hit window lies inside the clip: with 20
// frames, start 1 and end 20 is the widest that passes, while start 0, end 21 or start equal to
// end is refused. Combo and steering may be 0.
bool attack_fits(const Move& move, int16_t motion) {
    const motion::Clip& clip = move.clip;
    const weapon::Attack& hit = move.attack;
    const int16_t frames = clip.duration;
    if (clip.id != motion || hit.clip != motion) return false;
    if (!within(frames, 1, kMaxMoveFrames) || clip.bones.size() != kMoveBones) return false;
    if (!striking(move.part)) return false;
    if (move.secondary_part && (!striking(*move.secondary_part) || *move.secondary_part == move.part)) return false;
    if (!within(hit.power, 1, 100)) return false;
    if (hit.end > frames || hit.start < 1 || hit.start >= hit.end) return false;
    if (!within(hit.combo, 0, frames) || !within(hit.steering, 0, frames)) return false;
    return hit.trail_start == 0 && hit.trail_end == 0;
}

// The empty test comes first because front and back need a key. For a 30-frame clip, times 0, 12,
// 30 pass; 0, 12, 29 stop short of the end, and 0, 12, 12, 30 repeat a time. With at least one
// frame, a lone key at 0 cannot pass.
bool track_fits(const std::vector<motion::Key>& keys, int16_t frames) {
    if (keys.empty() || keys.size() > kMaxMoveTrackKeys) return false;
    if (keys.front().time != 0) return false;
    if (!within(keys.back().time, frames, kMaxMoveKeyTime)) return false;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time <= keys[i - 1].time) return false;
    return true;
}

bool tracks_fit(const motion::Clip& clip) {
    if (!track_fits(clip.root, clip.duration)) return false;
    return std::all_of(clip.bones.begin(), clip.bones.end(),
                       [&](const auto& bone) { return track_fits(bone, clip.duration); });
}

constexpr std::string_view kBundleName = "B_00.cab";
constexpr std::string_view kMemberName = "b_00.mot";
constexpr std::string_view kWeaponFolder = "o:\\cdimage\\game\\weapon";
constexpr std::string_view kAttackTableName = "atktbl.dat";
constexpr motions::TableLimit kImportTable{kBrennomarTableBytes, "Unterminated Morvek 2 motion table"};
constexpr int16_t kMaxImportedFrames = kMaxMoveFrames;

// The unsigned cast prints a negative number as its bit pattern, so −1 reads 0xffff.
std::string hex(int16_t motion) { return morvek_assets::format("0x{:x}", uint16_t(motion)); }

// An absent motion is a success holding no offset, which lets each caller name what is missing; a
// failed read is an error. If an id repeats, the first in table order wins.
Result<std::optional<uint32_t>> find_clip(ByteSpan mot, const std::vector<uint32_t>& table, int16_t motion) {
    for (const uint32_t offset : table)
        if (MORVEK_TRY(i16_le(mot, offset)) == motion) return std::optional<uint32_t>(offset);
    return std::optional<uint32_t>();
}

// Follows one indirection: the word at the pointer slot is itself an offset from the start of the
// MOT, where the keys begin.
Result<std::vector<motion::Key>> track_at(ByteSpan mot, uint64_t pointer, int16_t frames) {
    const uint32_t at = MORVEK_TRY(u32_le(mot, pointer));
    return motion::track(mot, at, frames);
}

Result<Move> read_move(ByteSpan mot, const std::vector<uint32_t>& table, ByteSpan attacks, int16_t number) {
    const std::optional<uint32_t> found = MORVEK_TRY(find_clip(mot, table, number));
    if (!found) return fail("Missing Brennomar clip " + hex(number));
    const uint64_t at = *found;
    const int16_t frames = MORVEK_TRY(i16_le(mot, at + 2));
    const int16_t joints = MORVEK_TRY(i16_le(mot, at + 4));
    if (!within(frames, 1, kMaxImportedFrames) || (joints != 15 && joints != 16))
        return fail("Unexpected Brennomar skeleton or duration");

    Move move;
    motion::Clip& clip = move.clip;
    clip.id = number;
    clip.duration = frames;
    // The signed sweep is kept as its byte: a blend of 8 gives −8, stored as 0xF8.
    clip.sweep = uint8_t(MORVEK_TRY(sweep(mot, at)));
    clip.forward_speed = MORVEK_TRY(i16_le(mot, at + 8));
    clip.side_speed = MORVEK_TRY(i16_le(mot, at + 10));
    clip.root = MORVEK_TRY(track_at(mot, at + 12, frames));
    clip.bones.reserve(kCharacterRoots.size());
    // Joint pointers are four bytes each from offset 16, so joint 3 is at 28. Bones are pushed in
    // kCharacterRoots order, which makes a bone's index the body part number used below.
    for (const uint16_t joint : kCharacterRoots)
        clip.bones.push_back(MORVEK_TRY(track_at(mot, at + 16 + 4 * uint64_t(joint), frames)));

    const uint8_t* record = nullptr;
    // The loads take raw pointers, so the loop condition alone keeps them in bounds; a tail
    // shorter than a record is not read. The first matching record is used.
    for (uint64_t r = 0; r + kAttackRecordSize <= attacks.size(); r += kAttackRecordSize) {
        if (load_i16_le(attacks.data() + r) == number) {
            record = attacks.data() + r;
            break;
        }
    }
    if (!record) return fail("Missing Brennomar hit timing " + hex(number));

    const uint32_t mask = load_u32_le(record + 12);
    std::vector<size_t> parts;
    for (size_t i = 0; i < kCharacterRoots.size(); ++i)
        if (mask >> kCharacterRoots[i] & 1) parts.push_back(i);
    // The mask has a bit per source joint. Comparing with the bit count refuses a joint that has
    // no body part: three bits of which two map give two parts against a count of three.
    if (parts.empty() || parts.size() > 2 || parts.size() != size_t(std::popcount(mask)))
        return fail("Unsupported Brennomar striking limbs");
    move.part = parts[0];
    if (parts.size() == 2) move.secondary_part = parts[1];

    move.attack = {.clip = number,
                   .power = record[2],
                   .start = record[5],
                   .end = record[6],
                   .combo = record[4],
                   .steering = record[3],
                   .trail_start = 0,
                   .trail_end = 0};
    return move;
}

}  // namespace

Result<Moves> import(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes bundle = MORVEK_TRY(volume.read(motions::kBundleFolder, kBundleName));
    const ByteSpan mot = MORVEK_TRY(cab_member(bundle, motions::kMemberFolder, kMemberName));
    const Bytes attacks = MORVEK_TRY(volume.read(kWeaponFolder, kAttackTableName));
    const std::vector<uint32_t> table = MORVEK_TRY(motions::offsets(mot, kImportTable));

    Moves moves;
    moves.format = std::string(kBrennomarFormat);
    moves.attacks.reserve(kBrennomarMoves);
    for (const int16_t number : kBrennomarMotions)
        moves.attacks.push_back(MORVEK_TRY(read_move(mot, table, attacks, number)));

    // The idle clip is not converted. Its joint-0 pointer at offset 16 leads to the first key, and
    // the yaw is the 16-bit value two bytes into it.
    const std::optional<uint32_t> idle = MORVEK_TRY(find_clip(mot, table, kBrennomarIdle));
    if (!idle) return fail("Missing Brennomar idle motion");
    const uint32_t first_joint = MORVEK_TRY(u32_le(mot, uint64_t(*idle) + 16));
    moves.rest_yaw = MORVEK_TRY(i16_le(mot, uint64_t(first_joint) + 2));

    MORVEK_TRY(moves.validate());
    return moves;
}

// The count is checked before the loop indexes the attacks, and each must sit at its motion's
// place in kBrennomarMotions. attack_fits runs first because tracks_fit relies on its duration and
// bone count. The rest yaw is not checked, so its absence passes.
Status Moves::validate() const {
    if (format != kBrennomarFormat || attacks.size() != kBrennomarMoves) return fail("Not a supported Brennomar moveset");
    for (size_t k = 0; k < kBrennomarMoves; ++k) {
        const int16_t motion = kBrennomarMotions[k];
        const uint16_t number = uint16_t(motion);
        if (!attack_fits(attacks[k], motion)) return fail(morvek_assets::format("Invalid Brennomar attack 0x{:x}", number));
        if (!tracks_fit(attacks[k].clip))
            return fail(morvek_assets::format("Invalid Brennomar motion track 0x{:x}", number));
    }
    return {};
}

}  // namespace morvek_assets::morvek2
