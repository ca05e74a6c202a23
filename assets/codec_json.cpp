#include "assets/codec_json.h"

#include <charconv>

namespace morvek_assets::codec {

namespace {

// indent < 0: compact.
void dump(std::string& out, const Json& j, int indent, int level) {
    auto line_break = [&](int depth) {
        if (indent < 0) return;
        out += '\n';
        out.append(size_t(indent) * size_t(depth), ' ');
    };
    switch (j.type()) {
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); return;
        case Json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); return;
        case Json::value_t::number_float: out += json_float_text(j.get<double>(), JsonFloatStyle::Python); return;
        case Json::value_t::string: out += j.dump(-1, ' ', false, Json::error_handler_t::replace); return;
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
                    out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
                    out += indent < 0 ? ":" : ": ";
                }
                dump(out, *it, indent, level + 1);
            }
            if (!first) line_break(level);
            out += object ? '}' : ']';
            return;
        }
        default: out += "null"; return;
    }
}

}  // namespace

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
