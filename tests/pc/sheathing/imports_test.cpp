/*
 * Checks how a Brennomar moveset travels as a file: told from a disc by its path, written as
 * compact JSON, read back, refused when malformed, loaded from the stored path and exported
 * through a save dialog. The format tests take the moveset of brennomar_moves(), encode or spoil
 * it, and compare the decoded value or the exact error text. The last test runs the built program
 * on a disc image and compares the file it writes with an extraction done in this process.
 */
#include "pc/sheathing/imports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/morvek2/moves.h"
#include "pc/startup/dialogs.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/env.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
namespace imports = morvek_pc::sheathing::imports;
using morvek_assets::Bytes;
using morvek_assets::morvek2::Moves;
using morvek_test::brennomar_moves;

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string bytes_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The second-game disc of the fixture's moves, written as an image.
struct BrennomarDisc {
    morvek_test::Morvek2Disc game;
    morvek_test::Morvek2Disc::Files files;

    // files is taken last, once the motion and the attack table are in the game. The sub-command
    // test hands this one copy to the image, the profile and the direct import, so all three
    // describe the same disc.
    BrennomarDisc() {
        const morvek_test::BrennomarFiles moves = morvek_test::brennomar_files();
        game.add_brennomar(morvek_test::mot(moves.mot), morvek_test::attack_table(moves.attacks));
        files = game.files();
    }
};

TEST(BrennomarImports, TheExtensionDecidesBetweenAMovesFileAndADisc) {
    // The last extension decides, in upper or lower case: x.m2moves.zip is a .zip, a.b.m2moves is
    // a moves file. A name that is just .m2moves has no extension to std::filesystem, so it counts
    // as a disc path.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/x/brennomar.m2moves", true}, {"/x/BRENNOMAR.M2MOVES", true}, {"x.M2Moves", true},
        {"x.m2moves.zip", false},       {"/x/.m2moves", false},         {"/x/disc", false},
        {"..", false},                  {"/x/", false},                  {"x.m2move", false},
        {"a.b.m2moves", true},
    };
    for (const auto& [path, moves_file] : cases) EXPECT_EQ(imports::is_moves_file(path), moves_file) << path;
}

TEST(BrennomarImports, EncodeWritesCompactKeysInOrderAndDecodeReadsItBack) {
    Moves moves = brennomar_moves();
    const Bytes bytes = imports::encode(moves).value();
    const std::string text = bytes_text(bytes);
    // rfind from position 0 can match nowhere but at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind(R"({"format":"morvek2-brennomar-v1","attacks":[{"clip":{"id":184,"duration":)", 0), 0u)
        << text.substr(0, 120);
    EXPECT_NE(text.find(R"("attack":{"clip":184,"power":)"), std::string::npos);
    // The tail is 18 characters: the bracket and comma (2), the quoted key (10), the colon (1),
    // -512 (4) and the closing brace (1). Another yaw in the fixture may change that count.
    EXPECT_EQ(text.substr(text.size() - 18), R"(],"rest_yaw":-512})");
    EXPECT_EQ(imports::decode(bytes).value(), moves);

    // python3 reads the same document, finds the keys in order and writes
    // it back byte for byte in its own compact form.
    morvek_test::TempDir dir;
    morvek_test::write_text(dir / "m.m2moves", text);
    // A Python dict keeps insertion order, so list(d) shows the order in the file. Attack 1 has a
    // secondary part and attack 0 has none, which pins that an absent one is left out, not written
    // as null. dumps adds spaces after its separators by default, hence the explicit pair.
    const morvek_test::RunResult r = morvek_test::run(
        {"python3", "-c",
         "import json,sys\n"
         "t=open(sys.argv[1]).read()\n"
         "d=json.loads(t)\n"
         "assert list(d)==['format','attacks','rest_yaw'], list(d)\n"
         "m=d['attacks'][1]\n"
         "assert list(m)==['clip','attack','part','secondary_part'], list(m)\n"
         "assert list(m['clip'])==['id','duration','sweep','forward_speed','side_speed','root','bones']\n"
         "assert list(m['clip']['root'][0])==['value','time']\n"
         "assert list(m['attack'])==['clip','power','start','end','combo','steering','trail_start','trail_end']\n"
         "assert 'secondary_part' not in d['attacks'][0]\n"
         "assert json.dumps(d,separators=(',',':'))==t\n",
         (dir / "m.m2moves").string()});
    EXPECT_EQ(r.status, 0) << r.err;

    // A rest yaw of 0 is written as none, and read back as none.
    for (const std::optional<int16_t> yaw : {std::optional<int16_t>{}, std::optional<int16_t>{0}}) {
        moves.rest_yaw = yaw;
        const std::string written = bytes_text(imports::encode(moves).value());
        EXPECT_EQ(written.find("rest_yaw"), std::string::npos);
        EXPECT_EQ(imports::decode(text_bytes(written)).value().rest_yaw, std::nullopt);
    }
    std::string zero = text;
    // encode leaves a zero yaw out, so a document that spells it has to be made by hand. rfind
    // picks the last -512, the yaw at the end, even if an earlier field holds the same number.
    zero.replace(zero.rfind("-512"), 4, "0");
    EXPECT_EQ(imports::decode(text_bytes(zero)).value().rest_yaw, std::nullopt);
}

