// The moves file: the third hero's twelve unarmed attacks from the second
// game, kept as compact JSON in a per-user file so that later runs install
// them without the second-game disc, and exported to a place the user picks.
//
//     const auto moves = MORVEK_TRY(imports::from_path(disc_or_file));
//     MORVEK_TRY(storage::atomic_write(target, MORVEK_TRY(imports::encode(moves))));
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/bytes.h"
#include "assets/morvek2/moves.h"
#include "assets/result.h"

namespace morvek_pc::startup {
class Dialogs;
}

namespace morvek_pc::sheathing::imports {

inline constexpr uint64_t kMovesFileLimit = uint64_t{2} << 20;
inline constexpr const char* kExportTitle = "Export Brennomar moves (game data; for personal use)";
inline constexpr const char* kExportFilter = "Brennomar moves";
inline constexpr const char* kExtension = "m2moves";
inline constexpr const char* kExportName = "brennomar.m2moves";

// The stored moves file, checked; "Import Brennomar's moves in F1 > Movement
// first: " and the system's error when it cannot be read.
morvek_assets::Result<morvek_assets::morvek2::Moves> load();

// A moves file's bytes as a checked document: the size limit before any
// parsing, then the reader, then the check. A `rest_yaw` of 0 reads as none.
morvek_assets::Result<morvek_assets::morvek2::Moves> decode(morvek_assets::ByteSpan bytes);

// The document, checked, as the file's compact text (a `rest_yaw` of 0 left
// out like an absent one).
morvek_assets::Result<morvek_assets::Bytes> encode(const morvek_assets::morvek2::Moves& moves);

// A copy written where the user picks through the save dialog: true when
// written, false when the dialog was cancelled (nothing written).
morvek_assets::Result<bool> export_moves(const morvek_assets::morvek2::Moves& moves, startup::Dialogs& dialogs);

// A path with the extension ".m2moves" in any letter case read as a moves
// file, any other opened as a second-game disc image or archive and the
// moves extracted from it.
morvek_assets::Result<morvek_assets::morvek2::Moves> from_path(const std::filesystem::path& path);

// Whether the path's last component names a moves file: a name whose only
// dot is its first character has no extension.
bool is_moves_file(const std::filesystem::path& path);

}  // namespace morvek_pc::sheathing::imports
