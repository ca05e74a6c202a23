/*
 * Decodes, checks and writes the supported-build profile. Loading reads the file's text and hands
 * it to parse with the path as origin, which later errors quote.
 */
#include "assets/morvek2/build_profile.h"

#include "assets/codec_json.h"
#include "assets/game/build_profile.h"
#include "assets/json_read.h"
#include "assets/sha256.h"

namespace morvek_assets::morvek2 {

// An absent digest passes, because absence is only refused where the value is needed. The volume
// identity is not looked at, and the first malformed digest ends the check.
Status BuildProfile::validate() const {
    for (edition::Edition e : {edition::Edition::Europe, edition::Edition::Japan}) {
        const Proof& p = proof(e);
        for (const auto* digest : {&p.executable_digest, &p.module_digest, &p.menu_executable_digest})
            if (*digest && !sha256::is_hex_digest(**digest))
                return fail(std::string(edition::label(e)) + ": the digest must be 64 lower-case hexadecimal digits");
    }
    return {};
}

Error not_configured(std::string_view origin) {
    return fail("Morvek 2 supported-build digests are not configured: " + std::string(origin));
}

Result<BuildProfile> BuildProfile::parse(std::string_view json_text, std::string origin) {
    auto profile = codec::read_json<BuildProfile>(json_text);
    // The origin is moved into the profile only after this test, since the failure message still
    // needs it.
    if (!profile.ok()) return fail(origin + ": " + profile.error());
    profile->origin = std::move(origin);
    return profile;
}

Result<BuildProfile> BuildProfile::load(const std::filesystem::path& file) {
    return parse(MORVEK_TRY(game::read_profile_text(file)), file.string());
}

std::string BuildProfile::json_text() const { return codec::pretty(codec::to_json(*this)) + "\n"; }

}  // namespace morvek_assets::morvek2
