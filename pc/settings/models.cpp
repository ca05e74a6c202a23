/*
 * Caps oversized levels in place; being unsigned, they need no lower bound.
 */
#include "pc/settings/models.h"

#include <algorithm>

namespace morvek_pc::settings::models {

void Models::validate() {
    characters = std::min<uint16_t>(characters, 2);
    foliage = std::min<uint16_t>(foliage, 4);
}

}  // namespace morvek_pc::settings::models
