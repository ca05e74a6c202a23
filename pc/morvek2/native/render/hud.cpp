#include "pc/morvek2/native/render/hud.h"

#include "assets/morvek2/effects.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/materials.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::hud {

Result<Artwork> Artwork::create(const morvek_assets::morvek2::effects::Sprites&, const settings::Graphics&,
                                renderer::materials::Materials&) {
    return Artwork{};
}

Status append(Builder&, const morvek_assets::morvek2::effects::Sprites&, std::span<const Primitive>, bool,
              const Artwork&) {
    return {};
}

std::vector<fonts::Text> text(std::span<const Primitive>, std::optional<uint8_t>) { return {}; }

std::vector<fonts::Text> bleeding_text(const Session&) { return {}; }

}  // namespace morvek_pc::morvek2::native::render::hud
