/*
 * Checks the search for a newer release in layers: `pick` chooses among entries against a given
 * program version, `read` turns the bytes of a listing into entries or an error text, and
 * `Updates` joins the two behind an HTTPS request made on a worker thread. The checker tests give
 * a local server a route, build an `Updates` on its address, call `start(true)` and poll
 * `status()` until it is no longer Checking. Outcomes are compared as the strings that `text`
 * makes of them. Most timing rests on the route's `head_delay`, which holds the answer back long
 * enough for the state in between to be seen.
 */
#include "pc/online/updates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/https_server.h"

namespace {

using namespace std::chrono_literals;
using morvek_pc::online::updates::Available;
using morvek_pc::online::updates::Checking;
using morvek_pc::online::updates::Failed;
using morvek_pc::online::updates::NotStarted;
using morvek_pc::online::updates::pick;
using morvek_pc::online::updates::Status;
using morvek_pc::online::updates::Updates;
using morvek_pc::online::updates::UpToDate;
using morvek_pc::online::updates::newer_release::Entry;
using morvek_test::HttpsServer;
using morvek_test::Route;

// The tag goes in unescaped, so it must hold no quote or backslash. The two flags stand in the
// opposite order to `Entry`, whose first flag is `draft`. The layout is fixed: an expected error
// column further down counts the 78 characters this gives for "v0.36.0".
std::string entry(const std::string& tag, bool prerelease = false, bool draft = false) {
    return R"({"tag_name":")" + tag + R"(","draft":)" + (draft ? "true" : "false") +
           R"(,"prerelease":)" + (prerelease ? "true" : "false") + R"(,"name":"x","assets":[]})";
}

// The comma goes before every entry but the first, so no entries give "[]".
std::string listing(const std::vector<std::string>& entries) {
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "]";
}

// The outcome of a checker, waited for.
Status outcome(const Updates& updates) {
    // At least 10 s in all (1000 polls, 10 ms apart). Running out returns Checking, so the
    // caller's comparison fails with that word instead of hanging. NotStarted is returned at once,
    // so `start(true)` has to come first.
    for (int i = 0; i < 1000; ++i) {
        Status s = updates.status();
        if (!std::holds_alternative<Checking>(s)) return s;
        std::this_thread::sleep_for(10ms);
    }
    return Checking{};
}

std::string text(const Status& s) {
    if (std::holds_alternative<NotStarted>(s)) return "NotStarted";
    if (std::holds_alternative<Checking>(s)) return "Checking";
    if (std::holds_alternative<UpToDate>(s)) return "UpToDate";
    if (const auto* a = std::get_if<Available>(&s)) return "Available " + a->release.tag;
    // Failed is the one alternative left here; another one added to Status would make `std::get`
    // throw.
    return "Failed " + std::get<Failed>(s).message;
}

TEST(UpdatePick, ChoosesTheNewestStableRelease) {
    const auto program = *morvek_pc::online::semver::parse("0.35.1");
    struct Case {
        std::string name;
        std::vector<Entry> entries;
        std::string chosen;  // empty: none
    };
    // The flags of an entry are draft, then prerelease. Semantic versioning leaves build metadata
    // out of precedence, yet the row with "+hotfix" expects it to rank above the plain 0.35.1.
    const std::vector<Case> cases = {
        {"a pre-release is passed over", {{"v0.36.0", false, true}, {"v0.35.2", false, false}}, "v0.35.2"},
        {"a pre-release version without the flag", {{"v0.36.0-rc.1", false, false}}, ""},
        {"a draft", {{"v0.36.0", true, false}}, ""},
        {"no v", {{"0.36.0", false, false}}, ""},
        {"a capital V", {{"V0.36.0", false, false}}, ""},
        {"not a full version", {{"v0.36", false, false}}, ""},
        {"an empty tag", {{"", false, false}}, ""},
        {"only the program's version", {{"v0.35.1", false, false}}, ""},
        {"older versions", {{"v0.35.0", false, false}, {"v0.1.9", false, false}}, ""},
        {"build metadata counts as newer", {{"v0.35.1+hotfix", false, false}}, "v0.35.1+hotfix"},
        {"the greatest, wherever it stands",
         {{"v0.35.2", false, false}, {"v1.0.0", false, false}, {"v0.36.0", false, false}},
         "v1.0.0"},
        {"the later of two equal versions", {{"v0.36.0", false, false}, {"v0.36.0", false, false}}, "v0.36.0"},
        {"an empty listing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = pick(c.entries, program);
        if (c.chosen.empty()) {
            // The streamed part is evaluated only when the expectation fails, which is when
            // `chosen` holds an entry, so the dereference is sound.
            EXPECT_FALSE(chosen) << chosen->tag;
            continue;
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->tag, c.chosen);
        // The tag keeps its "v" while `parse` takes the bare version, hence `substr(1)`: "v0.35.2"
        // becomes "0.35.2".
        EXPECT_EQ(chosen->version, *morvek_pc::online::semver::parse(c.chosen.substr(1)));
    }
}

TEST(ReleaseListing, ReadsTheThreeKeysAndPassesOverTheRest) {
    using morvek_pc::online::updates::newer_release::read;
    const auto bytes = [](const std::string& text) {
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    // A release object as the service sends it: the three keys among dozens.
    std::string busy = R"({"url":"https://x/1","assets":[{"name":"a.tar.zst","size":3,"uploader":{"id":1}}],)";
    // The filler values go round by i % 4: null for k0, a nested array for k1, a nested object for
    // k2, a number for k3. Passing over a key therefore means skipping a whole nested value.
    for (int i = 0; i < 40; ++i)
        busy += "\"k" + std::to_string(i) + R"(":)" + (i % 4 == 0 ? "null" : i % 4 == 1 ? "[1,[2],{}]" : i % 4 == 2 ? R"({"a":{"b":[true]}})" : "-1.5e3") + ",";
    // "Tag_Name" with a number comes last: a reader that ignored case would take it for a second
    // `tag_name` or for one of the wrong type.
    busy += R"("tag_name":"v1.0.0","body":"notes","draft":false,"prerelease":true,"Tag_Name":7})";
    const auto read_busy = read(bytes("[" + busy + "," + entry("v0.1.0") + "]"));
    ASSERT_TRUE(read_busy.ok()) << read_busy.error();
    ASSERT_EQ(read_busy->size(), 2u);
    EXPECT_EQ((*read_busy)[0].tag_name, "v1.0.0");
    EXPECT_FALSE((*read_busy)[0].draft);
    EXPECT_TRUE((*read_busy)[0].prerelease);
    EXPECT_EQ((*read_busy)[1].tag_name, "v0.1.0");
    EXPECT_TRUE(read(bytes("[]")).value().empty());

    struct Refusal {
        const char* name;
        std::string text;
        std::string message;
    };
    // The columns count characters from 1 and name the last one read. In the first row the closing
    // quote of "false" is character 37; a missing field is noticed at the closing brace, character
    // 55; a duplicate at the end of the second key, character 32. Changing a text here moves its
    // column.
    const Refusal refusals[] = {
        {"draft as a text", R"([{"tag_name":"v1.0.0","draft":"false","prerelease":false}])",
         "invalid type: string \"false\", expected a boolean at line 1 column 37"},
        {"the tag key in another case", R"([{"Tag_name":"v1.0.0","draft":false,"prerelease":false}])",
         "missing field `tag_name` at line 1 column 55"},
        {"an object, not an array", R"({"tag_name":"v1.0.0"})",
         "invalid type: map, expected a sequence at line 1 column 0"},
        {"tag_name twice", R"([{"tag_name":"v1.0.0","tag_name":"v2.0.0","draft":false,"prerelease":false}])",
         "duplicate field `tag_name` at line 1 column 32"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(read(bytes(r.text)).error(), r.message);
    }
}

TEST(UpdateCheck, OutcomesThroughTheLocalServer) {
    HttpsServer server;
    // Spaces after the array are plain JSON whitespace, so the padded body still parses. The
    // listing is 80 bytes long, which leaves 2097152 - 80 = 2097072 spaces to reach exactly 2 MiB.
    const std::string big_padding(2 * 1024 * 1024 - listing({entry("v0.36.0")}).size(), ' ');
    struct Case {
        std::string name;
        Route route;
        std::string expected;
    };
    // The first two rows hold only while the version the checker compares with is at least 0.35.1
    // and below 0.35.2. Column 121 is the closing brace of the second entry: "[", 78 characters, a
    // comma, then 41 more. A chunked body announces no length, so there the limit has to act on
    // the bytes as they arrive.
    const std::vector<Case> cases = {
        {"a newer release", {.bytes = listing({entry("v0.36.0", true), entry("v0.35.2")})}, "Available v0.35.2"},
        {"nothing newer", {.bytes = listing({entry("v0.35.1"), entry("v0.34.0")})}, "UpToDate"},
        {"an empty listing", {.bytes = "[]"}, "UpToDate"},
        {"an object", {.bytes = R"({"message":"Not Found"})"},
         "Failed invalid type: map, expected a sequence at line 1 column 0"},
        {"an entry without draft",
         {.bytes = listing({entry("v0.36.0"), R"({"tag_name":"v0.36.1","prerelease":false})"})},
         "Failed missing field `draft` at line 1 column 121"},
        {"exactly 2 MiB", {.bytes = listing({entry("v0.36.0")}) + big_padding}, "Available v0.36.0"},
        {"one byte more", {.bytes = listing({entry("v0.36.0")}) + big_padding + " "},
         "Failed Release information exceeds 2 MiB"},
        {"a 2 MiB body without a length", {.bytes = big_padding + big_padding, .chunked = true},
         "Failed Release information exceeds 2 MiB"},
        {"a status that is no success", {.status = 403, .bytes = "rate limited"},
         "Failed The requested URL returned error: 403"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // A path of its own for each case keeps the routes apart on the one server they share.
        const std::string path = "/repos/o/r/releases-" + std::to_string(i);
        server.route(path, c.route);
        Updates updates(server.url(path), server.options());
        EXPECT_EQ(text(updates.status()), "NotStarted");
        updates.start(true);
        EXPECT_EQ(text(outcome(updates)), c.expected);
    }
}

TEST(UpdateCheck, ARefusedConnectionFailsWithTheClientsText) {
    std::string url;
    morvek_pc::online::http::Options options;
    {
        HttpsServer server;  // its port is free again once it has stopped
        url = server.url("/releases");
        options = server.options();
    }
    Updates updates(url, options);
    updates.start(true);
    const Status s = outcome(updates);
    ASSERT_TRUE(std::holds_alternative<Failed>(s)) << text(s);
    // `rfind` with position 0 can match only at the start, so this tests the prefix and leaves
    // open what follows "port".
    EXPECT_EQ(std::get<Failed>(s).message.rfind("Failed to connect to 127.0.0.1 port", 0), 0u) << text(s);
}

TEST(UpdateCheck, OneRequestPerChecker) {
    HttpsServer server;
    // The delay keeps the first request unanswered while the second `start(true)` is made, so that
    // call meets a check in progress.
    server.route("/releases", Route{.bytes = listing({entry("v0.36.0")}), .head_delay = 300ms});
    Updates updates(server.url("/releases"), server.options());
    // `start(false)` leaves the checker unstarted, and a later `start(true)` still works.
    updates.start(false);
    EXPECT_EQ(text(updates.status()), "NotStarted");
    updates.start(true);
    EXPECT_EQ(text(updates.status()), "Checking");
    updates.start(true);
    EXPECT_EQ(text(outcome(updates)), "Available v0.36.0");
    updates.start(true);
    updates.start(false);
    // Time for a wrongly made second request to reach the server; without it the count below could
    // be read too early.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(text(updates.status()), "Available v0.36.0");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(UpdateCheck, StatusPolledWhileTheWorkerRuns) {
    HttpsServer server;
    // The delay gives the poller a stretch of Checking to observe; with an instant answer its
    // count could stay 0.
    server.route("/releases", Route{.bytes = listing({entry("v0.36.0")}), .head_delay = 100ms});
    auto updates = std::make_unique<Updates>(server.url("/releases"), server.options());
    std::atomic<bool> stop{false};
    std::atomic<int> checking{0};
    std::thread poller([&] {
        while (!stop) {
            if (std::holds_alternative<Checking>(updates->status())) ++checking;
        }
    });
    updates->start(true);
    // A non-fatal check on purpose of order: the thread must still be stopped and joined after a
    // mismatch, since destroying a joinable `std::thread` ends the program. `stop` is set before
    // `join`, or the poller would loop forever.
    EXPECT_EQ(text(outcome(*updates)), "Available v0.36.0");
    stop = true;
    poller.join();
    EXPECT_GT(checking.load(), 0);
}

TEST(UpdateCheck, TheWorkerOutlivesItsChecker) {
#if defined(__SANITIZE_THREAD__)
    // Nothing orders the detached worker's end before the program's exit
    // here; the check is the address sanitizer's.
    GTEST_SKIP();
#endif
    HttpsServer server;
    // The answer is held back for 200 ms, so the checker below is gone before its worker has a
    // result.
    server.route("/releases", Route{.bytes = listing({entry("v0.36.0")}), .head_delay = 200ms});
    {
        Updates updates(server.url("/releases"), server.options());
        updates.start(true);
    }
    // The worker stores its outcome into the state it shares; nothing of the
    // destroyed checker is touched (the address sanitizer would see it).
    for (int i = 0; i < 100 && server.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    // Longer than the head delay, so the worker can receive the answer and store its outcome while
    // the server still exists.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(UpdateCheck, TheBuiltInListingAddress) {
    EXPECT_EQ(morvek_pc::online::updates::listing_url().rfind("https://", 0), 0u);
    const std::string suffix = "/releases?per_page=30";
    const std::string url = morvek_pc::online::updates::listing_url();
    // The last 21 characters are compared. An address shorter than that would wrap the unsigned
    // subtraction, and `substr` would then throw.
    EXPECT_EQ(url.substr(url.size() - suffix.size()), suffix);
    EXPECT_NE(url.find("/repos/"), std::string::npos);
}

}  // namespace
