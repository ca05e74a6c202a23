/*
 * Copies an asset pack into a browser export and keeps the export's manifest and boot pages in
 * step with it. Picture identities collected from the game decide which pack files are needed at
 * boot and which can load in the background. An update reads the existing manifest, walks the disc
 * to gather identities and touched pages, adds the pages the boot set lacks, copies the pack and
 * writes the manifest last.
 */
#include "pc/web_export/artwork.h"

#include <cstdlib>
#include <iostream>
#include <map>

#include "assets/cache.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/frontend/image.h"
#include "assets/frontend/mission.h"
#include "assets/texture/vram.h"
#include "pc/storage/storage.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pack/archive.h"
#include "pc/visuals/pack/location.h"
#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/read.h"
#include "pc/web_export/walk.h"

namespace morvek_pc::web_export::artwork {

using morvek_assets::Bytes;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
namespace pack = visuals::pack;

namespace {

// A gzip page file of the tree may not be larger than this; its bundle is
// bounded again as it inflates.
constexpr uint64_t kPageFileLimit = 2 * web_assets::kMaxBundleSize;

// The identity is computed from the size and the decoded RGBA pixels, not from the asset's name,
// so each 16-bit texel is expanded to four bytes first.
Status add_picture(const morvek_assets::game::GameAssets& assets, const std::string& name, Identities& identities) {
    const Bytes bytes = MORVEK_TRY(assets.asset(name));
    const auto image = MORVEK_TRY(morvek_assets::frontend::Image::parse(bytes));
    std::vector<uint8_t> rgba;
    rgba.reserve(image.pixels.size() * 4);
    for (const uint16_t texel : image.pixels) {
        const auto colour = morvek_assets::texture::rgba8(texel);
        rgba.insert(rgba.end(), colour.begin(), colour.end());
    }
    identities.insert(visuals::catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, rgba));
    return {};
}

// What is known about one pack file before it is copied: the largest size accepted and whether the
// menu needs it.
struct Copy {
    uint64_t limit = 0;
    bool boot = false;
};

void add(std::map<std::string, Copy>& table, const std::string& path, uint64_t limit, bool boot) {
    // A file may be named by several manifest entries but is copied once. The smaller limit wins,
    // and a single boot use is enough: a height map shared by a menu surface and a background one
    // goes to boot.
    auto [at, added] = table.emplace(path, Copy{limit, boot});
    if (added) return;
    at->second.limit = std::min(at->second.limit, limit);
    at->second.boot = at->second.boot || boot;
}

// The folder a destination's sibling pack would lie in; none for a root.
std::optional<std::filesystem::path> candidate(std::filesystem::path destination) {
    // A trailing slash leaves the file name empty, and parent_path would then only strip the
    // slash. Dropping it first makes both out/web and out/web/ lead to out/assets/hd.
    if (!destination.has_filename() && destination.has_relative_path()) destination = destination.parent_path();
    if (!destination.has_relative_path()) return std::nullopt;
    return destination.parent_path() / "assets" / "hd";
}

// A manifest name that stays inside the tree: relative, no "..".
bool inside(const std::string& name) {
    // Compares whole path components, so a name like a..b passes, while x/../y is refused even
    // though it would end up inside.
    const std::filesystem::path path(name);
    if (path.is_absolute() || path.has_root_path()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

}  // namespace

Status include_briefings(const morvek_assets::game::GameAssets& assets, uint8_t language, Identities& identities) {
    const auto stages = MORVEK_TRY(assets.stages());
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main));
    for (const auto& stage : stages) {
        // Stages without a positive mission number are passed over, and a second page is optional.
        if (stage.mission <= 0) continue;
        const auto briefing =
            MORVEK_TRY(morvek_assets::frontend::mission::Briefing::load(main, language, stage.index, 0));
        MORVEK_TRY(add_picture(assets, briefing.first_page, identities));
        if (!briefing.second_page.empty()) MORVEK_TRY(add_picture(assets, briefing.second_page, identities));
    }
    return {};
}

