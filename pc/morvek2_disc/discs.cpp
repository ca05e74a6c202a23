/*
 * Keeps the disc registry as compact JSON and checks discs before they enter it. Reading tries the
 * current object form, then an older form holding a single path. Remembering classifies the disc,
 * replaces its edition's entry, selects it and writes the whole file again. Connecting resolves
 * the path and proves that the disc has usable layouts and areas, and only then remembers it.
 * Nothing is cached between calls, so a change lasts only once it is written.
 */
#include "pc/morvek2_disc/discs.h"

#include <algorithm>
#include <functional>
#include <string>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/utf8.h"
#include "pc/source/disc_source.h"
#include "pc/source/which_game.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"

namespace morvek_pc::morvek2::discs {

namespace fs = std::filesystem;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::DiscInput;
namespace edition = morvek_assets::morvek2::edition;

namespace {

// Far above two entries with long paths; a larger file is not ours.
constexpr uint64_t kMaxFileMiB = 1;
constexpr size_t kMaxEntries = 2;

// The file's current form: editions and paths as the texts written, so an
// edition is accepted only as its exact name.
struct Stored {
    std::optional<std::string> selected;
    // Pairs of edition name and path, in the order they were stored.
    std::vector<std::pair<std::string, std::string>> entries;

    MORVEK_FIELDS(selected, entries)
};

std::optional<Edition> edition_named(std::string_view name) {
    if (name == "Europe") return Edition::Europe;
    if (name == "Japan") return Edition::Japan;
    return std::nullopt;
}

// One unknown edition name rejects the whole file, not just its entry; "europe" in lower case is
// enough. The caller then tries the older form.
std::optional<Discs> current_form(std::span<const uint8_t> bytes) {
    const auto stored = morvek_assets::codec::read_json<Stored>(bytes);
    if (!stored.ok()) return std::nullopt;
    Discs discs;
    if (stored->selected) discs.selected = fs::path(*stored->selected);
    for (const auto& [name, path] : stored->entries) {
        const auto found = edition_named(name);
        if (!found) return std::nullopt;
        discs.entries.emplace_back(*found, fs::path(path));
    }
    return discs;
}

// Opens the disc without recording pages and names its edition; the disc is
// closed again on return.
Result<Edition> classify(const fs::path& path) {
    const auto disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
    // A disc that fails this check is returned as an error before its edition is looked for.
    MORVEK_TRY(source::platform::second_game_disc(disc));
    return edition::detect(disc);
}

// Erasing before appending keeps one entry per edition and moves the new one to the end of the
// list.
void replace_entry(Discs& discs, Edition found, const fs::path& path) {
    std::erase_if(discs.entries, [&](const auto& entry) { return entry.first == found; });
    discs.entries.emplace_back(found, path);
}

// The text goes into a JSON file, so a path that is not valid UTF-8 is refused here and not
// written.
Result<std::string> path_text(const fs::path& path) {
    std::string text = path.string();
    if (!morvek_assets::utf8::valid(text)) return morvek_assets::fail("path contains invalid UTF-8 characters");
    return text;
}

// One bad path fails the whole text. The edition names written must be the ones edition_named
// accepts, or the next read would reject the file.
Result<std::string> compact_text(const Discs& discs) {
    Stored stored;
    if (discs.selected) stored.selected = MORVEK_TRY(path_text(*discs.selected));
    for (const auto& [found, path] : discs.entries)
        stored.entries.emplace_back(std::string(enum_names(found)[size_t(found)]),
                                    MORVEK_TRY(path_text(path)));
    return morvek_assets::codec::compact(morvek_assets::codec::to_json(stored));
}

}  // namespace

Discs Discs::read() {
    const auto file = storage::UserFile::path(storage::UserFile::M2Config);
    if (!file.ok()) return {};
    const auto bytes = storage::read_document(*file, kMaxFileMiB);
    if (!bytes.ok() || !*bytes) return {};
    const std::span<const uint8_t> text(**bytes);
    Discs discs;
    if (auto current = current_form(text)) {
        discs = std::move(*current);
    } else {
        // The older form is one JSON string, the path of a single disc. Its edition is not stored,
        // so include opens the disc to find it. The path becomes the selection even if that fails.
        // Nothing is written back here, so this repeats until remember saves the current form.
        const auto legacy = morvek_assets::codec::read_json<std::string>(text);
        if (!legacy.ok()) return {};
        const fs::path path(*legacy);
        discs.include(path);
        discs.selected = path;
    }
    // The first entries are kept when a file lists too many.
    if (discs.entries.size() > kMaxEntries) discs.entries.resize(kMaxEntries);
    return discs;
}

void Discs::include(const fs::path& path) {
    // Comparing paths first avoids opening a disc that is already listed.
    for (const auto& entry : entries)
        if (entry.second == path) return;
    const auto found = classify(path);
    if (!found.ok()) return;
    replace_entry(*this, *found, path);
}

std::vector<std::pair<Edition, fs::path>> known_discs() {
    auto entries = Discs::read().entries;
    // The key is false for Europe and true for Japan, and false sorts first; equal keys keep their
    // stored order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return (a.first == Edition::Japan) < (b.first == Edition::Japan);
    });
    return entries;
}

std::optional<fs::path> disc_path() { return Discs::read().selected; }

Status remember(const fs::path& path) {
    // Classifying first means that a disc that doesn't open leaves the stored file untouched.
    const Edition found = MORVEK_TRY(classify(path));
    Discs discs = Discs::read();
    replace_entry(discs, found, path);
    discs.selected = path;
    const fs::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Config));
    const std::string text = MORVEK_TRY(compact_text(discs));
    return storage::atomic_write(file, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

namespace {

// The profile is asked for only once the disc has opened: a path that does
// not lead to a disc is named as such first.
Result<fs::path> connect_with(const fs::path& disc,
                              const std::function<Result<morvek_assets::morvek2::BuildProfile>()>& profile) {
    std::error_code ec;
    // The error_code overload reports a missing path through ec instead of throwing.
    const fs::path canonical = fs::canonical(disc, ec);
    if (ec) return morvek_assets::fail(disc.string() + ": " + ec.message());
    {
        // The inner block ends the life of the opened disc before remember opens the same path
        // again.
        auto opened = MORVEK_TRY(source::platform::open_disc_recording(canonical, nullptr));
        if (const Status second = source::platform::second_game_disc(opened); !second.ok())
            return morvek_assets::fail(disc.string() + ": " + second.error());
        const DiscInput input{std::move(opened), MORVEK_TRY(profile())};
        // Only a failure to list the layouts matters here, while the list of areas must also be
        // non-empty.
        MORVEK_TRY(morvek_assets::morvek2::layout::Layout::available(input));
        if (MORVEK_TRY(morvek_assets::morvek2::level::Level::available(input)).empty())
            return morvek_assets::fail("No Morvek 2 areas found");
    }
    MORVEK_TRY(remember(canonical));
    return canonical;
}

}  // namespace

Result<fs::path> connect(const fs::path& disc, const morvek_assets::morvek2::BuildProfile& profile) {
    return connect_with(disc, [&]() -> Result<morvek_assets::morvek2::BuildProfile> { return profile; });
}

Result<fs::path> connect(const fs::path& disc) { return connect_with(disc, startup::morvek2_supported_build); }

}  // namespace morvek_pc::morvek2::discs
