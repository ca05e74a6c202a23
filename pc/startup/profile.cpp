/*
 * Builds a profile from a disc's own files: sizes, SHA-256 digests and, for Morvek 2, a volume
 * identity and a module digest. command opens the disc, record chooses the game by the files
 * present and runs the matching recorder, and save writes the outcome when asked. The recorders
 * append a row per file read and take digests from the last row, so the order of reads and copies
 * matters. A result holds either a main profile or an edition with its proof, and the later steps
 * branch on main.
 */
#include "pc/startup/profile.h"

#include <cstdio>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/file_digest.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/selection.h"
#include "assets/morvek2/volume.h"
#include "assets/sha256.h"
#include "assets/trial/tables.h"
#include "pc/source/disc_source.h"
#include "pc/startup/select.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"

namespace morvek_pc::startup::profile {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::format;
namespace disc = morvek_assets::disc;
namespace game = morvek_assets::game;
namespace m2 = morvek_assets::morvek2;

namespace {

constexpr std::string_view kMainGame = "Kelvash Dravel";
constexpr std::string_view kM2ExePath = m2::edition::kExecutablePath;
constexpr std::string_view kM2VolumePath = "MORVEK2/VOLUME.DAT";

constexpr std::string_view kVouches =
    "This profile vouches for your own copy of the disc, not for the supported build: the program will accept "
    "any disc whose files match it.";

// A whole file of at most `limit` bytes, with its row.
Result<Bytes> read_file(const disc::Disc& d, std::string_view path, uint64_t limit, std::vector<FileRow>& rows) {
    const disc::Entry entry = MORVEK_TRY(d.find(path));
    // The size from the directory is tested before the read, so an oversized entry is refused
    // without being loaded.
    if (entry.size > limit) return fail(format("{}: Excessive executable size", path));
    const disc::DiscFile file = MORVEK_TRY(disc::DiscFile::open(d, entry));
    Bytes bytes = MORVEK_TRY_CONTEXT(std::string(path) + ": ", file.read(0, entry.size));
    // Added only after a successful read, so the caller finds this file in rows.back().
    rows.push_back({std::string(path), entry.size, morvek_assets::sha256::hex_digest(bytes)});
    return bytes;
}

// An executable: read whole and refused unless it has a console
// executable's header.
Result<Bytes> read_executable(const disc::Disc& d, std::string_view path, uint64_t limit,
                              std::vector<FileRow>& rows) {
    Bytes bytes = MORVEK_TRY(read_file(d, path, limit, rows));
    // Called for its checks alone; record_morvek2, which needs the parsed form, builds it again
    // from the returned bytes.
    MORVEK_TRY_CONTEXT(std::string(path) + ": ", morvek_assets::executable::Executable::create(bytes));
    return bytes;
}

// A file too large to hold, streamed through the digest.
Result<game::VerifiedFile> streamed(const disc::Disc& d, std::string_view path, std::vector<FileRow>& rows) {
    const disc::Entry entry = MORVEK_TRY(d.find(path));
    std::string digest = MORVEK_TRY_CONTEXT(std::string(path) + ": ", game::streamed_digest(d, entry));
    // The row gets a copy before the digest is moved into the result; in the other order the row
    // could be left with an empty digest.
    rows.push_back({std::string(path), entry.size, digest});
    return game::VerifiedFile{entry.size, std::move(digest)};
}

// Taking the values from a row keeps the printed list and the saved profile in agreement.
game::VerifiedFile verified(const FileRow& row) { return game::VerifiedFile{row.size, row.sha256}; }

// Fills the profile step by step. GameAssets::open is handed it while only the main executable's
// digest is set; the other digests follow, each copied right after its own read.
Result<Recorded> record_main(const disc::Disc& d) {
    Recorded out;
    out.game = format("{} {}", kMainGame, game::kProductCode);
    game::BuildProfile profile;
    profile.origin = "the disc's own files";
    MORVEK_TRY(read_executable(d, game::kMainPath, game::kMaxExecutableSize, out.files));
    // Must come before the next read, which would make files.back() another file.
    profile.main_exe.sha256 = out.files.back().sha256;
    // Opening reads the data volume's directory, and the stage table must
    // read as the game's.
    const game::GameAssets assets = MORVEK_TRY(game::GameAssets::open(d, profile));
    // The stage list itself is dropped; only a failure to read it counts.
    MORVEK_TRY_CONTEXT(std::string(game::kMainPath) + ": ", assets.stages());
    profile.data_vol = MORVEK_TRY(streamed(d, game::kVolumePath, out.files));
    MORVEK_TRY(read_executable(d, game::kMenuPath, game::kMaxExecutableSize, out.files));
    profile.menu_exe = verified(out.files.back());
    MORVEK_TRY(read_executable(d, game::kEndingPath, game::kMaxExecutableSize, out.files));
    profile.ending_exe = verified(out.files.back());
    // The mission editor's executable is on the disc of the supported build,
    // but only the tile missions read it.
    if (d.find(morvek_assets::trial::kTrialPath).ok()) {
        // A disc without this file leaves trial_exe at its default and still succeeds, but a file
        // that is present and fails to read or parse fails the whole record.
        MORVEK_TRY(read_executable(d, morvek_assets::trial::kTrialPath, game::kMaxExecutableSize, out.files));
        profile.trial_exe = verified(out.files.back());
    }
    // A set main is what marks the main game for save and accepted; edition stays unset.
    out.main = std::move(profile);
    return out;
}

// Collects the proof in order of dependence: the executable's digest, the volume's identity, then
// the module, which is read through a volume opened with that identity.
Result<Recorded> record_morvek2(const disc::Disc& d, m2::edition::Edition edition) {
    Recorded out;
    out.game = std::string(m2::edition::label(edition));
    out.edition = edition;
    // The bytes are kept because the table check below parses them.
    const Bytes exe_bytes = MORVEK_TRY(read_executable(d, kM2ExePath, m2::kMaxExecutableSize, out.files));
    out.proof.executable_digest = out.files.back().sha256;
    // The edition's tables must lie inside the executable.
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(exe_bytes));
    const m2::edition::Addresses at = m2::edition::addresses(edition);
    // The offsets are not used; an address the executable cannot map ends the record here.
    for (const uint32_t table : {at.level_table, at.sequence_table})
        MORVEK_TRY_CONTEXT(std::string(kM2ExePath) + ": ", exe.offset(table));

