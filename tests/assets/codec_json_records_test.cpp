// Record reading rules of the JSON form: repeated keys, the array form and
// checks that hold for exchanged documents only.
#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"

namespace morvek_assets::codec {
namespace {

struct Pair {
    int16_t a = 0;
    int16_t b = 0;
    MORVEK_FIELDS(a, b)
    bool operator==(const Pair&) const = default;
};

struct Row {
    int16_t first = 0;
    std::vector<int16_t> rest;
    MORVEK_FIELDS(first, rest)
    static constexpr std::string_view json_struct = "Row";
    bool operator==(const Row&) const = default;
    Status json_validate() const {
        if (first < 0) return fail("Negative first");
        return {};
    }
};

struct Holder {
    Pair pair;
    std::map<std::string, int> names;
    std::vector<Row> rows;
    MORVEK_FIELDS(pair, names, rows)
};

TEST(CodecJsonRecords, RepeatedKeysOfARecordAreRefused) {
    struct Case {
        const char* text;
        std::string want;
    };
    const std::vector<Case> cases = {
        {R"({"a": 1, "b": 2, "a": 3})", "duplicate field `a`"},
        // Reported even when the repeated value is also wrong.
        {R"({"a": 1, "b": 2, "b": "x"})", "duplicate field `b`"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_json<Pair>(c.text).error(), c.want) << c.text;
    EXPECT_EQ(parse_json<Holder>(R"({"pair": {"a": 1, "a": 1, "b": 0}, "names": {}, "rows": []})").error(),
              "pair: duplicate field `a`");
    // A repeated key the record does not know is skipped like any unknown key.
    auto r = parse_json<Pair>(R"({"a": 1, "b": 2, "c": 3, "c": 4})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Pair{1, 2}));
}

TEST(CodecJsonRecords, InAMapTheLaterValueWins) {
    auto r = parse_json<Holder>(R"({"pair": {"a": 0, "b": 0}, "names": {"x": 1, "y": 2, "x": 3}, "rows": []})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->names, (std::map<std::string, int>{{"x", 3}, {"y", 2}}));
}

TEST(CodecJsonRecords, ArrayFormForRecordsThatDeclareIt) {
    auto r = parse_json<Row>(R"([4, [5, 6]])");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Row{4, {5, 6}}));
    EXPECT_EQ(parse_json<Row>(R"([4])").error(), "invalid length 1, expected struct Row with 2 elements");
    EXPECT_EQ(parse_json<Row>(R"([4, 5])").error(), "rest: invalid type: an integer, expected an array");
    // Records without the declaration keep to the object form.
    EXPECT_EQ(parse_json<Pair>(R"([1, 2])").error(), "invalid type: an array, expected an object");
}

TEST(CodecJsonRecords, JsonOnlyChecksRunAfterEitherJsonForm) {
    EXPECT_EQ(parse_json<Row>(R"({"first": -1, "rest": []})").error(), "Negative first");
    EXPECT_EQ(parse_json<Row>(R"([-1, []])").error(), "Negative first");
    EXPECT_TRUE(decode<Row>(encode(Row{-1, {}})).ok());
}

}  // namespace
}  // namespace morvek_assets::codec