TEST(BrennomarImports, DecodeRefusesInItsOrder) {
    const std::string valid = bytes_text(imports::encode(brennomar_moves()).value());
    // Exactly 2 MiB (the document and trailing white space) is parsed; one
    // byte more is refused before parsing, whatever it holds.
    std::string limit = valid + std::string(imports::kMovesFileLimit - valid.size(), ' ');
    EXPECT_TRUE(imports::decode(text_bytes(limit)).ok());
    EXPECT_EQ(imports::decode(text_bytes(limit + " ")).error(), "Unarmed moveset exceeds 2 MiB");
    EXPECT_EQ(imports::decode(Bytes(imports::kMovesFileLimit + 1, '{')).error(), "Unarmed moveset exceeds 2 MiB");

    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    std::string twice = valid;
    // Index 1 is just after the opening brace. The brace and the inserted text fill columns 1 to
    // 14, so the original "format" key now fills columns 15 to 22, and the error is reported at
    // its closing quote, column 22.
    twice.insert(1, R"("format":"x",)");
    Moves eleven = brennomar_moves();
    eleven.attacks.pop_back();
    Moves same_part = brennomar_moves();
    same_part.attacks[5].secondary_part = same_part.attacks[5].part;
    Moves late_key = brennomar_moves();
    // Just the last key of one bone moves; the rest stays as in the accepted fixture. The message
    // names attack 0 as 0xb8, its clip id 184 in hex.
    late_key.attacks[0].clip.bones[3].back().time = 241;
    Moves tag = brennomar_moves();
    tag.format += " ";
    // encode refuses a bad moveset itself, so raw goes straight to the codec. The result is
    // well-formed JSON that decode parses and then refuses by its contents, which is why these
    // cases lack the "Invalid .m2moves file" prefix of the parse errors.
    const auto raw = [](const Moves& m) { return morvek_assets::codec::compact(morvek_assets::codec::to_json(m)); };
    // In the second case the added space is column size + 1 and the x is column size + 2, counting
    // from 1.
    const std::vector<Case> cases = {
        {"a key twice", twice, "Invalid .m2moves file: duplicate field `format` at line 1 column 22"},
        {"text after the document", valid + " x", "Invalid .m2moves file: trailing characters at line 1 column " +
                                                      std::to_string(valid.size() + 2)},
        {"eleven attacks", raw(eleven), "Not a supported Brennomar moveset"},
        {"another tag", raw(tag), "Not a supported Brennomar moveset"},
        {"secondary part = part", raw(same_part), "Invalid Brennomar attack 0xbb"},
        {"a key at 241", raw(late_key), "Invalid Brennomar motion track 0xb8"},
    };
    for (const Case& c : cases) EXPECT_EQ(imports::decode(text_bytes(c.text)).error(), c.message) << c.name;
    // encode checks first, with the check's own message.
    EXPECT_EQ(imports::encode(same_part).error(), "Invalid Brennomar attack 0xbb");
}