    // The volume's first word is its identity; opening it with that word
    // reads and checks the whole directory.
    const disc::DiscFile volume_file = MORVEK_TRY(d.file(kM2VolumePath));
    const Bytes header = MORVEK_TRY_CONTEXT(std::string(kM2VolumePath) + ": ", volume_file.read(0, m2::volume::kHeaderSize));
    // The word is little-endian: the bytes 01 02 00 00 read as 513.
    out.proof.volume_identity = morvek_assets::load_u32_le(header.data());
    // The same proof stands under both editions, so the probe fits whichever one the disc is. It
    // is taken before the module digest exists, since reading the module needs the volume opened
    // first.
    const m2::DiscInput probe{d, m2::BuildProfile{.europe = out.proof, .japan = out.proof, .origin = ""}};
    const m2::volume::Volume volume =
        MORVEK_TRY_CONTEXT(std::string(kM2VolumePath) + ": ", m2::volume::Volume::open(probe));
    MORVEK_TRY(streamed(d, kM2VolumePath, out.files));
    const Bytes module =
        MORVEK_TRY_CONTEXT(std::string(kM2VolumePath) + ": ", volume.read(m2::volume::kModuleFolder, m2::volume::kModuleName));
    out.proof.module_digest = morvek_assets::sha256::hex_digest(module);
    // The module has no disc path of its own, so its row shows the volume's path, a space and the
    // module's name.
    out.files.push_back({std::string(kM2VolumePath) + " " + std::string(m2::volume::kModuleName), module.size(),
                         *out.proof.module_digest});

