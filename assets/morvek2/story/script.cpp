/*
 * Parses a story scene's script file into a camera, actors and the lists that go with them. The
 * header holds file offsets; the animations they lead to are blocks whose own offsets count from
 * the block. Lists are read up to their end markers, with every read checked, so a missing marker
 * ends in a failure and not in an endless loop. The key order enforced during parsing is what the
 * later search by frame depends on.
 */
#include "assets/morvek2/story/script.h"

#include <algorithm>
#include <utility>

namespace morvek_assets::morvek2::story {

namespace {

// Script header fields.
constexpr uint64_t kCountAt = 0x00;
constexpr uint64_t kDurationAt = 0x08;
constexpr uint64_t kAreaAt = 0x0C;
constexpr uint64_t kCueAt = 0x10;
constexpr uint64_t kPicturesAt = 0x30;
constexpr uint64_t kPortraitsAt = 0x40;
constexpr uint64_t kWeaponsAt = 0x48;
constexpr uint64_t kExpressionsAt = 0x4C;
// One 32-bit file offset per entry: the camera at 0x54, the first actor at 0x58.
constexpr uint64_t kAnimationTableAt = 0x54;

// Animation block fields, relative to the block.
constexpr uint64_t kOriginAt = 4;
constexpr uint64_t kModelAt = 16;
constexpr uint64_t kBlockDurationAt = 18;
constexpr uint64_t kJointCountAt = 20;
constexpr uint64_t kClothingOwnerAt = 22;
// One 32-bit offset per track, counted from the block: the root first, then the joints.
constexpr uint64_t kTrackTableAt = 28;

// The u32 at `at`, an offset into the file, widened so that offset + n
// cannot wrap.
Result<uint64_t> offset_at(ByteSpan bytes, uint64_t at) { return uint64_t(MORVEK_TRY(u32_le(bytes, at))); }

Result<std::vector<int16_t>> portraits(ByteSpan file) {
    std::vector<int16_t> list;
    for (uint64_t at = MORVEK_TRY(offset_at(file, kPortraitsAt));; at += 2) {
        const int16_t model = MORVEK_TRY(i16_le(file, at));
        // Tested before the limit, so a list of exactly kMaxPortraits followed by its marker is
        // accepted.
        if (model < 0) return list;
        if (model > kMaxPortraitModel || list.size() == kMaxPortraits) return fail("Invalid Morvek 2 story portrait");
        list.push_back(model);
    }
}

// Slots 6 and 7 are the two halves of the caption text offset; the game
// reads them as picture numbers all the same.
Result<std::vector<int16_t>> pictures(ByteSpan file) {
    std::vector<int16_t> list;
    for (uint64_t slot = 0; slot < kPictureSlots; ++slot) {
        const int16_t picture = MORVEK_TRY(i16_le(file, kPicturesAt + 2 * slot));
        // A negative slot ends the list early; a full set of slots needs no marker.
        if (picture < 0) break;
        list.push_back(picture);
    }
    return list;
}

Result<std::vector<Weapon>> weapons(ByteSpan file, uint32_t entries) {
    std::vector<Weapon> list;
    for (uint64_t at = MORVEK_TRY(offset_at(file, kWeaponsAt));; at += kWeaponRecordSize) {
        const int16_t owner = MORVEK_TRY(i16_le(file, at));
        const int16_t weapon = MORVEK_TRY(i16_le(file, at + 2));
        // Either value being negative ends the list, so this comes before the owner's range check.
        if (owner < 0 || weapon < 0) return list;
        // The owner counts table entries, the camera being 0.
        if (owner < 1 || uint32_t(owner) >= entries) return fail("Invalid Morvek 2 story weapon owner");
        // Turned into an index into `actors`: with three entries, owners 1 and 2 become 0 and 1,
        // and owner 3 has failed above.
        list.push_back({.owner = size_t(owner - 1), .weapon = weapon});
    }
}

bool face_code(uint8_t code) { return code <= kMaxFaceCode || code == kKeepFace; }

Result<std::vector<Expression>> expressions(ByteSpan file) {
    std::vector<Expression> list;
    for (uint64_t at = MORVEK_TRY(offset_at(file, kExpressionsAt));; at += kExpressionRecordSize) {
        const int16_t time = MORVEK_TRY(i16_le(file, at));
        // Checked before the other fields are read, so the end record needs no more than its time.
        if (time == kExpressionEnd) return list;
        const int16_t model = MORVEK_TRY(i16_le(file, at + 2));
        const ByteSpan codes = MORVEK_TRY(slice(file, at + 4, 2));
        // Equal times are allowed, so several models can change their faces at one moment.
        const bool ordered = time >= 0 && (list.empty() || time >= list.back().time);
        if (!ordered || !face_code(codes[0]) || !face_code(codes[1])) {
            return fail("Invalid Morvek 2 facial animation");
        }
        list.push_back({.time = time, .model = model, .eyes = codes[0], .mouth = codes[1]});
    }
}

}  // namespace

// Reads keys until one reaches the duration; no count is stored. The first must be at time 0 and
// times must not fall. With a duration of 60, keys at 0, 20 and 60 end the track at the third.
Result<std::vector<Key>> track(ByteSpan block, uint64_t offset, uint16_t duration) {
    std::vector<Key> keys;
    for (uint64_t at = offset;; at += kKeySize) {
        const std::array<int16_t, 3> value = MORVEK_TRY(short3(block, at));
        const Key key{.x = value[0], .y = value[1], .z = value[2], .word = MORVEK_TRY(u16_le(block, at + 6))};
        if (keys.empty() ? key.time() != 0 : key.time() < keys.back().time()) {
            return fail("Invalid Morvek 2 story key times");
        }
        keys.push_back(key);
        // At least two keys are kept: with a duration of 0 the first key already reaches it, yet a
        // second is still read.
        if (key.time() >= duration && keys.size() >= 2) return keys;
    }
}

// Finds the first key at or after `frame` by binary search, which needs the order that track
// enforces. For times 0, 20 and 60, frame 20 gives 1, frame 21 gives 2, and frame 61 gives 3, the
// size, which is no valid index.
size_t find_key(std::span<const Key> keys, uint32_t frame) {
    const auto first = std::partition_point(keys.begin(), keys.end(), [frame](const Key& key) {
        return key.time() < frame;
    });
    return size_t(first - keys.begin());
}

Result<Animation> Animation::parse(ByteSpan file, uint64_t offset) {
    const uint32_t size = MORVEK_TRY(u32_le(file, offset));
    // The size includes its own word. Reading through this slice keeps a bad track offset from
    // reaching into a neighbouring block.
    const ByteSpan block = MORVEK_TRY(slice(file, offset, size));

    Animation animation;
    animation.duration = MORVEK_TRY(u16_le(block, kBlockDurationAt)) & kTimeMask;
    const uint16_t joints = MORVEK_TRY(u16_le(block, kJointCountAt));
    if (joints < 1 || joints > kMaxJoints) return fail("Invalid Morvek 2 story joint count");
    animation.model = MORVEK_TRY(i16_le(block, kModelAt));
    animation.clothing_owner = MORVEK_TRY(i16_le(block, kClothingOwnerAt));
    for (uint64_t axis = 0; axis < 3; ++axis) {
        // Stored as two's complement: 0xFFFFFFFF becomes -1.
        animation.origin[axis] = static_cast<int32_t>(MORVEK_TRY(u32_le(block, kOriginAt + 4 * axis)));
    }
    // Captures `animation` by reference and uses its duration, which therefore has to be set
    // before the first call.
    const auto track_at = [&](uint64_t entry) -> Result<std::vector<Key>> {
        const uint64_t at = MORVEK_TRY(offset_at(block, kTrackTableAt + 4 * entry));
        return track(block, at, animation.duration);
    };
    animation.root = MORVEK_TRY(track_at(0));
    animation.joints.reserve(joints);
    // Starts at 1 because entry 0 is the root, so the table holds one entry more than the joint
    // count.
    for (uint64_t joint = 1; joint <= joints; ++joint) animation.joints.push_back(MORVEK_TRY(track_at(joint)));
    return animation;
}

Result<Script> Script::parse(ByteSpan file) {
    const uint32_t entries = MORVEK_TRY(u32_le(file, kCountAt));
    const uint32_t duration = MORVEK_TRY(u32_le(file, kDurationAt));
    // At least one entry is required for the camera, which also keeps `entries - 1` below from
    // wrapping.
    if (entries < 1 || entries > kMaxEntries || duration < 1 || duration > kMaxDuration) {
        return fail("Invalid Morvek 2 story duration or actor count");
    }
    Script script;
    script.duration = uint16_t(duration);

    const uint32_t area = MORVEK_TRY(u32_le(file, kAreaAt));
    // Without an area in the script the field stays empty, and the resource loader looks the scene
    // up in the module's table.
    if (area != kNoArea) {
        if (area > kMaxArea) return fail("Invalid Morvek 2 story area");
        script.area = uint8_t(area);
    }

    const auto animation = [&](uint64_t entry) -> Result<Animation> {
        return Animation::parse(file, MORVEK_TRY(offset_at(file, kAnimationTableAt + 4 * entry)));
    };
    script.camera = MORVEK_TRY(animation(0));
    if (script.camera.joints.size() != 1) return fail("Invalid Morvek 2 story camera");
    script.actors.reserve(entries - 1);
    for (uint64_t entry = 1; entry < entries; ++entry) script.actors.push_back(MORVEK_TRY(animation(entry)));

    // Qualified with `story::` because inside this member function the plain names would find the
    // fields of Script first.
    script.portraits = MORVEK_TRY(story::portraits(file));
    script.pictures = MORVEK_TRY(story::pictures(file));
    script.commands = MORVEK_TRY(commands::parse(file));
    script.weapons = MORVEK_TRY(story::weapons(file, entries));
    script.expressions = MORVEK_TRY(story::expressions(file));
    // Copied as raw bytes; the cue is decoded and checked when the scene's resources are loaded.
    const ByteSpan cue = MORVEK_TRY(slice(file, kCueAt, kCueSize));
    std::copy(cue.begin(), cue.end(), script.cue.begin());
    return script;
}

}  // namespace morvek_assets::morvek2::story
