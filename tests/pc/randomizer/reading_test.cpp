/*
 * Checks how randomizer documents, runs and saved menus are read from JSON and written back. The
 * texts are put together from a table of members, so a test can replace or drop one rule and name
 * the exact message, line and column that must follow. Records are accepted as objects with named
 * keys or as arrays in field order, and both must give the same value. Further tests cover sets,
 * optional rules, enumerations, the nesting limit, string checks and the binary form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/randomizer/config.h"
#include "pc/randomizer/generate.h"
#include "pc/randomizer/menu.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::randomizer {
namespace {

namespace codec = morvek_assets::codec;
using config::Document;
using config::Enemies;
using config::Language;
using config::Player;
using config::Pool;
using config::Range;
using config::Rules;
using config::Stages;
using menu::Saved;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// One member of a record's text: its key and its value as written.
struct Member {
    std::string key;
    // Raw JSON text, inserted without quoting or escaping, so that a test can also put in a broken
    // token such as tru.
    std::string value;
};

// Every rule, each away from its default, in the object form's words.
std::vector<Member> full_rules() {
    // The order is part of the tests: object_of writes one member per line, so the nth entry
    // stands on line n and the expected error positions count on that. Several sets are listed out
    // of order, such as [3, 0], to show that reading sorts them.
    return {
        {"stages", R"("tour")"},
        {"mission", "12"},
        {"blocked_stages", "[3, 0]"},
        {"layout", "2"},
        {"difficulty", "2"},
        {"language", R"("japanese")"},
        {"player", R"("models")"},
        {"character", "-2"},
        {"player_pool", R"({"groups": ["bosses", "players"], "blocked": ["morvek2:b", "disc:0"]})"},
        {"model_moveset", "false"},
        {"player_movement", "false"},
        {"no_idle_taunts", "false"},
        {"health", R"({"min": 10, "max": 999})"},
        {"equipment", "false"},
        {"item_types", R"({"min": 0, "max": 20})"},
        {"item_count", R"({"min": 1, "max": 99})"},
        {"infinite_items", "true"},
        {"keep_grapple", "false"},
        {"blocked_items", "[19, 4]"},
        {"pickups", "false"},
        {"enemies", R"("uniform")"},
        {"enemy_pool", R"({"groups": ["animals"], "blocked": []})"},
        {"replace_civilians", "true"},
        {"protect_story", "false"},
        {"enemy_health", R"({"min": 1, "max": 400})"},
        {"random_facing", "true"},
        {"sight", R"({"min": 0, "max": 400})"},
        {"keep_active", "true"},
    };
}

// The same rules in the array form, enumerations as one-key objects.
const char* kFullRulesArray =
    R"([{"tour": null}, 12, [3, 0], 2, 2, {"japanese": null}, "models", -2, [["bosses", "players"], ["morvek2:b", "disc:0"]],
        false, false, false, [10, 999], false, [0, 20], [1, 99], true, false, [19, 4], false, "uniform",
        [["animals"], []], true, false, [1, 400], true, [0, 400], true])";

// The value that both texts above must read as. A rule added or changed in one of the three has to
// be changed in the others too.
Rules full_rules_value() {
    Rules r;
    r.stages = Stages::Tour;
    r.mission = 12;
    r.blocked_stages = {0, 3};
    r.layout = 2;
    r.difficulty = 2;
    r.language = Language::Japanese;
    r.player = Player::Models;
    r.character = -2;
    r.player_pool = Pool{{Group::Players, Group::Bosses}, {"disc:0", "morvek2:b"}};
    r.model_moveset = false;
    r.player_movement = false;
    r.no_idle_taunts = false;
    r.health = Range{10, 999};
    r.equipment = false;
    r.item_types = {0, 20};
    r.item_count = {1, 99};
    r.infinite_items = true;
    r.keep_grapple = false;
    r.blocked_items = {4, 19};
    r.pickups = false;
    r.enemies = Enemies::Uniform;
    r.enemy_pool = Pool{{Group::Animals}, {}};
    r.replace_civilians = true;
    r.protect_story = false;
    r.enemy_health = {1, 400};
    r.random_facing = true;
    r.sight = {0, 400};
    r.keep_active = true;
    return r;
}

// Members after the first start at column 3 of their own line. For "character": 40000 the key
// takes columns 3 to 13, the colon 14 and the number 16 to 20, so its error is reported at column
// 20.
std::string object_of(const std::vector<Member>& members) {
    std::string out = "{";
    for (const Member& m : members) {
        if (out.size() > 1) out += ",\n  ";
        out += "\"" + m.key + "\": " + m.value;
    }
    return out + "}";
}

// Works on its own copy of the list and keeps the member's place, so the line numbers of the other
// rules do not move. A key that is not in the list changes nothing.
std::vector<Member> with(std::vector<Member> members, const std::string& key, const std::string& value) {
    for (Member& m : members)
        if (m.key == key) m.value = value;
    return members;
}

std::vector<Member> without(std::vector<Member> members, const std::string& key) {
    std::erase_if(members, [&](const Member& m) { return m.key == key; });
    return members;
}

std::string document_text(const std::string& rules) {
    return R"({"format": "morvek2-jp-randomizer", "version": 1, "seed": "Dawn \u00e9clair/\u2713", "rules": )" + rules +
           "}";
}

Document full_document() {
    Document d;
    d.format = "morvek2-jp-randomizer";
    d.version = 1;
    // The literal is split because the "c" of "clair" is a hex digit and would join the escape
    // before it.
    d.seed = "Dawn \xC3\xA9" "clair/\xE2\x9C\x93";
    d.rules = full_rules_value();
    return d;
}

// The span only points into the text, which must outlive it.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(RandomizerReading, EveryKeyInBothFormsFromTextAndBytes) {
    const std::string object = document_text(object_of(full_rules()));
    const std::string array = R"(["morvek2-jp-randomizer", 1, "Dawn \u00e9clair/\u2713", )" + std::string(kFullRulesArray) + "]";
    // Python only confirms that both texts are valid JSON. Without it, the reading checks below
    // still run.
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(morvek_test::python_json_accepts({object, array}), (std::vector<bool>{true, true}));
    }
    for (const std::string& text : {object, array}) {
        SCOPED_TRACE(text);
        const auto read = codec::read_json<Document>(std::string_view(text));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, full_document());
        morvek_test::expect_bytes_read_as_text<Document>(text);
    }
    // Written in field order, sets ascending, and read back.
    const std::string written = codec::compact(codec::to_json(full_document()));
    // The text gave [3, 0]; the set holds it in ascending order and is written that way.
    EXPECT_NE(written.find(R"("blocked_stages":[0,3])"), std::string::npos) << written;
    // Groups are ordered by their enumeration, not by their names, so players comes before bosses.
    // The blocked models are ordered as strings.
    EXPECT_NE(written.find(R"("player_pool":{"groups":["players","bosses"],"blocked":["disc:0","morvek2:b"]})"),
              std::string::npos)
        << written;
    EXPECT_EQ(codec::read_json<Document>(std::string_view(written)).value(), full_document());
    EXPECT_EQ(codec::read_json<Document>(codec::pretty(codec::to_json(full_document()))).value(), full_document());
}

TEST(RandomizerReading, Ranges) {
    // Named keys may come in either order, while the array form goes by position.
    expect_json_reads<Range>({
        {R"({"min":3,"max":6})", Range{3, 6}},
        {R"({"max":6,"min":3})", Range{3, 6}},
        {"[3,6]", Range{3, 6}},
        {" [ 3 , 6 ] \n", Range{3, 6}},
        {R"({"min":6,"max":3})", Range{6, 3}},  // left to validation
        {R"({"min":0,"max":65535})", Range{0, 65535}},
    });
    // Columns count from 1 and mark where the reader noticed the fault. A number out of range is
    // reported at its last digit: in {"min":70000 the digits take columns 8 to 12. A repeated key
    // is refused at its closing quote, before its second value is looked at. Empty input has no
    // character to point to and gives column 0.
    expect_json_refused<Range>({
        {"[3]", "invalid length 1, expected struct Range with 2 elements at line 1 column 3"},
        {"[3,6,9]", "trailing characters at line 1 column 6"},
        {"[3,6,]", "trailing comma at line 1 column 6"},
        {"[3,6", "EOF while parsing a list at line 1 column 4"},
        {R"({"min":3})", "missing field `max` at line 1 column 9"},
        {R"({"min":3,"min":4})", "duplicate field `min` at line 1 column 14"},
        {R"({"min":3,"step":1,"max":4})", "unknown field `step`, expected `min` or `max` at line 1 column 15"},
        {R"({"Min":3,"max":4})", "unknown field `Min`, expected `min` or `max` at line 1 column 6"},
        {R"({"min":-1,"max":4})", "invalid value: integer `-1`, expected u16 at line 1 column 9"},
        {R"({"min":70000,"max":4})", "invalid value: integer `70000`, expected u16 at line 1 column 12"},
        {R"({"min":3.0,"max":4})", "invalid type: floating point `3.0`, expected u16 at line 1 column 10"},
        {R"({"min":"3","max":4})", "invalid type: string \"3\", expected u16 at line 1 column 10"},
        {R"({"min":3,"max":4,})", "trailing comma at line 1 column 18"},
        {R"({"min":3 "max":4})", "expected `,` or `}` at line 1 column 10"},
        {"3", "invalid type: integer `3`, expected struct Range at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    });
}

// The message of a refused text, or "read" when it reads.
template <class T>
std::string refusal(std::string_view text) {
    // Returning "read" on success makes a text that was wrongly accepted show up as a plain
    // mismatch of strings, without asking a good result for an error.
    const auto read = codec::read_json<T>(text);
    return read.ok() ? "read" : read.error();
}

struct Refusal {
    std::string text;
    std::string message;
};

template <class T>
void expect_refused(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) EXPECT_EQ(refusal<T>(c.text), c.message) << c.text;
}

TEST(RandomizerReading, RecordsNameTheirFirstFaultInDeclarationOrder) {
    const std::string rules = object_of(full_rules());
    // Missing fields are noticed only at the closing brace, and the earliest declared one is
    // named: with mission and sight both gone, the message says mission. Faults in a value or an
    // unknown key stop the reading where they stand. For tru that is column 23, the comma found in
    // place of the missing letter. The unknown comment key is added by cutting off the last brace
    // and closing the object again.
    expect_refused<Rules>({
        {"{}", "missing field `stages` at line 1 column 2"},
        {object_of(without(without(full_rules(), "mission"), "sight")), "missing field `mission` at line 26 column 22"},
        {object_of(with(full_rules(), "character", "40000")), "invalid value: integer `40000`, expected i16 at line 8 column 20"},
        {object_of(with(full_rules(), "mission", "-1")), "invalid value: integer `-1`, expected u64 at line 2 column 15"},
        {object_of(with(full_rules(), "difficulty", "256")), "invalid value: integer `256`, expected u8 at line 5 column 19"},
        {object_of(with(full_rules(), "keep_active", "1")),
         "invalid type: integer `1`, expected a boolean at line 28 column 18"},
        {object_of(with(full_rules(), "model_moveset", "tru")), "expected ident at line 10 column 23"},
        {object_of(with(full_rules(), "blocked_items", "4")),
         "invalid type: integer `4`, expected a sequence at line 19 column 20"},
        {object_of(with(full_rules(), "enemy_pool", R"({"groups": ["ninjas"], "blocked": []})")),
         "unknown variant `ninjas`, expected one of `players`, `guards`, `bosses`, `civilians`, `animals` at line 22 "
         "column 36"},
        {object_of(with(full_rules(), "player_pool", R"({"groups": [], "blocked": [3]})")),
         "invalid type: integer `3`, expected a string at line 9 column 45"},
        {rules.substr(0, rules.size() - 1) + R"(, "comment": "x"})",
         "unknown field `comment`, expected one of `stages`, `mission`, `blocked_stages`, `layout`, `difficulty`, "
         "`language`, `player`, `character`, `player_pool`, `model_moveset`, `player_movement`, `no_idle_taunts`, "
         "`health`, `equipment`, `item_types`, `item_count`, `infinite_items`, `keep_grapple`, `blocked_items`, "
         "`pickups`, `enemies`, `enemy_pool`, `replace_civilians`, `protect_story`, `enemy_health`, `random_facing`, "
         "`sight`, `keep_active` at line 28 column 32"},
    });
    // This text also lacks version, seed and rules, but the unknown key is met before the end of
    // the object, so it is the fault reported.
    const std::string unknown_document =
        "unknown field `note`, expected one of `format`, `version`, `seed`, `rules` at line 1 column 38";
    expect_refused<Document>({
        {"{}", "missing field `format` at line 1 column 2"},
        {R"({"format": "morvek-randomizer", "version": 256, "seed": "a", "rules": )" + rules + "}",
         "invalid value: integer `256`, expected u8 at line 1 column 46"},
        {R"({"format": "morvek-randomizer", "note": 1})", unknown_document},
        {R"({"format": "morvek-randomizer", "version": 1, "seed": 5, "rules": )" + rules + "}",
         "invalid type: integer `5`, expected a string at line 1 column 55"},
    });
}

TEST(RandomizerReading, OptionalRulesAloneMayBeLeftOutOrNull) {
    // Only difficulty and health are emptied, since these are the rules that may be absent.
    Rules none = full_rules_value();
    none.difficulty.reset();
    none.health.reset();
    // The search text "2, 2, " first matches at the layout, so three characters further on is the
    // difficulty, which is replaced by null.
    std::string array = kFullRulesArray;
    // Positions 5 and 13 of the array form.
    array.replace(array.find("2, 2, ") + 3, 1, "null");
    array.replace(array.find("[10, 999]"), 9, "null");
    // The same value must come from keys left out, from keys set to null and from null at a
    // position of the array.
    for (const std::string& text :
         {object_of(without(without(full_rules(), "difficulty"), "health")),
          object_of(with(with(full_rules(), "difficulty", "null"), "health", "null")), array}) {
        const auto read = codec::read_json<Rules>(std::string_view(text));
        ASSERT_TRUE(read.ok()) << text << "\n" << read.error();
        EXPECT_EQ(*read, none) << text;
    }
    // Absent options are written as null and read back as none.
    EXPECT_NE(codec::compact(codec::to_json(none)).find(R"("difficulty":null,)"), std::string::npos);
    EXPECT_NE(codec::compact(codec::to_json(none)).find(R"("health":null,)"), std::string::npos);
    EXPECT_EQ(codec::read_json<Rules>(std::string_view(codec::to_json_text(none))).value(), none);
    // The array form gives every field, options too.
    std::string short_array = array.substr(0, array.rfind(", true]")) + "]";
    // Cutting the last element leaves 27. An array cannot say which field is missing, so a short
    // one is refused by its length.
    EXPECT_EQ(refusal<Rules>(short_array), "invalid length 27, expected struct Rules with 28 elements at line 3 column 65");
}

// A variant may be written as its name or as an object with the name as its one key and null as
// its value. Names are matched exactly, so "Tour" is unknown.
TEST(RandomizerReading, Enumerations) {
    struct Case {
        std::string stages;
        std::string message;  // empty: reads as tour
    };
    const std::vector<Case> cases = {
        {R"("tour")", ""},
        {R"({"tour": null})", ""},
        {R"({ "tour" : null })", ""},
        {R"({"tour": 1})", "invalid type: integer `1`, expected unit at line 1 column 21"},
        {R"({"tour": null, "random": null})", "expected value at line 1 column 24"},
        {R"("Tour")", "unknown variant `Tour`, expected one of `chosen`, `random`, `tour` at line 1 column 17"},
        {"2", "expected value at line 1 column 12"},
        {"{}", "expected value at line 1 column 13"},
        {R"({3: null})", "key must be a string at line 1 column 13"},
        {"[]", "expected value at line 1 column 12"},
    };
    for (const Case& c : cases) {
        const std::string text = object_of(with(full_rules(), "stages", c.stages));
        const auto read = codec::read_json<Rules>(std::string_view(text));
        if (c.message.empty()) {
            ASSERT_TRUE(read.ok()) << c.stages << ": " << read.error();
            EXPECT_EQ(read->stages, Stages::Tour);
        } else {
            EXPECT_EQ(read.ok() ? "read" : read.error(), c.message) << c.stages;
        }
    }
    // The document's language names are not the game's.
    EXPECT_EQ(codec::read_json<Rules>(object_of(with(full_rules(), "language", R"("english")"))).value().language,
              Language::English);
    // Case matters here too: the capital letter alone turns a known language into an unknown
    // variant.
    EXPECT_EQ(refusal<Rules>(object_of(with(full_rules(), "language", R"("English")"))),
              "unknown variant `English`, expected one of `english`, `french`, `italian`, `japanese` at line 6 column 23");
    EXPECT_EQ(config::game_language(Language::French), morvek_assets::script::Language::French);
    EXPECT_EQ(config::game_language(Language::Japanese), morvek_assets::script::Language::Japanese);
    // Enumerations can also be read on their own, outside a record, in both forms.
    expect_json_reads<Enemies>({{R"("original")", Enemies::Original}, {R"({"uniform":null})", Enemies::Uniform}});
    expect_json_reads<Player>({{R"("protagonists")", Player::Protagonists}});
    expect_json_refused<Group>({{R"("Guards")",
                                 "unknown variant `Guards`, expected one of `players`, `guards`, `bosses`, "
                                 "`civilians`, `animals` at line 1 column 8"}});
}

TEST(RandomizerReading, SetsAreOrderedAndDropRepeats) {
    // Repeated entries are accepted and stored once, so [5, 1, 5] becomes 1 and 5.
    const auto rules = codec::read_json<Rules>(object_of(
        with(with(full_rules(), "blocked_stages", "[5, 1, 5]"), "enemy_pool",
             R"({"groups": ["guards", "players", "guards"], "blocked": ["b", "a", "b", "B"]})")));
    ASSERT_TRUE(rules.ok()) << rules.error();
    EXPECT_EQ(rules->blocked_stages, (std::set<uint64_t>{1, 5}));
    EXPECT_EQ(rules->enemy_pool.groups, (std::set<Group>{Group::Players, Group::Guards}));
    const std::string written = codec::compact(codec::to_json(*rules));
    EXPECT_NE(written.find(R"("blocked_stages":[1,5])"), std::string::npos) << written;
    // Strings are ordered by byte value, which puts the capital "B" before "a" and "b".
    EXPECT_NE(written.find(R"("enemy_pool":{"groups":["players","guards"],"blocked":["B","a","b"]})"),
              std::string::npos)
        << written;
    // Dropping repeats does not loosen the syntax: the comma is refused at the bracket that
    // follows it, in column 27.
    EXPECT_EQ(refusal<Rules>(object_of(with(full_rules(), "blocked_stages", "[1, 2,]"))),
              "trailing comma at line 3 column 27");
}

TEST(RandomizerReading, RunsAndSavedMenus) {
    const std::string document = document_text(object_of(full_rules()));
    const std::string run = R"({"document": )" + document + R"(, "round": 7})";
    const generate::Run expected{full_document(), 7};
    EXPECT_EQ(codec::read_json<generate::Run>(run).value(), expected);
    // A run has an array form as well, with the document first and the round second.
    EXPECT_EQ(codec::read_json<generate::Run>("[" + document + ", 7]").value(), expected);

    // The current run is optional, so leaving the key out and writing null both give an empty one.
    for (const std::string& text : {R"({"setup": )" + run + "}", R"({"setup": )" + run + R"(, "current": null})"}) {
        const auto saved = codec::read_json<Saved>(bytes_of(text));
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(saved->setup, expected);
        EXPECT_FALSE(saved->current);
    }
    // A filled current run with the largest round checks that writing keeps the whole uint32_t
    // range.
    const Saved both{expected, generate::Run{Document{}, 4294967295u}};
    EXPECT_EQ(codec::read_json<Saved>(codec::pretty(codec::to_json(both))).value(), both);

    expect_refused<Saved>({
        {R"({"current": null})", "missing field `setup` at line 1 column 17"},
        {R"({"setup": )" + run + R"(, "current": )" + run + R"(, "setup": 1})",
         "duplicate field `setup` at line 55 column 45"},
    });
    // A bare document fails at its very first key, because a run knows only document and round.
    // The round 4294967296 is one more than uint32_t can hold.
    expect_refused<generate::Run>({
        // What a run import falls back from.
        {document, "unknown field `format`, expected `document` or `round` at line 1 column 9"},
        {R"({"document": )" + document + R"(, "round": 4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 28 column 44"},
        {R"({"round": 1})", "missing field `document` at line 1 column 12"},
    });
}

TEST(RandomizerReading, WholeInput) {
    const std::string document = document_text(object_of(full_rules()));
    // After the value only white space may follow, so even a complete second JSON value is
    // refused. With two byte-order marks the first is skipped and the second is reported at column
    // 1, which shows that the skipped mark does not count as a column.
    expect_refused<Document>({
        {document + " {}", "trailing characters at line 28 column 25"},
        {document + "\n[]", "trailing characters at line 29 column 1"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" + document, "expected value at line 1 column 1"},
    });
    // One byte-order mark, as some editors save a document, is skipped.
    EXPECT_EQ(codec::read_json<Document>("\xEF\xBB\xBF" + document).value(), full_document());
    EXPECT_EQ(codec::read_json<Document>(document + " \n\t\r\n").value(), full_document());
    // White space before the document is skipped too, including a line break.
    EXPECT_EQ(codec::read_json<Document>("\r\n " + document).value(), full_document());
}

// Arrays around a rule set, as deep as the text goes.
struct Nested {
    Rules rules;
    morvek_assets::Status json_pull(codec::JsonPull& in) {
        // Every leading bracket counts as one more level around the rules, so the rules inside
        // must be in object form; their array form would be taken for another level.
        if (in.peek() != '[') return codec::read_json(in, rules);
        // Each bracket spends one level of the reader's nesting budget, and leave gives it back
        // once the inner value has been read. The same reader is passed on to the rules, so their
        // objects and arrays draw on what is left.
        MORVEK_TRY(in.enter());
        in.bump();
        bool first = true;
        // A level must hold an element; an empty pair of brackets ends with an error and does not
        // count as nested rules.
        if (!MORVEK_TRY(in.next_element(first))) return in.error("empty");
        MORVEK_TRY(json_pull(in));
        in.leave();
        return in.end_array();
    }
};

TEST(RandomizerReading, NestingBudgetIsSharedWithTheRecords) {
    const std::string rules = object_of(full_rules());
    const auto nested = [&](size_t depth) { return std::string(depth, '[') + rules + std::string(depth, ']'); };
    // The rules take two levels of their own (a pool's object and its sets).
    EXPECT_TRUE(codec::read_json<Nested>(nested(125)).ok());
    EXPECT_EQ(refusal<Nested>(nested(126)), "recursion limit exceeded at line 9 column 29");
    EXPECT_EQ(refusal<Nested>(nested(128)), "recursion limit exceeded at line 1 column 129");
}

TEST(RandomizerReading, StringsAreCheckedAsText) {
    const std::string rules = object_of(full_rules());
    // The seed goes in unescaped, so a case decides for itself between raw bytes and JSON escapes.
    // It always starts at column 56.
    const auto with_seed = [&](const std::string& seed) {
        return R"({"format": "morvek-randomizer", "version": 1, "seed": ")" + seed + R"(", "rules": )" + rules + "}";
    };
    // The tab is a real control character inside the string, refused where it stands in column 57.
    const std::string tab = with_seed("a\tb");
    // The byte C3 must be followed by a continuation byte, and "(" is not one. The fault is
    // reported at the closing quote in column 60, once the whole string has been scanned.
    const std::string bad = with_seed("a\xC3(b");
    // D800 is the first half of a surrogate pair. The reader expects a second escape after it and
    // finds the closing quote in column 62.
    const std::string surrogate = with_seed("\\ud800");
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {tab, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 57"},
             {bad, "invalid unicode code point at line 1 column 60"},
             {surrogate, "unexpected end of hex escape at line 1 column 62"},
         }) {
        EXPECT_EQ(refusal<Document>(text), message);
        // Reading from bytes must refuse the same texts with the same words and positions as
        // reading from text.
        const auto read = codec::read_json<Document>(bytes_of(text));
        EXPECT_EQ(read.ok() ? "read" : read.error(), message);
    }
    // The same tab is accepted when it is written as an escape.
    EXPECT_EQ(codec::read_json<Document>(with_seed("tab\\t and \\u00e9")).value().seed, "tab\t and \xC3\xA9");
}

TEST(RandomizerReading, BinaryFormKeepsTheFields) {
    // The two runs differ on purpose: the first has every rule away from its default, the second
    // has default rules with the difficulty emptied below, so the encoding meets optional values
    // both present and absent.
    Saved saved{generate::Run{full_document(), 3}, generate::Run{Document{}, 0}};
    saved.current->document.rules.difficulty.reset();
    const auto bytes = codec::encode(saved);
    EXPECT_EQ(codec::decode<Saved>(bytes).value(), saved);
}

}  // namespace
}  // namespace morvek_pc::randomizer
