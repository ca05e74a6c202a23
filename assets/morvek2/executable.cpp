/*
 * Detects the disc's edition, reads its game executable whole and hands the bytes out only when
 * their SHA-256 equals the digest the input's profile holds for that edition.
 */
#include "assets/morvek2/executable.h"

#include <string>

#include "assets/sha256.h"

namespace morvek_assets::morvek2 {

Result<VerifiedExecutable> executable(const DiscInput& input) {
    const edition::Edition edition = MORVEK_TRY(edition::detect(input.disc));
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(edition::kExecutablePath));
    if (file.len() > kMaxExecutableSize) return fail("Excessive Morvek 2 executable size");
    Bytes bytes = MORVEK_TRY(file.read(0, file.len()));
    const auto& expected = input.profile.proof(edition).executable_digest;
    // Without a digest there is nothing to compare with, so the load ends here instead of passing
    // on unchecked bytes.
    if (!expected) return input.profile.not_configured();
    if (sha256::hex_digest(bytes) != *expected)
        return fail("Unsupported " + std::string(edition::label(edition)) + " GAME.EXE revision");
    return VerifiedExecutable{edition, std::move(bytes)};
}

}  // namespace morvek_assets::morvek2
