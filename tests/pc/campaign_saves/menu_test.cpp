// The campaign saves window on a headless GUI context: its texts, the cards
// of a catalog's slots, the controls enabled as the selection allows, the
// requests of its buttons carried out, its sizes and its dismissal; and its
// picture through the real OpenGL3 painter.
#include "pc/campaign_saves/menu.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "core/progress/save.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::campaign_saves::menu {
namespace {

namespace fs = std::filesystem;
using morvek_test::GuiHarness;
using morvek_test::write_text;

// A window on the per-user files of a fresh folder.
struct Window {
    // Members are built in declaration order, and the initializer of env reads dir, so dir must
    // stay above it. Destruction runs the other way, so the folder object goes last, after the
    // manager and the GUI.
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env;
    GuiHarness gui;
    Manager manager;
    std::string notice;
    // Overwritten in each frame; it holds the requests of the latest frame only.
    Requests last;
    // The slot id that apply last handed back for the owner to activate. Nothing here clears it,
    // so a test can still read it after the frames of a click.
    std::optional<uint64_t> switched;

    // Both variables point into dir, so either game opens on files of this test and not on the
    // user's own.
    Window(float w = 1280, float h = 900)
        : env({{"MORVEK_SAVE", (dir / "progress.sav").string()}, {"MORVEK_M2_SAVE", (dir / "m2.json").string()}}),
          gui(w, h) {}

    fs::path slots() const { return dir / "progress.sav.campaigns"; }

