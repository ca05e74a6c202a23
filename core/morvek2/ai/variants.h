// The alternatives of the AI's tagged unions: a name with no data, or a name
// holding one payload that is stored and shown as the payload itself, so a
// state that carries another record reads {"Wander": "Begin"} rather than
// wrapping it in a field of its own.
//
//     inline constexpr char kNearby[] = "Nearby";
//     using Ki = std::variant<Unit<kClear>, Payload<kNearby, uint8_t>>;
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"

namespace morvek_assets::codec {
template <class T>
nlohmann::ordered_json to_json(const T& value);
}

namespace morvek_core::morvek2::ai {

template <const char* Name>
struct Unit {
    static constexpr std::string_view variant_name = Name;
    MORVEK_NO_FIELDS()
    bool operator==(const Unit&) const = default;
};

template <const char* Name, class T>
struct Payload {
    static constexpr std::string_view variant_name = Name;
    T value{};

    MORVEK_FIELDS(value)
    bool operator==(const Payload&) const = default;

    // Only callable where the JSON writer is included.
    template <class J = nlohmann::ordered_json>
    J json_write() const {
        return morvek_assets::codec::to_json(value);
    }
};

}  // namespace morvek_core::morvek2::ai
