/*
 * Reads motion files, which open with a zero-terminated table of offsets, each leading to a clip
 * header with one root track and one track per joint. Clips are gathered either from one hero's
 * map bundle or by ID across all bundles. A clip can then be converted to the main game's 15-bone
 * order or shortened to five sixths of its length.
 */
#include "assets/morvek2/motions.h"

#include <string>

#include "assets/ascii.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/cab.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2 {

// Negates the blend into a signed byte: 8 becomes -8 and 128 becomes -128. The accepted range,
// -127 to 128, is exactly what still fits after the change of sign.
Result<int8_t> sweep(ByteSpan mot, uint64_t offset) {
    const int16_t blend = MORVEK_TRY(i16_le(mot, offset + 6));
    if (blend < -127 || blend > 128) return fail("Morvek 2 motion blend exceeds Dravel range");
    return int8_t(uint8_t(-int32_t(blend) & 0xFF));
}

namespace motions {

namespace {

// Times must start at 0 and never step back; equal neighbours are allowed.
bool track_fits(const std::vector<Key>& keys) {
    if (keys.empty() || keys.front().time != 0) return false;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time) return false;
    return true;
}

// Key 0 stays; later keys scale to five sixths and stay only when later than
// the last one kept; the first scaled time at or past the new end ends it.
std::vector<Key> rescaled(std::vector<Key> keys, int32_t frames) {
    if (keys.size() < 2) return keys;
    size_t kept = 1;
    for (size_t i = 1; i < keys.size(); ++i) {
        // With 12 frames cut to 10, keys at 0, 5, 6, 7 and 12 scale to 0, 4, 5, 5 and 10; the
        // second 5 is dropped. Writing in place works because the kept count never passes the key
        // being read.
        const int32_t t = int32_t(keys[i].time) * 5 / 6;
        if (t > keys[kept - 1].time) {
            keys[kept] = {keys[i].value, int16_t(t)};
            ++kept;
        }
        if (t >= frames) break;
    }
    keys.resize(kept);
    return keys;
}

// The pointer is the place in the header that holds the track's offset, not the track itself.
Result<std::vector<Key>> track_at(ByteSpan mot, uint64_t pointer, int16_t frames) {
    const uint32_t at = MORVEK_TRY(u32_le(mot, pointer));
    return motion::track(mot, at, frames);
}

// The hero indexes the initials unchecked, so callers must keep it below kHeroes. Map 3 is written
// as 03.
std::string bundle_file(uint32_t hero, uint32_t map, std::string_view extension) {
    const char initial = ascii::lower(kHeroInitials[hero]);
    return morvek_assets::format("{}_{:02}{}", initial, map, extension);
}

}  // namespace

Status Clip::validate() const {
    if (frames < 0 || frames > int16_t(kMaxFrames) || joints.empty() || joints.size() > kMaxJoints)
        return fail("Invalid Morvek 2 motion");
    if (!track_fits(root)) return fail("Invalid Morvek 2 motion");
    for (const auto& joint : joints)
        if (!track_fits(joint)) return fail("Invalid Morvek 2 motion");
    return {};
}

morvek_assets::motion::Clip Clip::dravel_pose() const {
    morvek_assets::motion::Clip out;
    out.id = id;
    out.duration = frames;
    out.root = root;
    out.bones.reserve(kCharacterRoots.size());
    // Bones follow the order of kCharacterRoots, so bone 5 takes joint 9.
    for (const uint16_t joint : kCharacterRoots) {
        if (joint < joints.size())
            out.bones.push_back(joints[joint]);
        else
            out.bones.push_back({Key{{0, 0, 0}, 0}, Key{{0, 0, 0}, frames}});
    }
    return out;
}

// Consumes the clip: the tracks are moved out and rewritten. 30 frames become 25, and the tracks
// are cut against that new length.
Clip Clip::at_gameplay_rate(bool keep_rate) && {
    if (keep_rate || frames == 0) return std::move(*this);
    const int32_t rescaled_frames = int32_t(frames) * 5 / 6;
    frames = int16_t(rescaled_frames);
    root = rescaled(std::move(root), rescaled_frames);
    for (auto& joint : joints) joint = rescaled(std::move(joint), rescaled_frames);
    return std::move(*this);
}

std::string bundle_name(uint32_t hero, uint32_t map) { return bundle_file(hero, map, ".cab"); }
std::string member_name(uint32_t hero, uint32_t map) { return bundle_file(hero, map, ".mot"); }

