/*
 * Reads JSON from a byte span token by token, without building a tree. For a container the caller
 * loops over next_element or next_key, reads a value each time, and then calls the matching end
 * method to consume the closing byte. The methods share the cursor pos_, from which error
 * positions are derived: error reports the bytes read so far, peek_error includes the byte that
 * peek stopped at. Text goes through scan_string, which leaves its result in last_string_, while
 * skip checks and passes over a whole value without storing it.
 */
#include "assets/json_pull.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_assets::codec {

namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";

bool digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool white(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

int hex_value(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Whether a number text that the standard parser found out of range is tiny
// (it underflows to zero, as serde_json reads it) rather than too large: the
// decimal exponent of its first significant digit is below zero.
bool underflows(std::string_view text) {
    // The text has already passed the number grammar, so it is not empty and an exponent mark is
    // followed by at least one digit.
    size_t i = text[0] == '-' ? 1 : 0;
    int64_t lead = 0;  // decimal exponent of the first significant digit
    bool found = false;
    int64_t integer_digits = 0;
    for (; i < text.size() && digit(uint8_t(text[i])); ++i) {
        if (!found && text[i] != '0') found = true;
        if (found) ++integer_digits;
    }
    if (found) {
        // The first of three integer digits stands for hundreds, exponent 2: 100e-400 gives 2 -
        // 400 = -398 and so underflows.
        lead = integer_digits - 1;
    } else if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && digit(uint8_t(text[i])); ++i) {
            // Counts the places after the point up to the first digit that is not zero: 0.001e-400
            // gives -3 - 400 = -403.
            --lead;
            if (text[i] != '0') {
                found = true;
                break;
            }
        }
    }
    const size_t e = text.find_first_of("eE");
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        size_t j = e + 1;
        const bool negative = text[j] == '-';
        if (text[j] == '-' || text[j] == '+') ++j;
        // The cap keeps the next multiplication by ten well inside 64 bits, however many exponent
        // digits follow.
        for (; j < text.size(); ++j) exponent = std::min<int64_t>(exponent * 10 + (text[j] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    // A rough test is enough, because only numbers already found out of range come here, and their
    // exponents lie far from zero on one side or the other.
    return lead + exponent < 0;
}

}  // namespace

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                // The cast matters where char is signed: a byte from 0x80 up would be negative
                // there and count as a control character.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                else
                    out += c;
        }
    }
    return out + "\"";
}

// Integers convert from their exact 64-bit value. A number that fits a double can still be out of
// range here: 1e39 gives no value, -1e-60 gives -0.0.
std::optional<float> JsonNumber::f32() const {
    switch (kind) {
        case Kind::Unsigned: return static_cast<float>(unsigned_value);
        case Kind::Negative: return static_cast<float>(signed_value);
        case Kind::Float: break;
    }
    // Read from the text, not through the double, which could round twice.
    float value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here: the sign and the side of
        // the range give the result, with no cast of an out-of-range double.
        if (!underflows(text)) return std::nullopt;
        return text[0] == '-' ? -0.0f : 0.0f;
    }
    return value;
}

std::string JsonNumber::describe() const {
    switch (kind) {
        case Kind::Unsigned: return format("integer `{}`", unsigned_value);
        case Kind::Negative: return format("integer `{}`", signed_value);
        case Kind::Float: break;
    }
    return format("floating point `{}`", json_float_text(float_value, JsonFloatStyle::Serde));
}

std::string expected_one_of(std::span<const std::string_view> names) {
    if (names.empty()) return "there are none";
    if (names.size() == 1) return format("expected `{}`", names[0]);
    if (names.size() == 2) return format("expected `{}` or `{}`", names[0], names[1]);
    std::string out = "expected one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += format("`{}`", names[i]);
    }
    return out;
}

// Moves the cursor past white space for good, so afterwards pos_ stands on the byte returned. An
// empty result means the end of the input.
std::optional<uint8_t> JsonPull::peek() {
    while (pos_ < data_.size() && white(data_[pos_])) ++pos_;
    return peek_raw();
}

