// The second game's characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvek_assets::morvek2::characters {

// Which of the three heroes (0 Vendaryo, 1 Quira, 2 Brennomar) a model name
// or asset stem stands for. Not in this build: none.
std::optional<uint8_t> hero(std::string_view name);

}  // namespace morvek_assets::morvek2::characters
