/*
 * Compares two equipment entries, the model through same_content and the placement fields by plain
 * equality.
 */
#include "assets/weapon/equipment.h"

#include "assets/shared.h"

namespace morvek_assets::weapon {

bool Equipment::Entry::operator==(const Entry& other) const {
    return same_content(model, other.model) && attachment == other.attachment && slot == other.slot &&
           offset == other.offset && grip == other.grip;
}

}  // namespace morvek_assets::weapon
