/*
 * Gives the body's character kind as the donor type, or none without a character; `voice` stays
 * null.
 */
#include "pc/visuals/appearance/behavior.h"

#include "pc/visuals/appearance/library.h"

namespace morvek_pc::visuals::appearance::import {

morvek_assets::Result<Donor> actor_behavior(const library::Library&, const library::Body& body) {
    Donor donor;
    if (body.character) donor.type = uint16_t(body.character->kind);
    return donor;
}

}  // namespace morvek_pc::visuals::appearance::import
