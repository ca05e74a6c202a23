// The localized pictures of the screens before a mission and the mission
// briefings, as the main executable's tables name them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::frontend::mission {

// Asset names of a language's screen pictures; the front end reads entries
// 0, 2 and 4 as single TIM pictures and 1 and 5 as picture archives.
struct Screens {
    std::array<std::string, 6> names;
    MORVEK_FIELDS(names)
    bool operator==(const Screens&) const = default;

    // From the main executable, for a language index.
    static Result<Screens> load(const executable::Executable& main, uint8_t language);
};

inline constexpr uint32_t kBriefingRecords = 0x8008EA90;
inline constexpr uint32_t kBriefingFirstValues = 0x8008ECA0;
inline constexpr uint32_t kBriefingSecondValues = 0x8008ECF8;

// A mission briefing: two page pictures and the spoken narration.
struct Briefing {
    std::string first_page;   // "DEMO/..." asset names
    std::string second_page;
    audio::stream::Track narration;
    std::array<int16_t, 2> values{};
    MORVEK_FIELDS(first_page, second_page, narration, values)
    bool operator==(const Briefing&) const = default;

    // The briefing of a mission (0 to 10) for a hero (0 or 1) in a language,
    // from the main executable.
    static Result<Briefing> load(const executable::Executable& main, uint8_t language, uint64_t mission,
                                 uint16_t hero);
};

}  // namespace morvek_assets::frontend::mission
