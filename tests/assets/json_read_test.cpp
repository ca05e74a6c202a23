/*
 * Tests how read_json turns JSON text into typed values: structs with field lists and policies,
 * enumerations, maps, sequences, scalars, tagged unions and types with their own reader. The small
 * types declared here carry the field names and policies that the reader consults, and the tests
 * feed them literal texts. Accepted texts are checked by the values they give; refused ones go
 * through error_of, which turns a result into one string to compare. The expected messages include
 * line and column, so they pin down how far reading had got as well as what was wrong.
 */
#include "assets/json_read.h"

#include <gtest/gtest.h>

#include <limits>

#include "assets/codec_json.h"
#include "tests/support/nested_json.h"

namespace morvek_assets::codec {
namespace {

enum class Language : uint8_t { English, French, Italian, Japanese };
// The names stand in enumerator order, and an unknown variant error lists them in that same order.
MORVEK_ENUM_NAMES(Language, "English", "French", "Italian", "Japanese")

enum class Side : uint8_t { Left, Right };
// Having just two names matters: the error then joins them with "or", where three or more are
// introduced by "one of".
MORVEK_ENUM_NAMES(Side, "Left", "Right")

enum class WeatherMode : uint8_t { Original, Clear, Rain };
MORVEK_ENUM_NAMES(WeatherMode, "Original", "Clear", "Rain")

// Small stand-ins for settings groups.
struct Graphics {
    bool fog = true;
    uint16_t fog_distance = 100;
    // This order is also that of the array form, so [false, 7] sets fog to false and fog_distance
    // to 7.
    MORVEK_FIELDS(fog, fog_distance)
    static constexpr bool json_defaults = true;
    bool operator==(const Graphics&) const = default;
};

struct Settings {
    bool check_for_updates = true;
    uint16_t volume = 100;
    // Null reads as empty, which lets the array form pass over this position and still reach
    // graphics.
    std::optional<Language> subtitle_language;
    Graphics graphics;
    // Array input is matched by this order: [false, 30, null, [false]] fills the four fields in
    // turn. Moving a field changes what such input means.
    MORVEK_FIELDS(check_for_updates, volume, subtitle_language, graphics)
    static constexpr bool json_defaults = true;
    bool operator==(const Settings&) const = default;
};

// A motion rule: the bone and stiffness must be given, nothing unknown.
struct Rule {
    std::string bone;
    uint16_t stiffness = 50;
    uint16_t damping = 10;
    // The required count runs from the front of this list, so 2 covers bone and stiffness, while
    // damping may be left out and stays 10. Reordering the fields would change which ones are
    // required.
    MORVEK_FIELDS(bone, stiffness, damping)
    static constexpr size_t json_required = 2;
    // Turns a key such as "mass" into an error, where Settings would skip it.
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Rule&) const = default;
};

// No policy: every field but the optional one must be given.
struct Strict {
    int16_t x = 0;
    // The 7 makes a difference visible: a text without y must leave the option empty, not at this
    // initial value.
    std::optional<int16_t> y = 7;
    MORVEK_FIELDS(x, y)
};

// Folds both outcomes into one string so that a table can hold either: the message of a refused
// text, or "accepted". The value read is dropped, so an "accepted" row says nothing about what was
// stored.
template <class T>
std::string error_of(std::string_view text) {
    auto r = read_json<T>(text);
    return r.ok() ? std::string("accepted") : r.error();
}

// Columns are counted in two ways. A value of the wrong kind is reported where reading stood:
// 65536 fills columns 12 to 16 and gives 16, and a sequence is refused before its bracket is
// consumed, giving 11 for a bracket in column 12. A misplaced character is reported at its own
// column, as the x in column 4 of "{} x".
TEST(JsonRead, ErrorTable) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Columns start again at 1 on a new line, so the value true on the second line ends in column
    // 16. Column 0 means that nothing had been consumed.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[true,]", "trailing comma at line 1 column 7"},
        {R"({"volume": 1, "volume": 2})", "duplicate field `volume` at line 1 column 22"},
        {R"({"volume": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 16"},
        {R"({"volume": "30"})", "invalid type: string \"30\", expected u16 at line 1 column 15"},
        {R"({"graphics": null})", "invalid type: null, expected struct Graphics at line 1 column 17"},
        {R"("x")", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
        {R"({"subtitle_language": "japanese"})",
         "unknown variant `japanese`, expected one of `English`, `French`, `Italian`, `Japanese` at line 1 column 32"},
        {"{\n  \"volume\": true\n}", "invalid type: boolean `true`, expected u16 at line 2 column 16"},
        {R"({"volume": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 13"},
        {R"({"volume": 30.0})", "invalid type: floating point `30.0`, expected u16 at line 1 column 15"},
        {R"({"volume": 1e2})", "invalid type: floating point `100.0`, expected u16 at line 1 column 14"},
        {R"({"volume": []})", "invalid type: sequence, expected u16 at line 1 column 11"},
        {R"({"check_for_updates": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 23"},
        {R"({"volume" 1})", "expected `:` at line 1 column 11"},
        {R"({"volume": 1 "fog": 2})", "expected `,` or `}` at line 1 column 14"},
        {R"({"volume": 1,})", "trailing comma at line 1 column 14"},
        // The input ends where a key is due: serde_json wants a value there,
        // and an object only inside a skipped one.
        {R"({"volume": 1,)", "EOF while parsing a value at line 1 column 13"},
        {R"({"graphics": {"fog": true,)", "EOF while parsing a value at line 1 column 26"},
        {R"({"unknown": {"a": 1,)", "EOF while parsing an object at line 1 column 20"},
        // Beyond the f64 range a number is an error wherever it is read as
        // one, whatever type is expected; a skipped one is not read.
        {R"({"volume": 1e400})", "number out of range at line 1 column 16"},
        {R"({"volume": -1e400})", "number out of range at line 1 column 17"},
        {R"({"check_for_updates": 1e400})", "number out of range at line 1 column 27"},
        {R"({"subtitle_language": 1e400})", "number out of range at line 1 column 27"},
        {R"({"graphics": [true, 1e400]})", "number out of range at line 1 column 25"},
        {R"({"unknown": 1e400})", "accepted"},
    };
    // The text is added to a failure because several rows share the same kind of message.
    for (const Case& c : cases) EXPECT_EQ(error_of<Settings>(c.text), c.error) << c.text;
}

