// The preset window: its actions on the manager, then the ImGui drawing run
// headless (no platform or renderer backend: a display size, a built font
// atlas and one NewFrame/Render per frame). Which widgets exist and are
// enabled is seen by moving the mouse over the window, since ImGui records
// only what is hovered.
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
#include "tests/support/preset_library.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::library {
namespace {

namespace fs = std::filesystem;
using morvek_test::preset_library;
using morvek_test::preset_look;
using morvek_test::read_text;
using morvek_test::write_text;

Settings look(size_t i) {
    Settings s;
    s.graphics = preset_look(i).graphics;
    s.sharp_text = preset_look(i).sharp_text;
    return s;
}

Manager with_presets(const morvek_test::TempDir& dir, size_t count) {
    EXPECT_TRUE(write_text(dir / "presets.json", morvek_test::presets_json(count)));
    return Manager::make(dir / "presets.json");
}

storage::detail::RenameOps refusing() {
    return storage::detail::RenameOps{
        [](const fs::path&, const fs::path&) { return EROFS; },
        [](std::chrono::milliseconds) {},
    };
}

TEST(PresetWindow, SavingANewPresetSelectsIt) {
    morvek_test::TempDir dir;
    Manager m = Manager::make(dir / "presets.json");
    m.name_input = "  Night run ";
    m.save(look(7));
    EXPECT_EQ(m.status, "Saved");
    ASSERT_EQ(m.library.custom.size(), 1u);
    EXPECT_EQ(m.library.custom[0], (Named{"Night run", preset_look(7)}));
    EXPECT_EQ(m.selected, 0u);
    EXPECT_EQ(m.name_input, "  Night run ") << "the field keeps the typed text";
    EXPECT_EQ(Manager::make(dir / "presets.json").library, m.library);

    // Selected now: the same button overwrites, ignoring the field.
    m.name_input = "ignored";
    m.save(look(8));
    EXPECT_EQ(m.status, "Saved");
    EXPECT_EQ(m.library.custom[0], (Named{"Night run", preset_look(8)}));
}

TEST(PresetWindow, SaveRefusals) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 2);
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
    Manager full = with_presets(dir, 128);
    const std::string full_text = read_text(dir / "presets.json");
    full.name_input = "One more";
    full.save(look(300));
    EXPECT_EQ(full.status, "At most 128 user presets are supported");
    EXPECT_EQ(full.library.custom.size(), 128u);
    EXPECT_EQ(read_text(dir / "presets.json"), full_text);
}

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
    m.choose(1);
    EXPECT_EQ(m.name_input, "edited");
    m.choose(std::nullopt);
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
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
    m.name_input = "PRESET 2";
    m.rename_selected();
    EXPECT_EQ(m.status, "Renamed");
    EXPECT_EQ(m.library.custom[1].name, "PRESET 2");
    m.name_input = "preset 3";
    m.rename_selected();
    EXPECT_EQ(m.status, "A user preset already has that name");
    m.name_input = " Dusk ";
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
    EXPECT_EQ(m.library.custom[0].name, "Preset 2") << "later presets move up";
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
    m.choose(1);
    m.remove_selected();
    m.choose(0);
    m.remove_selected();
    EXPECT_TRUE(m.library.custom.empty());
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "");
    EXPECT_EQ(Manager::make(dir / "presets.json").library, Library{});
}

TEST(PresetWindow, ApplyAndOverwriteOfAVanishedPreset) {
    morvek_test::TempDir dir;
    Manager m = with_presets(dir, 3);
    EXPECT_EQ(m.apply_selected(), std::nullopt);
    m.choose(2);
    EXPECT_EQ(m.apply_selected(), (Choice{Choice::User{2}}));
    const std::string before = read_text(dir / "presets.json");
    ASSERT_TRUE(m.replace(preset_library(1)).ok());
    const std::string shorter = read_text(dir / "presets.json");
    m.save(look(40));
    EXPECT_EQ(m.status, "User preset no longer exists");
    EXPECT_EQ(read_text(dir / "presets.json"), shorter);
    EXPECT_NE(before, shorter);
}

TEST(PresetWindow, AFailedWriteLeavesEverything) {
    morvek_test::TempDir dir;
    with_presets(dir, 2);
    Manager m = Manager::make(dir / "presets.json", refusing());
    const std::string text = read_text(dir / "presets.json");
    const std::string message = "Save " + (dir / "presets.json").string() + ": Read-only file system";

    m.name_input = "New";
    m.save(look(5));
    EXPECT_EQ(m.status, message);
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(m.name_input, "New");

    m.choose(1);
    m.save(look(5));
    EXPECT_EQ(m.status, message);
    m.name_input = "Renamed";
    m.rename_selected();
    EXPECT_EQ(m.status, message);
    m.remove_selected();
    EXPECT_EQ(m.status, message);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Renamed");
    EXPECT_EQ(m.library, preset_library(2));
    EXPECT_EQ(read_text(dir / "presets.json"), text);
}

// ---------------------------------------------------------------------------
// Drawing

