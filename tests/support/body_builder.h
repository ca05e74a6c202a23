// Player bodies for tests: fifteen root parts with no files, named.
//
//     auto body = morvek_test::body("Runner");
//     body.parts[3].parent = 2;
#pragma once

#include <string>

#include "pc/visuals/appearance/body.h"

namespace morvek_test {

inline morvek_pc::visuals::appearance::Body body(std::string name = "Runner") {
    morvek_pc::visuals::appearance::Body out{std::move(name), {}};
    for (int16_t i = 0; i < 15; ++i) {
        morvek_pc::visuals::appearance::BodyPart part;
        part.position = {i, int16_t(-i), 0};
        out.parts.push_back(part);
    }
    return out;
}

}  // namespace morvek_test