TEST(JsonRead, ObjectForm) {
    // Keys are matched exactly: "Volume" and "volume " with a trailing blank are unknown and
    // skipped. If either were taken for volume, the real key would fail as a duplicate.
    auto s = read_json<Settings>(
        R"({"graphics": {"fog": false}, "Volume": 5, "volume ": 6, "subtitle_language": {"Italian": null},)"
        R"( "volume": 30})");
    ASSERT_TRUE(s.ok()) << s.error();
    // Fields that the text leaves out keep their defaults: check_for_updates stays true and
    // fog_distance stays 100.
    Settings want;
    want.volume = 30;
    // A variant without a payload may also be written as an object that maps its name to null.
    want.subtitle_language = Language::Italian;
    want.graphics.fog = false;
    EXPECT_EQ(*s, want);
    // Keys belong to their object: "volume" inside graphics is unknown there.
    auto scoped = read_json<Settings>(R"({"graphics": {"volume": 1}, "volume": 2})");
    ASSERT_TRUE(scoped.ok()) << scoped.error();
    EXPECT_EQ(scoped->volume, 2);
    // An empty object and an absent group give the defaults.
    EXPECT_EQ(*read_json<Settings>("{}"), Settings{});
    // A group that is present but empty equals an absent one, because Graphics has defaults of its
    // own.
    EXPECT_EQ(*read_json<Settings>(R"({"graphics": {}})"), Settings{});
}

TEST(JsonRead, ArrayForm) {
    // The array form nests, and each array may be short on its own: the inner one gives fog and
    // nothing for fog_distance.
    auto s = read_json<Settings>("[false, 30, null, [false]]");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(s->check_for_updates);
    EXPECT_EQ(s->volume, 30);
    EXPECT_FALSE(s->graphics.fog);
    EXPECT_EQ(s->graphics.fog_distance, 100);
    // Short arrays leave the rest at their defaults.
    EXPECT_EQ(*read_json<Settings>("[]"), Settings{});
    auto one = read_json<Settings>("[false]");
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->volume, 100);
    // Null is a placeholder only where the field is optional.
    EXPECT_EQ(error_of<Settings>("[true, null]"), "invalid type: null, expected u16 at line 1 column 11");
    // A fifth element has no field to go to. It is reported at its own column as trailing
    // characters, not as an invalid length.
    EXPECT_EQ(error_of<Settings>("[true, 1, null, {}, 5]"), "trailing characters at line 1 column 21");
    // Even with all four fields filled, a comma right before the bracket is told apart from an
    // extra element.
    EXPECT_EQ(error_of<Settings>("[true, 1, null, {},]"), "trailing comma at line 1 column 20");
}

