// The built-in secondary-motion rule table: the heroes' hair, loose cloth
// and carried equipment of both games, keyed by model identity. The table
// is motion_table.json beside this file, taken in as it is.
#include <string_view>

#include "assets/embed.h"
#include "pc/visuals/motion.h"

#ifndef MORVEK_MOTION_TABLE
#error "MORVEK_MOTION_TABLE names the built-in motion table"
#endif

MORVEK_EMBED(morvek_motion_table, MORVEK_MOTION_TABLE);

namespace morvek_pc::visuals::motion {

std::string_view builtin_rules() {
    const auto bytes = morvek_assets::embedded(morvek_motion_table_begin, morvek_motion_table_end);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace morvek_pc::visuals::motion
