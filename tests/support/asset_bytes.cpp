/*
 * Writes little-endian fields into a byte buffer at any offset, with signed and appending forms
 * built on the unsigned writers.
 */
#include "tests/support/asset_bytes.h"

#include <string>

namespace morvek_test {

namespace {
// Never shortens; resize fills gaps with zeros, so put_u16 at 6 in a 2-byte buffer makes it 8 long
// with bytes 2 to 5 zero.
void grow(Bytes& bytes, size_t end) {
    if (bytes.size() < end) bytes.resize(end);
}
}  // namespace

void put_u8(Bytes& bytes, size_t at, uint8_t value) {
    grow(bytes, at + 1);
    bytes[at] = value;
}

void put_u16(Bytes& bytes, size_t at, uint16_t value) {
    grow(bytes, at + 2);
    morvek_assets::store_u16_le(bytes.data() + at, value);
}

void put_i16(Bytes& bytes, size_t at, int16_t value) { put_u16(bytes, at, static_cast<uint16_t>(value)); }

void put_u32(Bytes& bytes, size_t at, uint32_t value) {
    grow(bytes, at + 4);
    morvek_assets::store_u32_le(bytes.data() + at, value);
}

void push_u16(Bytes& bytes, uint16_t value) { put_u16(bytes, bytes.size(), value); }
void push_i16(Bytes& bytes, int16_t value) { put_i16(bytes, bytes.size(), value); }
void push_u32(Bytes& bytes, uint32_t value) { put_u32(bytes, bytes.size(), value); }

bool bounded_read_message(const std::string& message) {
    // Searching back from position 0 tests the prefix alone, so the rest of that message may vary.
    return message.rfind("Missing asset bytes ", 0) == 0 || message == "Asset offset overflow";
}

}  // namespace morvek_test
