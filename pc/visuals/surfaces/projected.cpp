/*
 * Gives a flat triangle an identity of 48 words plus a hash, and moves ranges that carry such
 * identities through the codec. create and codec_read both finish in from_bits, which derives the
 * hash from the words, so the two agree. The words are raw float bits, so two triangles match only
 * when bitwise equal: 0.0 and -0.0 make different sources.
 */
#include "pc/visuals/surfaces/projected.h"

#include "assets/codec.h"

#include <cstring>
#include <vector>

namespace morvek_pc::visuals::surfaces::projected {

static_assert(sizeof(render_mesh::Vertex) == 16 * sizeof(uint32_t));

namespace {

uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct Sip {
    uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull,
             v3 = 0x7465646279746573ull;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void block(uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

}  // namespace

uint64_t fingerprint(const std::array<uint32_t, 48>& bits) {
    // SipHash-1-3, keys 0, over the little-endian bytes of: the count 3, then
    // per vertex its word count 16 and its 16 words (224 bytes, whole
    // blocks), fed a block at a time without building the bytes.
    constexpr uint64_t kBytes = 8 + 3 * (8 + 64);
    Sip s;
    s.block(3);
    for (size_t v = 0; v < 3; ++v) {
        s.block(16);
        for (size_t w = 0; w < 16; w += 2)
            s.block(uint64_t(bits[v * 16 + w]) | uint64_t(bits[v * 16 + w + 1]) << 32);
    }
    // The length is a multiple of eight, so the last block carries no leftover bytes, only the
    // length's low byte at the top: 224 = 0xe0 gives 0xe000000000000000.
    s.block((kBytes & 0xff) << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Source Source::from_bits(const std::array<uint32_t, 48>& bits) {
    Source s;
    s.bits = bits;
    s.fingerprint = projected::fingerprint(bits);
    return s;
}

Source Source::create(const std::array<render_mesh::Vertex, 3>& vertices) {
    std::array<uint32_t, 48> bits;
    std::memcpy(bits.data(), static_cast<const void*>(vertices.data()), sizeof(bits));
    return from_bits(bits);
}

std::array<render_mesh::Vertex, 3> Source::vertices() const {
    std::array<render_mesh::Vertex, 3> out;
    std::memcpy(static_cast<void*>(out.data()), bits.data(), sizeof(bits));
    return out;
}

// A null source is written as 48 zeros, which keeps the layout fixed; codec_read then builds a
// non-null source from them.
void SourceRange::codec_write(morvek_assets::codec::Writer& w) const {
    w.varint(range.start);
    w.varint(range.end);
    const std::array<uint32_t, 48> none{};
    for (uint32_t word : source ? source->bits : none) w.varint(word);
}

morvek_assets::Status SourceRange::codec_read(morvek_assets::codec::Reader& r) {
    // Everything is read into locals and assigned at the end, so a refused range leaves the object
    // as it was. An empty range, such as start 5 and end 5, is accepted.
    Range read;
    read.start = uint32_t(MORVEK_TRY(r.varint(32)));
    read.end = uint32_t(MORVEK_TRY(r.varint(32)));
    // Renderers index the decal list with it.
    if (read.start > read.end) return morvek_assets::Error{"Invalid decal source range"};
    std::array<uint32_t, 48> bits;
    for (uint32_t& word : bits) word = uint32_t(MORVEK_TRY(r.varint(32)));
    range = read;
    source = std::make_shared<const Source>(Source::from_bits(bits));
    return {};
}

}  // namespace morvek_pc::visuals::surfaces::projected
