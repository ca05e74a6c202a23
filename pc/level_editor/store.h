// The Level Studio library: the user's saved projects, the draft being
// edited and the name playtest best times are recorded under, kept in one
// compact level-studio.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/level_editor/project.h"

namespace morvek_pc::level_editor::store {

inline constexpr uint32_t kVersion = 1;
inline constexpr uint64_t kMaxFile = 536870912;  // 512 MiB, read or written
inline constexpr size_t kMaxProjects = 128;
inline constexpr size_t kMaxRecordName = 512;

struct Library {
    static constexpr std::string_view json_name = "Library";
    uint32_t version = kVersion;
    std::optional<project::Project> draft;  // written as null when none
    std::vector<project::Project> projects;
    std::string record_name = "Player";
    MORVEK_FIELDS(version, draft, projects, record_name)
    // Why the draft read from the file fails validation, when it does: an
    // edit in progress kept at exit, opened again with this message.
    std::optional<std::string> draft_problem;
    bool operator==(const Library&) const = default;

    static Library defaults() { return Library{}; }
    // A missing file is the empty library. Every project must pass
    // validation, identical imported files sharing one payload; on the first
    // failure nothing of the file is kept. The draft must pass the
    // structural checks; its other failure is kept as `draft_problem`.
    static morvek_assets::Result<Library> load(const std::filesystem::path& path);
    // Replaces the file in one step; does not validate (its callers do).
    morvek_assets::Status write(const std::filesystem::path& path) const;
};

// A file the user chose, refused with `too_large` past `limit` bytes: by
// its size before anything is read (the system's text when that cannot be
// told) ...
morvek_assets::Status check_size(const std::filesystem::path& path, uint64_t limit, std::string_view too_large);
// ... and by what the read finds, which stops one byte past the limit, so
// a file that grew since its size was told is refused all the same.
morvek_assets::Result<morvek_assets::Bytes> read_within(const std::filesystem::path& path, uint64_t limit,
                                                       std::string_view too_large);

}  // namespace morvek_pc::level_editor::store
