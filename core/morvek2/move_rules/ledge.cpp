/*
 * Looks up the surface a cursor names and tests bits 8 to 11 of its attributes, so 0x0300 counts
 * as special and 0x00FF does not.
 */
#include "core/morvek2/move_rules/ledge.h"

#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::control::ledge {

Result<bool> special_surface(const morvek_assets::morvek2::collision::Collision& stage, const terrain::Surface& at) {
    const auto* node = terrain::surface(stage, at);
    if (!node) return morvek_assets::fail("Invalid Morvek 2 surface index");
    return (node->attributes & 0x0F00) != 0;
}

morvek_assets::Error empty_jump_surface() { return morvek_assets::fail("Empty Morvek 2 jump surface"); }

}  // namespace morvek_core::morvek2::control::ledge
