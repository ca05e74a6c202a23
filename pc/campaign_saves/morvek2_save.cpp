/*
 * Turns the second game's progress into a JSON document and back. `load` reads the file at `path`
 * and hands its bytes to `decode`, which checks the version and then the values before giving out
 * any progress. `write` puts the current `kVersion` in front of the progress and replaces the file
 * in one atomic step.
 */
#include "pc/campaign_saves/morvek2_save.h"

#include <algorithm>
#include <string>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "pc/storage/storage.h"

namespace morvek_pc::morvek2::native::save {

namespace {

namespace progress = morvek_core::morvek2::progress;
using morvek_assets::fail;
using morvek_assets::format;

// A document holds 33 records and 63 counts, a few kilobytes written out;
// anything past this is not a progress file.
constexpr uint64_t kMaxDocumentBytes = uint64_t{1} << 20;

bool plausible(const Progress& p) {
    for (const auto& hero : p.records)
        if (std::ranges::any_of(hero, [](const progress::Record& r) { return r.rank > progress::kTopRank; }))
            return false;
    // A count that is absent passes; only a present one is held to kMaxCount. Each stock must also
    // have something drawable left.
    for (const progress::Stock& stock : p.stock) {
        if (std::ranges::any_of(stock.items, [](const std::optional<uint8_t>& c) { return c && *c > progress::kMaxCount; }))
            return false;
        if (!stock.any_drawable()) return false;
    }
    return true;
}

}  // namespace

Result<SaveFile> SaveFile::locate() {
    return SaveFile{MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Save))};
}

Result<Progress> SaveFile::load() const {
    const std::string prefix = path.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, storage::read_if_exists(path, kMaxDocumentBytes));
    // Only a missing file means a fresh start. One that cannot be read or decoded is an error, so
    // damaged progress is never taken for new.
    if (!bytes) return Progress{};
    return MORVEK_TRY_CONTEXT(prefix, decode(*bytes));
}

Result<Progress> SaveFile::decode(morvek_assets::ByteSpan bytes) {
    Save save = MORVEK_TRY(morvek_assets::codec::read_json<Save>(bytes));
    if (save.version != kVersion) return fail(format("Unsupported Japanese Morvek 2 save version {}", save.version));
    if (!plausible(save.progress)) return fail("Invalid Japanese Morvek 2 records or supplies");
    return std::move(save.progress);
}

Status SaveFile::write(const Progress& progress) const {
    // The span below points into `text`, which must live until the write returns.
    const std::string text = morvek_assets::codec::pretty(morvek_assets::codec::to_json(Save{kVersion, progress}));
    return storage::atomic_write(
        path, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace morvek_pc::morvek2::native::save
