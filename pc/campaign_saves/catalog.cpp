/*
 * Manages the named campaigns of either game: a checked index file lists the slots, and a slot id
 * leads to a progress file. create, rename and select each edit a copy of the index and hand it to
 * store, which checks it, writes it and then adopts it. load applies the same check, so a loaded
 * catalog has its active slot listed. Game supplies what differs between the games, and
 * state_directory joins its folder prefix with the active id.
 */
#include "pc/campaign_saves/catalog.h"

#include <limits>
#include <set>
#include <system_error>

#include "assets/ascii.h"
#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/utf8.h"
#include "core/morvek2/progress.h"
#include "core/progress/save.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/storage/storage.h"

namespace morvek_pc::campaign_saves {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::utf8::next_code_point;
using morvek_assets::utf8::trim;
namespace codec = morvek_assets::codec;

namespace {

// A catalog of a few dozen named slots takes a few KiB.
constexpr uint64_t kMaxIndexFile = 1 << 20;
// Far above either game's progress file; a larger one is no progress.
constexpr uint64_t kMaxProgressFile = 16 << 20;

// Accepts slots 0 and 3 with active 3 and next 4. With next 3 it refuses them, since a later
// create could hand out 3 again.
bool valid(const Index& index) {
    if (index.version != 1 || index.slots.empty()) return false;
    bool active = false;
    bool zero = false;
    for (const Slot& slot : index.slots) {
        active = active || slot.id == index.active;
        zero = zero || slot.id == 0;
    }
    if (!active || !zero) return false;
    std::set<uint64_t> seen;
    for (const Slot& slot : index.slots) {
        if (slot.id >= index.next) return false;
        // Passing the slot's own id keeps its name from clashing with itself. Slots sharing that
        // id are left out too, which is why the set below has to find repeated ids.
        if (!Catalog::name(index.slots, slot.name, slot.id).ok()) return false;
        if (!seen.insert(slot.id).second) return false;
    }
    return true;
}

fs::path slot_file(const fs::path& dir, uint64_t id) { return dir / format("{}.sav", id); }

std::vector<std::string> main_summary(const morvek_core::progress::save::Save& save) {
    constexpr std::array<const char*, 2> kHeroes = {"Vendaryo", "Quira"};
    // A character number other than 0 is shown as the second hero, so the lookup stays within the
    // two names.
    std::vector<std::string> lines = {format("Continue as {}", kHeroes[save.character == 0 ? 0 : 1])};
    for (size_t hero = 0; hero < kHeroes.size(); ++hero)
        lines.push_back(format("{}: furthest mission cleared {} / 10", kHeroes[hero],
                               save.progress.mission_progress[hero]));
    return lines;
}

std::vector<std::string> second_summary(const morvek_core::morvek2::progress::Progress& progress) {
    namespace m2 = morvek_core::morvek2::progress;
    constexpr std::array<const char*, m2::kHeroes> kHeroes = {"Vendaryo", "Quira", "Brennomar"};
    std::vector<std::string> lines;
    for (size_t hero = 0; hero < m2::kHeroes; ++hero) {
        size_t results = 0, masters = 0;
        for (const m2::Record& record : progress.records[hero]) {
            // One field with a result is enough; the times kClosed and kOpen do not count as one.
            // With rank, kills and score at 0 and the time kOpen, the record is skipped.
            const bool held = record.rank != 0 || record.stealth_kills != 0 || record.score != 0 ||
                              (record.time_tenths != m2::kClosed && record.time_tenths != m2::kOpen);
            if (!held) continue;
            ++results;
            masters += record.rank == m2::kTopRank;
        }
        lines.push_back(format("{}: {} recorded results \u00b7 {} Grand Master", kHeroes[hero], results, masters));
    }
    if (progress.brennomar_unlocked) lines.emplace_back("Brennomar unlocked in this campaign");
    return lines;
}

}  // namespace

Result<fs::path> Game::path() const {
    return storage::UserFile::path(value_ == Main ? storage::UserFile::Save : storage::UserFile::M2Save);
}

std::string_view Game::prefix() const { return value_ == Main ? "m1" : "m2"; }

Result<std::vector<std::string>> Game::summary(morvek_assets::ByteSpan bytes) const {
    if (value_ == Main) return main_summary(MORVEK_TRY(morvek_core::progress::save::Save::decode(bytes)));
    return second_summary(MORVEK_TRY(morvek2::native::save::SaveFile::decode(bytes)));
}

Result<Catalog> Catalog::load(fs::path base) {
    Catalog catalog;
    // Reads base, so it has to run before the move.
    catalog.dir = fs::path(base.native() + ".campaigns");
    catalog.base = std::move(base);
    const fs::path file = catalog.dir / "index.json";
    const std::string prefix = file.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, storage::read_if_exists(file, kMaxIndexFile));
    // The default Index lists slot 0 and has it active, so a game without a catalog keeps using
    // base.
    if (!bytes) return catalog;
    catalog.index = MORVEK_TRY_CONTEXT(prefix, codec::read_json<Index>(*bytes));
    if (!valid(catalog.index)) return fail(prefix + "Invalid campaign catalog");
    return catalog;
}

