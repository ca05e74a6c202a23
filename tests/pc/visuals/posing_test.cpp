#include "pc/visuals/posing.h"

#include <gtest/gtest.h>

namespace {

namespace posing = morvek_pc::visuals::posing;

TEST(PosingFrame, EachNewFrameHasAFreshToken) {
    const auto a = posing::Frame::create(4096, 8);
    const auto b = posing::Frame::create(4096, 8);
    ASSERT_TRUE(a.token && b.token);
    EXPECT_NE(a.token, b.token);
    EXPECT_TRUE(a.parts.empty());
    EXPECT_EQ(a.rest_bytes + a.transform_count + a.job_count, 0u);
}

}  // namespace
