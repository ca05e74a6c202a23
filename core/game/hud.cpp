#include "core/game/hud.h"

namespace morvek_core::hud {

morvek_assets::Result<Hud> Hud::create(const morvek_assets::executable::Executable& exe) {
    Hud hud;
    hud.styles = MORVEK_TRY(morvek_assets::hud::life_styles(exe));
    return hud;
}

}  // namespace morvek_core::hud
