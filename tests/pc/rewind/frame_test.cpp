// The rewind frame's form: resources, the rebuilt payload and its decode.
#include "pc/rewind/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::rewind {
namespace {

std::shared_ptr<const Resource> resource_of(std::vector<uint8_t> content, bool compress = true) {
    return std::make_shared<const Resource>(Resource::create(std::move(content), compress));
}

TEST(RewindResource, KeptRawUnlessTheBlockIsShorter) {
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        bool compress;
        bool raw;
    };
    const std::vector<Case> cases = {
        {"incompressible", morvek_test::random_bytes(4096, 1), true, true},
        {"compressible but not asked", std::vector<uint8_t>(4096, 9), false, true},
        {"compressible", std::vector<uint8_t>(4096, 9), true, false},
        {"empty", {}, true, true},
        {"one byte", {5}, true, true},
    };
    for (const Case& c : cases) {
        const Resource made = Resource::create(c.content, c.compress);
        EXPECT_EQ(made.len, c.content.size()) << c.name;
        EXPECT_EQ(made.stored.size() == made.len, c.raw) << c.name;
        if (!c.raw) { EXPECT_LT(made.stored.size(), made.len) << c.name; }
        std::vector<uint8_t> out = {1, 2};
        ASSERT_TRUE(made.append(out).ok()) << c.name;
        std::vector<uint8_t> expected = {1, 2};
        expected.insert(expected.end(), c.content.begin(), c.content.end());
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(RewindResource, ADamagedBlockIsRefused) {
    Resource made = Resource::create(std::vector<uint8_t>(4096, 9), true);
    ASSERT_LT(made.stored.size(), made.len);
    Resource longer = made;
    longer.len += 10;
    std::vector<uint8_t> out = {1};
    EXPECT_EQ(longer.append(out).error(), "Incomplete rewind resource");
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    Resource broken = made;
    broken.stored.assign(broken.stored.size(), 0xFF);
    EXPECT_FALSE(broken.append(out).ok());
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    // Its binary form: the stored bytes, then the length.
    morvek_assets::codec::Writer w;
    morvek_assets::codec::write(w, made);
    morvek_assets::codec::Writer expected;
    expected.varint(made.stored.size());
    expected.raw(made.stored);
    expected.varint(made.len);
    EXPECT_EQ(w.bytes, expected.bytes);
}

// The delta's block unpacks to the two frames' exclusive-or wherever the
// equal spans lie.
TEST(RewindDelta, TheBlockUnpacksToTheExclusiveOr) {
    for (const morvek_test::DeltaCase& c : morvek_test::delta_cases()) {
        std::vector<uint8_t> older = c.older;
        std::vector<uint8_t> block(100000, 0xEE);  // what a reused buffer holds
        const auto packed = pack_delta(older, c.newer, c.same, block);
        ASSERT_TRUE(packed.ok()) << c.name;
        block.resize(*packed);
        const std::vector<uint8_t> expected = morvek_test::exclusive_or(c.older, c.newer);
        std::vector<uint8_t> out(expected.size());
        ASSERT_TRUE(unpack(block, out, "Incomplete rewind frame").ok()) << c.name;
        EXPECT_EQ(out, expected) << c.name;
        // A megabyte of zeros costs its length bytes, one per 255.
        if (std::string_view(c.name) == "a long zero run") {
            EXPECT_LT(block.size(), 4200u);
        }
    }
}

// Inside an equal span nothing is read: bytes that differ there anyway
// still give zeros, and the rest of the frame its exclusive-or.
TEST(RewindDelta, AnEqualSpanIsNeverRead) {
    std::vector<uint8_t> newer = morvek_test::random_bytes(10000, 3);
    std::vector<uint8_t> older = morvek_test::random_bytes(10000, 4);
    const std::vector<uint8_t> before = older;
    const std::vector<Span> same = {{2000, 7000}};
    std::vector<uint8_t> block;
    const auto packed = pack_delta(older, newer, same, block);
    ASSERT_TRUE(packed.ok());
    block.resize(*packed);
    std::vector<uint8_t> out(10000);
    ASSERT_TRUE(unpack(block, out, "Incomplete rewind frame").ok());
    for (size_t i = 0; i < out.size(); ++i) {
        const bool inside = i >= 2000 && i < 7000;
        ASSERT_EQ(out[i], inside ? 0 : uint8_t(before[i] ^ newer[i])) << i;
    }
}

TEST(RewindSnapshot, WordsBecomeVarintsOfOneToThreeBytes) {
    struct Case {
        uint16_t word;
        size_t bytes;
    };
    for (const Case c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{16383, 2}, Case{16384, 3}, Case{65535, 3}}) {
        for (const bool little : {true, false}) {
            Snapshot s;
            s.data = little ? std::vector<uint8_t>{uint8_t(c.word), uint8_t(c.word >> 8)}
                            : std::vector<uint8_t>{uint8_t(c.word >> 8), uint8_t(c.word)};
            s.segments.push_back(Segment{Segment::Words{{0, 2}, little}});
            const auto rebuilt = s.bytes();
            ASSERT_TRUE(rebuilt.ok());
            morvek_assets::codec::Writer expected;
            expected.varint(c.word);
            EXPECT_EQ(rebuilt->size(), c.bytes) << c.word;
            EXPECT_EQ(*rebuilt, expected.bytes) << c.word << little;
        }
    }
}

TEST(RewindSnapshot, SharedContentsGoAtTheirPlaces) {
    const auto front = resource_of(std::vector<uint8_t>(300, 1));
    const auto back = resource_of({7, 8, 9});
    const auto empty = resource_of({});
    Snapshot s = morvek_test::synthetic_frame(40, 3, {{0, front}, {20, empty}, {40, back}}, {{24, 28}});
    const auto rebuilt = s.bytes();
    ASSERT_TRUE(rebuilt.ok());
    std::vector<uint8_t> expected(300, 1);
    expected.insert(expected.end(), s.data.begin(), s.data.begin() + 24);
    for (size_t i = 24; i < 28; i += 2) {
        morvek_assets::codec::Writer w;
        w.varint(uint32_t(s.data[i]) | uint32_t(s.data[i + 1]) << 8);
        expected.insert(expected.end(), w.bytes.begin(), w.bytes.end());
    }
    expected.insert(expected.end(), s.data.begin() + 28, s.data.end());
    expected.insert(expected.end(), {7, 8, 9});
    EXPECT_EQ(*rebuilt, expected);

    Resource damaged = *back;
    damaged = Resource::create(std::vector<uint8_t>(100, 4), true);
    damaged.len = 101;
    s.segments.back() = Segment{Segment::Shared{40, std::make_shared<const Resource>(damaged)}};
    EXPECT_EQ(s.bytes().error(), "Incomplete rewind resource");
}

TEST(RewindSnapshot, DecodeReadsTheRebuiltPayloadWhole) {
    const morvek_test::Toy toy;
    const std::vector<uint8_t> form = morvek_assets::codec::encode(toy);
    // Without segments the data is the payload itself.
    const Snapshot plain{form, {}};
    const auto decoded = plain.decode<morvek_test::Toy>();
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, toy);
    // Split around a shared resource, the same value.
    const size_t cut = 5;
    Snapshot split{std::vector<uint8_t>(form.begin(), form.begin() + cut), {}};
    split.segments.push_back(
        Segment{Segment::Shared{cut, resource_of(std::vector<uint8_t>(form.begin() + cut, form.end()))}});
    const auto again = split.decode<morvek_test::Toy>();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, toy);
    // Trailing bytes and a short payload are refused with the reader's words.
    Snapshot longer = plain;
    longer.data.push_back(0);
    EXPECT_FALSE(longer.decode<morvek_test::Toy>().ok());
    Snapshot shorter = plain;
    shorter.data.pop_back();
    EXPECT_FALSE(shorter.decode<morvek_test::Toy>().ok());
}

}  // namespace
}  // namespace morvek_pc::rewind
