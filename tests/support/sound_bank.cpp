/*
 * Turns plain descriptions and PCM into sound banks, either as VAB bytes or as parsed banks. PCM
 * goes through encode, which makes 16-byte blocks of 28 frames; build then lays such samples out
 * behind the header, programs, tones and size table. sine_bank runs that whole path and the real
 * parser, while looping_bank hands its PCM to memory_bank and skips both encoding and parsing.
 * Sample numbers start at 1 in both kinds of bank, so a tone that names sample 1 plays the first
 * one given.
 */
#include "tests/support/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

#include "tests/support/asset_bytes.h"

namespace morvek_test::vab {

// Counts come from the overrides where set, and are written without a check against the content,
// so header and body can disagree on purpose. The tone count byte is likewise independent of how
// many tones are listed.
Bytes build(const Bank& bank) {
    size_t used = 0;
    for (const auto& [slot, program] : bank.programs) used += program.tone_count != 0;
    const size_t groups = bank.tone_groups.value_or(used);
    const uint16_t p = bank.program_count.value_or(uint16_t(used));
    const uint16_t s = bank.sample_count.value_or(uint16_t(bank.samples.size()));

    // The fixed part is 32 header bytes plus 128 program records of 16, which makes 2080. Each
    // tone group is 16 records of 32 bytes, and the closing 512 bytes are the size table of 256
    // entries.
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
        // Groups are handed out in slot order to used programs only, so an unused slot must not
        // advance the group. Slots 0 and 5 in use take groups 0 and 1. Once the groups run out, a
        // program keeps its record but its tones are not written.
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
    // Sizes count 8-byte units, so one 16-byte block is stored as 2. Entry 0 belongs to the lead,
    // which leaves 255 entries for samples.
    for (size_t i = 0; i < bank.samples.size() && i < 255; ++i)
        put_u16(out, sizes + 2 * (i + 1), uint16_t(bank.samples[i].size() / 8));
    out.resize(out.size() + 8 * size_t(bank.lead), 0xEE);
    for (const Bytes& sample : bank.samples) out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

Bytes block(uint8_t shift, uint8_t flags, uint8_t code) {
    // Both nibbles of every byte carry the code, so code 9 fills the block with 0x99; the first
    // two bytes are then overwritten.
    Bytes b(16, uint8_t((code & 15) | ((code & 15) << 4)));
    b[0] = shift & 15;
    b[1] = flags;
    return b;
}

Bytes encode(std::span<const int16_t> pcm, std::optional<size_t> loop_block) {
    // Rounds up, so 29 frames take 2 blocks; empty input still gives one silent block, which has
    // to carry the end flag.
    const size_t blocks = std::max<size_t>(1, (pcm.size() + 27) / 28);
    Bytes out;
    for (size_t b = 0; b < blocks; ++b) {
        int32_t block[28] = {};
        for (size_t i = 0; i < 28 && b * 28 + i < pcm.size(); ++i) block[i] = pcm[b * 28 + i];
        int32_t peak = 0;
        for (int32_t v : block) peak = std::max(peak, v < 0 ? -v : v);
        // Shift s gives steps of 2^(12 - s): the finest whose codes -8 ... 7
        // reach the peak.
        int shift = 12;
        while (shift > 0 && peak > 7 * (1 << (12 - shift)) + (1 << (12 - shift)) / 2) --shift;
        // A peak of 1000 is over shift 5's limit of 7 * 128 + 64 = 960 but under shift 4's 1920,
        // so shift 4 is taken and the step is 256.
        const int32_t step = 1 << (12 - shift);
        uint8_t flags = 0;
        // 4 marks the loop start, 1 the end, and 3 an end that repeats. The bits combine, so a
        // one-block sample looped from block 0 gets 7.
        if (loop_block && *loop_block == b) flags |= 4;
        if (b + 1 == blocks) flags |= loop_block ? 3 : 1;
        Bytes bytes(16, 0);
        bytes[0] = uint8_t(shift);
        bytes[1] = flags;
        for (size_t i = 0; i < 28; ++i) {
            const int32_t v = block[i];
            // Integer division drops the fraction towards zero, so half a step is added away from
            // zero first to round to the nearest code. With step 256, 1000 gives 1128 / 256 = 4
            // and -1000 gives -4.
            int32_t code = (v >= 0 ? v + step / 2 : v - step / 2) / step;
            code = std::clamp(code, -8, 7);
            // The earlier frame of each pair goes in the low nibble.
            bytes[2 + i / 2] |= uint8_t((code & 15) << ((i & 1) ? 4 : 0));
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes cue(Cue kind) {
    constexpr double kRate = 11025.0;
    constexpr double kLevel = 12000.0;
    struct Shape {
        double seconds, from_hz, to_hz, noise;  // noise: share of white noise
        bool square;
    };
    // Indexed by the value of Cue, so the rows must keep the order of the enum.
    static constexpr Shape kShapes[] = {
        {0.012, 0, 0, 1.0, false},        // Click
        {0.045, 1320, 1320, 0, false},    // Blip
        {0.090, 880, 1320, 0, false},     // Chime
        {0.120, 150, 150, 0, true},       // Buzz
        {0.080, 0, 0, 1.0, false},        // Burst
        {0.100, 90, 60, 0.3, false},      // Thud
        {0.150, 1000, 1500, 0, true},     // Alert
        {0.250, 600, 200, 0.1, true},     // Cry
    };
    const Shape& s = kShapes[size_t(kind)];
    const size_t n = size_t(s.seconds * kRate);
    std::vector<int16_t> pcm(n);
    // A fixed seed per cue makes the noise, and so the bytes, the same on every run.
    uint32_t noise = 0x1234567u + uint32_t(kind);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        // The phase is summed step by step so that a gliding pitch stays continuous. Where both
        // frequencies are 0 it never moves, the sine stays 0 and only noise is heard.
        phase += (s.from_hz + (s.to_hz - s.from_hz) * t) / kRate;
        double wave = std::sin(2.0 * std::numbers::pi * phase);
        if (s.square) wave = wave < 0 ? -0.6 : 0.6;
        noise = noise * 1103515245u + 12345u;
        const double white = double(int32_t(noise >> 16 & 0x7FFF) - 0x4000) / 16384.0;
        // A fast fall for the noises, a linear one for the tones.
        const double fade = s.from_hz == 0 ? std::exp(-5.0 * t) : 1.0 - t;
        pcm[i] = int16_t(std::lround(kLevel * fade * ((1.0 - s.noise) * wave + s.noise * white)));
    }
    return encode(pcm);
}

Tone cue_tone(int16_t sample, uint8_t mode) { return Tone{.mode = mode, .volume = 127, .center = 60, .sample = sample}; }

std::shared_ptr<const morvek_assets::audio::bank::Bank> memory_bank(
    std::vector<std::optional<morvek_assets::audio::bank::Program>> programs,
    std::vector<morvek_assets::audio::adpcm::Sample> samples, uint8_t volume) {
    morvek_assets::audio::bank::Bank bank;
    bank.volume = volume;
    bank.programs = std::move(programs);
    // Takes index 0, so that the first given sample becomes number 1.
    bank.samples.emplace_back();
    for (auto& s : samples) bank.samples.push_back(std::move(s));
    return std::make_shared<const morvek_assets::audio::bank::Bank>(std::move(bank));
}

std::shared_ptr<const morvek_assets::audio::bank::Bank> sine_bank(double amplitude, uint8_t center) {
    // 700 frames are seven periods of 100 and also exactly 25 blocks of 28, so no zero padding
    // falls inside the loop and the wave joins up at its seam.
    std::vector<int16_t> pcm(700);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * double(i) / 100.0)));
    Bank vab;
    vab.programs[0].tones = {Tone{.volume = 127, .center = center, .adsr1 = 0x000F, .adsr2 = 0x1FC0, .sample = 1}};
    vab.samples = {encode(pcm, 0)};
    auto parsed = morvek_assets::audio::bank::Bank::parse(build(vab));
    // A bank that fails to parse comes back as null, for the caller to check.
    if (!parsed) return nullptr;
    return std::make_shared<const morvek_assets::audio::bank::Bank>(std::move(*parsed));
}

std::shared_ptr<const morvek_assets::audio::bank::Bank> looping_bank() {
    namespace bank = morvek_assets::audio::bank;
    morvek_assets::audio::adpcm::Sample s;
    for (int i = 0; i < 700; ++i) s.samples.push_back(int16_t(20000 * std::sin(2 * std::numbers::pi * i / 100.0)));
    s.loop_start = 0;
    bank::Program p{.volume = 127, .tones = {}};
    for (size_t t = 0; t < 16; ++t)
        p.tones.push_back(bank::Tone{.volume = 127, .center = 60, .adsr = {0x000F, 0x1FC0}, .sample = 1});
    return memory_bank({p}, {s});
}

}  // namespace morvek_test::vab