TEST(JsonRead, DuplicateKeys) {
    // Tracked per field whatever the first value was, and found before the
    // repeated value is read.
    EXPECT_EQ(error_of<Settings>(R"({"subtitle_language": null, "subtitle_language": "English"})"),
              "duplicate field `subtitle_language` at line 1 column 47");
    // The value "bad" would be a type error if it were read, so this message proves that the
    // duplicate is found first. Column 23 is the blank between key and colon: blanks after a key
    // have been passed by then, but the colon in column 24 has not.
    EXPECT_EQ(error_of<Settings>(R"({"volume": 1, "volume" : "bad"})"),
              "duplicate field `volume` at line 1 column 23");
    EXPECT_EQ(error_of<Settings>(R"({"graphics": {}, "graphics": {}})"),
              "duplicate field `graphics` at line 1 column 27");
}

TEST(JsonRead, UnknownKeysSkipped) {
    // The leaf holds a closing bracket inside a string, which a skip that merely counted brackets
    // would take for the end of the array. Reading volume afterwards shows that the skip stopped
    // in the right place.
    const std::string deep = morvek_test::nested_json({.depth = 60, .object_every = 3, .leaf = R"({"a": [1, "]"]})"});
    auto s = read_json<Settings>(R"({"extra": )" + deep + R"(, "volume": 7, "more": [null, {}, []]})");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->volume, 7);
}

TEST(JsonRead, HostileNestingInAnUnknownKey) {
    // About 2 MB: an iterative skip costs one bit a level, a recursive one
    // would overflow the stack.
    const morvek_test::NestedJson shape{.depth = 1'000'000, .object_every = 16, .nulls = false};
    const std::string deep = morvek_test::nested_json(shape);
    const std::string head = R"({"volume": 5, "x": )";
    const std::string text = head + deep + "}";
    auto s = read_json<Settings>(text);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->volume, 5);

    // Close an object level in the middle with "]".
    const size_t level = 500'015;  // 500,015 % 16 == 15: an object
    std::string wrong = text;
    // The last character of deep closes level 0, the outermost, and each step to the left closes
    // one level further in. Level 2, for example, is closed at index size - 3.
    const size_t at = head.size() + deep.size() - 1 - level;
    // If the nesting text is ever laid out differently, the test stops here instead of replacing
    // some other character.
    ASSERT_EQ(wrong[at], '}');
    wrong[at] = ']';
    // The index counts from 0 and columns from 1, hence the added 1. The message asks for a brace,
    // so the skip still knew this level as an object after closing nearly 500,000 levels inside
    // it.
    EXPECT_EQ(error_of<Settings>(wrong), format("expected `,` or `}` at line 1 column {}", at + 1));
}

