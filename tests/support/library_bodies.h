// Looking at an appearance library's bodies in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/visuals/appearance/library.h"

namespace morvek_test {

// The body a key names; a test failure and an empty body when none does.
inline const morvek_pc::visuals::appearance::library::Body& body(
    const morvek_pc::visuals::appearance::library::Library& l, std::string_view key) {
    static const morvek_pc::visuals::appearance::library::Body missing;
    const auto* found = l.get(key);
    EXPECT_NE(found, nullptr) << key;
    return found ? *found : missing;
}

// The numbers of the body's clips, in order.
inline std::vector<int16_t> clip_ids(const morvek_pc::visuals::appearance::library::Body& b) {
    std::vector<int16_t> out;
    for (const auto& clip : *b.motions) out.push_back(clip.id);
    return out;
}

}  // namespace morvek_test
