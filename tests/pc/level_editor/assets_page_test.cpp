// The Assets page: files imported through the open dialog within their
// limits, the list with its sizes, auditions, a model placed as scenery and
// assets removed only once nothing uses them.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/store.h"
#include "pc/level_editor/ui.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/process.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::assets_page_checks {
namespace {

namespace studio = morvek_test::studio;
using custom::Kind;
using morvek_assets::Bytes;
using morvek_test::FakeZenity;
using morvek_test::GuiHarness;

// The same string names the window in Begin, in the sweeps and in the window lookup; the widget
// ids below are hashed from that window's id, so the three have to agree.
constexpr const char* kPage = "##assets-page";
// The escapes are the UTF-8 bytes of the ellipsis. ImGui hashes the label into the button's id, so
// a single differing byte would leave the button unfound.
constexpr const char* kImport = "Import file\xE2\x80\xA6";
constexpr const char* kImported = "Imported asset; its contents will be included in the exported map";

// Turns a result into one string, so that a failed comparison prints the error text instead of
// just true or false.
template <class R>
std::string text_of(const R& r) {
    return r.ok() ? "ok" : r.error();
}
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file of `size` bytes that holds no data on disk.
std::filesystem::path sparse(const std::filesystem::path& path, uint64_t size) {
    // resize_file needs an existing file, so an empty one is created first. The grown part reads
    // back as zeros.
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
    return path;
}

// The page alone in a window, inside the side panel's snapshot and the
// frame's closing commit.
struct Page {
    // Declaration order matters here: the editor belongs to the workspace, so `w` has to exist
    // before `e` binds to it. `body` captures `this`, so a copied Page would still draw the
    // original.
    morvek_test::StudioWorkspace w;
    GuiHarness gui{1000, 1400};
    Editor& e = w.editor;
    // One whole frame of the page, run by the harness for each frame it draws. The snapshot comes
    // before the widgets and the commit after them, so an edit made by a click falls between the
    // two and can become an undo step.
    const GuiHarness::Body body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 1400));
        ImGui::Begin(kPage, nullptr, ImGuiWindowFlags_NoDecoration);
        e.snapshot();
        e.custom_assets(*gui.context());
        ImGui::End();
        e.commit();
    };

    Page() {
        e.active = true;
        gui.frame(body);
    }
    // The widget `label`, inside the row of asset `id` when one is given.
    GuiHarness::Item item(const char* label, const std::string& id = "") {
        // ImGui derives a widget's id by hashing its label with the id of its enclosing scope as
        // seed. Outside the list that seed is the window's id; inside a row it is the asset id
        // hashed with the window's id, which tells apart the "Remove" buttons of two rows.
        const GuiHarness::Sweep sweep = gui.sweep(kPage, body);
        const ImGuiID seed = gui.window(kPage)->ID;
        const ImGuiID at = ImHashStr(label, 0, id.empty() ? seed : ImHashStr(id.c_str(), 0, seed));
        const auto found = sweep.find(at);
        // An absent widget comes back disabled and at (-1, -1). A caller that expects a disabled
        // button must also look at the position to know that it was drawn.
        return found == sweep.end() ? GuiHarness::Item{ImVec2(-1, -1), false} : found->second;
    }
    // A failed ASSERT leaves this function but not the calling test, whose later checks still run
    // without the click having happened.
    void click(const char* label, const std::string& id = "") {
        const GuiHarness::Item found = item(label, id);
        ASSERT_TRUE(found.enabled) << label;
        gui.click(found.at, body);
    }
    // "Import file…" answered with `path`; the button stays where it was
    // first found, above the list.
    void import(const std::filesystem::path& path) {
        FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
        // The sweep and the enabled check happen on the first import. Later ones click the
        // remembered place directly, whatever state the button is in by then.
        if (!import_at) {
            const GuiHarness::Item found = item(kImport);
            ASSERT_TRUE(found.enabled);
            import_at = found.at;
        }
        gui.click(*import_at, body);
    }
    std::optional<ImVec2> import_at;
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = w.dir / name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a string.
        EXPECT_TRUE(morvek_test::write_bytes(path, bytes));
        return path.string();
    }
};

