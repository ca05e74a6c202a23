// The visual preset picker and the command buttons, drawn headless
// (tests/support/gui_harness) over preset libraries built in code
// (tests/support/preset_library).
#include "pc/settings_window/overlay/actions.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "tests/support/gui_harness.h"
#include "tests/support/preset_library.h"

namespace morvek_pc::settings::overlay {
namespace actions_test {

using library::Choice;
using library::Library;
using morvek_test::GuiHarness;
using runtime::Runtime;

// Builds the settings side of a comparison. A visual preset is graphics and sharp text together,
// so both are set here: `look(8, true)` reads "Modern High" in the cases below, while `look(8,
// false)` has the same graphics and reads "Custom". The other fields keep their defaults.
Settings look(uint16_t preset, bool sharp) {
    Settings s;
    s.graphics = presets::preset(preset);
    s.sharp_text = sharp;
    return s;
}

// The library side of the same pair: an entry made with `visual(8, true)` holds the look that
// `look(8, true)` puts into settings, so the two match.
library::Visual visual(uint16_t preset, bool sharp) { return library::Visual{presets::preset(preset), sharp}; }

// The state one test draws with. Edits pile up in `edits` across frames until a test clears them,
// so a comparison with the whole vector also shows that earlier frames added nothing.
struct Rig {
    GuiHarness gui{1000, 600};
    std::vector<Edit> edits;
    menu::Menu menu;

    // The returned closure owns a copy of `body` and can be replayed for many frames, but whatever
    // `body` captured by reference must outlive it. The window gets the same place and size in
    // each frame, so a point found by a sweep still hits the same widget in a later click. The
    // title "Page" is the name the sweeps look up.
    GuiHarness::Body in_window(std::function<void()> body) {
        return [body] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 500));
            ImGui::Begin("Page");
            body();
            ImGui::End();
        };
    }
    // Draws only the picker and returns the logged text: the window title on one line, then the
    // combo's current value between braces.
    std::string shown(const Library& library, const Settings& settings) {
        return gui.text(in_window([&] { preset_widget(*gui.context(), library, settings, edits); }));
    }
};

TEST(PresetPicker, NamesTheMatchingPreset) {
    Library saved = morvek_test::preset_library(2);
    saved.custom.push_back({"Mine", visual(8, true)});
    saved.custom.push_back({"Mine again", visual(8, true)});
    // Copied after the two equal presets were added, so `automatic` differs from `saved` in its
    // automatic entry alone. The look (8, true) then matches that entry, two saved presets and a
    // built-in one, and the name shown tells which of them comes first.
    Library automatic = saved;
    automatic.automatic = library::Auto{visual(8, true), "High", "GPU", {1280, 720}, 60, true, ""};
    // `library` is a reference, so the libraries must be declared before the table and outlive it.
    struct Case {
        const char* name;
        const Library& library;
        Settings settings;
        const char* shown;
    };
    const Library none;
    const Case cases[] = {
        {"a modern preset needs its sharp text", none, look(8, false), "Custom"},
        {"a classic preset needs it off", none, look(0, true), "Custom"},
        {"the built-in one", none, look(8, true), "Modern High"},
        {"the original look", none, Settings{}, "Original"},
        {"a saved preset wins, the first of two equal ones", saved, look(8, true), "Mine"},
        {"the automatic one wins over both", automatic, look(8, true), "Auto-optimised"},
        {"a saved preset's own look", saved, [] {
             // Settings are put together from the second preset of the test library. The index
             // counts from 0 and the names from 1, so index 1 is expected as "Preset 2".
             Settings s;
             s.graphics = morvek_test::preset_look(1).graphics;
             s.sharp_text = morvek_test::preset_look(1).sharp_text;
             return s;
         }(), "Preset 2"},
    };
    for (const Case& c : cases) {
        Rig rig;
        EXPECT_EQ(rig.shown(c.library, c.settings), "Page\n{ " + std::string(c.shown) + " }\n") << c.name;
    }
}

