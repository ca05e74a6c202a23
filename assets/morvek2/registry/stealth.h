// The second game's stealth kills as timed scripts: for each of three heroes
// and seven kill styles a list of events by frame, read from the game module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::registry::stealth {

inline constexpr size_t kHeroes = 3;
inline constexpr size_t kStyles = 7;
// A list ends within its first 256 entries.
inline constexpr size_t kMaxEntries = 256;

// Named after the module entry they come from: type 0, 1 and 2 entries, and
// type 4 entries with controls 1 to 5.
struct TypeZero {
    static constexpr std::string_view variant_name = "TypeZero";
    uint8_t parameter = 0;
    MORVEK_FIELDS(parameter)
    bool operator==(const TypeZero&) const = default;
};
struct TypeOne {
    static constexpr std::string_view variant_name = "TypeOne";
    size_t size = 0;   // the parameter's low six bits
    int16_t bits = 0;  // its bits 6-7 moved to bits 10-11
    MORVEK_FIELDS(size, bits)
    bool operator==(const TypeOne&) const = default;
};
struct TypeTwo {
    static constexpr std::string_view variant_name = "TypeTwo";
    uint8_t parameter = 0;
    MORVEK_FIELDS(parameter)
    bool operator==(const TypeTwo&) const = default;
};
#define MORVEK_STEALTH_CONTROL(Name)                           \
    struct Name {                                              \
        static constexpr std::string_view variant_name = #Name; \
        MORVEK_NO_FIELDS()                                     \
        bool operator==(const Name&) const = default;          \
    };
MORVEK_STEALTH_CONTROL(Control1)
MORVEK_STEALTH_CONTROL(Control2)
MORVEK_STEALTH_CONTROL(Control3)
MORVEK_STEALTH_CONTROL(Control4)
MORVEK_STEALTH_CONTROL(Control5)
#undef MORVEK_STEALTH_CONTROL

using StealthAction = std::variant<TypeZero, TypeOne, TypeTwo, Control1, Control2, Control3, Control4, Control5>;

struct StealthEvent {
    int16_t frame = 0;  // in the edition's own frame count
    StealthAction action;

    MORVEK_FIELDS(frame, action)
    bool operator==(const StealthEvent&) const = default;
};

// By hero, then style.
using Table = std::array<std::array<std::vector<StealthEvent>, kStyles>, kHeroes>;

// The 21 lists of the edition's module; European frames converted to five
// sixths.
Result<Table> read(ByteSpan module, edition::Edition edition);

}  // namespace morvek_assets::morvek2::registry::stealth
