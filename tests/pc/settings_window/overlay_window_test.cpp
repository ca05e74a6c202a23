// The "Settings & tools" window drawn headless (tests/support/gui_harness):
// its size rules, which surface a frame shows, the dialogs, the page list,
// the status line, and the edits the runtime cannot carry out dropped.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/debug/debug.h"
#include "pc/renderer/renderer.h"
#include "pc/settings_rows/rows.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/settings/settings.h"
#include "pc/settings_window/picker.h"
#include "pc/settings_window/runtime.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::overlay {
namespace window_test {

namespace fs = std::filesystem;
using menu::Item;
using menu::Page;
using morvek_test::GuiHarness;
using runtime::Runtime;
using Kind = Item::Kind;

struct Shown {
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_SAVE", (dir / "progress.sav").string()},
                                {"MORVEK_M2_SAVE", (dir / "m2.json").string()}}};
    GuiHarness gui;
    menu::Menu menu;
    Settings settings;
    debug::Debug tools = debug::Debug::defaults();
    std::vector<uint32_t> samples{1, 2, 4, 8};
    Runtime runtime = Runtime::Main;
    std::vector<std::vector<Edit>> edits;  // one list a frame
    visuals::appearance::picker::State* picker = nullptr;
    bool preparing = false;

    explicit Shown(float w = 1280, float h = 720) : gui(w, h) {
        menu.open = true;
        // Nothing finished downloading in this process yet.
        gui.frame(body());
        edits.clear();
    }
    GuiHarness::Body body() {
        return [this] {
            edits.push_back(show(*gui.context(), menu, samples, 3, settings, tools, runtime, false, nullptr, picker,
                                 preparing));
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    ImGuiWindow* window(const char* name = kWindowTitle) {
        ImGuiWindow* w = gui.window(name);
        return w && w->Active ? w : nullptr;
    }
    ImGuiWindow* modal() {
        const auto popups = gui.popups();
        return popups.empty() ? nullptr : popups.back();
    }
    ImGuiWindow* child(const ImGuiWindow* parent, std::string_view name) {
        if (!parent) return nullptr;
        for (ImGuiWindow* c : gui.children(parent))
            if (std::string_view(c->Name).find(name) != std::string_view::npos) return c;
        return nullptr;
    }
    // Where a widget of `within` (a window or child) reacts, swept over the
    // window named `top`.
    GuiHarness::Item control(const char* top, const ImGuiWindow* within, const char* label) {
        const GuiHarness::Sweep sweep = gui.sweep(top, body());
        const auto found = within ? sweep.find(GuiHarness::id(within, label)) : sweep.end();
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    }
    std::vector<Edit> all() const {
        std::vector<Edit> out;
        for (const auto& frame : edits) out.insert(out.end(), frame.begin(), frame.end());
        return out;
    }
};

TEST(SettingsWindow, TheSizesFollowTheScreen) {
    struct Case {
        float w, h;
        bool compact;
        float list, height, body;
        float pages;  // the list as drawn: its longest label, and its bar where it scrolls
    };
    const Case cases[] = {
        {1280, 720, false, 126, 672, 515, 126},
        {1280, 559, true, 110, 511, 354, 140},
        {719, 800, true, 110, 752, 595, 126},
        {800, 250, true, 110, 202, 100, 140},
        {800, 240, true, 110, 200, 100, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const Geometry g = geometry(c.w, c.h);
        EXPECT_EQ(g.compact, c.compact);
        EXPECT_EQ(g.list_width, c.list);
        EXPECT_EQ(g.default_height, c.height);
        EXPECT_EQ(g.body_height, c.body);
        EXPECT_EQ(g.minimum_width, std::min(c.w - 32, 480.0f));
        EXPECT_EQ(g.maximum_height, c.h - 24);
        // Drawn: the first use takes the default place and size, and the
        // page list at least its column's width.
        Shown s(c.w, c.h);
        s.frames(2);
        const ImGuiWindow* w = s.window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Pos.x, 24);
        EXPECT_EQ(w->Pos.y, 24);
        EXPECT_EQ(w->Size.x, std::min(610.0f, c.w - 32));
        EXPECT_EQ(w->Size.y, c.height);
        const ImGuiWindow* pages = s.child(w, "##settings-pages");
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->Size.x, c.pages);
    }
}

