/*
 * Checks the seed document: its defaults for each game, the rules of `validate`, import from JSON,
 * the fingerprint and the binary form. The validation tests run through `expect_cases`, which
 * edits a fresh default document and validates it against one of the two small catalogs below. The
 * import and fingerprint tests rely on the exact text that `pretty` and `compact` write, and the
 * binary test on the exact bytes, so a changed default or field order shows up in several tests at
 * once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/randomizer/config.h"
#include "tests/support/python_json.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::randomizer::config {
namespace {

namespace codec = morvek_assets::codec;

// The monk is marked as a player model only and no entry is an animal, so an enemy pool of
// civilians or animals comes out empty. disc:0 and disc:1 are the two hero models of the main
// game.
Catalog main_catalog() {
    return morvek_test::randomizer_catalog(
        {{"disc:0", "Hero", Group::Players}, {"disc:1", "Heroine", Group::Players}, {"disc:7", "Guard", Group::Guards},
         {"disc:9", "Monk", Group::Civilians, true, false}},
        {{0, "Training"}, {1, "Dojo"}, {2, "Castle"}});
}

// The guard is the one entry in the group of the default enemy pool, so it is what lets the
// defaults validate against this catalog.
Catalog second_catalog() {
    return morvek_test::randomizer_catalog(
        {{"morvek2-jp:brenomar", "Brennomar", Group::Players}, {"morvek2-jp:quira", "Quira", Group::Players},
         {"morvek2-jp:vendaryo", "Vendaryo", Group::Players}, {"morvek2:guard", "Guard", Group::Guards}},
        {{0, "M2 Vendaryo \u00b7 Training"}, {1, "M2 Vendaryo \u00b7 Mission 1"}, {100, "M1 \u00b7 Dojo"}},
        Source::morvek2());
}

// Every item of the source but those kept.
std::set<uint64_t> all_items_but(Source source, std::set<uint64_t> kept) {
    // Built from the source's own items, so the result never holds a number the game lacks and
    // cannot set off the unknown-item message. A kept number that the source lacks changes
    // nothing.
    std::set<uint64_t> out;
    for (const auto& [item, name] : source.items())
        if (!kept.contains(item)) out.insert(item);
    return out;
}

std::string message_of(const morvek_assets::Status& s) { return s.ok() ? "passes" : s.error(); }

TEST(RandomizerDocument, DefaultsOfBothGamesValidate) {
    const Document main_game = Document::defaults();
    EXPECT_EQ(main_game.format, "morvek-randomizer");
    EXPECT_EQ(main_game.version, 1);
    EXPECT_EQ(main_game.seed, "morning-ninja");
    EXPECT_EQ(main_game.rules, Rules::defaults());
    // Stage 0 is blocked from the start while the default mission is 1, so a row below that
    // replaces the blocked set also unblocks stage 0.
    EXPECT_EQ(main_game.rules.blocked_stages, (std::set<uint64_t>{0}));
    EXPECT_EQ(main_game.rules.player_pool, Pool::all());
    EXPECT_EQ(Document::for_source(Source::main_game()), main_game);
    EXPECT_EQ(message_of(main_game.validate(main_catalog())), "passes");

    const Document second = Document::for_source(Source::morvek2());
    EXPECT_EQ(second.format, "morvek2-jp-randomizer");
    Document expected = main_game;
    expected.format = second.format;
    expected.rules.language = Language::Japanese;
    EXPECT_EQ(second, expected);
    EXPECT_EQ(message_of(second.validate(second_catalog())), "passes");

    EXPECT_EQ(main_game.source().value(), Source::main_game());
    EXPECT_EQ(second.source().value(), Source::morvek2());
    Document other = main_game;
    other.format = "Morvek-randomizer";
    EXPECT_EQ(other.source().error(), "Unknown randomizer game format");
}

// One row of a table: `edit` changes a default document, and `message` is the expected error, or
// "passes" if it should validate.
struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    std::string message;
    bool second_game = false;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh document, so edits never add up. The same flag picks document and
        // catalog, because `validate` refuses a document whose format belongs to the other game
        // than the catalog.
        Document d = Document::for_source(c.second_game ? Source::morvek2() : Source::main_game());
        c.edit(d);
        EXPECT_EQ(message_of(d.validate(c.second_game ? second_catalog() : main_catalog())), c.message);
    }
}

// The first failing step, in the steps' order, each message once.
TEST(RandomizerDocument, ValidationStepsInOrder) {
    const std::string format = "Unsupported randomizer format/version; use a version 1 seed document";
    const std::string seed = "Seed must contain 1\u2013128 bytes of printable text";
    // Some rows break a later rule as well to pin down the order: version 2 with an empty seed
    // reports the version, and a health range from 0 reports health although sight is reversed. In
    // "too few items" the kept grapple, item 0, does not count, so only 4 and 5 are left against
    // the default minimum of 3.
    expect_cases({
        {"an unknown format", [](Document& d) { d.format = "morvek-randomizer "; }, format},
        {"version 2, and a bad seed", [](Document& d) { d.version = 2, d.seed = ""; }, format},
        {"an empty seed", [](Document& d) { d.seed = ""; }, seed},
        {"the other game", [](Document& d) { d.format = "morvek2-jp-randomizer", d.rules.mission = 99; },
         "This seed is for the other game. Open its randomizer to use it."},
        {"a mission not in the catalog", [](Document& d) { d.rules.mission = 99, d.rules.blocked_stages = {42}; },
         "Invalid mission, layout, protagonist or difficulty"},
        {"an unknown blocked stage", [](Document& d) { d.rules.blocked_stages = {42}; },
         "The blacklist contains an unknown stage or item"},
        {"every stage blocked", [](Document& d) { d.rules.blocked_stages = {0, 1, 2}, d.rules.stages = Stages::Random; },
         "Allow at least one stage, including the chosen stage"},
        {"an unknown blocked player model", [](Document& d) { d.rules.player_pool.blocked = {"disc:99"}; },
         "The player blacklist contains an unknown model ID"},
        {"no player model", [](Document& d) { d.rules.player = Player::Models, d.rules.player_pool.groups = {}; },
         "Allow at least one player model"},
        {"an unknown blocked enemy model", [](Document& d) { d.rules.enemy_pool.blocked = {"disc:99"}; },
         "The enemy blacklist contains an unknown model ID"},
        {"no enemy model", [](Document& d) { d.rules.enemy_pool.groups = {Group::Animals}; },
         "Allow at least one enemy model"},
        {"the chosen hero blocked",
         [](Document& d) { d.rules.player = Player::Chosen, d.rules.player_pool.blocked = {"disc:1"}; },
         "Allow the chosen protagonist in the player pool"},
        {"both heroes blocked", [](Document& d) { d.rules.player_pool.blocked = {"disc:0", "disc:1"}; },
         "Allow at least one protagonist in the player pool"},
        {"player health", [](Document& d) { d.rules.health = Range{0, 5}, d.rules.sight = {5, 4}; },
         "Player HP: use an ordered range within 1\u2013999"},
        {"enemy health", [](Document& d) { d.rules.enemy_health = {1, 401}; },
         "Enemy HP percentage: use an ordered range within 1\u2013400"},
        {"sight", [](Document& d) { d.rules.sight = {5, 4}; },
         "Detection percentage: use an ordered range within 0\u2013400"},
        {"item types", [](Document& d) { d.rules.item_types = {7, 3}; },
         "Item types: use an ordered range within 0\u201320"},
        {"item count", [](Document& d) { d.rules.item_count = {0, 3}; },
         "Item quantity: use an ordered range within 1\u201399"},
        {"too few items", [](Document& d) { d.rules.blocked_items = all_items_but(Source::main_game(), {0, 4, 5}); },
         "Not enough allowed items for the minimum loadout size"},
        {"the grapple blocked", [](Document& d) { d.rules.blocked_items = {0}; },
         "Allow the grappling hook or turn off Guaranteed grapple"},
        {"no consumable",
         [](Document& d) {
             // With equipment on, item 19 alone would miss the minimum of 3 and the loadout
             // message would come first. Neither 0 nor 19 is a consumable, so the pickups have
             // nothing to draw on.
             d.rules.equipment = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {0, 19});
         },
         "Allow at least one consumable for randomized pickups"},
    });
}

TEST(RandomizerDocument, ValidationEdges) {
    const std::string seed = "Seed must contain 1\u2013128 bytes of printable text";
    const std::string bad = "Invalid mission, layout, protagonist or difficulty";
    std::string three_byte;
    // 43 characters of three bytes make 129 bytes, one above the limit, and dropping one character
    // leaves 126. The limit counts bytes, not characters.
    for (int i = 0; i < 43; ++i) three_byte += "\xE5\xBF\x8D";
    // A seed made of blanks alone is refused, no-break spaces included, while blanks inside or
    // around other text pass. The literal for U+00A0 is split before b because b is a hexadecimal
    // digit and would otherwise join the escape. The mission must exist even when stages are
    // random, but then it may be blocked. The character range depends on the game: 2 is valid in
    // the second game only.
    expect_cases({
        {"128 bytes", [](Document& d) { d.seed = std::string(128, 's'); }, "passes"},
        {"129 bytes", [](Document& d) { d.seed = std::string(129, 's'); }, seed},
        {"43 three-byte characters", [=](Document& d) { d.seed = three_byte; }, seed},
        {"42 three-byte characters", [=](Document& d) { d.seed = three_byte.substr(3); }, "passes"},
        {"spaces only", [](Document& d) { d.seed = "   "; }, seed},
        {"no-break spaces only", [](Document& d) { d.seed = "\xC2\xA0\xC2\xA0"; }, seed},
        {"spaces around", [](Document& d) { d.seed = "  dawn  "; }, "passes"},
        {"a tab", [](Document& d) { d.seed = "a\tb"; }, seed},
        {"a line feed", [](Document& d) { d.seed = "a\nb"; }, seed},
        {"U+007F", [](Document& d) { d.seed = "a\x7F"; }, seed},
        {"U+0085", [](Document& d) { d.seed = "a\xC2\x85"; }, seed},
        {"U+009F", [](Document& d) { d.seed = "a\xC2\x9F"; }, seed},
        {"U+00A0 inside", [](Document& d) { d.seed = "a\xC2\xA0" "b"; }, "passes"},
        {"not UTF-8", [](Document& d) { d.seed = "a\xC3"; }, seed},
        {"other letter case", [](Document& d) { d.format = "MORVEK-RANDOMIZER"; },
         "Unsupported randomizer format/version; use a version 1 seed document"},
        {"random stages, mission missing", [](Document& d) { d.rules.stages = Stages::Random, d.rules.mission = 9; },
         bad},
        {"random stages, mission blocked", [](Document& d) { d.rules.stages = Stages::Random, d.rules.blocked_stages = {1}; },
         "passes"},
        {"chosen stage blocked", [](Document& d) { d.rules.blocked_stages = {1}; },
         "Allow at least one stage, including the chosen stage"},
        {"layout 3", [](Document& d) { d.rules.layout = 3; }, "passes"},
        {"layout 4", [](Document& d) { d.rules.layout = 4; }, bad},
        {"difficulty 3", [](Document& d) { d.rules.difficulty = 3; }, bad},
        {"no difficulty", [](Document& d) { d.rules.difficulty.reset(); }, "passes"},
        {"character -1", [](Document& d) { d.rules.character = -1; }, bad},
        {"character 2, main game", [](Document& d) { d.rules.player = Player::Chosen, d.rules.character = 2; }, bad},
        {"character 2, second game", [](Document& d) { d.rules.player = Player::Chosen, d.rules.character = 2; },
         "passes", true},
        {"character 3, second game", [](Document& d) { d.rules.character = 3; }, bad, true},
        {"item 20, main game", [](Document& d) { d.rules.blocked_items = {20}; },
         "The blacklist contains an unknown stage or item"},
        {"item 20, second game", [](Document& d) { d.rules.blocked_items = {20}; }, "passes", true},
        {"item 3, second game", [](Document& d) { d.rules.blocked_items = {3}; },
         "The blacklist contains an unknown stage or item", true},
        {"no health range", [](Document& d) { d.rules.health.reset(); }, "passes"},
        {"item types 0 to 0, nothing allowed",
         [](Document& d) {
             // A minimum of 0 is met by an empty list. The grapple and the pickups must be off
             // too, since each needs an allowed item of its own.
             d.rules.item_types = {0, 0};
             d.rules.keep_grapple = false;
             d.rules.pickups = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {});
         },
         "passes"},
        {"only the kept grapple allowed", [](Document& d) { d.rules.blocked_items = all_items_but(Source::main_game(), {0}); },
         "Not enough allowed items for the minimum loadout size"},
        {"the grapple counts when not kept",
         [](Document& d) {
             // Items 0, 1 and 19 reach the minimum of 3 only because item 0 counts once it is not
             // guaranteed; item 1 serves as the consumable.
             d.rules.keep_grapple = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {0, 1, 19});
         },
         "passes"},
        {"equipment off", [](Document& d) {
             d.rules.equipment = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {0, 1});
         }, "passes"},
        {"pickups off", [](Document& d) {
             d.rules.equipment = false, d.rules.pickups = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {0, 19});
         }, "passes"},
        {"item 3 is a main-game consumable", [](Document& d) {
             d.rules.equipment = false;
             d.rules.blocked_items = all_items_but(Source::main_game(), {0, 3, 19});
         }, "passes"},
        // Item 3 of the second game is neither counted nor a consumable.
        {"two items, second game", [](Document& d) {
             // Item 3 is not in this game's table and so is never put in the blocked set. Counting
             // every unblocked number would find 1, 2 and 3 and pass; counting the table's items
             // finds two.
             d.rules.keep_grapple = false;
             d.rules.item_types = {3, 6};
             d.rules.blocked_items = all_items_but(Source::morvek2(), {1, 2});
         }, "Not enough allowed items for the minimum loadout size", true},
        {"no consumable, second game", [](Document& d) {
             d.rules.equipment = false;
             d.rules.blocked_items = all_items_but(Source::morvek2(), {0, 19});
         }, "Allow at least one consumable for randomized pickups", true},
        {"a blocked model that is only no enemy", [](Document& d) {
             d.rules.enemy_pool = Pool{{Group::Civilians}, {}};
         }, "Allow at least one enemy model"},
        {"original enemies need no enemy model", [](Document& d) {
             d.rules.enemies = Enemies::Original, d.rules.enemy_pool.groups = {};
         }, "passes"},
        {"protagonists, one left", [](Document& d) { d.rules.player_pool.blocked = {"disc:0"}; }, "passes"},
        {"protagonists, second game, one left",
         [](Document& d) { d.rules.player_pool.blocked = {"morvek2-jp:quira", "morvek2-jp:vendaryo"}; }, "passes", true},
        {"models ignore blocked heroes",
         [](Document& d) { d.rules.player = Player::Models, d.rules.player_pool.blocked = {"disc:0", "disc:1"}; },
         "passes"},
    });
    EXPECT_EQ(message_of(Range{7, 3}.validate("Item types", 0, 20)), "Item types: use an ordered range within 0\u201320");
    EXPECT_EQ(message_of(Range{0, 20}.validate("Item types", 0, 20)), "passes");
}

TEST(RandomizerDocument, Import) {
    const std::string text = Document::defaults().pretty();
    EXPECT_EQ(Document::import(text).value(), Document::defaults());
    // The size is refused before the text is read.
    std::string padded = text + std::string(kImportLimit - text.size(), ' ');
    // A text of exactly `kImportLimit` bytes is accepted and its trailing spaces are ignored; one
    // more space is refused.
    EXPECT_EQ(Document::import(padded).value(), Document::defaults());
    padded += ' ';
    EXPECT_EQ(Document::import(padded).error(), "Seed document exceeds 64 KiB");
    EXPECT_EQ(Document::import(std::string(kImportLimit + 1, '{')).error(), "Seed document exceeds 64 KiB");

    // Cuts from the key's opening quote to the end of that line, so it fits only a field whose
    // value stands on one line and which is not the last of its object, where the comma before it
    // would be left dangling.
    const auto without = [&](const std::string& key) {
        const size_t at = text.find("\"" + key + "\"");
        const size_t end = text.find('\n', at);
        return text.substr(0, at) + text.substr(end + 1);
    };
    EXPECT_EQ(Document::import(without("mission")).error(),
              "Invalid seed document: missing field `mission` at line 64 column 3");
    // Difficulty and health may be left out, unlike mission, and are then read as unset.
    Document absent = Document::defaults();
    absent.rules.difficulty.reset();
    absent.rules.health.reset();
    const std::string cut = without("difficulty");
    // The health range spans several lines, so it is cut by hand up to the next field. The opening
    // quote in the search keeps it from matching enemy_health.
    const size_t health = cut.find("\"health\"");
    const std::string no_options = cut.substr(0, health) + cut.substr(cut.find("\"equipment\""));
    EXPECT_EQ(Document::import(no_options).value(), absent);

    Document version = Document::defaults();
    version.version = 2;
    EXPECT_EQ(Document::import(version.pretty()).error(),
              "Unsupported randomizer format/version; use a version 1 seed document");
    // An array is read as the fields in order, so the complaint is about 0 elements where format,
    // version, seed and rules are expected, not about the type.
    EXPECT_EQ(Document::import("[]").error(),
              "Invalid seed document: invalid length 0, expected struct Document with 4 elements at line 1 column 2");
}

TEST(RandomizerDocument, Fingerprints) {
    // The fingerprint is a hash of this text, so a renamed, moved or added field changes the
    // fingerprint of documents whose settings stayed the same.
    const std::string compact =
        R"({"format":"morvek-randomizer","version":1,"seed":"morning-ninja","rules":{"stages":"chosen","mission":1,)"
        R"("blocked_stages":[0],"layout":0,"difficulty":1,"language":"english","player":"protagonists","character":1,)"
        R"("player_pool":{"groups":["players","guards","bosses","civilians","animals"],"blocked":[]},)"
        R"("model_moveset":true,"player_movement":true,"no_idle_taunts":true,"health":{"min":75,"max":150},)"
        R"("equipment":true,"item_types":{"min":3,"max":6},"item_count":{"min":2,"max":8},"infinite_items":false,)"
        R"("keep_grapple":true,"blocked_items":[],"pickups":true,"enemies":"mixed","enemy_pool":{"groups":["guards"],)"
        R"("blocked":[]},"replace_civilians":false,"protect_story":true,"enemy_health":{"min":75,"max":125},)"
        R"("random_facing":false,"sight":{"min":100,"max":100},"keep_active":false}})";
    EXPECT_EQ(Document::defaults().compact(), compact);
    EXPECT_EQ(Document::defaults().fingerprint(), "d97339633383");  // python3's hashlib over the text above

    // The order of a set's elements in the text does not matter; the seed's
    // letter case does.
    Document a = Document::defaults();
    a.rules.blocked_items = {4, 9};
    std::string text = a.pretty();
    const std::string sorted = "\"blocked_items\": [\n      4,\n      9\n    ]";
    // Without this guard a changed layout of `pretty` would make `find` return npos and `replace`
    // throw.
    ASSERT_NE(text.find(sorted), std::string::npos) << text;
    // Out of order and with 9 twice, yet it imports as the same set of 4 and 9.
    text.replace(text.find(sorted), sorted.size(), "\"blocked_items\": [9, 4, 9]");
    EXPECT_EQ(Document::import(text).value().fingerprint(), a.fingerprint());
    Document upper = Document::defaults();
    upper.seed = "Morning-ninja";
    EXPECT_NE(upper.fingerprint(), Document::defaults().fingerprint());
    EXPECT_EQ(a.fingerprint().size(), 12u);

    // Escapes as python3 writes them: a control character as \u00xx, "/" and
    // non-ASCII as they are.
    Document odd = Document::defaults();
    odd.seed = "a/b\x01\t\xE5\xBF\x8D\"\\\x7F";
    const std::string written = odd.compact();
    // Raw literals hold the escapes as they must appear in the text, and the ordinary literals
    // between them supply the real bytes, as \x has no effect in a raw one.
    EXPECT_NE(written.find(R"("seed":"a/b\u0001\t)" "\xE5\xBF\x8D" R"(\"\\)" "\x7F\""), std::string::npos) << written;
    if (morvek_test::have_tool("python3")) { EXPECT_EQ(morvek_test::python_json_dump(written, false), written); }
}

TEST(RandomizerDocument, BinaryForm) {
    // Each field differs from the default document's. A field that the codec dropped would come
    // back the same for both documents and so could match at most one of them.
    Document away;
    away.format = "morvek2-jp-randomizer";
    away.version = 7;
    away.seed = "\xE5\xBF\x8D";
    Rules& r = away.rules;
    r.stages = Stages::Tour;
    r.mission = 300;
    r.blocked_stages = {5, 1};
    r.layout = 3;
    r.difficulty.reset();
    r.language = Language::Italian;
    r.player = Player::Models;
    r.character = -2;
    r.player_pool = Pool{{Group::Animals}, {"b", "a"}};
    r.model_moveset = r.player_movement = r.no_idle_taunts = false;
    r.health.reset();
    r.equipment = false;
    r.item_types = {0, 20};
    r.item_count = {1, 99};
    r.infinite_items = true;
    r.keep_grapple = false;
    r.blocked_items = {1ull << 40};
    r.pickups = false;
    r.enemies = Enemies::Uniform;
    r.enemy_pool = Pool{{}, {}};
    r.replace_civilians = true;
    r.protect_story = false;
    // A reversed range and version 7 survive the round trip, as reading back applies none of the
    // rules of `validate`.
    r.enemy_health = {400, 1};
    r.random_facing = true;
    r.sight = {0, 65535};
    r.keep_active = true;
    for (const Document& d : {Document::defaults(), away}) {
        const auto bytes = codec::encode(d);
        EXPECT_EQ(codec::decode<Document>(bytes).value(), d);
        EXPECT_EQ(codec::read_json<Document>(d.pretty()).value(), d);
    }
    EXPECT_NE(away, Document::defaults());
    Document tag = Document::defaults();
    tag.rules.health.reset();
    EXPECT_NE(tag, Document::defaults());

    // The default document's bytes, field by field.
    const std::vector<uint8_t> expected = [] {
        // A string is its length, then its bytes with no terminator: 17 for the format and 13 for
        // the seed, with the version between them.
        std::vector<uint8_t> b = {17};
        for (char c : std::string("morvek-randomizer")) b.push_back(uint8_t(c));
        b.insert(b.end(), {1, 13});
        for (char c : std::string("morning-ninja")) b.push_back(uint8_t(c));
        // Numbers are written seven bits at a time, lowest first, with 0x80 marking that more
        // follow: 150 is 0x96, 1, as 22 + 1 * 128. An optional that holds a value has a 1 in
        // front, and a set starts with its count, so blocked_stages is 1, 0 for the single stage
        // 0.
        b.insert(b.end(), {
                              0,              // stages
                              1,              // mission
                              1, 0,           // blocked_stages
                              0,              // layout
                              1, 1,           // difficulty
                              0,              // language
                              1,              // player
                              2,              // character 1, zig-zagged
                              5, 0, 1, 2, 3, 4, 0,  // player_pool
                              1, 1, 1,        // moveset, movement, taunts
                              1, 75, 0x96, 1,  // health 75 to 150
                              1,              // equipment
                              3, 6, 2, 8,     // item types and count
                              0, 1,           // infinite items, keep grapple
                              0,              // blocked_items
                              1,              // pickups
                              1,              // enemies
                              1, 1, 0,        // enemy_pool
                              0, 1,           // civilians, story
                              75, 125,        // enemy health
                              0,              // facing
                              100, 100,       // sight
                              0,              // keep active
                          });
        return b;
    }();
    EXPECT_EQ(codec::encode(Document::defaults()), expected);
    // A variant number past the list and a varint past its field's width.
    std::vector<uint8_t> stages = expected;
    // Index 33 is the stages byte: 1 + 17 for the format, 1 for the version, 1 + 13 for the seed.
    // These fixed positions move if an earlier field changes its size.
    stages[33] = 4;
    EXPECT_FALSE(codec::decode<Document>(stages).ok());
    std::vector<uint8_t> wide = expected;
    wide.erase(wide.begin() + 58, wide.begin() + 60);  // item types 3, 6
    // 0x80, 0x80, 0x04 stands for 4 * 16384 = 65536. Cut to 16 bits it would become 0 and give the
    // plausible range 0 to 6, so decoding has to refuse it instead of wrapping.
    wide.insert(wide.begin() + 58, {0x80, 0x80, 0x04, 6});  // 65536
    EXPECT_FALSE(codec::decode<Document>(wide).ok());
}

}  // namespace
}  // namespace morvek_pc::randomizer::config
