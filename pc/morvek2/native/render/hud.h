// The second game's HUD on the screen plane: the HUD logic's primitives
// (item icons, health frames and fills, the selection marker, the ki gauge,
// digits, the aim marker, the bandage and the breath bar) as builder
// surfaces in front of everything, the console images optionally replaced by
// the artwork pack's interface art, the digits optionally as font text, and
// a line about the player's bleeding and bandages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/morvek2/hud.h"
#include "pc/fonts/text.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/render_effects/hud_layout.h"

namespace morvek_assets::morvek2::effects {
struct Sprites;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::renderer::materials {
class Materials;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render {
struct Builder;
}

namespace morvek_pc::morvek2::native::render::hud {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::morvek2::hud::Primitive;

// Every HUD surface sits at this camera depth, whose depth value is 0.
inline constexpr float kDepth = 16.0f;
// The tables' entries the HUD reads; shorter tables come from a file.
inline constexpr size_t kItemEntries = 64;
inline constexpr size_t kEffectEntries = 31;

// The HUD images the artwork pack replaces, each with its material slot;
// empty while HD artwork is off.
struct Artwork {
    std::map<morvek_assets::texture::Image, uint32_t, sprites::ImageOrder> slots;

    bool operator==(const Artwork&) const = default;

    // The item entries 34 to 63 and the effect entries 27 and 30 that the
    // pack has art for, each bound as "{identity}:interface". The pack's
    // message passes unchanged; "Morvek 2 HUD sprite table too short" when
    // the tables lack those entries.
    static Result<Artwork> create(const morvek_assets::morvek2::effects::Sprites& sprites,
                                  const settings::Graphics& graphics, renderer::materials::Materials& materials);
};

// Draws the primitives into the builder, the last one first, each element
// placed by `layout` (the default keeps the screen plane's scale). With
// `digits_as_text` the upright digits are left to `text`.
Status append(Builder& builder, const morvek_assets::morvek2::effects::Sprites& sprites,
              std::span<const Primitive> primitives, bool digits_as_text, const Artwork& artwork,
              const render_effects::HudLayout& layout = {});

// The upright digits as font text, dimmed by the screen fade and placed as
// their glyphs are; nothing once the fade is complete.
std::vector<fonts::Text> text(std::span<const Primitive> primitives, std::optional<uint8_t> fade,
                              const render_effects::HudLayout& layout = {});

// The player's bleeding state and bandage count, and the prompt beside the
// bandage icon, placed as the HUD is; nothing unless the player bleeds and
// play is on.
std::vector<fonts::Text> bleeding_text(const Session& session, const render_effects::HudLayout& layout = {});

}  // namespace morvek_pc::morvek2::native::render::hud
