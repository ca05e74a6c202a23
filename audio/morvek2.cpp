/*
 * Decides tick by tick when an ambient call sounds, and starts it as a voice. Each update tries a
 * primary call first and a secondary one only if that fails. All random choices share one seed, so
 * adding, removing or reordering a draw changes every later random choice.
 */
#include "audio/morvek2.h"

namespace morvek_audio::morvek2 {

namespace {

constexpr uint32_t step(uint32_t s) { return s * 1103515245u + 12345u; }
constexpr uint32_t value(uint32_t s) { return (s >> 16) & 0x7FFFu; }

}  // namespace

Soundscape Soundscape::make(Settings settings, uint32_t rate) {
    Soundscape s;
    s.bank = std::move(settings.bank);
    s.tick_rate = settings.tick_rate;
    s.interval = settings.interval;
    s.alternate = settings.alternate;
    s.rate = rate;
    return s;
}

uint32_t Soundscape::draw() {
    seed = step(seed);
    return value(seed);
}

void Soundscape::call(size_t slot, uint16_t tone, uint8_t note, uint8_t velocity) {
    // Program 0: tone ids 0 to 15. Pan 64 gives both sides the full gain.
    if (std::optional<voice::Voice> v = voice::Voice::make(bank, tone, velocity, 64, note, rate, false))
        voices[slot] = std::move(*v);
}

void Soundscape::update() {
    if (interval == 0) return;
    bool primary = false;
    if (interval > 0) {
        // With an interval of 300, calls fall on ticks 0, 300, 600 and so on; the zero case lets
        // the very first update call. The unsigned difference stays right when the tick counter
        // wraps.
        const uint32_t since = tick - last_primary;
        primary = since == 0 || since >= uint32_t(interval);
    } else if (tick_rate == 0 ? tick == 0 : tick % tick_rate == 0) {
        const uint32_t chance = draw();
        primary = chance % 10 == 0;
    }

    if (!primary) {
        const uint32_t chance = draw();
        // In 64 bits: 10 x a rate of 2^31 or more wraps to 0 in 32.
        const uint64_t period = 10 * uint64_t(tick_rate);
        // At a tick rate of 60 the draw must be a multiple of 600, zero included.
        if (period == 0 ? chance != 0 : chance % period != 0) return;
        secondary_slot ^= 1;
        const uint32_t s2 = step(seed);
        uint16_t tone;
        uint8_t note = 36;
        if (alternate) {
            seed = s2;
            if (value(s2) % 3 == 0) {
                tone = 15;
            } else {
                // The result is unused because the tone is picked from the advanced seed itself.
                draw();
                tone = uint16_t(11 + ((seed >> 16) & 1u));
            }
        } else {
            note = uint8_t(36 - ((s2 >> 16) & 3u));
            seed = step(s2);
            tone = uint16_t(11 + ((seed >> 16) & 1u));
        }
        call(size_t(2 + secondary_slot), tone, note, 63);
        return;
    }

    last_primary = tick;
    // Alternating between two slots lets the previous call ring on under the new one.
    primary_slot ^= 1;
    call(size_t(primary_slot), 10, 36, 127);
}

}  // namespace morvek_audio::morvek2
