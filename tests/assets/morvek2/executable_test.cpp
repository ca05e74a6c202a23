/*
 * Checks which GAME.EXE is accepted from a disc: its size, the edition named by SYSTEM.CNF and the
 * digests in the build profile all have a say, and refusals are matched by message. Tests replace
 * DiscInput.profile after building the input, which pairs a disc with digests made from other
 * files. Profiles also come from JSON text and from the data file in the source tree. The last
 * test sends discs in two sector layouts through the same calls and on into the volume.
 */
#include "assets/morvek2/executable.h"

#include <gtest/gtest.h>

#include <atomic>

#include "assets/morvek2/volume.h"
#include "assets/sha256.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/pattern.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::morvek2 {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;

TEST(Morvek2Executable, SizeLimitRefusesBeforeReading) {
    // The limit is inclusive: a file of exactly kMaxExecutableSize loads, and one byte more is
    // refused.
    for (uint64_t size : {kMaxExecutableSize, kMaxExecutableSize + 1}) {
        SCOPED_TRACE(size);
        Morvek2Disc game;
        auto files = game.files();
        files.game_exe.resize(size, 0x5A);
        const auto iso = game.iso(files);
        const auto log = std::make_shared<morvek_test::ReadList>();
        // ReadLog wraps the image and notes the offset and length of reads, which shows whether
        // the file's data was touched.
        DiscInput input{disc::Disc::detect(std::make_unique<morvek_test::ReadLog>(iso.image, log)).value(),
                        game.profile(files)};
        // Detecting the disc has already read from the image, so the log is emptied to leave just
        // the reads made by executable().
        log->clear();
        const auto verified = executable(input);
        // An extent is a sector number and a sector holds 2048 bytes, so extent 30 would start at
        // byte 61440. The product is taken in 64 bits.
        const uint64_t start = uint64_t(iso.at("MORVEK2/GAME.EXE").extent) * 2048;
        size_t touching = 0;
        // Counts reads overlapping the half-open range from start to start + size; a read that
        // ends exactly at start does not count.
        for (auto [offset, length] : *log)
            if (offset < start + size && offset + length > start) ++touching;
        if (size == kMaxExecutableSize) {
            ASSERT_TRUE(verified.ok()) << verified.error();
            EXPECT_EQ(verified->bytes.size(), size);
            EXPECT_GT(touching, 0u);
        } else {
            EXPECT_EQ(verified.error(), "Excessive Morvek 2 executable size");
            // No read reached the file's data, so the refusal rests on the size recorded in the
            // directory.
            EXPECT_EQ(touching, 0u);
        }
    }
}

TEST(Morvek2Executable, RevisionIsJudgedByTheDetectedEdition) {
    Morvek2Disc japan(Edition::Japan);
    Morvek2Disc europe(Edition::Europe);
    const auto japan_files = japan.files();
    const auto europe_files = europe.files();
    // A profile knowing both editions' builds.
    BuildProfile profile = japan.profile(japan_files);
    // A profile made from one edition's files leaves the other edition's half empty, so the
    // European half is copied in.
    profile.europe = europe.profile(europe_files).europe;

    // The Japanese GAME.EXE on a disc that names the European product.
    auto mixed_files = europe_files;
    mixed_files.game_exe = japan_files.game_exe;
    DiscInput mixed = europe.input(mixed_files);
    mixed.profile = profile;
    // The bytes match the profile's Japanese digest, yet the disc is judged as European and
    // refused: a digest counts only for the detected edition.
    EXPECT_EQ(executable(mixed).error(), "Unsupported Morvek 2 (Europe) GAME.EXE revision");

    DiscInput japanese = japan.input(japan_files);
    japanese.profile = profile;
    EXPECT_EQ(executable(japanese).value().edition, Edition::Japan);
    auto changed = japan_files;
    // Flipping one bit of byte 3000 keeps the size the same, so the digest is what must notice.
    changed.game_exe[3000] ^= 0x80;
    DiscInput modified = japan.input(changed);
    modified.profile = profile;
    EXPECT_EQ(executable(modified).error(), "Unsupported Morvek 2 (Japan) GAME.EXE revision");

    // Without the European digest the European disc cannot be judged.
    DiscInput unconfigured = europe.input(europe_files);
    // An absent digest gives a different error from a mismatching one, and the message ends with
    // the profile's origin.
    unconfigured.profile = japan.profile(japan_files);
    EXPECT_EQ(executable(unconfigured).error(), "Morvek 2 supported-build digests are not configured: test profile");

    // No GAME.EXE, and no second-game disc at all.
    Morvek2Disc bare;
    // SYSTEM.CNF alone is enough to detect the edition, so this disc gets as far as the search for
    // GAME.EXE.
    DiscInput without{disc::Disc::detect(std::make_unique<MemoryReadAt>(
                                             morvek_test::IsoBuilder().add("SYSTEM.CNF", bare.system_cnf).build()))
                          .value(),
                      profile};
    EXPECT_EQ(executable(without).error(), "Missing disc file MORVEK2/GAME.EXE");
    Morvek2Disc other;
    other.system_cnf = "BOOT = cdrom:\\SLUS_012.34;1";
    EXPECT_EQ(executable(other.input(other.files())).error(),
              "Morvek 2 requires Europe (VKEM-51736) or Japan (VKRM-93815)");
}

