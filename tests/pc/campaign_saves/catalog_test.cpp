/*
 * Checks how campaigns are kept beside a progress file, by writing real files in temporary
 * directories and reading them back. A JSON index in the file's ".campaigns" directory holds the
 * slots, the active slot and the next id; slot 0 is the progress file itself, and another slot is
 * its id plus ".sav" in that directory. Catalog loads and changes the index, while Storage::make
 * and state_directory follow its active slot to the path in use. Those two take their base paths
 * from environment variables, so the tests set these before calling them. Summaries are made from
 * a save's bytes.
 */
#include "pc/campaign_saves/catalog.h"

#include <gtest/gtest.h>

#include "core/morvek2/progress.h"
#include "pc/campaign_saves/main_progress.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/storage/storage.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::campaign_saves {
namespace {

namespace fs = std::filesystem;
using morvek_core::progress::save::Save;
using morvek_test::write_text;

// The slots go in as raw JSON text, unchecked, so a test can write an index that breaks a rule or
// carries keys the format does not have.
std::string index_text(uint64_t active, uint64_t next, const std::string& slots, uint32_t version = 1) {
    return "{\"version\": " + std::to_string(version) + ", \"active\": " + std::to_string(active) +
           ", \"next\": " + std::to_string(next) + ", \"slots\": [" + slots + "]}";
}

TEST(CampaignCatalog, MissingIndexGivesDefault) {
    morvek_test::TempDir dir;
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    EXPECT_EQ(catalog->dir, dir / "progress.sav.campaigns");
    EXPECT_EQ(catalog->index, Index{});
    EXPECT_EQ(catalog->index.slots.at(0).name, "Campaign 1");
    EXPECT_EQ(catalog->path(0).value(), dir / "progress.sav");
    EXPECT_EQ(catalog->path(1).error(), "Campaign no longer exists");
    // Loading writes nothing: the default index lives in memory alone until store puts it on disk.
    EXPECT_FALSE(fs::exists(catalog->dir));
}

TEST(CampaignCatalog, SlotFiles) {
    morvek_test::TempDir dir;
    // The unknown key "extra" is passed over, not refused. Ids may have gaps: 1 and 2 lie below
    // "next" and name no slot here.
    write_text(dir / "progress.sav.campaigns/index.json",
               index_text(3, 4, R"({"id": 0, "name": "Campaign 1"}, {"id": 3, "name": "Speed run", "extra": true})"));
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    EXPECT_EQ(catalog->index.active, 3u);
    // The path is worked out from the id; no 3.sav exists at this point, and that is no error.
    EXPECT_EQ(catalog->path(3).value(), dir / "progress.sav.campaigns/3.sav");
    // Being below "next" does not make an id valid; it has to be in the slot list.
    EXPECT_EQ(catalog->path(2).error(), "Campaign no longer exists");
}

TEST(CampaignCatalog, Refusals) {
    const std::string zero = R"({"id": 0, "name": "Campaign 1"})";
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // after "{index path}: "
    };
    // Faults of form are found before the catalog's rules are applied: the missing key case also
    // has an empty slot list, yet reports the key. Columns count from 1. Column 40 is the closing
    // brace, where the reader knows that "next" never came; column 45 is the closing quote of the
    // second "next". Where a case breaks a rule instead, the message is the same whichever rule it
    // is, so `what` tells the cases apart when one fails.
    const std::vector<Case> cases = {
        {"no slot 0", index_text(3, 4, R"({"id": 3, "name": "A"})"), "Invalid campaign catalog"},
        {"active names no slot", index_text(2, 4, zero), "Invalid campaign catalog"},
        {"id equal to next", index_text(0, 1, zero + R"(, {"id": 1, "name": "B"})"), "Invalid campaign catalog"},
        {"version 2", index_text(0, 1, zero, 2), "Invalid campaign catalog"},
        {"no slots", index_text(0, 1, ""), "Invalid campaign catalog"},
        {"repeated id", index_text(0, 5, zero + R"(, {"id": 0, "name": "B"})"), "Invalid campaign catalog"},
        {"names equal but for case", index_text(0, 5, zero + R"(, {"id": 2, "name": "CAMPAIGN 1"})"),
         "Invalid campaign catalog"},
        {"blank name", index_text(0, 5, zero + R"(, {"id": 2, "name": "   "})"), "Invalid campaign catalog"},
        {"missing key", R"({"version": 1, "active": 0, "slots": []})", "missing field `next` at line 1 column 40"},
        {"key given twice", R"({"version": 1, "active": 0, "next": 1, "next": 2, "slots": [{"id": 0, "name": "A"}]})",
         "duplicate field `next` at line 1 column 45"},
        {"syntax", "{\"version\": 1,\n  oops}", "~ at line 2 column 3"},
    };
    // A fresh directory for each case keeps one case's index from being read by the next.
    for (const Case& c : cases) {
        morvek_test::TempDir dir;
        const fs::path index = dir / "progress.sav.campaigns/index.json";
        write_text(index, c.text);
        auto catalog = Catalog::load(dir / "progress.sav");
        ASSERT_FALSE(catalog.ok()) << c.what;
        // A leading "~" marks a case whose middle wording is left open: the path in front and the
        // position at the end are compared, nothing between them.
        if (c.error.starts_with("~")) {
            // The JSON reader's own wording, with its position.
            EXPECT_TRUE(catalog.error().starts_with(index.string() + ": ")) << catalog.error();
            EXPECT_TRUE(catalog.error().ends_with(c.error.substr(1))) << catalog.error();
        } else {
            EXPECT_EQ(catalog.error(), index.string() + ": " + c.error) << c.what;
        }
    }
}

