// The campaign map document: its JSON form through the one reader, the
// source labels and the validation steps in their order.
#include "pc/level_editor/campaign.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/json_round_trip.h"

namespace morvek_pc::level_editor::campaign {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::terrain::Node;

// The baseline actor. Its name prefixes position errors ("Guard: Campaign position ..."), and its
// two patrol points, each a position with a wait, give the cases below an index 0 and an index 1
// to change.
Actor guard(std::string name = "Guard") {
    Actor a;
    a.name = std::move(name);
    a.source_kind = 30;
    a.spawn.kind = 30;
    a.spawn.position = {1000, 0, -2000};
    a.spawn.patrol = {{{1000, 0, 0}, 30}, {{2000, 0, 0}, 0}};
    return a;
}

// A campaign that validates as it stands, with one entry in each list. The cases change a single
// thing in it, so the message they get comes from that change, and they copy entry 0 to grow a
// list to its limit.
Campaign sample() {
    Campaign c;
    c.source = sources::Morvek{3, 1};
    // Both horizontal values sit exactly on the coordinate limit, so the unchanged sample already
    // shows that ±320,000 is accepted; the cases go one further, to 320,001 and -320,001.
    c.start = {320000, 0, -320000};
    c.facing = 1024;
    c.actors = {guard()};
    // The 7 is the number that returns in the prop's position error, "Source prop 7: ...".
    c.props = {{7, true, {0, -100, 5}, 2048}};
    Pickup p;
    // The highest kind the validation takes: the case below with 25 is refused.
    p.kind = 24;
    p.position = {5, 6, 7};
    c.pickups = {p};
    // One node serves as both the original and the edited surface, so bounds and division bits
    // agree until a case changes one side.
    Node n{-100, 10, {0, 0, 9, 9}, 0x4000, 0xFFFF};
    c.terrain = {Edit{{3, 1}, n, n, true}};
    return c;
}

// Turns success and failure into one string, so a case can compare the whole message and a wrong
// outcome prints the error itself.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

TEST(CampaignDocument, ValidationInItsOrder) {
    EXPECT_EQ(text_of(sample().validate()), "ok");
    const std::string limits = "Campaign project exceeds the supported authoring limits";
    const std::string edit = "Invalid or duplicate campaign terrain edit";
    struct Case {
        const char* what;
        // Edits the campaign in place. It is given a fresh sample, so it may rely on entry 0 of
        // each list being there.
        std::function<void(Campaign&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"stage 11", [](Campaign& c) { c.source = sources::Morvek{11, 0}; }, "Invalid M1 campaign source"},
        {"layout 4", [](Campaign& c) { c.source = sources::Morvek{0, 4}; }, "Invalid M1 campaign source"},
        {"map 23, sequence 299", [](Campaign& c) { c.source = sources::Morvek2{23, 299, Edition::Japan}; }, "ok"},
        {"map 24", [](Campaign& c) { c.source = sources::Morvek2{24, 0, Edition::Europe}; }, "Invalid M2 campaign source"},
        {"sequence 300", [](Campaign& c) { c.source = sources::Morvek2{0, 300, Edition::Europe}; },
         "Invalid M2 campaign source"},
        {"256 actors", [](Campaign& c) { c.actors.resize(256, guard()); }, "ok"},
        {"257 actors", [](Campaign& c) { c.actors.resize(257, guard()); }, limits},
        {"16,384 props", [](Campaign& c) { c.props.resize(16384, c.props[0]); }, "ok"},
        {"16,385 props", [](Campaign& c) { c.props.resize(16385, c.props[0]); }, limits},
        {"4,097 pickups", [](Campaign& c) { c.pickups.resize(4097, c.pickups[0]); }, limits},
        {"32,769 edits", [](Campaign& c) { c.terrain.resize(32769, c.terrain[0]); }, limits},
        {"start out of range", [](Campaign& c) { c.start = {320001, 0, 0}; },
         "Campaign position [320001, 0, 0] exceeds the supported coordinate range"},
        {"a disabled actor out of range",
         [](Campaign& c) {
             // A disabled actor's spawn position is not held to the coordinate range. The same
             // position on the enabled actor in the next case is refused, so the flag alone
             // decides.
             c.actors[0].enabled = false;
             c.actors[0].spawn.position = {0, -320001, 0};
         },
         "ok"},
        {"an enabled actor out of range", [](Campaign& c) { c.actors[0].spawn.position = {0, -320001, 0}; },
         "Guard: Campaign position [0, -320001, 0] exceeds the supported coordinate range"},
        {"512-byte name", [](Campaign& c) { c.actors[0].name = std::string(512, 'n'); }, "ok"},
        {"513-byte name", [](Campaign& c) { c.actors[0].name = std::string(513, 'n'); }, "Invalid campaign character"},
        {"negative kind", [](Campaign& c) { c.actors[0].spawn.kind = -1; }, "Invalid campaign character"},
        {"1,025 patrol points", [](Campaign& c) { c.actors[0].spawn.patrol.resize(1025); }, "Invalid campaign character"},
        {"1,024 patrol points", [](Campaign& c) { c.actors[0].spawn.patrol.resize(1024); }, "ok"},
        {"wait 32,767", [](Campaign& c) { c.actors[0].spawn.patrol[1].second = 32767; }, "ok"},
        {"wait 32,768", [](Campaign& c) { c.actors[0].spawn.patrol[1].second = 32768; }, "Invalid patrol wait"},
        {"wait -1 of a disabled actor",
         [](Campaign& c) {
             // Disabling the actor does not excuse its patrol waits: -1 is refused here although a
             // bad spawn position was let through above. Waits run from 0 to 32,767.
             c.actors[0].enabled = false;
             c.actors[0].spawn.patrol[1].second = -1;
         },
         "Invalid patrol wait"},
        {"patrol point out of range", [](Campaign& c) { c.actors[0].spawn.patrol[0].first = {0, 0, 400000}; },
         "Campaign position [0, 0, 400000] exceeds the supported coordinate range"},
        {"prop out of range", [](Campaign& c) { c.props[0].position = {-320001, 0, 0}; },
         "Source prop 7: Campaign position [-320001, 0, 0] exceeds the supported coordinate range"},
        {"prop part 65,536", [](Campaign& c) { c.props[0].part = 65536; }, "Invalid source prop"},
        {"pickup kind 25", [](Campaign& c) { c.pickups[0].kind = 25; }, "Invalid item pickup"},
        {"pickup out of range", [](Campaign& c) { c.pickups[0].position = {0, 320001, 0}; },
         "Campaign position [0, 320001, 0] exceeds the supported coordinate range"},
        {"two edits of one surface", [](Campaign& c) { c.terrain.push_back(c.terrain[0]); }, edit},
        {"another surface", [](Campaign& c) { c.terrain.push_back(c.terrain[0]), c.terrain[1].key = {3, 2}; }, "ok"},
        {"node y 32,000 dy 1", [](Campaign& c) { c.terrain[0].node.y = 32000, c.terrain[0].node.dy = 1; }, edit},
        {"node y 32,000 dy -1", [](Campaign& c) { c.terrain[0].node.y = 32000, c.terrain[0].node.dy = -1; }, "ok"},
        {"node y -32,001", [](Campaign& c) { c.terrain[0].node.y = -32001; }, edit},
        {"bounds changed", [](Campaign& c) { c.terrain[0].node.bounds[2] = 10; }, edit},
        {"geometry adding a division bit",
         [](Campaign& c) { c.terrain[0].original.division = 0x00FF, c.terrain[0].node.division = 0x01FF; }, edit},
        {"geometry cutting division bits",
         [](Campaign& c) { c.terrain[0].original.division = 0x00FF, c.terrain[0].node.division = 0x000F; }, "ok"},
        {"no geometry adding a bit",
         [](Campaign& c) {
             // With geometry off, the added bit is accepted: 0x01FF has bit 0x0100, which 0x00FF
             // lacks. The same pair with geometry on is refused two cases earlier, while clearing
             // bits, 0x00FF to 0x000F, passes there.
             c.terrain[0].geometry = false;
             c.terrain[0].original.division = 0x00FF, c.terrain[0].node.division = 0x01FF;
         },
         "ok"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a change such as 257 actors can't reach the next one.
        Campaign campaign = sample();
        c.change(campaign);
        EXPECT_EQ(text_of(campaign.validate()), c.expected) << c.what;
    }
}

TEST(CampaignDocument, LabelsAndJsonForm) {
    // The label prints the stage as "area", while the JSON below calls the same number "stage".
    EXPECT_EQ(label(sources::Morvek{3, 1}), "M1 · area 3 · layout 1");
    EXPECT_EQ(label(sources::Morvek2{4, 12, Edition::Europe}), "M2 Morvek 2 (Europe) · map 4 · sequence 12");
    EXPECT_EQ(label(sources::Morvek2{23, 299, Edition::Japan}), "M2 Morvek 2 (Japan) · map 23 · sequence 299");

    Campaign c = sample();
    // The thirteen added points are value-initialized. Twenty is well under the 1,024 that
    // validation allows, so only the reader and writer are in question here.
    c.actors[0].spawn.patrol.resize(20);  // beyond a retail layout's seven
    c.pickups[0].kind = 40;               // the campaign's check, not the reader's
    EXPECT_EQ(morvek_test::json_round_trip(c).value(), c);
    // Written from a new sample, not from the changed c. The edits below cut and replace pieces of
    // this exact text, so a change in field order or spacing breaks them too.
    const std::string text = codec::compact(codec::to_json(sample()));
    EXPECT_TRUE(text.starts_with(R"({"source":{"Morvek":{"stage":3,"layout":1}},"start":[320000,0,-320000],)"
                                 R"("facing":1024,"actors":[{"enabled":true,"story":false,"name":"Guard",)"))
        << text;
    EXPECT_NE(text.find(R"("terrain":[{"key":[3,1],"original":{"y":-100,"dy":10,"bounds":[0,0,9,9],)"),
              std::string::npos)
        << text;

    // A text that is wrongly read gives "accepted", which differs from each expected message and
    // so shows up as a plain mismatch.
    const auto refused = [](std::string_view json) {
        const auto read = codec::read_json<Campaign>(json);
        return read.ok() ? "accepted" : read.error();
    };
    std::string without = text;
    // Cuts from the pickups key up to the terrain key, the comma between them included, so the
    // rest is still well-formed JSON. A missing field is known only when the object closes, so the
    // error's column is the length of the text.
    const size_t at = without.find(R"("pickups":)");
    without.erase(at, without.find(R"("terrain")") - at);
    EXPECT_EQ(refused(without), "missing field `pickups` at line 1 column " + std::to_string(without.size()));
    std::string extra = text;
    // Goes in just after the opening brace with its own trailing comma. An unknown field, even
    // with nested values, is skipped and the campaign reads as before.
    extra.insert(1, R"("notes":{"a":[1,2]},)");
    EXPECT_EQ(codec::read_json<Campaign>(std::string_view(extra)).value(), sample());
    std::string bare = text;
    // 33 is the length of the source object being replaced. The error's column is the end of the
    // bare name: 10 characters of {"source": and 8 of "Morvek" make 18.
    bare.replace(bare.find(R"({"Morvek":{"stage":3,"layout":1}})"), 33, R"("Morvek")");
    EXPECT_EQ(refused(bare), "invalid type: unit variant, expected struct variant at line 1 column 18");
    std::string japan = text;
    // The column again marks the end of the refused value: 10 characters before the source object
    // and 50 up to the closing quote of "Korea" make 60.
    japan.replace(japan.find(R"({"Morvek":{"stage":3,"layout":1}})"), 33,
                  R"({"Morvek2":{"map":1,"sequence":2,"edition":"Korea"}})");
    EXPECT_EQ(refused(japan), "unknown variant `Korea`, expected `Europe` or `Japan` at line 1 column 60");
}

}  // namespace
}  // namespace morvek_pc::level_editor::campaign