Result<fs::path> Catalog::active_path(fs::path base) {
    const Catalog catalog = MORVEK_TRY(load(std::move(base)));
    // valid has made sure that the active id is listed, so the lookup finds it.
    return catalog.path(catalog.index.active);
}

Result<fs::path> Catalog::path(uint64_t id) const {
    for (const Slot& slot : index.slots) {
        if (slot.id != id) continue;
        if (id == 0) return base;
        return slot_file(dir, id);
    }
    return fail("Campaign no longer exists");
}

Status Catalog::store(const Index& updated) {
    const fs::path file = dir / "index.json";
    if (!valid(updated)) return fail(file.string() + ": Invalid campaign catalog");
    const std::string text = codec::to_json_text(updated);
    MORVEK_TRY(storage::atomic_write(
        file, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    index = updated;
    return {};
}

Result<uint64_t> Catalog::create(std::string_view name, std::optional<uint64_t> source) {
    std::string trimmed = MORVEK_TRY(Catalog::name(index.slots, name, std::nullopt));
    // A candidate is free while its file is absent; the last number has
    // no successor to become "next".
    uint64_t id = index.next;
    // With next at 4 and 4.sav already there, 4 is passed over; if 5.sav is absent, 5 is taken and
    // next becomes 6.
    for (;; ++id) {
        if (id == std::numeric_limits<uint64_t>::max()) return fail("Campaign ID limit reached");
        std::error_code error;
        // Links are not followed, so a dangling link also counts as a taken file.
        const fs::file_status status = fs::symlink_status(slot_file(dir, id), error);
        // Tested before the error, because a missing file can set the error code as well.
        if (status.type() == fs::file_type::not_found) break;
        if (error) return fail(error.message());
    }
    Index updated = index;
    updated.next = id + 1;
    if (source) {
        const fs::path from = MORVEK_TRY(path(*source));
        const std::optional<morvek_assets::Bytes> bytes = MORVEK_TRY(storage::read_if_exists(from, kMaxProgressFile));
        // Copied before the index is stored, so that a slot is listed once its progress is in
        // place. If store then fails, the copy stays behind and the next create passes over its
        // id.
        if (bytes) MORVEK_TRY(storage::atomic_write(slot_file(dir, id), *bytes));
    }
    updated.slots.push_back(Slot{id, std::move(trimmed)});
    MORVEK_TRY(store(updated));
    return id;
}

Status Catalog::rename(uint64_t id, std::string_view name) {
    // Leaving out the slot's own name lets a rename change just the case, say "run" to "Run".
    std::string trimmed = MORVEK_TRY(Catalog::name(index.slots, name, id));
    Index updated = index;
    for (Slot& slot : updated.slots) {
        if (slot.id != id) continue;
        slot.name = std::move(trimmed);
        return store(updated);
    }
    return fail("Campaign no longer exists");
}

Status Catalog::select(uint64_t id) {
    // Called just for its error: an unknown id is reported as a missing campaign, before store
    // could call the catalog invalid.
    MORVEK_TRY(path(id));
    Index updated = index;
    updated.active = id;
    return store(updated);
}

Result<std::string> Catalog::name(const std::vector<Slot>& slots, std::string_view candidate,
                                  std::optional<uint64_t> except) {
    const std::string_view trimmed = trim(candidate);
    size_t count = 0;
    bool visible = true;
    // Counts code points, not bytes, as next_code_point moves at past a whole character.
    for (size_t at = 0; at < trimmed.size();) {
        const char32_t c = next_code_point(trimmed, at);
        ++count;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) visible = false;
    }
    if (count < 1 || count > 64 || !visible) return fail("Use a name of 1–64 visible characters");
    for (const Slot& slot : slots) {
        if (except && slot.id == *except) continue;
        if (morvek_assets::ascii::iequal(slot.name, trimmed)) return fail("A campaign already has that name");
    }
    return std::string(trimmed);
}

Result<fs::path> state_directory(Game game) {
    const fs::path states = MORVEK_TRY(storage::UserFile::path(storage::UserFile::States));
    const Catalog catalog = MORVEK_TRY(Catalog::load(MORVEK_TRY(game.path())));
    if (catalog.index.active == 0) return states;
    // Each game's catalog numbers its own slots, so both can have a campaign 1; the prefix keeps
    // their folders apart.
    return states / format("{}-campaign-{}", game.prefix(), catalog.index.active);
}

}  // namespace morvek_pc::campaign_saves
