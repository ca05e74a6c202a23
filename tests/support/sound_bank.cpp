#include "tests/support/sound_bank.h"

#include <cstring>

#include "tests/support/asset_bytes.h"

namespace morvek_test::vab {

Bytes build(const Bank& bank) {
    size_t used = 0;
    for (const auto& [slot, program] : bank.programs) used += program.tone_count != 0;
    const size_t groups = bank.tone_groups.value_or(used);
    const uint16_t p = bank.program_count.value_or(uint16_t(used));
    const uint16_t s = bank.sample_count.value_or(uint16_t(bank.samples.size()));

    Bytes out(2080 + 512 * groups + 512, 0);
    std::memcpy(out.data(), "pBAV", 4);
    put_u16(out, 18, p);
    put_u16(out, 22, s);
    out[24] = bank.volume;
    out[25] = bank.pan;

    size_t group = 0;
    for (const auto& [slot, program] : bank.programs) {
        uint8_t* record = out.data() + 32 + 16 * slot;
        record[0] = program.tone_count;
        record[1] = program.volume;
        record[4] = program.pan;
        if (program.tone_count == 0 || group >= groups) continue;
        for (size_t t = 0; t < program.tones.size() && t < 16; ++t) {
            const Tone& tone = program.tones[t];
            const size_t at = 2080 + 512 * group + 32 * t;
            out[at + 1] = tone.mode;
            out[at + 2] = tone.volume;
            out[at + 3] = tone.pan;
            out[at + 4] = tone.center;
            out[at + 5] = tone.fine;
            put_u16(out, at + 16, tone.adsr1);
            put_u16(out, at + 18, tone.adsr2);
            put_u16(out, at + 22, uint16_t(tone.sample));
        }
        ++group;
    }

    const size_t sizes = 2080 + 512 * groups;
    put_u16(out, sizes, bank.lead);
    for (size_t i = 0; i < bank.samples.size() && i < 255; ++i)
        put_u16(out, sizes + 2 * (i + 1), uint16_t(bank.samples[i].size() / 8));
    out.resize(out.size() + 8 * size_t(bank.lead), 0xEE);
    for (const Bytes& sample : bank.samples) out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

Bytes block(uint8_t shift, uint8_t flags, uint8_t code) {
    Bytes b(16, uint8_t((code & 15) | ((code & 15) << 4)));
    b[0] = shift & 15;
    b[1] = flags;
    return b;
}

}  // namespace morvek_test::vab