// A window a small screen squeezed takes its default size again when the
// screen grows back; one the player sized within the screen keeps its size.
TEST(SettingsWindow, ASqueezedWindowGrowsBackWithTheScreen) {
    Shown s(200, 150);
    s.frames(2);
    ASSERT_NE(s.window(), nullptr);
    EXPECT_EQ(s.window()->Size.x, 168);
    EXPECT_EQ(s.window()->Size.y, 126);
    s.gui.io().DisplaySize = ImVec2(1280, 720);
    s.frames(2);
    EXPECT_EQ(s.window()->Size.x, 610);
    EXPECT_EQ(s.window()->Size.y, 672);
    s.gui.make_current();
    ImGui::SetWindowSize(kWindowTitle, ImVec2(500, 400));
    ImGui::SetCurrentContext(nullptr);
    for (const ImVec2 screen : {ImVec2(900, 560), ImVec2(1280, 720)}) {
        s.gui.io().DisplaySize = screen;
        s.frames(2);
        EXPECT_EQ(s.window()->Size.x, 500);
        EXPECT_EQ(s.window()->Size.y, 400);
    }
}

// A smaller screen cuts the window down to its limit; once the screen is
// large again the window is the size it was given again, its default or
// the user's own.
TEST(SettingsWindow, AWindowCutByASmallScreenGrowsBackWithTheScreen) {
    struct Case {
        const char* name;
        std::optional<ImVec2> resized;  // by the user, on the large screen
        ImVec2 small_screen;
        ImVec2 want;  // back on the large screen
    };
    const Case cases[] = {
        {"its default size", std::nullopt, {640, 400}, {610, 672}},
        {"the user's size", ImVec2(520, 500), {640, 400}, {520, 500}},
        {"cut in height only", std::nullopt, {1280, 300}, {610, 672}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        s.frames(2);
        if (c.resized) {
            s.gui.make_current();
            ImGui::SetWindowSize(kWindowTitle, *c.resized);
            s.frames(2);
        }
        s.gui.io().DisplaySize = c.small_screen;
        s.frames(2);
        ASSERT_NE(s.window(), nullptr);
        EXPECT_LE(s.window()->Size.y, c.small_screen.y - 24) << "the small screen's limit";
        s.gui.io().DisplaySize = ImVec2(1280, 720);
        s.frames(2);
        EXPECT_EQ(s.window()->Size.x, c.want.x);
        EXPECT_EQ(s.window()->Size.y, c.want.y);
    }
}

TEST(SettingsWindow, AFinishedDownloadIsReloadedAlsoWhileClosed) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        Shown s;
        s.menu.open = open;
        s.menu.download_generation = std::numeric_limits<uint64_t>::max();  // not what the slot counts
        s.frames(2);
        ASSERT_EQ(s.edits.size(), 2u);
        EXPECT_EQ(s.edits[0], (std::vector<Edit>{Edit{Edit::Apply{Kind::ReloadAssetPack, 1}}}));
        EXPECT_TRUE(s.edits[1].empty());
        EXPECT_EQ(s.window() != nullptr, open);
    }
}

TEST(SettingsWindow, ClosedItDrawsOnlyTheRewindPanelWhileAPlaybackRuns) {
    for (const bool playing : {false, true}) {
        for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
            Shown s;
            s.runtime = runtime;
            s.menu.open = false;
            s.tools.rewind_view = debug::RewindView{0, 90, 0, 90, 45, 2, playing, false, debug::RewindView::kBackward, 10};
            s.frames(2);
            EXPECT_EQ(s.window(), nullptr);
            size_t shown = 0;
            for (ImGuiWindow* w : s.gui.context()->Windows)
                if (w->Active && !(w->Flags & ImGuiWindowFlags_ChildWindow) &&
                    std::string_view(w->Name).find("Debug##Default") == std::string_view::npos)
                    ++shown;
            EXPECT_EQ(shown, playing ? 1u : 0u);
            EXPECT_TRUE(s.all().empty());
        }
    }
}

