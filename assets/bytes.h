// The random-access byte source every disc reader is written against, and the
// bounds-tested readers of fixed-position fields. Short data never faults:
// each read that would leave its buffer becomes a message naming the offset,
// the width and the length involved.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"

namespace morvek_assets {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// "Read outside data: {offset}+{length}, length {size}" when offset + length
// overflows 64 bits or exceeds size.
Status check_span(uint64_t offset, uint64_t length, uint64_t size);

class ReadAt {
public:
    virtual ~ReadAt() = default;
    // Size of the source in bytes.
    virtual uint64_t len() const = 0;
    // Fills the whole buffer from offset, after check_span on offset, the
    // buffer length and len().
    virtual Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const = 0;
    // An owned copy of length bytes at offset.
    Result<Bytes> read(uint64_t offset, uint64_t length) const;
};

// A ReadAt over bytes held in memory.
class MemoryReadAt final : public ReadAt {
public:
    explicit MemoryReadAt(Bytes bytes) : bytes_(std::move(bytes)) {}
    uint64_t len() const override { return bytes_.size(); }
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override;
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Field readers over a byte span; failures read
// "Missing asset bytes {offset}+{width}, length {n}".
Result<ByteSpan> slice(ByteSpan data, uint64_t offset, uint64_t length);
Result<int16_t> i16_le(ByteSpan data, uint64_t offset);
Result<uint16_t> u16_le(ByteSpan data, uint64_t offset);
Result<uint32_t> u32_le(ByteSpan data, uint64_t offset);
Result<uint32_t> u32_be(ByteSpan data, uint64_t offset);
Result<std::array<int16_t, 3>> short3(ByteSpan data, uint64_t offset);
// base + the u32 at `at`, which must point at a byte inside data.
Result<uint64_t> relative(ByteSpan data, uint64_t base, uint64_t at);
// The bytes up to the first zero byte, as UTF-8 text.
Result<std::string> text(ByteSpan field);

// Readers for data the caller has already bounds-checked.
inline uint16_t load_u16_le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t load_i16_le(const uint8_t* p) { return static_cast<int16_t>(load_u16_le(p)); }
inline uint32_t load_u32_le(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t load_i32_le(const uint8_t* p) { return static_cast<int32_t>(load_u32_le(p)); }
inline uint32_t load_u32_be(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t load_u16_be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Writers into space the caller has already sized.
inline void store_u16_le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void store_u32_le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_u16_be(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void store_u32_be(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void append_u16_le(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void append_u32_le(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace morvek_assets