    // One frame of the owner's loop: show the window, then carry out what its buttons asked for. A
    // wanted switch is only recorded, since activating is left to the test. The lambda captures
    // this, so the Window must stay in place while it is in use.
    GuiHarness::Body body() {
        return [this] {
            last = manager.show(*gui.context(), notice);
            if (const auto wanted = manager.apply(last)) switched = wanted;
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    // Null while no popup is open, which is how the tests see that the window has closed.
    ImGuiWindow* modal() {
        const auto popups = gui.popups();
        return popups.empty() ? nullptr : popups.back();
    }
    // Found by position, not by name: the scroll area must stay the first child of the modal, and
    // the card list the first child of the scroll area, or scroll() and cards() return something
    // else.
    ImGuiWindow* scroll() {
        const auto c = gui.children(modal());
        return c.empty() ? nullptr : c[0];
    }
    ImGuiWindow* cards() {
        const auto c = gui.children(scroll());
        return c.empty() ? nullptr : c[0];
    }
    // The widget labelled `label` of the scroll area as a sweep finds it.
    GuiHarness::Item control(const char* label) {
        // The id is a hash of the label seeded with the scroll area, so this finds only widgets
        // placed directly in it. Done belongs to the modal itself and the card titles to the inner
        // list, and their tests build those ids themselves.
        const auto sweep = gui.sweep("Campaign saves", body());
        const auto found = sweep.find(GuiHarness::id(scroll(), label));
        EXPECT_NE(found, sweep.end()) << label;
        // A missing label has already been recorded as a failure; the empty item lets the test run
        // on without reading past the end of the sweep.
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    }
    // Looks the widget up anew for each press, so the click does not rely on a position from an
    // earlier layout.
    void press(const char* label) { gui.click(control(label).at, body()); }
    std::string text() { return gui.text(body()); }
};

// Writes a real encoded save, so the cards can decode it. The order of the two counters matters:
// hero 1 with 4 and 2 is shown as "Continue as Quira", Vendaryo 4 / 10 and Quira 2 / 10.
void write_progress(const fs::path& file, uint8_t hero, int16_t vendaryo, int16_t quira) {
    morvek_core::progress::save::Save save;
    save.character = hero;
    save.progress.mission_progress = {vendaryo, quira};
    morvek_test::write_bytes(file, save.encode());
}

// These are looked up by hashed label, so they must match the window's texts to the character, the
// middle dot included.
constexpr const char* kButtons[] = {"New campaign", "Duplicate selected", "Rename selected",
                                    "Use selected campaign \u00b7 return to title"};

TEST(CampaignSavesWindow, DamagedCatalogShowsHeadingsAndNoControls) {
    Window w;
    // The JSON stops after a comma, so it cannot be parsed. Opening reports that with the path in
    // front, yet still makes the window visible, without a catalog.
    write_text(w.slots() / "index.json", "{\"version\": 1,");
    const Status opened = w.manager.open(Game::Main);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().starts_with((w.slots() / "index.json").string() + ": ")) << opened.error();
    EXPECT_TRUE(w.manager.visible);
    EXPECT_FALSE(w.manager.catalog);
    EXPECT_TRUE(w.manager.cards.empty());
    // Without a catalog these calls all return the same error, so an owner may call them on a
    // window that failed to open.
    EXPECT_EQ(w.manager.path(0).error(), kNoCatalog);
    EXPECT_EQ(w.manager.activate(0).error(), kNoCatalog);
    EXPECT_EQ(w.manager.refresh().error(), kNoCatalog);

    // ImGui fits a new window to its contents over its first frames, so the tests let a few pass
    // before they look at it.
    w.frames(3);
    ASSERT_NE(w.modal(), nullptr);
    EXPECT_TRUE(w.modal()->Flags & ImGuiWindowFlags_Modal);
    const std::string shown = w.text();
    for (const char* line :
         {"Campaign saves [ Done ]\n", "Morvek \u00b7 Kelvash Dravel\n",
          "Records and supplies are saved automatically to the active campaign. These are campaign saves, not "
          "mid-mission snapshots.\n",
          "Enter a new name above to create a fresh campaign or duplicate the selected save.\n",
          "Switching leaves the current mission. Its last campaign checkpoint is kept.\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    // The search is case-sensitive: the introduction says "active campaign" in lower case, and
    // only the title of an active card has the capital.
    EXPECT_EQ(shown.find("Active"), std::string::npos) << "no cards";
    for (const char* label : kButtons) EXPECT_FALSE(w.control(label).enabled) << label;
    // ImGui does not display what follows "##", but it still counts towards the id, so the field
    // can be found by this label.
    EXPECT_FALSE(w.control("##campaign-name").enabled);
}

TEST(CampaignSavesWindow, NewCampaignCardAndItsButtons) {
    Window w;
    // There is no index yet, so the catalog is the default one, whose slot 0 uses progress.sav
    // itself. That is why an existing save turns up as Campaign 1.
    write_progress(w.dir / "progress.sav", 1, 4, 2);
    ASSERT_TRUE(w.manager.open(Game::Main).ok());
    EXPECT_EQ(w.manager.name, "Campaign 1");
    EXPECT_EQ(w.manager.selected, 0u);
    ASSERT_EQ(w.manager.cards.size(), 1u);
    EXPECT_EQ(w.manager.cards[0].summary,
              (std::variant<std::vector<std::string>, Failure>(std::vector<std::string>{
                  "Continue as Quira", "Vendaryo: furthest mission cleared 4 / 10",
                  "Quira: furthest mission cleared 2 / 10"})));
    w.frames(3);
    std::string shown = w.text();
    EXPECT_NE(shown.find("Campaign 1  \u00b7  Active\nContinue as Quira\nVendaryo: furthest mission cleared 4 / 10\n"),
              std::string::npos)
        << shown;

    w.manager.name = "  Second run ";
    w.press("New campaign");
    EXPECT_EQ(w.manager.message, "");
    EXPECT_EQ(w.manager.selected, 1u);
    EXPECT_EQ(w.manager.name, "Second run") << "the stored, trimmed name";
    ASSERT_EQ(w.manager.cards.size(), 2u);
    EXPECT_EQ(w.manager.cards[1].name, "Second run");
    // Creating a campaign selects its slot but leaves slot 0 active, so the new card must not
    // carry the Active mark checked for below.
    EXPECT_EQ(w.manager.catalog->index.active, 0u);
    shown = w.text();
    EXPECT_NE(shown.find("Second run\nNew campaign \u00b7 no progress yet\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Second run  \u00b7  Active"), std::string::npos);
    // A slot with no file yet is not a failed one: it can be duplicated, renamed and used like a
    // slot with progress.
    for (const char* label : kButtons) EXPECT_TRUE(w.control(label).enabled) << label;

    // A duplicate of the fresh slot has no file either.
    w.manager.name = "Copy";
    w.press("Duplicate selected");
    EXPECT_EQ(w.manager.selected, 2u);
    EXPECT_FALSE(fs::exists(w.slots() / "2.sav"));
    EXPECT_EQ(w.manager.cards[2].summary, (std::variant<std::vector<std::string>, Failure>(
                                              std::vector<std::string>{std::string(kNoProgress)})));

    // The switch is asked for, not made: the owner activates afterwards.
    w.press("Use selected campaign \u00b7 return to title");
    EXPECT_EQ(w.switched, 2u);
    EXPECT_EQ(w.manager.catalog->index.active, 0u);
    // Activating writes the index, which the fresh load from disk below confirms, and clears the
    // visible flag.
    ASSERT_TRUE(w.manager.activate(2).ok());
    EXPECT_FALSE(w.manager.visible);
    EXPECT_EQ(Catalog::load(w.dir / "progress.sav")->index.active, 2u);
    EXPECT_EQ(w.manager.activate(7).error(), "Campaign no longer exists");
    // The flag alone does not remove the popup; it takes one more frame to close.
    w.frames(1);
    EXPECT_EQ(w.modal(), nullptr) << "closed with the flag";
}

TEST(CampaignSavesWindow, RenameKeepsTheFieldOnAFailure) {
    Window w;
    // The ids have a gap on purpose: select() takes the id 2, while that slot is at position 1 in
    // slots and cards.
    write_text(w.slots() / "index.json", R"({"version": 1, "active": 0, "next": 3, "slots": [
        {"id": 0, "name": "Campaign 1"}, {"id": 2, "name": "Ironman"}]})");
    ASSERT_TRUE(w.manager.open(Game::Main).ok());
    w.notice = "Could not switch";
    w.manager.select(2);
    // Differs from slot 0's name only in case, which counts as the same name. The refused text
    // stays in the field for the user to correct.
    w.manager.name = "CAMPAIGN 1";
    w.frames(2);
    w.press("Rename selected");
    EXPECT_EQ(w.manager.message, "A campaign already has that name");
    EXPECT_EQ(w.manager.name, "CAMPAIGN 1");
    EXPECT_EQ(w.manager.catalog->index.slots[1].name, "Ironman");
    const std::string shown = w.text();
    // The manager's own message comes first, then the owner's notice on the next line.
    EXPECT_NE(shown.find("A campaign already has that name\nCould not switch\n"), std::string::npos) << shown;

    // The slot being renamed does not clash with itself, so changing only the case of its own name
    // is accepted. Success also clears the earlier message.
    w.manager.name = "IRONMAN";
    w.press("Rename selected");
    EXPECT_EQ(w.manager.message, "");
    EXPECT_EQ(w.manager.cards[1].name, "IRONMAN");
    EXPECT_EQ(Catalog::load(w.dir / "progress.sav")->index.slots[1].name, "IRONMAN");
}

TEST(CampaignSavesWindow, AFailedCardCannotBeDuplicatedOrUsed) {
    Window w;
    write_text(w.slots() / "index.json", R"({"version": 1, "active": 0, "next": 3, "slots": [
        {"id": 0, "name": "Campaign 1"}, {"id": 2, "name": "Damaged"}]})");
    // Five bytes are too few for a save. The damage stays with this card: the catalog still opens
    // and the other slot is unaffected.
    write_text(w.slots() / "2.sav", "short");
    ASSERT_TRUE(w.manager.open(Game::Main).ok());
    EXPECT_EQ(w.manager.cards[1].summary, (std::variant<std::vector<std::string>, Failure>(Failure{"Truncated save"})));
    w.manager.select(2);
    w.frames(2);
    EXPECT_NE(w.text().find("Damaged\nCannot load: Truncated save\n"), std::string::npos);
    // Duplicating and using need a save that loads. Creating and renaming do not depend on the
    // file's contents, so they stay enabled and a damaged slot can still be given another name.
    EXPECT_FALSE(w.control("Duplicate selected").enabled);
    EXPECT_FALSE(w.control("Use selected campaign \u00b7 return to title").enabled);
    EXPECT_TRUE(w.control("New campaign").enabled);
    EXPECT_TRUE(w.control("Rename selected").enabled);
}

