// What the second game's non-gameplay screens show and play, from the
// Japanese disc's own files: the movies as streams with their length in
// frames, the prologue's text columns and narration, the mission
// introductions' title sheets and narration, the results screen's sheets,
// and the narration cues of an executable's cue table. Drawing, timing and
// input belong to the native front end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/frontend/image.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2::frontend {

using Image = morvek_assets::frontend::Image;
using Track = morvek_assets::audio::stream::Track;

// The campaign's movie lengths in frames: 13 u32 of the Japanese GAME.EXE.
inline constexpr uint32_t kMovieLengths = 0x80085BA0;
inline constexpr uint16_t kMovies = 13;
inline constexpr uint32_t kMinMovieFrames = 3;
inline constexpr uint32_t kMaxMovieFrames = 15000;
inline constexpr uint8_t kMovieChannel = 1;
inline constexpr std::string_view kTitleMovie = "MORVEK2/MOVIE/TITLE.STR";
inline constexpr uint32_t kTitleFrames = 213;
inline constexpr std::string_view kOpeningMovie = "MORVEK2/MOVIE/OP_MOV.STR";
inline constexpr uint32_t kOpeningFrames = 2690;

// MENU.EXE's narration table, and the prologue's cue in it.
inline constexpr uint32_t kMenuNarrationTable = 0x8012F3D8;
inline constexpr uint16_t kPrologueCue = 117;

inline constexpr std::string_view kIntroFolder = "o:\\cdimage\\game\\image\\intro";
inline constexpr std::string_view kGameImageFolder = "o:\\cdimage\\game\\image";

// A picture of the volume with the front-end palette rule: "Missing Morvek 2
// resource {folder}/{name}" when absent.
Result<Image> image(const volume::Volume& volume, std::string_view folder, std::string_view name);
// The results screen's pictures: palette entry 15 gains bit 15 (its pixels
// repainted) before the palette rule; "Missing results palette" for fewer
// than 16 entries.
Result<Image> results_image(const volume::Volume& volume, std::string_view folder, std::string_view name);

struct Movie {
    Track track{};  // the whole file on channel 1, not repeating
    uint32_t frames = 0;

    MORVEK_FIELDS(track, frames)
    bool operator==(const Movie&) const = default;

    // Campaign movie `number` (below 13) of the Japanese disc; none when its
    // length is 0.
    static Result<std::optional<Movie>> load(const DiscInput& input, uint16_t number);
    // The title movie, or the opening movie; the menu executable is verified
    // first.
    static Result<Movie> title(const DiscInput& input, bool opening);
};

// The first record of cue `cue` in the table at `table`, on NARAT_J.XA.
Result<Track> narration_track(const DiscInput& input, const executable::Executable& exe, uint32_t table, uint16_t cue);

struct Prologue {
    Image columns{};       // kmozi01.tim, 256 pixels wide
    Image columns_tail{};  // kmozi02.tim, 64 pixels wide
    Image narration_image{};
    Track narration{};

    bool operator==(const Prologue&) const = default;

    static Result<Prologue> load(const DiscInput& input);
};

struct Introduction {
    struct Narration {
        Image columns{};  // 256 pixels wide
        Image background{};
        Track track{};

        bool operator==(const Narration&) const = default;
    };

    Image title_sheet{};        // three introductions stacked, rows of sixths
    Image title_sheet_small{};  // the same in thirds
    std::optional<Narration> narration{};
    uint8_t sheet_row = 0;  // 0 to 2, the introduction's rows of the title sheets

    bool operator==(const Introduction&) const = default;

    // Introductions 2, 3, 4, 8, 9, 10 and 11 of the Japanese disc.
    static Result<Introduction> load(const DiscInput& input, uint16_t number);
};

struct Results {
    Image result{};
    Image numbers{};  // rsltnum.tim: 12 wide, rows of 12
    Image rank{};     // rows of 7

    bool operator==(const Results&) const = default;

    static Result<Results> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::frontend
