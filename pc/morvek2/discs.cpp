#include "pc/morvek2/discs.h"

namespace morvek_pc::morvek2::discs {

morvek_assets::Result<std::string> connect(const std::filesystem::path&) {
    return morvek_assets::fail("Connecting a Morvek 2 disc is not available in this build");
}

}  // namespace morvek_pc::morvek2::discs
