// The digest of one file of a disc, streamed: what verification compares
// and what a profile of the user's own disc records.
#pragma once

#include <string>

#include "assets/disc.h"
#include "assets/result.h"

namespace morvek_assets::game {

// The lower-case SHA-256 of the file, read through one 64 KiB buffer; a
// read failure is the disc's message.
Result<std::string> streamed_digest(const disc::Disc& disc, const disc::Entry& entry);

}  // namespace morvek_assets::game
