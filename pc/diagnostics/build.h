// What a diagnostic report says about the program that wrote it and the
// machine it ran on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace morvek_pc::diagnostics {

// "version", "revision", "target", "profile", "compiler" and
// "debug_assertions": all fixed when the program is built.
nlohmann::json build();

// "os", "architecture", "pointer_bits", "byte_order" of the build, the
// logical processors (null for 0) and the system's version line (null when
// it cannot be read).
nlohmann::json platform();

// The system's name, release, version and machine joined by spaces.
std::optional<std::string> system_version();

// Whole milliseconds since 1970, truncated; none before it.
std::optional<uint64_t> unix_milliseconds(int64_t nanoseconds_since_1970);

}  // namespace morvek_pc::diagnostics
