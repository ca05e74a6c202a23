#include "assets/codec_json.h"

#include <algorithm>
#include <unordered_set>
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
    // The parsed tree keeps one value per key (the later one); the keys an
    // object repeats are noted in it so that record readers can refuse them.
    struct Open {
        std::unordered_set<std::string> seen;
        std::vector<std::string> repeated;
    };
    std::vector<Open> open;
    size_t depth = 0;
    const Json::parser_callback_t note_repeats = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                if (open.size() <= depth) open.emplace_back();
                open[depth].seen.clear();
                open[depth].repeated.clear();
                ++depth;
                break;
            case Json::parse_event_t::key: {
                Open& object = open[depth - 1];
                const auto& key = parsed.get_ref<const std::string&>();
                if (!object.seen.insert(key).second &&
                    std::find(object.repeated.begin(), object.repeated.end(), key) == object.repeated.end())
                    object.repeated.push_back(key);
                break;
            }
            case Json::parse_event_t::object_end: {
                --depth;
                Open& object = open[depth];
                if (!object.repeated.empty() && parsed.is_object())
                    parsed[std::string(duplicate_keys_member)] = object.repeated;
                break;
            }
            default:
                break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), note_repeats);
    } catch (const Json::parse_error& e) {
        return fail(reword_parse_error(e.what()));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

std::string pretty(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace morvek_assets::codec
