// Failures of the operating system: its text for an errno value, as messages
// show it, and the error value that keeps the number beside the text.
#pragma once

#include <string>
#include <system_error>

#include "assets/result.h"

namespace morvek_assets {

inline std::string os_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// "{prefix}{text}", keeping the errno for callers that test it.
[[nodiscard]] inline Error os_fail(int error, std::string prefix = {}) {
    return Error{std::move(prefix) + os_text(error), error};
}

}  // namespace morvek_assets
