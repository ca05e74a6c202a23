#include "assets/codec_json.h"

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

std::string pretty(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace morvek_assets::codec
