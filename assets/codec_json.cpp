#include "assets/codec_json.h"

#include <charconv>
#include <optional>
#include <set>
#include <vector>

namespace morvek_assets::codec {

namespace {

// nlohmann's parse errors read
// "[json.exception.parse_error.101] parse error at line 1, column 5: {problem}";
// the user sees "{problem} at line {line} column {column}".
std::string reword_parse_error(const std::string& what) {
    const std::string marker = "at line ";
    const size_t at = what.find(marker);
    if (at == std::string::npos) return what;
    const size_t line_start = at + marker.size();
    const size_t comma = what.find(", column ", line_start);
    if (comma == std::string::npos) return what;
    const size_t column_start = comma + 9;
    const size_t colon = what.find(": ", column_start);
    if (colon == std::string::npos) return what;
    return format("{} at line {} column {}", what.substr(colon + 2), what.substr(line_start, comma - line_start),
                  what.substr(column_start, colon - column_start));
}

}  // namespace

Result<Json> parse_json_text(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return fail(reword_parse_error(e.what()));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

Result<Json> parse_json_text_unique(std::string_view text) {
    std::vector<std::set<std::string>> open;
    std::optional<std::string> duplicate;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!open.back().insert(key).second && !duplicate) duplicate = key;
        }
        return true;
    };
    Json j;
    try {
        j = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::parse_error& e) {
        return fail(reword_parse_error(e.what()));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (duplicate) return fail(format("duplicate field `{}`", *duplicate));
    return j;
}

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
