// The second game's progress between sessions: one JSON document in the
// per-user data folder (or wherever MORVEK_M2_SAVE names), loaded when the
// native campaign starts and written after every results screen. The same
// decoder reads progress kept in campaign save slots.
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/progress.h"

namespace morvek_pc::morvek2::native::save {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::morvek2::progress::Progress;

inline constexpr uint32_t kVersion = 1;

// The document.
struct Save {
    uint32_t version = kVersion;
    Progress progress;

    MORVEK_FIELDS(version, progress)
    bool operator==(const Save&) const = default;
};

struct SaveFile {
    std::filesystem::path path;

    // The per-user file's path.
    static Result<SaveFile> locate();

    // The stored progress, or the initial one when there is no file. Errors
    // name the path.
    Result<Progress> load() const;
    // A document's progress: the JSON reader's message with its position,
    // "Unsupported Japanese Morvek 2 save version N", "Invalid Japanese
    // Morvek 2 records or supplies".
    static Result<Progress> decode(morvek_assets::ByteSpan bytes);
    // Replaces the file whole.
    Status write(const Progress& progress) const;
};

}  // namespace morvek_pc::morvek2::native::save
