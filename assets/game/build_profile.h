// What identifies the one supported build: the SHA-256 digests of its four
// game files and the sizes of the three that are verified whole. The program
// reads them from a data file installed beside it; a profile without digests
// refuses every disc at the point where a digest would be compared.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"

namespace morvek_assets::game {

inline constexpr std::string_view kProductCode = "VKRM-662.07";
inline constexpr std::string_view kProfileFileName = "supported-build.json";

struct VerifiedFile {
    std::optional<uint64_t> size;
    std::optional<std::string> sha256;  // 64 lower-case hexadecimal digits
    MORVEK_FIELDS(size, sha256)
};

struct DigestOnly {
    std::optional<std::string> sha256;
    MORVEK_FIELDS(sha256)
};

struct BuildProfile {
    DigestOnly main_exe;
    VerifiedFile data_vol;
    VerifiedFile menu_exe;
    VerifiedFile ending_exe;
    // The mission editor's executable, which only the tile missions read; a
    // profile may leave it out.
    std::optional<VerifiedFile> trial_exe;
    // Where the profile came from; named when a digest is missing. Not part of
    // the file.
    std::string origin;

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("MORVEK/MAIN.EXE", s.main_exe);
        v("MORVEK/DATA.VOL", s.data_vol);
        v("MORVEK/MENU.EXE", s.menu_exe);
        v("MORVEK/ENDING.EXE", s.ending_exe);
        v("MORVEK/TRIAL.EXE", s.trial_exe);
    }
    static constexpr std::array<std::string_view, 1> json_omitted = {"MORVEK/TRIAL.EXE"};
    Status validate() const;

    // "Supported-build digests are not configured: {origin}"
    Error not_configured() const;

    // The profile of a data file; failures name the file.
    static Result<BuildProfile> load(const std::filesystem::path& file);
    static Result<BuildProfile> parse(std::string_view json_text, std::string origin);
    // The data file's text for a profile (the form load reads).
    std::string json_text() const;
};

// The whole text of a profile file; a failure's message names the file.
Result<std::string> read_profile_text(const std::filesystem::path& file);

}  // namespace morvek_assets::game
