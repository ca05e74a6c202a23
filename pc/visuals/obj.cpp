/*
 * Turns OBJ text into triangles whose corners hold copies of the values they name. decode cuts the
 * text at line feeds, drops what follows a '#', splits the rest into tokens and hands them to
 * Reader::line, which either appends to the lists of positions, colours, texture coordinates and
 * normals or builds a triangle from them. Indices are resolved as soon as a face is read, so
 * statement order matters: a face can use only values that stand above it. The first problem ends
 * the read, and no partial list is returned.
 */
#include "pc/visuals/obj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_pc::visuals::obj {

using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Every number that reaches a triangle lies within this magnitude.
constexpr float kLargest = 1'000'000.0f;
// A line's tokens kept for reading; more are only counted.
constexpr size_t kKeptTokens = 8;

// The kept views point into the caller's text and must not outlive it. The count goes on past the
// eighth token, which lets the exact-count checks in Reader::line refuse an overlong line.
struct Tokens {
    std::array<std::string_view, kKeptTokens> kept;
    size_t count = 0;
};

// Gives the length in bytes of the white space at `at`, or 0 if there is none; `at` must lie
// inside the line. The ASCII range 0x09 to 0x0D includes the carriage return, so the end of a CRLF
// line acts as a separator and never sticks to the last token.
size_t white_space(std::string_view line, size_t at) {
    const auto byte = static_cast<uint8_t>(line[at]);
    if (byte < 0x80) return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 ? 1 : 0;
    return morvek_assets::utf8::white_space_at(line, at);
}

Tokens split(std::string_view line) {
    Tokens out;
    size_t at = 0;
    while (at < line.size()) {
        if (const size_t space = white_space(line, at)) {
            at += space;
            continue;
        }
        const size_t start = at;
        while (at < line.size() && white_space(line, at) == 0) ++at;
        if (out.count < kKeptTokens) out.kept[out.count] = line.substr(start, at - start);
        ++out.count;
    }
    return out;
}

// A decimal f32: an optional sign, digits with an optional point, an
// optional exponent; finite and within kLargest. Read the same in every
// locale.
std::optional<float> number(std::string_view token) {
    std::string_view digits = token;
    bool negative = false;
    // The sign comes off by hand because from_chars refuses a leading "+". "+.5" reads as 0.5,
    // while "+-5" fails the next check, since a second sign is neither a digit nor a point.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // from_chars takes no sign of its own here and no words ("inf", "nan").
    if (digits.empty() || !(digits[0] == '.' || (digits[0] >= '0' && digits[0] <= '9'))) return std::nullopt;
    float value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Below the f32 range the value rounds towards zero; above, it fails.
        long double wide = 0;
        const auto [wide_ptr, wide_ec] = std::from_chars(digits.data(), end, wide, std::chars_format::general);
        if (wide_ptr != end || std::fabs(wide) >= 1) return std::nullopt;
        value = static_cast<float>(wide);
        ptr = wide_ptr;
        ec = std::errc{};
    }
    // The whole token must be consumed: "1.5x" stops at the x and "5e" at the e, so both are
    // refused.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    if (negative) value = -value;
    if (!std::isfinite(value) || std::fabs(value) > kLargest) return std::nullopt;
    return value;
}

// The caller must have checked the token count first. The highest slot read is 6, for a colour
// that starts at slot 4, which stays inside the eight kept. On failure `out` may be partly filled.
template <size_t N>
bool numbers(const Tokens& tokens, size_t first, std::array<float, N>& out) {
    for (size_t i = 0; i < N; ++i) {
        const auto value = number(tokens.kept[first + i]);
        if (!value) return false;
        out[i] = *value;
    }
    return true;
}

// An index into `count` statements: one "+" or "-", then digits, within
// the signed 64-bit range; 1 the first, -1 the latest.
std::optional<size_t> index(std::string_view token, size_t count) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty() || token[0] < '0' || token[0] > '9') return std::nullopt;
    uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), magnitude);
    if (ec != std::errc{} || ptr != token.data() + token.size()) return std::nullopt;
    // The bounds mirror a signed 64-bit integer, whose negative side reaches one further than its
    // positive side. Zero is refused with either sign because OBJ numbering starts at 1.
    constexpr uint64_t kMaxPositive = uint64_t(INT64_MAX);
    if (magnitude > (negative ? kMaxPositive + 1 : kMaxPositive) || magnitude == 0) return std::nullopt;
    // With a count of 5, "1" gives 0, "5" gives 4, "-1" gives 4 and "-5" gives 0; "6" and "-6"
    // give nothing.
    if (!negative) return magnitude <= count ? std::optional<size_t>(magnitude - 1) : std::nullopt;
    return magnitude <= count ? std::optional<size_t>(count - magnitude) : std::nullopt;
}

// The state gathered from the lines so far, so lines must be passed in file order. Positions and
// colours grow together, one of each per "v", so that a single index serves both.
struct Reader {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> colors;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<float, 3>> normals;
    std::string material;
    std::vector<Triangle> triangles;

