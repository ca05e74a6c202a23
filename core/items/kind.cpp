/*
 * Checks a raw number against kKinds before casting: 24 becomes Teleport, 25 fails with a message.
 */
#include "core/items/kind.h"

#include "assets/format.h"

namespace morvek_core::items::kind {

morvek_assets::Result<Kind> try_from(uint64_t number) {
    if (number >= kKinds) return morvek_assets::fail(morvek_assets::format("Invalid item kind {}", number));
    return Kind(number);
}

}  // namespace morvek_core::items::kind
