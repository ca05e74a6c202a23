#include "pc/performance/performance.h"

#include <nlohmann/json.hpp>

namespace morvek_pc::performance {

nlohmann::json Performance::diagnostic_snapshot() const { return nullptr; }

}  // namespace morvek_pc::performance
