/*
 * Reads and writes the progress file of the main-game campaign that is active when make runs. The
 * path is settled then, so load and write keep to that file even if another campaign is selected
 * later.
 */
#include "pc/campaign_saves/main_progress.h"

#include <cstdio>
#include <string>

#include "pc/campaign_saves/catalog.h"
#include "pc/storage/storage.h"

namespace morvek_pc::storage {

namespace fs = std::filesystem;

Result<Storage> Storage::make() {
    const fs::path progress = MORVEK_TRY(UserFile::path(UserFile::Save));
    return Storage{MORVEK_TRY(campaign_saves::Catalog::active_path(progress))};
}

Result<std::optional<morvek_core::progress::save::Save>> Storage::load() const {
    // Far above the fixed size, so that a wrong size is the decoder's to name.
    constexpr uint64_t kMaxProgressFile = 64 * 1024;
    const std::string prefix = path.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, read_if_exists(path, kMaxProgressFile));
    // A missing file is a success without a value, while a failed read or decoding is an error.
    if (!bytes) return std::optional<morvek_core::progress::save::Save>{};
    return std::optional(MORVEK_TRY_CONTEXT(prefix, morvek_core::progress::save::Save::decode(*bytes)));
}

Status Storage::write(const morvek_core::progress::save::Save& save) const {
    const Bytes bytes = save.encode();
    MORVEK_TRY(atomic_write(path, bytes));
    std::printf("Saved %s\n", path.c_str());
    // Flushed so that the line shows at once even when stdout is a buffered pipe.
    std::fflush(stdout);
    return {};
}

}  // namespace morvek_pc::storage