class Gui {
public:
    Gui(float width, float height) : context_(ImGui::CreateContext()) {
        ImGuiIO& io = io_();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::SetCurrentContext(nullptr);
    }
    ~Gui() { ImGui::DestroyContext(context_); }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // One frame with the mouse at `mouse` (by default outside everything).
    std::optional<Choice> frame(Manager& m, const Settings& s, ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX),
                                bool down = false) {
        ImGui::SetCurrentContext(context_);
        io_().MousePos = mouse;
        io_().MouseDown[0] = down;
        ImGui::NewFrame();
        auto choice = m.show(*context_, s);
        EXPECT_EQ(ImGui::GetCurrentContext(), context_) << "the caller's context is put back";
        ImGui::Render();
        return choice;
    }

    std::optional<Choice> click(Manager& m, const Settings& s, ImVec2 at) {
        std::optional<Choice> choice;
        for (const bool down : {false, true, false})
            if (auto c = frame(m, s, at, down)) {
                EXPECT_FALSE(choice) << "one choice per click";
                choice = c;
            }
        return choice;
    }

    ImGuiWindow* window() {
        ImGui::SetCurrentContext(context_);
        return ImGui::FindWindowByName("Visual presets");
    }

    ImGuiID id(const char* label) { return ImHashStr(label, 0, window()->ID); }

    // Where each widget of the window first reacts to the mouse, and
    // whether it is enabled there (ImGui marks a disabled widget hovered too).
    struct Item {
        ImVec2 at;
        bool enabled = false;
    };
    using Sweep = std::map<ImGuiID, Item>;
    Sweep sweep(Manager& m, const Settings& s) {
        for (int i = 0; i < 3; ++i) frame(m, s);  // a new window fits its contents first
        const ImGuiWindow* w = window();
        Sweep out;
        const float right = std::min(w->Pos.x + w->Size.x, io_().DisplaySize.x);
        const float bottom = std::min(w->Pos.y + w->Size.y, io_().DisplaySize.y);
        for (float y = w->Pos.y + 1; y < bottom; y += 4) {
            for (float x = w->Pos.x + 1; x < right; x += 8) {
                frame(m, s, ImVec2(x, y));
                if (context_->HoveredId != 0)
                    out.emplace(context_->HoveredId, Item{ImVec2(x, y), !context_->HoveredIdDisabled});
            }
        }
        frame(m, s);
        return out;
    }

    // What one frame writes, through ImGui's text log, which the end of the
    // window hands to the clipboard.
    std::string text(Manager& m, const Settings& s) {
        ImGui::SetCurrentContext(context_);
        std::string out;
        io_().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
        io_().ClipboardUserData = &out;
        io_().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io_().MouseDown[0] = false;
        ImGui::NewFrame();
        ImGui::LogToClipboard();
        m.show(*context_, s);
        ImGui::LogFinish();
        ImGui::Render();
        io_().SetClipboardTextFn = nullptr;
        // The log's blank lines follow the layout's vertical gaps.
        std::string lines;
        for (size_t at = 0; at < out.size();) {
            const size_t end = std::min(out.find('\n', at), out.size());
            if (end > at) lines += out.substr(at, end - at) + "\n";
            at = end + 1;
        }
        return lines;
    }

    ImGuiContext* context() { return context_; }

private:
    ImGuiIO& io_() { return context_->IO; }
    ImGuiContext* context_;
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
    m.status = std::string(2000, 'x');
    {
        Gui gui(1920, 1080);
        for (int i = 0; i < 3; ++i) gui.frame(m, Settings{});
        ASSERT_NE(gui.window(), nullptr);
        EXPECT_EQ(gui.window()->Size.x, 460);
    }
    {
        Gui gui(400, 300);
        for (int i = 0; i < 3; ++i) gui.frame(m, Settings{});
        ASSERT_NE(gui.window(), nullptr);
        EXPECT_LE(gui.window()->Size.x, 368);
        EXPECT_LE(gui.window()->Size.y, 268);
    }
}

TEST(PresetWindowDrawing, Texts) {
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
    EXPECT_EQ(opened(), head +
                            "Save current graphics as\n"
                            "{ New preset… }\n"
                            "{ Preset name }\n"
                            "[ Save new preset ] [ Apply ] [ Rename ] [ Delete ]\n" +
                            tail);
    m.library.automatic = Auto{preset_look(60), "High, 4x MSAA", "Test GPU", {2560, 1440}, 144, false,
                               "Lowered the shadow maps"};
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
    for (int i = 0; i < 70; ++i) typed += "é";
    gui.context()->IO.AddInputCharactersUTF8(typed.c_str());
    gui.frame(m, s);
    gui.frame(m, s);
    std::string want;
    for (int i = 0; i < 64; ++i) want += "é";
    EXPECT_EQ(m.name_input, want);
    gui.click(m, s, none.at(gui.id("Save new preset")).at);
    EXPECT_EQ(m.status, "Saved");
    EXPECT_EQ(m.selected, 2u);

    // A selection, and an automatic preset: a window opened now shows both.
    m.library.automatic = Auto{preset_look(60), "Q", "GPU", {800, 600}, 30, false, "note"};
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
    const ImVec2 close(w->Pos.x + w->Size.x - ImGui::GetFrameHeight() / 2 - 2, w->Pos.y + ImGui::GetFrameHeight() / 2);
    EXPECT_EQ(again.click(m, s, close), std::nullopt);
    EXPECT_FALSE(m.open);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Preset 2");
    EXPECT_EQ(m.status, "last words");
    m.open = true;
    again.frame(m, s);
    EXPECT_EQ(m.selected, 1u);
    EXPECT_EQ(m.name_input, "Preset 2");
}

}  // namespace
}  // namespace morvek_pc::settings::library