Result<std::vector<uint32_t>> offsets(ByteSpan mot, const TableLimit& limit) {
    std::vector<uint32_t> out;
    for (uint64_t position = 0;;) {
        const uint32_t offset = MORVEK_TRY(u32_le(mot, position));
        if (offset == 0) return out;
        // Proves that a whole header lies at the offset before the entry is accepted.
        MORVEK_TRY(slice(mot, offset, kHeaderSize));
        out.push_back(offset);
        position += 4;
        // Checked after each entry, so the zero that ends the table must itself lie within the
        // limit.
        if (position >= limit.bytes) return fail(std::string(limit.unterminated));
    }
}

Result<Clip> clip(ByteSpan mot, uint64_t offset) {
    const uint16_t frames = MORVEK_TRY(u16_le(mot, offset + 2));
    const uint16_t joint_count = MORVEK_TRY(u16_le(mot, offset + 4));
    // Both counts are read unsigned and bounded before the frame count is narrowed to int16_t and
    // the joint pointers, 4 bytes each from byte 16, are walked.
    if (frames > kMaxFrames || joint_count == 0 || joint_count > kMaxJoints) return fail("Invalid Morvek 2 motion");
    Clip out;
    out.id = MORVEK_TRY(i16_le(mot, offset));
    out.frames = int16_t(frames);
    out.blend = MORVEK_TRY(i16_le(mot, offset + 6));
    out.value_8 = MORVEK_TRY(i16_le(mot, offset + 8));
    out.value_10 = MORVEK_TRY(i16_le(mot, offset + 10));
    out.root = MORVEK_TRY(track_at(mot, offset + 12, out.frames));
    out.joints.reserve(joint_count);
    for (uint64_t j = 0; j < joint_count; ++j)
        out.joints.push_back(MORVEK_TRY(track_at(mot, offset + 16 + 4 * j, out.frames)));
    return out;
}

Result<Clips> parse(ByteSpan mot) {
    Clips out;
    const std::vector<uint32_t> table = MORVEK_TRY(offsets(mot));
    for (const uint32_t offset : table) {
        Clip read = MORVEK_TRY(clip(mot, offset));
        const int16_t id = read.id;
        // A repeated ID fails here, whereas collect_from keeps the first clip it meets.
        if (!out.try_emplace(id, std::move(read)).second) return fail("Duplicate Morvek 2 motion ID");
    }
    return out;
}

// The wanted set serves as a checklist: found IDs are struck off, and the search ends once it is
// empty. IDs found nowhere are simply absent from the result, so callers must compare if they need
// them all.
Result<Clips> collect_from(const volume::Volume& volume, std::set<int16_t> wanted) {
    Clips out;
    for (uint32_t hero = 0; hero < kHeroes; ++hero) {
        for (uint32_t map = 0; map < kMaps; ++map) {
            if (wanted.empty()) return out;
            const auto bundle = MORVEK_TRY(volume.optional(kBundleFolder, bundle_name(hero, map)));
            if (!bundle) continue;
            const ByteSpan mot = MORVEK_TRY(cab_member(*bundle, kMemberFolder, member_name(hero, map)));
            const std::vector<uint32_t> table = MORVEK_TRY(offsets(mot));
            for (const uint32_t offset : table) {
                const int16_t id = MORVEK_TRY(i16_le(mot, offset));
                // Erasing returns 0 both for an ID nobody asked for and for one already taken, so
                // the earliest hero and map supply the clip.
                if (wanted.erase(id) == 0) continue;
                out.emplace(id, MORVEK_TRY(clip(mot, offset)));
            }
        }
    }
    return out;
}

Result<Clips> collect(const DiscInput& input, std::set<int16_t> wanted) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    return collect_from(volume, std::move(wanted));
}

Result<Clips> for_map(const DiscInput& input, uint32_t hero, uint32_t map) {
    // Both numbers are checked before the bundle name is built, as the hero indexes the initials.
    if (hero >= kHeroes) return fail("Invalid Morvek 2 hero");
    if (map >= kMaps) return fail("Invalid Morvek 2 map");
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes bundle = MORVEK_TRY(volume.read(kBundleFolder, bundle_name(hero, map)));
    return parse(MORVEK_TRY(cab_member(bundle, kMemberFolder, member_name(hero, map))));
}

Result<Bytes> spline_basis(const morvek_assets::executable::Executable& exe, edition::Edition edition) {
    const ByteSpan basis = MORVEK_TRY(exe.bytes(edition::addresses(edition).spline_basis, kSplineBasisSize));
    // Returns a copy the caller owns, so the bytes do not depend on the executable, which is a
    // local in the overload below.
    return Bytes(basis.begin(), basis.end());
}

Result<Bytes> spline_basis(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(verified.bytes));
    return spline_basis(exe, verified.edition);
}

}  // namespace motions
}  // namespace morvek_assets::morvek2
