/*
 * Checks how a campaign catalog is read from the index beside a base save, which names it accepts,
 * and how the progress storage picks and uses the active slot's file. Slot 0 lives in the base
 * file itself and other slots in numbered files in the folder of the index. A missing index or
 * save is a normal start, while one that exists but cannot be read or breaks a rule is an error
 * that begins with its path. Each test works in its own temporary folder.
 */
#include "pc/campaign_saves.h"

#include <gtest/gtest.h>

#include "pc/storage.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::campaign_saves {
namespace {

namespace fs = std::filesystem;
using morvek_core::progress::save::Save;
using morvek_test::write_text;

// The slots are pasted in as raw JSON, so a case can pass fields or values that a real catalog
// would never write. The version comes last with a default, as only one case changes it.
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
    // Loading gives the default catalog in memory only; neither the folder nor an index is
    // created.
    EXPECT_FALSE(fs::exists(catalog->dir));
}

TEST(CampaignCatalog, SlotFiles) {
    morvek_test::TempDir dir;
    // The unknown key "extra" is ignored. Id 3 is valid because it lies below next, and the gap
    // after id 0 is allowed.
    write_text(dir / "progress.sav.campaigns/index.json",
               index_text(3, 4, R"({"id": 0, "name": "Campaign 1"}, {"id": 3, "name": "Speed run", "extra": true})"));
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_TRUE(catalog.ok()) << catalog.error();
    EXPECT_EQ(catalog->index.active, 3u);
    EXPECT_EQ(catalog->path(3).value(), dir / "progress.sav.campaigns/3.sav");
    EXPECT_EQ(catalog->path(2).error(), "Campaign no longer exists");
}

TEST(CampaignCatalog, Refusals) {
    const std::string zero = R"({"id": 0, "name": "Campaign 1"})";
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // after "{index path}: "
    };
    // The rule cases share one message, so each is built to break a single rule: "no slot 0", for
    // example, has a valid active 3 below next 4. The columns follow from the texts: the missing
    // field is noticed at the closing brace, character 40, and the duplicate at the end of the
    // second "next", character 45.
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
    for (const Case& c : cases) {
        morvek_test::TempDir dir;
        const fs::path index = dir / "progress.sav.campaigns/index.json";
        write_text(index, c.text);
        auto catalog = Catalog::load(dir / "progress.sav");
        ASSERT_FALSE(catalog.ok()) << c.what;
        // A leading "~" means that only the path in front and the position at the end are
        // compared.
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
    // A folder in the place of the index: it exists, so it must not be taken for a missing index
    // and replaced by the default catalog.
    fs::create_directories(dir / "progress.sav.campaigns/index.json");
    auto catalog = Catalog::load(dir / "progress.sav");
    ASSERT_FALSE(catalog.ok());
    EXPECT_EQ(catalog.error(), (dir / "progress.sav.campaigns/index.json").string() + ": Is a directory");
}

TEST(CampaignCatalog, NameRules) {
    const std::vector<Slot> slots = {{0, "Campaign 1"}, {2, "Ironman"}};
    const std::string bad = "Use a name of 1–64 visible characters";
    const std::string taken = "A campaign already has that name";
    // Each of these letters takes two bytes in UTF-8, so the name has 64 characters in 128 bytes.
    // Its acceptance shows that the limit counts characters, not bytes.
    std::string sixty_four_wide;
    for (int i = 0; i < 64; ++i) sixty_four_wide += "é";
    struct Case {
        std::string candidate;
        // The id of the slot being renamed, which is left out of the search for equal names; empty
        // for a new campaign.
        std::optional<uint64_t> except;
        std::string expected;  // the trimmed name, or "!" + message
    };
    // Blanks are trimmed at both ends, the no-break and ideographic spaces included, while a
    // no-break space inside a name is kept. Control characters inside are refused, among them
    // U+0085 and DEL. "IRONMAN" clashes with slot 2 unless 2 is the exception.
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
            // The prefix makes a wrong outcome visible in the comparison itself: a name accepted
            // by mistake prints as "(ok) ..." against the expected message.
            EXPECT_EQ(name.ok() ? "(ok) " + *name : name.error(), c.expected.substr(1)) << c.candidate;
        } else {
            EXPECT_EQ(name.ok() ? *name : "(error) " + name.error(), c.expected) << c.candidate;
        }
    }
}

TEST(ProgressStorage, ActiveCampaignFile) {
    morvek_test::TempDir dir;
    const fs::path progress = dir / "saves/progress.sav";
    morvek_test::ScopedEnv env({{"MORVEK_SAVE", progress.string()}});
    auto store = storage::Storage::make();
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(store->path, progress);

    // The same variable now leads to another file: the index beside the base save names slot 5 as
    // active, so the path becomes 5.sav.
    write_text(dir / "saves/progress.sav.campaigns/index.json",
               index_text(5, 6, R"({"id": 0, "name": "Campaign 1"}, {"id": 5, "name": "Second"})"));
    store = storage::Storage::make();
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(store->path, dir / "saves/progress.sav.campaigns/5.sav");

    // Valid JSON, but an array and no catalog. The storage fails here and does not fall back to
    // slot 0, which would put progress into the wrong campaign.
    write_text(dir / "saves/progress.sav.campaigns/index.json", "[]");
    store = storage::Storage::make();
    ASSERT_FALSE(store.ok());
    EXPECT_TRUE(store.error().starts_with((dir / "saves/progress.sav.campaigns/index.json").string() + ": "));
}

TEST(ProgressStorage, LoadAndWrite) {
    morvek_test::TempDir dir;
    // The folder "deep" does not exist yet, so the write below has to create it.
    const storage::Storage store{dir / "deep/progress.sav"};
    auto nothing = store.load();
    ASSERT_TRUE(nothing.ok()) << nothing.error();
    // No file is a success with an empty optional, which callers must tell apart from an error.
    EXPECT_FALSE(nothing->has_value());

    Save save;
    save.rng = 42;
    save.progress.mission_progress = {3, 0};
    save.progress.completed = 7;
    testing::internal::CaptureStdout();
    const auto written = store.write(save);
    // Ends the capture before the assertion, which would otherwise leave the test with stdout
    // still redirected.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(printed, "Saved " + store.path.string() + "\n");
    auto back = store.load();
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_TRUE(back->has_value());
    // The first star opens the result and the second the optional inside it.
    EXPECT_EQ(**back, save);

    // An empty file is not the same as no file: it is reported as truncated and not as a missing
    // save.
    write_text(store.path, "");
    EXPECT_EQ(store.load().error(), store.path.string() + ": Truncated save");
    // 791 bytes are enough to pass the check for length, so the checksum is what refuses them.
    write_text(store.path, std::string(791, 'x'));
    EXPECT_EQ(store.load().error(), store.path.string() + ": Save checksum mismatch");
}

}  // namespace
}  // namespace morvek_pc::campaign_saves
