/*
 * Writes cue tables at fixed addresses of an executable image, and makes a sample set to fill
 * them. File names and stage tables have no fixed place: they are stacked upwards from the scratch
 * address, and pointers to them go into the fixed tables. That running address ties the steps of
 * poke together, so texts come first, then stage tables, then the final extension of the image.
 */
#include "tests/support/sound_catalog.h"

namespace morvek_test::catalog {

namespace {

void poke_cue(ExeBuilder& exe, uint32_t at, const Cue& c) {
    exe.poke_u8(at, c.channel);
    exe.poke_u8(at + 1, c.start_minutes);
    exe.poke_u8(at + 2, c.start_seconds);
    exe.poke_u8(at + 3, c.end_minutes);
    exe.poke_u8(at + 4, c.end_seconds);
}

// A record is 6 bytes, the key and then a 5-byte cue. A reader that stops at 255 would take a
// voice with that key for the end of the table.
void poke_voices(ExeBuilder& exe, uint32_t at, const std::vector<Voice>& voices) {
    for (const Voice& v : voices) {
        exe.poke_u8(at, v.key);
        poke_cue(exe, at + 1, v.cue);
        at += 6;
    }
    exe.poke_u8(at, 255);
}

}  // namespace

void poke(ExeBuilder& exe, const Tables& t, uint32_t scratch) {
    auto text = [&](const std::string& s) {
        const uint32_t at = scratch;
        exe.poke_text(at, s);
        // Room for the text and its zero, rounded up to 4 bytes: the 8 characters of "M00.XA;1"
        // take 12.
        scratch += uint32_t(s.size() + 1 + 3) & ~3u;
        return at;
    };
    for (size_t i = 0; i < t.music.size(); ++i) {
        const uint32_t record = 0x80012980 + 12 * uint32_t(i);
        exe.poke_u32(record, text(t.music[i].first));
        poke_cue(exe, record + 4, t.music[i].second);
    }
    for (size_t i = 0; i < t.music_numbers.size(); ++i) exe.poke_u8(0x8008EA2C + uint32_t(i), t.music_numbers[i]);
    for (size_t i = 0; i < t.voice_files.size(); ++i) exe.poke_u32(0x80097C98 + 4 * uint32_t(i), text(t.voice_files[i]));
    poke_voices(exe, 0x8008E82C, t.low);
    poke_voices(exe, 0x8008E930, t.high);
    poke_voices(exe, 0x80012CBC, t.shared);
    // Each stage table starts on a 256-byte boundary, so one with a single voice uses 12 bytes and
    // the next begins 256 further on.
    scratch = (scratch + 0xFF) & ~0xFFu;
    for (const auto& [stage, voices] : t.stages) {
        exe.poke_u32(0x800134E0 + 4 * uint32_t(stage), scratch);
        poke_voices(exe, scratch, voices);
        scratch += uint32_t(voices.size() + 1) * 6;
        scratch = (scratch + 0xFF) & ~0xFFu;
    }
    exe.extend_to(scratch + 0x100);
}

Tables sample() {
    Tables t;
    for (uint8_t i = 0; i < 19; ++i) {
        const std::string name = std::string("M") + char('0' + i / 10) + char('0' + i % 10) + ".XA;1";
        t.music.push_back({name, Cue{i, 0x00, 0x00, 0x01, 0x00}});
        t.music_numbers[i] = uint8_t(200 + i);
    }
    t.voice_files = {"\\MORVEK\\XA\\LOW.XA;1", "\\MORVEK\\XA\\HIGH.XA;1", "\\MORVEK\\XA\\SHARED.XA;1",
                     "\\MORVEK\\XA\\STAGE1.XA;1"};
    t.low = {{2, {4, 0x00, 0x10, 0x00, 0x20}}, {12, {5, 0x00, 0x20, 0x00, 0x30}}};
    t.high = {{1, {6, 0x01, 0x00, 0x01, 0x05}}};
    // Keys 12, 1 and 30 also occur in the low, high and stage 0 tables, but on other channels, so
    // the channel of a found cue tells which table it was read from.
    t.shared = {{12, {7, 0x02, 0x00, 0x02, 0x10}}, {30, {8, 0x02, 0x10, 0x02, 0x20}}, {1, {9, 0x03, 0x00, 0x03, 0x01}}};
    t.stages[0] = {{30, {10, 0x00, 0x00, 0x00, 0x05}}};
    t.stages[1] = {{31, {11, 0x00, 0x05, 0x00, 0x09}}};
    return t;
}

}  // namespace morvek_test::catalog