Result<std::optional<web_assets::Artwork>> configured(const std::filesystem::path& destination,
                                                      const Identities& identities) {
    std::optional<std::filesystem::path> location;
    const auto sibling = candidate(destination);
    std::error_code ignored;
    // A pack beside the destination is taken only when it holds a pack.json and the environment
    // variable is unset; otherwise the general pack location decides. If that gives none, the
    // result is an empty optional, not an error.
    if (sibling && !std::getenv("MORVEK_ASSET_PACK") &&
        std::filesystem::is_regular_file(*sibling / "pack.json", ignored))
        location = *sibling;
    else
        location = pack::location::configured(false);
    if (!location) return std::optional<web_assets::Artwork>();
    const std::filesystem::path folder = MORVEK_TRY(pack::archive::directory(*location));
    const Bytes document = MORVEK_TRY(pack::read(folder, "pack.json", pack::kManifestLimit));
    const auto manifest = MORVEK_TRY(pack::Manifest::read(document));
    if (manifest.version != 1) return fail("Unsupported asset pack version");

    // The whole table is built before the first copy, so shared files have their final limit and
    // group by then. The map's order also makes the resulting lists sorted by path.
    std::map<std::string, Copy> table;
    add(table, "pack.json", pack::kManifestLimit, true);
    for (const auto& [id, path] : manifest.textures) add(table, path, pack::kImageLimit, identities.contains(id));
    for (const auto& [id, recipe] : manifest.recipes) {
        // A recipe is validated before its file list is used.
        MORVEK_TRY(recipe.validate());
        for (const std::string& path : recipe.files()) add(table, path, pack::kImageLimit, identities.contains(id));
    }
    for (const auto& [id, rule] : manifest.surfaces)
        if (rule.height) add(table, *rule.height, pack::kImageLimit, identities.contains(id));
    // Models and player parts are never boot files on their own account; a path gets there only if
    // another entry asks for it.
    for (const auto& [id, path] : manifest.models) add(table, path, pack::kObjLimit, false);
    for (const auto& [name, body] : manifest.player_models)
        for (const auto& part : body.parts) {
            if (part.file) add(table, *part.file, pack::kObjLimit, false);
            if (part.skin) add(table, *part.skin, pack::kSkinLimit, false);
        }

    web_assets::Artwork artwork;
    uint64_t total = 0;
    for (const auto& [path, copy] : table) {
        const Bytes bytes = MORVEK_TRY(pack::read(folder, path, copy.limit));
        MORVEK_TRY(storage::atomic_write(destination / "pack" / path, bytes));
        total += bytes.size();
        (copy.boot ? artwork.boot : artwork.game).push_back(path);
    }
    std::cout << format("Artwork: {} menu files, {} background files, {:.1} MiB compressed", artwork.boot.size(),
                        artwork.game.size(), double(total) / 1048576.0)
              << '\n';
    return std::optional<web_assets::Artwork>(std::move(artwork));
}

Status update(const std::filesystem::path& disc, const std::filesystem::path& destination) {
    const Bytes document = MORVEK_TRY(storage::read(destination / "manifest.json", web_assets::kManifestLimit));
    web_assets::Manifest manifest = MORVEK_TRY(web_assets::Manifest::read(document));
    if (manifest.version != 1) return fail("Unsupported browser asset manifest");
    Identities identities;
    const Recording recording = MORVEK_TRY(walk(disc, identities, false));
    // This read comes before the page list is taken; the other way round, the list could not hold
    // pages that only this read touches.
    MORVEK_TRY(read_whole(recording.assets.disc, "MORVEK/TRIAL.EXE"));
    const auto pages = MORVEK_TRY(recording.pages->pages());
    MORVEK_TRY(refresh_boot(destination, manifest, recording.assets.disc.source(),
                            std::set<uint32_t>(pages.begin(), pages.end())));
    // Replaces the earlier artwork entry, and clears it when no pack is found.
    manifest.artwork = MORVEK_TRY(configured(destination, identities));
    const std::string text = manifest.write();
    // Written last and atomically, so an error in any step above leaves the old manifest in place.
    // Page files already added are then simply not named by it.
    return storage::atomic_write(destination / "manifest.json",
                                 morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status refresh_boot(const std::filesystem::path& destination, web_assets::Manifest& manifest,
                    const morvek_assets::ReadAt& source, const std::set<uint32_t>& touched) {
    const uint64_t length = source.len();
    // Page numbers only mean the same thing on the same disc image, and the length is the check
    // made for that here.
    if (length != manifest.length) return fail("Browser asset export belongs to a different disc");
    if (length == 0 || length > morvek_assets::cache::kMaxImageSize) return fail("Invalid cached disc size");
    // All names are checked before the first file is opened.
    for (const std::string& name : manifest.boot)
        if (!inside(name)) return fail("Browser asset manifest names a file outside its folder: " + name);
    // Filled only from the bundles already exported, so it holds just what the browser would have
    // at boot.
    auto cache = MORVEK_TRY(morvek_assets::cache::Cache::make(length));
    for (const std::string& name : manifest.boot) {
        const Bytes packed = MORVEK_TRY(storage::read(destination / name, kPageFileLimit));
        MORVEK_TRY(cache.insert(MORVEK_TRY(web_assets::gunzip(packed, web_assets::kMaxBundleSize))));
    }
    std::vector<uint32_t> fresh;
    uint8_t probe = 0;
    // Reading one byte at the start of a page tells whether the cache holds it; a failed read
    // marks the page as missing and is not passed on as an error.
    for (const uint32_t page : touched)
        if (!cache.read_exact_at(uint64_t(page) * morvek_assets::cache::kPageSize, std::span(&probe, 1)).ok())
            fresh.push_back(page);
    if (fresh.empty()) return {};
    // If 10 pages were missing and a file took 4, this would write files of 4, 4 and 2 pages.
    for (size_t at = 0; at < fresh.size(); at += web_assets::kPagesPerFile) {
        const size_t count = std::min(web_assets::kPagesPerFile, fresh.size() - at);
        // The number in the name is the current length of the boot list, which grows by one per
        // turn, so names within this run differ.
        const std::string name = web_assets::page_file("menu", manifest.boot.size());
        const Bytes bundle =
            MORVEK_TRY(morvek_assets::cache::Cache::bundle(source, std::span(fresh).subspan(at, count)));
        MORVEK_TRY(storage::atomic_write(destination / name, MORVEK_TRY(web_assets::gzip(bundle))));
        // Added only after the write succeeded, so the list does not name a file that was never
        // written.
        manifest.boot.push_back(name);
    }
    std::cout << format("Added {} pages to the browser boot set", fresh.size()) << '\n';
    return {};
}

}  // namespace morvek_pc::web_export::artwork
