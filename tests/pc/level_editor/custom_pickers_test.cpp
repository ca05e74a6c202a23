// The custom asset pickers: a custom model's scale, axis and material
// textures, and the audio an event action plays.
#include "pc/level_editor/custom/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "tests/support/gui_harness.h"
#include "tests/support/studio_project.h"

namespace morvek_pc::level_editor::custom::picker_checks {
namespace {

// Keys the asset by the ID of its own data, so equal bytes give equal IDs and tests that need two
// assets must supply different contents. The ID is read out before the asset is moved into the map
// and returned for use in models and choices. The import must succeed, as its value is taken
// without a check.
std::string add(Assets& assets, std::string name, Kind kind, morvek_assets::Bytes bytes) {
    Asset asset = Asset::import(std::move(name), kind, std::move(bytes)).value();
    std::string id = asset.data.id();
    assets.emplace(id, std::move(asset));
    return id;
}

morvek_assets::Bytes text(const std::string& s) { return morvek_assets::Bytes(s.begin(), s.end()); }

// An OBJ whose triangles use no material, then A, then B.
const char* kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl B\nf 1 2 3\nusemtl A\nf 1 3 2\n";

// A window that fills the harness display and draws whatever inside holds at that moment. A test
// can replace inside between frames to show another model in the same window. It must be set
// before the first frame, because calling an empty std::function throws. The body captures this,
// so a Picker must stay where it was built.
struct Picker {
    morvek_test::GuiHarness gui{1200, 800};
    std::function<void()> inside;
    bool open_textures = true;
    const std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("Picker", nullptr, ImGuiWindowFlags_NoDecoration);
        // Writes the open state of the section into the window's storage ahead of the widget, so
        // no click is needed to see the texture combos. It has to come after Begin, because GetID
        // hashes the label with the current window's ID.
        if (open_textures) ImGui::GetStateStorage()->SetInt(ImGui::GetID("Material textures"), 1);
        inside();
        ImGui::End();
    };
    // Needs at least one drawn frame, since the window is looked up by name and then dereferenced.
    // The ID is the seed for the widget hashes the tests compute.
    ImGuiID window() { return gui.window("Picker")->ID; }
    // Opens a combo box and returns what its list shows.
    std::string open(ImGuiID combo) {
        const auto sweep = gui.sweep("Picker", body);
        const auto found = sweep.find(combo);
        EXPECT_NE(found, sweep.end());
        // The ASSERT macros return nothing and so can't be used in a function with a result. The
        // failure is recorded above and this return keeps the end iterator from being
        // dereferenced.
        if (found == sweep.end()) return {};
        gui.click(found->second.at, body);
        // The text covers the page behind the list as well, so a caller has to tell the combo's
        // own preview from an entry with the same words.
        return gui.text(body);
    }
};

TEST(CustomModelPicker, OneFrameListsTheObjsMaterialsOnVertexColours) {
    Assets assets;
    const std::string obj = add(assets, "crate.obj", Kind::Model, text(kObj));
    Model model;
    model.asset = obj;
    model.materials["Old"] = std::nullopt;  // no longer used: stays
    Picker p;
    p.inside = [&] { ui::model(*p.gui.context(), model, assets); };
    const std::string shown = p.gui.text(p.body);
    // Drawing alone fills in the materials: the first face precedes any usemtl and gives the empty
    // name, the other two give B and A. Entries that were there before are left alone.
    EXPECT_EQ(model.materials, (std::map<std::string, std::optional<std::string>>{
                                   {"", std::nullopt}, {"A", std::nullopt}, {"B", std::nullopt}, {"Old", std::nullopt}}));
    for (const char* expected : {"Custom model", "1000 mm per OBJ unit", "OBJ vertical axis", "Y up", "Y down",
                                 "Material textures", "Default material", "Vertex colors", "Old"})
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in " << shown;
    // In name order: the empty name first.
    EXPECT_LT(shown.find("Default material"), shown.find("\nA\n"));
    // The line breaks around the letters make them match a whole piece of text. A bare B would
    // already be found in "OBJ".
    EXPECT_LT(shown.find("\nA\n"), shown.find("\nB\n"));

    // Missing or broken assets add nothing.
    Model missing;
    missing.asset = std::string(64, 'f');
    // The body calls inside afresh in each frame, so this assignment is enough to switch models.
    // The lambda holds references, so the model must outlive the frames drawn with it.
    p.inside = [&] { ui::model(*p.gui.context(), missing, assets); };
    p.gui.frame(p.body);
    EXPECT_TRUE(missing.materials.empty());
    Assets broken = assets;
    // The OBJ is the only asset at this point, so begin() is its entry. The change is made in a
    // copy and the ID stays the same, which leaves the kind as the one reason for the lookup to
    // give no materials.
    broken.begin()->second.kind = Kind::Texture;  // the OBJ under another kind
    Model wrong;
    wrong.asset = obj;
    p.inside = [&] { ui::model(*p.gui.context(), wrong, broken); };
    p.gui.frame(p.body);
    EXPECT_TRUE(wrong.materials.empty());
}

TEST(CustomModelPicker, TheScaleStaysWithinItsRangeAndTheAxisFollowsTheLabels) {
    Assets assets;
    Model model;
    Picker p;
    p.open_textures = false;
    p.inside = [&] { ui::model(*p.gui.context(), model, assets); };
    p.gui.frame(p.body);
    const auto sweep = p.gui.sweep("Picker", p.body);
    // A widget's ID is its label hashed with the ID of the window as seed, which lets the test
    // find it in the sweep without a pointer to it.
    const ImVec2 scale = sweep.at(ImHashStr("##scale", 0, p.window())).at;
    // The first frame places the mouse with the button up, so the second is a fresh press on the
    // widget. The button is then held while the mouse moves, and let go at the full distance.
    const auto drag = [&](float dx) {
        p.gui.frame(p.body, scale, false);
        p.gui.frame(p.body, scale, true);
        // Moves in steps of 200 pixels towards dx. For -5000, x takes the values 0, -200 and so on
        // to -4800, which is 25 frames before the release at -5000.
        for (float x = 0; std::abs(x) < std::abs(dx); x += dx < 0 ? -200 : 200)
            p.gui.frame(p.body, ImVec2(scale.x + x, scale.y), true);
        p.gui.frame(p.body, ImVec2(scale.x + dx, scale.y), false);
    };
    drag(-5000);
    EXPECT_EQ(model.scale, 1u);
    // Starts high in the range so that the second drag reaches the upper limit, as the first one
    // reached the lower limit of 1.
    model.scale = 99990;
    drag(5000);
    EXPECT_EQ(model.scale, kMaxScale);

    p.gui.click(sweep.at(ImHashStr("Y down", 0, p.window())).at, p.body);
    EXPECT_FALSE(model.y_up);
    p.gui.click(sweep.at(ImHashStr("Y up", 0, p.window())).at, p.body);
    EXPECT_TRUE(model.y_up);
}

TEST(CustomModelPicker, ATextureComboOffersVertexColoursThenTexturesInIdOrder) {
    Assets assets;
    // The only face follows usemtl A, so there is one material and no default one, and a single
    // texture combo to open.
    const std::string obj = add(assets, "crate.obj", Kind::Model, text("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n"));
    const std::string first = add(assets, "first.png", Kind::Texture, morvek_test::studio::png_file(2, 2));
    const std::string second = add(assets, "second.png", Kind::Texture, morvek_test::studio::png_file(4, 4));
    add(assets, "sound.wav", Kind::Audio, morvek_test::studio::wav_file());
    Model model;
    model.asset = obj;
    // No asset is stored under this ID, so the model refers to a texture that can't be found.
    const std::string deleted(64, 'e');
    model.materials["A"] = deleted;
    Picker p;
    p.inside = [&] { ui::model(*p.gui.context(), model, assets); };
    p.gui.frame(p.body);
    // A deleted texture shows as vertex colours and keeps its ID.
    EXPECT_NE(p.gui.text(p.body).find("Vertex colors"), std::string::npos);
    EXPECT_EQ(model.materials.at("A"), deleted);

    // The row pushes the material's name as an ID scope, so the combo's hash is seeded with the
    // hash of "A" and not with the window directly.
    const ImGuiID group = ImHashStr("A", 0, p.window());
    const std::string list = p.open(ImHashStr("##texture", 0, group));
    // Searches from the end, because the closed combo's preview also reads "Vertex colors" and
    // comes before the list.
    const size_t colours = list.rfind("Vertex colors");
    // The IDs come from the file contents, so which of the two is lower is worked out here and not
    // assumed from the order of adding.
    const bool first_low = first < second;
    const size_t low = list.find(first_low ? "first.png" : "second.png");
    const size_t high = list.find(first_low ? "second.png" : "first.png");
    EXPECT_NE(colours, std::string::npos) << list;
    EXPECT_LT(colours, low) << list;
    EXPECT_LT(low, high) << list;
    EXPECT_EQ(list.find("sound.wav"), std::string::npos) << list;
    EXPECT_EQ(list.find("crate.obj"), std::string::npos) << list;

    // Choosing a texture, then vertex colours again: the list's entries are
    // selectables salted by the asset ID inside the popup.
    ImGuiWindow* popup = p.gui.popups().back();
    const auto entries = p.gui.sweep(popup->Name, p.body);
    const auto entry = entries.find(ImHashStr("first.png", 0, ImHashStr(first.c_str(), 0, popup->ID)));
    ASSERT_NE(entry, entries.end());
    p.gui.click(entry->second.at, p.body);
    EXPECT_EQ(model.materials.at("A"), first);
    EXPECT_NE(p.gui.text(p.body).find("first.png"), std::string::npos);
    // Choosing an entry closed the list, so it is opened again and the popup and its entries are
    // looked up anew.
    p.open(ImHashStr("##texture", 0, group));
    popup = p.gui.popups().back();
    const auto again = p.gui.sweep(popup->Name, p.body);
    p.gui.click(again.at(ImHashStr("Vertex colors", 0, popup->ID)).at, p.body);
    EXPECT_EQ(model.materials.at("A"), std::nullopt);
}

TEST(CustomAudioPicker, OffersTheAudioAssetsOnlyAndNeverClears) {
    Assets assets;
    std::string chosen;
    Picker p;
    p.inside = [&] { ui::audio_choice(*p.gui.context(), chosen, assets); };
    // With nothing chosen the preview is a hint. The escaped bytes are the UTF-8 form of an
    // ellipsis.
    EXPECT_NE(p.gui.text(p.body).find("Import audio in Assets\xE2\x80\xA6"), std::string::npos);
    const ImGuiID combo = ImHashStr("##custom-audio", 0, p.window());
    // No audio asset: an empty list.
    const std::string empty = p.open(combo);
    // The list must open even though it has no entries, or the empty sweep below would prove
    // nothing.
    ASSERT_FALSE(p.gui.popups().empty());
    EXPECT_TRUE(p.gui.sweep(p.gui.popups().back()->Name, p.body).empty()) << empty;

    const std::string texture = add(assets, "wall.png", Kind::Texture, morvek_test::studio::png_file());
    // The two sounds are made with different arguments so that their bytes, and with them their
    // IDs, differ.
    const std::string sound = add(assets, "bell.wav", Kind::Audio, morvek_test::studio::wav_file(800));
    const std::string other = add(assets, "gong.wav", Kind::Audio, morvek_test::studio::wav_file(400));
    chosen = texture;  // whatever its kind, the name shows
    // A new harness, because the list opened in p is still open there. The lambda shares chosen
    // and assets with the first one.
    Picker q;
    q.inside = [&] { ui::audio_choice(*q.gui.context(), chosen, assets); };
    EXPECT_NE(q.gui.text(q.body).find("wall.png"), std::string::npos);
    const std::string list = q.open(ImHashStr("##custom-audio", 0, q.window()));
    EXPECT_EQ(list.find("Import audio"), std::string::npos) << list;
    const bool bell_first = sound < other;
    EXPECT_LT(list.find(bell_first ? "bell.wav" : "gong.wav"), list.find(bell_first ? "gong.wav" : "bell.wav"))
        << list;
    ImGuiWindow* popup = q.gui.popups().back();
    const auto entries = q.gui.sweep(popup->Name, q.body);
    // Exactly the two sounds: the texture is left out although it is the current choice, and there
    // is no extra entry that would empty the choice.
    EXPECT_EQ(entries.size(), 2u);
    q.gui.click(entries.at(ImHashStr("gong.wav", 0, ImHashStr(other.c_str(), 0, popup->ID))).at, q.body);
    EXPECT_EQ(chosen, other);
}

}  // namespace
}  // namespace morvek_pc::level_editor::custom::picker_checks