// The first line also says while a graphics change is prepared and the
// old look still draws, parted from the state by a dot.
TEST(SettingsWindow, TheHeaderLinesFollowTheRuntimeTheRetroViewAndAChangeBeingPrepared) {
    struct Case {
        Runtime runtime;
        bool retro, paused_in_menu, preparing;
        bool native_line, retro_line;
        const char* status;
    };
    const Case cases[] = {
        {Runtime::Main, false, false, false, false, false, "Game running"},
        {Runtime::Native, true, true, false, true, true, "Paused"},
        {Runtime::Main, false, false, true, false, false, "Game running"},
    };
    for (const Case& c : cases) {
        Shown s;
        s.runtime = c.runtime;
        s.settings.retro = c.retro;
        s.settings.pause_in_menu = c.paused_in_menu;
        s.preparing = c.preparing;
        const std::string text = s.gui.text(s.body());
        EXPECT_EQ(text.find(std::string(kNativeLine)) != std::string::npos, c.native_line) << text;
        EXPECT_EQ(text.find(std::string(kRetroLine)) != std::string::npos, c.retro_line) << text;
        EXPECT_EQ(text.find(renderer::kPreparing) != std::string::npos, c.preparing) << text;
        // Parted from the state as the hint's parts are, never run into it.
        const std::string joined = std::string(c.status) + " \xC2\xB7 " + renderer::kPreparing;
        EXPECT_EQ(text.find(joined) != std::string::npos, c.preparing) << text;
        EXPECT_NE(text.find(c.status), std::string::npos) << text;
        for (const char* line : {"F1 / Esc: close \xC2\xB7 Tab / Shift+Tab: category", kCampaignSaves,
                                 kResetSelected, "Arrows / D-pad: select & change \xC2\xB7 Double-click numbers to type"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// The status line keeps the message in its colour for as long as it is
// set; the window never clears it.
TEST(SettingsWindow, TheStatusMessageIsDrawnInItsColour) {
    Shown s;
    s.menu.notice = "Settings file unreadable; using defaults";
    const auto quads = [&] {
        size_t n = 0;
        for (const auto& command : GuiHarness::commands(*s.window()->DrawList))
            for (const auto& quad : command.quads) n += quad.color == IM_COL32(231, 179, 104, 255);
        return n;
    };
    s.frames(2);
    ASSERT_NE(s.window(), nullptr);
    // One quad a glyph, spaces and the semicolon's halves aside.
    EXPECT_GE(quads(), 30u);
    for (int i = 0; i < 200; ++i) s.gui.frame(s.body());
    EXPECT_EQ(s.menu.notice, "Settings file unreadable; using defaults");
    EXPECT_GE(quads(), 30u);
    s.menu.notice.clear();
    s.frames(2);
    EXPECT_EQ(quads(), 0u);
}

TEST(SettingsWindow, AClickOnTheShownPageStartsItAfresh) {
    Shown s;
    s.frames(2);
    ImGuiWindow* pages = s.child(s.window(), "##settings-pages");
    const GuiHarness::Item general = s.control(kWindowTitle, pages, "General");
    s.menu.selected = 5;
    s.menu.editing = menu::Editing{Item::teleport(0), "12"};
    s.menu.notice = "old";
    s.gui.click(general.at, s.body());
    EXPECT_EQ(s.menu.page, Page::General);
    EXPECT_EQ(s.menu.selected, 0u);
    EXPECT_FALSE(s.menu.editing.has_value());
    EXPECT_EQ(s.menu.notice, "");
    // Another page is shown by its label.
    pages = s.child(s.window(), "##settings-pages");
    s.gui.click(s.control(kWindowTitle, pages, "Lighting").at, s.body());
    EXPECT_EQ(s.menu.page, Page::Lighting);
}

TEST(SettingsWindow, TheFooterResetsTheSelectedRowOrTheLastOne) {
    Shown s;
    s.menu.page = Page::General;
    s.frames(2);
    const std::vector<menu::Row> rows = menu::rows(Page::General, s.settings, s.tools, false);
    for (const size_t selected : {size_t(2), rows.size() + 7}) {
        // The sweep's pointer selects rows as it moves over them.
        const ImVec2 at = s.control(kWindowTitle, s.window(), kResetSelected).at;
        s.menu.selected = selected;
        s.edits.clear();
        s.gui.click(at, s.body());
        const Item expected = rows[std::min(selected, rows.size() - 1)].item;
        EXPECT_EQ(s.all(), (std::vector<Edit>{Edit{Edit::Reset{expected}}})) << selected;
    }
}

TEST(SettingsWindow, TheCloseButtonClosesTheWindow) {
    Shown s;
    s.frames(2);
    const ImGuiWindow* w = s.window();
    s.gui.click(s.control(kWindowTitle, w, "#CLOSE").at, s.body());
    EXPECT_FALSE(s.menu.open);
    s.frames(1);
    EXPECT_EQ(s.window(), nullptr);
}

TEST(SettingsWindow, TheTouchDialogEditsACopyAndClosesOnlyWithDone) {
    Shown s;
    s.menu.touch_open = true;
    s.frames(2);
    ImGuiWindow* dialog = s.modal();
    ASSERT_NE(dialog, nullptr);
    // A click outside leaves it open.
    s.gui.click(ImVec2(1270, 710), s.body());
    EXPECT_TRUE(s.menu.touch_open);
    EXPECT_NE(s.modal(), nullptr);
    // At the defaults, "Reset touch controls" asks for nothing.
    s.edits.clear();
    s.gui.click(s.control(kTouchDialog, dialog, "Reset touch controls").at, s.body());
    EXPECT_TRUE(s.all().empty());
    // The mirror alone: one edit, in the frame of the click.
    s.edits.clear();
    s.gui.click(s.control(kTouchDialog, dialog, "Mirror gameplay controls").at, s.body());
    touch::Settings mirrored;
    mirrored.left_handed = true;
    EXPECT_EQ(s.all(), (std::vector<Edit>{Edit{Edit::Preference{{edit::Preference::Touch{mirrored}}}}}));
    // Applied, "Reset touch controls" puts every field back in one edit.
    s.settings.touch = mirrored;
    s.settings.touch.size = 140;
    s.settings.touch.visibility = touch::Visibility::Hidden;
    s.edits.clear();
    s.gui.click(s.control(kTouchDialog, dialog, "Reset touch controls").at, s.body());
    EXPECT_EQ(s.all(), (std::vector<Edit>{Edit{Edit::Preference{{edit::Preference::Touch{touch::Settings{}}}}}}));
    s.gui.click(s.control(kTouchDialog, dialog, "Done").at, s.body());
    EXPECT_FALSE(s.menu.touch_open);
    s.frames(1);
    EXPECT_EQ(s.modal(), nullptr);
    EXPECT_NE(s.window(), nullptr);
}

TEST(SettingsWindow, ThePickerDialogTakesTheWindowsPlaceUntilDone) {
    for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
        Shown s;
        visuals::appearance::picker::Picker kept;
        const visuals::pack::Pack no_bodies;
        visuals::appearance::picker::State state{std::nullopt, kept, no_bodies, morvek_test::MissionKit::shared(),
                                                 nullptr};
        s.picker = &state;
        s.menu.bodies = {{"", "Original"}};
        s.runtime = runtime;
        s.menu.picker_open = true;
        s.frames(2);
        const bool available = !runtime::unavailable(runtime, Kind::PlayerBody);
        EXPECT_EQ(s.window() == nullptr, available);
        if (!available) continue;
        ImGuiWindow* dialog = s.modal();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Size.x, 640);
        const std::string text = s.gui.text(s.body());
        EXPECT_NE(text.find("Player model"), std::string::npos) << text;
        EXPECT_NE(text.find("1 models \u00b7 "), std::string::npos) << "the grid" << text;
        EXPECT_TRUE(kept.previews.contains("")) << "the Original card";
        s.gui.click(ImVec2(1270, 710), s.body());
        EXPECT_TRUE(s.menu.picker_open);
        s.gui.click(s.control(kPickerDialog, dialog, "Done").at, s.body());
        EXPECT_FALSE(s.menu.picker_open);
        s.frames(1);
        EXPECT_NE(s.window(), nullptr);
    }
}

TEST(SettingsWindow, TheCampaignDialogIsShownAloneAndEscapeClosesIt) {
    Shown s;
    s.frames(1);
    s.gui.click(s.control(kWindowTitle, s.window(), kCampaignSaves).at, s.body());
    EXPECT_TRUE(s.menu.campaign_saves.visible);
    EXPECT_EQ(s.menu.notice, "");
    s.frames(2);
    EXPECT_EQ(s.window(), nullptr);
    ASSERT_NE(s.modal(), nullptr);
    s.gui.io().KeyMap[ImGuiKey_Escape] = 27;
    s.gui.key(27, true);
    s.frames(1);
    s.gui.key(27, false);
    s.frames(2);
    EXPECT_FALSE(s.menu.campaign_saves.visible);
    EXPECT_NE(s.window(), nullptr);
}

// A catalog that cannot be read: its text on the status line, and the
// dialog from the next frame, without a catalog, showing it too.
TEST(SettingsWindow, AFailedCampaignOpenShowsItsTextAndTheDialogAllTheSame) {
    Shown s;
    fs::create_directories(s.dir / "progress.sav.campaigns");
    ASSERT_TRUE(morvek_test::write_text(s.dir / "progress.sav.campaigns" / "index.json", "{"));
    s.frames(1);
    s.gui.click(s.control(kWindowTitle, s.window(), kCampaignSaves).at, s.body());
    ASSERT_FALSE(s.menu.notice.empty());
    EXPECT_TRUE(s.menu.campaign_saves.visible);
    EXPECT_FALSE(s.menu.campaign_saves.catalog.has_value());
    s.frames(1);
    const std::string text = s.gui.text(s.body());
    EXPECT_NE(text.find(s.menu.notice), std::string::npos) << text;
    EXPECT_EQ(s.window(), nullptr);
}

TEST(SettingsWindow, EditsTheRuntimeCannotCarryOutAreDropped) {
    std::vector<Edit> edits = {Edit{Edit::Apply{Kind::MasterVolume, -1}}, Edit{Edit::ImportMoves{}},
                               Edit{Edit::OpenBenchmarks{}}, Edit{Edit::ExportMoves{}}};
    std::vector<Edit> main = edits;
    keep_available(Runtime::Main, main);
    EXPECT_EQ(main, edits);
    keep_available(Runtime::Native, edits);
    EXPECT_EQ(edits, (std::vector<Edit>{Edit{Edit::Apply{Kind::MasterVolume, -1}}, Edit{Edit::OpenBenchmarks{}},
                                        Edit{Edit::ExportMoves{}}}));
}


// Each quad a window drew (four corners, two triangles), in order: its
// corners.
template <class Visit>
void each_quad(const ImGuiWindow& window, Visit&& visit) {
    const ImDrawList& list = *window.DrawList;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        const auto index = [&](unsigned k) { return cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + k)]; };
        for (unsigned k = 0; k + 3 <= cmd.ElemCount;) {
            const unsigned first = index(k);
            const bool quad = k + 6 <= cmd.ElemCount && index(k + 1) == first + 1 && index(k + 2) == first + 2 &&
                              index(k + 3) == first && index(k + 4) == first + 2 && index(k + 5) == first + 3;
            if (!quad) {
                k += 3;
                continue;
            }
            k += 6;
            visit(&list.VtxBuffer[int(first)]);
        }
    }
}

