#include "core/audio.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_core::audio {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(VoiceRequest, StoredFormHasTheListenerInline) {
    const Voice v{3, 56, {1, -1, 2}, {{10, 0, -10}, 1024, std::nullopt}};
    EXPECT_EQ(codec::encode(v), (Bytes{3, 112, 2, 1, 4, 20, 0, 19, 0x80, 0x10, 0}));

    Voice looking = v;
    looking.listener.camera = -300;
    EXPECT_EQ(codec::encode(looking), (Bytes{3, 112, 2, 1, 4, 20, 0, 19, 0x80, 0x10, 1, 0xD7, 0x04}));
    EXPECT_EQ(codec::decode<Voice>(codec::encode(looking)).value(), looking);

    Bytes bad_presence = codec::encode(v);
    bad_presence.back() = 2;
    EXPECT_EQ(codec::decode<Voice>(bad_presence).error(), "Invalid option byte 2");
}

}  // namespace
}  // namespace morvek_core::audio
