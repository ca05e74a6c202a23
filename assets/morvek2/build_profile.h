// What identifies the supported build of each second-game edition: the
// SHA-256 digests of its GAME.EXE and of its game module, the first word of
// its VOLUME.DAT, and the digest of its MENU.EXE (read of the Japanese disc
// only). They are configuration data installed beside the
// program; a value that is absent refuses the disc where it would be compared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_assets::morvek2 {

inline constexpr std::string_view kProfileFileName = "morvek2-supported-build.json";

struct Proof {
    std::optional<std::string> executable_digest;  // 64 lower-case hexadecimal digits
    std::optional<std::string> module_digest;
    std::optional<uint32_t> volume_identity;
    std::optional<std::string> menu_executable_digest;

    MORVEK_FIELDS(executable_digest, module_digest, volume_identity, menu_executable_digest)
    bool operator==(const Proof&) const = default;
};

// "Morvek 2 supported-build digests are not configured: {origin}"
Error not_configured(std::string_view origin);

struct BuildProfile {
    Proof europe;
    Proof japan;
    // Where the profile came from; named when a value is missing. Not part of
    // the file.
    std::string origin;

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("Europe", s.europe);
        v("Japan", s.japan);
    }
    Status validate() const;

    const Proof& proof(edition::Edition edition) const {
        return edition == edition::Edition::Europe ? europe : japan;
    }
    Proof& proof(edition::Edition edition) { return edition == edition::Edition::Europe ? europe : japan; }

    Error not_configured() const { return morvek2::not_configured(origin); }

    // The profile of a data file; failures name the file.
    static Result<BuildProfile> load(const std::filesystem::path& file);
    static Result<BuildProfile> parse(std::string_view json_text, std::string origin);
    // The data file's text for a profile (the form load reads).
    std::string json_text() const;
};

}  // namespace morvek_assets::morvek2
