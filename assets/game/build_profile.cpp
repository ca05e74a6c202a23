/*
 * Turns a profile's JSON text into a BuildProfile and back, and checks the form of its digests.
 * load reads the whole file and hands its text to parse, which puts the source's name in front of
 * a decoding failure and keeps that name as the origin for not_configured to report.
 */
#include "assets/game/build_profile.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/os_error.h"
#include "assets/sha256.h"

namespace morvek_assets::game {

namespace {

// An absent digest passes, so validate refuses only a malformed one; a missing one is left to
// not_configured.
bool lower_hex_digest(const std::optional<std::string>& digest) { return !digest || sha256::is_hex_digest(*digest); }

}  // namespace

Status BuildProfile::validate() const {
    // Having the same const type as the digests, it lets the conditional below yield a reference
    // to a lasting object, not to a temporary copy.
    static const std::optional<std::string> none;
    const struct {
        const char* path;
        const std::optional<std::string>& digest;
    } digests[] = {{"MORVEK/MAIN.EXE", main_exe.sha256},
                   {"MORVEK/DATA.VOL", data_vol.sha256},
                   {"MORVEK/MENU.EXE", menu_exe.sha256},
                   {"MORVEK/ENDING.EXE", ending_exe.sha256},
                   {"MORVEK/TRIAL.EXE", trial_exe ? trial_exe->sha256 : none}};
    for (const auto& d : digests)
        if (!lower_hex_digest(d.digest))
            return fail(std::string(d.path) + ": the digest must be 64 lower-case hexadecimal digits");
    return {};
}

Error BuildProfile::not_configured() const { return fail("Supported-build digests are not configured: " + origin); }

Result<BuildProfile> BuildProfile::parse(std::string_view json_text, std::string origin) {
    auto profile = codec::read_json<BuildProfile>(json_text);
    if (!profile.ok()) return fail(origin + ": " + profile.error());
    // Moved only now, because the failure message above still needs it.
    profile->origin = std::move(origin);
    return profile;
}

Result<std::string> read_profile_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return os_fail(errno, file.string() + ": ");
    std::ostringstream text;
    // An empty file inserts nothing, which sets only the fail flag of text; the result is then an
    // empty string for the JSON reader to judge.
    text << in.rdbuf();
    if (in.bad()) return os_fail(errno, file.string() + ": ");
    return text.str();
}

Result<BuildProfile> BuildProfile::load(const std::filesystem::path& file) {
    return parse(MORVEK_TRY(read_profile_text(file)), file.string());
}

std::string BuildProfile::json_text() const { return codec::pretty(codec::to_json(*this)) + "\n"; }

}  // namespace morvek_assets::game
