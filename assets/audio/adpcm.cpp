#include "assets/audio/adpcm.h"

#include "assets/wrap.h"

namespace morvek_assets::audio::adpcm {

namespace {

// Coefficients in 1/64 units: newest sample, older sample.
constexpr int32_t kNewest[5] = {0, 60, 115, 98, 122};
constexpr int32_t kOlder[5] = {0, 0, -52, -55, -60};

constexpr unsigned effective_shift(unsigned shift) { return shift > 12 ? 9 : shift; }

// The history is 32-bit, and a predictor read back from a saved state may hold
// any value: the sums wrap as the console's registers do instead of
// overflowing.

// Sound processor form: each product shifted on its own, truncating.
inline int16_t spu_step(Predictor& p, int16_t top, unsigned shift, int32_t k1, int32_t k2) {
    // The three terms are below 2^25 each, so their sum cannot wrap.
    const int32_t v =
        wrap::sar32(top, shift) + wrap::sar32(wrap::mul32(k1, p.s1), 6) + wrap::sar32(wrap::mul32(k2, p.s2), 6);
    const int16_t out = wrap::sat16(v);
    p.s2 = p.s1;
    p.s1 = out;
    return out;
}

// XA form: one shift of the rounded sum.
inline int16_t xa_step(Predictor& p, int16_t top, unsigned shift, int32_t k1, int32_t k2) {
    const int32_t sum = wrap::add32(wrap::add32(wrap::mul32(k1, p.s1), wrap::mul32(k2, p.s2)), 32);
    // Both terms are below 2^25, so this sum cannot wrap; as a plain sum the
    // compiler keeps its range through the clamp (a wrapped one costs a
    // sign extension in the loop's critical path).
    const int32_t v = wrap::sar32(top, shift) + wrap::sar32(sum, 6);
    const int16_t out = wrap::sat16(v);
    p.s2 = p.s1;
    p.s1 = out;
    return out;
}

// Decodes one checked 16-byte block into out[0..28).
Status spu_block_into(Predictor& p, const uint8_t* block, int16_t* out) {
    const unsigned filter = block[0] >> 4;
    if (filter > 4) return fail("Invalid sound ADPCM filter");
    const unsigned shift = effective_shift(block[0] & 15u);
    const int32_t k1 = kNewest[filter], k2 = kOlder[filter];
    for (size_t i = 0; i < kBlockSamples; ++i) {
        const uint8_t byte = block[2 + i / 2];
        const unsigned code = (i & 1) ? (byte >> 4) : (byte & 15u);
        out[i] = spu_step(p, wrap::to_i16(int32_t(code << 12)), shift, k1, k2);
    }
    return {};
}

// ---------------------------------------------------------------------------
// The fast way through a sound group. Once a predictor has decoded a sample
// its history is two clamped 16-bit values; then |k1 s1| + |k2 s2| + 32 stays
// below 2^23 and the step's sum cannot wrap, so the code's own term can move
// inside the shift ((x + 64 t) >> 6 == (x >> 6) + t) and the loop carries one
// product, one add and one shift a sample. The clamp is checked once a unit:
// the first sample outside 16 bits is exact (its history was inside), and the
// unit is then decoded again with the clamp. Past that sample the sums may
// wrap; the helpers keep that defined and the values are discarded.

constexpr bool short_history(const Predictor& p) { return p.s1 == int16_t(p.s1) && p.s2 == int16_t(p.s2); }

struct Chain {
    int32_t s1 = 0;
    int32_t s2 = 0;
    int32_t k1 = 0;
    int32_t k2 = 0;

