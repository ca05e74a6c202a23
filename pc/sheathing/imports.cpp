/*
 * Turns unarmed moves into checked compact JSON and back, and obtains them from the stored user
 * file, a chosen moves file or a second-game disc. Both file routes go through decode, while
 * export goes through encode, so the size limit, validation and the treatment of a zero rest_yaw
 * each sit in one place. Failures travel back as results.
 */
#include "pc/sheathing/imports.h"

#include <string>
#include <string_view>
#include <utility>

#include "assets/ascii.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/morvek2/disc_input.h"
#include "pc/source/disc_source.h"
#include "pc/source/which_game.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"

namespace morvek_pc::sheathing::imports {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::morvek2::Moves;

// Judges the name alone, without opening the file. "a.M2MOVES" matches; ".m2moves",
// "a.m2moves.bak" and a path ending in a separator do not.
bool is_moves_file(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "..") return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return morvek_assets::ascii::iequal(std::string_view(name).substr(dot + 1), kExtension);
}

Result<Moves> decode(ByteSpan bytes) {
    if (bytes.size() > kMovesFileLimit) return fail("Unarmed moveset exceeds 2 MiB");
    Result<Moves> read = morvek_assets::codec::read_json<Moves>(bytes);
    if (!read.ok()) return fail("Invalid .m2moves file: " + read.error());
    Moves moves = std::move(read).value();
    // Zero and absent mean the same, so both become absent before the check.
    if (moves.rest_yaw == 0) moves.rest_yaw.reset();
    MORVEK_TRY(moves.validate());
    return moves;
}

Result<Bytes> encode(const Moves& moves) {
    MORVEK_TRY(moves.validate());
    Moves written = moves;
    if (written.rest_yaw == 0) written.rest_yaw.reset();
    const std::string text = morvek_assets::codec::compact(morvek_assets::codec::to_json(written));
    Bytes bytes;
    bytes.reserve(std::max<size_t>(128, text.size()));
    bytes.assign(text.begin(), text.end());
    return bytes;
}

Result<Moves> load() {
    const std::filesystem::path path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Moves));
    // Reads up to 2,097,153 bytes, so decode can refuse an oversized file instead of parsing a
    // cut-off one.
    Result<Bytes> bytes = storage::read_prefix(path, kMovesFileLimit + 1);
    if (!bytes.ok()) return fail("Import Brennomar's moves in F1 > Movement first: " + bytes.error());
    return decode(bytes.value());
}

Result<bool> export_moves(const Moves& moves, startup::Dialogs& dialogs) {
    // Encoding comes first, so invalid moves fail before a dialog opens.
    const Bytes bytes = MORVEK_TRY(encode(moves));
    const startup::FileFilter filter{kExportFilter, {kExtension}};
    const std::optional<std::filesystem::path> target = MORVEK_TRY(dialogs.save_file(kExportTitle, filter, kExportName));
    if (!target) return false;
    MORVEK_TRY(storage::atomic_write(*target, bytes));
    return true;
}

Result<Moves> from_path(const std::filesystem::path& path) {
    if (is_moves_file(path)) {
        // One byte past the limit is enough for the size rule to see.
        const Bytes bytes = MORVEK_TRY(storage::read_prefix(path, kMovesFileLimit + 1));
        return decode(bytes);
    }
    morvek_assets::disc::Disc disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
    // The game check precedes the import, so a disc of another game is refused before extraction
    // starts.
    MORVEK_TRY(source::platform::second_game_disc(disc));
    morvek_assets::morvek2::BuildProfile profile = MORVEK_TRY(startup::morvek2_supported_build());
    return morvek_assets::morvek2::import(morvek_assets::morvek2::DiscInput{std::move(disc), std::move(profile)});
}

}  // namespace morvek_pc::sheathing::imports
