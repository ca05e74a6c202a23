// The caption tracks of the front end's movies: kept in step with the
// pictures shown, switchable to another language while the movie plays, and
// painted into the 320 x 240 canvas from the game font.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bytes.h"
#include "assets/frontend/movie.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "core/frontend.h"

namespace morvek_assets {
class AssetReader;
}
namespace morvek_assets::font {
struct Font;
}
namespace morvek_assets::texture {
struct Vram;
}
namespace morvek_pc::frontend::raster {
struct Canvas;
}

namespace morvek_pc::frontend::captions {

using morvek_assets::frontend::Movie;
using morvek_assets::script::Language;
using Track = morvek_core::frontend::Captions;

struct Playback {
    // In the language the movie started with, which is also its voice bank's:
    // only this track's cues are played.
    Track main;
    // Another language's track, shown instead of main.
    std::optional<Track> second;
    Language language = Language::English;  // whose text is shown

    static morvek_assets::Result<Playback> load(const morvek_assets::AssetReader& assets, Movie movie,
                                                Language language);
    // The opening has no track and reads nothing.
    static morvek_assets::Result<Track> track(const morvek_assets::AssetReader& assets, Movie movie,
                                              Language language);

    // Both tracks advanced to picture n; the main track's cues.
    std::vector<int16_t> frame(uint32_t picture);
    // Follows the requested language (none: the default one); whether the
    // shown track changed. A failed load changes nothing.
    morvek_assets::Result<bool> select(const morvek_assets::AssetReader& assets, Movie movie, Language fallback,
                                       std::optional<Language> requested, uint32_t shown);
    // The text shown now.
    const morvek_assets::Bytes& text() const { return second ? second->text : main.text; }
};

// One caption line or block into the canvas; nothing for an empty text.
// Japanese lines are laid out in the VRAM's caption strip.
void paint(raster::Canvas& canvas, morvek_assets::ByteSpan text, const morvek_assets::font::Font& font,
           morvek_assets::texture::Vram& vram);

}  // namespace morvek_pc::frontend::captions