TEST(PresetPicker, AClickAsksForThatPreset) {
    Rig rig;
    const Library saved = morvek_test::preset_library(2);
    // The settings are const: the picker can only ask for a change by appending an edit, which is
    // what this test checks.
    const Settings settings = look(3, false);
    const auto body = rig.in_window([&] { preset_widget(*rig.gui.context(), saved, settings, rig.edits); });
    const GuiHarness::Sweep page = rig.gui.sweep("Page", body);
    // Text after "##" is not drawn but counts towards the ID, so the combo is found by its ID
    // within the window that holds it.
    const auto combo = page.find(GuiHarness::id(rig.gui.window("Page"), "##visual-preset-picker"));
    ASSERT_NE(combo, page.end());
    rig.gui.click(combo->second.at, body);
    ASSERT_EQ(rig.gui.popups().size(), 1u);
    // An open combo list is a window of its own, so it needs a second sweep under the popup's
    // name.
    const GuiHarness::Sweep list = rig.gui.sweep(rig.gui.popups()[0]->Name, body);
    std::vector<ImVec2> entries;
    for (const auto& [id, item] : list) entries.push_back(item.at);
    // The sweep is keyed by item ID, which says nothing about the place in the list. Sorting by
    // height on the screen makes the index the entry's position.
    std::sort(entries.begin(), entries.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
    ASSERT_EQ(entries.size(), 15u) << "13 built-in, then the two saved";
    // Opening the list and passing the pointer over its entries must not ask for a preset; only
    // the click below may.
    EXPECT_TRUE(rig.edits.empty());
    rig.gui.click(entries[14], body);
    // Entries 0 to 12 are built in, so 13 is the first saved preset and 14 the second, which the
    // edit names by its index among the saved ones: 14 - 13 = 1.
    EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::VisualPreset{Choice{Choice::User{1}}}}}));
}

// The buttons of a row by label: where each reacts and whether it is
// enabled.
std::map<std::string, GuiHarness::Item> buttons(Rig& rig, const GuiHarness::Body& body,
                                                std::initializer_list<const char*> labels) {
    // One sweep serves all the labels. A label without a matching item is left out of the result
    // instead of failing here, so callers check the size before they use `at`.
    const GuiHarness::Sweep sweep = rig.gui.sweep("Page", body);
    const ImGuiWindow* page = rig.gui.window("Page");
    std::map<std::string, GuiHarness::Item> out;
    for (const char* label : labels) {
        const auto found = sweep.find(GuiHarness::id(page, label));
        if (found != sweep.end()) out[label] = found->second;
    }
    return out;
}

// What a frame with the pointer resting at `at` writes, tooltips included
// (through ImGui's text log, as GuiHarness::text).
std::string hovered_text(Rig& rig, const GuiHarness::Body& body, ImVec2 at) {
    // This frame puts the pointer in place, so hovering is established before the frame that is
    // logged.
    rig.gui.frame(body, at);
    rig.gui.make_current();
    ImGuiIO& io = rig.gui.io();
    std::string out;
    // ImGui hands the finished log to the clipboard function. This one has no captures, as a plain
    // function pointer requires, and reaches `out` through the user data.
    io.SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    io.ClipboardUserData = &out;
    io.MousePos = at;
    // The frame is driven by hand because logging has to start after NewFrame and finish before
    // Render, with the body drawn in between.
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    body();
    ImGui::LogFinish();
    ImGui::Render();
    // The handler writes into a local string, so it is taken out before that string goes away.
    io.SetClipboardTextFn = nullptr;
    return out;
}

