// The rows of the settings pages, which show the debug tools' values beside
// the settings': above both the settings and the tools.
#pragma once

#include <vector>

#include "pc/settings/menu.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::settings::menu {

// The rows of a page in display order; the index is the selection index.
std::vector<Row> rows(Page page, const Settings& settings, const debug::Debug& tools, bool paused);

}  // namespace morvek_pc::settings::menu
