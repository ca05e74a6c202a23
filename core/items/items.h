// The mission's table of world items: thrown, placed, rolling and lying
// items, and the draw lists the item code fills for the renderers. The actor
// updates receive it to request items.
#pragma once

#include "assets/fields.h"

namespace morvek_core::items {

struct Items {
    MORVEK_NO_FIELDS()
    bool operator==(const Items&) const = default;
};

}  // namespace morvek_core::items
