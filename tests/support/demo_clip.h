// A showcase clip with the members a test sets, the rest at their
// defaults:
//
//     auto clip = morvek_test::demo_clip("harbour", "Harbour", 30);
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "pc/demo/catalog.h"

namespace morvek_test {

inline morvek_pc::demo::catalog::Clip demo_clip(std::string id, std::string title, uint16_t seconds,
                                                morvek_pc::demo::catalog::Feature feature = {}) {
    morvek_pc::demo::catalog::Clip clip;
    clip.id = std::move(id);
    clip.title = std::move(title);
    clip.seconds = seconds;
    clip.feature = feature;
    return clip;
}

}  // namespace morvek_test