TEST(CampaignCatalog, UnreadableIndex) {
    morvek_test::TempDir dir;
    // A directory stands where the index file belongs, so the path exists but cannot be read as a
    // file. This has to be an error: taking it for a missing index would give the default catalog
    // and hide the player's campaigns.
    fs::create_directories(dir / "progress.sav.campaigns/index.json");
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_FALSE(catalog.ok());
    EXPECT_EQ(catalog.error(), (dir / "progress.sav.campaigns/index.json").string() + ": Is a directory");
}

TEST(CampaignCatalog, NameRules) {
    // The rules are checked against a plain slot list, with no catalog or file behind it.
    const std::vector<Slot> slots = {{0, "Campaign 1"}, {2, "Ironman"}};
    const std::string bad = "Use a name of 1–64 visible characters";
    const std::string taken = "A campaign already has that name";
    // Each "é" is two bytes in UTF-8, so this is 64 characters in 128 bytes. It is accepted, and
    // one more letter is refused, which shows that the limit counts characters and not bytes.
    std::string sixty_four_wide;
    for (int i = 0; i < 64; ++i) sixty_four_wide += "é";
    struct Case {
        std::string candidate;
        // The id of the slot being renamed, whose own name does not count as taken; nullopt for a
        // new campaign.
        std::optional<uint64_t> except;
        std::string expected;  // the trimmed name, or "!" + message
    };
    // Blanks are trimmed from both ends first, the no-break space U+00A0 and the wide space U+3000
    // included, and the length is judged on what is left. Inside a name U+00A0 may stay, but
    // control characters (tab, U+0085, DEL) are refused. Names are compared without regard to
    // case, after trimming, so " ironman " meets "Ironman".
    const std::vector<Case> cases = {
        {"  Hard run \t", std::nullopt, "Hard run"},
        {"\u00a0Spaced\u3000", std::nullopt, "Spaced"},
        {"", std::nullopt, "!" + bad},
        {" \n ", std::nullopt, "!" + bad},
        {std::string(64, 'x'), std::nullopt, std::string(64, 'x')},
        {std::string(65, 'x'), std::nullopt, "!" + bad},
        {sixty_four_wide, std::nullopt, sixty_four_wide},
        {sixty_four_wide + "e", std::nullopt, "!" + bad},
        {"tab\tinside", std::nullopt, "!" + bad},
        {"c1\u0085control", std::nullopt, "!" + bad},
        {"del\x7f", std::nullopt, "!" + bad},
        {"no\u00a0break", std::nullopt, "no\u00a0break"},
        {"IRONMAN", std::nullopt, "!" + taken},
        {" ironman ", std::nullopt, "!" + taken},
        {"IRONMAN", 2, "IRONMAN"},
        {"Ironman 2", std::nullopt, "Ironman 2"},
    };
    for (const Case& c : cases) {
        auto name = Catalog::name(slots, c.candidate, c.except);
        if (c.expected.starts_with("!")) {
            // The value or the error is picked by ok(), so a case that goes the wrong way fails
            // with a readable text instead of reading a result that is not there.
            EXPECT_EQ(name.ok() ? "(ok) " + *name : name.error(), c.expected.substr(1)) << c.candidate;
        } else {
            EXPECT_EQ(name.ok() ? *name : "(error) " + name.error(), c.expected) << c.candidate;
        }
    }
}

