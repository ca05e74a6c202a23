// Words and numbers put on a front-end page: the disc's prompt and digit
// artwork, or in text mode runs of the program's font in their place.
// `Frontend::paint`, which repaints whole pages, lives beside them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/frontend/raster.h"

namespace morvek_assets::frontend {
struct Image;
}
namespace morvek_core::frontend {
struct Title;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_pc::campaign {
struct Campaign;
}
namespace morvek_pc::frontend::characters {
struct Characters;
}

namespace morvek_pc::frontend::paint {

// The whole image centred at (x, y) with neutral light.
raster::Sprite whole(const morvek_assets::frontend::Image& image, float x, float y,
                     raster::Blend blend = raster::Blend::Opaque);
// A run of the program's font placed by the painter itself: x and
// max_width in a 320-wide screen, scaled to the canvas as labels are.
void text_run(raster::Canvas& canvas, std::string text, float x, float y, uint32_t colour, float size,
              float max_width, bool centred);

// The button prompt at the foot of a menu page: the prompt artwork with
// circle confirms and text mode off, otherwise always the text
// "○ 決定　× <back>" (marks swapped without circle confirms) over the
// sprite's rectangle.
void menu_prompt(raster::Canvas& canvas, const raster::Sprite& sprite, bool circle_confirms,
                 std::string_view back_text);

// The decimal form of `value` right-aligned at x. The column strip stacks
// the ten digits and (x, y) is the last digit's centre; the row strip has
// 12-texel cells (the separator at 120) and (x, y) is the last cell's top
// left corner.
void digits(raster::Canvas& canvas, const morvek_assets::frontend::Image& strip, int32_t value, float x, float y,
            float step, bool column_strip);

// A count in the digit strip of ten cells side by side, 6 pixels apart;
// no text form.
void strip_number(raster::Canvas& canvas, const morvek_assets::frontend::Image& strip, uint8_t count, float x,
                  float y);

// What every page reads of the front end besides its pictures.
struct PageState {
    uint8_t language = 0;  // 0 English, 1 French, 2 Italian, 3 Japanese
    bool circle_confirms = false;
    uint32_t ticks = 0;  // since the page was entered
};

// The title sequence: the palette reveal of title[1] and the flag of
// title[5] and title[6] (both rewrite those pictures, idempotently for
// given counters), the rippling background, the ring, emblem, caption and
// pieces, the menu and the flash. At least 16 pictures.
void title_page(raster::Canvas& canvas, std::span<morvek_assets::frontend::Image> title,
                const morvek_core::frontend::Title& state, const std::array<int64_t, 9>& reveal_indices,
                const std::array<uint16_t, 9>& reds);

// The character choice over at least 3 pictures: background, prompt, the
// two heroes, the arrow at the selected one and the heading.
void character_page(raster::Canvas& canvas, std::span<const morvek_assets::frontend::Image> player,
                    const characters::Characters& heroes, const morvek_core::math::Math& math,
                    const PageState& state);

// The mission choice over at least 30 pictures: background and prompt,
// the marker at `marker`, the sliding panel and, once it has arrived, the
// mission's picture and title and its three layouts from the campaign's
// stored best records. A mission outside 1-10 draws neither picture nor
// title; one the campaign cannot place (no stage entry, a stage or hero
// outside the progress tables) draws no layouts.
void missions_page(raster::Canvas& canvas, std::span<const morvek_assets::frontend::Image> stage,
                   std::array<int16_t, 2> marker, uint64_t mission, uint64_t layout_cursor,
                   const campaign::Campaign& campaign, const PageState& state);

// What the option pages read of the front end besides their pictures.
struct OptionState {
    uint8_t page = 3;  // 3 Options, 4 Choice, 5 Volume, 6 Controls, 7 MusicTest, 8 Records, 9 MemoryCard, 10 Blank
    bool circle_confirms = false;
    uint32_t ticks = 0;
    uint64_t options_cursor = 0;  // 0-9
    uint64_t parent_option = 0;   // the option that opened Choice
    uint64_t value_cursor = 0;    // Choice, MemoryCard; the scheme on Controls
    uint64_t row_cursor = 0;      // Volume and MusicTest rows; the Records hero tab
    std::array<uint64_t, 2> music_test{};
    std::array<uint8_t, 2> volumes{};  // music, effects
    // The controller table: eight label positions and, per scheme, the
    // action 0-5 at each (any other draws no label).
    std::array<std::array<int16_t, 2>, 8> label_points{};
    std::array<std::array<int64_t, 8>, 4> actions{};
};

// The Options family over at least 30 menu pictures: the common
// background, then the Options list, a sub-page's heading, prompt and body,
// or nothing more on the Blank page. Records look the missions up in the
// campaign's stage table; a mission without an entry gets no row.
void option_page(raster::Canvas& canvas, std::span<const morvek_assets::frontend::Image> menu,
                 const OptionState& state, const campaign::Campaign& campaign);

// The fade-in level of a page after `ticks` ticks: 128 − k × ticks down to
// 0, k 4 on the results page and 8 elsewhere.
int32_t fade_in(uint32_t ticks, bool results);

}  // namespace morvek_pc::frontend::paint
