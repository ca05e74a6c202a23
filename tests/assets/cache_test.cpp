/*
 * Covers a cache that holds a disc image as separate 65536-byte pages. Cache::bundle packs chosen
 * pages of a source into one byte string, insert() checks such a string and adds its pages, and a
 * read succeeds only where the pages it touches are present. The helpers build bundles by hand, so
 * the tests can also make damaged or conflicting ones.
 */
#include "assets/cache.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_assets::cache {
namespace {

// i * 7 alone repeats every 256 bytes and would make all full pages equal; the slow i / 251 term
// sets them apart. The salt shifts every byte, which gives different data of the same size.
Bytes image(size_t size, uint8_t salt = 0) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t((i * 7 + i / 251 + salt) & 0xFF);
    return out;
}

// An eight-byte header, page number then data length, both little-endian, followed by the data.
Bytes record(uint32_t page, const Bytes& data) {
    Bytes out;
    append_u32_le(out, page);
    append_u32_le(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes bundle_of(const std::vector<Bytes>& records) {
    // No record count follows the mark: records run to the end, and the mark alone is a valid
    // empty bundle.
    Bytes out = {'M', 'R', 'V', 'K', 'P', 'A', 'G', 'E'};
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes page_of(const Bytes& img, uint32_t page) {
    const size_t begin = size_t(page) * kPageSize;
    // The last page stops at the image's end. The page must start inside the image.
    const size_t end = std::min(img.size(), begin + size_t(kPageSize));
    return Bytes(img.begin() + long(begin), img.begin() + long(end));
}

TEST(DiscPageCache, Sizes) {
    EXPECT_EQ(Cache::make(0).error(), "Invalid cached disc size");
    EXPECT_EQ(Cache::make(1073741825).error(), "Invalid cached disc size");
    // 2^30 bytes is the largest size taken; one more is refused above.
    ASSERT_TRUE(Cache::make(1073741824).ok());
    EXPECT_EQ(Cache::make(1).value().len(), 1u);
}

TEST(DiscPageCache, BundleRoundTrip) {
    const MemoryReadAt source(image(200000));
    // Page 3 is the short last page and is asked for twice. The bundle keeps the repeat, and
    // insert() accepts it because the data is equal, which leaves two pages.
    const std::vector<uint32_t> pages = {3, 0, 3};
    const Bytes bundle = Cache::bundle(source, pages).value();
    // Three records in the order given, the last page short.
    ASSERT_EQ(bundle.size(), 8 + 3 * 8 + 2 * (200000 - 3 * 65536) + 65536);
    EXPECT_EQ(load_u32_le(&bundle[8]), 3u);
    // 200000 - 196608 = 3392 bytes, not a full page.
    EXPECT_EQ(load_u32_le(&bundle[12]), 200000u - 3 * 65536);

    Cache cache = Cache::make(200000).value();
    ASSERT_TRUE(cache.insert(bundle).ok());
    EXPECT_EQ(cache.pages().size(), 2u);
    Bytes back(200000 - 3 * 65536);
    ASSERT_TRUE(cache.read_exact_at(3 * 65536, back).ok());
    EXPECT_EQ(back, page_of(source.bytes(), 3));
    EXPECT_EQ(cache.read(0, 65536).value(), page_of(source.bytes(), 0));
    // The read needs the last byte of page 0, which is held, and the first of page 1, which is
    // not; the message names the missing page.
    EXPECT_EQ(cache.read(65535, 2).error(), "Disc page 1 is not ready");
    EXPECT_EQ(cache.read(200000, 1).error(), "Read outside data: 200000+1, length 200000");
    EXPECT_TRUE(cache.read(200000, 0).ok());

    // The codec form keeps every page.
    auto again = codec::decode<Cache>(codec::encode(cache));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->pages(), cache.pages());

    // Page 4 would start at 4 * 65536 = 262144, past the end.
    EXPECT_EQ(Cache::bundle(source, std::vector<uint32_t>{4}).error(), "Read outside data: 262144+1, length 200000");
    EXPECT_EQ(Cache::bundle(source, std::vector<uint32_t>{}).value(), bundle_of({}));
}

TEST(DiscPageCache, InsertRefusals) {
    const Bytes img = image(100000);
    const Bytes page0 = page_of(img, 0);
    const Bytes page1 = page_of(img, 1);
    ASSERT_EQ(page1.size(), 34464u);
    // Padded to a full page, page 1 runs past the disc's end; one byte short, it fits but has the
    // wrong length. The messages differ accordingly.
    Bytes wide = page1;
    wide.resize(65536);
    Bytes narrow = page1;
    narrow.pop_back();
    // The whole bundle is 8 + 8 + 65536 = 65552 bytes, so without its last byte the data at 16 is
    // incomplete.
    Bytes cut = bundle_of({record(0, page0)});
    cut.pop_back();
    // Three bytes of a second header follow a good record.
    Bytes half_header = bundle_of({record(0, page0)});
    half_header.insert(half_header.end(), {1, 0, 0});
    struct Case {
        const char* what;
        Bytes bundle;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"short", {'M', 'R', 'V', 'K'}, "Invalid disc page bundle"},
        {"magic", {'M', 'R', 'V', 'K', 'P', 'A', 'G', 'X'}, "Invalid disc page bundle"},
        {"page too long", bundle_of({record(1, wide)}), "Read outside data: 65536+65536, length 100000"},
        {"page too short", bundle_of({record(1, narrow)}), "Invalid cached page length"},
        {"page past the end", bundle_of({record(2, {})}), "Read outside data: 131072+0, length 100000"},
        {"data cut", cut, "Missing asset bytes 16+65536, length 65551"},
        {"header cut", half_header, "Missing asset bytes 65552+8, length 65555"},
        {"repeat differs", bundle_of({record(1, page1), record(1, page_of(image(100000, 1), 1))}),
         "Conflicting disc page"},
    };
    for (const Case& c : cases) {
        Cache cache = Cache::make(100000).value();
        EXPECT_EQ(cache.insert(c.bundle).error(), c.error) << c.what;
        // In the cut header and the differing repeat, a good record comes before the bad one, and
        // it must not be kept either.
        EXPECT_TRUE(cache.pages().empty()) << c.what;
    }
    Cache cache = Cache::make(100000).value();
    EXPECT_TRUE(cache.insert(bundle_of({})).ok());
    EXPECT_TRUE(cache.insert(bundle_of({record(1, page1), record(1, page1)})).ok());
}

TEST(DiscPageCache, InsertIsAllOrNothing) {
    const Bytes img = image(300000);
    Cache cache = Cache::make(300000).value();
    const Bytes first = bundle_of({record(2, page_of(img, 2)), record(0, page_of(img, 0))});
    ASSERT_TRUE(cache.insert(first).ok());
    const auto before = cache.pages();
    ASSERT_TRUE(cache.insert(first).ok());
    EXPECT_EQ(cache.pages(), before);
    // A different page 0 with a new page 1: refused, page 1 not added either.
    const Bytes other = bundle_of({record(1, page_of(img, 1)), record(0, page_of(image(300000, 9), 0))});
    EXPECT_EQ(cache.insert(other).error(), "Conflicting disc page");
    EXPECT_EQ(cache.pages(), before);
    EXPECT_EQ(cache.read(65536, 1).error(), "Disc page 1 is not ready");
    // Reads that cross pages.
    ASSERT_TRUE(cache.insert(bundle_of({record(1, page_of(img, 1))})).ok());
    // Starts six bytes before the end of page 0, takes all of page 1 and ends in page 2 at 196602,
    // so three pages are joined.
    EXPECT_EQ(cache.read(65530, 131072).value(), Bytes(img.begin() + 65530, img.begin() + 65530 + 131072));
}

// The same fields as a cache, to write forms that a cache would never write.
struct LooseCache {
    // The binary form carries no field names, so the order and types here must match the cache's
    // own.
    uint64_t len = 0;
    std::map<uint32_t, Bytes> pages;
    MORVEK_FIELDS(len, pages)
};

TEST(DiscPageCache, DecodedFormIsChecked) {
    const Bytes page1 = page_of(image(100000), 1);
    ASSERT_TRUE(codec::decode<Cache>(codec::encode(LooseCache{100000, {{1, page1}}})).ok());
    // On a disc of 110000 bytes page 1 would hold 44464 bytes, not 34464.
    EXPECT_EQ(codec::decode<Cache>(codec::encode(LooseCache{110000, {{1, page1}}})).error(), "Invalid cached page length");
    EXPECT_EQ(codec::decode<Cache>(codec::encode(LooseCache{0, {}})).error(), "Invalid cached disc size");
    // Page 1 starts at 65536, past the end of this disc.
    EXPECT_FALSE(codec::decode<Cache>(codec::encode(LooseCache{60000, {{1, page1}}})).ok());
}

}  // namespace
}  // namespace morvek_assets::cache
