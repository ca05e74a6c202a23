// The single-save files of PC memory-card managers (.mcs): the card's
// 128-byte directory frame of the save's one block, then the 8,192-byte
// block, which Mission::decode reads after checking the frame.
#pragma once

#include <cstddef>

#include "assets/trial/mission.h"

namespace morvek_assets::trial::mission {

inline constexpr size_t kFrameSize = 128;
inline constexpr size_t kSaveFileSize = kFrameSize + kBlockSize;

}  // namespace morvek_assets::trial::mission
