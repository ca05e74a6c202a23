/*
 * Checks that Tracked, a holder that stamps its value on change, is invisible in stored data and
 * visible in its stamps. Plain and Held carry the same fields, so their binary and JSON forms can
 * be compared directly, and the second test writes to one holder in several ways and watches the
 * stamp grow.
 */
#include "assets/tracked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/fields.h"
#include "assets/json_read.h"

namespace morvek_assets {
namespace {

struct Part {
    int16_t number = 0;
    std::optional<uint32_t> parent;

    MORVEK_FIELDS(number, parent)
    bool operator==(const Part&) const = default;
};

// The same record with its lists held plainly and tracked: a stored form
// of one is the other's.
struct Plain {
    // Names, order and element types must match those of Held, or the two stored forms would
    // differ for reasons unrelated to Tracked.
    int32_t id = 0;
    std::vector<Part> parts;
    std::vector<std::pair<int16_t, size_t>> table;

    MORVEK_FIELDS(id, parts, table)
};
struct Held {
    int32_t id = 0;
    Tracked<std::vector<Part>> parts;
    Tracked<std::vector<std::pair<int16_t, size_t>>> table;

    MORVEK_FIELDS(id, parts, table)
};

TEST(Tracked, StoredFormsAreTheValuesOwn) {
    // Covers a missing parent beside a parent of 0, which must stay distinct, and negative
    // numbers.
    const Plain plain{-3, {{1, std::nullopt}, {2, 0u}}, {{0x0703, 50}, {-1, 2}}};
    Held held;
    held.id = plain.id;
    held.parts = plain.parts;
    held.table = plain.table;

    const Bytes stored = codec::encode(held);
    EXPECT_EQ(stored, codec::encode(plain));
    const Held back = codec::decode<Held>(stored).value();
    EXPECT_EQ(*back.parts, plain.parts);
    EXPECT_EQ(*back.table, plain.table);

    const std::string text = codec::compact(codec::to_json(held));
    EXPECT_EQ(text, codec::compact(codec::to_json(plain)));
    const Held read = codec::read_json<Held>(text).value();
    EXPECT_EQ(*read.parts, plain.parts);
    EXPECT_EQ(*read.table, plain.table);
    // A bad element fails as the plain list's would.
    EXPECT_FALSE(codec::read_json<Held>(R"({"id": 1, "parts": [{"number": "x"}], "table": []})").ok());
}

// Reading through the index or size must leave the stamp alone; otherwise unchanged data would
// look changed.
TEST(Tracked, EveryWriteRenewsTheStampAndCopiesTakeFreshOnes) {
    namespace memo = checkpoint::memo;
    Tracked<std::vector<int>> a = std::vector<int>{1, 2};
    const auto at = [](const Tracked<std::vector<int>>& t) { return t.change_stamp().stamp; };
    // Moves the shared epoch on before a write, so the stamp taken before belongs to an earlier
    // epoch.
    const auto frame = [] { memo::stamp_epoch.fetch_add(1); };

    frame();
    uint64_t before = at(a);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(at(a), before) << "reads";

    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"edit", [&] { a.edit().push_back(3); }},
        {"a value assigned", [&] { a = std::vector<int>{4}; }},
        {"a holder assigned", [&] { a = Tracked<std::vector<int>>(std::vector<int>{5}); }},
        {"a holder moved in", [&] {
             Tracked<std::vector<int>> other = std::vector<int>{6};
             a = std::move(other);
         }},
    };
    for (const auto& [name, write] : writes) {
        frame();
        // Read again for each write, because all of them act on the same holder and earlier ones
        // have already raised its stamp.
        before = at(a);
        write();
        EXPECT_GT(at(a), before) << name;
    }

    frame();
    const Tracked<std::vector<int>> copy = a;
    EXPECT_GT(at(copy), at(a));
    EXPECT_EQ(copy, a);
    // The copy equals its source in value yet is an owner of its own, so the two can be told
    // apart.
    EXPECT_NE(copy.change_stamp().owner, a.change_stamp().owner);
}

}  // namespace
}  // namespace morvek_assets
