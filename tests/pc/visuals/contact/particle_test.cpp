/*
 * Encodes one filled contact particle, then checks the byte layout, the decoded copy and the
 * refusal of damaged input. Every check works from the same encoded bytes.
 */
#include "pc/visuals/contact/particle.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"

namespace {

using morvek_pc::visuals::contact::Particle;
using morvek_pc::visuals::contact::ParticleKind;

TEST(ContactParticle, TheStoredFormListsTheFieldsInOrderAndRefusesUnknownKinds) {
    Particle p;
    p.kind = ParticleKind::Spark;
    p.position = {1, 2, 3};
    p.previous = {4, 5, 6};
    p.velocity = {7, 8, 9};
    p.colour = {0.5f, 0.25f, 1};
    p.size = 2.5f;
    p.age = 0.125f;
    p.life = 0.5f;
    p.spin = -1;
    p.rest = std::array<float, 3>{0, -1, 0};
    p.origin = {10, 11, 12};
    const std::vector<uint8_t> bytes = morvek_assets::codec::encode(p);
    // The kind, 16 floats, the rest's presence byte and 3 floats, the origin.
    ASSERT_EQ(bytes.size(), 1u + 16 * 4 + 1 + 3 * 4 + 3 * 4);
    EXPECT_EQ(bytes[0], 4);
    // The float starts at byte 1 + 48 = 49, and 2.5 is 0x40200000, so its top byte, stored last,
    // is at 52.
    EXPECT_EQ(bytes[1 + 4 * 12 + 3], 0x40) << "size 2.5 after the four triples, little-endian";
    EXPECT_EQ(bytes[1 + 4 * 16], 1) << "the rest is present";
    const auto back = morvek_assets::codec::decode<Particle>(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
    // Kind 5 is one past the 4 of Spark and must not decode.
    morvek_test::expect_refused<Particle>(bytes, {{"kind 5", 0, 5, "Unknown variant index 5"}});
    morvek_test::expect_truncations_end_early<Particle>(bytes);
}

}  // namespace
