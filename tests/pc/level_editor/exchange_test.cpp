// Studio projects leaving through the save dialog as .morvek or retail .msn
// files, and a file's bytes becoming the open project with the current work
// kept in the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/settings/presets.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::exchange_checks {
namespace {

namespace studio = morvek_test::studio;
using morvek_assets::Bytes;
using morvek_test::FakeZenity;
using morvek_test::StudioWorkspace;
using morvek_test::studio_disc;
using project::Project;

// Turns a status into one string, so a single comparison covers success and the exact wording of a
// refusal, and a failed check prints the error itself. error() is read only when the status is not
// ok.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A zenity that answers every dialog with `path`.
std::string choose(const std::filesystem::path& path) { return "printf '%s\\n' '" + path.string() + "'"; }

// The workspace with `p` open (a fresh history, no slot).
void open(StudioWorkspace& w, Project p) { ASSERT_EQ(text_of(w.editor.select(std::move(p), studio_disc())), "ok"); }

TEST(StudioExchange, AProjectExportedAndImportedBackIsTheSameProject) {
    StudioWorkspace w;
    Editor& e = w.editor;
    // The copy in the editor and this one part ways later: the editor's title is changed, while
    // this one stays as the expected result of the import.
    Project original = studio::full_tile_project();
    original.mission.title = "Two eras: one garden!";
    open(w, original);
    const auto file = w.dir / "out.morvek";
    {
        // The fake answers the save dialog with the target path, so export_file writes exactly
        // there. Its recorded arguments have to be read inside this block, while it still exists.
        FakeZenity zenity(choose(file));
        ASSERT_EQ(text_of(e.export_file(false)), "ok");
        EXPECT_EQ(zenity.args(),
                  "--file-selection\n--save\n--confirm-overwrite\n--title=Export Level Studio project\n"
                  "--file-filter=Morvek mission | *.[mM][oO][rR][vV][eE][kK]\n"
                  "--filename=two-eras-one-garden.morvek\n");
    }
    EXPECT_EQ(e.status, "");
    const Bytes written = morvek_test::read_bytes(file);
    // The exported file is the project's own encoding, byte for byte, so the same bytes can be
    // handed to import below without reading the file again.
    EXPECT_EQ(written, original.encode().value());

    // Gives the open project a title the file does not have. Without it, the imported project and
    // the copy kept in the library could not be told apart.
    e.project.mission.title = "Changed meanwhile";
    ASSERT_EQ(text_of(e.import(written, studio_disc())), "ok");
    // An imported project counts as saved. The expected copy was never marked so, and the
    // comparison covers that state too.
    original.mark_saved();
    EXPECT_EQ(e.project, original);
    EXPECT_EQ(e.status, "Imported project; previous work is saved in the library");
    // The import belongs to no library entry; the one entry there is the displaced work, not the
    // imported project.
    EXPECT_FALSE(e.slot.has_value());
    ASSERT_EQ(e.library.projects.size(), 1u);
    EXPECT_EQ(e.library.projects[0].mission.title, "Changed meanwhile");
    // The library file holds the kept copy at once.
    const auto stored = store::Library::load(w.library()).value();
    ASSERT_EQ(stored.projects.size(), 1u);
    EXPECT_EQ(stored.projects[0].mission.title, "Changed meanwhile");
}

TEST(StudioExchange, ARetailExportKeepsTheTileMissionOnly) {
    StudioWorkspace w;
    Editor& e = w.editor;
    Project full = studio::full_tile_project();
    full.mission.title = "Night Garden 2";
    open(w, full);
    const auto file = w.dir / "out.msn";
    {
        FakeZenity zenity(choose(file));
        ASSERT_EQ(text_of(e.export_file(true)), "ok");
        EXPECT_NE(zenity.args().find("--title=Export retail tile map\n"
                                     "--file-filter=Morvek mission | *.[mM][sS][nN]\n--filename=night-garden-2.msn\n"),
                  std::string::npos)
            << zenity.args();
    }
    const Bytes written = morvek_test::read_bytes(file);
    // The retail form is the mission's encoding alone. Scenery, events, assets and graphics have
    // no place in these bytes, which is why the import below has to come back without them.
    EXPECT_EQ(written, full.mission.encode().value());

    // Imported back: a tile project around the workspace's graphics, without
    // the scenery, events or assets.
    e.graphics = settings::presets::preset(3);
    ASSERT_EQ(text_of(e.import(written, studio_disc())), "ok");
    EXPECT_EQ(e.project.mission, full.mission);
    EXPECT_EQ(e.project.graphics, settings::presets::preset(3));
    EXPECT_TRUE(e.project.scenery.empty());
    EXPECT_TRUE(e.project.events.empty());
    EXPECT_TRUE(e.project.assets.empty());
    EXPECT_FALSE(e.project.campaign.has_value());
}

// The suggested name keeps letters and digits of the title, lower case,
// one hyphen for each run of anything else; never a path.
TEST(StudioExchange, TheSuggestedNameComesFromTheTitle) {
    struct Case {
        const char* title;
        const char* stem;
    };
    // Separators at either end give no hyphen: in the second title the leading spaces, dots and
    // slashes vanish and only the slash between the two words becomes one. The three bytes of a
    // non-ASCII character count as separators. A title without any letter or digit falls back to
    // "mission". The last title has 51 characters and its stem stops after 48.
    const Case cases[] = {
        {"New mission", "new-mission"},
        {"  ../../etc/passwd  ", "etc-passwd"},
        {"\xE5\xBA\xAD Garden", "garden"},
        {"!!!", "mission"},
        {"", "mission"},
        {"A123456789B123456789C123456789D123456789E123456789F", "a123456789b123456789c123456789d123456789e1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(level_editor::suggested_stem(c.title), c.stem);
    }
}

TEST(StudioExchange, ExportRefusalsAndACancelWriteNothing) {
    StudioWorkspace w;
    Editor& e = w.editor;
    const auto file = w.dir / "out.msn";
    // A cancelled dialog: success, no file, no message.
    {
        // The script prints no path and exits with 1, which is how zenity reports a dialog closed
        // without a choice. Both export forms have to take that as success.
        FakeZenity zenity("exit 1");
        for (const bool retail : {false, true}) {
            EXPECT_EQ(text_of(e.export_file(retail)), "ok");
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        EXPECT_EQ(e.status, "");
    }
    // A campaign map as retail: the message before any dialog.
    {
        FakeZenity zenity(choose(file));
        // Assigned straight to the editor instead of going through select, since export_file works
        // on whatever project is open at that moment.
        e.project = studio::campaign_project();
        EXPECT_EQ(text_of(e.export_file(true)),
                  "Campaign maps need a Studio project; retail .msn only supports tile challenges");
        // Empty arguments show that the fake was never started. Had the dialog been asked first,
        // it would have answered with a usable path.
        EXPECT_EQ(zenity.args(), "");
        // An encoding failure (here validation) returns before the dialog too.
        e.project = studio::tile_project();
        const std::string texture = studio::add_png(e.project);
        // Enters the texture's asset a second time under another key, which makes the project fail
        // validation.
        e.project.assets.emplace(std::string(64, '0'), e.project.assets.at(texture));
        const auto refused = e.export_file(false);
        EXPECT_EQ(text_of(refused), text_of(e.project.validate()));
        // The comparison above would also hold if both texts were "ok", so the failure is checked
        // on its own.
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(zenity.args(), "");
    }
    // A dialog that cannot be shown gives its message.
    {
        // Unsets both variables that tell a Linux program where its display is. No fake answers in
        // this block, so the message has to come from the check for a display.
        morvek_test::ScopedEnv env({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        e.project = studio::tile_project();
        EXPECT_EQ(text_of(e.export_file(false)), "No display is available for the file picker");
    }
    // One check for all the blocks above, including those where the fake stood ready to answer
    // with this very path.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(StudioExchange, ContentDecidesTheFormAndAFailureChangesNothing) {
    // The prefix is six characters long: line feed, carriage return, line feed, tab and two
    // spaces. The byte-order-mark case below skips exactly these six, so the two numbers must
    // change together.
    const std::string json = morvek_assets::format("\n\r\n\t  {}", [] {
        const Bytes file = studio::full_tile_project().encode().value();
        return std::string(file.begin(), file.end());
    }());
    // Replaces the white space with the three bytes of the UTF-8 byte-order mark, directly
    // followed by the project's opening brace.
    const Bytes bom = [&] {
        Bytes b = {0xEF, 0xBB, 0xBF};
        b.insert(b.end(), json.begin() + 6, json.end());
        return b;
    }();
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    // The expected errors are taken from the decoders themselves, which shows the one import
    // picked: a first visible character of "{" leads to Project, while empty or blank input goes
    // to Mission, the retail form. A change in a decoder's wording does not break these cases.
    const std::vector<Case> cases = {
        {"blank lines before the brace", bytes_of(json), "ok"},
        {"a byte-order mark", bom, "ok"},
        {"nothing", {}, morvek_assets::trial::mission::Mission::decode(Bytes{}).error()},
        {"white space only", bytes_of(" \n"), morvek_assets::trial::mission::Mission::decode(bytes_of(" \n")).error()},
        {"a broken project", bytes_of("  {\"format\": 1}"), Project::decode(bytes_of("  {\"format\": 1}")).error()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workspace for each case, because a successful import adds to the library and would
        // spoil the empty-library check of a later failure.
        StudioWorkspace w;
        Editor& e = w.editor;
        const Project before = e.project;
        EXPECT_EQ(text_of(e.import(c.bytes, studio_disc())), c.expected);
        if (c.expected == "ok") {
            // Two pieces of scenery prove that the bytes were read as a Studio project, since the
            // retail form would have left none.
            EXPECT_EQ(e.project.scenery.size(), 2u);
            EXPECT_EQ(e.library.projects.size(), 1u);
        } else {
            EXPECT_EQ(e.project, before);
            EXPECT_TRUE(e.library.projects.empty());
            // Decoding has to come before the current work is put away: on a failure not even the
            // library file has been created.
            EXPECT_FALSE(std::filesystem::exists(w.library()));
        }
    }
}

// A file imported beside the window that cannot be read or is no project
// names the file before the reason, and opens nothing.
TEST(StudioExchange, AFileImportsFailureNamesTheFile) {
    morvek_test::TempDir dir;
    const std::filesystem::path broken = dir / "broken.morvek", missing = dir / "missing.morvek";
    // The text ends after a key's colon, where a value must follow, so the parser runs out of
    // input.
    const std::string cut = "{\"version\": 1, \"broken\": ";
    ASSERT_TRUE(morvek_test::write_text(broken, cut));
    struct Case {
        const char* name;
        std::filesystem::path path;
        uint64_t limit;
        std::string reason;
    };
    // The first two cases read the same file and differ only in the limit: four bytes are fewer
    // than its length, so the size message wins over the parse error. That message is the
    // caller's, passed in as the last argument of start_import.
    const std::vector<Case> cases = {
        {"broken JSON", broken, project::kMaxFile, Project::decode(bytes_of(cut)).error()},
        {"past the limit", broken, 4, "Too large"},
        {"no such file", missing, project::kMaxFile, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudioWorkspace w;
        Editor& e = w.editor;
        const Project before = e.project;
        // Starting succeeds even for the missing file. The failure shows up only as the editor's
        // status, once the job is finished and poll_files has taken its result, so these three
        // calls must keep this order.
        ASSERT_EQ(text_of(e.start_import(c.path, c.limit, "Too large")), "ok");
        e.file_jobs->finish();
        e.poll_files(studio_disc());
        EXPECT_EQ(e.status, c.path.string() + ": " + c.reason);
        EXPECT_EQ(e.project, before);
        EXPECT_TRUE(e.library.projects.empty());
    }
}

TEST(StudioExchange, AFullLibraryRefusesTheImportAndKeepsTheOpenProject) {
    StudioWorkspace w;
    Editor& e = w.editor;
    // Fills every place in the library. An import first has to keep the open project there, and no
    // place is left for it.
    e.library.projects.assign(store::kMaxProjects, studio::tile_project());
    e.project.mission.title = "Open";
    const Project before = e.project;
    // The bytes are a valid project, so only the full library can be the reason for the refusal.
    EXPECT_EQ(text_of(e.import(studio::full_tile_project().encode().value(), studio_disc())),
              "Project library is full; export a project before removing a copy");
    EXPECT_EQ(e.project.mission.title, "Open");
    // The imported file carries scenery of its own, so a project replaced halfway would show here
    // even if its title had stayed.
    EXPECT_EQ(e.project.scenery, before.scenery);
    EXPECT_EQ(e.library.projects.size(), store::kMaxProjects);
}

}  // namespace
}  // namespace morvek_pc::level_editor::exchange_checks
