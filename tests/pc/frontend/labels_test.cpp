/*
 * Pins down the text and colours that the label functions return for four languages, including
 * what they do with numbers outside their range. The tests share only the language codes below and
 * keep no state between them, so they can run in any order. Expected strings are compared as
 * bytes, so a change of wording, accent or spacing in the labels has to be matched here.
 */
#include "pc/frontend/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace labels = morvek_pc::frontend::labels;

// The loops below run from 0 to 3 and rely on these codes staying contiguous.
constexpr uint8_t kEnglish = 0, kFrench = 1, kItalian = 2, kJapanese = 3;

TEST(FrontendLabels, MissionHeadingsClampTheirNumber) {
    for (uint8_t language = 0; language < 4; ++language) {
        // The cast makes a failure show a number; a uint8_t would stream as a character.
        SCOPED_TRACE(int(language));
        EXPECT_EQ(labels::mission(language, 0), labels::mission(language, 1));
        EXPECT_EQ(labels::mission(language, 12), labels::mission(language, 10));
        // 9 and 10 must differ, which shows that clamping starts above 10 and not earlier.
        EXPECT_NE(labels::mission(language, 9), labels::mission(language, 10));
        EXPECT_NE(labels::mission(language, 1), labels::mission(language, 2));
    }
}

TEST(FrontendLabels, MissionHeadingsHaveTheLanguagesForm) {
    struct Case {
        uint8_t language;
        size_t mission;
        std::string prefix;
    };
    const Case cases[] = {
        {kEnglish, 3, "Level 3 "},       {kFrench, 10, "Niveau 10 "},    {kItalian, 1, "Livello 1 "},
        {kJapanese, 3, "任務 三乃巻\u3000"}, {kJapanese, 10, "任務 十乃巻\u3000"}, {kJapanese, 0, "任務 一乃巻\u3000"},
        {200, 2, "Level 2 "},  // an unknown language reads as English
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string text = labels::mission(c.language, c.mission);
        // Must be an ASSERT: substr below throws if the text is shorter than the prefix.
        ASSERT_TRUE(text.starts_with(c.prefix)) << text;
        const std::string title = text.substr(c.prefix.size());
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title.find("\u3000"), std::string::npos);
    }
    // The Japanese title follows the ideographic space, no other separator.
    const std::string japanese = labels::mission(kJapanese, 5);
    EXPECT_NE(japanese.substr(std::string("任務 五乃巻\u3000").size(), 1), " ");
}

TEST(FrontendLabels, RanksClampToTheHighest) {
    EXPECT_EQ(labels::rank(kEnglish, 0), "Thug");
    EXPECT_EQ(labels::rank(kEnglish, 4), "Grand Master");
    EXPECT_EQ(labels::rank(kFrench, 3), "Maître Ninja");
    EXPECT_EQ(labels::rank(kItalian, 0), "Malvivente");
    EXPECT_EQ(labels::rank(kJapanese, 7), "忍術皆伝");
    // Rank 4 is the highest, so 7 gives the same name as 4.
    for (uint8_t language = 0; language < 4; ++language) EXPECT_EQ(labels::rank(language, 7), labels::rank(language, 4));
    EXPECT_EQ(labels::rank_color(7), labels::rank_color(4));
    EXPECT_EQ(labels::rank_color(4), 0xFF50C4EAu);
    EXPECT_EQ(labels::rank_color(2), 0xFFE38B85u);
    EXPECT_EQ(labels::rank_color(0), 0xFFBCAC44u);
}

// The flag picks the confirm mark: true gives ○, false gives ×. In menus cancel takes the other
// mark, while the shop's □ and START stay put.
TEST(FrontendLabels, ButtonPromptsPutTheConfirmMarkFirst) {
    EXPECT_EQ(labels::menu_buttons(kEnglish, true), "○ Select   × Cancel");
    EXPECT_EQ(labels::menu_buttons(kEnglish, false), "× Select   ○ Cancel");
    EXPECT_EQ(labels::menu_buttons(kFrench, false), "× Sélectionner   ○ Annuler");
    EXPECT_EQ(labels::menu_buttons(kJapanese, true), "○ 決定   × キャンセル");
    EXPECT_EQ(labels::shop_buttons(kEnglish, true), "○ Add   □ Return   START");
    EXPECT_EQ(labels::shop_buttons(kItalian, false), "× Assegna   □ Rimuovi   START");
    EXPECT_EQ(labels::shop_buttons(kJapanese, false), "× 取る   □ 戻す   START");
}

}  // namespace
