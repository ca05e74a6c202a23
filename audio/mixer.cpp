/*
 * Plays and sums the sound sources, one stereo frame per call. The play, preview, music and
 * weather calls only fill slots; frame() then advances each active source, empties the slots of
 * those that have ended and applies the effects, music and master volumes. Shared handles leave
 * through the drop and release helpers, which pass them to the sink when there is one, so a slot
 * is emptied through these before it is overwritten. While paused, only interface voices, the
 * preview and, if allowed, the music move on.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"

namespace morvek_audio {

namespace {

void add(Stereo& sum, const Stereo& s, float gain = 1.0f) {
    sum[0] += s[0] * gain;
    sum[1] += s[1] * gain;
}

// Not-a-number from any source is silence, never a float-to-integer
// conversion of NaN further on.
float limit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); }

// Balance law in which the middle keeps both sides at full gain: pan 64 gives (127 - 64) / 63 = 1
// and 64 / 64 = 1. Pan 0 silences the right, pan 127 the left, and larger values count as 127.
Stereo pan_gains(uint8_t volume, uint8_t pan) {
    const float v = float(std::min<uint8_t>(volume, 127)) / 127.0f;
    const float p = float(std::min<uint8_t>(pan, 127));
    return {std::min(1.0f, (127.0f - p) / 63.0f) * v, std::min(1.0f, p / 64.0f) * v};
}

bool playable(const std::shared_ptr<const Clip>& clip) { return clip && !clip->frames.empty(); }

}  // namespace

// Interpolates linearly between the frame under the position and the next one. The step is added
// without wrapping, so the position may lie past the end between calls; the next call either wraps
// it or reports the end.
bool ClipCursor::read(Stereo& out) {
    const size_t len = clip ? clip->frames.size() : 0;
    if (len == 0 || (position >= double(len) && !looping)) return false;
    // Within the clip the remainder is the position itself.
    if (!(position >= 0.0 && position < double(len))) position = std::fmod(position, double(len));
    // Here 0 <= position < len (or not a number): its integer part, through
    // the signed conversion, which costs no branches.
    const size_t i = position > 0.0 ? std::min(size_t(int64_t(position)), len - 1) : 0;
    // The last frame blends into the first when looping, which avoids a jump at the seam;
    // otherwise it blends with itself.
    const size_t j = i + 1 < len ? i + 1 : looping ? 0 : i;
    const float t = float(position >= 0.0 ? position - double(int64_t(position)) : position - std::trunc(position));
    position += step;
    const auto& a = clip->frames[i];
    const auto& b = clip->frames[j];
    for (size_t c = 0; c < 2; ++c)
        out[c] = (float(a[c]) + t * (float(b[c]) - float(a[c]))) * voice::kSampleScale;
    return true;
}

Mixer Mixer::make(uint32_t rate, ReleaseSink* sink) {
    assert(rate > 0 && "rate > 0");
    Mixer m;
    m.rate = std::max(rate, 1u);
    m.sink = sink;
    // The list never grows on the audio thread.
    m.clips.reserve(kClips);
    return m;
}

// ---------------------------------------------------------------------------
// Letting go of handles

void Mixer::release(std::shared_ptr<const Bank>&& b) {
    // The mixer's own bank outlives this reference.
    if (!b || b == bank || !sink) {
        b.reset();
        return;
    }
    sink->release(std::move(b));
}

void Mixer::release(std::shared_ptr<const Clip>&& c) {
    if (!c || !sink) {
        c.reset();
        return;
    }
    sink->release(std::move(c));
}

void Mixer::release(thunder::Thunder&& t) {
    // A simple clap is held inline: nothing to free.
    if (t.simple() || !sink) {
        thunder::Thunder gone = std::move(t);
        return;
    }
    sink->release(std::move(t));
}

// The handle is moved out before the slot is reset, so destroying the voice finds an empty pointer
// and frees no bank here.
void Mixer::drop(std::optional<voice::Voice>& slot) {
    if (!slot) return;
    release(std::move(slot->bank));
    slot.reset();
}

void Mixer::drop(std::optional<ClipCursor>& c) {
    if (!c) return;
    release(std::move(c->clip));
    c.reset();
}

void Mixer::drop_preview() {
    if (!preview) return;
    if (auto* t = std::get_if<preview::Track>(&*preview)) release(std::move(t->cursor.clip));
    if (auto* v = std::get_if<preview::Voice>(&*preview)) release(std::move(v->voice.bank));
    if (auto* l = std::get_if<preview::Loop>(&*preview)) release(std::move(l->clip.cursor.clip));
    preview.reset();
}

void Mixer::drop_thunder(std::optional<thunder::Thunder>& t) {
    if (!t) return;
    release(std::move(*t));
    t.reset();
}

void Mixer::drop_soundscape() {
    if (!soundscape) return;
    // Its voices share its bank, which outlives them here.
    soundscape->voices = {};
    release(std::move(soundscape->bank));
    soundscape.reset();
}

// ---------------------------------------------------------------------------
// Operations

void Mixer::set_bank(std::shared_ptr<const Bank> next) {
    // Cleared first, the voices' references to the old bank go with it.
    clear_effects();
    // The member must change before the old bank is released, because release() compares against
    // it: an old handle still equal to the member would be dropped in place instead of going to
    // the sink.
    std::shared_ptr<const Bank> old = std::move(bank);
    bank = std::move(next);
    release(std::move(old));
}

void Mixer::clear_effects() {
    for (auto& v : voices) drop(v);
    drop_preview();
    for (ClipVoice& c : clips) release(std::move(c.cursor.clip));
    clips.clear();
    drop_thunder(thunder);
    drop_thunder(previous_thunder);
    bed.reset();
    drop_soundscape();
}

// Puts a new voice into a slot and uses up the caller's bank reference. If no voice was made,
// whatever plays in the slot carries on, and the reference goes through release(), as it may be
// the last one.
void Mixer::place(size_t slot, std::optional<voice::Voice> v, std::shared_ptr<const Bank>& from) {
    if (!v) {
        release(std::move(from));
        return;
    }
    // The new voice holds the bank too: this reference is not the last.
    from.reset();
    drop(voices[slot]);
    voices[slot] = std::move(v);
}

// The cursor moves even when there is no bank or the tone yields no voice, so a failed call still
// uses up its slot. After slot 23 comes slot 0.
void Mixer::rotate(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan, uint8_t note,
                   bool ui) {
    cursor = (cursor + 1) % kVoices;
    if (!from) return;
    place(cursor, voice::Voice::make(from, tone, velocity, pan, note, rate, ui), from);
}

void Mixer::play(uint16_t tone, uint8_t velocity, uint8_t pan) { rotate(bank, tone, velocity, pan, 36, false); }

void Mixer::play_ui(uint16_t tone, uint8_t velocity, uint8_t pan) { rotate(bank, tone, velocity, pan, 36, true); }

void Mixer::play_note(uint16_t tone, uint8_t velocity, uint8_t pan, uint8_t note) {
    rotate(bank, tone, velocity, pan, note, false);
}

void Mixer::play_from(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan) {
    rotate(std::move(from), tone, velocity, pan, 36, false);
}

// Leaves the rotating cursor alone, so a later rotating call may steal this slot when its turn
// comes. The local copy exists because place() empties the reference it is given.
void Mixer::play_at(size_t slot, uint16_t tone, uint16_t levels, uint8_t note) {
    if (slot >= kVoices || !bank) return;
    std::shared_ptr<const Bank> from = bank;
    place(slot, voice::Voice::stereo(from, tone, levels, note, rate), from);
}

void Mixer::play_at_from(std::shared_ptr<const Bank> from, size_t slot, uint16_t tone, uint16_t levels,
                         uint8_t note) {
    if (slot >= kVoices || !from) {
        release(std::move(from));
        return;
    }
    place(slot, voice::Voice::stereo(from, tone, levels, note, rate), from);
}

// The clip must not be null; callers check playable() first. A 22,050 Hz clip in a 44,100 Hz mixer
// gets a step of 0.5, so each of its frames spans two output frames.
ClipCursor Mixer::cursor_for(std::shared_ptr<const Clip> clip, bool looping) const {
    const double step = double(clip->rate) / double(rate);
    return ClipCursor{std::move(clip), 0.0, step, looping};
}

void Mixer::play_clip(std::shared_ptr<const Clip> clip, uint8_t volume, uint8_t pan, bool looping) {
    if (!playable(clip)) {
        release(std::move(clip));
        return;
    }
    ClipVoice v{pan_gains(volume, pan), cursor_for(std::move(clip), looping)};
    if (looping) {
        drop_preview();
        preview = preview::Loop{std::move(v)};
        return;
    }
    // Evicting before the push keeps the size within the capacity reserved in make(), so push_back
    // does not reallocate. The front is the oldest because the list stays in start order.
    if (clips.size() >= kClips) {
        release(std::move(clips.front().cursor.clip));
        clips.erase(clips.begin());
    }
    clips.push_back(std::move(v));
}

void Mixer::music_clip(std::shared_ptr<const Clip> clip, bool looping) {
    // The current track ends first, so an empty or null clip serves to stop the music.
    drop(music);
    if (!playable(clip)) {
        release(std::move(clip));
        return;
    }
    music = cursor_for(std::move(clip), looping);
}

void Mixer::preview_clip(std::shared_ptr<const Clip> clip) {
    drop_preview();
    if (!playable(clip)) {
        release(std::move(clip));
        return;
    }
    preview = preview::Track{cursor_for(std::move(clip), false)};
}

void Mixer::preview_effect(uint16_t tone) {
    // Velocity 127 and pan 64 leave tone x program x bank volume on both
    // sides.
    std::optional<voice::Voice> v = voice::Voice::make(bank, tone, 127, 64, 36, rate, true);
    // The old preview ends even if the tone gave no voice.
    drop_preview();
    if (v) preview = preview::Voice{std::move(*v)};
}

void Mixer::preview_from(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan) {
    std::optional<voice::Voice> v = voice::Voice::make(from, tone, velocity, pan, 36, rate, true);
    drop_preview();
    if (v) {
        from.reset();
        preview = preview::Voice{std::move(*v)};
    } else {
        release(std::move(from));
    }
}

void Mixer::thunder_cue(const std::optional<thunder::ThunderCue>& cue) {
    // Written as a negated comparison so that a not-a-number intensity also counts as silence.
    if (!cue || !(cue->intensity > 0.0f)) {
        thunder_clap(std::nullopt);
        return;
    }
    thunder_clap(thunder::Thunder::make(*cue, rate));
}

// A rolling clap lets the current one sound on as the previous clap, so at most two overlap; a
// third pushes out the oldest. A simple clap, or none, cuts both.
void Mixer::thunder_clap(std::optional<thunder::Thunder> clap) {
    if (!clap || clap->simple()) {
        drop_thunder(thunder);
        drop_thunder(previous_thunder);
    } else {
        drop_thunder(previous_thunder);
        previous_thunder = std::move(thunder);
        thunder.reset();
    }
    if (clap) thunder = std::move(clap);
}

void Mixer::ambience(const ambience::Levels& levels) {
    // Silence does not create a bed, but an existing bed still receives zero levels, so that it
    // fades out and frame() can remove it.
    if (!bed && !(levels[0] > 0.0f) && !(levels[1] > 0.0f)) return;
    if (!bed) bed = ambience::Bed::make(rate);
    bed->set(levels);
}

void Mixer::morvek2_ambience(morvek2::Settings settings) {
    morvek2::Soundscape next = morvek2::Soundscape::make(std::move(settings), rate);
    next.update();
    drop_soundscape();
    soundscape = std::move(next);
}

// ---------------------------------------------------------------------------
// One frame

Stereo Mixer::frame() {
    // Running and paused time keep separate remainders, so a pause does not shift the envelope
    // clock of the voices it holds still. At 48,000 Hz the first frame carries 44,100 and gives no
    // tick; the second reaches 88,200, gives one tick and keeps 40,200.
    uint64_t& carry = tick_carry[paused ? 1 : 0];
    carry += kEnvelopeRate;
    const size_t ticks = size_t(carry / rate);
    carry %= rate;
    Stereo sum{0.0f, 0.0f};

    Stereo out;
    for (auto& v : voices) {
        if (!v || (paused && !v->ui)) continue;
        if (v->frame(ticks, out)) add(sum, out);
        else drop(v);
    }

    if (!paused) {
        // Surviving clips slide down over the ended ones in place, which keeps start order for the
        // eviction in play_clip().
        size_t kept = 0;
        for (size_t k = 0; k < clips.size(); ++k) {
            ClipVoice& c = clips[k];
            if (!c.cursor.read(out)) {
                release(std::move(c.cursor.clip));
                continue;
            }
            sum[0] += out[0] * c.gains[0];
            sum[1] += out[1] * c.gains[1];
            if (kept != k) clips[kept] = std::move(c);
            ++kept;
        }
        // Only ever shrinks: the tail entries have already given up their handles, so cutting them
        // off frees no clip.
        clips.resize(kept, ClipVoice{});

        for (std::optional<thunder::Thunder>* clap : {&thunder, &previous_thunder}) {
            if (!*clap) continue;
            if ((*clap)->finished()) drop_thunder(*clap);
            else add(sum, (*clap)->frame());
        }

        if (bed) {
            if (bed->faded()) bed.reset();
            else add(sum, bed->frame());
        }

        if (soundscape) {
            Stereo calls{0.0f, 0.0f};
            for (auto& v : soundscape->voices) {
                if (!v) continue;
                if (v->frame(ticks, out)) add(calls, out);
                else v.reset();  // the soundscape still holds the bank
            }
            // Spreads soundscape ticks over frames and keeps the remainder: a tick rate of 60 at
            // 48,000 Hz gives one tick every 800 frames. The voices were rendered above, so a call
            // started by this update is first heard in the next frame.
            soundscape->accumulator += soundscape->tick_rate;
            if (soundscape->accumulator >= rate) {
                soundscape->accumulator -= rate;
                ++soundscape->tick;
                soundscape->update();
            }
            add(sum, calls);
        }
    }

    // The preview is kept apart because it already carries its own volume; adding it to the sum
    // now would apply the effects volume to it a second time.
    std::optional<Stereo> p;
    bool music_muted = false;
    if (preview) {
        if (auto* v = std::get_if<preview::Voice>(&*preview)) {
            if (v->voice.frame(ticks, out)) p = Stereo{out[0] * effects_volume, out[1] * effects_volume};
            else drop_preview();
        } else if (auto* t = std::get_if<preview::Track>(&*preview)) {
            if (t->cursor.read(out)) {
                p = Stereo{out[0] * music_volume, out[1] * music_volume};
                music_muted = true;
            } else {
                drop_preview();
            }
        } else if (auto* l = std::get_if<preview::Loop>(&*preview)) {
            if (l->clip.cursor.read(out))
                p = Stereo{out[0] * l->clip.gains[0] * effects_volume, out[1] * l->clip.gains[1] * effects_volume};
            else drop_preview();
        }
    }

    sum[0] *= effects_volume;
    sum[1] *= effects_volume;

    if (music && (!paused || music_while_paused)) {
        if (music->read(out)) {
            // Music muted by a track preview is still read, so it keeps its place in time and
            // returns further on, not where it was covered.
            if (!music_muted) add(sum, out, music_volume);
        } else {
            drop(music);
        }
    }

    if (p) add(sum, *p);
    if (!stereo) {
        const float mono = (sum[0] + sum[1]) * 0.5f;
        sum = {mono, mono};
    }
    // The master gain comes before the limit, so at a master of 0.5 a sum of up to 2.0 passes
    // without clipping.
    return {limit(sum[0] * master), limit(sum[1] * master)};
}

}  // namespace morvek_audio
