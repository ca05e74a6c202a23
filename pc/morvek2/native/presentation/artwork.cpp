/*
 * Finds the pack textures that replace a screen's pictures and keeps that mapping valid when two
 * icons of a picture trade places. The screen-specific `load` overloads flatten their pictures
 * into one pointer list, which the pointer-list overload expands to RGBA, keys by identity and
 * hands to the pack. `swap_icons` works on the resulting map: it exchanges the icons in the disc
 * picture, repeats the exchange in the replacement and files that under the new picture's
 * identity. Without the second step the exchanged picture, whose changed pixels give another
 * identity, would miss its replacement.
 */
#include "pc/morvek2/native/presentation/artwork.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/morvek2/frontend.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::presentation {

namespace {

morvek_assets::Error invalid_exchange() { return morvek_assets::fail("Invalid Morvek 2 front-end icon exchange"); }

// Whether both runs [x, x + run) lie within `width`.
bool columns_inside(const std::array<uint64_t, 2>& columns, uint64_t run, uint64_t width) {
    // The sums are 64-bit, so columns and sizes taken from 32-bit fields cannot wrap past the
    // test. A run ending exactly at `width` passes, e.g. 300 + 20 in a width of 320.
    return columns[0] + run <= width && columns[1] + run <= width;
}

// Exchanges, in each row of [first_row, end_row), the run of `run` elements
// of `unit` values at columns[0] with the one at columns[1].
template <class T>
void exchange_runs(std::vector<T>& pixels, uint64_t width, uint64_t unit, const std::array<uint64_t, 2>& columns,
                   uint64_t first_row, uint64_t end_row, uint64_t run) {
    for (uint64_t row = first_row; row < end_row; ++row) {
        const uint64_t base = row * width;
        // Offsets count pixels until `unit` is applied here: with width 8, row 2, column 3 and
        // unit 4, the run at columns[0] starts at element (16 + 3) × 4 = 76. Nothing is
        // bounds-checked, so callers validate rows and columns first.
        for (uint64_t k = 0; k < run * unit; ++k)
            std::swap(pixels[(base + columns[0]) * unit + k], pixels[(base + columns[1]) * unit + k]);
    }
}

}  // namespace

morvek_assets::Result<Image> swap_menu_icons(const Image& picture, const IconSwap& swap) {
    const uint64_t width = picture.width;
    const uint64_t height = picture.height;
    const std::array<uint64_t, 2> columns{swap.columns[0], swap.columns[1]};
    // The pixel count is tested along with the rectangle because the exchange indexes by width and
    // row, and would run off a shorter buffer.
    if (picture.pixels.size() != width * height || uint64_t(swap.y) + swap.size[1] > height ||
        !columns_inside(columns, swap.size[0], width))
        return invalid_exchange();
    Image out;
    out.width = picture.width;
    out.height = picture.height;
    out.pixels = picture.pixels;
    exchange_runs(out.pixels, width, 1, columns, swap.y, uint64_t(swap.y) + swap.size[1], swap.size[0]);
    return out;
}

}  // namespace morvek_pc::morvek2::native::presentation

namespace morvek_pc::morvek2::native::presentation::artwork {

namespace {

// Key and pixels travel together through the sort, since the pack is given both.
struct Entry {
    std::string identity;
    visuals::pixels::Image rgba;
};

// The identity the canvas looks replacements up by: over the size and the
// picture's RGBA expansion.
Entry entry(const Image& picture) {
    visuals::pixels::Image rgba = frontend::draw::pixels(picture);
    std::string identity = frontend::draw::identity(rgba);
    return {std::move(identity), std::move(rgba)};
}

}  // namespace

morvek_assets::Result<Replacements> load(std::span<const Image* const> pictures, const settings::Graphics& graphics) {
    if (!graphics.asset_pack) return Replacements{};
    std::vector<Entry> entries;
    entries.reserve(pictures.size());
    for (const Image* picture : pictures) entries.push_back(entry(*picture));
    // Stable, so that pictures of equal identity keep their collection order, which decides the
    // one that survives below.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.identity < b.identity; });
    // Sorted, every insertion lands at the end; of equal identities the
    // last in collection order stays.
    std::map<std::string, visuals::pixels::Image> originals;
    for (Entry& e : entries) originals.insert_or_assign(originals.end(), std::move(e.identity), std::move(e.rgba));
    visuals::pack::Pack pack = MORVEK_TRY(visuals::pack::Pack::morvek2_interface(originals));
    return std::move(pack.textures);
}

namespace {

template <class... Parts>
morvek_assets::Result<Replacements> gathered(const settings::Graphics& graphics, const Parts&... parts) {
    // The pictures are borrowed, not copied, and need to live only until this call returns.
    std::vector<const Image*> pictures;
    const auto add = [&](const auto& part) {
        // A list has to arrive as exactly `std::span<const Image>`; a vector would take the other
        // branch, where its address is no `const Image*` and compilation stops.
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, std::span<const Image>>) {
            for (const Image& picture : part) pictures.push_back(&picture);
        } else {
            pictures.push_back(&part);
        }
    };
    (add(parts), ...);
    return load(std::span<const Image* const>(pictures), graphics);
}

}  // namespace

