// The bindings editor: its click operations against the state rules, then
// the modal window drawn headless (tests/support/gui_harness).
#include "pc/controls/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/gui_harness.h"

namespace morvek_pc::controls::editor {
namespace {

using bindings::Bindings;
using bindings::Key;
using bindings::PadInput;
using bindings::Target;
using morvek_test::GuiHarness;

// One editor runs through the whole test and no window is drawn, so each step starts from the tab,
// wait and message the step before it left behind.
TEST(EditorOperations, CellsAndTheirWait) {
    Editor e;
    const Bindings b = Bindings::defaults();
    e.select_cell(Target::Up, 0);
    // A wait is a slot, a target and the device whose page was shown. The prompt replaces that one
    // cell's text, which is why cell_text needs the editor as well as the bindings.
    EXPECT_EQ(e.capture, (Capture{0, Target::Up, Device::Keyboard}));
    EXPECT_EQ(e.message, kCaptureMessage);
    EXPECT_EQ(cell_text(e, b, Target::Up, 0), "Press input\u2026");

    e.select_cell(Target::Circle, 1);
    EXPECT_EQ(e.capture, (Capture{1, Target::Circle, Device::Keyboard})) << "the wait moves";
    EXPECT_EQ(cell_text(e, b, Target::Up, 0), "W") << "the first cell shows its binding again";

    // Overwrites the prompt first, so that the check below proves a second click on the waiting
    // cell writes it again rather than finding the old text.
    e.message = "Saved";
    e.select_cell(Target::Circle, 1);
    EXPECT_EQ(e.capture, (Capture{1, Target::Circle, Device::Keyboard})) << "still waiting";
    EXPECT_EQ(e.message, kCaptureMessage);

    // Keyboard is already the shown tab here. The wait has to end even though the page does not
    // change.
    e.select_tab(Device::Keyboard);
    EXPECT_EQ(e.capture, std::nullopt) << "the shown tab cancels too";
    EXPECT_EQ(e.tab, Device::Keyboard);
    e.select_cell(Target::Up, 1);
    e.select_tab(Device::Controller);
    EXPECT_EQ(e.capture, std::nullopt);
    EXPECT_EQ(e.tab, Device::Controller);
    // Same target and slot as the selection on the keyboard page above, but the wait now carries
    // Controller: the device comes from the tab at the moment of the click.
    e.select_cell(Target::Up, 1);
    EXPECT_EQ(e.capture, (Capture{1, Target::Up, Device::Controller})) << "a cell of the shown page";

    e.open = true;
    // Selecting the cell put the prompt in the message, so a distinct text is needed to show that
    // done() leaves the message alone. It drops the wait and the open flag and keeps the tab.
    e.message = "kept";
    e.done();
    EXPECT_FALSE(e.open);
    EXPECT_EQ(e.capture, std::nullopt);
    EXPECT_EQ(e.message, "kept");
    EXPECT_EQ(e.tab, Device::Controller);
}

TEST(EditorOperations, ClearingASlot) {
    Editor e;
    Bindings b = Bindings::defaults();
    e.select_cell(Target::Up, 0);
    // The wait is on Up slot 0 while the × belongs to Circle slot 1, so the cancellation cannot
    // depend on the two being the same cell.
    e.clear_slot(b, Target::Circle, 1);
    EXPECT_EQ(e.capture, std::nullopt) << "a wait elsewhere is cancelled";
    EXPECT_EQ(b[Target::Circle].keys[1], std::nullopt);
    EXPECT_EQ(b[Target::Circle].keys[0], Key::ShiftLeft);
    EXPECT_EQ(cell_text(e, b, Target::Circle, 1), "Unbound");
    EXPECT_EQ(b[Target::Circle].controller, Bindings::defaults()[Target::Circle].controller);

    // clear_slot is given no device; it picks the keyboard or the controller slots by the tab.
    // Setting the field directly is enough to switch it.
    e.tab = Device::Controller;
    e.clear_slot(b, Target::Up, 1);
    EXPECT_EQ(b[Target::Up].controller[1], std::nullopt);
    EXPECT_EQ(b[Target::Up].keys[1], Key::ArrowUp) << "the other page's slot stays";
}

TEST(EditorOperations, ResetsTouchOnlyTheirPage) {
    Bindings b = Bindings::defaults();
    // The user moved W from up to cross and changed the pads.
    b[Target::Up].keys[0].reset();
    b[Target::Cross].keys = {Key::KeyW, Key::Digit1};
    // The empty braces leave the second slot unbound; on the next line they empty all of Cross's
    // controller slots.
    b[Target::Up].controller = {PadInput::button(bindings::Button::South), {}};
    b[Target::Cross].controller = {};
    // Snapshot of both pages after the edits. It is the reference for the page a reset must not
    // touch, and the starting point of the second half.
    const Bindings edited = b;

    Editor e;
    e.select_cell(Target::Up, 0);
    e.reset_page(b);
    EXPECT_EQ(e.capture, std::nullopt);
    // Goes over all targets rather than the edited ones, so a reset that misses a target or spills
    // onto the other device is reported with its index.
    for (size_t t = 0; t < bindings::kTargets; ++t) {
        EXPECT_EQ(b.targets[t].keys, Bindings::defaults().targets[t].keys) << t;
        EXPECT_EQ(b.targets[t].controller, edited.targets[t].controller) << t;
    }
    EXPECT_EQ(b[Target::Up].keys[0], Key::KeyW) << "back on its default target";

    // The first reset already put the keys back to defaults. Without restoring the edits, the
    // comparison of the keys with the snapshot below would fail.
    b = edited;
    e.tab = Device::Controller;
    e.reset_page(b);
    for (size_t t = 0; t < bindings::kTargets; ++t) {
        EXPECT_EQ(b.targets[t].controller, Bindings::defaults().targets[t].controller) << t;
        EXPECT_EQ(b.targets[t].keys, edited.targets[t].keys) << t;
    }
}

TEST(EditorOperations, CellTexts) {
    Editor e;
    Bindings b = Bindings::defaults();
    // Both names are shown whole, whereas W and H appear as bare letters. KanaMode starts with K
    // but not with Key, which catches a rule that cuts too eagerly.
    b[Target::Cross].keys = {Key::Digit1, Key::KanaMode};
    const std::pair<Target, std::string> keyboard[] = {
        {Target::Up, "W"}, {Target::Circle, "ShiftLeft"}, {Target::Cross, "Digit1"}, {Target::Sheathe, "H"}};
    for (const auto& [target, text] : keyboard) EXPECT_EQ(cell_text(e, b, target, 0), text);
    EXPECT_EQ(cell_text(e, b, Target::Cross, 1), "KanaMode") << "no leading Key to drop";
    EXPECT_EQ(cell_text(e, b, Target::Square, 1), "Unbound");
    e.tab = Device::Controller;
    EXPECT_EQ(cell_text(e, b, Target::Up, 1), "Left stick up");
    EXPECT_EQ(cell_text(e, b, Target::Cross, 0), "South (A / Cross)");
    EXPECT_EQ(cell_text(e, b, Target::Bandage, 0), "Unbound");
    EXPECT_EQ(action_label(Target::Up), "Forward / up");
    EXPECT_EQ(action_label(Target::R1), "Crouch / modifier / optional guard \u00B7 R1");
    EXPECT_EQ(action_label(Target::Bandage), "Use bandage (optional)");
}

// ---------------------------------------------------------------------------
// The window

struct Window {
    GuiHarness gui;
    Editor editor;
    Bindings bindings = Bindings::defaults();
    bool second_game = false;
    // Counts the frames in which show() returned true, its report that the bindings changed.
    int changes = 0;