// The stored index, read by python3's own JSON reader: keys in order, two
// blanks per level, no line feed after the closing brace.
TEST(CampaignCatalog, StoreWritesThePrettyIndex) {
    morvek_test::TempDir dir;
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    // A copy is changed and handed to store, which takes it over only on success; the catalog's
    // own index stays as it was until then.
    Index updated = catalog->index;
    updated.next = 8;
    updated.active = 7;
    updated.slots.push_back({7, "Speed \u00e9 run"});
    ASSERT_TRUE(catalog->store(updated).ok());
    EXPECT_EQ(catalog->index, updated);
    const fs::path file = dir / "progress.sav.campaigns/index.json";
    const std::string text = morvek_test::read_text(file);
    EXPECT_FALSE(text.ends_with("\n"));
    const auto checked = morvek_test::run({"python3", "-c", R"(
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
doc = json.loads(text)
assert list(doc) == ["version", "active", "next", "slots"], list(doc)
assert [list(s) for s in doc["slots"]] == [["id", "name"]] * 2
assert doc["slots"][1] == {"id": 7, "name": "Speed \u00e9 run"}, doc
assert (doc["version"], doc["active"], doc["next"]) == (1, 7, 8)
assert text == json.dumps(doc, indent=2, ensure_ascii=False), text
print("ok")
)", file.string()});
    // A failed assert ends the script before it prints, so the output is empty and the reason is
    // in err.
    EXPECT_EQ(checked.out, "ok\n") << checked.err;

    // One the loader would refuse is not written; the index stays.
    Index broken = updated;
    // Only 0 and 7 are slots, so an active id of 3 names none.
    broken.active = 3;
    EXPECT_EQ(catalog->store(broken).error(), file.string() + ": Invalid campaign catalog");
    EXPECT_EQ(catalog->index, updated);
    EXPECT_EQ(morvek_test::read_text(file), text);
    // Read from disk again, since the index in memory could be right while the file is not.
    EXPECT_EQ(Catalog::load(dir / "progress.sav")->index, updated);
}

TEST(CampaignCatalog, Create) {
    morvek_test::TempDir dir;
    // Slot 0's file holds plain text, not a real save: create copies a slot's bytes without
    // decoding them.
    write_text(dir / "progress.sav", "slot 0's progress");
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();

    auto made = catalog->create("  Hard run \u00a0", std::nullopt);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(*made, 1u);
    EXPECT_EQ(catalog->index.slots.back(), (Slot{1, "Hard run"}));
    EXPECT_EQ(catalog->index.active, 0u) << "not made active";
    EXPECT_EQ(catalog->index.next, 2u);
    EXPECT_FALSE(fs::exists(dir / "progress.sav.campaigns/1.sav")) << "a fresh campaign has no file yet";
    EXPECT_EQ(Catalog::load(dir / "progress.sav")->index, catalog->index) << "stored";

    EXPECT_EQ(catalog->create("HARD RUN", std::nullopt).error(), "A campaign already has that name");
    EXPECT_EQ(catalog->create(std::string(65, 'x'), std::nullopt).error(), "Use a name of 1–64 visible characters");
    // The second argument is the id of the slot to copy, and there is no slot 9.
    EXPECT_EQ(catalog->create("Copy", 9).error(), "Campaign no longer exists");
    EXPECT_EQ(catalog->index.next, 2u) << "nothing changed by the refusals";

    // Free ids are searched from "next" past existing slot files.
    Index ahead = catalog->index;
    ahead.next = 4;
    ASSERT_TRUE(catalog->store(ahead).ok());
    // 4.sav belongs to no slot in the index. Giving out id 4 would let the new campaign take over
    // that file, so the search goes on to 5 and "next" becomes 6.
    write_text(dir / "progress.sav.campaigns/4.sav", "left behind");
    made = catalog->create("Copy of slot 0", 0);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(*made, 5u);
    EXPECT_EQ(catalog->index.next, 6u);
    EXPECT_EQ(morvek_test::read_text(dir / "progress.sav.campaigns/5.sav"), "slot 0's progress");
    EXPECT_EQ(morvek_test::read_text(dir / "progress.sav.campaigns/4.sav"), "left behind");

    // Duplicating a slot without a file makes a slot without a file.
    made = catalog->create("Copy of a fresh one", 1);
    // Slot 1 was created above and never saved, so there are no bytes to copy; that is a success
    // and not an error.
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(*made, 6u);
    EXPECT_FALSE(fs::exists(dir / "progress.sav.campaigns/6.sav"));
    std::vector<uint64_t> ids;
    for (const Slot& slot : catalog->index.slots) ids.push_back(slot.id);
    EXPECT_EQ(ids, (std::vector<uint64_t>{0, 1, 5, 6})) << "appended in order";

    // The last id has no successor for "next".
    Index last = catalog->index;
    // Every id must stay below "next". Giving out UINT64_MAX would need a "next" one higher, which
    // wraps to 0, so create refuses.
    last.next = UINT64_MAX;
    ASSERT_TRUE(catalog->store(last).ok());
    EXPECT_EQ(catalog->create("One more", std::nullopt).error(), "Campaign ID limit reached");
    last.next = UINT64_MAX - 1;
    ASSERT_TRUE(catalog->store(last).ok());
    // The search starts one id lower, finds its file taken and steps up to UINT64_MAX, where it
    // ends in the same refusal instead of wrapping round to 0.
    write_text(dir / "progress.sav.campaigns" / (std::to_string(UINT64_MAX - 1) + ".sav"), "taken");
    EXPECT_EQ(catalog->create("One more", std::nullopt).error(), "Campaign ID limit reached");
}

TEST(CampaignCatalog, RenameAndSelect) {
    morvek_test::TempDir dir;
    write_text(dir / "progress.sav.campaigns/index.json",
               index_text(0, 3, R"({"id": 0, "name": "Campaign 1"}, {"id": 2, "name": "Ironman"})"));
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    // The slot's own id is left out of the comparison; otherwise changing only the case of a name
    // would be refused as taken.
    EXPECT_TRUE(catalog->rename(2, " IRONMAN ").ok()) << "its own name in another case";
    EXPECT_EQ(catalog->index.slots[1].name, "IRONMAN");
    EXPECT_EQ(catalog->rename(2, "campaign 1").error(), "A campaign already has that name");
    EXPECT_EQ(catalog->rename(2, "tab\tinside").error(), "Use a name of 1–64 visible characters");
    EXPECT_EQ(catalog->rename(5, "Elsewhere").error(), "Campaign no longer exists");
    EXPECT_EQ(catalog->select(5).error(), "Campaign no longer exists");
    ASSERT_TRUE(catalog->select(2).ok());
    // Loaded anew, to show that rename and select each store the index and do not just change it
    // in memory.
    const auto back = Catalog::load(dir / "progress.sav");
    EXPECT_EQ(back->index.active, 2u);
    EXPECT_EQ(back->index.slots[1].name, "IRONMAN");
    EXPECT_EQ(Catalog::active_path(dir / "progress.sav").value(), dir / "progress.sav.campaigns/2.sav");
}

TEST(CampaignCatalog, StateDirectories) {
    morvek_test::TempDir dir;
    // All three paths point into the temporary directory for the length of the test, so the
    // player's own saves are not touched.
    morvek_test::ScopedEnv env({{"MORVEK_SAVE", (dir / "progress.sav").string()},
                                {"MORVEK_M2_SAVE", (dir / "m2.json").string()},
                                {"MORVEK_STATES", (dir / "states").string()}});
    const std::string three = index_text(3, 4, R"({"id": 0, "name": "Campaign 1"}, {"id": 3, "name": "Third"})");
    // With slot 0 active the states directory is used as it stands, shared by both games; another
    // slot gets a subdirectory named after the game and the id.
    EXPECT_EQ(state_directory(Game::Main).value(), dir / "states");
    EXPECT_EQ(state_directory(Game::Second).value(), dir / "states");
    write_text(dir / "progress.sav.campaigns/index.json", three);
    EXPECT_EQ(state_directory(Game::Main).value(), dir / "states/m1-campaign-3");
    EXPECT_EQ(state_directory(Game::Second).value(), dir / "states") << "each game its own catalog";
    write_text(dir / "m2.json.campaigns/index.json", three);
    EXPECT_EQ(state_directory(Game::Second).value(), dir / "states/m2-campaign-3");
    // A broken index is reported with its path. Falling back to the shared directory would mix
    // this campaign's states with those of slot 0.
    write_text(dir / "m2.json.campaigns/index.json", "{");
    EXPECT_TRUE(state_directory(Game::Second).error().starts_with((dir / "m2.json.campaigns/index.json").string()));
    // path() gives the base file whatever the index says: campaign 3 is active for the main game
    // here, and the second game's index cannot even be read.
    EXPECT_EQ(Game(Game::Main).path().value(), dir / "progress.sav");
    EXPECT_EQ(Game(Game::Second).path().value(), dir / "m2.json");
}

TEST(CampaignSummary, MainGame) {
    Save save;
    save.character = 1;
    // One entry for each character, in the order of the lines below: 10 for Vendaryo, 3 for Quira.
    // `character` picks only the name in the first line.
    save.progress.mission_progress = {10, 3};
    const auto lines = Game(Game::Main).summary(save.encode());
    ASSERT_TRUE(lines.ok()) << lines.error();
    EXPECT_EQ(*lines, (std::vector<std::string>{"Continue as Quira", "Vendaryo: furthest mission cleared 10 / 10",
                                                "Quira: furthest mission cleared 3 / 10"}));
    save.character = 0;
    EXPECT_EQ(Game(Game::Main).summary(save.encode())->at(0), "Continue as Vendaryo");
    EXPECT_EQ(Game(Game::Main).summary(morvek_assets::Bytes(5)).error(), "Truncated save");
}

TEST(CampaignSummary, SecondGame) {
    namespace m2 = morvek_core::morvek2::progress;
    m2::Progress progress;  // every first mission open (time 59999), nothing else
    // The summary takes a file's bytes, so the progress goes through the real writer and is read
    // back.
    const auto summary = [](const m2::Progress& p) {
        morvek_test::TempDir dir;
        const morvek2::native::save::SaveFile file{dir / "m2.json"};
        EXPECT_TRUE(file.write(p).ok());
        return Game(Game::Second).summary(morvek_test::read_bytes(dir / "m2.json"));
    };
    auto lines = summary(progress);
    ASSERT_TRUE(lines.ok()) << lines.error();
    EXPECT_EQ(*lines, (std::vector<std::string>{"Vendaryo: 0 recorded results \u00b7 0 Grand Master",
                                                "Quira: 0 recorded results \u00b7 0 Grand Master",
                                                "Brennomar: 0 recorded results \u00b7 0 Grand Master"}));
    // A record counts when its rank, stealth kills or score is not zero, or when it holds a real
    // time. Vendaryo's five records each count, the negative score too, and the two of rank 6 are
    // the Grand Masters. Brennomar's rank 5 is a result but no Grand Master.
    progress.records[0][0] = {6, 0, 0, m2::kOpen};  // rank alone
    progress.records[0][1] = {0, 2, 0, m2::kClosed};  // stealth kills alone
    progress.records[0][2] = {0, 0, -5, m2::kOpen};  // score alone
    progress.records[0][3] = {0, 0, 0, 1};  // a time alone
    progress.records[0][4] = {6, 1, 300, 812};
    progress.records[2][10] = {5, 0, 10, 100};
    // kOpen in the time field marks a mission that may be played, not a time, so Quira stays at 0.
    progress.records[1][5] = {0, 0, 0, m2::kOpen};  // empty
    progress.brennomar_unlocked = true;
    lines = summary(progress);
    ASSERT_TRUE(lines.ok()) << lines.error();
    EXPECT_EQ(*lines, (std::vector<std::string>{"Vendaryo: 5 recorded results \u00b7 2 Grand Master",
                                                "Quira: 0 recorded results \u00b7 0 Grand Master",
                                                "Brennomar: 1 recorded results \u00b7 0 Grand Master",
                                                "Brennomar unlocked in this campaign"}));
    // A named string, because the span below only points at its bytes and does not own them.
    const std::string junk = "{\"version\": 9}";
    EXPECT_FALSE(Game(Game::Second).summary(morvek_assets::ByteSpan(
                     reinterpret_cast<const uint8_t*>(junk.data()), junk.size())).ok());
}

TEST(ProgressStorage, ActiveCampaignFile) {
    morvek_test::TempDir dir;
    const fs::path progress = dir / "saves/progress.sav";
    morvek_test::ScopedEnv env({{"MORVEK_SAVE", progress.string()}});
    auto store = storage::Storage::make();
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(store->path, progress);

    write_text(dir / "saves/progress.sav.campaigns/index.json",
               index_text(5, 6, R"({"id": 0, "name": "Campaign 1"}, {"id": 5, "name": "Second"})"));
    store = storage::Storage::make();
    ASSERT_TRUE(store.ok()) << store.error();
    // make() gives the active slot's path though 5.sav has not been written yet.
    EXPECT_EQ(store->path, dir / "saves/progress.sav.campaigns/5.sav");

    // Valid JSON, but a list where an object is needed. make() fails instead of falling back to
    // progress.sav, which would save the active campaign's progress over slot 0.
    write_text(dir / "saves/progress.sav.campaigns/index.json", "[]");
    store = storage::Storage::make();
    ASSERT_FALSE(store.ok());
    EXPECT_TRUE(store.error().starts_with((dir / "saves/progress.sav.campaigns/index.json").string() + ": "));
}

TEST(ProgressStorage, LoadAndWrite) {
    morvek_test::TempDir dir;
    // Built straight from a path, so no index or environment variable plays a part. The "deep"
    // directory does not exist yet; load reports no save rather than an error, and write succeeds
    // all the same.
    const storage::Storage store{dir / "deep/progress.sav"};
    auto nothing = store.load();
    ASSERT_TRUE(nothing.ok()) << nothing.error();
    EXPECT_FALSE(nothing->has_value());

    Save save;
    save.rng = 42;
    save.progress.mission_progress = {3, 0};
    save.progress.completed = 7;
    // The capture ends before the first assert, as an assert that fails leaves the test at once
    // and stdout would stay captured.
    testing::internal::CaptureStdout();
    const auto written = store.write(save);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(printed, "Saved " + store.path.string() + "\n");
    auto back = store.load();
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_TRUE(back->has_value());
    EXPECT_EQ(**back, save);

    // An empty file is not the same as a missing one: it is an error, so a damaged save is not
    // taken for a fresh campaign.
    write_text(store.path, "");
    EXPECT_EQ(store.load().error(), store.path.string() + ": Truncated save");
    // This one is long enough to pass the length check, so it is the checksum that refuses it.
    write_text(store.path, std::string(791, 'x'));
    EXPECT_EQ(store.load().error(), store.path.string() + ": Save checksum mismatch");
}

}  // namespace
}  // namespace morvek_pc::campaign_saves
