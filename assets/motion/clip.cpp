/*
 * Turns AMD motion bytes into clips and checks clips that arrive as JSON. `parse` walks the clip
 * table and passes each track's position to `track`, with the clip's duration as the stopping
 * mark; the first failure abandons the whole file. Both routes demand a start at zero and ordered
 * times, but only the binary one requires a key that reaches the duration.
 */
#include "assets/motion/clip.h"

namespace morvek_assets::motion {

namespace {

Status check_track(const std::vector<Key>& keys) {
    if (keys.empty()) return fail("Empty clip track");
    if (keys.front().time != 0) return fail("Clip track does not begin at zero");
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time) return fail("Unordered clip key times");
    return {};
}

}  // namespace

Status Clip::validate_json() const {
    if (!root.empty() || !bones.empty()) MORVEK_TRY(check_track(root));
    for (const auto& bone : bones) MORVEK_TRY(check_track(bone));
    return {};
}

Result<std::vector<Key>> track(ByteSpan file, uint64_t position, int16_t duration) {
    std::vector<Key> keys;
    // Times may repeat, so ordering alone does not bring a track to its duration; the cap bounds
    // the loop.
    for (size_t n = 0; n < kMaxTrackKeys; ++n) {
        const ByteSpan k = MORVEK_TRY(slice(file, position + 8 * uint64_t(n), 8));
        Key key;
        key.value = {load_i16_le(k.data()), load_i16_le(k.data() + 2), load_i16_le(k.data() + 4)};
        key.time = load_i16_le(k.data() + 6);
        if (keys.empty()) {
            if (key.time < 0) return fail("Unordered AMD key times");
            if (key.time > 0) return fail("AMD track does not begin at zero");
        } else if (key.time < keys.back().time) {
            return fail("Unordered AMD key times");
        }
        keys.push_back(key);
        // Tested after the push: with duration 30, times 0, 12, 30 keep all three keys, and
        // duration 0 keeps just the first.
        if (key.time >= duration) return keys;
    }
    return fail("Unterminated AMD track");
}

Result<std::vector<Clip>> parse(ByteSpan file) {
    const uint32_t count = MORVEK_TRY(u32_le(file, 0));
    if (count > kMaxAmdClips) return fail("Excessive AMD clip count");
    // Checked before the reserve, so a large count in a short file fails without allocating for
    // it.
    MORVEK_TRY(slice(file, 4, 4 * uint64_t(count)));

    std::vector<Clip> clips;
    clips.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t start = MORVEK_TRY(relative(file, 0, 4 + 4 * uint64_t(i)));
        const ByteSpan header = MORVEK_TRY(slice(file, start, 12));
        const uint8_t tracks = header[0];
        Clip clip;
        clip.duration = load_i16_le(header.data() + 4);
        if (clip.duration < 0) return fail("Negative AMD duration");
        // The count covers bones only: 3 means a root offset at +8 and bone offsets at +12, +16
        // and +20.
        if (tracks != 0) {
            const uint64_t root = MORVEK_TRY(relative(file, start, start + 8));
            clip.root = MORVEK_TRY(track(file, root, clip.duration));
        }
        MORVEK_TRY(slice(file, start + 12, 4 * uint64_t(tracks)));
        clip.bones.reserve(tracks);
        for (uint64_t b = 0; b < tracks; ++b) {
            const uint64_t position = MORVEK_TRY(relative(file, start, start + 12 + 4 * b));
            clip.bones.push_back(MORVEK_TRY(track(file, position, clip.duration)));
        }
        clip.id = load_i16_le(header.data() + 6);
        clip.sweep = header[1];
        // The cast keeps the sign: byte 0xFE gives -2, not 254.
        clip.forward_speed = static_cast<int8_t>(header[2]);
        clip.side_speed = static_cast<int8_t>(header[3]);
        clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace morvek_assets::motion
