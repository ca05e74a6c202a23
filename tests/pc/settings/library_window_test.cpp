// The preset window: its actions on the manager, then the ImGui drawing run
// headless (tests/support/gui_harness).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "pc/settings/library.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/preset_library.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::library {
namespace {

namespace fs = std::filesystem;
using morvek_test::GuiHarness;
using morvek_test::preset_library;
using morvek_test::preset_look;
using morvek_test::read_text;
using morvek_test::write_text;

// Copies the fixture's graphics and text flag into otherwise default settings, so that saving
// look(i) must produce a preset equal to preset_look(i). The tests use different numbers to tell
// an old look from a new one.
Settings look(size_t i) {
    Settings s;
    s.graphics = preset_look(i).graphics;
    s.sharp_text = preset_look(i).sharp_text;
    return s;
}

// Writes the fixture file first and then loads it, so the manager starts from disk as it would in
// use. A second call with the same directory replaces the file. Fixture names count from one:
// index 1 is "Preset 2". The check is an EXPECT because an ASSERT cannot be used in a function
// that returns a value.
Manager with_presets(const morvek_test::TempDir& dir, size_t count) {
    EXPECT_TRUE(write_text(dir / "presets.json", morvek_test::presets_json(count)));
    return Manager::make(dir / "presets.json");
}

// File operations for a disk that cannot be written: the rename reports the errno value EROFS, and
// the sleep returns at once so that waiting between attempts would cost the test no time.
storage::detail::RenameOps refusing() {
    return storage::detail::RenameOps{
        [](const fs::path&, const fs::path&) { return EROFS; },
        [](std::chrono::milliseconds) {},
    };
}

// One button does two jobs, decided by the selection: without one, save() adds a preset under the
// typed name; with one, it overwrites the selected preset.
TEST(PresetWindow, SavingANewPresetSelectsIt) {
    morvek_test::TempDir dir;
    Manager m = Manager::make(dir / "presets.json");
    // The outer spaces check that the stored name is trimmed while the field itself is left as
    // typed.
    m.name_input = "  Night run ";
    m.save(look(7));
    EXPECT_EQ(m.status, "Saved");
    ASSERT_EQ(m.library.custom.size(), 1u);
    EXPECT_EQ(m.library.custom[0], (Named{"Night run", preset_look(7)}));
    EXPECT_EQ(m.selected, 0u);
    EXPECT_EQ(m.name_input, "  Night run ") << "the field keeps the typed text";
    // A second manager reads the same file, which shows that the save reached the disk and not
    // just the memory of the first.
    EXPECT_EQ(Manager::make(dir / "presets.json").library, m.library);

    // Selected now: the same button overwrites, ignoring the field.
    m.name_input = "ignored";
    // Index 0 is still selected from the first save, so the look changes from 7 to 8 and the name
    // stays "Night run".
    m.save(look(8));
    EXPECT_EQ(m.status, "Saved");
    EXPECT_EQ(m.library.custom[0], (Named{"Night run", preset_look(8)}));
}

// A refused save changes only the status: the library, the selection and the typed text all stay,
// so the user can correct the name and try again.
TEST(PresetWindow, SaveRefusals) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 2);
    // Three separate name rules: empty, taken by a built-in preset, and taken by a user preset.
    // The last entry is in lower case while the fixture holds "Preset 2", so names that differ
    // only in case count as the same.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Use a name of 1–64 visible characters"},
        {"Modern ultra", "That name belongs to a built-in preset"},
        {"preset 2", "A user preset already has that name"},
    };
    for (const auto& [name, message] : cases) {
        m.name_input = name;
        m.save(look(9));
        EXPECT_EQ(m.status, message);
        EXPECT_EQ(m.library, preset_library(2));
        EXPECT_FALSE(m.selected);
        EXPECT_EQ(m.name_input, name);
    }
    // Rewrites the same file with exactly the permitted number of presets, so one more is refused
    // although its name is free.
    Manager full = with_presets(dir, 128);
    // Read before the attempt, so the comparison at the end shows that a refused save leaves the
    // file's bytes alone.
    const std::string full_text = read_text(dir / "presets.json");
    full.name_input = "One more";
    full.save(look(300));
    EXPECT_EQ(full.status, "At most 128 user presets are supported");
    EXPECT_EQ(full.library.custom.size(), 128u);
    EXPECT_EQ(read_text(dir / "presets.json"), full_text);
}

