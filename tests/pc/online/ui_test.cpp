// The online notices: their models as tables, then the ImGui drawing run
// headless (tests/support/gui_harness) against checkers and download slots
// over the local HTTPS server.
#include "pc/online/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <thread>

#include "assets/format.h"
#include "assets/sha256.h"
#include "pc/cli.h"
#include "tests/support/archive_builder.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/https_server.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::online::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using artwork::Artwork;
using artwork::Release;
using download::Downloads;
using morvek_test::GuiHarness;
using morvek_test::HttpsServer;
using morvek_test::Route;
using morvek_test::ScopedEnv;
using morvek_test::TempDir;

// The links opened, in place of a browser.
std::vector<std::string> opened;
// Has the signature that open_url expects. The text is copied into `opened`, so the pointer need
// not outlive the call.
int record_url(const char* url) {
    opened.emplace_back(url);
    return 0;
}

// Redirects open_url for the length of one test. `opened` is a global that outlives each test, so
// it is emptied on entry; otherwise links from an earlier test would show up in the comparisons.
// Declare the guard before the first click.
class SeamGuard {
public:
    SeamGuard() {
        opened.clear();
        open_url = &record_url;
    }
    ~SeamGuard() { open_url = saved_; }

private:
    // This initialiser runs before the constructor's body, so it reads open_url before record_url
    // replaces it. Saved any later, the destructor would put the recorder back instead of the
    // former function.
    OpenUrl saved_ = open_url;
};

// Draws `body` into a window at the top left that fits its contents.
GuiHarness::Body in_window(std::function<void()> body) {
    // The lambda keeps its own copy of `body`, because the harness calls it frame after frame once
    // in_window has returned. Whatever `body` captures by reference must still outlive those
    // frames.
    return [body] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("Online", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
        body();
        ImGui::End();
    };
}

// A widget's id inside a game's row (the row pushes the game's number).
ImGuiID row_id(const ImGuiWindow* window, Artwork game, const char* label) {
    const int n = int(game);
    // Repeats ImGui's id chain: the window's id seeds the hash of the pushed int's bytes, and that
    // result seeds the hash of the label. The same label in two rows thus has two ids. A change to
    // what the row pushes must be made here too, or the lookups find nothing.
    return ImHashStr(label, 0, ImHashData(&n, sizeof(n), window->ID));
}

// Where a widget on the line through `y` reacts to the mouse: a sweep of
// one line, quick enough to find a button while a download is paused.
std::optional<GuiHarness::Item> on_line(GuiHarness& gui, const GuiHarness::Body& body, float y, ImGuiID id) {
    // Each step draws a whole frame with the mouse 8 pixels further right, so a display 900 pixels
    // wide costs at most 113 frames. A widget narrower than 8 pixels could fall between two steps.
    for (float x = 1; x < gui.io().DisplaySize.x; x += 8) {
        gui.frame(body, ImVec2(x, y));
        // ImGui sets HoveredId for a disabled widget as well and marks it in HoveredIdDisabled. A
        // greyed button is therefore returned with enabled false, while nullopt means that the
        // line has no such widget.
        if (gui.context()->HoveredId == id) return GuiHarness::Item{ImVec2(x, y), !gui.context()->HoveredIdDisabled};
    }
    return std::nullopt;
}

// Joins the three fields so that one comparison covers them all. Empty fields keep their
// separators: a line with neither hover text nor repaint ends in "||".
std::string text_of(const updates::Status& s) {
    const StatusLine l = status_line(s);
    return l.text + "|" + l.hover + "|" + (l.repaint ? "repaint" : "");
}

