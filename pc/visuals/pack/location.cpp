/*
 * Builds an ordered list of base folders from the running executable and the working directory,
 * then probes a fixed set of paths below them. The environment variable and the installed download
 * are asked before that search, and the first answer ends it. File-system errors in the probes
 * count as "not there" and are not reported.
 */
#include "pc/visuals/pack/location.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "pc/visuals/pack/artwork.h"

namespace morvek_pc::visuals::pack::location {

namespace fs = std::filesystem;

namespace {

// The executable's folder and this many of its ancestors.
constexpr int kAncestors = 3;
// For a program in prefix/bin the second base is prefix, so prefix/share/... is reached from
// there.
constexpr const char* kDataPath = "share/morvek-kelvash-dravel-pc";

bool regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && !ec;
}

}  // namespace

std::vector<fs::path> bases(const std::optional<fs::path>& executable,
                            const std::optional<fs::path>& working_directory) {
    std::vector<fs::path> out;
    if (executable && executable->has_parent_path()) {
        fs::path folder = executable->parent_path();
        out.push_back(folder);
        // An executable /a/b/c/d/game gives /a/b/c/d, /a/b/c, /a/b and /a. At the root,
        // parent_path returns the path itself, and for a relative path it ends up empty; both stop
        // the climb.
        for (int i = 0; i < kAncestors; ++i) {
            const fs::path parent = folder.parent_path();
            if (parent.empty() || parent == folder) break;  // the root reached
            folder = parent;
            out.push_back(folder);
        }
    }
    if (working_directory && !working_directory->empty()) out.push_back(*working_directory);
    return out;
}

std::vector<fs::path> program_bases() {
    std::error_code ec;
    std::optional<fs::path> executable;
    // A failed read leaves the optional empty, and bases then skips that entry.
    if (fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec) executable = std::move(exe);
    std::optional<fs::path> working;
    if (fs::path cwd = fs::current_path(ec); !ec) working = std::move(cwd);
    return bases(executable, working);
}

std::optional<fs::path> discover(std::span<const fs::path> bases, std::string_view folder_name,
                                 std::string_view archive_name) {
    const std::string folder(folder_name);
    const std::string archive(archive_name);
    for (const fs::path& base : bases) {
        for (const fs::path& candidate : {base / "assets" / folder, base / archive, base / kDataPath / folder}) {
            // A folder matches through its pack.json and an archive by being a file itself, so the
            // result may be either.
            if (regular(candidate / "pack.json") || regular(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> discover(std::string_view folder_name, std::string_view archive_name) {
    // The temporary list lives until the call returns, which is long enough for the span.
    return discover(program_bases(), folder_name, archive_name);
}

std::optional<fs::path> configured(bool morvek2, std::span<const fs::path> bases) {
    // An unset variable and an empty one differ: the first goes on to the download and the search,
    // the second ends here.
    if (const char* value = std::getenv(morvek2 ? "MORVEK2_ASSET_PACK" : "MORVEK_ASSET_PACK")) {
        if (*value == '\0') return std::nullopt;  // an empty variable switches the pack off
        return fs::path(value);
    }
    if (auto installed = online::artwork::installed(morvek2 ? online::artwork::Artwork::Morvek2
                                                            : online::artwork::Artwork::Dravel))
        return installed;
    return morvek2 ? discover(bases, "hd-morvek2", "morvek2-hd.tar.zst") : discover(bases, "hd", "morvek-hd.tar.zst");
}

std::optional<fs::path> configured(bool morvek2) { return configured(morvek2, program_bases()); }
std::optional<fs::path> configured_root() { return configured(false); }
std::optional<fs::path> configured_morvek2_root() { return configured(true); }

}  // namespace morvek_pc::visuals::pack::location