// The field follows the selection only when the selection changes. The window may therefore pass
// on the same choice repeatedly without wiping out what the user is typing.
TEST(PresetWindow, SelectionFillsAndEmptiesTheField) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 3);
    m.name_input = "typed";
    m.choose(std::nullopt);
    EXPECT_EQ(m.name_input, "typed") << "no change of selection, no change of the field";
    m.choose(1);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Preset 2");
    m.name_input = "edited";
    // Choosing the selected preset again is no change, so the edited text survives.
    m.choose(1);
    EXPECT_EQ(m.name_input, "edited");
    // Going from a selection to none is a change, so this time the field is emptied, unlike the
    // first call above.
    m.choose(std::nullopt);
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
    // Three presets have indices 0 to 2, so 9 is out of range and must not be kept as a selection.
    m.choose(9);
    EXPECT_FALSE(m.selected) << "an index beyond the list selects nothing";
}

TEST(PresetWindow, Rename) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 3);
    m.name_input = "x";
    m.rename_selected();
    EXPECT_EQ(m.status, "Choose a user preset to rename");
    m.choose(1);
    // Differs from the preset's present name only in case. The check for duplicates has to leave
    // out the preset being renamed, or this would be refused as a clash with itself.
    m.name_input = "PRESET 2";
    m.rename_selected();
    EXPECT_EQ(m.status, "Renamed");
    EXPECT_EQ(m.library.custom[1].name, "PRESET 2");
    // This clashes with another preset, index 2, again regardless of case.
    m.name_input = "preset 3";
    m.rename_selected();
    EXPECT_EQ(m.status, "A user preset already has that name");
    m.name_input = " Dusk ";
    // rename() hands its result back to the caller, where rename_selected() reports through the
    // status text. The spaces around the name are trimmed here too.
    ASSERT_TRUE(m.rename().ok());
    EXPECT_EQ(m.library.custom[1].name, "Dusk");
    EXPECT_EQ(Manager::make(dir / "presets.json").library.custom[1].name, "Dusk");
    EXPECT_EQ(m.library.custom[1].visual, preset_look(1)) << "the look stays";
}

TEST(PresetWindow, Delete) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 3);
    m.remove_selected();
    EXPECT_EQ(m.status, "Choose a user preset to remove");
    m.choose(0);
    m.remove_selected();
    EXPECT_EQ(m.status, "Deleted");
    ASSERT_EQ(m.library.custom.size(), 2u);
    // Indices are positions in the list, so removing the first preset shifts the rest. That is why
    // the selection is dropped: index 0 would now mean a different preset.
    EXPECT_EQ(m.library.custom[0].name, "Preset 2") << "later presets move up";
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
    // Two presets are left, so this removes "Preset 3" and the next pair of calls removes "Preset
    // 2", which empties the list from its end.
    m.choose(1);
    m.remove_selected();
    m.choose(0);
    m.remove_selected();
    EXPECT_TRUE(m.library.custom.empty());
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
    // The file left after the last deletion must still load, and as an empty library.
    EXPECT_EQ(Manager::make(dir / "presets.json").library, Library{});
}