TEST(OnlineStatusLine, OneLinePerState) {
    const std::string version = program_version();
    struct Case {
        updates::Status status;
        std::string expected;
    };
    // For an available release the line stays blank and gives just "||"; that state is announced
    // by update_notice instead.
    const Case cases[] = {
        {updates::NotStarted{}, "Update checks are off.||"},
        {updates::Checking{}, "Checking for a newer stable release\u2026||repaint"},
        {updates::UpToDate{}, "No newer stable release found (installed " + version + ").||"},
        {updates::Available{{"v9.0.0", {9, 0, 0, {}, {}}}}, "||"},
        {updates::Failed{"Timeout was reached"}, "Could not check for updates. Will try next launch.|Timeout was reached|"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.status), c.expected);
    // The expected text above is built from program_version() and would follow any value, so the
    // value itself is pinned here.
    EXPECT_EQ(version, "0.35.1");
}

// A checker whose listing answers after a while, so `Checking` lasts.
struct SlowListing {
    // Declared before the checker so that it is built first and destroyed last: the checker takes
    // its address and options from the server, and its request may still be running when the
    // struct goes away.
    HttpsServer server;
    std::unique_ptr<updates::Updates> updates;
    SlowListing() {
        // The route is in place before the checker exists, so no request can miss it. The empty
        // list offers no release, and the check therefore ends as UpToDate once the 600 ms have
        // passed.
        server.route("/releases", Route{.bytes = "[]", .head_delay = 600ms});
        updates = std::make_unique<updates::Updates>(server.url("/releases"), server.options());
    }
};

TEST(OnlineUpdateOption, TickingStartsTheCheckAndUntickingKeepsIt) {
    SlowListing listing;
    GuiHarness gui(640, 240);
    bool setting = false;
    std::optional<settings::edit::Preference> edit;
    Repaint repaint;
    const auto body = in_window([&] {
        // Cleared on each frame, so that repaint.within holds what the latest frame asked for and
        // not a leftover from an earlier one.
        repaint = {};
        // Only a frame that returns an edit overwrites `edit`, so the edit made by a click is not
        // lost when later frames return none.
        if (auto e = update_option(setting, repaint, *listing.updates)) edit = e;
    });
    EXPECT_EQ(gui.text(body), "[ ] Check for game updates at startup\nUpdate checks are off.\n");
    EXPECT_FALSE(repaint.within);
    const auto items = gui.sweep("Online", body);
    const ImGuiID box = GuiHarness::id(gui.window("Online"), "Check for game updates at startup");
    ASSERT_TRUE(items.count(box));
    gui.click(items.at(box).at, body);
    ASSERT_TRUE(edit);
    EXPECT_EQ(*edit, settings::edit::Preference{settings::edit::Preference::CheckForUpdates{true}});
    // update_option reports the wish as an edit and leaves the setting to its caller. The test
    // applies it by hand; `body` captures `setting` by reference, so the next frame draws the box
    // ticked.
    setting = true;
    EXPECT_EQ(gui.text(body), "[x] Check for game updates at startup\nChecking for a newer stable release\u2026\n");
    EXPECT_EQ(repaint.within, 250ms);
    // Unticking gives the edit; the running check goes on.
    edit.reset();
    gui.click(items.at(box).at, body);
    ASSERT_TRUE(edit);
    EXPECT_EQ(*edit, settings::edit::Preference{settings::edit::Preference::CheckForUpdates{false}});
    EXPECT_TRUE(std::holds_alternative<updates::Checking>(listing.updates->status()));
    // Waits at most 300 times 10 ms, or 3 s, against the 600 ms that the route holds its answer
    // back.
    for (int i = 0; i < 300 && std::holds_alternative<updates::Checking>(listing.updates->status()); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(std::holds_alternative<updates::UpToDate>(listing.updates->status()));
    // One request in all: neither the frames drawn with the box ticked nor the unticking asked the
    // server again.
    EXPECT_EQ(listing.server.requests().size(), 1u);
}

TEST(OnlineUpdateOption, AFailureShowsItsMessageOnlyOnHover) {
    HttpsServer server;
    server.route("/releases", Route{.status = 500});
    updates::Updates checker(server.url("/releases"), server.options());
    checker.start(true);
    for (int i = 0; i < 300 && std::holds_alternative<updates::Checking>(checker.status()); ++i)
        std::this_thread::sleep_for(10ms);
    const updates::Status status = checker.status();
    ASSERT_TRUE(std::holds_alternative<updates::Failed>(status));
    GuiHarness gui(640, 240);
    Repaint repaint;
    const auto body = in_window([&] { update_option(true, repaint, checker); });
    const std::string shown = gui.text(body);
    EXPECT_EQ(shown, "[x] Check for game updates at startup\nCould not check for updates. Will try next launch.\n");
    EXPECT_FALSE(repaint.within);
    // Hovering the line (below the check box) opens a tooltip.
    const auto tooltip = [&](ImVec2 at) {
        // Draws one frame with the mouse at `at`, then looks for the window by the name ImGui
        // gives its first tooltip. ImGui keeps a window in its list after it was last drawn, so
        // finding it is not enough; Active tells whether this frame drew it.
        gui.frame(body, at);
        const ImGuiWindow* tip = gui.window("##Tooltip_00");
        return tip && tip->Active;
    };
    const ImGuiWindow* w = gui.window("Online");
    // The lower edge of the check box: window top, plus padding, plus the height of one framed
    // widget. The search starts 2 pixels below it, so a tooltip of the box itself could not be
    // taken for that of the failure line.
    const float box_bottom = w->Pos.y + w->WindowPadding.y + ImGui::GetFrameHeight();
    bool seen = false;
    for (float y = box_bottom + 2; y < w->Pos.y + w->Size.y && !seen; y += 2) seen = tooltip(ImVec2(w->Pos.x + 40, y));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(tooltip(GuiHarness::kNoMouse));
}

// In the refused cases the version beside the tag is a valid 1.0.0, so the tag's text alone
// decides. "0.35.2" lacks the v, "V1.0.0" has it in the wrong case, and "v1.0/../../x" would climb
// out of the releases path if it were pasted into the address.
TEST(OnlineNotice, OnlyForAnAvailableReleaseWithACheckedTag) {
    const auto n = notice(updates::Available{{"v0.35.2", {0, 35, 2, {}, {}}}}, "https://code.example.org/o/r");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->label, "Update available: v0.35.2");
    EXPECT_EQ(n->url, "https://code.example.org/o/r/releases/tag/v0.35.2");
    for (const updates::Status& s : std::vector<updates::Status>{
             updates::NotStarted{}, updates::Checking{}, updates::UpToDate{}, updates::Failed{"x"}})
        EXPECT_FALSE(notice(s));
    // A tag the check would never pass cannot shape the address.
    for (const char* tag : {"0.35.2", "v", "v1.0/../../x", "v1 --flag", "v1?x=1", "V1.0.0"})
        EXPECT_FALSE(notice(updates::Available{{tag, {1, 0, 0, {}, {}}}})) << tag;
}

