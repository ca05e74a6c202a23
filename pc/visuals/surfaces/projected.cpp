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

void put_u64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

uint64_t fingerprint(const std::array<uint32_t, 48>& bits) {
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + 3 * (8 + 64));
    put_u64(bytes, 3);
    for (size_t v = 0; v < 3; ++v) {
        put_u64(bytes, 16);
        for (size_t w = 0; w < 16; ++w)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(bits[v * 16 + w] >> (8 * i)));
    }
    // SipHash-1-3, keys 0: one compression round per block, three to end.
    Sip s;
    const size_t whole = bytes.size() / 8 * 8;
    for (size_t at = 0; at < whole; at += 8) {
        uint64_t m = 0;
        for (int i = 0; i < 8; ++i) m |= uint64_t(bytes[at + i]) << (8 * i);
        s.block(m);
    }
    uint64_t last = uint64_t(bytes.size() & 0xff) << 56;
    for (size_t i = whole; i < bytes.size(); ++i) last |= uint64_t(bytes[i]) << (8 * (i - whole));
    s.block(last);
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

void SourceRange::codec_write(morvek_assets::codec::Writer& w) const {
    w.varint(range.start);
    w.varint(range.end);
    const std::array<uint32_t, 48> none{};
    for (uint32_t word : source ? source->bits : none) w.varint(word);
}

morvek_assets::Status SourceRange::codec_read(morvek_assets::codec::Reader& r) {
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
