// Cutscene scripts, subtitles in four languages, stage events and the load
// of a stage's five files.
#include "assets/script/scripts.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/fake_assets.h"
#include "tests/support/script_builder.h"

namespace morvek_assets::script {
namespace {

using morvek_test::CadBuilder;
using morvek_test::FakeAssets;

// A failure is recorded and an empty script returned, so a test goes on without reading the value
// of a failed result.
Cutscenes parsed(const CadBuilder& b) {
    auto r = Cutscenes::parse(b.bytes());
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : Cutscenes{};
}

// Success becomes the text "ok", so one table can hold accepted and refused files.
std::string parse_error(const Bytes& bytes) {
    auto r = Cutscenes::parse(bytes);
    return r.ok() ? "ok" : r.error();
}

TEST(Cutscenes, ParsesRecordsUpToTheEndMark) {
    CadBuilder b;
    b.sequence(3, 7).wait(10).record(4, 2).text("Hello").blank();
    const Cutscenes c = parsed(b);
    ASSERT_EQ(c.commands.size(), 5u);
    EXPECT_EQ(c.commands[0], (Command{command::Sequence{3, 7}}));
    // The record has first value 2 and last value 0, which gives the angle 2 * 1024 and the
    // default distance.
    EXPECT_EQ(c.commands[2], (Command{command::Camera{command::Orbit{2048, 3000}}}));
    EXPECT_EQ(c.commands[3], Command{command::Text{b.text_offset(0)}});
    EXPECT_EQ(c.commands[4], Command{command::Text{}});
    // A Text command holds only an offset, so the script keeps the whole file for text() to read
    // from.
    EXPECT_EQ(c.bytes, b.bytes());
    auto text = c.text(b.text_offset(0));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(std::string(text->begin(), text->end()), "Hello");

    // Only the two bytes of the end mark need to be there.
    EXPECT_TRUE(Cutscenes::parse(Bytes{0xFF, 0xFF})->commands.empty());
}

// A message gives the offset and size of the read that failed, then the file's length. The
// two-byte end mark is looked for before a record is read: two 12-byte records without a mark fail
// at 24+2, while five bytes that do not start with the mark fail on the full record, 0+12.
TEST(Cutscenes, ReportsShortAndBadRecords) {
    CadBuilder two;
    two.wait(1).wait(2).unterminated();
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {{}, "Missing asset bytes 0+2, length 0"},
        {two.bytes(), "Missing asset bytes 24+2, length 24"},
        {{1, 0, 5, 0, 0}, "Missing asset bytes 0+12, length 5"},
        {CadBuilder().wait(4).record(9, 0).bytes(), "Unknown CVA command 9"},
        {CadBuilder().record(8, -2).bytes(), "Negative CVA text offset"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.bytes), c.message);
}

TEST(Cutscenes, ChecksTextOffsetsAgainstTheFile) {
    // One text record, the end mark: 14 bytes, then nothing.
    auto with_offset = [](int16_t offset, Bytes tail) {
        Bytes b = CadBuilder().record(8, offset).bytes();
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // An offset equal to the length passes the range check but finds no closing zero; one past the
    // length is outside. With 14 bytes, 14 and 15 therefore give different errors.
    EXPECT_EQ(parse_error(with_offset(14, {})), "Unterminated CVA text");
    EXPECT_EQ(parse_error(with_offset(15, {})), "CVA text offset outside asset");
    EXPECT_EQ(parse_error(with_offset(14, {'a', 'b'})), "Unterminated CVA text");
    EXPECT_EQ(parse_error(with_offset(15, {'a', 'b', 0})), "ok");
    // A text may start anywhere, even inside a record; the empty text is fine.
    EXPECT_EQ(parse_error(with_offset(14, {0})), "ok");
    // Offset 3 lies in the record, where a zero byte follows. Offset 12 starts at the end mark,
    // whose two 0xFF bytes run to the end of the file without a zero.
    EXPECT_EQ(parse_error(with_offset(3, {})), "ok");
    EXPECT_EQ(parse_error(with_offset(12, {})), "Unterminated CVA text");

    // This file has 17 bytes, with the closing zero at 16. Offset 16 is thus an empty text, 17
    // equals the length and is unterminated, and 18 is outside.
    const Cutscenes c = *Cutscenes::parse(with_offset(15, {'a', 'b', 0}));
    EXPECT_EQ(c.text(16)->size(), 0u);
    EXPECT_EQ(c.text(17).error(), "Unterminated CVA text");
    EXPECT_EQ(c.text(18).error(), "CVA text offset outside asset");
}

// The result pairs the command's index with the sequence's second value. The later sequence 5,
// with value 12, is never returned.
TEST(Cutscenes, FindsTheFirstSequenceOfAnId) {
    CadBuilder b;
    b.wait(1).sequence(5, 10).sequence(6, 11).sequence(5, 12);
    const Cutscenes c = parsed(b);
    EXPECT_EQ(c.sequence(5), (Cutscenes::Found{1, 10}));
    EXPECT_EQ(c.sequence(6), (Cutscenes::Found{2, 11}));
    EXPECT_EQ(c.sequence(7), std::nullopt);
}

TEST(Cutscenes, DecodedScriptsMustPointInsideTheirFile) {
    Cutscenes c = parsed(CadBuilder().text("x"));
    auto round = codec::decode<Cutscenes>(codec::encode(c));
    ASSERT_TRUE(round.ok()) << round.error();
    EXPECT_EQ(*round, c);
    // Commands can be changed freely in memory and still be encoded. Decoding repeats the range
    // check of parse, so a stored script cannot bring in an offset outside its bytes.
    c.commands.push_back(command::Text{size_t{500}});
    EXPECT_EQ(codec::decode<Cutscenes>(codec::encode(c)).error(), "CVA text offset outside asset");
}

// An unknown id gives an empty list, so a missing sequence fails the comparison and is not
// dereferenced.
std::vector<Subtitle> list_of(const Subtitles& s, int16_t id) {
    auto it = s.sequences.find(id);
    return it == s.sequences.end() ? std::vector<Subtitle>{} : it->second;
}

TEST(Subtitles, TimesFollowTheWaits) {
    CadBuilder b;
    b.sequence(1).text("a").wait(10).text("b").wait(5).text("c").wait(5).text("d").wait(0).text("after");
    b.sequence(2).wait(-4).text("e").wait(32767).text("f").wait(3).text("g");
    auto s = Subtitles::from_script(parsed(b), Language::English, false);
    ASSERT_TRUE(s.ok()) << s.error();
    // A wait names a frame counted from the start of the sequence, not a delay, and time moves on
    // by at least one. After wait(10) the time is 10; wait(5) lies behind it, so "c" gets 11 and
    // "d" 12. The wait of 0 ends the list, which leaves out "after".
    EXPECT_EQ(list_of(*s, 1), (std::vector<Subtitle>{{0, "a"}, {10, "b"}, {11, "c"}, {12, "d"}}));
    // A negative wait still moves on by one; the time saturates.
    EXPECT_EQ(list_of(*s, 2), (std::vector<Subtitle>{{1, "e"}, {32767, "f"}, {32767, "g"}}));
}

TEST(Subtitles, FirstSequenceOfAnIdWinsAndLaterSequencesAreReadAgain) {
    CadBuilder b;
    // Sequence 1's list runs over sequence 2 (not a wait of 0) to the end.
    b.sequence(1).wait(4).text("one").sequence(2).wait(8).text("two").sequence(1).wait(2).text("again");
    auto s = Subtitles::from_script(parsed(b), Language::English, false);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->sequences.size(), 2u);
    // The clock does not restart at a sequence mark inside the list: "two" comes at 8, and the
    // wait of 2 after it only moves on to 9. The second mark for id 1 does not replace the first
    // list.
    EXPECT_EQ(list_of(*s, 1), (std::vector<Subtitle>{{4, "one"}, {8, "two"}, {9, "again"}}));
    EXPECT_EQ(list_of(*s, 2), (std::vector<Subtitle>{{8, "two"}, {9, "again"}}));
}

// The text shown is that of the last entry at or before the frame. The blank record is an entry
// too, so "first" goes at frame 20 and nothing shows until 30. An unknown sequence gives an empty
// text.
TEST(Subtitles, TextAtAFrame) {
    CadBuilder b;
    b.sequence(4).wait(10).text("first").wait(20).blank().wait(30).text("third");
    auto s = Subtitles::from_script(parsed(b), Language::English, false);
    ASSERT_TRUE(s.ok());
    const struct {
        int16_t sequence, frame;
        std::string_view want;
    } cases[] = {
        {4, 9, ""}, {4, 10, "first"}, {4, 19, "first"}, {4, 20, ""}, {4, 29, ""},
        {4, 30, "third"}, {4, 32767, "third"}, {4, -1, ""}, {5, 30, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(s->text(c.sequence, c.frame), c.want) << c.sequence << "@" << c.frame;
}

// The flag blanks a text such as "3" but keeps its entry and time, so whatever was shown before it
// still ends there.
TEST(Subtitles, ControlTextsAndTheJapaneseCut) {
    CadBuilder b;
    b.sequence(1).text("3").wait(5).text("Go");
    auto control = Subtitles::from_script(parsed(b), Language::English, true);
    auto plain = Subtitles::from_script(parsed(b), Language::English, false);
    EXPECT_EQ(list_of(*control, 1), (std::vector<Subtitle>{{0, ""}, {5, "Go"}}));
    EXPECT_EQ(list_of(*plain, 1), (std::vector<Subtitle>{{0, "3"}, {5, "Go"}}));

    // Twenty hiragana "a" (40 bytes): Japanese keeps the first 32 bytes.
    std::string forty;
    // A character takes two bytes here, so a cut at 32 bytes leaves 16 characters. The limit
    // counts bytes before decoding.
    for (int i = 0; i < 20; ++i) forty += "\x82\xA0";
    auto japanese = Subtitles::from_script(parsed(CadBuilder().sequence(1).text(forty)), Language::Japanese, false);
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "\u3042";
    EXPECT_EQ(list_of(*japanese, 1), (std::vector<Subtitle>{{0, sixteen}}));
    // The same bytes in a European language are decoded whole.
    auto french = Subtitles::from_script(parsed(CadBuilder().sequence(1).text(forty)), Language::French, false);
    // In UTF-8 those two characters take three and two bytes, hence 5 per pair.
    EXPECT_EQ(list_of(*french, 1)[0].text.size(), 20u * 5);  // U+201A U+00A0 per pair
}

// Bytes that cannot be decoded become U+FFFD and do not cause a failure. A byte order mark counts
// only when complete: EF BB alone is read as two characters of the language's own encoding.
TEST(Language, DecodesWithTheLanguageOrAByteOrderMark) {
    // Texts with zero bytes are passed with an explicit length of 6, because a string built from a
    // plain literal stops at the first zero.
    auto b = [](std::string s) { return Bytes(s.begin(), s.end()); };
    const struct {
        Language language;
        Bytes bytes;
        std::string want;
    } cases[] = {
        {Language::English, b("Caf\xE9 \x80"), "Caf\u00E9 \u20AC"},
        {Language::Italian, b("\x81"), "\uFFFD"},
        {Language::Japanese, b("\x82\xA0!\xB1"), "\u3042!\uFF71"},
        {Language::Japanese, b("\x82"), "\uFFFD"},
        // A UTF-8 mark wins over the language; only the first mark goes.
        {Language::English, b("\xEF\xBB\xBF\xC3\xA9"), "\u00E9"},
        {Language::Japanese, b("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), "\uFEFF" "a"},
        {Language::French, b("\xEF\xBB\xBF\xE9"), "\uFFFD"},
        {Language::English, b("\xEF\xBB"), "\u00EF\u00BB"},
        // UTF-16 marks, either order.
        {Language::French, b(std::string("\xFF\xFE" "A\0\xE9\0", 6)), "A\u00E9"},
        {Language::Japanese, b(std::string("\xFE\xFF\0A\x30\x42", 6)), "A\u3042"},
        {Language::English, b("\xFF\xFE"), ""},
        {Language::English, b("\xFF"), "\u00FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.language, c.bytes), c.want);
}

// The binary form is the position in the list of languages, so reordering them would change stored
// data; JSON uses the names. Index 4 is the first one refused.
TEST(Language, BinaryIndexAndJsonName) {
    EXPECT_EQ(codec::encode(Language::Japanese), Bytes{3});
    EXPECT_EQ(codec::decode<Language>(Bytes{1}).value(), Language::French);
    EXPECT_FALSE(codec::decode<Language>(Bytes{4}).ok());
    EXPECT_EQ(codec::to_json(Language::Italian), codec::Json("Italian"));
    EXPECT_EQ(codec::read_json<Language>(R"("English")").value(), Language::English);
    EXPECT_EQ(codec::read_json<Language>(R"("German")").error(),
              "unknown variant `German`, expected one of `English`, `French`, `Italian`, `Japanese` at line 1 column 8");
}

TEST(ScriptRecords, BinaryLayouts) {
    // Subtitles: the entry count, then per entry the zig-zag key and the list.
    Subtitles subtitles;
    // Key -1 is zig-zagged to 1 and frame 2 to 4. The bytes are one sequence, key 1, one entry,
    // time 4, text length 1 and the letter.
    subtitles.sequences[-1] = {{2, "a"}};
    EXPECT_EQ(codec::encode(subtitles), (Bytes{1, 1, 1, 4, 1, 'a'}));
    // Events: six raw bytes, then seven zig-zag values.
    EXPECT_EQ(codec::encode(Event{1, 2, 3, 4, 255, 8, -1, {0, 1}, {-1, 2}, {0, 0}}),
              (Bytes{1, 2, 3, 4, 255, 8, 1, 0, 2, 1, 4, 0, 0}));
}

// A record is 20 bytes, six single bytes and seven 16-bit values, and the end mark is four bytes
// of 0xFF.
TEST(StageEvents, ReadsRecordsToTheEndMark) {
    using morvek_test::event_file;
    auto none = events(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());

    // The builder takes the last six values as one flat list, which the parser splits into three
    // pairs in order.
    const Bytes two = event_file({{1, 2, 3, 4, 255, 8, -300, {-1, 1, -2, 2, -32768, 32767}}, {9, 0, 0, 0, 0, 0, 5, {}}});
    auto got = events(two);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0], (Event{1, 2, 3, 4, 255, 8, -300, {-1, 1}, {-2, 2}, {-32768, 32767}}));
    EXPECT_EQ((*got)[1].id, 9);
    EXPECT_EQ((*got)[1].value, 5);

    // The mode is the sixth byte: 8 was accepted above, and 9 is refused. Six zero bytes are long
    // enough to show that no end mark is there, so the error asks for the whole record.
    const struct {
        Bytes bytes;
        std::string message;
    } faults[] = {
        {event_file({{1, 0, 0, 0, 0, 9, 0, {}}}), "Unknown stage event mode 9"},
        {event_file({{1, 0, 0, 0, 0, 255, 0, {}}}), "Unknown stage event mode 255"},
        {event_file({{}}, false), "Missing asset bytes 20+4, length 20"},
        {{0, 0, 0, 0, 0, 0}, "Missing asset bytes 0+20, length 6"},
        {{0xFF, 0xFF, 0xFF}, "Missing asset bytes 0+4, length 3"},
    };
    for (const auto& f : faults) EXPECT_EQ(events(f.bytes).error(), f.message);

    // The binary form keeps the bytes raw and does not check the mode.
    Event odd = (*got)[0];
    odd.mode = 200;
    EXPECT_EQ(*codec::decode<Event>(codec::encode(odd)), odd);
}

// Stages count from 0 in code and from 1 in names, so 2 gives STAGE3. Hero 0 has the letter V and
// hero 1 the letter Q. Japanese scripts lie directly in ANIM, without a folder of their own.
TEST(ScriptNames, FolderStageAndHero) {
    EXPECT_EQ(cutscene_script_name(Language::French, 2, 0), "ANIM/FRENCH/STAGE3V.CAD");
    EXPECT_EQ(cutscene_script_name(Language::Japanese, 2, 1), "ANIM/STAGE3Q.CAD");
    EXPECT_EQ(cutscene_script_name(Language::English, 10, 0), "ANIM/ENGLISH/STAGE11V.CAD");
    EXPECT_EQ(cutscene_script_name(Language::Italian, 0, 1), "ANIM/ITALIAN/STAGE1Q.CAD");
    EXPECT_EQ(stage_events_name(0), "ANIM/STAGE1.ESD");
    EXPECT_EQ(stage_events_name(10), "ANIM/STAGE11.ESD");
}

// Every script carries its own language's name at frame 5, so a table loaded into the wrong place
// is noticed. The text at frame 9 starts with a digit, which lets the tests see whether control
// texts were blanked.
FakeAssets stage_files(size_t stage, uint16_t hero) {
    FakeAssets a;
    for (Language l : kLanguages) {
        CadBuilder b;
        std::string name(enum_names(l)[language_index(l)]);
        b.sequence(1).wait(5).text(name).wait(9).text("7 " + name);
        a.files[cutscene_script_name(l, stage, hero)] = b.bytes();
    }
    a.files[stage_events_name(stage)] = morvek_test::event_file({{4, 0, 0, 0, 255, 1, 0, {}}});
    return a;
}

TEST(ScriptsLoad, ReadsTheChosenScriptThenEveryLanguageThenTheEvents) {
    const FakeAssets a = stage_files(2, 1);
    auto s = Scripts::load(a, 2, 1, Language::Italian);
    ASSERT_TRUE(s.ok()) << s.error();
    // Five reads in all: the chosen Italian script comes first and is not read again when its turn
    // among the languages comes.
    EXPECT_EQ(a.reads, (std::vector<std::string>{"ANIM/ITALIAN/STAGE3Q.CAD", "ANIM/ENGLISH/STAGE3Q.CAD",
                                                 "ANIM/FRENCH/STAGE3Q.CAD", "ANIM/STAGE3Q.CAD",
                                                 "ANIM/STAGE3.ESD"}));
    EXPECT_EQ(s->language, Language::Italian);
    EXPECT_EQ(s->cutscenes.bytes, a.files.at("ANIM/ITALIAN/STAGE3Q.CAD"));
    // All four tables are filled whatever language was chosen; the choice decides which script
    // supplies the cutscenes.
    for (Language l : kLanguages) {
        const std::string name(enum_names(l)[language_index(l)]);
        EXPECT_EQ(s->subtitles[language_index(l)].text(1, 5), name);
        EXPECT_EQ(s->subtitles[language_index(l)].text(1, 9), "7 " + name);
    }
    ASSERT_EQ(s->events.size(), 1u);
    EXPECT_EQ(s->events[0].id, 4);

    // Save states carry the whole value.
    auto back = codec::decode<Scripts>(codec::encode(*s));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *s);
}

// Stage index 10 with hero 0 is the one pair here that blanks the text. The table checked is the
// English one although French was chosen, so blanking does not depend on the choice.
TEST(ScriptsLoad, ControlTextsOnlyOnTheLastStageOfTheFirstHero) {
    const struct {
        size_t stage;
        uint16_t hero;
        std::string want;
    } cases[] = {{10, 0, ""}, {10, 1, "7 English"}, {9, 0, "7 English"}};
    for (const auto& c : cases) {
        auto s = Scripts::load(stage_files(c.stage, c.hero), c.stage, c.hero, Language::French);
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(s->subtitles[0].text(1, 9), c.want) << c.stage << "/" << c.hero;
    }
}

TEST(ScriptsLoad, AnEmptyScriptGivesFourEmptyTables) {
    FakeAssets a;
    // Files made of the end mark alone are valid and give no commands and no subtitle sequences.
    for (Language l : kLanguages) a.files[cutscene_script_name(l, 0, 0)] = {0xFF, 0xFF};
    a.files[stage_events_name(0)] = {0xFF, 0xFF, 0xFF, 0xFF};
    auto s = Scripts::load(a, 0, 0, Language::Japanese);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->cutscenes.commands.empty());
    for (const auto& t : s->subtitles) EXPECT_TRUE(t.sequences.empty());
}

TEST(ScriptsLoad, TheFirstFailureEndsTheLoad) {
    FakeAssets missing_french = stage_files(0, 0);
    missing_french.files.erase("ANIM/FRENCH/STAGE1V.CAD");
    auto r = Scripts::load(missing_french, 0, 0, Language::English);
    EXPECT_EQ(r.error(), "Missing AFS asset K:/WORK/CDIMAGE/ANIM/FRENCH/STAGE1V.CAD");
    // The French script is the last read, so neither the Japanese script nor the events were asked
    // for after the failure.
    EXPECT_EQ(missing_french.reads.back(), "ANIM/FRENCH/STAGE1V.CAD");

    FakeAssets bad_events = stage_files(0, 0);
    // All the scripts are valid here, so the load gets as far as the events and returns their
    // error unchanged.
    bad_events.files["ANIM/STAGE1.ESD"] = morvek_test::event_file({{0, 0, 0, 0, 0, 9, 0, {}}});
    EXPECT_EQ(Scripts::load(bad_events, 0, 0, Language::English).error(), "Unknown stage event mode 9");

    FakeAssets bad_japanese = stage_files(0, 0);
    // A fault in a language that was not chosen fails the load as well. The single 12-byte record
    // has no end mark after it, so the read of two bytes at 12 fails.
    bad_japanese.files["ANIM/STAGE1V.CAD"] = CadBuilder().record(3, 0).unterminated().bytes();
    EXPECT_EQ(Scripts::load(bad_japanese, 0, 0, Language::English).error(), "Missing asset bytes 12+2, length 12");
}

}  // namespace
}  // namespace morvek_assets::script
