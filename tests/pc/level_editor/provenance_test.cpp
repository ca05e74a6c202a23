// Build provenance: the current build, the length rule, the JSON forms
// through the one reader, and the project panel's section.
#include "pc/level_editor/provenance.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/cli.h"
#include "tests/support/gui_harness.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::level_editor::provenance {
namespace {

namespace codec = morvek_assets::codec;

TEST(BuildProvenance, CurrentBuildIsTheProgramsOwn) {
    const Build build = Build::current();
    // A literal beside the program's own value, so a new program version has to be entered here as
    // well.
    EXPECT_EQ(build.version, "0.35.1");
    EXPECT_EQ(build.version, program_version());
    // The length is checked first because the search below also returns npos for an empty string.
    ASSERT_EQ(build.revision.size(), 40u);
    EXPECT_EQ(build.revision.find_first_not_of("0123456789abcdef"), std::string::npos);
    const Provenance fresh = Provenance::create();
    EXPECT_EQ(fresh.created_with, build);
    EXPECT_EQ(fresh.last_saved_with, build);
    EXPECT_TRUE(fresh.validate().ok());
}

TEST(BuildProvenance, PresentBuildsNeedTextsOfTheirLengths) {
    // A valid partner, so that the other build alone decides the case it stands in.
    const Build good{"0.35.1", std::string(40, '0')};
    struct Case {
        const char* what;
        Provenance provenance;
        bool valid;
    };
    // A version may have 1 to 64 bytes and a revision 1 to 128, each tried at its limit and one
    // past it. An absent build is valid, and the last case shows that the second build is checked
    // even when the first is absent.
    const Case cases[] = {
        {"both absent", {}, true},
        {"empty version", {Build{"", "r"}, {}}, false},
        {"65-byte version", {Build{std::string(65, 'v'), "r"}, {}}, false},
        {"64-byte version", {Build{std::string(64, 'v'), "r"}, good}, true},
        {"128-byte revision", {good, Build{"1", std::string(128, 'r')}}, true},
        {"129-byte revision", {good, Build{"1", std::string(129, 'r')}}, false},
        {"empty revision", {Build{"1", ""}, good}, false},
        {"invalid last save alone", {{}, Build{"", ""}}, false},
    };
    for (const Case& c : cases) {
        const auto status = c.provenance.validate();
        EXPECT_EQ(status.ok() ? "ok" : status.error(), c.valid ? "ok" : "Invalid map build provenance") << c.what;
    }
}

TEST(BuildProvenance, JsonForms) {
    const Build build{"0.35.1", "abc"};
    // An absent build is written as null and its key is kept.
    EXPECT_EQ(codec::compact(codec::to_json(Provenance{})), R"({"created_with":null,"last_saved_with":null})");
    EXPECT_EQ(codec::compact(codec::to_json(Provenance{build, {}})),
              R"({"created_with":{"version":"0.35.1","revision":"abc"},"last_saved_with":null})");
    // The reader takes more than the writer produces: a missing key counts as null, the order is
    // free and unknown keys are skipped.
    morvek_test::expect_json_reads<Provenance>({
        {R"({"created_with": null})", Provenance{}},
        {"{}", Provenance{}},
        {R"({"last_saved_with": {"revision": "abc", "version": "0.35.1", "by": 1}, "other": []})", Provenance{{}, build}},
        // Read as it stands: the length rule is the project's check.
        {R"({"created_with": {"version": "", "revision": ""}})", Provenance{Build{"", ""}, {}}},
    });
    // Columns count from 1 and name the character at which the reader gave up: 33 is the inner
    // closing brace, 37 the closing quote of the repeated key, and 25 the closing quote of the
    // string.
    morvek_test::expect_json_refused<Provenance>({
        {R"({"created_with": {"version": "1"}})", "missing field `revision` at line 1 column 33"},
        {R"({"created_with": null, "created_with": null})", "duplicate field `created_with` at line 1 column 37"},
        {R"({"created_with": "0.35.1"})", "invalid type: string \"0.35.1\", expected struct Build at line 1 column 25"},
    });
}

TEST(BuildProvenance, SectionShowsBothBuildsOrTheUnknownLine) {
    morvek_test::GuiHarness gui(800, 600);
    const auto shown = [&](const Provenance& provenance, bool open) {
        return gui.text([&] {
            ImGui::Begin("Project");
            // SetNextItemOpen applies to the next item alone, so it must stand directly before the
            // section is drawn.
            if (open) ImGui::SetNextItemOpen(true);
            provenance.show(*gui.context(), 4);
            ImGui::End();
        });
    };
    // Without being opened the section shows its heading but none of its content.
    const std::string closed = shown(Provenance::create(), false);
    EXPECT_NE(closed.find("Map format & build"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("Created with"), std::string::npos) << closed;

    const std::string unknown = shown(Provenance{}, true);
    const std::string line = "Unknown — this map predates build markers\n";
    EXPECT_NE(unknown.find("Map schema 4\nCreated with\n" + line + "Last saved with\n" + line), std::string::npos)
        << unknown;

    // Versions and revisions differ between the two builds, so showing them the wrong way round
    // would fail.
    const std::string known =
        shown(Provenance{Build{"0.30.0", std::string(40, 'e')}, Build{"0.35.1", std::string(40, 'f')}}, true);
    EXPECT_NE(known.find("Created with\nMorvek 0.30.0\n" + std::string(40, 'e') + "\nLast saved with\nMorvek 0.35.1\n" +
                         std::string(40, 'f') + "\n"),
              std::string::npos)
        << known;
}

}  // namespace
}  // namespace morvek_pc::level_editor::provenance
