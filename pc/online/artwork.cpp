#include "pc/online/artwork.h"

#include <string>
#include <system_error>

#include "assets/json_read.h"
#include "pc/storage.h"
#include "pc/visuals/pack/path.h"

namespace morvek_pc::online::artwork {

namespace fs = std::filesystem;

namespace {

// The record the download writes is one short string; a FIFO or a huge file
// in its place must neither block nor fill memory.
constexpr uint64_t kMaxRecord = 65536;

}  // namespace

std::string_view folder_word(Artwork game) { return game == Artwork::Morvek2 ? "morvek2" : "morvek"; }

morvek_assets::Result<fs::path> directory(Artwork game) {
    return MORVEK_TRY(storage::UserFile::path(storage::UserFile::ArtworkDownloads)) / std::string(folder_word(game));
}

std::optional<fs::path> installed(Artwork game) {
    const auto folder = directory(game);
    if (!folder.ok()) return std::nullopt;
    const auto bytes = storage::read(*folder / "current.json", kMaxRecord);
    if (!bytes.ok()) return std::nullopt;
    const auto name = morvek_assets::codec::read_json<std::string>(*bytes);
    if (!name.ok() || !visuals::pack::validate_path(*name).ok()) return std::nullopt;
    fs::path archive = *folder / *name;
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec) || ec) return std::nullopt;
    return archive;
}

}  // namespace morvek_pc::online::artwork
