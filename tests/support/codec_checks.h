// Checks of a record's stored form against damaged input:
//
//     expect_refused<Combat>(encode(Combat{}), {{"armor 2", 13, 2, "Invalid bool byte 2"}});
//     expect_truncations_end_early<Intelligence>(encode(busy));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "assets/codec.h"

namespace morvek_test {

// One byte of a valid stored form replaced, and the refusal it must give.
struct ByteChange {
    const char* what;
    size_t offset;
    uint8_t value;
    const char* message;
};

template <class T>
void expect_refused(const std::vector<uint8_t>& valid, std::initializer_list<ByteChange> changes) {
    for (const ByteChange& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.offset, valid.size());
        std::vector<uint8_t> bytes = valid;
        bytes[c.offset] = c.value;
        EXPECT_EQ(morvek_assets::codec::decode<T>(bytes).error(), c.message);
    }
}

// Every proper prefix of a valid stored form is refused as ending early,
// never read as something else or refused for another reason.
template <class T>
void expect_truncations_end_early(std::span<const uint8_t> valid) {
    for (size_t n = 0; n < valid.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(morvek_assets::codec::decode<T>(valid.first(n)).error(), "Binary record ends early");
    }
}

}  // namespace morvek_test