TEST(PresetWindow, ApplyAndOverwriteOfAVanishedPreset) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 3);
    // With nothing selected there is no choice to hand back.
    EXPECT_EQ(m.apply_selected(), std::nullopt);
    m.choose(2);
    EXPECT_EQ(m.apply_selected(), (Choice{Choice::User{2}}));
    const std::string before = read_text(dir / "presets.json");
    // Shortens the list to one preset while index 2 stays selected, so the selection now points
    // past the end.
    ASSERT_TRUE(m.replace(preset_library(1)).ok());
    const std::string shorter = read_text(dir / "presets.json");
    // The overwrite must check the stale index before using it. It reports the loss and does not
    // fall back to adding a new preset.
    m.save(look(40));
    EXPECT_EQ(m.status, "User preset no longer exists");
    EXPECT_EQ(read_text(dir / "presets.json"), shorter);
    // Shows that replace() really rewrote the file, so the comparison just before it was against
    // the shorter list.
    EXPECT_NE(before, shorter);
}

TEST(PresetWindow, AFailedWriteLeavesEverything) {
    morvek_test::TempDir dir;
    // Called only to put the file in place; the manager under test is made next, with file
    // operations that refuse.
    with_presets(dir, 2);
    Manager m = Manager::make(dir / "presets.json", refusing());
    const std::string text = read_text(dir / "presets.json");
    // The message names the action, the full path and the system's text for EROFS.
    const std::string message = "Save " + (dir / "presets.json").string() + ": Read-only file system";

    m.name_input = "New";
    m.save(look(5));
    EXPECT_EQ(m.status, message);
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "New");

    // Choosing writes nothing and so still works, which lets the overwrite, rename and delete
    // paths each fail in turn.
    m.choose(1);
    m.save(look(5));
    EXPECT_EQ(m.status, message);
    m.name_input = "Renamed";
    m.rename_selected();
    EXPECT_EQ(m.status, message);
    m.remove_selected();
    EXPECT_EQ(m.status, message);
    // The failed delete must not clear the selection or the field, as a successful one does.
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Renamed");
    EXPECT_EQ(m.library, preset_library(2));
    EXPECT_EQ(read_text(dir / "presets.json"), text);
}

// ---------------------------------------------------------------------------
// Drawing

// The preset window in the one headless context of the GUI tests.
class Gui {
public:
    Gui(float width, float height) : harness_(width, height) {}

    // One frame with the mouse at `mouse` (by default outside everything).
    std::optional<Choice> frame(Manager& m, const Settings& s, ImVec2 mouse = GuiHarness::kNoMouse,
                                bool down = false) {
        // Starts empty for each frame, so a choice from an earlier frame cannot be returned twice.
        std::optional<Choice> choice;
        harness_.frame([&] { choice = m.show(*harness_.context(), s); }, mouse, down);
        return choice;
    }

    std::optional<Choice> click(Manager& m, const Settings& s, ImVec2 at) {
        std::optional<Choice> choice;
        // Hover, press, release: ImGui needs a frame to see the mouse over a widget, and a button
        // normally acts when the mouse is let go over it. The choice may come from any of the
        // three frames but from one only.
        for (const bool down : {false, true, false})
            if (auto c = frame(m, s, at, down)) {
                EXPECT_FALSE(choice) << "one choice per click";
                choice = c;
            }
        return choice;
    }

    ImGuiWindow* window() { return harness_.window("Visual presets"); }
    // ImGui derives an ID from the window and the label, so the window has to have been drawn
    // before this is called.
    ImGuiID id(const char* label) { return GuiHarness::id(window(), label); }

    using Sweep = GuiHarness::Sweep;
    // Collects the widgets by ID with their position and enabled state. Any choice returned while
    // sweeping is dropped.
    Sweep sweep(Manager& m, const Settings& s) {
        return harness_.sweep("Visual presets", [&] { m.show(*harness_.context(), s); });
    }
    std::string text(Manager& m, const Settings& s) {
        return harness_.text([&] { m.show(*harness_.context(), s); });
    }
    ImGuiContext* context() { return harness_.context(); }

private:
    GuiHarness harness_;
};

TEST(PresetWindowDrawing, ClosedDrawsNothing) {
    morvek_test::TempDir dir;
    Manager m = Manager::make(dir / "presets.json");
    Gui gui(1280, 720);
    EXPECT_EQ(gui.frame(m, Settings{}), std::nullopt);
    EXPECT_EQ(gui.window(), nullptr);
}