TEST(CampaignSavesWindow, ClickingACardCopiesItsName) {
    Window w;
    write_text(w.slots() / "index.json", R"({"version": 1, "active": 2, "next": 3, "slots": [
        {"id": 0, "name": "Campaign 1"}, {"id": 2, "name": "Ironman"}]})");
    ASSERT_TRUE(w.manager.open(Game::Main).ok());
    EXPECT_EQ(w.manager.selected, 2u) << "the active slot";
    EXPECT_EQ(w.manager.name, "Ironman");
    // Text typed but not yet used; the click on a card below replaces it with that card's name.
    w.manager.name = "typed";
    w.frames(3);
    const auto sweep = w.gui.sweep("Campaign saves", w.body());
    ImGuiWindow* cards = w.cards();
    ASSERT_NE(cards, nullptr);
    const int first = 0;  // the card's pushed index
    // Rebuilds the id as ImGui does: the pushed index is hashed as the bytes of an int, seeded
    // with the list's id, and the title is hashed on top of that. The index must stay an int,
    // because another width would give another hash.
    const ImGuiID title = ImHashStr("Campaign 1", 0, ImHashData(&first, sizeof first, cards->ID));
    // Checked first because at() throws on a missing key.
    ASSERT_TRUE(sweep.contains(title));
    w.gui.click(sweep.at(title).at, w.body());
    EXPECT_EQ(w.manager.selected, 0u);
    EXPECT_EQ(w.manager.name, "Campaign 1");
    EXPECT_EQ(w.manager.catalog->index.active, 2u) << "selecting is not switching";
}