    // One corner token: position[/uv[/normal]], empty parts after the first
    // left out.
    bool corner(std::string_view token, Corner& out) const {
        std::array<std::string_view, 3> parts;
        size_t count = 0;
        size_t start = 0;
        while (true) {
            const size_t slash = token.find('/', start);
            // Checked before the store, so a fourth part as in "1/2/3/4" fails instead of running
            // past the array. "1//3" gives the parts "1", "" and "3", and the texture coordinate
            // stays zero.
            if (count == parts.size()) return false;
            parts[count++] = token.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        // Resolved against the positions read so far, so -1 is the latest "v" above this face, and
        // later statements cannot shift it.
        const auto p = index(parts[0], positions.size());
        if (!p) return false;
        out.vertex = *p;
        out.position = positions[*p];
        out.color = colors[*p];
        out.uv = {};
        out.normal = {};
        if (count > 1 && !parts[1].empty()) {
            const auto t = index(parts[1], uvs.size());
            if (!t) return false;
            out.uv = uvs[*t];
        }
        if (count > 2 && !parts[2].empty()) {
            const auto n = index(parts[2], normals.size());
            if (!n) return false;
            out.normal = normals[*n];
        }
        return true;
    }

    // The line's problem, if any.
    std::optional<std::string> line(const Tokens& tokens, size_t number) {
        // Needs at least one token; decode skips lines that have none.
        const std::string_view keyword = tokens.kept[0];
        const auto invalid = [&] { return format("OBJ line {}: invalid {}", number, keyword); };
        if (keyword == "v") {
            // The count includes the keyword: 4 for a bare position, 7 with a colour. A position
            // with a fourth coordinate has 5 and is refused.
            if (tokens.count != 4 && tokens.count != 7) return invalid();
            std::array<float, 3> position{};
            std::array<float, 3> color{1, 1, 1};
            if (!numbers(tokens, 1, position)) return invalid();
            if (tokens.count == 7) {
                if (!numbers(tokens, 4, color)) return invalid();
                // Colours out of range are pulled in, not refused: 3, -1, 0.5 becomes 2, 0, 0.5.
                for (float& c : color) c = std::fmin(std::fmax(c, 0.0f), 2.0f);
            }
            positions.push_back(position);
            colors.push_back(color);
        } else if (keyword == "vt") {
            // A third texture coordinate may be present, but it is only counted and its text is
            // never read.
            if (tokens.count != 3 && tokens.count != 4) return invalid();
            std::array<float, 2> uv{};
            if (!numbers(tokens, 1, uv)) return invalid();
            uvs.push_back(uv);
        } else if (keyword == "vn") {
            if (tokens.count != 4) return invalid();
            std::array<float, 3> n{};
            if (!numbers(tokens, 1, n)) return invalid();
            // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector skips the division,
            // which would give NaN, but is still stored so that the numbering of later normals
            // holds.
            const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
            if (length > 0 && std::isfinite(length))
                n = {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
            else
                n = {};
            normals.push_back(n);
        } else if (keyword == "f") {
            if (tokens.count != 4) return format("OBJ line {}: triangulate faces before exporting", number);
            Triangle triangle;
            for (size_t i = 0; i < 3; ++i)
                if (!corner(tokens.kept[1 + i], triangle.corners[i])) return invalid();
            triangle.material = material;
            triangles.push_back(std::move(triangle));
            // Checked after the push, so the list can briefly hold one triangle over the limit;
            // decode reserves room for that one too.
            if (triangles.size() > kMaxTriangles)
                return format("OBJ exceeds {} triangles", morvek_assets::grouped(kMaxTriangles));
        } else if (keyword == "usemtl") {
            // A name containing white space splits into more tokens and is refused. Triangles copy
            // the name, so a change affects only the faces after it.
            if (tokens.count != 2) return invalid();
            material.assign(tokens.kept[1]);
        } else if (keyword != "mtllib" && keyword != "g" && keyword != "o" && keyword != "s") {
            return format("OBJ line {}: unsupported {}", number, keyword);
        }
        return std::nullopt;
    }
};

// Lines that start with "f ": at most the triangles to come, so the list
// grows once.
size_t face_lines(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at + 1 < text.size() && count <= kMaxTriangles; ++at) {
        // The jump to each line feed plus the loop's own step lands on the next line's first
        // character. An indented face is missed here but still read later, since this count only
        // sizes a reservation.
        if (text[at] == 'f' && (at == 0 || text[at - 1] == '\n') && white_space(text, at + 1)) ++count;
        const size_t feed = text.find('\n', at);
        if (feed == std::string_view::npos) break;
        at = feed;
    }
    return count;
}

}  // namespace

Result<std::vector<Triangle>> decode(std::string_view text) {
    Reader reader;
    reader.triangles.reserve(std::min(face_lines(text), kMaxTriangles + 1));
    size_t number = 0;
    size_t start = 0;
    // The `<=` admits a last empty line when the text is empty or ends in a line feed. Blank and
    // comment lines are numbered too, so messages match the line numbers of the file.
    while (start <= text.size()) {
        ++number;
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        // The cut ignores token borders: "usemtl a#b" selects the material "a".
        if (const size_t comment = line.find('#'); comment != std::string_view::npos) line = line.substr(0, comment);
        const Tokens tokens = split(line);
        if (tokens.count != 0)
            if (auto problem = reader.line(tokens, number)) return fail(std::move(*problem));
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    if (reader.triangles.empty()) return fail("OBJ contains no triangles");
    return std::move(reader.triangles);
}

}  // namespace morvek_pc::visuals::obj
