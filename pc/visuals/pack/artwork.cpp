#include "pc/visuals/pack/artwork.h"

#include "assets/json_read.h"
#include "pc/storage/storage.h"
#include "pc/visuals/pack/path.h"

namespace morvek_pc::online::artwork {

namespace {

// The published releases. The digests are filled in when the archives are
// published; until then a download is refused before any request.
constexpr std::string_view DRAVEL =
    R"({"format": 1, "tag": "artwork-v4", "archive": "morvek-hd.tar.zst", "sha256": "", "bytes": 212703504})";
constexpr std::string_view MORVEK2 =
    R"({"format": 1, "tag": "morvek2-artwork-v3", "archive": "morvek2-hd.tar.zst", "sha256": "", "bytes": 327639866})";

// current.json holds one file name; anything longer is no record of ours.
constexpr uint64_t kRecordLimit = 4096;

Release parse(std::string_view document) {
    // Part of the program: a failure here is a fault of this file.
    return morvek_assets::codec::read_json<Release>(document).value();
}

}  // namespace

std::string_view folder_word(Artwork game) { return game == Artwork::Morvek2 ? "morvek2" : "morvek"; }

std::string Release::url(std::string_view page) const {
    return std::string(page) + "/releases/download/" + tag + "/" + archive;
}

// Each text is parsed the first time its game asks, once, also when the GUI
// thread and a download worker ask together.
const Release& release(Artwork game) {
    if (game == Artwork::Morvek2) {
        static const Release morvek2 = parse(MORVEK2);
        return morvek2;
    }
    static const Release dravel = parse(DRAVEL);
    return dravel;
}

Result<std::filesystem::path> directory(Artwork game) {
    const auto base = MORVEK_TRY(storage::UserFile::path(storage::UserFile::ArtworkDownloads));
    return base / std::string(folder_word(game));
}

std::optional<std::filesystem::path> installed(Artwork game) {
    const auto folder = directory(game);
    if (!folder) return std::nullopt;
    const auto bytes = storage::read_if_exists(*folder / "current.json", kRecordLimit);
    if (!bytes || !*bytes) return std::nullopt;
    const auto name = morvek_assets::codec::read_json<std::string>(std::span<const uint8_t>(**bytes));
    if (!name || !visuals::pack::validate_path(*name)) return std::nullopt;
    const std::filesystem::path archive = *folder / *name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(archive, error)) return std::nullopt;
    return archive;
}

}  // namespace morvek_pc::online::artwork
