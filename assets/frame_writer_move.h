// A run of a frame that holds bytes of the frame before it, as the frame
// writer copied them: frame[at, at + n) is previous[from, from + n).
#pragma once

#include <cstddef>

namespace morvek_assets::checkpoint {

struct Move {
    size_t from = 0;
    size_t at = 0;
    size_t n = 0;

    bool operator==(const Move&) const = default;
};

}  // namespace morvek_assets::checkpoint
