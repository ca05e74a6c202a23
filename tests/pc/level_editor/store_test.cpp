// The Level Studio library file: the empty library's exact bytes, the size
// bound told before reading, the library's own limits, projects validated
// after sharing their payloads with no partial library kept, the memory a
// texture-heavy library opens in, and the atomic write.
#include "pc/level_editor/store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/storage/storage.h"
#include "assets/format.h"
#include "tests/support/files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::store {
namespace {

namespace fs = std::filesystem;
namespace studio = morvek_test::studio;
using nlohmann::ordered_json;
using project::Project;

// The 63 bytes are compared exactly, so the key order matters as much as the values. The size test
// also uses this text as the head of a padded file.
constexpr const char* kEmptyText = R"({"version":1,"draft":null,"projects":[],"record_name":"Player"})";

// Folds success and failure into one string, so a single comparison checks both and a failing test
// prints the error itself.
template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    return r.ok() ? "ok" : r.error();
}
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

// Goes through the codec alone, with no file and none of the checks a load makes.
std::string compact_text(const Library& library) {
    return morvek_assets::codec::compact(morvek_assets::codec::to_json(library));
}

// The library's text changed as a tree, written to the file.
void write_edited(const fs::path& path, const Library& library, const std::function<void(ordered_json&)>& change) {
    // Editing the tree allows what a Library cannot hold, such as an absent key or a version given
    // as a string. The ordered tree keeps the keys in their written order; the plain json type
    // would sort them.
    ordered_json tree = ordered_json::parse(compact_text(library));
    change(tree);
    // A fatal assertion needs a function returning void and leaves this helper only: the calling
    // test runs on.
    ASSERT_TRUE(morvek_test::write_text(path, tree.dump()));
}

// A sparse file of that size beginning with the text.
void write_sparse(const fs::path& path, const std::string& head, uint64_t size) {
    ASSERT_TRUE(morvek_test::write_text(path, head));
    // Growing the file fills it with zeros, which read back as bytes after the JSON text without
    // being written one by one.
    fs::resize_file(path, size);
}

TEST(StudioLibrary, TheEmptyLibraryIsSixtyThreeBytesAndAMissingFile) {
    morvek_test::TempDir dir;
    // Neither the file nor its folder exists; that counts as an empty library, not as a read
    // error.
    const auto missing = Library::load(dir / "none" / "level-studio.json");
    ASSERT_EQ(text_of(missing), "ok");
    EXPECT_EQ(*missing, Library::defaults());
    EXPECT_EQ(missing->version, 1u);
    EXPECT_FALSE(missing->draft);
    EXPECT_TRUE(missing->projects.empty());
    EXPECT_EQ(missing->record_name, "Player");

    // The folder "made" does not exist yet, so the write has to create it.
    const fs::path path = dir / "made" / "level-studio.json";
    ASSERT_EQ(text_of(Library::defaults().write(path)), "ok");
    EXPECT_EQ(morvek_test::read_text(path), kEmptyText);
    EXPECT_EQ(fs::file_size(path), 63u);
    const auto back = Library::load(path);
    ASSERT_EQ(text_of(back), "ok");
    EXPECT_EQ(*back, Library::defaults());
}

TEST(StudioLibrary, ProjectsAndTheDraftRoundTripInTheCompactForm) {
    morvek_test::TempDir dir;
    Library library;
    library.projects = {studio::tile_project(), studio::campaign_project()};
    // Character 3 exists in the tile project, so this event passes the load's check. The same
    // event with 4 is refused in a later test.
    studio::add_event(library.projects[0], project::triggers::Defeated{3});
    library.draft = studio::campaign_project();
    library.record_name = "Ann";
    const fs::path path = dir / "level-studio.json";
    ASSERT_EQ(text_of(library.write(path)), "ok");
    const std::string text = morvek_test::read_text(path);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.starts_with(R"({"version":1,"draft":{"format":"morvek-level-studio","version":4,"build":)"))
        << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with(R"(],"record_name":"Ann"})"));
    // Each project's keys as the project file orders them.
    const ordered_json tree = ordered_json::parse(text);
    // Encoded from a fresh tile project without the added event, so only the names and order of
    // the top-level keys are compared, not their values.
    const ordered_json file = ordered_json::parse(studio::tile_project().encode().value());
    std::vector<std::string> in_library, in_file;
    for (const auto& [key, value] : tree["projects"][0].items()) in_library.push_back(key);
    for (const auto& [key, value] : file.items()) in_file.push_back(key);
    EXPECT_EQ(in_library, in_file);
    const auto back = Library::load(path);
    ASSERT_EQ(text_of(back), "ok");
    EXPECT_EQ(*back, library);
}

