// The browser asset tree: the disc image cut into gzip-compressed page
// bundles, the streamed audio as Ogg Opus, the movies as WebM, an optional
// copy of an artwork pack, and "manifest.json", which lists all of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::web_assets {

// The copied artwork pack: pack-relative paths of the menu files (pack.json
// and the front end's and briefings' pictures) and of every other file.
struct Artwork {
    std::vector<std::string> boot;
    std::vector<std::string> game;
    MORVEK_FIELDS(boot, game)
    static constexpr std::string_view json_name = "Artwork";
    bool operator==(const Artwork&) const = default;
};

struct Manifest {
    uint32_t version = 1;
    uint64_t length = 0;        // bytes of the image file the page numbers index
    std::string format;         // its sector format's name
    uint64_t start_sector = 0;  // the data track's first sector in it
    std::vector<std::string> boot;
    std::vector<std::string> game;
    std::vector<std::string> audio;
    std::vector<std::string> movies;
    std::optional<Artwork> artwork;
    MORVEK_FIELDS(version, length, format, start_sector, boot, game, audio, movies, artwork)
    static constexpr std::string_view json_name = "Manifest";
    static constexpr std::array<std::string_view, 1> json_omitted = {"artwork"};
    bool operator==(const Manifest&) const = default;

    // Pretty, two spaces, keys in field order, no artwork key when absent.
    std::string write() const;
    // Unknown keys skipped; every key but artwork required. The version is
    // the caller's to check.
    static morvek_assets::Result<Manifest> read(morvek_assets::ByteSpan bytes);
};

inline constexpr size_t kMovieCount = 5;
// The movies' disc paths, in the order they are encoded.
extern const std::array<std::string_view, kMovieCount> kMoviePaths;

// "audio/{sha-256 of path:channel:start:end}.ogg".
std::string track_file(const morvek_assets::audio::stream::Track& track);
// "movies/{stem}.webm"; the index below kMovieCount.
std::string movie_file(size_t index);
// "pages/{group}-{number, at least three digits}.gz".
std::string page_file(std::string_view group, size_t number);

// "manifest.json" is refused above this size.
inline constexpr uint64_t kManifestLimit = uint64_t{16} << 20;

inline constexpr size_t kPagesPerFile = 64;
// The most bytes a page file's bundle may hold: the magic and 64 full
// records.
inline constexpr uint64_t kMaxBundleSize = kPagesPerFile * (8 + 65536) + 8;

// One gzip member at level 6, no name, modification time 0.
morvek_assets::Result<morvek_assets::Bytes> gzip(morvek_assets::ByteSpan bytes);
// A gzip stream to its end; more than `limit` bytes inflated is
// "Invalid disc page bundle".
morvek_assets::Result<morvek_assets::Bytes> gunzip(morvek_assets::ByteSpan bytes, uint64_t limit);

}  // namespace morvek_pc::web_assets