    void set_filter(uint8_t param) {
        const unsigned filter = (param >> 4) & 3u;
        k1 = kNewest[filter];
        k2 = kOlder[filter];
    }
    // The older sample's part of a step: its product and the code term.
    int32_t rest(int32_t term) const { return wrap::add32(wrap::mul32(k2, s2), term); }
    // One step from its rest; leaves the next step's rest in `rest_now`,
    // formed from the sample that becomes the older one, so that only
    // k1 s1 + rest and the shift lie between one sample and the next.
    template <bool kClamp>
    int32_t step(int32_t& rest_now, int32_t next_term) {
        int32_t v = wrap::sar32(wrap::add32(wrap::mul32(k1, s1), rest_now), 6);
        if constexpr (kClamp) v = wrap::sat16(v);
        rest_now = wrap::add32(wrap::mul32(k2, s1), next_term);
        s2 = s1;
        s1 = v;
        return v;
    }
};

using UnitValues = std::array<int32_t, kBlockSamples>;
// The code terms, one past the unit's end (0) for the last step's unused rest.
using UnitTerms = std::array<int32_t, kBlockSamples + 1>;

// Unit u's code terms, (top >> shift) * 64 + 32 each.
template <bool kEightBit>
void unit_terms(const uint8_t* g, unsigned u, UnitTerms& terms) {
    const unsigned shift = effective_shift(g[4 + u] & 15u);
    for (size_t i = 0; i < kBlockSamples; ++i) {
        const uint8_t* word = g + 16 + 4 * i;
        int32_t top;
        if constexpr (kEightBit) {
            top = wrap::to_i16(int32_t(word[u]) << 8);
        } else {
            const uint8_t byte = word[u / 2];
            top = wrap::to_i16(int32_t(((u & 1) ? (byte >> 4) : (byte & 15u)) << 12));
        }
        terms[i] = wrap::sar32(top, shift) * 64 + 32;
    }
    terms[kBlockSamples] = 0;
}

bool fits16(const UnitValues& v) {
    uint32_t outside = 0;
    for (int32_t x : v) outside |= (uint32_t(x) + 0x8000u) & 0xFFFF0000u;
    return outside == 0;
}

// The chains are stepped as locals: through a reference they would go to
// memory on every step, as `out` may alias them.
template <bool kClamp>
void run_unit(Chain& chain, const UnitTerms& terms, UnitValues& out) {
    Chain c = chain;
    int32_t rest = c.rest(terms[0]);
#pragma GCC unroll 4
    for (size_t i = 0; i < kBlockSamples; ++i) out[i] = c.template step<kClamp>(rest, terms[i + 1]);
    chain = c;
}

// One unit of one channel.
void channel_unit(Chain& c, const UnitTerms& terms, UnitValues& out) {
    if (c.k1 == 0) {
        // Filter 0 predicts nothing: each sample is its code term, never clamped.
        for (size_t i = 0; i < kBlockSamples; ++i) out[i] = wrap::sar32(terms[i], 6);
        c.s1 = out[kBlockSamples - 1];
        c.s2 = out[kBlockSamples - 2];
        return;
    }
    Chain trial = c;
    run_unit<false>(trial, terms, out);
    if (fits16(out)) {
        c = trial;
        return;
    }
    run_unit<true>(c, terms, out);
}

// A stereo group's unit pair: the two channels' steps side by side.
void pair_unit(Chain& l, Chain& r, const UnitTerms& left_terms, const UnitTerms& right_terms, UnitValues& left,
               UnitValues& right) {
    if (l.k1 == 0 || r.k1 == 0) {
        channel_unit(l, left_terms, left);
        channel_unit(r, right_terms, right);
        return;
    }
    Chain a = l, b = r;
    int32_t rest_a = a.rest(left_terms[0]), rest_b = b.rest(right_terms[0]);
    for (size_t i = 0; i < kBlockSamples; ++i) {
        left[i] = a.step<false>(rest_a, left_terms[i + 1]);
        right[i] = b.step<false>(rest_b, right_terms[i + 1]);
    }
    if (fits16(left) && fits16(right)) {
        l = a;
        r = b;
        return;
    }
    run_unit<true>(l, left_terms, left);
    run_unit<true>(r, right_terms, right);
}

template <bool kStereo, bool kEightBit>
void fast_group(std::array<Predictor, 2>& predictors, const uint8_t* g, StereoFrame* out) {
    constexpr unsigned kUnits = kEightBit ? 4 : 8;
    UnitTerms terms[2];
    UnitValues values[2];
    if constexpr (kStereo) {
        Chain l{predictors[0].s1, predictors[0].s2}, r{predictors[1].s1, predictors[1].s2};
        for (unsigned u = 0; u < kUnits; u += 2) {
            l.set_filter(g[4 + u]);
            r.set_filter(g[5 + u]);
            unit_terms<kEightBit>(g, u, terms[0]);
            unit_terms<kEightBit>(g, u + 1, terms[1]);
            pair_unit(l, r, terms[0], terms[1], values[0], values[1]);
            StereoFrame* f = out + (u / 2) * kBlockSamples;
            for (size_t i = 0; i < kBlockSamples; ++i) f[i] = {int16_t(values[0][i]), int16_t(values[1][i])};
        }
        predictors[0] = {l.s1, l.s2};
        predictors[1] = {r.s1, r.s2};
    } else {
        Chain c{predictors[0].s1, predictors[0].s2};
        for (unsigned u = 0; u < kUnits; ++u) {
            c.set_filter(g[4 + u]);
            unit_terms<kEightBit>(g, u, terms[0]);
            channel_unit(c, terms[0], values[0]);
            StereoFrame* f = out + u * kBlockSamples;
            for (size_t i = 0; i < kBlockSamples; ++i) f[i] = {int16_t(values[0][i]), int16_t(values[0][i])};
        }
        predictors[0] = {c.s1, c.s2};
    }
}

}  // namespace

Result<std::array<int16_t, kBlockSamples>> Predictor::spu_block(ByteSpan block) {
    const ByteSpan b = MORVEK_TRY(slice(block, 0, kBlockBytes));
    std::array<int16_t, kBlockSamples> out{};
    MORVEK_TRY(spu_block_into(*this, b.data(), out.data()));
    return out;
}

Result<Sample> Sample::decode(ByteSpan bytes) {
    if (bytes.size() % kBlockBytes != 0) return fail("Partial sound ADPCM block");
    Sample sample;
    const size_t blocks = bytes.size() / kBlockBytes;
    sample.samples.reserve(blocks * kBlockSamples);
    Predictor p;
    size_t loop_candidate = 0;
    for (size_t b = 0; b < blocks; ++b) {
        const uint8_t* block = bytes.data() + b * kBlockBytes;
        const uint8_t flags = block[1];
        const size_t first = sample.samples.size();
        if (flags & 4) loop_candidate = first;
        sample.samples.resize(first + kBlockSamples);
        MORVEK_TRY(spu_block_into(p, block, sample.samples.data() + first));
        if (flags & 1) {
            if (flags & 2) sample.loop_start = loop_candidate;
            break;
        }
    }
    return sample;
}

Status Sample::validate() const {
    if (loop_start && *loop_start >= samples.size()) return fail("Sample loop start outside samples");
    return {};
}

Status Xa::group_into(std::array<Predictor, 2>& predictors, ByteSpan group, bool stereo, bool eight_bit,
                      std::span<StereoFrame> out) {
    return group_into(predictors, group, stereo, eight_bit, out, Path::Fast);
}

Status Xa::group_into(std::array<Predictor, 2>& predictors, ByteSpan group, bool stereo, bool eight_bit,
                      std::span<StereoFrame> out, Path path) {
    const ByteSpan g = MORVEK_TRY(slice(group, 0, kGroupBytes));
    if (out.size() != frames_per_group(stereo, eight_bit)) return fail("XA group buffer of the wrong size");
    if (path == Path::Fast && short_history(predictors[0]) && (!stereo || short_history(predictors[1]))) {
        if (stereo)
            eight_bit ? fast_group<true, true>(predictors, g.data(), out.data())
                      : fast_group<true, false>(predictors, g.data(), out.data());
        else
            eight_bit ? fast_group<false, true>(predictors, g.data(), out.data())
                      : fast_group<false, false>(predictors, g.data(), out.data());
        return {};
    }
    const unsigned units = eight_bit ? 4 : 8;
    for (unsigned u = 0; u < units; ++u) {
        const uint8_t param = g[4 + u];
        const unsigned filter = (param >> 4) & 3u;
        const unsigned shift = effective_shift(param & 15u);
        const int32_t k1 = kNewest[filter], k2 = kOlder[filter];
        Predictor& p = predictors[stereo ? (u & 1) : 0];
        for (size_t i = 0; i < kBlockSamples; ++i) {
            const uint8_t* word = g.data() + 16 + 4 * i;
            int16_t top;
            if (eight_bit) {
                top = wrap::to_i16(int32_t(word[u]) << 8);
            } else {
                const uint8_t byte = word[u / 2];
                const unsigned code = (u & 1) ? (byte >> 4) : (byte & 15u);
                top = wrap::to_i16(int32_t(code << 12));
            }
            const int16_t v = xa_step(p, top, shift, k1, k2);
            if (stereo) {
                out[(u / 2) * kBlockSamples + i][u & 1] = v;
            } else {
                StereoFrame& f = out[u * kBlockSamples + i];
                f[0] = v;
                f[1] = v;
            }
        }
    }
    return {};
}

Result<std::vector<StereoFrame>> Xa::group(std::array<Predictor, 2>& predictors, ByteSpan group, bool stereo,
                                           bool eight_bit) {
    MORVEK_TRY(slice(group, 0, kGroupBytes));
    std::vector<StereoFrame> out(frames_per_group(stereo, eight_bit), StereoFrame{0, 0});
    MORVEK_TRY(group_into(predictors, group, stereo, eight_bit, out));
    return out;
}

}  // namespace morvek_assets::audio::adpcm
