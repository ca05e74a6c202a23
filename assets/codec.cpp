#include "assets/codec.h"

#include <cstdlib>

#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_assets::codec {

Error ended_early() { return fail("Binary record ends early"); }
Error bad_byte(std::string_view what, uint8_t value) { return fail(format("Invalid {} byte {}", what, value)); }
Error unknown_variant(uint64_t index) { return fail(format("Unknown variant index {}", index)); }
Error invalid_text() { return fail("Binary record text is not valid UTF-8"); }
Error trailing_bytes(size_t count) { return fail(format("Binary record has {} unexpected trailing bytes", count)); }
Error excessive_count(uint64_t count) {
    return fail(format("Binary record count {} exceeds {} elements", count, kMaxEmptyElements));
}

bool utf8_valid(const std::string& s) { return utf8::valid(s); }

void detail::unbounded_through_cursor() { std::abort(); }

Result<uint8_t> Reader::byte() {
    if (pos_ >= data_.size()) return ended_early();
    return data_[pos_++];
}

Error unordered_keys() { return fail("Binary record map keys are not in ascending order"); }
Error repeated_key() { return fail("Binary record map repeats a key"); }

Result<uint64_t> Reader::long_varint(unsigned bits) {
    const unsigned max_bytes = (bits + 6) / 7;
    uint64_t value = 0;
    for (unsigned i = 0; i < max_bytes; ++i) {
        if (pos_ >= data_.size()) return ended_early();
        const uint8_t b = data_[pos_++];
        if (i == max_bytes - 1) {
            if (b & 0x80) return fail(format("Variable-length integer longer than {} bytes", max_bytes));
            const unsigned left = bits - 7 * i;
            if ((b >> left) != 0) return fail(format("Variable-length integer exceeds {} bits", bits));
        }
        if (b == 0 && i > 0) return fail("Variable-length integer has a redundant last byte");
        value |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return value;
    }
    return fail(format("Variable-length integer longer than {} bytes", max_bytes));
}

Result<std::span<const uint8_t>> Reader::raw(size_t n) {
    if (n > data_.size() - pos_) return ended_early();
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

}  // namespace morvek_assets::codec
