// The Projects page: library rows opened and removed, the retail challenges
// and the lighting example opened after the current work is saved, new
// missions, and projects in and out as files, project text and share codes.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/store.h"
#include "pc/level_editor/ui.h"
#include "pc/renderer/overlay.h"
#include "pc/trial/library.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::projects_page_checks {
namespace {

namespace studio = morvek_test::studio;
using morvek_assets::Bytes;
using morvek_test::FakeZenity;
using morvek_test::GuiHarness;
using morvek_test::studio_disc;
using project::Project;

// Shared by Begin in the body and by the harness lookups; widget IDs are hashed from this window's
// ID, so both uses must name the same window.
constexpr const char* kPage = "##projects-page";

// Folds a result into one string, so a failed comparison prints the error message and not just a
// false flag.
template <class R>
std::string text_of(const R& r) {
    return r.ok() ? "ok" : r.error();
}

// These projects differ in their title alone, which lets the tests below follow rows through
// removals by title.
Project titled(std::string title) {
    Project p = studio::tile_project();
    p.mission.title = std::move(title);
    return p;
}

// Drives the Projects page by itself in a window that fills the harness. The editor reference is
// bound to the workspace declared above it, and the body captures this, so the member order
// matters and a copied Page would still draw the first one.
struct Page {
    morvek_test::StudioWorkspace w;
    GuiHarness gui{1000, 1400};
    Editor& e = w.editor;
    // Read by the body on every frame, so a test sets it before the sweep or click that needs the
    // preset rows.
    bool open_presets = false;
    const GuiHarness::Body body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 1400));
        ImGui::Begin(kPage, nullptr, ImGuiWindowFlags_NoDecoration);
        // ImGui keeps a tree node's open state in the storage of the current window, under the
        // node's ID. Writing 1 there has to happen after Begin and before the page draws the node.
        if (open_presets) ImGui::GetStateStorage()->SetInt(ImGui::GetID("Original challenges"), 1);
        e.projects(*gui.context(), studio_disc());
        ImGui::End();
    };

    // The first frame creates the window, which seed() needs before it can look up an ID.
    Page() {
        e.active = true;
        gui.frame(body);
    }
    ImGuiID seed() { return gui.window(kPage)->ID; }
    // A widget of the page, or of library row / preset `row`.
    GuiHarness::Item item(const char* label, std::optional<int> row = std::nullopt) {
        const GuiHarness::Sweep sweep = gui.sweep(kPage, body);
        // Repeats ImGui's own ID chain: the window ID, then the row number as an int if there is
        // one, then the label. For example, item("Remove", 3) hashes the window, the int 3 and
        // "Remove", so equal labels in different rows stay apart.
        ImGuiID at = seed();
        if (row) at = ImHashData(&*row, sizeof(int), at);
        const auto found = sweep.find(ImHashStr(label, 0, at));
        // A widget that was not drawn comes back at (-1, -1) and disabled. A test for a disabled
        // widget must therefore check the position too, or an absent one would pass.
        return found == sweep.end() ? GuiHarness::Item{ImVec2(-1, -1), false} : found->second;
    }
    void click(const char* label, std::optional<int> row = std::nullopt) {
        const GuiHarness::Item found = item(label, row);
        // A failed ASSERT leaves this helper alone and not the calling test, which goes on with
        // its next line without the click having happened.
        ASSERT_TRUE(found.enabled) << label;
        gui.click(found.at, body);
    }
    // The file job a click started, ended and its answer taken, as the
    // next frames would.
    void settle() {
        // The job has to end before the poll, because poll_files is what hands its answer to the
        // editor.
        e.file_jobs->finish();
        e.poll_files(studio_disc());
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const Project& p : e.library.projects) out.push_back(p.mission.title);
        return out;
    }
    std::vector<std::string> stored_titles() const {
        std::vector<std::string> out;
        // Read from the file anew, so a test can tell what was written from what the editor holds
        // in memory.
        const store::Library stored = store::Library::load(w.library()).value();
        for (const Project& p : stored.projects) out.push_back(p.mission.title);
        return out;
    }
};