TEST(StudioLibrary, TheSizeBoundIsToldBeforeReading) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "level-studio.json";
    // At the bound the file is read and parsed: the zeros after the library
    // are the reader's to refuse.
    write_sparse(path, kEmptyText, kMaxFile);
    // The library fills columns 1 to 63, so the first zero stands at column 64. That position
    // shows the whole object was parsed before the refusal.
    const std::string parsed = text_of(Library::load(path));
    EXPECT_TRUE(parsed.starts_with("Read Level Studio library: trailing characters at line 1 column 64")) << parsed;
    // One byte more and the message changes to one without the "Read" prefix or a column: the
    // parser is not reached.
    write_sparse(path, kEmptyText, kMaxFile + 1);
    EXPECT_EQ(text_of(Library::load(path)), "Level Studio library is too large");
    // Other read failures carry the system's text.
    fs::create_directories(dir / "folder");
    EXPECT_EQ(text_of(Library::load(dir / "folder")), "Read Level Studio library: Is a directory");
}

TEST(StudioLibrary, ReaderFaultsAndTheLibrarysOwnLimits) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "level-studio.json";
    Library one;
    one.projects = {studio::tile_project()};
    // One edit to a valid one-project library and the result of loading it. Where the message ends
    // in a column, only its beginning is given, since the column depends on the text's length.
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
        std::string expected;  // "ok" or the message's beginning
    };
    // The first project `n` times.
    auto copies = [](int n) {
        // The count is captured by value because the returned function outlives this call.
        return [n](ordered_json& t) {
            // Copied before the array is replaced, since the assignment on the next line destroys
            // the original.
            const ordered_json p = t["projects"][0];
            t["projects"] = ordered_json::array();
            for (int i = 0; i < n; ++i) t["projects"].push_back(p);
        };
    };
    // Both limits are tried on each side: 512 bytes and 128 projects load, 513 and 129 do not. Of
    // the keys erased here only the draft is optional, and an unknown key is ignored.
    const std::vector<Case> cases = {
        {"version 2", [](ordered_json& t) { t["version"] = 2; }, "Unsupported Level Studio library"},
        {"a 513-byte name", [](ordered_json& t) { t["record_name"] = std::string(513, 'n'); },
         "Unsupported Level Studio library"},
        {"a 512-byte name", [](ordered_json& t) { t["record_name"] = std::string(512, 'n'); }, "ok"},
        {"129 projects", copies(129), "Unsupported Level Studio library"},
        {"128 projects", copies(128), "ok"},
        {"no draft", [](ordered_json& t) { t.erase("draft"); }, "ok"},
        {"no record_name", [](ordered_json& t) { t.erase("record_name"); },
         "Read Level Studio library: missing field `record_name` at line 1 column "},
        {"no projects", [](ordered_json& t) { t.erase("projects"); },
         "Read Level Studio library: missing field `projects` at line 1 column "},
        {"a version string", [](ordered_json& t) { t["version"] = "1"; },
         "Read Level Studio library: invalid type: string \"1\", expected u32 at line 1 column "},
        {"an unknown key", [](ordered_json& t) { t["later"] = {1, 2}; }, "ok"},
    };
    for (const Case& c : cases) {
        write_edited(path, one, c.change);
        const std::string got = text_of(Library::load(path));
        // A prefix is enough for an error, but a success must be exactly "ok", so that no message
        // beginning with those letters can pass.
        EXPECT_TRUE(got.starts_with(c.expected) && (c.expected != "ok" || got == "ok")) << c.name << ": " << got;
    }
    // A repeated key.
    std::string text = compact_text(one);
    // Inserted as text because a tree holds each key once. Offset 1 is just after the opening
    // brace, so the library's own record_name becomes the second one.
    text.insert(1, R"("record_name":"A",)");
    ASSERT_TRUE(morvek_test::write_text(path, text));
    EXPECT_TRUE(text_of(Library::load(path)).starts_with("Read Level Studio library: duplicate field `record_name`"));
}