std::string JsonPull::position_text(size_t index) const {
    size_t line = 1;
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        if (data_[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return format(" at line {} column {}", line, index - start);
}

std::span<const uint8_t> without_byte_order_mark(std::span<const uint8_t> bytes) {
    constexpr uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
    // Only a complete mark is dropped, and only one; shorter input is returned as it is.
    if (bytes.size() >= 3 && std::equal(std::begin(kMark), std::end(kMark), bytes.begin())) return bytes.subspan(3);
    return bytes;
}

Error JsonPull::error(std::string_view problem) const { return Error{std::string(problem) + position_text(pos_)}; }

Error JsonPull::peek_error(std::string_view problem) const {
    // In [1 2] the cursor stands at index 3, on the 2, and column 4 is reported. At the end of the
    // input there is no further byte to count, hence the clamp.
    return Error{std::string(problem) + position_text(std::min(pos_ + 1, data_.size()))};
}

// The caller has consumed the first letter. A wrong letter counts as read, so the position falls
// just after it. What follows the word is not looked at: the x of nullx is left to the next call.
Status JsonPull::literal(std::string_view rest) {
    for (char c : rest) {
        if (pos_ == data_.size()) return error(kEofValue);
        if (data_[pos_++] != static_cast<uint8_t>(c)) return error("expected ident");
    }
    return {};
}

Status JsonPull::null() {
    if (peek() != 'n') return invalid_type("unit");
    bump();
    return literal("ull");
}

Result<bool> JsonPull::boolean() {
    const auto p = peek();
    if (p == 't') {
        bump();
        MORVEK_TRY(literal("rue"));
        return true;
    }
    if (p == 'f') {
        bump();
        MORVEK_TRY(literal("alse"));
        return false;
    }
    return invalid_type("a boolean");
}

// The view points into the input when the string has no escapes and into scratch_ otherwise. The
// next string read with keep set clears scratch_, so a caller that needs the text longer must copy
// it.
Result<std::string_view> JsonPull::string() {
    if (peek() != '"') return invalid_type("a string");
    bump();
    MORVEK_TRY(scan_string(true));
    return last_string_;
}

Result<uint16_t> JsonPull::hex4() {
    if (data_.size() - pos_ < 4) {
        // Moving to the end first makes the error report the end of the input, not the place where
        // the digits began.
        pos_ = data_.size();
        return error(kEofString);
    }
    // An invalid digit is reported just after it, as serde_json does.
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hex_value(data_[pos_++]);
        if (h < 0) return error("invalid escape");
        value = value * 16 + h;
    }
    return static_cast<uint16_t>(value);
}

// The backslash is already consumed. With keep false the escape is checked just as strictly but
// nothing is stored, so skip and string accept the same escapes.
Status JsonPull::scan_escape(bool keep) {
    if (pos_ == data_.size()) return error(kEofString);
    const uint8_t c = data_[pos_++];
    char plain = 0;
    switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return error("invalid escape");
    }
    if (c != 'u') {
        if (keep) scratch_ += plain;
        return {};
    }
    const uint16_t first = MORVEK_TRY(hex4());
    char32_t code = first;
    // A low half is valid only after a high one, which the branch below reads, so one met first is
    // refused.
    if (first >= 0xDC00 && first <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (first >= 0xD800 && first <= 0xDBFF) {
        // The high half of a pair: the low half must follow as its own escape.
        for (uint8_t expected : {uint8_t('\\'), uint8_t('u')}) {
            if (pos_ == data_.size()) return error(kEofString);
            // The byte that breaks the pair counts as read.
            if (data_[pos_++] != expected) return error("unexpected end of hex escape");
        }
        const uint16_t second = MORVEK_TRY(hex4());
        if (second < 0xDC00 || second > 0xDFFF) return error("lone leading surrogate in hex escape");
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(second) - 0xDC00);
    }
    if (keep) utf8::append(scratch_, code);
    return {};
}