TEST(OnlineNotice, TheLinkOpensTheReleasePageOnce) {
    SeamGuard seam;
    GuiHarness gui(640, 240);
    const updates::Status status = updates::Available{{"v0.35.2", {0, 35, 2, {}, {}}}};
    const auto body = in_window([&] { update_notice(status); });
    EXPECT_EQ(gui.text(body), "Update available: v0.35.2 Release notes / download\n");
    const auto items = gui.sweep("Online", body);
    const ImGuiID link = GuiHarness::id(gui.window("Online"), "Release notes / download");
    ASSERT_TRUE(items.count(link));
    // The sweep that found the link must not have followed it; only the click below may.
    EXPECT_TRUE(opened.empty());
    gui.click(items.at(link).at, body);
    EXPECT_EQ(opened, std::vector<std::string>{std::string(publication::project_page()) + "/releases/tag/v0.35.2"});
    EXPECT_EQ(gui.text(in_window([&] { update_notice(updates::UpToDate{}); })), "");
}

// Writes a row as one line, such as "Download and install off, bar 0.50, cancel". Parts that are
// not shown are left out altogether, so a missing ", local" means that the button is not drawn,
// whereas ", local off" means that it is drawn but disabled.
std::string shown(const Row& r) {
    // Indexed by the number of Row::Shown, so the order must follow that enum's declaration. A
    // value added there needs its word at the same place here, or the lookup names the wrong state
    // or runs past the end.
    static const char* const kinds[] = {"-", "connecting", "bar", "checking", "ready", "cancelled", "failed"};
    std::string out = r.button + (r.button_enabled ? " on" : " off");
    if (r.local_shown) out += r.local_enabled ? ", local on" : ", local off";
    out += std::string(", ") + kinds[int(r.shown)];
    if (r.shown == Row::Shown::Progress) out += morvek_assets::format(" {:.2}", double(r.fraction));
    if (!r.text.empty()) out += " '" + r.text + "'";
    if (!r.hover.empty()) out += " hover " + r.hover;
    if (r.cancel) out += ", cancel";
    return out;
}

