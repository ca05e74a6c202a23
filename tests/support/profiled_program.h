// A morvek-pc of this build that verifies against a test's own supported-build
// profile: the executable hard-linked (or copied) into a fresh folder beside a
// data folder holding that profile, the way an installed program finds its
// data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_paths.h"

namespace morvek_test {

class ProfiledProgram {
public:
    // `profile_json` is the text of data/supported-build.json, and
    // `morvek2_profile_json`, when given, of data/morvek2-supported-build.json.
    explicit ProfiledProgram(const std::string& profile_json,
                             const std::optional<std::string>& morvek2_profile_json = std::nullopt);
    const std::filesystem::path& path() const { return program_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path program_;
};

}  // namespace morvek_test
