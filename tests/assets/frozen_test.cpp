#include "assets/frozen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/fields.h"

namespace morvek_assets {
namespace {

struct Image {
    std::string name;
    std::vector<uint16_t> words;

    MORVEK_FIELDS(name, words)
    bool operator==(const Image&) const = default;
};

TEST(Frozen, CopiesShareUntilOneIsEdited) {
    Frozen<Image> a(Image{"a", {1, 2, 3}});
    const Frozen<Image> b = a;
    EXPECT_EQ(&*a, &*b);
    a.edit().words[0] = 9;
    EXPECT_NE(&*a, &*b);
    EXPECT_EQ(b->words, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(a->words, (std::vector<uint16_t>{9, 2, 3}));

    // A sole holder edits in place.
    const Image* before = &*a;
    a.edit().name = "c";
    EXPECT_EQ(&*a, before);
}

TEST(Frozen, EqualByContentAcrossAllocations) {
    const Frozen<Image> a(Image{"a", {1, 2}});
    const Frozen<Image> same(Image{"a", {1, 2}});
    const Frozen<Image> other(Image{"a", {1, 3}});
    EXPECT_EQ(a, same);
    EXPECT_FALSE(a == other);
    EXPECT_EQ(a, (Image{"a", {1, 2}}));

    // A member holder keeps its whole value alive and is equal to the same
    // member taken again, or to an equal member elsewhere.
    Frozen<std::vector<uint16_t>> words = a.member(&Image::words);
    EXPECT_EQ(&*words, &a->words);
    EXPECT_EQ(words, a.member(&Image::words));
    EXPECT_EQ(words, same.member(&Image::words));
    EXPECT_FALSE(words == other.member(&Image::words));
}

TEST(Frozen, BinaryFormIsTheValuesOwn) {
    const Image image{"tex", {0x1234, 0, 0xffff}};
    const Bytes stored = codec::encode(Frozen<Image>(image));
    EXPECT_EQ(stored, codec::encode(image));
    const Frozen<Image> back = codec::decode<Frozen<Image>>(stored).value();
    EXPECT_EQ(*back, image);
    EXPECT_EQ(codec::decode<Frozen<Image>>(ByteSpan(stored).first(stored.size() - 1)).error(),
              "Binary record ends early");
}

// A holder's value claims its memory from the decode, as a shared value
// does: a list of holders whose value is hundreds of times its one-byte
// form is refused as too large instead of held, while a few read.
TEST(Frozen, ItsValueClaimsTheMemoryOfTheDecode) {
    using Heavy = std::optional<std::array<uint64_t, 100>>;
    const auto empty_values = [](uint64_t count) {
        Bytes input = codec::encode(count);
        input.resize(input.size() + count, 0x00);
        return input;
    };
    const auto many = codec::decode<std::vector<Frozen<Heavy>>>(empty_values(60'000));
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error(), "Binary record is too large to decode");
    EXPECT_EQ(codec::decode<std::vector<Frozen<Heavy>>>(empty_values(3)).value().size(), 3u);
}

}  // namespace
}  // namespace morvek_assets
