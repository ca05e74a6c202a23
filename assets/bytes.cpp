/*
 * Reads byte ranges and fixed-width fields at 64-bit offsets, testing the range before touching
 * memory. The tests share one helper, outside; check_span and missing differ in the message they
 * give. A failed read returns its error in place of data. slice returns a view, so the caller's
 * buffer must outlive it, while read and text return copies.
 */
#include "assets/bytes.h"

#include <cstring>

#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_assets {

namespace {

// Tests for wrap-around first: offset UINT64_MAX - 1 with width 4 would add up to 2 and seem to
// fit. A zero width at offset == size is inside.
bool outside(uint64_t offset, uint64_t width, uint64_t size) {
    return offset > UINT64_MAX - width || offset + width > size;
}

Error missing(uint64_t offset, uint64_t width, uint64_t size) {
    return fail(format("Missing asset bytes {}+{}, length {}", offset, width, size));
}

}  // namespace

Status check_span(uint64_t offset, uint64_t length, uint64_t size) {
    if (outside(offset, length, size)) return fail(format("Read outside data: {}+{}, length {}", offset, length, size));
    return {};
}

Result<Bytes> ReadAt::read(uint64_t offset, uint64_t length) const {
    // Checked before the allocation, so a length beyond the source gives an error, not a huge
    // buffer.
    MORVEK_TRY(check_span(offset, length, len()));
    Bytes out(static_cast<size_t>(length));
    MORVEK_TRY(read_exact_at(offset, out));
    return out;
}

Status MemoryReadAt::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const {
    MORVEK_TRY(check_span(offset, buffer.size(), bytes_.size()));
    // An empty span or vector may have a null data pointer, which memcpy must not get even for
    // zero bytes.
    if (!buffer.empty()) std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
    return {};
}

Result<ByteSpan> slice(ByteSpan data, uint64_t offset, uint64_t length) {
    if (outside(offset, length, data.size())) return missing(offset, length, data.size());
    return data.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

Result<int16_t> i16_le(ByteSpan data, uint64_t offset) {
    if (outside(offset, 2, data.size())) return missing(offset, 2, data.size());
    return load_i16_le(data.data() + offset);
}

Result<uint16_t> u16_le(ByteSpan data, uint64_t offset) {
    if (outside(offset, 2, data.size())) return missing(offset, 2, data.size());
    return load_u16_le(data.data() + offset);
}

Result<uint32_t> u32_le(ByteSpan data, uint64_t offset) {
    if (outside(offset, 4, data.size())) return missing(offset, 4, data.size());
    return load_u32_le(data.data() + offset);
}

Result<uint32_t> u32_be(ByteSpan data, uint64_t offset) {
    if (outside(offset, 4, data.size())) return missing(offset, 4, data.size());
    return load_u32_be(data.data() + offset);
}

Result<std::array<int16_t, 3>> short3(ByteSpan data, uint64_t offset) {
    if (outside(offset, 6, data.size())) return missing(offset, 6, data.size());
    const uint8_t* p = data.data() + offset;
    return std::array<int16_t, 3>{load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)};
}

Result<uint64_t> relative(ByteSpan data, uint64_t base, uint64_t at) {
    const uint32_t stored = MORVEK_TRY(u32_le(data, at));
    if (base > UINT64_MAX - stored) return fail("Asset offset overflow");
    const uint64_t sum = base + stored;
    // The target must be a byte of data, so a sum equal to the size fails too: base 0x100 plus
    // stored 0x20 needs at least 0x121 bytes.
    if (sum >= data.size()) return missing(sum, 1, data.size());
    return sum;
}

Result<std::string> text(ByteSpan field) {
    size_t end = 0;
    while (end < field.size() && field[end] != 0) ++end;
    // Without a zero byte the whole field is the text; bytes after the first zero are neither
    // checked nor kept.
    auto bytes = field.first(end);
    if (auto fault = utf8::validate(bytes)) return fail("Invalid asset name: " + fault->description());
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace morvek_assets
