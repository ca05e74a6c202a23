#include "pc/window/run.h"

namespace morvek_pc::window {

morvek_assets::Status run(morvek_assets::game::GameAssets&, const session::Options&, const std::filesystem::path&,
                          const std::optional<std::filesystem::path>&, const Startup&) {
    return morvek_assets::fail("The main window is not available in this build");
}

}  // namespace morvek_pc::window
