/*
 * Builds the front end's short texts and colours from constant tables indexed by language row and
 * by mission or rank. Each public function first brings its indices into range, so a lookup can't
 * leave its table, and then returns a table entry or joins several pieces into a new string.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "pc/frontend/labels.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/game/score.h"

namespace morvek_pc::frontend::labels {

namespace {

inline constexpr size_t kLanguages = 4;
inline constexpr uint8_t kJapanese = 3;

using Words = std::array<std::string_view, kLanguages>;

// An unknown language falls back to row 0, so 7 reads the same words as 0.
size_t language_row(uint8_t language) { return language < kLanguages ? language : 0; }

constexpr std::string_view kCircle = "○";
constexpr std::string_view kCross = "×";
constexpr std::string_view kSquare = "□";

constexpr Words kConfirm = {"Select", "Sélectionner", "Seleziona", "決定"};
constexpr Words kCancel = {"Cancel", "Annuler", "Annulla", "キャンセル"};
constexpr Words kTake = {"Add", "Ajouter", "Assegna", "取る"};
constexpr Words kPutBack = {"Return", "Reposer", "Rimuovi", "戻す"};
// mission() leaves through its Japanese branch before it reads this table, so the fourth entry is
// not used there.
constexpr Words kLevel = {"Level", "Niveau", "Livello", ""};

constexpr std::array<std::string_view, kMissions> kNumerals = {"一", "二", "三", "四", "五",
                                                              "六", "七", "八", "九", "十"};

// Our own short titles, one per mission in campaign order.
constexpr std::array<std::array<std::string_view, kMissions>, kLanguages> kTitles = {{
    {"Night Road", "The Merchant's House", "River Crossing", "Mountain Temple", "The Harbour", "Bamboo Forest",
     "Castle Walls", "The Hidden Village", "Snowfield", "The Last Gate"},
    {"Route de nuit", "La maison du marchand", "Le passage du fleuve", "Le temple de la montagne", "Le port",
     "La forêt de bambous", "Les remparts", "Le village caché", "Le champ de neige", "La dernière porte"},
    {"Strada notturna", "La casa del mercante", "Il guado", "Il tempio sul monte", "Il porto",
     "La foresta di bambù", "Le mura del castello", "Il villaggio nascosto", "La piana innevata",
     "L'ultima porta"},
    {"夜の道", "商人の屋敷", "川渡り", "山寺", "港", "竹林", "城壁", "隠れ里", "雪原", "最後の門"},
}};

// Rows follow the language index and columns run from the lowest rank to the highest. The English
// row is the core's own table, so it must keep kRanks entries.
constexpr std::array<std::array<std::string_view, kRanks>, kLanguages> kRankNames = {{
    morvek_core::game::score::kGradeNames,
    {"Voyou", "Novice", "Ninja", "Maître Ninja", "Grand Maître"},
    {"Malvivente", "Novizio", "Ninja", "Maestro Ninja", "Gran Maestro"},
    {"門前払い", "下忍", "中忍", "上忍", "忍術皆伝"},
}};

// Red, green and blue per rank, in the order rank_color() packs them.
constexpr std::array<std::array<uint8_t, 3>, kRanks> kRankColours = {{
    {68, 172, 188},
    {76, 177, 116},
    {133, 139, 227},
    {210, 133, 202},
    {234, 196, 80},
}};

// Clamps before subtracting, so mission 0 becomes index 0 instead of wrapping around, and 14
// becomes index 9.
size_t mission_index(size_t mission) { return std::clamp<size_t>(mission, 1, kMissions) - 1; }

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out += part;
    return out;
}

}  // namespace

std::string mission(uint8_t language, size_t mission) {
    const size_t i = mission_index(mission);
    const size_t row = language_row(language);
    if (row == kJapanese) return join({"任務 ", kNumerals[i], "乃巻\u3000", kTitles[row][i]});
    return join({kLevel[row], " ", std::to_string(i + 1), " ", kTitles[row][i]});
}

std::string_view rank(uint8_t language, size_t rank) {
    return kRankNames[language_row(language)][std::min(rank, kRanks - 1)];
}

uint32_t rank_color(size_t rank) {
    const auto& c = kRankColours[std::min(rank, kRanks - 1)];
    // The casts widen each byte before its shift. Rank 4, {234, 196, 80}, packs to 0xFF50C4EA.
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | 0xFFu << 24;
}

std::string menu_buttons(uint8_t language, bool circle_confirms) {
    const size_t row = language_row(language);
    // The cancel mark is whichever of the two the confirm button leaves over.
    const auto a = circle_confirms ? kCircle : kCross;
    const auto b = circle_confirms ? kCross : kCircle;
    return join({a, " ", kConfirm[row], "   ", b, " ", kCancel[row]});
}

std::string shop_buttons(uint8_t language, bool circle_confirms) {
    const size_t row = language_row(language);
    // Square puts back under both button layouts; the flag changes just the first mark.
    return join({circle_confirms ? kCircle : kCross, " ", kTake[row], "   ", kSquare, " ", kPutBack[row], "   START"});
}

}  // namespace morvek_pc::frontend::labels
