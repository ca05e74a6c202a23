// The localized pictures of the screens before a mission and the mission
// briefings, as the main executable's tables name them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::frontend::mission {

// Asset names of a language's screen pictures; the front end reads entries
// 0, 2 and 4 as single TIM pictures and 1 and 5 as picture archives.
struct Screens {
    std::array<std::string, 6> names;
    bool operator==(const Screens&) const = default;

    // From the main executable's bytes, for a language index.
    static Result<Screens> load(ByteSpan main, uint8_t language);
};

}  // namespace morvek_assets::frontend::mission