// Starts just after the opening quote and ends just after the closing one. Each pass of the outer
// loop takes one segment of plain bytes, then the quote, escape or control byte that ended it.
Status JsonPull::scan_string(bool keep) {
    if (keep) scratch_.clear();
    scratch_used_ = false;
    bool bad_text = false;
    // The first byte of the current segment, which is not yet in scratch_; it moves past each
    // escape.
    size_t start = pos_;
    const size_t size = data_.size();
    while (true) {
        bool high = false;
        // Eight plain bytes at a time (no quote, backslash, control or
        // non-ASCII byte): long texts such as embedded files are mostly that.
        constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        while (pos_ + 8 <= size) {
            uint64_t w;
            // memcpy, because the position need not be aligned. The byte order does not matter, as
            // the test only asks whether some byte is special.
            std::memcpy(&w, data_.data() + pos_, 8);
            // The exclusive or turns a wanted byte into zero, and subtracting one from zero sets
            // its high bit. A borrow can also flag a neighbouring byte, but that merely hands the
            // block to the loop below, which tests each byte exactly.
            const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
            const uint64_t special = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                     ((w - kOnes * 0x20) & ~w) | w;
            if (special & kHighs) break;
            pos_ += 8;
        }
        while (pos_ < size) {
            const uint8_t b = data_[pos_];
            if (b == '"' || b == '\\' || b < 0x20) break;
            // A non-ASCII byte does not end the segment; it only makes the segment go through
            // UTF-8 validation.
            high = high || b >= 0x80;
            ++pos_;
        }
        // Invalid UTF-8 is reported at the closing quote, once the string's
        // escapes have been checked.
        if (high && utf8::validate(data_.subspan(start, pos_ - start))) bad_text = true;
        if (pos_ == size) return error(kEofString);
        const uint8_t b = data_[pos_];
        const std::string_view segment(reinterpret_cast<const char*>(data_.data() + start), pos_ - start);
        if (b == '"') {
            ++pos_;
            // Checking segment by segment misses nothing: a character interrupted by an escape is
            // already invalid in the segment where it starts.
            if (bad_text) return error("invalid unicode code point");
            if (keep) {
                // After an escape the text is in scratch_ and needs its last segment; without one,
                // the view of the input serves and nothing is copied.
                if (scratch_used_) {
                    scratch_ += segment;
                    last_string_ = scratch_;
                } else {
                    last_string_ = segment;
                }
            }
            return {};
        }
        if (b == '\\') {
            if (keep) scratch_ += segment;
            scratch_used_ = true;
            ++pos_;
            MORVEK_TRY(scan_escape(keep));
            start = pos_;
            continue;
        }
        // The control byte counts as read, so the reported position is just after it.
        ++pos_;
        return error("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// The cursor must stand on a byte, a minus or a digit, since it is read unchecked. With a null out
// only the grammar is checked: skip passes over 1e999, which number refuses as out of range.
Status JsonPull::scan_number(JsonNumber* out) {
    const size_t start = pos_;
    const size_t size = data_.size();
    const bool negative = data_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ == size) return error(kEofValue);
    const uint8_t lead = data_[pos_++];
    uint64_t magnitude = 0;
    bool wide = false;  // beyond 64 bits
    bool fraction = false;
    if (lead == '0') {
        // A zero ends the integer part, so 01 is refused, with the position at the second digit.
        if (pos_ < size && digit(data_[pos_])) return peek_error("invalid number");
    } else if (lead >= '1' && lead <= '9') {
        magnitude = lead - '0';
        for (; pos_ < size && digit(data_[pos_]); ++pos_) {
            const uint64_t d = data_[pos_] - '0';
            // Tests before multiplying whether magnitude * 10 + d still fits: 18446744073709551615
            // is kept, while a last digit of 6 sets wide. The remaining digits are still consumed,
            // and the number is then read as floating point.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) wide = true;
            if (!wide) magnitude = magnitude * 10 + d;
        }
    } else {
        return error("invalid number");
    }
    if (pos_ < size && data_[pos_] == '.') {
        ++pos_;
        fraction = true;
        if (pos_ == size) return peek_error(kEofValue);
        if (!digit(data_[pos_])) return peek_error("invalid number");
        while (pos_ < size && digit(data_[pos_])) ++pos_;
    }
    if (pos_ < size && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
        ++pos_;
        fraction = true;
        if (pos_ < size && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
        if (pos_ == size) return error(kEofValue);
        if (!digit(data_[pos_++])) return error("invalid number");
        while (pos_ < size && digit(data_[pos_])) ++pos_;
    }
    if (!out) return {};
    // A view of the input, not a copy; f32 reads the number from it again.
    out->text = std::string_view(reinterpret_cast<const char*>(data_.data() + start), pos_ - start);
    constexpr uint64_t kMostNegative = uint64_t{1} << 63;
    if (!fraction && !wide) {
        if (!negative) {
            out->kind = JsonNumber::Kind::Unsigned;
            out->unsigned_value = magnitude;
            return {};
        }
        // serde_json reads "-0" as floating point, like any negative it
        // cannot hold as a 64-bit integer.
        if (magnitude != 0 && magnitude <= kMostNegative) {
            out->kind = JsonNumber::Kind::Negative;
            // The magnitude 2^63 does not fit a signed 64-bit integer, so it cannot be cast and
            // negated like the others. One further, -9223372036854775809, has already been left to
            // floating point.
            out->signed_value = magnitude == kMostNegative ? std::numeric_limits<int64_t>::min()
                                                            : -static_cast<int64_t>(magnitude);
            return {};
        }
    }
    out->kind = JsonNumber::Kind::Float;
    const auto r = std::from_chars(out->text.data(), out->text.data() + out->text.size(), out->float_value);
    if (r.ec == std::errc::result_out_of_range) {
        // 1e999 is an error, while 1e-999 becomes zero with the sign of the text.
        if (!underflows(out->text)) return out_of_range();
        out->float_value = negative ? -0.0 : 0.0;
    }
    return {};
}

Result<JsonNumber> JsonPull::number() {
    const auto p = peek();
    if (!p || !(*p == '-' || digit(*p))) return invalid_type("a number");
    JsonNumber n;
    MORVEK_TRY(scan_number(&n));
    return n;
}

// Reads the offending scalar whole, so that the message can show it and the position falls after
// it: boolean on 12 gives "invalid type: integer `12`, expected a boolean". A malformed scalar
// returns its own error instead. An array or object is only named and stays unread.
Error JsonPull::invalid_type(std::string_view expected) {
    const auto p = peek();
    if (!p) return peek_error(kEofValue);
    std::string what;
    switch (*p) {
        case 'n':
            bump();
            if (auto s = literal("ull"); !s.ok()) return std::move(s).take_error();
            what = "null";
            break;
        case 't':
        case 'f': {
            // This cannot come back here: the next byte is t or f, and boolean calls invalid_type
            // only for other bytes.
            auto b = boolean();
            if (!b.ok()) return std::move(b).take_error();
            what = *b ? "boolean `true`" : "boolean `false`";
            break;
        }
        case '"': {
            bump();
            if (auto s = scan_string(true); !s.ok()) return std::move(s).take_error();
            what = "string " + quoted(last_string_);
            break;
        }
        case '[': what = "sequence"; break;
        case '{': what = "map"; break;
        default: {
            if (*p != '-' && !digit(*p)) return peek_error("expected value");
            JsonNumber n;
            if (auto s = scan_number(&n); !s.ok()) return std::move(s).take_error();
            what = n.describe();
        }
    }
    return error(format("invalid type: {}, expected {}", what, expected));
}

// For a number already consumed by the caller: a floating-point one is of the wrong type, while an
// integer has the right type but a value that does not fit.
Error JsonPull::number_error(const JsonNumber& n, std::string_view expected) const {
    const char* problem = n.kind == JsonNumber::Kind::Float ? "invalid type" : "invalid value";
    return error(format("{}: {}, expected {}", problem, n.describe(), expected));
}

// Steps over the closing byte when it comes next, so that the position includes it.
Error JsonPull::container_error(uint8_t close, std::string_view problem) {
    if (peek() == close) bump();
    return error(problem);
}

Status JsonPull::enter() {
    // The limit is tested before counting, so a refused container leaves depth_ unchanged.
    if (depth_ == kMaxDepth) return peek_error("recursion limit exceeded");
    ++depth_;
    return {};
}

// The caller keeps one flag per array, true at the start. On false the closing bracket is still
// unread, for end_array to consume; on true the cursor stands on the element. A comma before the
// first element passes here and is refused by whatever reads the value.
Result<bool> JsonPull::next_element(bool& first) {
    auto p = peek();
    if (p == ']') return false;
    if (p == ',' && !first) {
        bump();
        p = peek();
    } else if (p) {
        if (!first) return peek_error("expected `,` or `]`");
        first = false;
    } else {
        return peek_error(kEofList);
    }
    // A bracket seen here can only follow a comma, since one without a comma returned false above.
    if (p == ']') return peek_error("trailing comma");
    if (!p) return peek_error(kEofValue);
    return true;
}

// Follows the same protocol as next_element, with an empty result when the closing brace is next.
// The key is consumed but its colon is not, so colon must follow. A key with escapes lives in
// scratch_, so it must be used or copied before a string value is read.
Result<std::optional<std::string_view>> JsonPull::next_key(bool& first) {
    auto p = peek();
    if (p == '}') return std::optional<std::string_view>();
    if (p == ',' && !first) {
        bump();
        p = peek();
    } else if (p) {
        if (!first) return peek_error("expected `,` or `}`");
        first = false;
    } else {
        return peek_error(kEofObject);
    }
    if (p == '"') return std::optional<std::string_view>(MORVEK_TRY(string()));
    if (p == '}') return peek_error("trailing comma");
    if (p) return peek_error("key must be a string");
    return peek_error(kEofValue);
}

Status JsonPull::colon() {
    const auto p = peek();
    if (p == ':') {
        bump();
        return {};
    }
    if (p) return peek_error("expected `:`");
    return peek_error(kEofObject);
}

Status JsonPull::end_array() {
    const auto p = peek();
    if (p == ']') {
        bump();
        return {};
    }
    // Reached by a caller that stops after the elements it wanted: with [1,2,3] read as a pair,
    // the comma is consumed and the 3 is reported as trailing characters.
    if (p == ',') {
        bump();
        return peek() == ']' ? peek_error("trailing comma") : peek_error("trailing characters");
    }
    if (p) return peek_error("trailing characters");
    return peek_error(kEofList);
}

Status JsonPull::end_object() {
    const auto p = peek();
    if (p == '}') {
        bump();
        return {};
    }
    // Unlike in end_array, the comma is not consumed and is itself the position reported, whatever
    // follows it.
    if (p == ',') return peek_error("trailing comma");
    if (p) return peek_error("trailing characters");
    return peek_error(kEofObject);
}

Status JsonPull::end_variant() {
    const auto p = peek();
    if (p == '}') {
        bump();
        return {};
    }
    // Uses error, not peek_error, so the position stops short of the byte in the way.
    if (p) return error("expected value");
    return error(kEofObject);
}

Status JsonPull::finish() {
    // peek has passed over trailing white space, so whatever it finds is surplus.
    if (peek()) return peek_error("trailing characters");
    return {};
}

Status JsonPull::skip() {
    // The open containers live in a bit stack (set for an object), not on
    // the call stack, so a hostile file's nesting costs one bit a level.
    size_t depth = 0;
    auto push = [&](bool object) {
        // One word holds 64 levels: the container at depth 64 uses bit 0 of word 1. The words stay
        // in open_ for later calls, which start again from depth 0.
        if (depth / 64 == open_.size()) open_.push_back(0);
        const uint64_t bit = uint64_t{1} << (depth % 64);
        // The bit is written either way, because an earlier container at this depth may have left
        // the opposite value.
        open_[depth / 64] = object ? open_[depth / 64] | bit : open_[depth / 64] & ~bit;
        ++depth;
    };
    // Needs depth above zero, which the closing loop ensures.
    auto top_is_object = [&] { return (open_[(depth - 1) / 64] >> ((depth - 1) % 64)) & 1; };
    // Reads a key and its colon, after the caller found a string next.
    auto member_key = [&]() -> Status {
        const auto p = peek();
        if (!p) return peek_error(kEofObject);
        if (p == '}') return peek_error("trailing comma");
        if (p != '"') return peek_error("key must be a string");
        bump();
        MORVEK_TRY(scan_string(false));
        return colon();
    };
    // For {"a":[1]} the object opens and its key is read, the array opens, the 1 completes a
    // value, and the loop at the end then closes the array and the object and returns at depth 0.
    while (true) {
        // One value, or the opening of a container.
        const auto p = peek();
        if (!p) return peek_error(kEofValue);
        bool opened = false;
        switch (*p) {
            case 'n': bump(); MORVEK_TRY(literal("ull")); break;
            case 't': bump(); MORVEK_TRY(literal("rue")); break;
            case 'f': bump(); MORVEK_TRY(literal("alse")); break;
            case '"': bump(); MORVEK_TRY(scan_string(false)); break;
            case '[':
            case '{':
                bump();
                push(*p == '{');
                opened = true;
                break;
            default:
                if (*p != '-' && !digit(*p)) return peek_error("expected value");
                MORVEK_TRY(scan_number(nullptr));
        }
        if (opened) {
            // p is a copy of the opening byte, so it still tells the kind after the cursor has
            // moved on.
            const uint8_t close = *p == '{' ? '}' : ']';
            if (!peek()) return peek_error(*p == '{' ? kEofObject : kEofList);
            if (peek() == close) {
                bump();
                // An empty container is a complete value in itself, so control goes on to the
                // closing loop.
                --depth;
            } else {
                // The next pass expects a value, so an object's first key and colon must be
                // consumed before it.
                if (*p == '{') MORVEK_TRY(member_key());
                continue;
            }
        }
        // A value is complete: close every container that ends here.
        while (depth > 0) {
            const bool object = top_is_object();
            const auto q = peek();
            if (q == ',') {
                bump();
                if (object) {
                    // The comma announces another member, so its key is read here and the next
                    // pass finds the value.
                    MORVEK_TRY(member_key());
                } else if (peek() == ']') {
                    return peek_error("trailing comma");
                }
                break;
            }
            if (q == (object ? '}' : ']')) {
                bump();
                --depth;
                continue;
            }
            if (!q) return peek_error(object ? kEofObject : kEofList);
            return peek_error(object ? "expected `,` or `}`" : "expected `,` or `]`");
        }
        // Also reached at once by a lone scalar, for which the closing loop never runs. After a
        // comma depth is above zero and another pass reads the next value.
        if (depth == 0) return {};
    }
}

}  // namespace morvek_assets::codec