TEST(OnlineDownloadRow, ShowsWhatTheStateSays) {
    using D = Downloads::Snapshot;
    const auto m1 = [](download::Status s) { return std::optional<D>(D{Artwork::Dravel, std::move(s)}); };
    const auto m2 = [](download::Status s) { return std::optional<D>(D{Artwork::Morvek2, std::move(s)}); };
    struct Case {
        Artwork game;
        RowInputs in;
        std::string expected;
    };
    // The three flags are busy, current and installed, in that order, followed by the slot's
    // snapshot. Busy belongs to the one slot both games share, so it disables the start button of
    // the idle row as well.
    const Case cases[] = {
        {Artwork::Dravel, {false, false, false, {}}, "Download and install on, -"},
        // The main game downloading: its bar and Cancel; the other row idle.
        {Artwork::Dravel, {true, false, false, m1(download::Downloading{500})},
         "Download and install off, bar 0.50, cancel"},
        {Artwork::Morvek2, {true, false, true, m1(download::Downloading{500})},
         "Download and install off, local off, -"},
        {Artwork::Dravel, {true, false, false, m1(download::Downloading{0})}, "Download and install off, bar 0.00, cancel"},
        {Artwork::Dravel, {true, false, false, m1(download::Downloading{5000})},
         "Download and install off, bar 1.00, cancel"},
        {Artwork::Dravel, {true, false, false, m1(download::Connecting{})},
         "Download and install off, connecting 'Connecting\u2026', cancel"},
        {Artwork::Dravel, {true, true, true, m1(download::Checking{})},
         "Installed off, local off, checking 'Checking and unpacking\u2026', cancel"},
        // The current release installed; an older one installed.
        {Artwork::Dravel, {false, true, true, {}}, "Installed off, local on, -"},
        {Artwork::Morvek2, {false, false, true, {}}, "Download and install on, local on, -"},
        {Artwork::Dravel, {false, true, true, m1(download::Ready{"/a/b.tar.zst"})},
         "Installed off, local on, ready 'Ready' hover /a/b.tar.zst"},
        {Artwork::Dravel, {false, false, true, m1(download::Cancelled{})},
         "Download and install on, local on, cancelled 'Cancelled; previous pack kept.'"},
        {Artwork::Morvek2, {false, false, false, m2(download::Failed{"Artwork archive digest mismatch"})},
         "Download and install on, failed 'Artwork archive digest mismatch'"},
        // Another game's final state is not shown here.
        {Artwork::Dravel, {false, false, false, m2(download::Failed{"x"})}, "Download and install on, -"},
    };
    // The last argument is the archive's size, here 1000 bytes: 500 received give 0.50, and 5000,
    // more than the whole, are held at 1.00 so that the bar cannot overrun.
    for (const auto& c : cases) EXPECT_EQ(shown(row(c.game, c.in, 1000)), c.expected);
}

