// Which game an artwork pack belongs to, the published release of each
// game's pack, and the per-user folder where downloaded packs are kept with
// `current.json`, the record of the one installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/program/publication.h"

namespace morvek_pc::online::artwork {

using morvek_assets::Result;

enum class Artwork : uint8_t { Dravel, Morvek2 };

// "morvek" or "morvek2": the game's folder inside the downloads location.
std::string_view folder_word(Artwork game);

// One published artwork release: the archive attached to a release tag.
struct Release {
    std::string tag;
    std::string archive;  // the asset's file name on the release
    std::string sha256;   // 64 lower-case hexadecimal digits
    uint64_t bytes = 0;   // the archive's exact size
    MORVEK_FIELDS(tag, archive, sha256, bytes)

    // page + "/releases/download/" + tag + "/" + archive.
    std::string url(std::string_view page = publication::project_page()) const;
};

// The game's built-in release record.
const Release& release(Artwork game);

// The game's artwork folder: the artwork-downloads location joined with
// "morvek" or "morvek2"; the per-user location's message when it is
// unknown. Creates nothing.
Result<std::filesystem::path> directory(Artwork game);

// The archive that `current.json` names, when it is a regular file in the
// folder under a name the pack path rule accepts; nothing otherwise.
std::optional<std::filesystem::path> installed(Artwork game);

}  // namespace morvek_pc::online::artwork