// The characters a window drew in `rgb`, in order, read back from its
// glyph quads through the font's atlas corners; 0 for a quad that is no
// glyph of `font`, such as a cut one.
std::u32string drawn_in(const ImGuiWindow& window, ImU32 rgb, const ImFont& font) {
    std::map<std::pair<float, float>, char32_t> corners;
    for (const ImFontGlyph& glyph : font.Glyphs) corners[{glyph.U0, glyph.V0}] = glyph.Codepoint;
    std::u32string out;
    each_quad(window, [&](const ImDrawVert* corner) {
        if ((corner->col & 0x00FFFFFF) != rgb) return;
        const auto found = corners.find({corner->uv.x, corner->uv.y});
        out += found == corners.end() ? char32_t(0) : found->second;
    });
    return out;
}

// A text's characters as drawn_in reads them back: a space draws no glyph.
std::u32string glyphs_of(std::string_view text) {
    std::u32string out;
    for (const char* at = text.data(); at < text.data() + text.size();) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, text.data() + text.size());
        if (c != ' ') out += char32_t(c);
    }
    return out;
}

// The glyphs of `font` a window drew in `rgb` that are cut: narrower than
// their shape (clipping to a box keeps a glyph's first corner and trims its
// right side), or reaching past the window's right edge, which hides them.
std::u32string cut_in(const ImGuiWindow& window, ImU32 rgb, const ImFont& font) {
    std::map<std::pair<float, float>, const ImFontGlyph*> corners;
    for (const ImFontGlyph& glyph : font.Glyphs) corners[{glyph.U0, glyph.V0}] = &glyph;
    std::u32string out;
    each_quad(window, [&](const ImDrawVert* corner) {
        if ((corner->col & 0x00FFFFFF) != rgb) return;
        const auto found = corners.find({corner->uv.x, corner->uv.y});
        if (found == corners.end()) return;
        const ImFontGlyph& glyph = *found->second;
        const float width = corner[2].pos.x - corner[0].pos.x, height = corner[2].pos.y - corner[0].pos.y;
        if (width * (glyph.Y1 - glyph.Y0) < height * (glyph.X1 - glyph.X0) - 0.01f ||
            corner[2].pos.x > window.InnerClipRect.Max.x + 0.5f)
            out += char32_t(glyph.Codepoint);
    });
    return out;
}

