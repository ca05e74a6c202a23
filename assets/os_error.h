// The system's text for an errno value, as messages show it.
#pragma once

#include <string>
#include <system_error>

namespace morvek_pc {

inline std::string os_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace morvek_pc
