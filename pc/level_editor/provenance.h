// Which build of the program created a project and which last saved it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

struct ImGuiContext;

namespace morvek_pc::level_editor::provenance {

inline constexpr size_t kMaxVersion = 64;
inline constexpr size_t kMaxRevision = 128;

struct Build {
    static constexpr std::string_view json_name = "Build";
    std::string version;   // the release, "0.35.1"
    std::string revision;  // the source revision the program was built from
    MORVEK_FIELDS(version, revision)
    bool operator==(const Build&) const = default;

    // This program's own build.
    static Build current();
};

struct Provenance {
    static constexpr std::string_view json_name = "Provenance";
    // Checked with the project it belongs to, not while it is read.
    static constexpr bool json_validate = false;
    std::optional<Build> created_with;     // absent: the project predates build records
    std::optional<Build> last_saved_with;  // replaced at every save
    MORVEK_FIELDS(created_with, last_saved_with)
    bool operator==(const Provenance&) const = default;

    // Both builds the current one.
    static Provenance create();
    // The present builds' text lengths.
    morvek_assets::Status validate() const;
    // The collapsed "Map format & build" section of the project panel.
    void show(ImGuiContext& context, uint32_t schema) const;
};

}  // namespace morvek_pc::level_editor::provenance
