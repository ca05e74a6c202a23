/*
 * Caps the water numbers in place; the list of pointers lets one loop write back to four separate
 * fields.
 */
#include "pc/settings/water.h"

#include <algorithm>

namespace morvek_pc::settings::water {

void Water::validate() {
    for (uint16_t* percent : {&ripples, &reflections, &foam, &spray}) *percent = std::min<uint16_t>(*percent, 100);
    flow = std::min<uint16_t>(flow, 200);
    detail = std::min<uint16_t>(detail, 2);
}

}  // namespace morvek_pc::settings::water