// Each row's label as drawn: the selected one in its own colour, whose
// glyphs spell it whole, none cut short or past what the window shows, on
// every page of both games' windows, at the default width and at the
// least the window allows.
TEST(SettingsWindow, EveryRowLabelReadsWholeOnEveryPage) {
    constexpr ImU32 kSelectedRgb = IM_COL32(234, 198, 133, 0);
    const Geometry shape = geometry(1280, 720);
    for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
        for (const float width : {shape.default_width, shape.minimum_width}) {
            SCOPED_TRACE(testing::Message() << (runtime == Runtime::Main ? "main game, " : "second game, ") << width);
            Shown s;
            s.runtime = runtime;
            s.gui.make_current();
            ImGui::SetWindowSize(kWindowTitle, ImVec2(width, shape.default_height));
            ImGui::SetCurrentContext(nullptr);
            const ImFont& font = *s.gui.io().Fonts->Fonts[0];
            for (const Page page : menu::kPages) {
                s.menu.select_page(page);
                const std::vector<menu::Row> rows = menu::rows(page, s.settings, s.tools, false);
                for (size_t i = 0; i < rows.size(); ++i) {
                    s.menu.selected = i;
                    s.menu.moved = true;
                    s.frames(3);
                    const ImGuiWindow* w = s.window();
                    ASSERT_NE(w, nullptr);
                    ASSERT_EQ(w->Size.x, width);
                    std::u32string drawn;
                    for (const ImGuiWindow* c : s.gui.context()->Windows)
                        if (c->Active && c->RootWindow == w) drawn += drawn_in(*c, kSelectedRgb, font);
                    const std::u32string whole = glyphs_of(rows[i].label);
                    EXPECT_TRUE(drawn == whole) << menu::label(page) << ": " << rows[i].label;
                }
            }
        }
    }
}