TEST(ActionButtons, TheMovementRowInBothGames) {
    for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
        Rig rig;
        const auto body = rig.in_window([&] { movement_buttons(*rig.gui.context(), runtime, rig.edits); });
        // The export button's label depends on the runtime, and the ID follows from the label, so
        // the lookup must use the matching text.
        const char* exporting = runtime == Runtime::Main ? "Export imported moves\u2026" : "Export Brennomar moves\u2026";
        const auto found = buttons(rig, body, {"Import Brennomar moves\u2026", exporting});
        ASSERT_EQ(found.size(), 2u);
        const GuiHarness::Item import = found.at("Import Brennomar moves\u2026");
        EXPECT_EQ(import.enabled, runtime == Runtime::Main);
        EXPECT_TRUE(found.at(exporting).enabled);

        // Both buttons are clicked in both runtimes. The main one must give import, then export,
        // in click order; the native one only export, because its import button is disabled.
        rig.gui.click(import.at, body);
        rig.gui.click(found.at(exporting).at, body);
        if (runtime == Runtime::Main) {
            EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::ImportMoves{}}, Edit{Edit::ExportMoves{}}}));
        } else {
            EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::ExportMoves{}}})) << "a disabled click appends none";
            const std::string hovered = hovered_text(rig, body, import.at);
            EXPECT_NE(hovered.find("This imports Brennomar moves into M1."), std::string::npos) << hovered;
        }
    }
}

TEST(ActionButtons, OneEditPerClickOnTheGeneralRow) {
    for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
        Rig rig;
        const auto body = rig.in_window([&] { general_buttons(*rig.gui.context(), rig.menu, runtime, rig.edits); });
        // An empty optional marks the one button that appends no edit and instead sets a flag in
        // the menu.
        const std::pair<const char*, std::optional<Edit>> cases[] = {
            {"Benchmarks\u2026", Edit{Edit::OpenBenchmarks{}}},
            {"Presets / save as\u2026", Edit{Edit::OpenPresets{}}},
            {"Controls\u2026", Edit{Edit::OpenControls{}}},
            {"Touch controls\u2026", std::nullopt},
            {"Randomizer\u2026 (F7)", Edit{Edit::ToggleRandomizer{}}},
            {"Save diagnostic report\u2026", Edit{Edit::SaveDiagnostics{}}},
            {"Import rewind recording\u2026", Edit{Edit::ImportRewind{}}},
        };
        const auto found = buttons(rig, body,
                                   {"Benchmarks\u2026", "Presets / save as\u2026", "Controls\u2026",
                                    "Touch controls\u2026", "Randomizer\u2026 (F7)", "Save diagnostic report\u2026",
                                    "Import rewind recording\u2026"});
        ASSERT_EQ(found.size(), 7u);
        for (const auto& [label, edit] : cases) {
            // Cleared for each label, so the comparison covers the edits of this click alone.
            rig.edits.clear();
            EXPECT_TRUE(found.at(label).enabled) << label;
            rig.gui.click(found.at(label).at, body);
            if (edit) {
                EXPECT_EQ(rig.edits, (std::vector<Edit>{*edit})) << label;
            } else {
                EXPECT_TRUE(rig.edits.empty());
                EXPECT_TRUE(rig.menu.touch_open) << "the dialog opens through the menu";
            }
        }
    }
}

TEST(ActionButtons, AReasonDisablesTheButtonAndShowsOnHover) {
    Rig rig;
    // Importing moves is unavailable in the native runtime, which makes it a fitting edit to probe
    // a disabled button with.
    const Edit moves{Edit::ImportMoves{}};
    const auto body = rig.in_window(
        [&] { action_button(*rig.gui.context(), "Import##probe", moves, Runtime::Native, rig.edits); });
    const auto found = buttons(rig, body, {"Import##probe"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found.at("Import##probe").enabled);
    const std::string logged = hovered_text(rig, body, found.at("Import##probe").at);
    // The expected reason comes from the same function that decides availability, so rewording it
    // does not break the test. Dereferencing the optional relies on the native runtime having a
    // reason for this edit.
    EXPECT_NE(logged.find(*runtime::unavailable_edit(Runtime::Native, moves)), std::string::npos) << logged;
    rig.gui.click(found.at("Import##probe").at, body);
    EXPECT_TRUE(rig.edits.empty());
}

}  // namespace actions_test
}  // namespace morvek_pc::settings::overlay