TEST(BrennomarImports, LoadReadsTheStoredFileOrSaysWhereToImport) {
    morvek_test::TempDir dir;
    const fs::path stored = dir / "brennomar.m2moves";
    morvek_test::ScopedEnv env({{"MORVEK_M2_MOVES", stored.string()}});
    EXPECT_EQ(imports::load().error(), "Import Brennomar's moves in F1 > Movement first: No such file or directory");
    const Bytes bytes = imports::encode(brennomar_moves()).value();
    morvek_test::write_bytes(stored, bytes);
    EXPECT_EQ(imports::load().value(), brennomar_moves());
    // A stored file past the limit is read no further than one byte past it.
    morvek_test::write_bytes(stored, Bytes(imports::kMovesFileLimit + 4096, ' '));
    // Blanks alone are no JSON document, so the size message shows that the limit is tested before
    // parsing, here and through from_path.
    EXPECT_EQ(imports::load().error(), "Unarmed moveset exceeds 2 MiB");
    EXPECT_EQ(imports::from_path(stored).error(), "Unarmed moveset exceeds 2 MiB");
}

TEST(BrennomarImports, ExportWritesThroughTheSaveDialogOrNothing) {
    morvek_test::TempDir dir;
    const Moves moves = brennomar_moves();
    const fs::path target = dir / "copy.m2moves";
    {
        // zenity exits with 1 when the user cancels. export_moves then succeeds with false, which
        // keeps a cancelled dialog apart from a failed write, an error, and a finished one, true.
        morvek_test::FakeZenity zenity("exit 1");
        EXPECT_FALSE(imports::export_moves(moves, morvek_pc::startup::native_dialogs()).value());
        EXPECT_FALSE(fs::exists(target));
        EXPECT_NE(zenity.args().find("Export Brennomar moves (game data; for personal use)"), std::string::npos);
    }
    {
        // The path is printed with a line break after it, and the file must still be found at
        // target without one. Single quotes keep a path with spaces in one shell word.
        morvek_test::FakeZenity zenity("printf '%s\n' '" + target.string() + "'");
        EXPECT_TRUE(imports::export_moves(moves, morvek_pc::startup::native_dialogs()).value());
        const std::string args = zenity.args();
        for (const char* word : {"--save", "--title=Export Brennomar moves (game data; for personal use)",
                                 "--file-filter=Brennomar moves | ", "--filename=brennomar.m2moves"})
            EXPECT_NE(args.find(word), std::string::npos) << word << " in " << args;
        EXPECT_EQ(imports::from_path(target).value(), moves);
    }
    {
        // A target under a file: the write's message, the file untouched.
        morvek_test::write_text(dir / "file", "kept");
        morvek_test::FakeZenity zenity("printf '%s\n' '" + (dir / "file" / "x.m2moves").string() + "'");
        const auto written = imports::export_moves(moves, morvek_pc::startup::native_dialogs());
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.error().find("Not a directory"), std::string::npos) << written.error();
        EXPECT_EQ(morvek_test::read_text(dir / "file"), "kept");
    }
}

// The sub-command, through the built program: the disc's moves written as a
// file that reads back as what the import extracts.
TEST(BrennomarImports, ImportSubCommandWritesTheDiscsMoves) {
    morvek_test::TempDir home;
    const BrennomarDisc disc;
    const morvek_test::WrittenDisc written = disc.game.write(home / "disc", disc.files, morvek_test::SectorFormat::Iso);
    // The second profile comes from the files written to the image, so it describes the very disc
    // the program is about to read.
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(),
                                         disc.game.profile(disc.files).json_text());
    // Home and cache lie in the temporary directory, so the run does not depend on the user's own
    // files there. Leak detection is off because a leak report would change the exit status
    // checked below.
    const morvek_test::RunOptions o{.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
                                            {"HOME", home.path().string()},
                                            {"XDG_CACHE_HOME", (home / "cache").string()}},
                                    .timeout_seconds = 120};
    const fs::path out = home / "out.m2moves";
    const morvek_test::RunResult r =
        morvek_test::run({program.path().string(), "import-m2-moves", written.cue.string(), out.string()}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Exported Brennomar moves for personal use. Import the .m2moves file under F1 > Movement.\n");
    // The reference is extracted from the same files without the image or the program, so an error
    // in either shows as a difference.
    const auto extracted = morvek_assets::morvek2::import(disc.game.input(disc.files));
    ASSERT_TRUE(extracted.ok()) << extracted.error();
    EXPECT_EQ(imports::decode(morvek_test::read_bytes(out)).value(), extracted.value());

    const fs::path missing = home / "none.cue";
    const morvek_test::RunResult refused =
        morvek_test::run({program.path().string(), "import-m2-moves", missing.string(), (home / "no.m2moves").string()}, o);
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.empty());
    EXPECT_FALSE(fs::exists(home / "no.m2moves"));
}

}  // namespace
