// The three pages between missions: the results sheet after a mission or a
// training run, the briefing with its scrolling narration columns, and the
// item shop. They read the running campaign and the mission-menu artwork;
// a kind, picture index or rank outside its list skips that sprite.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/frontend/paint.h"
#include "pc/frontend/raster.h"
#include "pc/frontend/room.h"

namespace morvek_assets::frontend {
struct Image;
}
namespace morvek_pc::campaign {
struct Campaign;
}
namespace morvek_pc::frontend::preparation {
struct Artwork;
struct Briefing;
}  // namespace morvek_pc::frontend::preparation

namespace morvek_pc::frontend::results {

// The pictures of the results sheet besides the mission artwork's.
struct Sheets {
    const morvek_assets::frontend::Image* results_sheet = nullptr;  // the language's, for mission 10
    const morvek_assets::frontend::Image* number_strip = nullptr;   // 12-texel cells
    std::span<const morvek_assets::frontend::Image> ranks;          // at least 5
};

// Only while the campaign shows a mission's results: the sheet by mission,
// the time and the score table (the stored record's parts beside the
// run's), the pulsing rank and the top rank's item; for the training its
// rows and the last three attempts.
void results_page(raster::Canvas& canvas, const preparation::Artwork& artwork, const Sheets& sheets,
                  const campaign::Campaign& campaign, const paint::PageState& state);

// The briefing picture, in the scrolling phases the narration columns (in
// text mode the sharpened strips, made once into the briefing's cache),
// then the briefing's fade.
void briefing_page(raster::Canvas& canvas, preparation::Briefing& briefing);

// What the shop page reads of the front end besides the artwork.
struct ShopState {
    paint::PageState page{};
    std::optional<uint64_t> clicked_slot{};
    bool item_name_correction = false;  // the English "Shuriken" heading
    std::optional<room::Lighting> lighting{};  // the shop window's, when sampled
};

// Only while the campaign shows the item selection: the shop picture (lit
// by the room when recording), the prompt, the stock at the slots, the
// turning cursor, the chosen item's description, the carried items and
// the free capacity.
void shop_page(raster::Canvas& canvas, const preparation::Artwork& artwork,
               const morvek_assets::frontend::Image& number_strip, const ShopState& state,
               const campaign::Campaign& campaign);

}  // namespace morvek_pc::frontend::results
