// The 320 × 240 front-end canvas the second game's 2-D screens are recorded
// into, shared by their drawings.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/frontend/draw.h"

namespace morvek_pc::morvek2::native::presentation {

inline constexpr uint32_t kCanvasWidth = 320;
inline constexpr uint32_t kCanvasHeight = 240;

using SharedFrame = std::shared_ptr<const frontend::draw::Frame>;

// A recorded canvas with nothing drawn, the artwork attached.
inline SharedFrame empty_frame(const frontend::draw::SharedReplacements& artwork) {
    return std::make_shared<const frontend::draw::Frame>(
        frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork));
}

// No HD artwork.
inline frontend::draw::SharedReplacements no_artwork() {
    return std::make_shared<const frontend::draw::Replacements>();
}

}  // namespace morvek_pc::morvek2::native::presentation
