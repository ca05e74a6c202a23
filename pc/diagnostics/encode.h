// The bytes of a diagnostic report: the user's folders hidden in its texts,
// written as pretty JSON; and the one way a report is read back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/result.h"

namespace morvek_pc::diagnostics {

// Every report fits easily; a larger file is no report of this program.
inline constexpr uint64_t kReportLimit = 16ull << 20;
inline constexpr std::string_view kReportFormat = "morvek-diagnostic-report";
inline constexpr uint64_t kSchemaVersion = 1;
inline constexpr std::string_view kRedacted = "<redacted>";

// Every occurrence of each root (in list order; roots shorter than 2 bytes
// skipped) in the value's strings replaced by "<redacted>", ASCII case and
// "\" against "/" not told apart; keys are never changed.
void redact(nlohmann::json& value, std::span<const std::string> roots);
// Redacted, then two-space pretty JSON with one final line feed.
morvek_assets::Result<std::vector<uint8_t>> encode(nlohmann::json value, std::span<const std::string> roots);
// A saved report: at most 16 MiB, a byte-order mark dropped, strict JSON,
// the format and schema version 1 exactly.
morvek_assets::Result<nlohmann::json> decode(std::span<const uint8_t> bytes);
// Any strict JSON text as a value tree, nested at most as deep as the
// strict reader's guard allows; the reader's message otherwise.
morvek_assets::Result<nlohmann::json> parse_value(std::string_view text);

}  // namespace morvek_pc::diagnostics