TEST(StudioLibrary, OneInvalidProjectOrDraftFailsTheWholeLoadUnprefixed) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "level-studio.json";
    Library library;
    library.projects = {studio::tile_project(), studio::campaign_project(), studio::tile_project()};
    // The fault is in the last project, so two valid ones come before it and the load must still
    // return no library.
    library.projects[2].version = 5;
    ASSERT_EQ(text_of(library.write(path)), "ok");  // the write does not validate
    EXPECT_EQ(text_of(Library::load(path)), "Unsupported Level Studio project format or version");

    // Makes the projects valid again, leaving the draft as the only thing at fault.
    library.projects[2].version = 4;
    library.draft = studio::tile_project();
    studio::add_event(*library.draft, project::triggers::Defeated{4});
    ASSERT_EQ(text_of(library.write(path)), "ok");
    // An invalid draft is the user's unsaved work: it is kept with its problem.
    const auto kept = Library::load(path);
    ASSERT_EQ(text_of(kept), "ok");
    // Unlike a faulty project, a faulty draft does not fail the load: the message is put beside it
    // instead of being returned as the error.
    EXPECT_EQ(kept->draft_problem, std::optional<std::string>("Event refers to a missing character"));
    library.draft.reset();
    ASSERT_EQ(text_of(library.write(path)), "ok");
    EXPECT_EQ(text_of(Library::load(path)), "ok");
}

TEST(StudioLibrary, IdenticalImportedFilesShareOnePayloadAfterLoading) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "level-studio.json";
    Library library;
    library.projects = {studio::tile_project(), studio::tile_project()};
    const std::string id = studio::add_png(library.projects[0], 3, 2);
    // Equal pictures get equal ids, so the same key finds the file in both projects and in the
    // draft.
    ASSERT_EQ(studio::add_png(library.projects[1], 3, 2), id);
    // A picture of another size is the counterexample: without it, a check that called all
    // payloads shared would pass.
    const std::string other = studio::add_png(library.projects[1], 2, 2);
    library.draft = studio::tile_project();
    studio::add_png(*library.draft, 3, 2);
    ASSERT_EQ(text_of(library.write(path)), "ok");

    const auto back = Library::load(path);
    ASSERT_EQ(text_of(back), "ok");
    const auto& first = back->projects[0].assets.at(id).data;
    EXPECT_TRUE(first.shares(back->projects[1].assets.at(id).data));
    EXPECT_TRUE(first.shares(back->draft->assets.at(id).data));
    EXPECT_FALSE(first.shares(back->projects[1].assets.at(other).data));
}

// The library's check reads each texture's header, never its pixels: a
// project whose texture has damaged image data opens, and the texture says
// why when it is drawn.
TEST(StudioLibrary, OpeningReadsTextureHeadersNotTheirPixels) {
    morvek_test::TempDir dir;
    const fs::path path = dir / "level-studio.json";
    morvek_assets::Bytes png = studio::png_file(8, 4);
    // The end is moved back by one to leave out the literal's closing zero byte, which would never
    // match after the four letters.
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, png.end());
    // The last byte of the image data flipped, its CRC left as it was.
    const size_t at = size_t(idat - png.begin());
    // A PNG chunk is a four-byte big-endian length, the type, the data and the CRC. The type
    // begins at `at`, so the length's low two bytes are just before it, which is enough for an 8 ×
    // 4 picture.
    const size_t length = size_t(png[at - 2]) << 8 | png[at - 1];
    // The data begins at `at + 4`. Its last byte belongs to the checksum that closes the zlib
    // stream, so inflating fails at the very end, with the data check named below.
    png[at + 4 + length - 1] ^= 0xFF;
    Library library;
    library.projects = {studio::tile_project()};
    custom::Asset damaged{"damaged.png", custom::Kind::Texture, custom::Payload::create(png).value()};
    // Taken before the asset is moved into the map on the next line.
    const std::string id = damaged.data.id();
    library.projects[0].assets.emplace(id, std::move(damaged));
    ASSERT_EQ(text_of(library.write(path)), "ok");

    const auto back = Library::load(path);
    ASSERT_EQ(text_of(back), "ok");
    const custom::Asset& texture = back->projects[0].assets.at(id);
    EXPECT_EQ(texture.description(), "8 × 4 pixels");
    // Decoding is the first step here that needs the pixels, so only now does the damage show.
    EXPECT_EQ(text_of(texture.decoded()), "IDAT: incorrect data check");
}