TEST(StudioProjectsPage, RemovingARowMovesTheSlotAndRewritesTheLibrary) {
    Page s;
    Editor& e = s.e;
    EXPECT_FALSE(s.item("Remove", 0).enabled);  // an empty library has no rows
    // Slot 2 is the row "C", and the open project gets the same title, so the slot can be checked
    // against the row it should follow.
    e.library.projects = {titled("A"), titled("B"), titled("C"), titled("D")};
    e.slot = 2;
    e.project.mission.title = "C";
    s.gui.frame(s.body);

    // Row 3 lies after slot 2, so the index stays as it is.
    s.click("Remove", 3);  // below the open row
    EXPECT_EQ(s.titles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(e.slot, std::optional<size_t>(2));
    EXPECT_EQ(s.stored_titles(), s.titles());  // written in the same frame
    // Row 0 lies before the slot, so "C" moves from index 2 to 1 and the slot must move with it.
    s.click("Remove", 0);  // above
    EXPECT_EQ(s.titles(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(e.slot, std::optional<size_t>(1));
    EXPECT_EQ(s.stored_titles(), s.titles());
    // With "A" and "D" gone, "C" is row 1, the slot itself. The slot is emptied, and the stored
    // file carries the project as its draft.
    s.click("Remove", 1);  // the open row: the project stays open as the draft
    EXPECT_EQ(s.titles(), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.project.mission.title, "C");
    EXPECT_EQ(store::Library::load(s.w.library()).value().draft->mission.title, "C");

    // A write that fails puts the entry and the slot back.
    e.slot = 0;
    const auto kept = e.library;
    // A directory standing at the library's path makes the write fail. The file must go first,
    // since a directory cannot be created over it.
    std::filesystem::remove(s.w.library());
    std::filesystem::create_directory(s.w.library());
    s.click("Remove", 0);
    // Compares the whole library, so an entry put back in the wrong place or with changed content
    // would show.
    EXPECT_EQ(e.library, kept);
    EXPECT_EQ(e.slot, std::optional<size_t>(0));
    EXPECT_FALSE(e.status.empty());
}

TEST(StudioProjectsPage, ARowOpensItsOwnCopyAfterTheCurrentWorkIsSaved) {
    Page s;
    Editor& e = s.e;
    // Both rows carry one title; the author is what tells which of them was opened.
    Project second = titled("Same");
    second.mission.author = "second";
    e.library.projects = {titled("Same"), second};
    e.project.mission.title = "Draft";
    s.gui.frame(s.body);
    s.click("Same", 1);
    // The saved draft is appended at the end, so row 1 still means the same project after the save
    // and the slot can be 1.
    EXPECT_EQ(s.titles(), (std::vector<std::string>{"Same", "Same", "Draft"}));
    EXPECT_EQ(e.project.mission.author, "second");
    EXPECT_EQ(e.slot, std::optional<size_t>(1));

    // A full library and a draft without a slot: nothing opens.
    e.library.projects.assign(store::kMaxProjects, titled("Full"));
    // Without a slot the current work needs a new entry, and the library already holds
    // kMaxProjects. The save fails first, so the row is not opened over unsaved work.
    e.slot.reset();
    e.project.mission.title = "Unsaved";
    s.gui.frame(s.body);
    s.click("Full", 5);
    EXPECT_EQ(e.status, "Project library is full; export a project before removing a copy");
    EXPECT_EQ(e.project.mission.title, "Unsaved");
    EXPECT_FALSE(e.slot.has_value());
}

TEST(StudioProjectsPage, PresetsAndTheLightingExampleOpenWithoutASlot) {
    Page s;
    Editor& e = s.e;
    // Stops the test here if the count differs, because indices up to 15 are read below.
    ASSERT_EQ(e.presets.size(), 16u);
    s.open_presets = true;
    const std::string shown = s.gui.text(s.body);
    // The first, tenth and last presets. The label counts from one with two digits, so index 0
    // reads "01" and index 9 reads "10".
    for (const size_t k : {size_t(0), size_t(9), size_t(15)}) {
        const std::string label = morvek_assets::format("{:02} · {}", k + 1, e.presets[k].title);
        EXPECT_NE(shown.find(label), std::string::npos) << label;
    }
    // The label says 03 while the row ID is the index 2; the click below needs both.
    const std::string third = morvek_assets::format("03 · {}", e.presets[2].title);
    e.graphics.fog = !e.graphics.fog;
    s.click(third.c_str(), 2);
    EXPECT_EQ(e.project.mission, e.presets[2]);
    EXPECT_EQ(e.project.graphics, e.graphics);
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.library.projects.size(), 1u);  // the previous work

    // Starts on a tab other than the expected 3, so that the change is visible.
    e.tab = 6;
    s.click("Open lighting & events example");
    EXPECT_EQ(e.tab, 3);
    EXPECT_EQ(e.status,
              "Press F5: the arrival message appears immediately, then the weather changes after three seconds. Edit "
              "or extend the queue below.");
    EXPECT_EQ(e.project.mission.title, "Storm arrives");
    EXPECT_TRUE(e.project.mission.password.empty());
    EXPECT_TRUE(e.project.mission.records.empty());
    EXPECT_TRUE(e.project.graphics.sky.enabled);
    EXPECT_EQ(e.project.graphics.sky.time, 1080);
    // The event is read by index next, so an empty list must end the test here.
    ASSERT_EQ(e.project.events.size(), 1u);
    const project::Event& event = e.project.events[0];
    EXPECT_EQ(event.name, "Arrival and changing weather");
    EXPECT_EQ(event.trigger, project::Trigger(project::triggers::Start{}));
    EXPECT_TRUE(event.enabled && event.once);
    // Compared as a whole list, so the order of the cues counts along with their values: message,
    // weather, then time of day.
    const std::vector<project::Cue> cues = {
        {0, project::actions::Message{"A storm is approaching. Find your objective.", 120}},
        {90, project::actions::Weather{settings::weather::WeatherMode::Rainstorm}},
        {0, project::actions::TimeOfDay{1200}},
    };
    EXPECT_EQ(event.cues, cues);
    EXPECT_FALSE(e.slot.has_value());
}

TEST(StudioProjectsPage, CreateNewMissionOpensTheTerrainTabUnsaved) {
    Page s;
    Editor& e = s.e;
    e.tab = 6;
    e.new_theme = 3;
    s.click("Create new mission");
    EXPECT_EQ(e.tab, 0);
    // The message is about the previous work, which went into the library; the new mission itself
    // has no slot yet.
    EXPECT_EQ(e.status, "Project saved");
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.project.mission.theme, 3u);
    EXPECT_EQ(e.project.graphics, e.graphics);
    // Numbered after the library's own "New mission", and again.
    EXPECT_EQ(e.project.mission.title, "New mission 2");
    // The second click first saves "New mission 2". The library then holds that title and "New
    // mission", so the next free number is 3.
    s.click("Create new mission");
    EXPECT_EQ(e.project.mission.title, "New mission 3");
    ASSERT_EQ(e.library.projects.size(), 2u);
    EXPECT_EQ(e.library.projects[0].mission.title, "New mission");
    EXPECT_EQ(e.library.projects[1].mission.title, "New mission 2");

    // A theme listing two kinds has no third: refused, nothing opened.
    e.tab = 6;
    e.tables->theme_characters[5].resize(2);
    e.new_theme = 5;
    // A copy from before the click, to show that the refusal left the open mission alone.
    const Project before = e.project;
    s.click("Create new mission");
    EXPECT_EQ(e.status, "This theme lists too few character kinds");
    EXPECT_EQ(e.project.mission, before.mission);
    EXPECT_EQ(e.tab, 6);
}

// A file of `size` bytes that holds no data on disk.
std::filesystem::path sparse(const std::filesystem::path& path, uint64_t size) {
    // resize_file needs an existing file, so an empty one is created and closed first. The added
    // length reads back as zero bytes, which is what the expected decoder error below relies on.
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(StudioProjectsPage, ImportFromFileWithinTheProjectLimit) {
    Page s;
    Editor& e = s.e;
    // The escaped bytes are the UTF-8 ellipsis. The label is hashed into the widget's ID, so it
    // must match the page's byte for byte.
    const char* button = "Import project / .msn / .mcs\xE2\x80\xA6";
    // The limit itself is read (and then refused by the mission decoder).
    const auto limit = sparse(s.w.dir / "limit.morvek", project::kMaxFile);
    {
        // The script prints the path and a line end, as the real dialog does for a chosen file.
        FakeZenity zenity("printf '%s\\n' '" + limit.string() + "'");
        s.click(button);
        // Each letter is a bracket pair, so the filter matches both cases: MAP.MSN as well as
        // map.msn.
        EXPECT_NE(zenity.args().find("--file-filter=Level Studio or retail mission | *.[mM][oO][rR][vV][eE][kK] "
                                     "*.[jJ][sS][oO][nN] *.[mM][sS][nN] *.[mM][cC][sS]\n"),
                  std::string::npos)
            << zenity.args();
    }
    s.settle();
    // The expected text comes from decoding the same number of zero bytes in memory. Getting the
    // decoder's error, and not the size error, shows that a file of exactly kMaxFile passes the
    // size check.
    EXPECT_EQ(e.status,
              limit.string() + ": " + morvek_assets::trial::mission::Mission::decode(Bytes(project::kMaxFile)).error());
    // One byte more is the smallest size that must be refused.
    const auto over = sparse(s.w.dir / "over.morvek", project::kMaxFile + 1);
    {
        FakeZenity zenity("printf '%s\\n' '" + over.string() + "'");
        s.click(button);
    }
    s.settle();
    EXPECT_EQ(e.status, over.string() + ": Project file is too large");
    // Neither failed import has saved the previous work; that happens when a project really opens.
    EXPECT_TRUE(e.library.projects.empty());

    // A project file opens; the previous work is kept.
    const auto good = s.w.dir / "good.morvek";
    ASSERT_TRUE(morvek_test::write_bytes(good, studio::full_tile_project().encode().value()));
    {
        FakeZenity zenity("printf '%s\\n' '" + good.string() + "'");
        s.click(button);
        // The project opens on a later frame: the click only started its job.
        EXPECT_NE(e.project.scenery.size(), 2u);
    }
    s.settle();
    EXPECT_EQ(e.status, "Imported project; previous work is saved in the library");
    // Two scenery entries mark the imported project; the one open before did not have two.
    EXPECT_EQ(e.project.scenery.size(), 2u);
    EXPECT_EQ(e.library.projects.size(), 1u);

    // Out again through the export button: the project as it was at the
    // click, though editing goes on while it is encoded.
    const auto out = s.w.dir / "out.morvek";
    // Encoded before the click, since the title is changed before the job ends.
    const Bytes expected = e.project.encode().value();
    {
        FakeZenity zenity("printf '%s\\n' '" + out.string() + "'");
        s.click("Export project\xE2\x80\xA6");
        // If the job encoded the live project, this title would end up in the file and the byte
        // comparison below would fail.
        e.project.mission.title = "Changed after the click";
        s.settle();
    }
    EXPECT_EQ(morvek_test::read_bytes(out), expected);
}

TEST(StudioProjectsPage, PastedTextAndShareCodes) {
    Page s;
    Editor& e = s.e;
    // The retail share code round-trips the tile mission.
    ASSERT_EQ(text_of(e.select(studio::full_tile_project(), studio_disc())), "ok");
    // Copied now, because the open project is edited before the code is pasted back.
    const auto mission = e.project.mission;
    s.click("Copy retail share code");
    // The clipboard is reached through the current ImGui context, so the harness's context is made
    // current before any direct ImGui call.
    s.gui.make_current();
    EXPECT_EQ(e.share_text, trial::library::share(mission.encode().value()));
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), e.share_text);
    // Makes the open mission differ from the code, so equality after the import must come from the
    // import.
    e.project.mission.title = "Other";
    s.click("Import pasted text");
    EXPECT_EQ(e.status, "Imported project; previous work is saved in the library");
    EXPECT_EQ(e.project.mission, mission);
    // The code is built from the mission alone, so the scenery of the project it was copied from
    // does not come back.
    EXPECT_TRUE(e.project.scenery.empty());

    // Project text after white space is a project.
    e.share_text = "\n  " + [] {
        // Held in a local because both iterators of the string must come from the same object.
        const Bytes b = studio::full_tile_project().encode().value();
        return std::string(b.begin(), b.end());
    }() + "\n";
    s.click("Import pasted text");
    EXPECT_EQ(e.status, "Imported project; previous work is saved in the library");
    EXPECT_EQ(e.project.scenery.size(), 2u);

    // An empty field is a share code that does not decode.
    e.share_text.clear();
    const size_t kept = e.library.projects.size();
    s.click("Import pasted text");
    EXPECT_EQ(e.status, trial::library::unshare("").error());
    EXPECT_EQ(e.library.projects.size(), kept);

    // "Copy project": the encoded text; an invalid project changes nothing.
    s.click("Copy project");
    const Bytes encoded = e.project.encode().value();
    EXPECT_EQ(e.share_text, std::string(encoded.begin(), encoded.end()));
    // Known values go into the status, the field and the clipboard, so that a write to any of them
    // by the refused copy would show.
    e.status = "unchanged";
    e.share_text = "kept";
    s.gui.make_current();
    ImGui::SetClipboardText("clipboard");
    const std::string texture = studio::add_png(e.project);
    e.project.assets.emplace(std::string(64, '0'), e.project.assets.at(texture));  // under a wrong ID
    s.click("Copy project");
    s.gui.make_current();
    EXPECT_EQ(e.share_text, "kept");
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "clipboard");
    // The page reports the error that validate() gives for the same project.
    EXPECT_EQ(e.status, text_of(e.project.validate()));
}

