#include "pc/morvek2/native/tools/experiment.h"

#include "pc/debug/debug.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/menu.h"

namespace morvek_pc::morvek2::native::tools::experiment {

// The player and equipment rows come with the edits; until then every row
// goes on to the other tools.
morvek_assets::Result<bool> change(debug::Debug&, std::vector<Edit>&, const settings::menu::Item&, int32_t, bool) {
    return false;
}

void sync(debug::Debug&, uint8_t, const Session*) {}

morvek_assets::Status apply(const Edit&, Session&) { return {}; }

}  // namespace morvek_pc::morvek2::native::tools::experiment
