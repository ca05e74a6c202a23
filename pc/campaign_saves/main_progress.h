// The main game's campaign progress file.
#pragma once

#include <filesystem>
#include <optional>

#include "assets/result.h"
#include "core/progress/save.h"

namespace morvek_pc::storage {

using morvek_assets::Result;
using morvek_assets::Status;

// The store of the main game's campaign progress: the progress file of the
// campaign that was active when it was made.
struct Storage {
    std::filesystem::path path;

    static Result<Storage> make();
    // Empty when no progress file exists.
    Result<std::optional<morvek_core::progress::save::Save>> load() const;
    // Prints "Saved {path}" on success.
    Status write(const morvek_core::progress::save::Save& save) const;
};

}  // namespace morvek_pc::storage