// Nothing the window writes at its first size is cut, neither a page's
// name in the list (a list that scrolls gives its bar room of its own) nor
// a choice's value in its box (the longest ones chosen), on every page, on
// the default screen, at 900 x 560, on the largest compact one and on a
// small one.
TEST(SettingsWindow, NoTextIsCutOnAnyPageAtSmallSizes) {
    const ImVec2 screens[] = {{1280, 720}, {900, 560}, {719, 559}, {640, 400}};
    for (const ImVec2 screen : screens) {
        const Geometry shape = geometry(screen.x, screen.y);
        {
            const float width = std::min(shape.default_width, shape.maximum_width);
            SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y << ", window " << width);
            Shown s(screen.x, screen.y);
            s.settings.dismemberment.head_rest = morvek_core::game::dismemberment::HeadRest::Varied;
            s.settings.sheathing.unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Brennomar;
            s.settings.behavior_profiles.idle = morvek_core::ai::profiles::Idle::TracePlayer;
            s.gui.make_current();
            ImGui::SetWindowSize(kWindowTitle, ImVec2(width, shape.default_height));
            const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text) & 0x00FFFFFF;
            const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled) & 0x00FFFFFF;
            ImGui::SetCurrentContext(nullptr);
            const ImFont& font = *s.gui.io().Fonts->Fonts[0];
            for (const Page page : menu::kPages) {
                s.menu.select_page(page);
                const std::vector<menu::Row> rows = menu::rows(page, s.settings, s.tools, false);
                // The page's first row, then each choice row scrolled into view.
                for (size_t i = 0; i < std::max<size_t>(rows.size(), 1); ++i) {
                    if (i > 0 && control(rows[i], s.samples) != Control::Choice) continue;
                    s.menu.selected = i;
                    s.menu.moved = true;
                    s.frames(3);
                    const ImGuiWindow* w = s.window();
                    ASSERT_NE(w, nullptr);
                    const ImGuiWindow* list = s.child(w, "##settings-pages");
                    ASSERT_NE(list, nullptr);
                    std::u32string name;
                    for (const char c : menu::label(page))
                        if (c != ' ') name += char32_t(c);
                    EXPECT_NE(drawn_in(*list, text, font).find(name), std::u32string::npos) << menu::label(page);
                    for (const ImGuiWindow* c : s.gui.context()->Windows) {
                        if (!c->Active || c->RootWindow != w) continue;
                        for (const ImU32 rgb : {text, weak}) {
                            const std::u32string cut = cut_in(*c, rgb, font);
                            EXPECT_TRUE(cut.empty()) << menu::label(page) << " / "
                                                     << (rows.empty() ? "" : rows[i].label) << " in " << c->Name
                                                     << ": " << std::string(cut.begin(), cut.end());
                        }
                    }
                }
            }
        }
    }
}