    // Only the Japanese disc's menus are read, and only by its native
    // menus: a disc without them still plays the rest.
    if (edition == m2::edition::Edition::Japan && d.find(m2::selection::kMenuPath).ok()) {
        // When the menu file is absent its digest stays unset; once it is found, an error in it
        // fails the record.
        MORVEK_TRY(read_executable(d, m2::selection::kMenuPath, m2::selection::kMaxMenuSize, out.files));
        out.proof.menu_executable_digest = out.files.back().sha256;
    }
    return out;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lists what is plain, not what is special, so a space, a dollar sign or a byte of an accented
// letter leads to quoting.
bool plain_for_shell(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./+,:@%=").find(c) != std::string_view::npos;
}

}  // namespace

// The main game is looked for first, so a disc with both executables counts as the main game. Once
// a game is chosen its failure is final: the other is not tried, and the message names the chosen
// one.
Result<Recorded> record(const disc::Disc& d) {
    if (d.find(game::kMainPath).ok()) {
        auto main = record_main(d);
        if (!main.ok()) return fail(format("Not a copy of {}: {}", kMainGame, main.error()));
        return main;
    }
    // Both files must be present before the edition is detected; a disc with just one of them gets
    // the general refusal at the end.
    if (d.find("SYSTEM.CNF").ok() && d.find(kM2ExePath).ok()) {
        const m2::edition::Edition edition =
            MORVEK_TRY_CONTEXT("Not a copy of Morvek 2: ", m2::edition::detect(d));
        auto second = record_morvek2(d, edition);
        if (!second.ok()) return fail(format("Not a copy of {}: {}", m2::edition::label(edition), second.error()));
        return second;
    }
    return fail(format("Not a copy of {} or Morvek 2: the disc has neither {} nor {}", kMainGame, game::kMainPath,
                       kM2ExePath));
}

// Needs a result of record: when main is unset, edition must hold a value. The main profile
// replaces its file whole, while the Morvek 2 file is loaded, changed for one edition and written
// back.
Result<fs::path> save(const Recorded& recorded) {
    if (recorded.main) {
        const fs::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::Profile));
        MORVEK_TRY_CONTEXT(file.string() + ": ", storage::atomic_write(file, text_bytes(recorded.main->json_text())));
        return file;
    }
    const fs::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Profile));
    m2::BuildProfile profile;
    // With ec an error in the existence test counts as no file instead of throwing. A file that
    // exists but does not load stops the save, so the other edition's values are not overwritten.
    std::error_code ec;
    // The other edition's values, recorded from its own disc, stay.
    if (fs::exists(file, ec)) profile = MORVEK_TRY(m2::BuildProfile::load(file));
    profile.proof(*recorded.edition) = recorded.proof;
    MORVEK_TRY_CONTEXT(file.string() + ": ", storage::atomic_write(file, text_bytes(profile.json_text())));
    return file;
}

// Gives a command to paste into a shell; without a path the word DISC stands where the user's own
// goes. A path such as my disc.cue comes out as 'my disc.cue'.
std::string save_command(const std::optional<fs::path>& disc) {
    std::string path = disc ? disc->string() : std::string("DISC");
    // An empty path is not plain, so it shows as '' instead of vanishing from the command.
    bool plain = !path.empty();
    for (char c : path) plain = plain && plain_for_shell(c);
    if (!plain) {
        std::string quoted = "'";
        // A quote inside single quotes must close them, add an escaped quote and open them again:
        // it's becomes 'it'\''s'.
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        path = quoted + "'";
    }
    return "morvek-pc profile " + path + " --save";
}

namespace {

// The disc's files are those the profile in use already holds: saving
// would change nothing.
bool accepted(const Recorded& recorded) {
    if (recorded.main) {
        // A profile that cannot be loaded counts as not accepted, and its error is not reported
        // here.
        const auto profile = supported_build();
        // Comparing the JSON texts makes a difference in any field they hold count.
        return profile.ok() && profile->json_text() == recorded.main->json_text();
    }
    const auto profile = morvek2_supported_build();
    // The order of the tests matters: profile and edition are read only once each is known to hold
    // a value.
    return profile.ok() && recorded.edition && profile->proof(*recorded.edition) == recorded.proof;
}

}  // namespace

// Recording finishes before the first line is printed, so a refused disc gives an error and no
// partial list. Without --save nothing is written, and the last line says what to do next.
Status command(const Args& args) {
    // The command table lets a third argument through only when it is --save.
    const bool keep = args.size() == 3;
    const fs::path path(args.at(1));
    auto opened = source::platform::open_disc(path);
    if (!opened.ok()) return fail(naming(path, opened.error()));
    const Recorded recorded = MORVEK_TRY_CONTEXT(path.string() + ": ", record(*opened));
    print_line(stdout, recorded.game);
    for (const FileRow& row : recorded.files)
        print_line(stdout, format("{}  {} bytes  {}", row.path, row.size, row.sha256));
    // Only record_morvek2 sets the identity, so the main game prints no such line.
    if (recorded.proof.volume_identity)
        print_line(stdout, format("{} identity {}", kM2VolumePath, *recorded.proof.volume_identity));
    print_line(stdout, kVouches);
    if (!keep) {
        if (accepted(recorded)) print_line(stdout, "Play and verify already accept this disc.");
        else print_line(stdout, "To play this disc, record its profile with: " + save_command(path));
        return {};
    }
    // Saving comes after the listing, so the user has the digests and the notice even when the
    // write fails.
    const fs::path file = MORVEK_TRY(save(recorded));
    print_line(stdout, "Saved " + file.string() + "; play and verify now accept this disc.");
    return {};
}

}  // namespace morvek_pc::startup::profile