morvek_assets::Result<Replacements> load(std::span<const Image> pictures, const settings::Graphics& graphics) {
    return gathered(graphics, pictures);
}

morvek_assets::Result<Replacements> load(std::span<const Image> pictures, const Image& a, const Image& b,
                                         const Image& c, const settings::Graphics& graphics) {
    return gathered(graphics, pictures, a, b, c);
}

morvek_assets::Result<Replacements> load(const Image& a, const Image& b, const Image& c, const Image& d,
                                         std::span<const Image> first, std::span<const Image> second,
                                         const settings::Graphics& graphics) {
    return gathered(graphics, a, b, c, d, first, second);
}

morvek_assets::Result<Replacements> load(const Image& a, std::span<const Image> pictures,
                                         const settings::Graphics& graphics) {
    return gathered(graphics, a, pictures);
}

morvek_assets::Result<Replacements> load(const morvek_assets::morvek2::frontend::Introduction& introduction,
                                         const settings::Graphics& graphics) {
    if (!introduction.narration)
        return gathered(graphics, introduction.title_sheet, introduction.title_sheet_small);
    return gathered(graphics, introduction.title_sheet, introduction.title_sheet_small,
                    introduction.narration->background, introduction.narration->columns);
}

morvek_assets::Result<Replacements> load(const Image& a, const Image& b, const Image& c,
                                         const settings::Graphics& graphics) {
    return gathered(graphics, a, b, c);
}

morvek_assets::Result<Image> swap_icons(const Image& picture, Replacements& artwork, const IconSwap& swap) {
    // Done before the artwork is consulted, so an invalid rectangle fails whether or not there are
    // replacements.
    Image exchanged = MORVEK_TRY(swap_menu_icons(picture, swap));
    // An empty map has no entry to find: nothing is hashed.
    if (artwork.empty()) return exchanged;
    const auto found = artwork.find(entry(picture).identity);
    if (found == artwork.end() || !found->second) return exchanged;
    const visuals::pixels::Image& hd = *found->second;
    const uint64_t w0 = picture.width;
    const uint64_t h0 = picture.height;
    const uint64_t width = hd.width;
    const uint64_t height = hd.height;
    // Zero sizes have to be refused before the scaling below divides by them; the factor 4 is the
    // RGBA values of a pixel.
    if (w0 == 0 || h0 == 0 || hd.pixels.size() != width * height * 4) return invalid_exchange();
    // Multiplies before dividing to keep precision: column 16 of a picture 256 wide becomes 16 ×
    // 1024 / 256 = 64 in a replacement 1024 wide.
    const std::array<uint64_t, 2> columns{swap.columns[0] * width / w0, swap.columns[1] * width / w0};
    const uint64_t first_row = swap.y * height / h0;
    // Scales the bottom edge itself, not the height, so rounding leaves no gap to whatever starts
    // below: y 5 and size 3 at 10 to 15 rows give rows 7 to 12, where a scaled height of 4 would
    // stop at 11.
    const uint64_t end_row = (uint64_t(swap.y) + swap.size[1]) * height / h0;
    const uint64_t run = swap.size[0] * width / w0;
    visuals::pixels::Image copy = hd;
    // A replacement much narrower than the picture can round the run to zero; the copy is then
    // stored unexchanged, so the new picture still finds an entry.
    if (run > 0) {
        if (end_row > height || !columns_inside(columns, run, width))
            return invalid_exchange();
        exchange_runs(copy.pixels, width, 4, columns, first_row, end_row, run);
    }
    artwork.insert_or_assign(entry(exchanged).identity, std::make_shared<const visuals::pixels::Image>(std::move(copy)));
    return exchanged;
}

}  // namespace morvek_pc::morvek2::native::presentation::artwork