TEST(StudioProjectsPage, RetailActionsAreDisabledForACampaignMap) {
    Page s;
    Editor& e = s.e;
    // Checked enabled first, so that the disabled state below can be put down to the change of
    // project.
    for (const char* label : {"Export retail map only\xE2\x80\xA6", "Copy retail share code"})
        EXPECT_TRUE(s.item(label).enabled) << label;
    e.project = studio::campaign_project();
    for (const char* label : {"Export retail map only\xE2\x80\xA6", "Copy retail share code"}) {
        const GuiHarness::Item found = s.item(label);
        // item() also reports a missing widget as disabled; the position shows that the button is
        // drawn.
        EXPECT_NE(found.at.x, -1.0f) << label;
        EXPECT_FALSE(found.enabled) << label;
    }
    EXPECT_TRUE(s.item("Export project\xE2\x80\xA6").enabled);
}

TEST(StudioProjectsPage, AGardenExampleThatCannotBeBuiltOpensNothing) {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    const Project before = e.project;
    // Called directly on a workspace that has not been given the example sources, to obtain the
    // error the page must show.
    const auto built = e.mixed_example(studio_disc());
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(e.project, before);
    Page s;
    s.click("Open M1 + M2 garden example");
    EXPECT_EQ(s.e.status, built.error());
    // The example is built before the current work is saved, so a failed build adds no library
    // entry.
    EXPECT_TRUE(s.e.library.projects.empty());
}