TEST(OnlineArtworkSection, Headings) {
    EXPECT_EQ(heading(Artwork::Dravel, artwork::release(Artwork::Dravel)),
              "Morvek 1 HD artwork \u00b7 artwork-v4 \u00b7 202.8 MiB");
    EXPECT_EQ(heading(Artwork::Morvek2, artwork::release(Artwork::Morvek2)),
              "Morvek 2 HD artwork \u00b7 morvek2-artwork-v3 \u00b7 312.5 MiB");
    // One byte short of a MiB is 0.999999 MiB, which is rounded to 1.0 and not cut to 0.9.
    EXPECT_EQ(heading(Artwork::Dravel, Release{"t", "a", "", 1048575}), "Morvek 1 HD artwork \u00b7 t \u00b7 1.0 MiB");
}

// A small pack archive published on the local server for both games.
class OnlineSlot : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path tar = work / "pack.tar";
        archive = work / "pack.tar.zst";
        morvek_test::write_tar(tar, {morvek_test::file("pack.json", R"({"version": 1})")});
        morvek_test::compress(tar, archive, {"zstd", "-c", "--check"});
        // Digest and size are taken from the compressed file, since those are the bytes that
        // travel and are checked, not the tar inside.
        const std::string bytes = morvek_test::read_text(archive);
        release = Release{"artwork-test", "test-hd.tar.zst", morvek_assets::sha256::hex_digest(bytes),
                          uint64_t(bytes.size())};
        // Both games get the same release, so the single route set by serve() answers for either
        // of them. The slot is made last, when the archive that its release describes exists.
        slot = std::make_unique<Downloads>(release, release, server.url("/p"), server.options());
    }
    // The caller's route carries only timing; the file is filled in here. The path is the slot's
    // base "/p", then releases/download, the release's tag and its asset name, and must change
    // along with the release made in SetUp. Call it before slot->start().
    void serve(Route route = {}) {
        route.file = archive;
        server.route("/p/releases/download/artwork-test/test-hd.tar.zst", route);
    }
    // The download runs in the background, so this polls until the slot has no snapshot or an
    // inactive one. It gives up after 2000 times 10 ms, or 20 s, without failing the test; callers
    // therefore check the final status themselves.
    void settle() {
        for (int i = 0; i < 2000; ++i) {
            const auto s = slot->snapshot();
            if (!s || !download::active(s->status)) return;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The order of the fields matters. `env` reads the paths of the folders above it, and `slot`
    // comes last so that it is destroyed first, while the server, the folders and the variables it
    // works with are still there.
    HttpsServer server;
    TempDir work;
    TempDir downloads;
    TempDir cache;
    ScopedEnv env{{{"MORVEK_ARTWORK_DOWNLOADS", downloads.path().string()},
                   {"MORVEK_ASSET_CACHE", cache.path().string()},
                   {"MORVEK_ASSET_PACK", std::nullopt},
                   {"MORVEK2_ASSET_PACK", std::nullopt}}};
    fs::path archive;
    Release release;
    std::unique_ptr<Downloads> slot;
};

TEST_F(OnlineSlot, TheSectionsInputs) {
    // The game passed in comes first, so here blocks[0] is Morvek2. The later calls pass Dravel,
    // and the indices swap.
    Section s = section(Artwork::Morvek2, *slot);
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[0].game, Artwork::Morvek2);
    EXPECT_EQ(s.blocks[1].game, Artwork::Dravel);
    EXPECT_EQ(s.blocks[1].heading, heading(Artwork::Dravel, release));
    EXPECT_FALSE(s.repaint);
    for (const Block& b : s.blocks) {
        EXPECT_FALSE(b.row.installed || b.row.current || b.row.busy || b.row.snapshot);
        EXPECT_EQ(b.variable_line, "");
    }
    // The variable's line with no pack installed.
    {
        // The braces end the override before the next case, so each variable is tested with the
        // other one back in its former state.
        ScopedEnv set{{{"MORVEK_ASSET_PACK", "/somewhere"}}};
        s = section(Artwork::Dravel, *slot);
        EXPECT_EQ(s.blocks[0].variable_line, "MORVEK_ASSET_PACK is set and takes priority over downloaded packs.");
        EXPECT_EQ(s.blocks[1].variable_line, "");
    }
    {
        ScopedEnv set{{{"MORVEK2_ASSET_PACK", ""}}};
        EXPECT_EQ(section(Artwork::Dravel, *slot).blocks[1].variable_line,
                  "MORVEK2_ASSET_PACK is set and takes priority over downloaded packs.");
    }
    // An older archive installed, then the current one.
    const fs::path folder = downloads.path() / "morvek";
    fs::create_directories(folder);
    morvek_test::write_text(folder / "old.tar.zst", "x");
    // The record is a JSON string, hence the inner quotes, and names an archive in its own folder.
    // Any recorded archive counts as installed; only the current release's archive would also set
    // `current`, and old.tar.zst is not that.
    morvek_test::write_text(folder / "current.json", "\"old.tar.zst\"");
    s = section(Artwork::Dravel, *slot);
    EXPECT_TRUE(s.blocks[0].row.installed);
    EXPECT_FALSE(s.blocks[0].row.current);
    EXPECT_FALSE(s.blocks[1].row.installed);
    serve();
    slot->start(Artwork::Dravel);
    settle();
    s = section(Artwork::Dravel, *slot);
    // The finished download has replaced the old record with one for the current release, so
    // `current` is now true without any further call.
    EXPECT_TRUE(s.blocks[0].row.installed && s.blocks[0].row.current);
    ASSERT_TRUE(s.blocks[0].row.snapshot);
    EXPECT_TRUE(std::holds_alternative<download::Ready>(s.blocks[0].row.snapshot->status));
}

