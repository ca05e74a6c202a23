#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::story {

morvek_assets::Result<std::optional<std::vector<morvek_core::math::Matrix>>> Story::matrices(size_t) const {
    return std::optional<std::vector<morvek_core::math::Matrix>>{};
}

}  // namespace morvek_pc::morvek2::native::story
