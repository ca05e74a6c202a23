/*
 * Admits a disc by its MAIN.EXE and then serves files from it. open compares that file's digest
 * with the profile's and reads the stage table once as a check, while verify_contents is a
 * separate pass over three other files that open does not run. Later reads work from the disc,
 * main bytes, volume entry and directory that open stored. Each digest comparison is preceded by a
 * test that the profile has one, and ends in not_configured otherwise.
 */
#include "assets/game/game_assets.h"

#include <memory>

#include "assets/executable.h"
#include "assets/game/file_digest.h"
#include "assets/format.h"
#include "assets/sha256.h"

namespace morvek_assets::game {

namespace {

// The limit is inclusive: an entry of exactly 4194304 bytes is read, one byte more is refused.
Result<Bytes> read_capped(const disc::Disc& disc, std::string_view path) {
    const disc::Entry entry = MORVEK_TRY(disc.find(path));
    if (entry.size > kMaxExecutableSize) return fail("Excessive executable size");
    const disc::DiscFile file = MORVEK_TRY(disc::DiscFile::open(disc, entry));
    return file.read(0, entry.size);
}

}  // namespace

Result<std::string> streamed_digest(const disc::Disc& disc, const disc::Entry& entry) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kVerifyChunk]);
    sha256::Hasher hasher;
    // The extent counts blocks; it is widened first so that the product is computed in 64 bits.
    const uint64_t start = uint64_t(entry.extent) * disc::kBlockSize;
    // The last chunk may be short: 150000 bytes are read as 65536, 65536 and 18928. An empty file
    // skips the loop and yields the digest of no bytes.
    for (uint64_t position = 0; position < entry.size;) {
        const size_t n = size_t(std::min<uint64_t>(kVerifyChunk, entry.size - position));
        const std::span<uint8_t> chunk(buffer.get(), n);
        MORVEK_TRY(disc.read_exact_at(start + position, chunk));
        hasher.update(chunk);
        position += n;
    }
    return sha256::hex(hasher.finish());
}

Result<GameAssets> GameAssets::open(disc::Disc disc, BuildProfile profile) {
    Bytes main = MORVEK_TRY(read_capped(disc, kMainPath));
    // Tested after the read, so a disc without a readable MAIN.EXE is reported as such even when
    // the profile has no digest.
    if (!profile.main_exe.sha256) return profile.not_configured();
    const std::string digest = sha256::hex_digest(main);
    if (digest != *profile.main_exe.sha256)
        return fail(format("Unsupported MAIN.EXE {}; expected original {}", digest, kProductCode));
    // A stage table that cannot be played through is refused now, not after a won mission.
    MORVEK_TRY(read_stages(MORVEK_TRY(executable::Executable::create(main))));

    disc::Entry volume = MORVEK_TRY(disc.find(kVolumePath));
    const disc::DiscFile volume_file = MORVEK_TRY(disc::DiscFile::open(disc, volume));
    afs::Afs afs = MORVEK_TRY(afs::Afs::read(volume_file));
    return GameAssets(std::move(disc), std::move(main), std::move(volume), std::move(afs), std::move(profile));
}

Status GameAssets::verify_contents() const {
    const struct {
        std::string_view path;
        const VerifiedFile& expected;
    } files[] = {{kVolumePath, profile.data_vol}, {kMenuPath, profile.menu_exe}, {kEndingPath, profile.ending_exe}};

    for (const auto& f : files) {
        const disc::Entry entry = MORVEK_TRY(disc.find(f.path));
        if (!f.expected.size) return profile.not_configured();
        // Compared before the digest, so a file of the wrong length is refused without being
        // streamed.
        if (entry.size != *f.expected.size)
            return fail(format("{}: Unexpected size {}; expected {} bytes for {}", f.path, entry.size,
                               *f.expected.size, kProductCode));
        if (!f.expected.sha256) return profile.not_configured();

        const std::string digest = MORVEK_TRY_CONTEXT(std::string(f.path) + ": ", streamed_digest(disc, entry));
        if (digest != *f.expected.sha256)
            return fail(format("{}: SHA-256 mismatch: {}; expected {}. Use an unmodified Kelvash Dravel {} disc; put "
                               "custom artwork in a replacement pack.",
                               f.path, digest, *f.expected.sha256, kProductCode));
    }
    return {};
}

Result<Bytes> GameAssets::asset(std::string_view name) const {
    const afs::Range range = MORVEK_TRY(afs.get(name));
    const disc::DiscFile file = MORVEK_TRY(disc::DiscFile::open(disc, volume));
    // The range is relative to the start of the volume file, not of the disc.
    return file.read(range.offset, range.size);
}

// Parses the table again from main at each call; open does not keep the result of its own parse.
Result<std::vector<Stage>> GameAssets::stages() const {
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    return read_stages(exe);
}

// Checks the size but no digest; a caller that needs a known file compares it itself, as
// menu_executable does.
Result<Bytes> GameAssets::read_executable(std::string_view path) const { return read_capped(disc, path); }

Result<Bytes> GameAssets::menu_executable() const {
    Bytes menu = MORVEK_TRY(read_executable(kMenuPath));
    if (!profile.menu_exe.sha256) return profile.not_configured();
    if (sha256::hex_digest(menu) != *profile.menu_exe.sha256)
        return fail(format("Unsupported MENU.EXE; expected original {}", kProductCode));
    return menu;
}

}  // namespace morvek_assets::game