TEST_F(OnlineSlot, ButtonsActThroughTheSlot) {
    SeamGuard seam;
    // The server stops after 10 bytes for 2 s. The busy rows have to be examined and Cancel
    // clicked within that time, which is why on_line is used below and not another full sweep.
    serve(Route{.pause_at = 10, .pause = 2000ms});
    GuiHarness gui(900, 300);
    Repaint repaint;
    const auto body = in_window([&] {
        repaint = {};
        artwork_section(Artwork::Dravel, repaint, *slot);
    });
    auto items = gui.sweep("Online", body);
    const ImGuiWindow* w = gui.window("Online");
    // These ids and positions are gathered while the slot is idle. They stay usable during the
    // download because a busy row keeps its label and its line; only the enabled state changes.
    const ImGuiID start1 = row_id(w, Artwork::Dravel, "Download and install");
    const ImGuiID start2 = row_id(w, Artwork::Morvek2, "Download and install");
    ASSERT_TRUE(items.count(start1) && items.count(start2));
    EXPECT_TRUE(items.at(start1).enabled && items.at(start2).enabled);
    EXPECT_FALSE(items.count(row_id(w, Artwork::Dravel, "Use local pack")));
    EXPECT_FALSE(repaint.within);
    // The installation link.
    const ImGuiID guide = GuiHarness::id(w, "Installation / manual import");
    ASSERT_TRUE(items.count(guide));
    gui.click(items.at(guide).at, body);
    EXPECT_EQ(opened, std::vector<std::string>{std::string(publication::project_page()) +
                                               "/blob/master/docs/install.md#add-hd-artwork"});

    gui.click(items.at(start1).at, body);
    ASSERT_TRUE(slot->snapshot());
    EXPECT_EQ(slot->snapshot()->game, Artwork::Dravel);
    // One more frame, drawn when the slot is surely active, so that `repaint` reflects the running
    // download and not the moment of the click.
    gui.frame(body);
    EXPECT_EQ(repaint.within, 100ms);
    const auto busy2 = on_line(gui, body, items.at(start2).at.y, start2);
    ASSERT_TRUE(busy2);
    EXPECT_FALSE(busy2->enabled);
    EXPECT_FALSE(on_line(gui, body, items.at(start2).at.y, row_id(w, Artwork::Morvek2, "Cancel")));
    const auto cancel1 = on_line(gui, body, items.at(start1).at.y, row_id(w, Artwork::Dravel, "Cancel"));
    ASSERT_TRUE(cancel1);
    // Shows that the pause has not run out during the searches. Otherwise the click would meet a
    // finished download, and the check for Cancelled would fail for a reason of timing.
    EXPECT_TRUE(download::active(slot->snapshot()->status));
    gui.click(cancel1->at, body);
    // Cancelling only asks the background work to stop, so its final state has to be waited for.
    settle();
    EXPECT_TRUE(std::holds_alternative<download::Cancelled>(slot->snapshot()->status));
    EXPECT_EQ(server.requests().size(), 1u);
    const std::string drawn = gui.text(body);
    EXPECT_NE(drawn.find("Cancelled; previous pack kept."), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Morvek 1 HD artwork"), std::string::npos);
    EXPECT_LT(drawn.find("Morvek 1 HD artwork"), drawn.find("Morvek 2 HD artwork"));

    // With a pack installed, "Use local pack" removes its record.
    const fs::path folder = downloads.path() / "morvek2";
    fs::create_directories(folder);
    morvek_test::write_text(folder / "old.tar.zst", "x");
    morvek_test::write_text(folder / "current.json", "\"old.tar.zst\"");
    items = gui.sweep("Online", body);
    const ImGuiID local2 = row_id(w, Artwork::Morvek2, "Use local pack");
    ASSERT_TRUE(items.count(local2));
    EXPECT_TRUE(items.at(local2).enabled);
    EXPECT_FALSE(items.count(row_id(w, Artwork::Dravel, "Use local pack")));
    gui.click(items.at(local2).at, body);
    EXPECT_FALSE(fs::exists(folder / "current.json"));
    EXPECT_TRUE(fs::exists(folder / "old.tar.zst"));
    // Going back to the local pack drops the record but keeps the archive. The count is 1 and not
    // 2 because the cancelled download changed no installed pack.
    EXPECT_EQ(slot->changes(), 1u);
}

TEST_F(OnlineSlot, TheCurrentReleaseShowsInstalled) {
    serve();
    slot->start(Artwork::Morvek2);
    settle();
    GuiHarness gui(900, 300);
    Repaint repaint;
    const auto body = in_window([&] { artwork_section(Artwork::Dravel, repaint, *slot); });
    const auto items = gui.sweep("Online", body);
    const ImGuiWindow* w = gui.window("Online");
    // The label is part of a widget's id, so the button has a new id once it reads "Installed".
    // The check also guards the at() below, which throws for an id the sweep did not find.
    ASSERT_TRUE(items.count(row_id(w, Artwork::Morvek2, "Installed")));
    EXPECT_FALSE(items.at(row_id(w, Artwork::Morvek2, "Installed")).enabled);
    EXPECT_TRUE(items.at(row_id(w, Artwork::Morvek2, "Use local pack")).enabled);
    EXPECT_TRUE(items.at(row_id(w, Artwork::Dravel, "Download and install")).enabled);
    const std::string drawn = gui.text(body);
    EXPECT_NE(drawn.find("Ready"), std::string::npos) << drawn;
}

TEST_F(OnlineSlot, ArtworkChangedOncePerChange) {
    // The caller owns the last count it has seen. artwork_changed compares it with the slot's
    // count and brings it up to date, so each change is reported by one call and the next returns
    // false until something changes again.
    uint64_t seen = 0;
    EXPECT_FALSE(artwork_changed(seen, *slot));
    serve();
    slot->start(Artwork::Dravel);
    settle();
    EXPECT_TRUE(artwork_changed(seen, *slot));
    EXPECT_EQ(seen, 1u);
    EXPECT_FALSE(artwork_changed(seen, *slot));
    EXPECT_FALSE(artwork_changed(seen, *slot));
    // Dropping the downloaded pack changes the artwork in use just as installing one does, so it
    // is reported too.
    slot->use_local_pack(Artwork::Dravel);
    EXPECT_TRUE(artwork_changed(seen, *slot));
    EXPECT_FALSE(artwork_changed(seen, *slot));
}

}  // namespace
}  // namespace morvek_pc::online::ui