    Window(float w, float h) : gui(w, h) { editor.open = true; }

    // The lambda holds this and reads the members on each call. Tests can therefore alter the
    // editor, bindings or game between frames, but the Window must outlive the body and stay where
    // it is.
    GuiHarness::Body body() {
        return [this] {
            if (editor.show(*gui.context(), bindings, second_game)) ++changes;
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    // The window pointers are looked up anew on each call instead of being stored, since the modal
    // comes and goes with the open flag. With no popup open the result is null.
    ImGuiWindow* modal() {
        const auto popups = gui.popups();
        return popups.empty() ? nullptr : popups.back();
    }
    ImGuiWindow* outer() {
        const auto c = gui.children(modal());
        return c.empty() ? nullptr : c[0];
    }
    // Relies on nesting: the table is the first child of the outer region, which is the first
    // child of the modal. A child placed ahead of either would make these helpers return the wrong
    // window.
    ImGuiWindow* table() {
        const auto c = gui.children(outer());
        return c.empty() ? nullptr : c[0];
    }
};

TEST(EditorWindow, OpenExactlyWhileOpen) {
    Window w(1280, 720);
    w.editor.open = false;
    w.frames(2);
    EXPECT_EQ(w.modal(), nullptr);
    w.editor.open = true;
    w.frames(1);
    ASSERT_NE(w.modal(), nullptr);
    EXPECT_STREQ(w.modal()->Name, "Controls");
    EXPECT_TRUE(w.modal()->Flags & ImGuiWindowFlags_Modal);
    w.editor.open = false;
    w.frames(1);
    EXPECT_EQ(w.modal(), nullptr) << "closed with the flag";
    w.editor.open = true;
    w.frames(3);
    ASSERT_NE(w.modal(), nullptr);
    // The backdrop: black at 100 of 255; a click on it changes nothing.
    const ImVec4 dim = w.gui.context()->Style.Colors[ImGuiCol_ModalWindowDimBg];
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(dim), IM_COL32(0, 0, 0, 100));
    // The modal is centred and its content is 580 wide on a 1280 screen, so a point three pixels
    // from the corner lies well outside it.
    w.gui.click(ImVec2(3, 3), w.body());
    EXPECT_TRUE(w.editor.open);
    EXPECT_NE(w.modal(), nullptr);
    EXPECT_EQ(w.changes, 0);
}

TEST(EditorWindow, Sizes) {
    struct Case {
        float w, h;
        float width, outer, table;  // 0: the content's own height
    };
    // On the 600 wide screen the content is 552, that is 48 less than the screen; at 1280 it stays
    // at 580. Going from 400 to 200 high shrinks the outer region from 340 to 160 while the table
    // holds at 120.
    for (const Case& c : {Case{1280, 720, 580, 0, 420}, Case{600, 400, 552, 340, 120}, Case{1280, 200, 580, 160, 120},
                          Case{1280, 2000, 580, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Window w(c.w, c.h);
        w.frames(4);
        ASSERT_NE(w.modal(), nullptr);
        ASSERT_NE(w.table(), nullptr);
        // Size includes the padding on both sides, so it is taken off twice to get the content
        // width.
        EXPECT_EQ(w.modal()->Size.x - 2 * w.modal()->WindowPadding.x, c.width);
        EXPECT_EQ(w.outer()->Size.x, c.width);
        // ContentSize leaves out a window's own padding, so equality means that nothing scrolls
        // and that the region adds no vertical padding.
        if (c.outer > 0)
            EXPECT_EQ(w.outer()->Size.y, c.outer);
        else
            EXPECT_EQ(w.outer()->Size.y, w.outer()->ContentSize.y) << "fits its content";
        if (c.table > 0)
            EXPECT_EQ(w.table()->Size.y, c.table);
        else
            EXPECT_EQ(w.table()->Size.y, w.table()->ContentSize.y);
        EXPECT_LT(w.table()->ContentSize.y, 1000) << "17 rows";
    }
}

// A message line under the table, as after a rebinding: the outer region
// needs no scroll bar and the foot note's last line stays in view, on the
// screens a player has and on a short one.
TEST(EditorWindow, TheFooterReadsWholeUnderAMessage) {
    for (const float h : {720.0f, 800.0f, 600.0f}) {
        for (const char* message : {"Saved. Release the new input before continuing.",
                                    "Controls not saved: /home/player/.config/morvek-kelvash-dravel-pc/controls.json: "
                                    "No space left on device; the bindings hold until the program closes"}) {
            SCOPED_TRACE(testing::Message() << h << " " << message);
            Window w(1280, h);
            // The window is laid out without a message first, so the line arrives in a window that
            // already has its size, and the frames after it let the sizes settle again.
            w.frames(2);
            w.editor.message = message;
            w.frames(4);
            ASSERT_NE(w.outer(), nullptr);
            EXPECT_FALSE(w.outer()->ScrollbarY);
            EXPECT_LE(w.outer()->ContentSize.y, w.outer()->Size.y);
            // Room for the footer must not be won by squeezing the table below the 120 it keeps on
            // short screens.
            EXPECT_GE(w.table()->Size.y, 120.0f);
        }
    }
}

const std::string kHead =
    "Controls [ Done ]\n"
    "Click a binding, then press a key, button or stick direction. Changes save automatically. \u00D7 clears a "
    "binding; Escape cancels capture.\n";

TEST(EditorWindow, Texts) {
    // At this height the table takes its full content height, as the last case of Sizes checks, so
    // no row is lost to scrolling.
    Window w(1280, 2000);
    w.frames(3);
    const std::string main = w.gui.text(w.body());
    EXPECT_TRUE(main.starts_with(kHead)) << main;
    for (const char* note : {"Actions shown for original layout 1.", "F1 > Movement > Shift / Circle action follows",
                             "Menu buttons stay at their physical positions."})
        EXPECT_NE(main.find(note), std::string::npos) << note;
    EXPECT_EQ(main.find("Bindings are shared with Dravel."), std::string::npos);
    for (const char* line : {"Action", "Primary", "Alternate", "Forward / up", "Use bandage (optional)", "[ W ]",
                             "[ ArrowUp ]", "[ Space ]", "[ Unbound ]", "[ Reset keyboard to defaults ]",
                             "Escape / Enter / F1\u2013F12 keep their menu and tool shortcuts."})
        EXPECT_NE(main.find(line), std::string::npos) << line;
    EXPECT_EQ(main.find(kCaptureMessage), std::string::npos) << "no message line";

    w.second_game = true;
    w.editor.tab = Device::Controller;
    w.editor.message = "Could not save controls";
    const std::string second = w.gui.text(w.body());
    EXPECT_TRUE(second.starts_with(kHead));
    EXPECT_NE(second.find("Bindings are shared with Dravel."), std::string::npos);
    EXPECT_NE(second.find("Original menus: Circle confirms, Cross cancels."), std::string::npos);
    EXPECT_EQ(second.find("Actions shown for original layout 1."), std::string::npos);
    EXPECT_EQ(second.find("Menu buttons stay at their physical positions."), std::string::npos);
    for (const char* line : {"[ DPadUp ]", "[ Left stick up ]", "[ Reset controller to defaults ]",
                             "Could not save controls\n"})
        EXPECT_NE(second.find(line), std::string::npos) << line;
}

// The widgets of the table child, row by row: each row's cell 0, its ×,
// cell 1 and its ×, from a sweep of the window.
std::vector<std::vector<ImVec2>> table_rows(Window& w) {
    // The caller has drawn no frame yet, so the sweep has to come before the table lookup, which
    // needs the window to exist.
    const GuiHarness::Sweep sweep = w.gui.sweep("Controls", w.body());
    const ImGuiWindow* t = w.table();
    std::vector<ImVec2> inside;
    for (const auto& [id, item] : sweep)
        if (t->Rect().Contains(item.at)) inside.push_back(item.at);
    // The sweep is keyed by widget id, which says nothing about position. Ordering by height first
    // puts the widgets of one row next to each other for the grouping below.
    std::sort(inside.begin(), inside.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    std::vector<std::vector<ImVec2>> rows;
    for (const ImVec2 at : inside) {
        // Widgets within 12 of the row's first one share its row. With heights 100, 104 and 125,
        // the first two form a row and the third opens the next.
        if (rows.empty() || at.y - rows.back()[0].y > 12) rows.emplace_back();
        rows.back().push_back(at);
    }
    // Small height differences inside a row can leave its widgets out of order from left to right,
    // so each row is sorted again by x.
    for (auto& row : rows) std::sort(row.begin(), row.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
    return rows;
}

TEST(EditorWindow, Clicks) {
    Window w(1280, 1400);
    // A message line from the start, so that no click moves the centred
    // window.
    w.editor.message = "Saved";
    const auto rows = table_rows(w);
    ASSERT_EQ(rows.size(), bindings::kTargets);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 4u);

    // Cell 1 of circle, then its ×, then reset.
    const size_t circle = size_t(Target::Circle);
    w.gui.click(rows[circle][2], w.body());
    EXPECT_EQ(w.editor.capture, (Capture{1, Target::Circle, Device::Keyboard}));
    EXPECT_EQ(w.editor.message, kCaptureMessage);
    EXPECT_EQ(w.changes, 0);
    // Circle is still waiting, so this click both unbinds W and cancels a wait in another row, yet
    // counts as a single change.
    w.gui.click(rows[size_t(Target::Up)][1], w.body());
    EXPECT_EQ(w.editor.capture, std::nullopt);
    EXPECT_EQ(w.bindings[Target::Up].keys[0], std::nullopt);
    EXPECT_EQ(w.changes, 1);
    // An unbound slot keeps its ×, so the row still has four widgets and the stored positions
    // remain usable.
    EXPECT_NE(w.gui.text(w.body()).find("| Forward / up | [ Unbound ] [ \u00D7 ] | [ ArrowUp ] [ \u00D7 ] |\n"), std::string::npos) << w.gui.text(w.body());

    const ImGuiWindow* outer = w.outer();
    // Swept once and reused for Reset, Controller and Done, which works because none of these
    // clicks moves the window.
    const auto sweep = w.gui.sweep("Controls", w.body());
    w.gui.click(sweep.at(GuiHarness::id(outer, "Reset keyboard to defaults")).at, w.body());
    EXPECT_EQ(w.bindings, Bindings::defaults());
    EXPECT_EQ(w.changes, 2);

    w.gui.click(sweep.at(GuiHarness::id(outer, "Controller")).at, w.body());
    EXPECT_EQ(w.editor.tab, Device::Controller);
    // The position was measured on the keyboard page; it hits the same cell here because both
    // pages share one table layout.
    w.gui.click(rows[0][0], w.body());
    EXPECT_EQ(w.editor.capture, (Capture{0, Target::Up, Device::Controller}));
    // Done is pressed with a wait pending, to show that closing the window ends it too.
    w.gui.click(sweep.at(GuiHarness::id(outer, "Done")).at, w.body());
    EXPECT_FALSE(w.editor.open);
    EXPECT_EQ(w.editor.capture, std::nullopt);
    // One more frame lets show() run with the flag cleared, after which the popup must be gone.
    w.gui.frame(w.body());
    EXPECT_EQ(w.modal(), nullptr);
}

}  // namespace
}  // namespace morvek_pc::controls::editor
