// Every document a user may edit or bring reads the same with the UTF-8
// byte-order mark that several editors put at the start of a file.
#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "pc/controls/bindings.h"
#include "pc/demo/catalog.h"
#include "pc/diagnostics/encode.h"
#include "pc/level_editor/project.h"
#include "pc/level_editor/store.h"
#include "pc/randomizer/config.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"
#include "pc/sheathing/imports.h"
#include "pc/trial/library.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/files.h"
#include "tests/support/studio_project.h"
#include "tests/support/test_paths.h"

namespace morvek_pc {
namespace {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::Result;

// The tests copy the view into a std::string wherever they put it in front of a document, since
// operator+ needs a string on one side.
constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The span points into the text and owns nothing, so the string must outlive it. The readers below
// use it on a parameter that lasts for the whole call.
ByteSpan span_of(const std::string& text) { return ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

// A read value as text, or its error.
template <class T>
std::string shown(const Result<T>& r) {
    // This prefix is how the test recognises a failed read, so each reader in the table must put
    // it at the very start of its answer.
    if (!r.ok()) return "error: " + r.error();
    return morvek_assets::codec::pretty(morvek_assets::codec::to_json(*r));
}

// One document format. The document function makes a valid sample, and read parses a text and
// writes the result back out, so two reads can be compared as strings. The folder is for formats
// that load from a path; the others ignore it.
struct Reader {
    const char* name;
    std::function<std::string()> document;
    // The document's text read, as text.
    std::function<std::string(const std::string& text, const fs::path& folder)> read;
};

// Copies by range and not as a C string, so zero bytes inside a binary document survive.
std::string to_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives back the path so that writing and loading fit in one expression. If the write fails, the
// message goes to the loader in the path's place.
std::string written(const fs::path& file, const std::string& text) {
    if (!morvek_test::write_text(file, text)) return "cannot write " + file.string();
    return file.string();
}

TEST(ByteOrderMark, EveryUserDocumentReadsTheSameWithOrWithout) {
    // Each row pairs a writer with its reader. Where a value has its own encoder, the read value
    // is encoded again, which makes differences in content visible as differences in text.
    const Reader readers[] = {
        {"settings.json", [] { return morvek_assets::codec::pretty(morvek_assets::codec::to_json(settings::Settings{})); },
         [](const std::string& text, const fs::path&) { return shown(settings::read_recorded(text)); }},
        {"controls.json", [] { return controls::bindings::Bindings::defaults().to_text(); },
         [](const std::string& text, const fs::path&) {
             const auto r = controls::bindings::Bindings::read(text);
             return r.ok() ? r->to_text() : "error: " + r.error();
         }},
        {"presets.json", [] { return settings::library::Library{}.text(); },
         [](const std::string& text, const fs::path&) {
             const auto r = settings::library::read(span_of(text));
             return r.ok() ? r->text() : "error: " + r.error();
         }},
        {"seed document", [] { return randomizer::config::Document::defaults().pretty(); },
         [](const std::string& text, const fs::path&) {
             const auto r = randomizer::config::Document::import(text);
             return r.ok() ? r->pretty() : "error: " + r.error();
         }},
        {"moves file", [] { return to_text(sheathing::imports::encode(morvek_test::brennomar_moves()).value()); },
         [](const std::string& text, const fs::path&) {
             const auto r = sheathing::imports::decode(span_of(text));
             return r.ok() ? to_text(sheathing::imports::encode(*r).value()) : "error: " + r.error();
         }},
        {"studio project", [] { return to_text(morvek_test::studio::tile_project().encode().value()); },
         [](const std::string& text, const fs::path&) {
             const auto r = level_editor::project::Project::decode(span_of(text));
             return r.ok() ? to_text(r->encode().value()) : "error: " + r.error();
         }},
        {"studio library",
         [] {
             // The library holds a project, so a marked file that was ignored and replaced by an
             // empty library would read differently from the plain one.
             level_editor::store::Library library;
             library.projects.push_back(morvek_test::studio::tile_project());
             return morvek_assets::codec::compact(morvek_assets::codec::to_json(library));
         },
         [](const std::string& text, const fs::path& folder) {
             return shown(level_editor::store::Library::load(written(folder / "level-studio.json", text)));
         }},
        {"tile-mission library",
         [] {
             trial::library::Library library;
             // A value other than the default serves the same end here: falling back to a fresh
             // library would lose the name and break the comparison.
             library.record_name = "Reader";
             return morvek_assets::codec::compact(morvek_assets::codec::to_json(library));
         },
         [](const std::string& text, const fs::path& folder) {
             return shown(trial::library::Library::load(written(folder / "trials.json", text)));
         }},
        {"showcase catalog",
         [] {
             const ByteSpan builtin = demo::catalog::builtin_text(demo::catalog::Builtin::Showcase);
             return std::string(builtin.begin(), builtin.end());
         },
         [](const std::string& text, const fs::path&) {
             // Clips compare whole; their text here is what tells a reader
             // apart.
             const auto r = demo::catalog::parse(span_of(text));
             if (!r.ok()) return "error: " + r.error();
             const auto builtin = demo::catalog::builtin().value();
             // The comparison covers the clips in full while the text lists just their ids, so a
             // clip that keeps its id but differs inside still changes the leading words.
             std::string out = *r == builtin ? "the built-in clips:" : "other clips:";
             for (const auto& clip : *r) out += " " + clip.id;
             return out;
         }},
        {"supported-build profile", [] { return morvek_assets::game::BuildProfile{}.json_text(); },
         [](const std::string& text, const fs::path&) {
             const auto r = morvek_assets::game::BuildProfile::parse(text, "profile");
             return r.ok() ? r->json_text() : "error: " + r.error();
         }},
        {"second game's profile", [] { return morvek_assets::morvek2::BuildProfile{}.json_text(); },
         [](const std::string& text, const fs::path&) {
             const auto r = morvek_assets::morvek2::BuildProfile::parse(text, "profile");
             return r.ok() ? r->json_text() : "error: " + r.error();
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // The plain and the marked reads get separate folders, so a loader given the marked file
        // cannot come across the plain one.
        const morvek_test::TempDir plain_folder, marked_folder;
        const std::string document = reader.document();
        const std::string plain = reader.read(document, plain_folder.path());
        // Without this check two failures with the same message would compare equal below and
        // pass. Calling rfind with position 0 tests for a prefix.
        ASSERT_EQ(plain.rfind("error: ", 0), std::string::npos) << plain;
        EXPECT_EQ(reader.read(std::string(kMark) + document, marked_folder.path()), plain);
        // Only one mark is the editor's; a second is a fault of the text.
        EXPECT_EQ(reader.read(std::string(kMark) + std::string(kMark) + document, marked_folder.path()).rfind("error: ", 0),
                  0u);
    }
}

// The reader's position in a message counts from after the mark.
TEST(ByteOrderMark, PositionsCountFromAfterTheMark) {
    const auto plain = settings::read_recorded("{\n  \"x\": ]");
    // The error sits on the second line. Had the three bytes of the mark been counted, a byte
    // offset in the message would be three higher than in the plain one.
    const auto marked = settings::read_recorded(std::string(kMark) + "{\n  \"x\": ]");
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(marked.error(), plain.error());
}

}  // namespace
}  // namespace morvek_pc
