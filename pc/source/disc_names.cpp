/*
 * Classifies paths by file name alone, without touching the disk. CUE sheets and images are told
 * by their last extension, whereas archives are matched by whole endings, since the last extension
 * of a .tar.gz says only gz. A compile-time check ties the archive endings to the list of
 * extensions.
 */
#include "pc/source/disc_names.h"

#include <array>
#include <utility>

#include "assets/ascii.h"
#include "assets/utf8.h"

namespace morvek_pc::source::platform {

namespace {

using archive::Kind;

// No ending here is the tail of another, so at most one matches and their order is free. They must
// be lower case, as archive_kind lowers the name before comparing.
constexpr std::array<std::pair<std::string_view, Kind>, 8> kArchiveEndings = {{
    {".zip", Kind::Zip},
    {".tar", Kind::Tar},
    {".tar.gz", Kind::TarGz},
    {".tgz", Kind::TarGz},
    {".tar.zst", Kind::TarZst},
    {".tzst", Kind::TarZst},
    {".tar.xz", Kind::TarXz},
    {".txz", Kind::TarXz},
}};

constexpr std::array<std::string_view, 11> kDiscExtensions = {"cue", "bin", "iso", "zip", "tar", "gz",
                                                              "tgz", "zst", "tzst", "xz", "txz"};

// Every archive ending's last extension is a disc extension.
constexpr bool endings_listed() {
    for (const auto& [ending, kind] : kArchiveEndings) {
        const std::string_view last = ending.substr(ending.rfind('.') + 1);
        bool found = false;
        for (std::string_view e : kDiscExtensions) found = found || e == last;
        if (!found) return false;
    }
    return true;
}
static_assert(endings_listed());

}  // namespace

std::optional<std::string> extension(const std::filesystem::path& path) {
    const std::string text = path.filename().native();
    const size_t dot = text.rfind('.');
    // Game.CUE gives cue, while a file named just .cue gives nothing; a name ending in a dot gives
    // an empty string, not nothing.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = text.substr(dot + 1);
    if (!morvek_assets::utf8::valid(ext)) return std::nullopt;
    return morvek_assets::ascii::lower(std::move(ext));
}

bool is_cue_sheet(const std::filesystem::path& path) { return extension(path) == "cue"; }

bool is_disc_image(const std::filesystem::path& path) {
    const auto ext = extension(path);
    return ext == "bin" || ext == "iso";
}

std::span<const std::string_view> disc_extensions() { return kDiscExtensions; }

namespace archive {

std::optional<Kind> archive_kind(const std::filesystem::path& path) {
    const std::string name = morvek_assets::ascii::lower(morvek_assets::utf8::lossy(path.filename().native()));
    // A plain game.gz matches nothing here, although gz is among the disc extensions.
    for (const auto& [ending, kind] : kArchiveEndings)
        if (name.ends_with(ending)) return kind;
    return std::nullopt;
}

}  // namespace archive

}  // namespace morvek_pc::source::platform
