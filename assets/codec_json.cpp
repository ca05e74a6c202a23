/*
 * Writes a value tree as JSON text in one recursive walk that appends to a single output string.
 * Both public text forms run this walk and differ in the indent alone: 2 for pretty, -1 for
 * compact. The float conversion serves the step before, when to_json builds the tree from records.
 */
#include "assets/codec_json.h"

#include <algorithm>
#include <charconv>

namespace morvek_assets::codec {

namespace {

// A string as JSON text, as Python writes it with ensure_ascii off. Plain
// printable ASCII needs no escapes and is copied; anything else goes through
// the library, which escapes and replaces invalid UTF-8.
void dump_string(std::string& out, const std::string& text) {
    // Bytes of 0x80 and up fail this test whether char is signed (negative) or unsigned (above
    // 0x7f).
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        // The library's text already has its quotes, hence the early return.
        out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

template <class N>
void dump_integer(std::string& out, N value) {
    // The longest 64-bit values take 20 characters, so the conversion cannot run out of room and
    // its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// indent < 0: compact.
void dump(std::string& out, const Json& j, int indent, int level) {
    auto line_break = [&](int depth) {
        if (indent < 0) return;
        out += '\n';
        out.append(size_t(indent) * size_t(depth), ' ');
    };
    switch (j.type()) {
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: dump_integer(out, j.get<int64_t>()); return;
        case Json::value_t::number_unsigned: dump_integer(out, j.get<uint64_t>()); return;
        case Json::value_t::number_float: out += json_float_text(j.get<double>(), JsonFloatStyle::Python); return;
        case Json::value_t::string: dump_string(out, j.get_ref<const std::string&>()); return;
        case Json::value_t::array:
        case Json::value_t::object: {
            const bool object = j.is_object();
            out += object ? '{' : '[';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                line_break(level + 1);
                if (object) {
                    dump_string(out, it.key());
                    out += indent < 0 ? ":" : ": ";
                }
                dump(out, *it, indent, level + 1);
            }
            // Skipped for an empty container, which stays "[]" or "{}" in the pretty form too.
            if (!first) line_break(level);
            out += object ? '}' : ']';
            return;
        }
        default: out += "null"; return;
    }
}

}  // namespace

// Goes through text: 0.1f prints as "0.1", which is then parsed as the double nearest to 0.1. A
// plain cast would keep the float's rounding error.
double json_float(float value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    double wide = 0;
    std::from_chars(buf, r.ptr, wide);
    return wide;
}

std::string pretty(const Json& j) {
    std::string out;
    dump(out, j, 2, 0);
    return out;
}

std::string compact(const Json& j) {
    std::string out;
    dump(out, j, -1, 0);
    return out;
}

}  // namespace morvek_assets::codec
