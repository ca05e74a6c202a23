#include "pc/morvek2/native/models.h"

namespace morvek_pc::morvek2::native::models {

morvek_assets::Status Override::sync_optional(Session&, const morvek_core::game::Game*,
                                              const visuals::appearance::library::Library&, const visuals::pack::Pack&,
                                              const settings::Settings&) {
    return {};
}

morvek_assets::Result<std::shared_ptr<const morvek_core::game::Game>> donor(const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Main-game donor models are not available in this build");
}

}  // namespace morvek_pc::morvek2::native::models
