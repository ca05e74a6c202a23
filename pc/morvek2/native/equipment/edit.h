// What a click on the equipment screen asks for; the campaign queues it as
// an action for the screen's next step.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "assets/fields.h"

namespace morvek_pc::morvek2::native::equipment {

namespace edit {
struct Select {
    static constexpr std::string_view variant_name = "Select";
    size_t index = 0;  // an entry of the item grid
    MORVEK_FIELDS(index)
    bool operator==(const Select&) const = default;
};
struct Add {
    static constexpr std::string_view variant_name = "Add";
    MORVEK_NO_FIELDS()
    bool operator==(const Add&) const = default;
};
struct Remove {
    static constexpr std::string_view variant_name = "Remove";
    MORVEK_NO_FIELDS()
    bool operator==(const Remove&) const = default;
};
}  // namespace edit
using Edit = std::variant<edit::Select, edit::Add, edit::Remove>;

}  // namespace morvek_pc::morvek2::native::equipment
