// Writer of AMD motion files.
#pragma once

#include <vector>

#include "assets/motion/clip.h"
#include "tests/support/asset_bytes.h"

namespace morvek_test {

// The clip table, then each clip's header, track table and tracks. The track
// count is the clip's number of bone tracks; a clip without bone tracks gets
// no root track (its root position field is 0).
Bytes amd(const std::vector<morvek_assets::motion::Clip>& clips);

// Byte offsets inside a file written by amd().
size_t amd_clip_start(const Bytes& amd, size_t clip);

}  // namespace morvek_test