TEST(PresetWindowDrawing, SizeOnFirstUseAndOnASmallScreen) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 20);
    m.open = true;
    // One very long unbroken word, which would stretch the window if its width followed the text.
    m.status = std::string(2000, 'x');
    {
        Gui gui(1920, 1080);
        for (int i = 0; i < 3; ++i) gui.frame(m, Settings{});
        ASSERT_NE(gui.window(), nullptr);
        EXPECT_EQ(gui.window()->Size.x, 460);
    }
    {
        // A new harness, so no size is carried over from the large screen. The limits leave 32
        // pixels in each direction: 400 - 32 = 368 and 300 - 32 = 268.
        Gui gui(400, 300);
        for (int i = 0; i < 3; ++i) gui.frame(m, Settings{});
        ASSERT_NE(gui.window(), nullptr);
        EXPECT_LE(gui.window()->Size.x, 368);
        EXPECT_LE(gui.window()->Size.y, 268);
    }
}

TEST(PresetWindowDrawing, Texts) {
    // In these transcripts square brackets mark buttons, braces mark the fields and a row of
    // dashes marks a separator.
    const std::string head =
        "Visual presets\n"
        "Presets change graphics and HUD text. Gameplay, controls, audio and window preferences are kept.\n"
        "[ Low ] [ Medium ] [ High ] [ Ultra ]\n"
        "Quality tiers preserve the selected weather. Ultra enables the visual enhancements; it does not force "
        "rain, snow or a day cycle.\n"
        "--------------------------------\n";
    const std::string tail = "Built-in and Auto-optimised presets cannot be overwritten, renamed or deleted here.\n";

    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 2);
    m.open = true;
    // A window opened anew, once it has fitted its contents.
    auto opened = [&] {
        Gui gui(1280, 1000);
        for (int i = 0; i < 3; ++i) gui.frame(m, Settings{});
        return gui.text(m, Settings{});
    };
    // With no selection and an empty field, both fields show their placeholder texts. The empty
    // status adds no line.
    EXPECT_EQ(opened(), head +
                            "Save current graphics as\n"
                            "{ New preset… }\n"
                            "{ Preset name }\n"
                            "[ Save new preset ] [ Apply ] [ Rename ] [ Delete ]\n" +
                            tail);
    // Set in memory only. It adds a section of its own above the save controls.
    m.library.automatic = Auto{preset_look(60), "High, 4x MSAA", "Test GPU", {2560, 1440}, 144, false,
                               "Lowered the shadow maps"};
    // Fills the name field as well, so "Preset 2" is expected twice, and the save button changes
    // to overwriting.
    m.choose(1);
    m.status = "Could not read " + std::string(300, 'x') + " with a long message after it";
    EXPECT_EQ(opened(), head +
                            "[ Auto-optimised ]\n"
                            "Test GPU · 2560×1440 · target 144 FPS · High, 4x MSAA\n"
                            "Lowered the shadow maps\n"
                            "--------------------------------\n"
                            "Save current graphics as\n"
                            "{ Preset 2 }\n"
                            "{ Preset 2 }\n"
                            "[ Overwrite graphics ] [ Apply ] [ Rename ] [ Delete ]\n" +
                            tail + m.status + "\n");
}