// The footer's hint reads whole and in view at the window's least width
// too, on its own lines under the reset button when they do not fit beside.
TEST(SettingsWindow, TheFooterHintReadsWholeAtTheLeastWidth) {
    for (const ImVec2 screen : {ImVec2(1280, 720), ImVec2(900, 560)}) {
        const Geometry shape = geometry(screen.x, screen.y);
        for (const float width : {shape.default_width, shape.minimum_width}) {
            SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y << ", window " << width);
            Shown s(screen.x, screen.y);
            s.gui.make_current();
            ImGui::SetWindowSize(kWindowTitle, ImVec2(width, shape.default_height));
            const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled) & 0x00FFFFFF;
            ImGui::SetCurrentContext(nullptr);
            s.frames(3);
            const ImGuiWindow* w = s.window();
            ASSERT_NE(w, nullptr);
            const ImFont& font = *s.gui.io().Fonts->Fonts[0];
            const std::u32string hint = glyphs_of("Arrows / D-pad: select & change \u00b7 Double-click numbers to type");
            EXPECT_NE(drawn_in(*w, weak, font).find(hint), std::u32string::npos);
            EXPECT_TRUE(cut_in(*w, weak, font).empty());
            float bottom = 0;
            each_quad(*w, [&](const ImDrawVert* corner) {
                if ((corner->col & 0x00FFFFFF) == weak) bottom = std::max(bottom, corner[2].pos.y);
            });
            EXPECT_LE(bottom, w->InnerClipRect.Max.y);
        }
    }
}

// How many glyphs of `text`, drawn in `rgb` by the window or its child
// windows, fall outside their area's clip (hidden under the footer or
// scrolled off); none when the text is not drawn at all.
std::optional<long> hidden_of(ImGuiContext& gui, const ImGuiWindow& window, ImU32 rgb, const ImFont& font,
                              std::string_view text) {
    const std::u32string whole = glyphs_of(text);
    // The glyphs in drawing order, each with whether its area's clip shows
    // it whole.
    std::u32string drawn;
    std::vector<bool> seen;
    for (const ImGuiWindow* c : gui.Windows) {
        if (!c->Active || c->RootWindow != &window) continue;
        drawn += drawn_in(*c, rgb, font);
        const ImRect clip = c->InnerClipRect;
        each_quad(*c, [&](const ImDrawVert* corner) {
            if ((corner->col & 0x00FFFFFF) != rgb) return;
            seen.push_back(corner[0].pos.y >= clip.Min.y - 0.5f && corner[2].pos.y <= clip.Max.y + 0.5f);
        });
    }
    const size_t at = drawn.find(whole);
    if (at == std::u32string::npos) return std::nullopt;
    const auto first = seen.begin() + ptrdiff_t(at);
    return long(std::count(first, first + ptrdiff_t(whole.size()), false));
}