TEST(Morvek2Executable, ShippedProfileParsesAndRefuses) {
    const auto file = morvek_test::source_dir() / "data" / std::string(kProfileFileName);
    const BuildProfile shipped = BuildProfile::load(file).value();
    // The shipped file holds no digests for either edition; entering one there makes these
    // expectations fail.
    EXPECT_EQ(shipped.europe, Proof{});
    EXPECT_EQ(shipped.japan, Proof{});
    EXPECT_EQ(shipped.origin, file.string());
    Morvek2Disc game;
    const auto files = game.files();
    DiscInput input = game.input(files);
    input.profile = shipped;
    const std::string message = "Morvek 2 supported-build digests are not configured: " + file.string();
    EXPECT_EQ(executable(input).error(), message);
    // Opening the volume with the same profile ends in the same message, so it cannot be used to
    // get around the digest requirement.
    EXPECT_EQ(volume::Volume::open(input).error(), message);
}

TEST(Morvek2Executable, ProfileTextReadsBackAndRefusesBadValues) {
    Morvek2Disc game;
    const auto files = game.files();
    const BuildProfile profile = game.profile(files);
    const BuildProfile back = BuildProfile::parse(profile.json_text(), "x").value();
    EXPECT_EQ(back.japan, profile.japan);
    EXPECT_EQ(back.europe, Proof{});
    EXPECT_EQ(back.origin, "x");
    // Right length and valid hexadecimal digits, so the letter case is the one thing wrong with
    // it.
    const std::string upper(64, 'A');
    // The three keys without the menu executable's, so that the texts below can add that key, set
    // it badly or leave it out.
    const std::string none = R"("executable_digest": null, "module_digest": null, "volume_identity": null)";
    // Each digest, the menu executable's included, is held to the form.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"Europe": {"executable_digest": ")" + upper +
             R"(", "module_digest": null, "volume_identity": null, "menu_executable_digest": null},
            "Japan": {)" + none + R"(, "menu_executable_digest": null}})",
         "p.json: Morvek 2 (Europe): the digest must be 64 lower-case"},
        {R"({"Europe": {)" + none + R"(, "menu_executable_digest": null},
            "Japan": {)" + none + R"(, "menu_executable_digest": ")" + upper + R"("}})",
         "p.json: Morvek 2 (Japan): the digest must be 64 lower-case"},
    };
    for (const auto& [text, message] : refused) {
        const auto parsed = BuildProfile::parse(text, "p.json");
        ASSERT_FALSE(parsed.ok());
        EXPECT_TRUE(parsed.error().starts_with(message)) << parsed.error();
    }
    // A profile written before the menu executable's key reads it as absent.
    const auto older = BuildProfile::parse(R"({"Europe": {)" + none + R"(}, "Japan": {)" + none + "}}", "p.json");
    EXPECT_EQ(older.value().japan, Proof{});
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper the
// test would carry on. The name must be a string literal, because it is joined to the message at
// compile time.
#define REQUIRE_TOOL(name) \
    if (!morvek_test::have_tool(name)) GTEST_SKIP() << name " is not installed (scripts/setup installs it)"

TEST(Morvek2Executable, GenisoimageDiscAndKitRawLayoutLoad) {
    REQUIRE_TOOL("genisoimage");
    morvek_test::TempDir temp;
    for (Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(edition::label(edition));
        Morvek2Disc game(edition);
        // 70000 is not a multiple of 2048 (34 sectors hold 69632), so the data does not fill its
        // last sector. The name is stored in lower case and read back below in upper case.
        game.volume.add("o:\\cdimage\\game\\layout", "map03.lay", morvek_test::pattern_bytes(70000, 9));
        const auto files = game.files();
        // Both editions share one temporary directory, so the edition number keeps their trees and
        // images apart.
        const auto tree = temp / ("tree" + std::to_string(int(edition)));
        morvek_test::write_bytes(tree / "SYSTEM.CNF", files.system_cnf);
        morvek_test::write_bytes(tree / "MORVEK2" / "GAME.EXE", files.game_exe);
        morvek_test::write_bytes(tree / "MORVEK2" / "VOLUME.DAT", files.volume_dat);
        const auto image = temp / ("g" + std::to_string(int(edition)) + ".iso");
        morvek_test::RunOptions options;
        options.timeout_seconds = 120;
        const auto run = morvek_test::run({"genisoimage", "-quiet", "-o", image.string(), tree.string()}, options);
        ASSERT_EQ(run.status, 0) << run.err;

        const auto raw = game.write(temp.path(), files, morvek_test::SectorFormat::Mode2,
                                    "raw" + std::to_string(int(edition)));
        // Both layouts must give the same edition, executable, volume entry and module, so the
        // sector format stays invisible above the disc layer.
        for (const auto& opened : {game.open({image, image}, files), game.open(raw, files)}) {
            ASSERT_TRUE(opened.ok()) << opened.error();
            EXPECT_EQ(edition::detect(opened->disc).value(), edition);
            EXPECT_EQ(executable(*opened).value().bytes, files.game_exe);
            const auto volume = volume::Volume::open(*opened).value();
            EXPECT_EQ(volume.read("o:\\cdimage\\game\\layout", "MAP03.LAY").value(),
                      morvek_test::pattern_bytes(70000, 9));
            EXPECT_EQ(volume.game_module().value(), game.module);
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2
