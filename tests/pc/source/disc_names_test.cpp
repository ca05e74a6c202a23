/*
 * Table tests for telling cue sheets, disc images and archives apart by name alone; no file is
 * created or opened.
 */
#include "pc/source/disc_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvek_pc::source::platform {
namespace {

using archive::Kind;

TEST(DiscNames, CueSheetsAndImagesByTheirExtension) {
    // A name needs a stem before its extension: ".cue" is no sheet, while "a..cue" is one with the
    // stem "a.". The byte 0xff is not valid UTF-8 and has to match nothing.
    const struct {
        const char* name;
        bool cue;
        bool image;
    } cases[] = {
        {"disc.cue", true, false},     {"Disc.CUE", true, false},   {"dir.x/d.Cue", true, false},
        {"disc.cue.bak", false, false}, {".cue", false, false},     {"disc.cu", false, false},
        {"disc.cuex", false, false},   {"disc", false, false},      {"cue", false, false},
        {"a..cue", true, false},       {"disc.bin", false, true},   {"DISC.Iso", false, true},
        {".iso", false, false},        {"disc.bin/", false, false}, {"disc.\xff", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_cue_sheet(c.name), c.cue) << c.name;
        EXPECT_EQ(is_disc_image(c.name), c.image) << c.name;
    }
}

TEST(DiscNames, ArchiveKindFromTheEnding) {
    // A compressed file counts as an archive only when its name also says TAR, as in game.tar.gz
    // or the short game.tgz; game.gz alone gives nullopt.
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
        {"GAME.TAR.GZ", Kind::TarGz}, {"game.tgz", Kind::TarGz},   {"game.TZST", Kind::TarZst},
        {"game.txz", Kind::TarXz},    {"x/game.tar.xz", Kind::TarXz}, {"game.tar.zst", Kind::TarZst},
        {"game.Zip", Kind::Zip},      {"game.tar", Kind::Tar},    {"game.gz", std::nullopt},
        {"game.zst", std::nullopt},   {"game.xz", std::nullopt},  {"game.cue", std::nullopt},
        {"game.tar.bz2", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(archive::archive_kind(name), kind) << name;
}

}  // namespace
}  // namespace morvek_pc::source::platform