// The help of the selected row reads whole under the page's rows on every
// page of both games' windows, on the default screen, a 4:3 one and a
// small one: pages with a section above their rows (the update check and
// tools of General, the lights of Lighting) give the rows less room, so the
// help is not pushed below what the page shows.
TEST(SettingsWindow, TheSelectedRowsHelpReadsWholeOnEveryPage) {
    constexpr ImU32 kHelpRgb = IM_COL32(167, 188, 204, 0);
    for (const ImVec2 screen : {ImVec2(1280, 720), ImVec2(1024, 768), ImVec2(800, 600)}) {
        for (const Runtime game : {Runtime::Main, Runtime::Native}) {
            SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y
                                            << (game == Runtime::Main ? ", main game" : ", second game"));
            Shown s(screen.x, screen.y);
            s.runtime = game;
            s.gui.make_current();
            const ImFont& font = *s.gui.io().Fonts->Fonts[0];
            ImGui::SetCurrentContext(nullptr);
            for (const Page page : menu::kPages) {
                s.menu.select_page(page);
                const std::vector<menu::Row> rows = menu::rows(page, s.settings, s.tools, false);
                if (rows.empty()) continue;
                s.frames(3);
                const ImGuiWindow* w = s.window();
                ASSERT_NE(w, nullptr);
                // Its reason when the runtime lacks it, else its help.
                const auto reason = runtime::unavailable(game, rows[0].item);
                const std::string_view help = reason ? *reason : runtime::help(game, rows[0].item, rows[0].help);
                const std::optional<long> hidden = hidden_of(*s.gui.context(), *w, kHelpRgb, font, help);
                if (!hidden) {
                    ADD_FAILURE() << menu::label(page) << ", not drawn: " << help;
                    continue;
                }
                EXPECT_EQ(*hidden, 0) << menu::label(page) << ": " << help;
            }
        }
    }
}

// With rewind history the Simulation page draws its timeline under the
// help; the rows leave it room, so its last lines read whole above the
// footer without scrolling the page, and its long lines wrap to the page.
TEST(SettingsWindow, TheSimulationPagesRewindTimelineReadsWholeUnderItsRows) {
    for (const ImVec2 screen : {ImVec2(1280, 720), ImVec2(1024, 768), ImVec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        Shown s(screen.x, screen.y);
        s.tools.rewind_view = debug::RewindView{0, 60, 0, 60, 30, 2, false, false, debug::RewindView::kBackward,
                                                3 * 1048576 + 524288};
        s.gui.make_current();
        const ImFont& font = *s.gui.io().Fonts->Fonts[0];
        const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled) & 0x00FFFFFF;
        const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text) & 0x00FFFFFF;
        ImGui::SetCurrentContext(nullptr);
        s.menu.select_page(Page::Simulation);
        s.frames(3);
        const ImGuiWindow* w = s.window();
        ASSERT_NE(w, nullptr);
        const std::pair<ImU32, std::string_view> lines[] = {
            {text, "Rewind timeline"},
            {weak, "Includes restorable game data: share privately."},
            {weak, "Seeking keeps the recorded future. Resume discards only the part after this point."},
            {weak, "3.5 MiB stored"},
        };
        for (const auto& [rgb, line] : lines) {
            const std::optional<long> hidden = hidden_of(*s.gui.context(), *w, rgb, font, line);
            ASSERT_TRUE(hidden) << "not drawn: " << line;
            EXPECT_EQ(*hidden, 0) << line;
        }
    }
}

// The selected row stays in view when the timeline comes under the help
// and the rows' room shrinks for it.
TEST(SettingsWindow, TheSelectedRowStaysInViewWhenTheRewindTimelineComes) {
    constexpr ImU32 kSelectedRgb = IM_COL32(234, 198, 133, 0);
    constexpr std::string_view kLabel = "Rewind history (seconds)";
    for (const ImVec2 screen : {ImVec2(1280, 720), ImVec2(1024, 768), ImVec2(900, 560)}) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        Shown s(screen.x, screen.y);
        s.settings.rewind_seconds = 30;
        s.menu.select_page(Page::Simulation);
        const std::vector<menu::Row> rows = menu::rows(Page::Simulation, s.settings, s.tools, false);
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const menu::Row& r) { return r.label == kLabel; });
        ASSERT_NE(row, rows.end());
        s.menu.selected = size_t(row - rows.begin());
        s.menu.moved = true;
        s.frames(3);
        const ImFont& font = *s.gui.io().Fonts->Fonts[0];
        ASSERT_EQ(hidden_of(*s.gui.context(), *s.window(), kSelectedRgb, font, kLabel), 0) << "in view before";
        s.tools.rewind_view = debug::RewindView{0, 60, 0, 60, 30, 2, false, false, debug::RewindView::kBackward, 10};
        s.frames(3);
        EXPECT_EQ(hidden_of(*s.gui.context(), *s.window(), kSelectedRgb, font, kLabel), 0) << "in view after";
    }
}

}  // namespace window_test
}  // namespace morvek_pc::settings::overlay
