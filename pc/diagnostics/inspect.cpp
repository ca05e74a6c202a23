/*
 * Reduces a saved report to a short summary and prints it as text. inspect() decodes the bytes,
 * passes the tree to summary() and dumps the result; a decoding failure ends it before any summary
 * is made. member() does the lookups and answers null for whatever is absent, so the summary keeps
 * the same keys for every accepted report.
 */
#include "pc/diagnostics/inspect.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "pc/diagnostics/encode.h"

namespace morvek_pc::diagnostics {

namespace {

using nlohmann::json;

json member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? json(nullptr) : *found;
}

}  // namespace

json summary(const json& report) {
    json out = json::object();
    for (const std::string_view key :
         {"engine", "build", "platform", "session", "runtime", "renderer", "debug", "story", "model_override"})
        out[std::string(key)] = member(report, key);
    // A report without a game gives null here, and member() of null is null again, so the lookups
    // below need no test of their own.
    const json game = member(report, "game");
    out["ai"] = member(game, "ai");
    out["activation"] = member(game, "activation");
    const json performance = member(report, "performance");
    // The two frame figures are renamed on the way, with the unit added to the key.
    out["performance"] = {{"average_ms", member(performance, "frame_average")},
                          {"p95_ms", member(performance, "frame_p95")}};
    return out;
}

morvek_assets::Result<std::string> inspect(std::span<const uint8_t> bytes) {
    const json report = MORVEK_TRY(decode(bytes));
    return summary(report).dump(2) + "\n";
}

}  // namespace morvek_pc::diagnostics
