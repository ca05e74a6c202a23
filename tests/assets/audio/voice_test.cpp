#include "assets/audio/voice.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_assets::audio::voice {
namespace {

bank::Bank source() {
    bank::Bank b;
    b.volume = 100;
    b.pan = 40;
    b.samples.resize(3);
    b.samples[1].samples.assign(28, 5);
    b.samples[2].samples.assign(56, -5);
    bank::Program p;
    p.volume = 90;
    p.pan = 70;
    p.tones.resize(16);
    p.tones[0].sample = 2;
    p.tones[1].sample = 2;
    b.programs = {std::nullopt, std::nullopt, p};
    return b;
}

TEST(VoiceSetExtract, CutsOneProgramAsProgramZero) {
    auto set = VoiceSet::extract(source(), 2, Dialect::Morvek2);
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(set->dialect, Dialect::Morvek2);
    const bank::Bank& b = *set->bank;
    EXPECT_EQ(b.volume, 100);
    EXPECT_EQ(b.pan, 40);
    ASSERT_EQ(b.programs.size(), 1u);
    // The new bank's volume equals the source's, so the program keeps its own.
    EXPECT_EQ(b.programs[0]->volume, 90);
    EXPECT_EQ(b.programs[0]->pan, 70);
    // Samples are numbered from 0: no empty placeholder in front.
    ASSERT_EQ(b.samples.size(), 2u);
    EXPECT_EQ(b.samples[0], source().samples[2]);
    EXPECT_EQ(b.samples[1], source().samples[0]);
    EXPECT_EQ(b.programs[0]->tones[0].sample, 0u);
    EXPECT_EQ(b.programs[0]->tones[1].sample, 0u);
    EXPECT_EQ(b.programs[0]->tones[2].sample, 1u);
}

TEST(VoiceSetExtract, BadProgramAndCodec) {
    EXPECT_EQ(VoiceSet::extract(source(), 3, Dialect::Dravel).error(), "Invalid imported voice program");

    auto set = VoiceSet::extract(source(), 2, Dialect::Morvek2);
    ASSERT_TRUE(set.ok());
    Bytes bytes = codec::encode(*set);
    auto back = codec::decode<VoiceSet>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back->bank, *set->bank);
    EXPECT_EQ(back->dialect, Dialect::Morvek2);
    // A read set holds its own bank and still compares equal, by content.
    EXPECT_NE(back->bank, set->bank);
    EXPECT_EQ(*back, *set);
    EXPECT_FALSE(*back == *VoiceSet::extract(source(), 1, Dialect::Morvek2));
    EXPECT_FALSE(*back == *VoiceSet::extract(source(), 2, Dialect::Dravel));
    // The dialect is the last byte; numbers other than 0 and 1 are refused.
    ASSERT_EQ(bytes.back(), 1);
    bytes.back() = 2;
    EXPECT_FALSE(codec::decode<VoiceSet>(bytes).ok());
}

}  // namespace
}  // namespace morvek_assets::audio::voice
