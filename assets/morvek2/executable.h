// The second game's MORVEK2/GAME.EXE, verified against the supported build of
// the disc's edition. Every table reader of the second game calls this on
// each load: detection and verification run again, nothing is cached.
#pragma once

#include <cstdint>

#include "assets/bytes.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_assets::morvek2 {

// Larger than any build of the game: refused before it is read.
inline constexpr uint64_t kMaxExecutableSize = 2 * 1024 * 1024;

struct VerifiedExecutable {
    edition::Edition edition = edition::Edition::Japan;
    Bytes bytes;
};

Result<VerifiedExecutable> executable(const DiscInput& input);

}  // namespace morvek_assets::morvek2
