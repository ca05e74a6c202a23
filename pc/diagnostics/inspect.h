// The summary `inspect-report` prints of a saved report.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/result.h"

namespace morvek_pc::diagnostics {

// Bytes read of a report file: one past the limit, so that an oversized
// file is refused by its size without being read whole.
inline constexpr uint64_t kInspectReadLimit = (16ull << 20) + 1;

// The engine, build, platform, session, runtime, renderer, debug, story and
// model override of the report, its game's AI and activation, and the frame
// average and 95th percentile; each missing source null.
nlohmann::json summary(const nlohmann::json& report);
// The decoded report's summary as pretty JSON with a final line feed;
// the decoder's texts unchanged.
morvek_assets::Result<std::string> inspect(std::span<const uint8_t> bytes);

}  // namespace morvek_pc::diagnostics