TEST(JsonRead, RequiredFieldsAndUnknownKeysRefused) {
    // Object keys may come in any order, while the array form in the next line must follow the
    // field list.
    EXPECT_EQ(*read_json<Rule>(R"({"stiffness": 5, "bone": "hip"})"), (Rule{"hip", 5, 10}));
    EXPECT_EQ(*read_json<Rule>(R"(["hip", 5])"), (Rule{"hip", 5, 10}));
    // A missing field is noticed at the closing brace, once the keys have been seen, and the first
    // in field order is named: {} lacks two but reports bone. A short array reports its length
    // against all 3 fields, though 2 elements would have been enough.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "missing field `bone` at line 1 column 2"},
        {R"({"stiffness": 5})", "missing field `bone` at line 1 column 16"},
        {R"({"bone": "hip"})", "missing field `stiffness` at line 1 column 15"},
        {R"(["hip"])", "invalid length 1, expected struct Rule with 3 elements at line 1 column 7"},
        {R"({"bone": "hip", "stiffness": 5, "mass": 1})",
         "unknown field `mass`, expected one of `bone`, `stiffness`, `damping` at line 1 column 38"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(error_of<Rule>(text), want) << text;
    // Without a policy only options may be left out; an absent option is none.
    auto strict = read_json<Strict>(R"({"x": 1})");
    ASSERT_TRUE(strict.ok());
    EXPECT_EQ(strict->y, std::nullopt);
    EXPECT_EQ(error_of<Strict>(R"({"y": 1})"), "missing field `x` at line 1 column 8");
    // The array form is stricter here: even the optional y needs its element, although the object
    // form may leave it out.
    EXPECT_EQ(error_of<Strict>("[1]"), "invalid length 1, expected struct Strict with 2 elements at line 1 column 3");
}

TEST(JsonRead, Enumerations) {
    EXPECT_EQ(*read_json<WeatherMode>(R"("Rain")"), WeatherMode::Rain);
    EXPECT_EQ(*read_json<WeatherMode>(R"( { "Rain" : null } )"), WeatherMode::Rain);
    // The object form holds exactly one name with null, so another payload, a second key or no key
    // at all is refused. With a second key the error stands at column 13, the end of null, because
    // the comma after it has not been consumed.
    const std::pair<const char*, const char*> cases[] = {
        {R"("rain")", "unknown variant `rain`, expected one of `Original`, `Clear`, `Rain` at line 1 column 6"},
        {R"({"Rain": true})", "invalid type: boolean `true`, expected unit at line 1 column 13"},
        {R"({"Rain": null, "Clear": null})", "expected value at line 1 column 13"},
        {R"({"Rain": null)", "EOF while parsing an object at line 1 column 13"},
        {R"({})", "expected value at line 1 column 2"},
        {"5", "invalid type: integer `5`, expected variant identifier at line 1 column 1"},
        {"true", "invalid type: boolean `true`, expected variant identifier at line 1 column 4"},
        {"null", "invalid type: null, expected variant identifier at line 1 column 4"},
        {"[]", "invalid type: sequence, expected variant identifier at line 1 column 0"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(error_of<WeatherMode>(text), want) << text;
    EXPECT_EQ(error_of<Side>(R"("Up")"), "unknown variant `Up`, expected `Left` or `Right` at line 1 column 4");
}

TEST(JsonRead, Maps) {
    using Strengths = std::map<Side, uint16_t>;
    // Unlike a struct field, a repeated map key is no error: the later value replaces the earlier
    // one, so Left ends as 2.
    EXPECT_EQ(*read_json<Strengths>(R"({"Right": 3, "Left": 1, "Left": 2})"),
              (Strengths{{Side::Left, 2}, {Side::Right, 3}}));
    EXPECT_EQ(error_of<Strengths>(R"({"Left": 1, "Up": 2})"),
              "unknown variant `Up`, expected `Left` or `Right` at line 1 column 16");
    EXPECT_EQ(error_of<Strengths>("[]"), "invalid type: sequence, expected a map at line 1 column 0");

    using Names = std::map<uint16_t, std::string>;
    // JSON keys are strings, so a numeric key is read from inside its quotes. It is held to the
    // range of the key type, which is why 70000 is refused for u16.
    EXPECT_EQ(*read_json<Names>(R"({"3": "three", "1": "one"})"), (Names{{1, "one"}, {3, "three"}}));
    EXPECT_EQ(error_of<Names>(R"({"x": "x"})"), "invalid value: expected key to be a number in quotes at line 1 column 4");
    EXPECT_EQ(error_of<Names>(R"({"70000": ""})"), "invalid value: integer `70000`, expected u16 at line 1 column 8");
    using Counts = std::map<std::string, int>;
    EXPECT_EQ(*read_json<Counts>(R"({"b": 1, "a": -2})"), (Counts{{"a", -2}, {"b", 1}}));
}

TEST(JsonRead, SequencesAndFixedLengths) {
    EXPECT_EQ(*read_json<std::vector<uint8_t>>("[0, 255]"), (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ(error_of<std::vector<uint8_t>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(error_of<std::vector<uint8_t>>("[1, 256]"), "invalid value: integer `256`, expected u8 at line 1 column 7");
    using Triple = std::array<int16_t, 3>;
    EXPECT_EQ(*read_json<Triple>("[1, -2, 3]"), (Triple{1, -2, 3}));
    // Too few elements are an invalid length, noticed at the closing bracket. Too many are
    // trailing characters, noticed at the first extra element, the 4 in column 11 of the next
    // case.
    EXPECT_EQ(error_of<Triple>("[1, 2]"), "invalid length 2, expected an array of length 3 at line 1 column 6");
    EXPECT_EQ(error_of<Triple>("[1, 2, 3, 4]"), "trailing characters at line 1 column 11");
    EXPECT_EQ(error_of<Triple>("3"), "invalid type: integer `3`, expected an array of length 3 at line 1 column 1");
    using Pair = std::pair<bool, int8_t>;
    // A pair is read as an array of two elements, and messages call it a tuple.
    EXPECT_EQ(error_of<Pair>("[true]"), "invalid length 1, expected a tuple of size 2 at line 1 column 6");
}

TEST(JsonRead, ScalarWidths) {
    // Holds the finished outcome instead of the text, because the rows read different types and
    // the template argument has to be fixed in each row.
    struct Case {
        std::string got;
        std::string want;
    };
    // Integers are tried on both sides of their limits. Past u64 a number is no longer held as an
    // integer, so 18446744073709551616 fails as a floating point of the wrong type, while 256 for
    // u8 fails as a value out of range. -0 is a floating point too, since an integer has no
    // negative zero. 3.4028235e38 is the largest f32; beyond it, as with 1e39, the number is
    // refused instead of becoming infinity.
    const Case cases[] = {
        {error_of<uint8_t>("255"), "accepted"},
        {error_of<uint8_t>("256"), "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {error_of<int16_t>("-32768"), "accepted"},
        {error_of<int16_t>("-32769"), "invalid value: integer `-32769`, expected i16 at line 1 column 6"},
        {error_of<int16_t>("32768"), "invalid value: integer `32768`, expected i16 at line 1 column 5"},
        {error_of<uint32_t>("4294967295"), "accepted"},
        {error_of<uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {error_of<int32_t>("-2147483649"), "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
        {error_of<uint64_t>("18446744073709551615"), "accepted"},
        {error_of<uint64_t>("18446744073709551616"),
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
        {error_of<int64_t>("-9223372036854775808"), "accepted"},
        {error_of<uint16_t>("99999999999999999999999999"),
         "invalid type: floating point `1e26`, expected u16 at line 1 column 26"},
        {error_of<uint16_t>("-0"), "invalid type: floating point `-0.0`, expected u16 at line 1 column 2"},
        {error_of<float>("\"1\""), "invalid type: string \"1\", expected f32 at line 1 column 3"},
        {error_of<float>("1e39"), "number out of range at line 1 column 4"},
        {error_of<float>("-3.5e38"), "number out of range at line 1 column 7"},
        {error_of<float>("3.4028235e38"), "accepted"},
        {error_of<float>("1e400"), "number out of range at line 1 column 5"},
        {error_of<double>("1e309"), "number out of range at line 1 column 5"},
        {error_of<bool>("\"true\""), "invalid type: string \"true\", expected a boolean at line 1 column 6"},
        {error_of<std::string>("null"), "invalid type: null, expected a string at line 1 column 4"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // An integer is accepted where a floating point is expected, though not the other way round:
    // ErrorTable refuses 30.0 for u16.
    EXPECT_EQ(*read_json<float>("2"), 2.0f);
    EXPECT_EQ(*read_json<float>("-0.5"), -0.5f);
    EXPECT_EQ(*read_json<double>("-7"), -7.0);
    EXPECT_EQ(*read_json<std::optional<uint8_t>>("null"), std::nullopt);
    EXPECT_EQ(*read_json<std::string>(R"("caf\u00e9")"), "café");
}

struct Idle {
    // This string selects the alternative in the text, so changing it changes the accepted input.
    static constexpr std::string_view variant_name = "Idle";
    // Without fields this is a unit variant, written as a bare name or as an object with null.
    MORVEK_NO_FIELDS()
    bool operator==(const Idle&) const = default;
};
struct Walk {
    static constexpr std::string_view variant_name = "Walk";
    uint16_t speed = 0;
    std::array<int16_t, 2> to{};
    // Having fields makes the payload a struct, given as an object or an array; null and the bare
    // name are refused.
    MORVEK_FIELDS(speed, to)
    bool operator==(const Walk&) const = default;
};
using Action = std::variant<Idle, Walk>;

TEST(JsonRead, TaggedUnions) {
    EXPECT_EQ(*read_json<Action>(R"("Idle")"), Action(Idle{}));
    EXPECT_EQ(*read_json<Action>(R"({"Idle": null})"), Action(Idle{}));
    EXPECT_EQ(*read_json<Action>(R"({"Walk": {"speed": 3, "to": [1, 2]}})"), Action(Walk{3, {1, 2}}));
    EXPECT_EQ(*read_json<Action>(R"({"Walk": [3, [1, 2]]})"), Action(Walk{3, {1, 2}}));
    EXPECT_EQ(error_of<Action>(R"("Run")"), "unknown variant `Run`, expected `Idle` or `Walk` at line 1 column 5");
    // A known name in the wrong form gets a message of its own, unlike the unknown name in the
    // case before.
    EXPECT_EQ(error_of<Action>(R"("Walk")"), "invalid type: unit variant, expected struct variant at line 1 column 6");
    EXPECT_EQ(error_of<Action>(R"({"Walk": null})"), "invalid type: null, expected struct Walk at line 1 column 13");
    // An object may hold one alternative only. The payload of Walk is read first, so the error
    // stands at its closing bracket in column 20.
    EXPECT_EQ(error_of<Action>(R"({"Walk": [3, [1, 2]], "Idle": null})"), "expected value at line 1 column 20");
}

// A record that contains itself: typed reads stop at the nesting limit.
struct Tree {
    // A vector may be declared with Tree still incomplete, which a plain Tree member could not be.
    std::vector<Tree> kids;
    MORVEK_FIELDS(kids)
    static constexpr bool json_defaults = true;
};

TEST(JsonRead, NestingLimitOfTypedReads) {
    // Two levels give {"kids": [{"kids": []}]}; the innermost array is empty.
    auto nest = [](size_t levels) {
        std::string text;
        for (size_t i = 0; i < levels; ++i) text += R"({"kids": [)";
        for (size_t i = 0; i < levels; ++i) text += "]}";
        return text;
    };
    // Each tree level opens an object and an array.
    EXPECT_TRUE(read_json<Tree>(nest(JsonPull::kMaxDepth / 2)).ok());
    const std::string deep = nest(JsonPull::kMaxDepth / 2 + 1);
    // The error points at the first opening past the limit.
    const size_t opening = (JsonPull::kMaxDepth / 2) * std::string_view(R"({"kids": [)").size();
    EXPECT_EQ(error_of<Tree>(deep), format("recursion limit exceeded at line 1 column {}", opening + 1));
}

// Has the same field as Source but no json_pull, so the ordinary struct reader handles the object
// form.
struct Named {
    std::string name;
    MORVEK_FIELDS(name)
};

// A hand-written reader: a name, or an object that holds one.
struct Source {
    std::string name;
    MORVEK_FIELDS(name)
    Status json_pull(JsonPull& in) {
        // Peeking leaves the quote in place, so the string read still starts at the beginning of
        // the value.
        if (in.peek() == '"') {
            name.assign(MORVEK_TRY(in.string()));
            return {};
        }
        Named named;
        // Whatever is not a string comes this way, numbers included, so the error for 1 speaks of
        // struct Named and not of Source. The name is set only after the read has succeeded.
        MORVEK_TRY(read_json(in, named));
        name = std::move(named.name);
        return {};
    }
};

TEST(JsonRead, Hooks) {
    EXPECT_EQ(read_json<Source>(R"("a")")->name, "a");
    EXPECT_EQ(read_json<Source>(R"({"name": "b"})")->name, "b");
    EXPECT_EQ(error_of<Source>("1"), "invalid type: integer `1`, expected struct Named at line 1 column 1");
}

TEST(JsonRead, TextAndBytesReadAlike) {
    const std::string text = R"({"volume": 12, "graphics": [false, 7]})";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    auto a = read_json<Settings>(text);
    auto b = read_json<Settings>(bytes);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    // Equality alone would also hold if both reads went wrong in the same way, so one value is
    // checked against the text itself.
    EXPECT_EQ(a->graphics.fog_distance, 7);
}

}  // namespace
}  // namespace morvek_assets::codec
