// Player bodies for tests: fifteen root parts with no files, named; and
// library bodies of so many numbered parts, each hanging from the one
// before, with one triangle whose vertices name their own part.
//
//     auto body = morvek_test::body("Runner");
//     body.parts[3].parent = 2;
//     auto worn = morvek_test::library_body("disc:RUNNER", 15);
#pragma once

#include <cstddef>
#include <string>

#include "pc/visuals/appearance/body.h"
#include "pc/visuals/appearance/library.h"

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

inline morvek_pc::visuals::appearance::library::Body library_body(std::string key, size_t parts) {
    morvek_pc::visuals::appearance::library::Body out;
    out.key = std::move(key);
    out.label = out.key;
    out.model_path = "HUMAN/RUNNER.MAD";
    for (size_t i = 0; i < parts; ++i) {
        morvek_assets::model::Part part;
        part.number = int16_t(i);
        part.parent = int16_t(i) - 1;
        part.offset = {int16_t(i), int16_t(-10 * int16_t(i)), 0};
        morvek_assets::model::Geometry triangle;
        triangle.vertices = {{0, 0, 0}, {int16_t(i), 0, 0}, {0, int16_t(i), 0}};
        triangle.vertex_tags.assign(3, uint8_t(i));
        part.geometry.push_back(std::move(triangle));
        out.parts.push_back(std::move(part));
    }
    return out;
}

}  // namespace morvek_test