TEST(StudioAssetsPage, ImportsEachKindFromRealFilesThroughItsFilter) {
    Page s;
    Editor& e = s.e;
    // A PNG from an outside encoder (python3's zlib), 3 × 2 pixels.
    const auto png = s.w.dir / "outside.png";
    // Each of the two rows is a filter byte 0 followed by three RGBA pixels; the header gives
    // width 3, height 2, 8 bits per channel and colour type 6. The output path goes in as an
    // argument, so it needs no quoting inside the script.
    const auto made = morvek_test::run(
        {"python3", "-c",
         "import struct,zlib,sys\n"
         "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
         "raw=b''.join(b'\\0'+bytes([200,10,10,255])*3 for _ in range(2))\n"
         "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',3,2,8,6,0,0,0))"
         "+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b''))",
         png.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    struct Case {
        Kind kind;
        std::string path;
        std::string filter;
        std::string description;
    };
    // The filters spell every letter in both cases, so that "CRATE.OBJ" is offered as well as
    // "crate.obj".
    std::vector<Case> cases = {
        {Kind::Texture, png.string(), "PNG texture | *.[pP][nN][gG]", "PNG texture · 3 × 2 pixels"},
        {Kind::Model, s.write("crate.obj", bytes_of(studio::obj_text(3))), "OBJ model | *.[oO][bB][jJ]",
         "OBJ model · 3 triangles"},
    };
    // Audio joins the cases when sox is there to make a file; without it the texture and model
    // cases still run. 33075 samples at 22050 Hz give the 1.5 seconds expected in the list.
    if (morvek_test::have_tool("sox")) {
        const auto flac = s.w.dir / "tone.flac";
        ASSERT_EQ(morvek_test::run({"sox", "-D", "-r", "22050", "-c", "1", "-n", "-b", "16", flac.string(), "synth",
                                    "33075s", "sine", "300"})
                      .status,
                  0);
        cases.push_back({Kind::Audio, flac.string(),
                         "Audio | *.[wW][aA][vV] *.[oO][gG][gG] *.[mM][pP]3 *.[fF][lL][aA][cC]",
                         "Audio · 1.5 seconds · 22050 Hz"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        e.import_kind = c.kind;
        const size_t undo = e.history.undo.size();
        {
            FakeZenity zenity("printf '%s\\n' '" + c.path + "'");
            s.click(kImport);
            EXPECT_NE(zenity.args().find("--file-filter=" + c.filter + "\n"), std::string::npos) << zenity.args();
        }
        EXPECT_EQ(e.status, kImported);
        // The test never sets the tab, so the import itself has to have moved it to 7.
        EXPECT_EQ(e.tab, 7);
        EXPECT_EQ(e.history.undo.size(), undo + 1);  // its own step
        const Bytes file = morvek_test::read_bytes(c.path);
        // Looked up by content, not by name, which also proves that the stored bytes are those of
        // the file.
        const auto found =
            std::find_if(e.project.assets.begin(), e.project.assets.end(),
                         [&](const auto& entry) { return *entry.second.data.bytes() == file; });
        ASSERT_NE(found, e.project.assets.end());
        EXPECT_EQ(found->second.name, std::filesystem::path(c.path).filename().string());
        EXPECT_EQ(found->second.kind, c.kind);
        const std::string listed = s.gui.text(s.body);
        EXPECT_NE(listed.find(c.description), std::string::npos) << listed;
    }
    EXPECT_EQ(text_of(e.project.validate()), "ok");
}

TEST(StudioAssetsPage, RefusalsLeaveTheProjectAndHistoryAsTheyWere) {
    Page s;
    Editor& e = s.e;
    // The changing first size keeps the pictures different. Equal files share one entry, and the
    // project would then stay below its limit.
    for (uint32_t n = 1; n <= custom::kMaxAssets; ++n) studio::add_png(e.project, n, 1);
    // One frame passes before the undo size is taken, so anything recorded for the direct edits
    // above isn't counted against the refusals.
    s.gui.frame(s.body);
    const project::Project before = e.project;
    const size_t undo = e.history.undo.size();
    struct Case {
        const char* name;
        Kind kind;
        std::string path;
        std::string expected;
    };
    const std::string png = s.write("picture.png", studio::png_file(5, 5));
    // The project is already full for all four cases, so the first three messages also show that
    // reading and decoding are checked before the asset count. The 5 × 5 picture matches none of
    // the stored ones, so the last case really asks for a new entry.
    const std::vector<Case> cases = {
        {"a PNG read as an OBJ", Kind::Model, png, "OBJ must be UTF-8 text"},
        {"one byte past 32 MiB", Kind::Texture, sparse(s.w.dir / "big.png", custom::kMaxFile + 1).string(),
         "Custom asset exceeds 32 MiB"},
        {"a missing file", Kind::Texture, (s.w.dir / "gone.png").string(), "No such file or directory"},
        {"a 129th asset", Kind::Texture, png, "A map supports up to 128 custom assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.import_kind = c.kind;
        // Cleared so that the message of the previous case can't satisfy this one.
        e.status.clear();
        s.import(c.path);
        EXPECT_EQ(e.status, c.expected);
        EXPECT_EQ(e.project, before);
        EXPECT_EQ(e.history.undo.size(), undo);
    }
    // Exactly 32 MiB passes the size check: the decoder has its say.
    e.import_kind = Kind::Texture;
    // The file is all zeros and no PNG, so it is still refused. The two checks rule out the size
    // message and success without fixing the decoder's wording.
    s.import(sparse(s.w.dir / "limit.png", custom::kMaxFile));
    EXPECT_NE(e.status, "Custom asset exceeds 32 MiB");
    EXPECT_NE(e.status, kImported);
    // A cancelled dialog says nothing; a locked project refuses after reading.
    e.status.clear();
    {
        FakeZenity zenity("exit 1");
        // The position is known from the imports above; without one of them this optional would be
        // empty.
        s.gui.click(*s.import_at, s.body);
    }
    EXPECT_EQ(e.status, "");
    e.active = false;
    s.import(png);
    EXPECT_EQ(e.status, "Open and unlock a Studio project first");
    EXPECT_EQ(e.project, before);
}

TEST(StudioAssetsPage, TheReadItselfStopsPastTheLimit) {
    // What the size check saw no longer holds when the file has grown: the
    // read refuses it by what it finds, without reading it whole.
    morvek_test::TempDir dir;
    const auto path = sparse(dir / "grown.bin", custom::kMaxFile + 1);
    // Calls the reader directly, with no size check before it, so the refusal must come from the
    // read itself.
    EXPECT_EQ(text_of(store::read_within(path, custom::kMaxFile, "Custom asset exceeds 32 MiB")),
              "Custom asset exceeds 32 MiB");
    // The same file cut back to exactly the limit is read in full: the limit is inclusive.
    std::filesystem::resize_file(path, custom::kMaxFile);
    const auto read = store::read_within(path, custom::kMaxFile, "Custom asset exceeds 32 MiB");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->size(), custom::kMaxFile);
}

TEST(StudioAssetsPage, TheSameFileTwiceIsOneAssetUnderTheLaterName) {
    Page s;
    Editor& e = s.e;
    e.import_kind = Kind::Texture;
    const Bytes png = studio::png_file(4, 4);
    s.import(s.write("first.png", png));
    // The project's map is keyed by an id taken from the content, so the second import meets the
    // first one's entry and renames it.
    s.import(s.write("second.png", png));
    ASSERT_EQ(e.project.assets.size(), 1u);
    EXPECT_EQ(e.project.assets.begin()->second.name, "second.png");
}

TEST(StudioAssetsPage, TheSummaryCountsFileBytes) {
    Page s;
    Editor& e = s.e;
    // Two WAV files of exactly 1 MiB each (a 44-byte header and 524,266
    // samples), the second with one sample changed.
    for (const uint8_t last : {uint8_t(0), uint8_t(1)}) {
        Bytes wav = studio::wav_file(524266);
        ASSERT_EQ(wav.size(), 1048576u);
        // XOR with 0 leaves the first file alone and XOR with 1 flips one bit of the second.
        // Without that difference both would have the same id and emplace would drop the second.
        wav.back() ^= last;
        custom::Asset asset = custom::Asset::import("mono.wav", Kind::Audio, wav).value();
        // The id is copied out before the asset is moved into the map under it.
        const std::string id = asset.data.id();
        e.project.assets.emplace(id, std::move(asset));
    }
    ASSERT_EQ(e.project.assets.size(), 2u);
    const std::string shown = s.gui.text(s.body);
    EXPECT_NE(shown.find("2 assets · 2.0 / 64 MiB"), std::string::npos) << shown;
    // 524,266 samples at 8000 Hz last 65.53 seconds, shown as 65.5, and 1,048,576 bytes are 1024.0
    // KiB.
    EXPECT_NE(shown.find("Audio · 65.5 seconds · 8000 Hz · 1024.0 KiB"), std::string::npos) << shown;
}

TEST(StudioAssetsPage, AuditionsAndStopBecomeCueCommands) {
    Page s;
    Editor& e = s.e;
    const std::string sound = studio::add_wav(e.project);
    const std::string model = studio::add_obj(e.project);
    s.gui.frame(s.body);
    EXPECT_FALSE(s.item("Audition sound", model).enabled);  // a model has none
    // The command is not cleared between the clicks, so each check passes only if the new click
    // replaced the command before it.
    s.click("Audition sound", sound);
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Cue{project::actions::CustomSound{sound, 100, 64}}}));
    s.click("Audition music", sound);
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Cue{project::actions::CustomMusic{sound}}}));
    s.click("Stop audio preview");
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Cue{project::actions::StopMusic{}}}));
}

