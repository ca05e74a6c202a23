/*
 * Turns a report tree into bytes and bytes back into a tree. On the way out encode() redacts its
 * own copy of the tree and then prints it; on the way in decode() checks the size, lets
 * parse_value() build the tree and returns it only if format and version match. Both directions
 * recurse: redact() through a finished tree, pull() through the text as the reader advances.
 */
#include "pc/diagnostics/encode.h"

#include <algorithm>

#include "assets/ascii.h"
#include "assets/json_pull.h"

namespace morvek_pc::diagnostics {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::codec::JsonNumber;
using morvek_assets::codec::JsonPull;

namespace {

// Both keep the byte length, so positions in the copy are positions in
// the text.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // "C:\Games" and "c:/games" both fold to "c:/games", which is how the two spellings come
        // to match.
        c = c == '\\' ? '/' : morvek_assets::ascii::lower(c);
    }
    return out;
}

// Searches folded copies but edits the original at the offsets found. Each root sees the text as
// earlier roots left it, so list order matters: with "/data" before "/data/saves", the text
// "/data/saves/a" becomes "<redacted>/saves/a" and the second root no longer matches.
void redact_string(std::string& text, std::span<const std::string> roots) {
    for (const std::string& root : roots) {
        // A root like "/" would blot out every separator, and an empty one would keep the search
        // below from advancing.
        if (root.size() < 2) continue;
        const std::string needle = folded(root);
        const std::string haystack = folded(text);
        std::vector<size_t> found;
        for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
            found.push_back(at);
        // Replaced from the last match to the first: the marker is 10 bytes long and the root may
        // not be, so working forwards would shift the offsets still to be used.
        for (auto at = found.rbegin(); at != found.rend(); ++at) text.replace(*at, needle.size(), kRedacted);
    }
}

// Reads one value at the reader's position into `out`, choosing its kind by the next character. It
// calls itself for elements and members, so the stack grows with the nesting and the reader's
// depth guard is what bounds it.
Status pull(JsonPull& in, nlohmann::json& out) {
    const auto next = in.peek();
    if (!next) return in.peek_error("EOF while parsing a value");
    switch (*next) {
        case 'n':
            MORVEK_TRY(in.null());
            out = nullptr;
            return {};
        case 't':
        case 'f':
            out = MORVEK_TRY(in.boolean());
            return {};
        case '"':
            out = std::string(MORVEK_TRY(in.string()));
            return {};
        case '[': {
            MORVEK_TRY(in.enter());
            in.bump();
            out = nlohmann::json::array();
            bool first = true;
            while (MORVEK_TRY(in.next_element(first))) MORVEK_TRY(pull(in, out.emplace_back()));
            in.leave();
            return in.end_array();
        }
        case '{': {
            MORVEK_TRY(in.enter());
            in.bump();
            out = nlohmann::json::object();
            bool first = true;
            for (;;) {
                const auto key = MORVEK_TRY(in.next_key(first));
                if (!key) break;
                std::string name(*key);
                MORVEK_TRY(in.colon());
                // A repeated key keeps the last value.
                MORVEK_TRY(pull(in, out[std::move(name)]));
            }
            in.leave();
            return in.end_object();
        }
        default: {
            const JsonNumber n = MORVEK_TRY(in.number());
            // The number's kind is kept in the tree, and decode() relies on that: a schema_version
            // read as Float is refused even if it equals 1.
            switch (n.kind) {
                case JsonNumber::Kind::Unsigned: out = n.unsigned_value; break;
                case JsonNumber::Kind::Negative: out = n.signed_value; break;
                case JsonNumber::Kind::Float: out = n.float_value; break;
            }
            return {};
        }
    }
}

}  // namespace

// Strings are edited in place. Ranging over an object visits its values only, which leaves the
// keys alone; numbers, booleans and null match neither test.
void redact(nlohmann::json& value, std::span<const std::string> roots) {
    if (value.is_string()) {
        redact_string(value.get_ref<std::string&>(), roots);
    } else if (value.is_array() || value.is_object()) {
        for (auto& element : value) redact(element, roots);
    }
}

Result<std::vector<uint8_t>> encode(nlohmann::json value, std::span<const std::string> roots) {
    // Has to come before the dump: JSON escaping doubles each backslash, and a root such as
    // "C:\Games" would then no longer be found.
    redact(value, roots);
    std::string text;
    try {
        text = value.dump(2);
    } catch (const nlohmann::json::exception& e) {
        // Text that is not UTF-8; the report's producers never write any.
        return fail(e.what());
    }
    text += '\n';
    return std::vector<uint8_t>(text.begin(), text.end());
}

Result<nlohmann::json> parse_value(std::string_view text) {
    JsonPull in(text);
    nlohmann::json out;
    MORVEK_TRY(pull(in, out));
    MORVEK_TRY(in.finish());
    return out;
}

Result<nlohmann::json> decode(std::span<const uint8_t> bytes) {
    if (bytes.size() > kReportLimit) return fail("Diagnostic report exceeds 16 MiB");
    // The reader skips a leading byte-order mark.
    Result<nlohmann::json> value =
        parse_value(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!value.ok()) return fail("Invalid diagnostic JSON: " + value.error());
    const nlohmann::json& v = *value;
    // The order of the tests matters. Indexing a const object with a missing key is undefined and
    // reading the wrong type throws, so presence and type are settled before each read.
    const bool accepted = v.is_object() && v.contains("format") && v["format"].is_string() &&
                          v["format"].get_ref<const std::string&>() == kReportFormat && v.contains("schema_version") &&
                          v["schema_version"].is_number_unsigned() &&
                          v["schema_version"].get<uint64_t>() == kSchemaVersion;
    if (!accepted) return fail("Unsupported diagnostic report format/version");
    return value;
}

}  // namespace morvek_pc::diagnostics
