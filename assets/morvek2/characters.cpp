#include "assets/morvek2/characters.h"

namespace morvek_assets::morvek2::characters {

std::optional<uint8_t> hero(std::string_view) { return std::nullopt; }

}  // namespace morvek_assets::morvek2::characters
