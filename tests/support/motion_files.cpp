/*
 * Serialises clips into one byte buffer: a count, a table of clip offsets, then each clip. Offsets
 * are filled in once the buffer has grown to the position they name; clip offsets count from the
 * start of the file, track offsets from the clip's own header.
 */
#include "tests/support/motion_files.h"

namespace morvek_test {

using morvek_assets::motion::Clip;
using morvek_assets::motion::Key;

namespace {
void put_keys(Bytes& out, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        push_i16(out, key.value[0]);
        push_i16(out, key.value[1]);
        push_i16(out, key.value[2]);
        push_i16(out, key.time);
    }
}
}  // namespace

Bytes amd(const std::vector<Clip>& clips) {
    Bytes out;
    push_u32(out, static_cast<uint32_t>(clips.size()));
    // The table must exist before any clip is appended, so with two clips the first header starts
    // at byte 12.
    out.resize(4 + 4 * clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        const size_t start = out.size();
        put_u32(out, 4 + 4 * i, static_cast<uint32_t>(start));
        const size_t tracks = clip.bones.size();
        out.push_back(static_cast<uint8_t>(tracks));
        out.push_back(clip.sweep);
        out.push_back(static_cast<uint8_t>(clip.forward_speed));
        out.push_back(static_cast<uint8_t>(clip.side_speed));
        push_i16(out, clip.duration);
        push_i16(out, clip.id);
        push_u32(out, 0);
        // The fixed header takes 12 bytes and the track table follows it, so with 2 tracks the
        // root keys begin at start + 20.
        out.resize(start + 12 + 4 * tracks);
        if (tracks != 0) {
            put_u32(out, start + 8, static_cast<uint32_t>(out.size() - start));
            put_keys(out, clip.root);
        }
        for (size_t b = 0; b < tracks; ++b) {
            put_u32(out, start + 12 + 4 * b, static_cast<uint32_t>(out.size() - start));
            put_keys(out, clip.bones[b]);
        }
    }
    return out;
}

// There is no range check, so clip must be below the count given to amd().
size_t amd_clip_start(const Bytes& amd, size_t clip) { return morvek_assets::load_u32_le(amd.data() + 4 + 4 * clip); }

}  // namespace morvek_test
