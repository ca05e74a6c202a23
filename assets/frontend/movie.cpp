/*
 * Maps movies to their voice bank and caption script names, and decodes a caption script into
 * commands. Both name functions share one lookup and add the language's folder and the file
 * extension. The decoder walks 12-byte records in order and copies each caption out of the same
 * asset, so the commands don't refer to the input bytes.
 */
#include "assets/frontend/movie.h"

#include <algorithm>

#include "assets/format.h"

namespace morvek_assets::frontend {

namespace {

struct MovieFiles {
    std::string_view bank;
    std::string_view script;
};

std::optional<MovieFiles> files(Movie movie) {
    // There is no default case; the opening, like a value outside the enumeration, falls through
    // to the empty result.
    switch (movie) {
        case Movie::Opening: break;
        case Movie::Training: return MovieFiles{"TRAINING", "STAGE14V"};
        case Movie::FirstHeroEnding: return MovieFiles{"ENDV", "STAGE12V"};
        case Movie::SecondHeroEnding: return MovieFiles{"ENDQ", "STAGE12Q"};
        case Movie::ThirdEnding: return MovieFiles{"ENDC", "STAGE13V"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> voices(Movie movie, script::Language language) {
    const auto f = files(movie);
    if (!f) return std::nullopt;
    return format("{}/{}.VAB", script::sound_folder(language), f->bank);
}

std::optional<std::string> subtitles(Movie movie, script::Language language) {
    const auto f = files(movie);
    if (!f) return std::nullopt;
    return format("{}/{}.CAD", script::cutscene_folder(language), f->script);
}

Result<std::vector<CaptionCommand>> movie_commands(ByteSpan bytes) {
    std::vector<CaptionCommand> out;
    // Rounds up so that a cut-off last record fails in slice instead of being passed over: 30
    // bytes give 3 records, and the third has only 6 bytes. Empty input gives none and ends in the
    // error after the loop.
    const size_t records = bytes.size() / 12 + (bytes.size() % 12 ? 1 : 0);
    for (size_t n = 0; n < records; ++n) {
        const uint64_t offset = uint64_t{n} * 12;
        const ByteSpan record = MORVEK_TRY(slice(bytes, offset, 12));
        const int16_t opcode = load_i16_le(record.data());
        const int16_t p = load_i16_le(record.data() + 2);
        auto invalid = [&] { return fail(format("Invalid movie command {} at {}", opcode, offset)); };
        switch (opcode) {
            case 0: break;
            case 1:
                if (p < 0) return invalid();
                out.emplace_back(caption::Wait{uint16_t(p)});
                // The wait of 0 is stored before returning, and whatever follows it, such as
                // caption text, is not read as records.
                if (p == 0) return out;
                break;
            case 5: out.emplace_back(caption::Sprite{load_u16_le(record.data() + 4)}); break;
            case 8: {
                if (p == -1) {
                    out.emplace_back(caption::Clear{});
                    break;
                }
                if (p < 0) return invalid();
                // Offsets count from the start of the asset, not from the record. One equal to the
                // size passes here but finds no terminator below.
                if (size_t(p) > bytes.size()) return fail("Movie caption offset outside asset");
                const auto begin = bytes.begin() + p;
                const auto end = std::find(begin, bytes.end(), uint8_t{0});
                if (end == bytes.end()) return fail("Unterminated movie caption");
                out.emplace_back(caption::Text{Bytes(begin, end)});
                break;
            }
            default: return invalid();
        }
    }
    return fail("Movie commands have no terminating wait");
}

}  // namespace morvek_assets::frontend
