// Movie voice banks, caption scripts and caption commands.
#include "assets/frontend/movie.h"

#include <gtest/gtest.h>

#include "tests/support/script_builder.h"

namespace morvek_assets::frontend {
namespace {

using script::Language;

TEST(Movie, VoiceBankAndCaptionScriptNames) {
    for (Language l : script::kLanguages) {
        // The opening has neither a voice bank nor captions in any language. That is an empty
        // result, not an error.
        EXPECT_EQ(voices(Movie::Opening, l), std::nullopt);
        EXPECT_EQ(subtitles(Movie::Opening, l), std::nullopt);
    }
    // Japanese files sit directly in SOUND and ANIM, while the other languages put a folder of
    // their own before the file name.
    const struct {
        Movie movie;
        Language language;
        std::string bank, script;
    } cases[] = {
        {Movie::Training, Language::Japanese, "SOUND/TRAINING.VAB", "ANIM/STAGE14V.CAD"},
        {Movie::Training, Language::English, "SOUND/ENGLISH/TRAINING.VAB", "ANIM/ENGLISH/STAGE14V.CAD"},
        {Movie::FirstHeroEnding, Language::French, "SOUND/FRENCH/ENDV.VAB", "ANIM/FRENCH/STAGE12V.CAD"},
        {Movie::SecondHeroEnding, Language::Italian, "SOUND/ITALIAN/ENDQ.VAB", "ANIM/ITALIAN/STAGE12Q.CAD"},
        {Movie::ThirdEnding, Language::Japanese, "SOUND/ENDC.VAB", "ANIM/STAGE13V.CAD"},
    };
    for (const auto& c : cases) {
        // An empty optional compares unequal to a string, so a missing name fails here as well as
        // a wrong one.
        EXPECT_EQ(voices(c.movie, c.language), c.bank);
        EXPECT_EQ(subtitles(c.movie, c.language), c.script);
    }
}

using morvek_test::CadBuilder;
using C = CaptionCommand;

Result<std::vector<CaptionCommand>> commands(const CadBuilder& b) { return movie_commands(b.bytes()); }

TEST(MovieCaptions, CommandsUpToTheWaitOfZero) {
    // The closing wait of zero is itself part of the result.
    EXPECT_EQ(*commands(CadBuilder().wait(0).unterminated()), (std::vector<C>{caption::Wait{0}}));

    CadBuilder b;
    // Opcode 0 yields no command. The -1 of opcode 5 is read as unsigned, giving 0xFFFF. Opcode 8
    // with -1 clears the caption, which is distinct from showing an empty text.
    b.record(0, 77).record(5, 1, {-1, 0, 0}).text("Bonjour").wait(90).record(8, -1).wait(120).text("").wait(0);
    b.record(9, 0).unterminated();  // never read
    auto got = commands(b);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, (std::vector<C>{caption::Sprite{0xFFFF}, caption::Text{Bytes{'B', 'o', 'n', 'j', 'o', 'u', 'r'}},
                                    caption::Wait{90}, caption::Clear{}, caption::Wait{120}, caption::Text{},
                                    caption::Wait{0}}));
}

TEST(MovieCaptions, Faults) {
    auto error = [](const Bytes& bytes) { return movie_commands(bytes).error(); };
    // The two records take 2 * 12 = 24 bytes, so the tail starts at offset 24 and p counts from
    // the start of the whole script.
    auto with_text_at = [](int16_t p, Bytes tail) {
        Bytes b = CadBuilder().record(8, p).wait(0).unterminated().bytes();
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Texts only; the texts' bytes read as one more record of opcode 0.
    Bytes texts_only = CadBuilder().record(8, 36).record(8, 38).record(0, 0).unterminated().bytes();
    texts_only.insert(texts_only.end(), {0, 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(error(texts_only), "Movie commands have no terminating wait");
    EXPECT_EQ(error({}), "Movie commands have no terminating wait");
    // Only -1 means clear; another negative offset is refused. The position in the message is the
    // record's byte offset, 12 for the second.
    EXPECT_EQ(error(CadBuilder().wait(5).record(8, -2).bytes()), "Invalid movie command 8 at 12");
    EXPECT_EQ(error(CadBuilder().wait(-5).bytes()), "Invalid movie command 1 at 0");
    EXPECT_EQ(error(CadBuilder().wait(5).wait(6).record(3, 0).bytes()), "Invalid movie command 3 at 24");
    EXPECT_EQ(error(CadBuilder().record(-1, 0).bytes()), "Invalid movie command -1 at 0");
    // 26 bytes: three records tried, the last one short.
    EXPECT_EQ(error(CadBuilder().wait(5).wait(6).bytes()), "Missing asset bytes 24+12, length 26");
    // Text offsets: 24 bytes of records, then the tail.
    EXPECT_EQ(error(with_text_at(24, {})), "Unterminated movie caption");
    // Offset 24 equals the length and is still accepted as a start, failing only for want of a
    // terminator; 25 lies past the end and is refused as an offset.
    EXPECT_EQ(error(with_text_at(25, {})), "Movie caption offset outside asset");
    EXPECT_EQ(error(with_text_at(24, {'x'})), "Unterminated movie caption");
    // Offset 25 skips the x and the text stops before the zero, leaving only y.
    EXPECT_EQ(*movie_commands(with_text_at(25, {'x', 'y', 0})),
              (std::vector<C>{caption::Text{Bytes{'y'}}, caption::Wait{0}}));
}

}  // namespace
}  // namespace morvek_assets::frontend
