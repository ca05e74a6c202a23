// A strict pull reader of JSON (RFC 8259 and nothing more) over a byte span,
// the one reading path of every document users edit. Its errors read like
// serde_json's, so every settings file fails the same way:
//
//     "{problem} at line L column C"
//
// with lines counted from 1 and C the bytes of that line consumed when the
// problem was found: an error about a token already read points at its last
// byte, one found by looking ahead (trailing characters, a missing comma)
// points at the offending byte.
//
// Reading a value with a JSON form (records from their field list, see
// json_read.h):
//
//     #include "assets/json_read.h"
//     Result<Blood> a = codec::read_json<Blood>(bytes);  // std::span<const uint8_t>
//     Result<Blood> b = codec::read_json<Blood>(text);   // std::string_view
//
// Hand-written readers (a type's `Status json_pull(JsonPull&)`) walk the
// tokens in serde's way:
//
//     if (in.peek() != '[') return in.invalid_type("a sequence");
//     MORVEK_TRY(in.enter());
//     in.bump();
//     bool first = true;
//     while (MORVEK_TRY(in.next_element(first))) MORVEK_TRY(in.skip());
//     in.leave();
//     return in.end_array();
//
// Nothing here allocates per token except strings with escapes (one scratch
// buffer) and one bit per open container while skipping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"

namespace morvek_assets::codec {

// A number as the reader classifies it, the way serde_json does: an integer
// is written without fraction or exponent and fits 64 bits (a negative one,
// and "-0", counts as Negative only when it is below zero); anything else is
// floating point.
struct JsonNumber {
    enum class Kind : uint8_t { Unsigned, Negative, Float };
    Kind kind = Kind::Unsigned;
    uint64_t unsigned_value = 0;  // Unsigned
    int64_t signed_value = 0;     // Negative
    double float_value = 0;       // Float
    std::string_view text;        // as written, for reading other widths

    // As an f32, rounded once from the text; none beyond the f32 range,
    // which is refused as the double range is, since no JSON number reads
    // back as an infinity.
    std::optional<float> f32() const;
    // As serde names an unexpected number: "integer `5`", "floating point `1.5`".
    std::string describe() const;
};

// A string quoted the way serde prints it in messages (Rust's debug form):
// in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view s);

// serde's list of accepted names: "expected `a`", "expected `a` or `b`",
// "expected one of `a`, `b`, `c`".
std::string expected_one_of(std::span<const std::string_view> names);

// The bytes after one leading UTF-8 byte-order mark, which several editors
// write at the start of a file; the bytes themselves when there is none.
std::span<const uint8_t> without_byte_order_mark(std::span<const uint8_t> bytes);

class JsonPull {
public:
    // Typed reads nest only as deep as their types; this bounds the stack a
    // record type that contains itself could take. Skipping has no limit.
    static constexpr size_t kMaxDepth = 128;

    // A leading byte-order mark is skipped; lines and columns count from
    // the byte after it.
    explicit JsonPull(std::span<const uint8_t> bytes) : data_(without_byte_order_mark(bytes)) {}
    explicit JsonPull(std::string_view text)
        : JsonPull(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {}

    // The next byte after JSON white space, left unread; none at the end.
    std::optional<uint8_t> peek();
    // Consumes the byte that peek() returned.
    void bump() { ++pos_; }

    // Scalars, each starting at the next byte.
    Status null();
    Result<bool> boolean();
    // Escapes resolved; the view lasts until the next read.
    Result<std::string_view> string();
    Result<JsonNumber> number();
    // Any value, nested to any depth.
    Status skip();
    // After the top-level value: nothing but white space may follow.
    Status finish();

    // Containers, after bump() on the opening bracket. `first` starts true.
    // next_element: whether an element follows (commas and "]" handled).
    Result<bool> next_element(bool& first);
    // next_key: the next key, or none at "}"; read colon() before the value.
    Result<std::optional<std::string_view>> next_key(bool& first);
    Status colon();
    // After the last element or member wanted: the closing bracket, or the
    // error for whatever stands in its place.
    Status end_array();
    Status end_object();
    // After the value of a one-key enumeration object: its closing brace.
    Status end_variant();
    // The nesting guard of typed reads: enter() before bump() on a bracket,
    // leave() after its contents.
    Status enter();
    void leave() { --depth_; }

    // Errors with the position appended.
    Error error(std::string_view problem) const;       // at the bytes consumed
    Error peek_error(std::string_view problem) const;  // counting the next byte
    // "invalid type: {what the next value is}, expected {expected}"; reads
    // the value when it is a scalar, to name it.
    Error invalid_type(std::string_view expected);
    // A number read that does not fit: "invalid value: integer `65536`,
    // expected u16", or "invalid type: floating point `1.5`, ..." for a float.
    Error number_error(const JsonNumber& n, std::string_view expected) const;
    // A number beyond the range of the type it is read as, after it.
    Error out_of_range() const { return error("number out of range"); }
    // An error about the container being read ("missing field", "invalid
    // length"), placed as serde places it: after the white space that
    // follows and after `close` when that comes next.
    Error container_error(uint8_t close, std::string_view problem);

private:
    std::optional<uint8_t> peek_raw() const {
        if (pos_ == data_.size()) return std::nullopt;
        return data_[pos_];
    }
    Status literal(std::string_view rest);
    Status scan_string(bool keep);
    Status scan_escape(bool keep);
    Result<uint16_t> hex4();
    Status scan_number(JsonNumber* out);
    std::string position_text(size_t index) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    size_t depth_ = 0;
    std::string scratch_;
    bool scratch_used_ = false;
    std::string_view last_string_;
    std::vector<uint64_t> open_;  // skip(): one bit per open container, set for an object
};

}  // namespace morvek_assets::codec