TEST(CampaignSavesWindow, SecondGameHeading) {
    Window w;
    ASSERT_TRUE(w.manager.open(Game::Second).ok());
    // The second game takes its path from MORVEK_M2_SAVE, so its catalog is separate from the one
    // beside progress.sav.
    EXPECT_EQ(w.manager.catalog->base, w.dir / "m2.json");
    w.frames(2);
    const std::string shown = w.text();
    EXPECT_NE(shown.find("Morvek 2 \u00b7 Japan\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Kelvash Dravel"), std::string::npos);
    EXPECT_NE(shown.find("Campaign 1  \u00b7  Active\nNew campaign \u00b7 no progress yet\n"), std::string::npos);
}

TEST(CampaignSavesWindow, Sizes) {
    struct Case {
        float w, h;
        // The expected widths fit the screen's width less 48, at most 600: 500 gives 452, 648
        // gives exactly 600, and 1280 is held at 600.
        float column;
        // At a height of 400 the limits are 400 - 100 = 300 and 0.4 * 400 = 160. At 150 they would
        // be 50 and 60, so both rise to the minimum of 100.
        float outer_limit, cards_limit;
    };
    // Heights where both areas reach their limits: the screen's less 100
    // and 40 % of it, each at least 100.
    for (const Case& c : {Case{500, 400, 452, 300, 160}, Case{1280, 400, 600, 300, 160},
                          Case{648, 150, 600, 100, 100}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Window w(c.w, c.h);
        // Enough slots to fill any area.
        std::string slots = R"({"id": 0, "name": "Campaign 1"})";
        for (int i = 1; i < 40; ++i) slots += R"(, {"id": )" + std::to_string(i) + R"(, "name": "Run )" +
                                              std::to_string(i) + R"("})";
        // The ids run from 0 to 39, so next must be 40: an id that is not below next makes the
        // whole catalog invalid.
        write_text(w.slots() / "index.json",
                   R"({"version": 1, "active": 0, "next": 40, "slots": [)" + slots + "]}");
        ASSERT_TRUE(w.manager.open(Game::Main).ok());
        w.frames(4);
        ASSERT_NE(w.cards(), nullptr);
        // Size includes the padding on both sides, so it is taken off twice to get the width of
        // the content.
        EXPECT_EQ(w.modal()->Size.x - 2 * w.modal()->WindowPadding.x, c.column);
        // Exact equality holds only because the 40 cards overflow both areas; with fewer cards
        // they could stay below their limits.
        EXPECT_EQ(w.scroll()->Size.y, c.outer_limit);
        EXPECT_EQ(w.cards()->Size.y, c.cards_limit);
    }
}