TEST(StudioProjectsPage, TheGardenExampleOpensOnTheSceneryTab) {
    Page s;
    Editor& e = s.e;
    // Supplies what the previous test lacked; it must come before the click that builds the
    // example.
    morvek_test::add_example_sources(e);
    e.tab = 6;
    e.tool = 3;
    s.click("Open M1 + M2 garden example");
    EXPECT_EQ(e.status,
              "M1 terrain, cherry trees and lanterns; M2 scenery and Vendaryo. F5 starts the weather queue. Camera "
              "views offers three saved angles.");
    EXPECT_EQ(e.project.mission.title, "Two eras, one garden");
    EXPECT_EQ(e.tab, 2);
    EXPECT_EQ(e.tool, 0);
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.library.projects.size(), 1u);
}

// The Projects and Assets pages drawn in the studio window through the real
// painter, for a person to look at: the side panel is not blank.
class GlStudioPages : public morvek_test::GlTest {};

TEST_F(GlStudioPages, TheProjectsAndAssetsPagesDraw) {
    constexpr uint32_t kWidth = 1280, kHeight = 720;
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    e.active = true;
    // Rows for the Projects page; the picture, model and sound added below give the Assets page
    // something to list.
    e.library.projects = {titled("Courtyard"), titled("Night raid"), titled("Harbor run")};
    e.slot = 1;
    studio::add_png(e.project, 8, 8);
    studio::add_obj(e.project, 12);
    studio::add_wav(e.project);
    GuiHarness gui(kWidth, kHeight);
    const GuiHarness::Body body = [&] { e.show(*gui.context(), studio_disc()); };
    for (const auto& [tab, name] : {std::pair<uint8_t, const char*>{6, "studio_projects_page"},
                                    std::pair<uint8_t, const char*>{7, "studio_assets_page"}}) {
        // Each page gets its own frame and a painter made on that frame's device, so the font
        // update is repeated in each pass too.
        morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
        gui.make_current();
        auto painter = renderer::overlay::Painter::create(frame.renderer.device);
        ASSERT_TRUE(painter);
        std::vector<renderer::overlay::TextureId> waiting;
        const renderer::overlay::TextureChanges fonts{true, {}, {}};
        frame.renderer.update_overlay_textures(*painter, waiting, fonts);
        e.tab = tab;
        // Sizes that ImGui measures in one frame take effect in the next, so the second frame is
        // the one to draw.
        gui.frame(body);
        gui.frame(body);
        // GetDrawData answers for the current context, which must be the one that has just drawn
        // the page.
        gui.make_current();
        frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
        const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
        pixels.write_png(name);
        // Text in the side panel: light pixels on its dark fill.
        size_t light = 0;
        // The region is 312 by 500 pixels, 156000 in all, so the threshold of 2000 asks for a
        // little over one percent of light pixels. A blank panel fails, while small changes of
        // text do not matter.
        for (uint32_t y = 140; y < 640; ++y)
            for (uint32_t x = 8; x < 320; ++x) light += pixels.near(x, y, {220, 220, 220, 255}, 36) ? 1 : 0;
        EXPECT_GT(light, 2000u) << name;
    }
}

}  // namespace
}  // namespace morvek_pc::level_editor::projects_page_checks