TEST(PresetWindowDrawing, WidgetsInEachState) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 2);
    m.open = true;
    const Settings s = look(3);
    Gui gui(1280, 1000);

    const auto none = gui.sweep(m, s);
    // Three answers: no value if the widget was not drawn, otherwise whether it was enabled. This
    // separates a hidden button from one shown greyed out.
    auto enabled = [&](const Gui::Sweep& sweep, const char* label) -> std::optional<bool> {
        const auto found = sweep.find(gui.id(label));
        if (found == sweep.end()) return std::nullopt;
        return found->second.enabled;
    };
    for (const char* label : {"Low", "Medium", "High", "Ultra", "##save-preset-target", "##preset-name",
                              "Save new preset"})
        EXPECT_EQ(enabled(none, label), true) << label;
    EXPECT_EQ(enabled(none, "Overwrite graphics"), std::nullopt);
    EXPECT_EQ(enabled(none, "Auto-optimised"), std::nullopt);
    for (const char* label : {"Apply", "Rename", "Delete"}) EXPECT_EQ(enabled(none, label), false) << label;

    // The tiers return their built-in presets and write nothing.
    const std::string text = read_text(dir / "presets.json");
    Settings rain = s;
    rain.graphics.weather.mode = weather::WeatherMode::Rain;
    for (const auto& [tier, preset] : {std::pair{"Low", 11}, {"Medium", 12}, {"High", 8}, {"Ultra", 9}})
        EXPECT_EQ(gui.click(m, rain, none.at(gui.id(tier)).at), (Choice{Choice::BuiltIn{uint16_t(preset)}})) << tier;
    EXPECT_EQ(read_text(dir / "presets.json"), text);

    // Typing into the field: at most 64 characters, counted as characters.
    gui.click(m, s, none.at(gui.id("##preset-name")).at);
    std::string typed;
    // Each "é" takes two bytes in UTF-8, so the 64 characters kept are 128 bytes. A limit counted
    // in bytes would cut the text too early.
    for (int i = 0; i < 70; ++i) typed += "é";
    gui.context()->IO.AddInputCharactersUTF8(typed.c_str());
    gui.frame(m, s);
    gui.frame(m, s);
    std::string want;
    for (int i = 0; i < 64; ++i) want += "é";
    EXPECT_EQ(m.name_input, want);
    gui.click(m, s, none.at(gui.id("Save new preset")).at);
    EXPECT_EQ(m.status, "Saved");
    // Two presets existed before, so the new one is at index 2 and is selected.
    EXPECT_EQ(m.selected, 2u);

    // A selection, and an automatic preset: a window opened now shows both.
    m.library.automatic = Auto{preset_look(60), "Q", "GPU", {800, 600}, 30, false, "note"};
    // A fresh window fits itself to the longer contents. Its IDs can still be looked up through
    // the first one, because both have the same title and labels.
    Gui again(1280, 1000);
    const auto chosen = again.sweep(m, s);
    EXPECT_EQ(enabled(chosen, "Overwrite graphics"), true);
    EXPECT_EQ(enabled(chosen, "Save new preset"), std::nullopt);
    for (const char* label : {"Apply", "Rename", "Delete", "Auto-optimised"})
        EXPECT_EQ(enabled(chosen, label), true) << label;
    EXPECT_EQ(again.click(m, s, chosen.at(gui.id("Auto-optimised")).at), (Choice{Choice::Auto{}}));
    EXPECT_EQ(again.click(m, s, chosen.at(gui.id("Apply")).at), (Choice{Choice::User{2}}));
    again.click(m, s, chosen.at(gui.id("Delete")).at);
    EXPECT_EQ(m.status, "Deleted");
    EXPECT_FALSE(m.selected);

    // Closing keeps the selection, the field and the message.
    m.choose(1);
    m.status = "last words";
    const ImGuiWindow* w = again.window();
    // The close button sits in the title bar's right corner: half a frame height in from the edge,
    // less two pixels, and half a frame height down.
    const ImVec2 close(w->Pos.x + w->Size.x - ImGui::GetFrameHeight() / 2 - 2, w->Pos.y + ImGui::GetFrameHeight() / 2);
    EXPECT_EQ(again.click(m, s, close), std::nullopt);
    EXPECT_FALSE(m.open);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Preset 2");
    EXPECT_EQ(m.status, "last words");
    // Opening again must not reset anything either, so the selection and the field are checked
    // after another frame.
    m.open = true;
    again.frame(m, s);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Preset 2");
}

}  // namespace
}  // namespace morvek_pc::settings::library