TEST(StudioAssetsPage, RemovingKeepsAnAssetSomethingUses) {
    Page s;
    Editor& e = s.e;
    const std::string used = studio::add_obj(e.project, 2);
    const std::string unused = studio::add_png(e.project, 3, 3);
    studio::add_custom_scenery(e.project, used);
    s.gui.frame(s.body);

    s.click("Remove", used);
    EXPECT_EQ(e.project.assets.count(used), 1u);
    const std::string prefix = "Remove this asset's scenery/material/cue references first: ";
    // The rest of the message must name what uses the asset, so the prefix is checked first and
    // the length after it.
    ASSERT_EQ(e.status.substr(0, prefix.size()), prefix);
    EXPECT_GT(e.status.size(), prefix.size());

    s.click("Remove", unused);
    EXPECT_EQ(e.project.assets.count(unused), 0u);
    // The removal is a step of its own: undoing once brings the asset back.
    e.undo(false);
    EXPECT_EQ(e.project.assets.count(unused), 1u);
}

TEST(StudioAssetsPage, APlacedModelStandsAtTheCellWithItsMaterials) {
    Page s;
    Editor& e = s.e;
    // "stone" is used twice around "bark", so the placed model must list two materials, not three,
    // and neither has a value yet.
    const Bytes obj = bytes_of(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl stone\nf 1 2 3\nusemtl bark\nf 1 2 3\nusemtl stone\nf 1 3 2\n");
    const custom::Asset asset = custom::Asset::import("tree.obj", Kind::Model, obj).value();
    const std::string id = asset.data.id();
    e.project.assets.emplace(id, asset);
    e.hover_cell = {0, 0};
    // Tool and tab start at values other than the 0 and 2 expected after placing, so the checks
    // below show that the click changed them.
    e.tool = 3;
    e.tab = 7;
    const size_t n = e.project.scenery.size();
    s.gui.frame(s.body);
    s.click("Place model", id);

    ASSERT_EQ(e.project.scenery.size(), n + 1);
    const project::Scenery& placed = e.project.scenery.back();
    EXPECT_EQ(placed.name, "tree.obj");
    ASSERT_TRUE(placed.custom.has_value());
    EXPECT_EQ(placed.custom->asset, id);
    EXPECT_EQ(placed.custom->scale, 1000u);
    EXPECT_TRUE(placed.custom->y_up);
    const std::map<std::string, std::optional<std::string>> materials = {{"bark", std::nullopt},
                                                                         {"stone", std::nullopt}};
    EXPECT_EQ(placed.custom->materials, materials);
    // Positions are in thousandths of the theme's height unit, so the ground height at cell (0, 0)
    // is multiplied by 1000 before comparing.
    const int32_t height = int32_t(e.theme->height(e.project.mission, 0, 0, false)) * 1000;
    EXPECT_EQ(placed.position, (std::array<int32_t, 3>{1000, height, -1000}));
    EXPECT_EQ(placed.yaw, 0);
    // `n` is the scenery count from before the click and therefore the index of the new last item.
    EXPECT_EQ(e.selected_scenery, std::optional<size_t>(n));
    EXPECT_FALSE(e.selected_prop.has_value());
    EXPECT_EQ(e.tab, 2);
    EXPECT_EQ(e.tool, 0);
    EXPECT_EQ(text_of(e.project.validate()), "ok");

    // At the scenery limit the button is disabled.
    e.tab = 7;
    // Lowering the limit to the present count is enough to reach it, with no need to fill the
    // list.
    e.project.limits.scenery = e.project.scenery.size();
    EXPECT_FALSE(s.item("Place model", id).enabled);
    // Tells a disabled button from a missing one, which item() would also report as not enabled.
    EXPECT_NE(s.item("Place model", id).at.x, -1.0f);
}

TEST(StudioAssetsPage, AModelThatNoLongerDecodesPlacesNothing) {
    // A project read from a file may name as a model bytes that are not one.
    Page s;
    Editor& e = s.e;
    // Built field by field, because Asset::import would decode the PNG as a model and refuse it.
    // The payload takes the bytes as they are, so the error appears when the model is placed.
    const custom::Asset broken{"broken.obj", Kind::Model,
                               custom::Payload::create(studio::png_file()).value()};
    e.project.assets.emplace(broken.data.id(), broken);
    const auto scenery = e.project.scenery;
    s.gui.frame(s.body);
    s.click("Place model", broken.data.id());
    EXPECT_EQ(e.status, "OBJ must be UTF-8 text");
    EXPECT_EQ(e.project.scenery, scenery);
    // Still the starting tab; a successful placement would have moved it to 2.
    EXPECT_EQ(e.tab, 0);
}

TEST(StudioAssetsPage, ALockedProjectShowsThePageDisabled) {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    e.active = true;
    e.tab = 7;
    e.unlocked = false;
    GuiHarness gui(1280, 720);
    // Draws the whole editor instead of the page alone, since the lock is tested through the side
    // panel that holds the page.
    const GuiHarness::Body body = [&] { e.show(*gui.context(), morvek_test::studio_disc()); };
    gui.frame(body);
    gui.frame(body);
    const GuiHarness::Sweep sweep = gui.sweep(ui::kSidePanel, body);
    const auto children = gui.children(gui.window(ui::kSidePanel));
    ASSERT_FALSE(children.empty());
    // The page sits in a child window of the side panel, so the button's id is seeded by that
    // child and not by the panel.
    const auto found = sweep.find(GuiHarness::id(children.front(), kImport));
    ASSERT_NE(found, sweep.end());
    EXPECT_FALSE(found->second.enabled);
    // Nothing but the lock changes, so the same button turning enabled shows that the lock had
    // disabled it.
    e.unlocked = true;
    const GuiHarness::Sweep open = gui.sweep(ui::kSidePanel, body);
    EXPECT_TRUE(open.at(GuiHarness::id(children.front(), kImport)).enabled);
}

}  // namespace
}  // namespace morvek_pc::level_editor::assets_page_checks