// Eight projects of twelve distinct 2048 × 2048 textures, each project at
// the decoded budget: the studio opens over them having measured every
// texture and keeping none decoded (it once held all eight, 1.6 GB).
TEST(StudioLibrary, ATextureHeavyLibraryOpensInLessThanOneProjectsDecodedBudget) {
    morvek_test::StudioWorkspace w(false);
    Library library;
    // The argument advances by twelve for each project, one step per texture, to keep the
    // projects' textures distinct; shared payloads would make the library lighter than intended.
    for (uint32_t i = 0; i < 8; ++i) library.projects.push_back(studio::texture_heavy_project(0x102030 + i * 12));
    library.draft = library.projects[3];
    ASSERT_EQ(text_of(library.write(w.library())), "ok");
    // Releases the textures built here, so the probe measures what opening the file costs.
    library = {};
    (void)morvek_test::studio_disc();  // read before the probe
    // The work runs in a child process, so its findings come back as text for the parent to check.
    const auto peak = morvek_test::peak_in_child(
        [&]() -> std::string {
            if (const auto entered = w.editor.enter(morvek_test::studio_disc()); !entered.ok())
                return entered.error();
            const auto& assets = w.editor.project.assets;
            uint64_t decoded = 0;
            // Each texture counts 2048 × 2048 × 4 bytes, 16 MiB, so twelve add up to the 192 MiB
            // expected below. Validation gives this size without keeping the pixels.
            for (const auto& [id, asset] : assets) decoded += asset.validate().value();
            return morvek_assets::format("{} projects, {} textures, {} MiB decoded",
                                         w.editor.library.projects.size(), assets.size(), decoded >> 20);
        },
        uint64_t(1) << 30);
    // The answer and the growth mean something only if the child ran to its end, so this is
    // checked first.
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over 1 GiB" : "the child failed");
    EXPECT_EQ(peak.answer, "8 projects, 12 textures, 192 MiB decoded");
    EXPECT_LT(peak.growth, custom::kMaxDecoded) << (peak.growth >> 20) << " MiB";
}

TEST(StudioLibrary, AFailedWriteLeavesThePreviousFileWhole) {
    morvek_test::TempDir dir;
    // A folder that cannot be made: the write routine's own message.
    ASSERT_TRUE(morvek_test::write_text(dir / "plain", "old"));
    // "plain" is a regular file, so no folder of that name can be made to hold the library.
    const fs::path beneath = dir / "plain" / "level-studio.json";
    const std::string bytes = kEmptyText;
    // The same failure is provoked directly to get the expected message, so the system's wording
    // need not be spelled out here.
    const auto expected = storage::atomic_write(
        beneath, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(text_of(Library::defaults().write(beneath)), expected.error());
    EXPECT_EQ(morvek_test::read_text(dir / "plain"), "old");

    // A write that fails part-way (a file-size limit) keeps the old library.
    const fs::path path = dir / "level-studio.json";
    ASSERT_EQ(text_of(Library::defaults().write(path)), "ok");
    Library big;
    big.projects = {studio::tile_project()};
    // The picture takes the library's text past the 1,024-byte limit set below; a text that fitted
    // would be written without error.
    studio::add_png(big.projects[0], 64, 64);
    // The limit applies to a whole process and, once its hard value is lowered, an ordinary
    // process cannot raise it again. A child keeps it away from the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process at the limit. Ignored, it lets the write return
        // an error that can be examined.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto s = big.write(path);
        // Leaves without running destructors, so the child does not remove the temporary folder
        // the parent still needs. The exit code carries the verdict: 0 if the write failed with
        // the expected message.
        _exit(!s.ok() && s.error().ends_with("File too large") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code is defined only for a child that exited by itself, not for one ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(morvek_test::read_text(path), kEmptyText);
    // The exact list also shows that the interrupted write left no partial file behind; "plain"
    // comes from the first half of the test.
    EXPECT_EQ(morvek_test::folder_names(dir.path()), (std::vector<std::string>{"level-studio.json", "plain"}));
}

}  // namespace
}  // namespace morvek_pc::level_editor::store
