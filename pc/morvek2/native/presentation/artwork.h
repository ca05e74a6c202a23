// The HD replacements of a 2-D screen's disc pictures: looked up in the
// second game's artwork pack by each picture's texture identity, and kept
// right when a screen exchanges two icons of a picture at run time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/frontend/draw.h"

namespace morvek_assets::morvek2::frontend {
struct Introduction;
}
namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation {

using morvek_assets::frontend::Image;

// An icon exchange: the two rectangles [x, x + size[0]) × [y, y + size[1])
// for x = columns[0] and x = columns[1], in pixels of the picture.
struct IconSwap {
    std::array<uint32_t, 2> columns{};
    uint32_t y = 0;
    std::array<uint32_t, 2> size{};
};

// A copy of the picture's pixels with the two icons exchanged, and nothing
// else of it (no palette). A picture whose pixel count is not width ×
// height, or a rectangle outside it, gives "Invalid Morvek 2 front-end icon
// exchange".
morvek_assets::Result<Image> swap_menu_icons(const Image& picture, const IconSwap& swap);

}  // namespace morvek_pc::morvek2::native::presentation

namespace morvek_pc::morvek2::native::presentation::artwork {

using frontend::draw::Replacements;

// The pack's replacements for the pictures, by texture identity; empty, with
// nothing hashed, while the graphics' asset_pack is off. The pack's failure
// is returned as it is.
morvek_assets::Result<Replacements> load(std::span<const Image* const> pictures, const settings::Graphics& graphics);

// The screens' ways of gathering their pictures, each in arrival order.
// The title: its picture list.
morvek_assets::Result<Replacements> load(std::span<const Image> pictures, const settings::Graphics& graphics);
// The selection: a list, then three pictures.
morvek_assets::Result<Replacements> load(std::span<const Image> pictures, const Image& a, const Image& b,
                                         const Image& c, const settings::Graphics& graphics);
// The equipment screen: four pictures, then two lists.
morvek_assets::Result<Replacements> load(const Image& a, const Image& b, const Image& c, const Image& d,
                                         std::span<const Image> first, std::span<const Image> second,
                                         const settings::Graphics& graphics);
// The prologue: one picture, then a list.
morvek_assets::Result<Replacements> load(const Image& a, std::span<const Image> pictures,
                                         const settings::Graphics& graphics);
// The introduction: its two title sheets, then its narration's background
// and column sheet when it has a narration.
morvek_assets::Result<Replacements> load(const morvek_assets::morvek2::frontend::Introduction& introduction,
                                         const settings::Graphics& graphics);
// The results screen: three pictures.
morvek_assets::Result<Replacements> load(const Image& a, const Image& b, const Image& c,
                                         const settings::Graphics& graphics);

// swap_menu_icons, and when the unexchanged picture has a replacement, the
// same exchange on a copy of it at its own scale, stored under the
// exchanged picture's identity (the unexchanged entry stays). A
// replacement for a picture of zero width or height, or a scaled rectangle
// outside the replacement, gives "Invalid Morvek 2 front-end icon exchange".
morvek_assets::Result<Image> swap_icons(const Image& picture, Replacements& artwork, const IconSwap& swap);

}  // namespace morvek_pc::morvek2::native::presentation::artwork
