/*
 * Looks a tone number up in a bank and plays its sample as a voice. make and stereo differ in how
 * they derive the two gains; both use resolve to find the tone and start to set pitch and
 * envelope. After that frame needs only the voice itself: it wraps the position, steps the
 * envelope, interpolates and then advances.
 */
#include "audio/voice.h"

#include <algorithm>
#include <cmath>

#include "assets/audio/bank.h"

namespace morvek_audio::voice {

namespace bank = morvek_assets::audio::bank;

namespace {

// Both pointers reach into the bank, so they hold only while someone keeps it alive.
struct Resolved {
    const bank::Program* program;
    const bank::Tone* tone;
};

std::optional<Resolved> resolve(const Bank& b, uint16_t id) {
    const size_t program = id / bank::kTonesPerProgram;
    const size_t index = id % bank::kTonesPerProgram;
    if (program >= b.programs.size() || !b.programs[program]) return std::nullopt;
    const bank::Program& p = *b.programs[program];
    if (index >= p.tones.size()) return std::nullopt;
    const bank::Tone& t = p.tones[index];
    // An empty sample is refused here because frame computes len - 1, which would wrap round at
    // zero.
    if (t.sample >= b.samples.size() || b.samples[t.sample].samples.empty()) return std::nullopt;
    return Resolved{&p, &t};
}

Voice start(std::shared_ptr<const Bank> b, const bank::Tone& tone, uint8_t note, uint32_t rate, Stereo gains,
            bool ui) {
    Voice v;
    v.envelope.adsr = uint32_t(tone.adsr[0]) | uint32_t(tone.adsr[1]) << 16;
    v.sample = tone.sample;
    // fine lowers the pitch in 128ths of a semitone. A note 12 above the centre with fine 0
    // doubles the speed: step is 2 at 44,100 Hz and 1.8375 at 48,000 Hz.
    const double semitones = double(int(note) - int(tone.center)) - double(tone.fine) / 128.0;
    v.step = std::exp2(semitones / 12.0) * kBaseRate / double(rate);
    v.gains = gains;
    v.ui = ui;
    v.bank = std::move(b);
    return v;
}

}  // namespace

std::optional<Voice> Voice::make(std::shared_ptr<const Bank> b, uint16_t tone, uint8_t velocity, uint8_t pan,
                                 uint8_t note, uint32_t rate, bool ui) {
    if (!b) return std::nullopt;
    const std::optional<Resolved> r = resolve(*b, tone);
    if (!r) return std::nullopt;
    float gain = float(velocity) / 127.0f;
    gain = float(b->volume) * gain / 127.0f;
    gain = float(r->program->volume) * gain / 127.0f;
    gain = float(r->tone->volume) * gain / 127.0f;
    const float p = float(std::min<uint8_t>(pan, 127));
    // Pan 64 leaves both sides at full gain, and moving away lowers only the far side: pan 96
    // gives 31/63 left and 1 right. The limit of 127 above keeps the left gain from going
    // negative.
    const Stereo gains{std::min(1.0f, (127.0f - p) / 63.0f) * gain, std::min(1.0f, p / 64.0f) * gain};
    return start(std::move(b), *r->tone, note, rate, gains, ui);
}

std::optional<Voice> Voice::stereo(std::shared_ptr<const Bank> b, uint16_t tone, uint16_t levels, uint8_t note,
                                   uint32_t rate) {
    if (!b) return std::nullopt;
    const std::optional<Resolved> r = resolve(*b, tone);
    if (!r) return std::nullopt;
    float gain = float(b->volume) / 127.0f;
    gain = float(r->program->volume) * gain / 127.0f;
    gain = float(r->tone->volume) * gain / 127.0f;
    const Stereo gains{gain * float(levels & 0xFF) / 127.0f, gain * float(levels >> 8) / 127.0f};
    return start(std::move(b), *r->tone, note, rate, gains, false);
}

bool Voice::frame(size_t ticks, Stereo& out) {
    const auto& s = bank->samples[sample];
    const size_t len = s.samples.size();
    // A loop start at or past the end counts as no loop, which also keeps the fmod divisor below
    // above zero.
    const bool loops = s.loop_start && *s.loop_start < len;
    if (position >= double(len)) {
        if (!loops) return false;
        const double start = double(*s.loop_start);
        // The overshoot is kept so the pitch stays even across the seam, and fmod covers steps
        // longer than the loop. With 1,000 samples looping from 600, position 1,900.5 becomes
        // 700.5.
        position = std::fmod(position - double(len), double(len) - start) + start;
    }
    for (size_t k = 0; k < ticks; ++k) envelope.tick();
    // Level 0 alone does not end the voice; the envelope must also report a falling sustain.
    if (envelope.level == 0 && envelope.falling_sustain()) return false;

    // Positions are never negative here, but a restored state may say so.
    // Here position < len; the signed conversion costs no branches.
    const size_t i = position > 0.0 ? size_t(int64_t(position)) : 0;
    // The last sample blends towards the loop start, or towards itself when there is no loop.
    size_t j = i + 1 < len ? i + 1 : loops ? *s.loop_start : i;
    j = std::min(j, len - 1);
    // trunc of a non-negative position is its integer part.
    const float t = float(position >= 0.0 ? position - double(i) : position - std::trunc(position));
    const float a = float(s.samples[std::min(i, len - 1)]);
    const float v = a + t * (float(s.samples[j]) - a);
    const float level = float(envelope.level) * kSampleScale * v * kSampleScale;
    position += step;
    out = {level * gains[0], level * gains[1]};
    return true;
}

}  // namespace morvek_audio::voice