TEST(CampaignSavesWindow, DoneEscapeAndAClickOutsideClose) {
    for (const char* how : {"Done", "Escape", "outside"}) {
        SCOPED_TRACE(how);
        Window w;
        ASSERT_TRUE(w.manager.open(Game::Main).ok());
        // ImGui finds Escape through this map, so key 27 means nothing to it until the entry is
        // set. It is set before the first frame.
        w.gui.io().KeyMap[ImGuiKey_Escape] = 27;
        w.frames(3);
        ASSERT_NE(w.modal(), nullptr);
        const std::string which = how;
        if (which == "Done") {
            const auto sweep = w.gui.sweep("Campaign saves", w.body());
            // Done lies in the modal and not in the scroll area, so control() cannot find it.
            w.gui.click(sweep.at(GuiHarness::id(w.modal(), "Done")).at, w.body());
        } else if (which == "Escape") {
            w.gui.key(27, true);
            // A frame has to run between press and release, or ImGui would not see the key held
            // down.
            w.frames(1);
            w.gui.key(27, false);
        } else {
            // A point in the corner of the screen, clear of the window.
            w.gui.click(ImVec2(3, 3), w.body());
        }
        EXPECT_FALSE(w.manager.visible);
        // As with activate(), the popup goes one frame after the flag is cleared.
        w.frames(1);
        EXPECT_EQ(w.modal(), nullptr);
        EXPECT_TRUE(w.manager.catalog) << "kept for the next opening";
    }
}

// The picture, with a failed card selected: its text in light red.
class GlCampaignSaves : public morvek_test::GlTest {};

TEST_F(GlCampaignSaves, TheFailureTextIsLightRed) {
    namespace overlay = morvek_pc::renderer::overlay;
    Window w(640, 480);
    write_progress(w.dir / "progress.sav", 0, 7, 1);
    // Slot 0 has a valid save, so the failure line of slot 2 is the only one in the picture.
    write_text(w.slots() / "index.json", R"({"version": 1, "active": 0, "next": 3, "slots": [
        {"id": 0, "name": "Campaign 1"}, {"id": 2, "name": "Damaged"}]})");
    write_text(w.slots() / "2.sav", "short");
    ASSERT_TRUE(w.manager.open(Game::Main).ok());
    w.manager.select(2);
    w.gui.make_current();
    morvek_test::LitFrame frame(adapter(), {640, 480}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    w.frames(3);
    {
        // Clears the target to a dark blue first, so that nothing left in it can be counted as
        // light red.
        auto encoder = frame.renderer.device.create_command_encoder("Clear");
        auto pass = encoder.begin_render_pass(
            {"Clear", {{frame.view, std::nullopt, morvek_pc::gpu::LoadOp::Clear, {0.1, 0.2, 0.3, 1}}}, std::nullopt});
        pass.end();
        frame.renderer.queue.submit(encoder.finish());
    }
    // GetDrawData returns the data of ImGui's global current context, so the window's own is
    // selected just before drawing.
    ImGui::SetCurrentContext(w.gui.context());
    frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {640, 480, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("campaign_saves_window");

    // Light red only where the failure line is: glyph cores at full colour.
    const ImGuiWindow* cards = w.cards();
    ASSERT_NE(cards, nullptr);
    uint32_t red = 0, red_outside_cards = 0;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            // The small tolerance leaves out the smoothed edges of the glyphs, whose colour blends
            // into the background.
            if (!pixels.near(x, y, {255, 128, 128, 255}, 12)) continue;
            ++red;
            if (!cards->Rect().Contains(ImVec2(float(x), float(y)))) ++red_outside_cards;
        }
    // Without this minimum, a picture with no failure text at all would pass the check that
    // follows.
    EXPECT_GT(red, 20u);
    EXPECT_EQ(red_outside_cards, 0u);
}

}  // namespace
}  // namespace morvek_pc::campaign_saves::menu
