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
    bool operator==(const Library&) const = default;

    static Library defaults() { return Library{}; }
    // A missing file is the empty library. Every project and the draft must
    // pass validation, identical imported files sharing one payload; on the
    // first failure nothing of the file is kept.
    static morvek_assets::Result<Library> load(const std::filesystem::path& path);
    // Replaces the file in one step; does not validate (its callers do).
    morvek_assets::Status write(const std::filesystem::path& path) const;
};

}  // namespace morvek_pc::level_editor::store
