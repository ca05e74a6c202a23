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
    const int32_t v = wrap::add32(wrap::add32(wrap::sar32(top, shift), wrap::sar32(wrap::mul32(k1, p.s1), 6)),
                                  wrap::sar32(wrap::mul32(k2, p.s2), 6));
    const int16_t out = wrap::sat16(v);
    p.s2 = p.s1;
    p.s1 = out;
    return out;
}

// XA form: one shift of the rounded sum.
inline int16_t xa_step(Predictor& p, int16_t top, unsigned shift, int32_t k1, int32_t k2) {
    const int32_t sum = wrap::add32(wrap::add32(wrap::mul32(k1, p.s1), wrap::mul32(k2, p.s2)), 32);
    const int32_t v = wrap::add32(wrap::sar32(top, shift), wrap::sar32(sum, 6));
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
    const ByteSpan g = MORVEK_TRY(slice(group, 0, kGroupBytes));
    if (out.size() != frames_per_group(stereo, eight_bit)) return fail("XA group buffer of the wrong size");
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
