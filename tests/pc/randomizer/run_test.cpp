/*
 * Pins down the stored forms of a run and a plan: the binary record, the JSON text and the import
 * rules. `Bytes` writes the expected record by hand, independently of the codec, so an encoder and
 * decoder that are wrong in the same way still fail. The tests compare exact bytes or text, then
 * read them back where a round trip matters. The remaining test follows `next` up to the largest
 * round number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "pc/randomizer/generate.h"

namespace morvek_pc::randomizer::generate {
namespace {

namespace codec = morvek_assets::codec;
using config::Document;

// The binary record form written out by hand.
struct Bytes {
    std::vector<uint8_t> out;
    // Writes seven bits at a time, lowest first, with the top bit set while more follow: 300 gives
    // 0xAC, 0x02. The loop runs at least once, so 0 still takes one byte.
    Bytes& varint(uint64_t v) {
        do {
            const uint8_t low = uint8_t(v & 0x7F);
            v >>= 7;
            out.push_back(v ? uint8_t(low | 0x80) : low);
        } while (v);
        return *this;
    }
    // Interleaves the signs so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1,
    // 2, 3. The outer cast drops the bit that the shift pushes past sixteen.
    Bytes& signed16(int16_t v) { return varint(uint16_t((uint16_t(v) << 1) ^ uint16_t(v >> 15))); }
    Bytes& byte(uint8_t v) {
        out.push_back(v);
        return *this;
    }
    // The length counts bytes, not characters, and there is no terminator.
    Bytes& text(const std::string& s) {
        varint(s.size());
        for (const char c : s) out.push_back(uint8_t(c));
        return *this;
    }
    // Values are written in the order given, so a caller must list them ascending to match a
    // `std::set`.
    Bytes& set(const std::vector<uint64_t>& values) {
        varint(values.size());
        for (const uint64_t v : values) varint(v);
        return *this;
    }
    Bytes& range(uint16_t min, uint16_t max) { return varint(min).varint(max); }
};

TEST(RandomizerRun, BinaryFormFollowsTheFieldList) {
    generate::Run run{Document{}, 300};
    config::Rules& r = run.document.rules;
    r.difficulty.reset();
    r.character = -1;
    r.stages = config::Stages::Tour;
    r.blocked_stages = {0, 200};
    r.player_pool.blocked = {"disc:1"};
    r.enemy_pool.groups = {Group::Guards, Group::Animals};
    r.blocked_items = {3, 19};
    r.language = config::Language::Japanese;
    Bytes expected;
    expected.text("morvek-randomizer").byte(1).text("morning-ninja");
    expected.varint(2).varint(1).set({0, 200}).varint(0).byte(0x00);  // 4 to 8: no difficulty
    expected.varint(3).varint(1).signed16(-1);                        // 9 to 11
    expected.set({0, 1, 2, 3, 4}).varint(1).text("disc:1");           // 12
    expected.byte(1).byte(1).byte(1);                                 // 13 to 15
    expected.byte(1).range(75, 150);                                  // 16
    expected.byte(1).range(3, 6).range(2, 8).byte(0).byte(1).set({3, 19});
    expected.byte(1).varint(1).set({1, 4}).varint(0);  // 23 to 25
    expected.byte(0).byte(1).range(75, 125).byte(0).range(100, 100).byte(0);
    // The round comes last, which lets the check on the final two bytes find it without counting
    // fields.
    expected.varint(300);
    const std::vector<uint8_t> bytes = codec::encode(run);
    EXPECT_EQ(bytes, expected.out);
    // The worked examples.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 2, bytes.end()), (std::vector<uint8_t>{0xAC, 0x02}));
    EXPECT_EQ(Bytes{}.signed16(1).out, (std::vector<uint8_t>{0x02}));
    EXPECT_EQ(Bytes{}.signed16(-1).out, (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(codec::decode<generate::Run>(bytes).value(), run);

    // A variant number past its enumeration is refused.
    std::vector<uint8_t> bad = bytes;
    // Skips the format's length byte and 17 characters, the version byte, the seed's length byte
    // and 13 characters, reaching index 33. That byte holds 2 for Tour, and 3 is the first number
    // past it.
    bad[size_t(1 + 17 + 1 + 1 + 13)] = 3;  // the stage mode
    EXPECT_FALSE(codec::decode<generate::Run>(bad).ok());
}

TEST(RandomizerRun, PlanBinaryAndJsonForms) {
    Plan plan;
    plan.mission = 300;
    plan.character = -1;
    plan.layout = 2;
    plan.difficulty = 2;
    plan.player_model = "disc:7";
    plan.health = 999;
    plan.inventory = {255, 0, 7};
    plan.sight = 400;
    plan.seed = 0xFFFFFFFF;
    Bytes expected;
    expected.varint(300).signed16(-1).varint(2).byte(2).byte(1).text("disc:7").byte(1).varint(999);
    // Inventory entries are plain bytes: 255 takes one byte here, where a varint would need two.
    expected.varint(3).byte(255).byte(0).byte(7).varint(400).varint(0xFFFFFFFF);
    EXPECT_EQ(codec::encode(plan), expected.out);
    EXPECT_EQ(codec::decode<Plan>(expected.out).value(), plan);
    EXPECT_EQ(codec::compact(codec::to_json(plan)),
              R"({"mission":300,"character":-1,"layout":2,"difficulty":2,"player_model":"disc:7","health":999,)"
              R"("inventory":[255,0,7],"sight":400,"seed":4294967295})");
    // Absent optionals are written as null and an empty inventory as [], so no key is ever left
    // out.
    EXPECT_EQ(codec::compact(codec::to_json(Plan{})),
              R"({"mission":0,"character":0,"layout":0,"difficulty":0,"player_model":null,"health":null,)"
              R"("inventory":[],"sight":0,"seed":0})");
}

TEST(RandomizerRun, ExportAndImport) {
    generate::Run run{Document{}, 41};
    run.document.seed = "shared \u00e9t\u00e9";
    run.document.rules.blocked_items = {7};
    const std::string text = run.export_text();
    EXPECT_EQ(text.substr(0, 16), "{\n  \"document\": ");
    EXPECT_EQ(generate::Run::import(text).value(), run);
    // A bare seed document is accepted as well and becomes round 0.
    EXPECT_EQ(generate::Run::import(run.document.pretty()).value(), (generate::Run{run.document, 0}));

    // The limit counts bytes of the text, padding included.
    const auto padded = [](std::string text, size_t size) {
        // The text must not be longer than `size`, or the unsigned subtraction wraps. Trailing
        // spaces leave the JSON's meaning unchanged.
        text.append(size - text.size(), ' ');
        return text;
    };
    EXPECT_EQ(generate::Run::import(padded(text, 65536)).value(), run);
    EXPECT_EQ(generate::Run::import(padded(text, 65537)).error(), "Seed document exceeds 64 KiB");

    // Not a run: the seed document's reader speaks.
    std::string extra = text;
    // The last brace closes the outer object, so the extra key lands beside "document" and not
    // inside it.
    extra.insert(extra.rfind('}'), ",\n  \"note\": 1\n");
    EXPECT_EQ(generate::Run::import(extra).error(), config::Document::import(extra).error());
    EXPECT_EQ(generate::Run::import("[]").error().substr(0, 22), "Invalid seed document:");

    // A run of a format or version no reader knows.
    generate::Run other = run;
    other.document.version = 2;
    EXPECT_EQ(generate::Run::import(other.export_text()).error(),
              "Unsupported randomizer format/version; use a version 1 seed document");
    // Starts again from `run`, so the version is back to 1 and only the format differs.
    other = run;
    other.document.format = "morvek3-randomizer";
    EXPECT_EQ(generate::Run::import(other.export_text()).error(), other.document.validate_format().error());

    // A copy is its own.
    generate::Run copy = run.clone();
    copy.document.rules.blocked_items.insert(8);
    EXPECT_EQ(run.document.rules.blocked_items, (std::set<uint64_t>{7}));
}

// 4294967295 is the largest 32-bit unsigned value; one more would wrap to round 0, so `next`
// returns an error there. Before that it returns a new run with the same document and leaves its
// own run unchanged.
TEST(RandomizerRun, NextStopsAtTheLastRound) {
    const generate::Run last{Document{}, 4294967294u};
    const generate::Run after = last.next().value();
    EXPECT_EQ(after.round, 4294967295u);
    EXPECT_EQ(after.document, last.document);
    EXPECT_EQ(after.next().error(), "Randomizer round limit reached");
}

}  // namespace
}  // namespace morvek_pc::randomizer::generate
