// An enumeration read from JSON in serde's enum form alone: its name, or a
// one-key object of the name and null; any other value is "expected value",
// where an enumeration without it names the value's type. Place beside the
// enumeration's names:
//
//     MORVEK_ENUM_NAMES(Stages, "chosen", "random", "tour")
//     MORVEK_ENUM_JSON_STRICT(Stages)
#pragma once

#define MORVEK_ENUM_JSON_STRICT(Type) \
    [[maybe_unused]] constexpr bool enum_json_strict(Type) { return true; }
