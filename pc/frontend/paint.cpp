/*
 * Draws the front end's pages onto one canvas from image sheets and a copy of the page state.
 * Frontend::paint() clears the canvas, picks the page by its tag, gathers the values that page
 * needs and finally applies the fade-in. Later draws cover or blend with earlier ones, so the
 * order of calls within a page is part of its look. Text takes one of two routes: artwork cut from
 * the sheets, or, when the canvas is in text mode, font runs queued in canvas.labels. Only the
 * title page changes its images, rewriting palette entries before it draws them.
 */
#include "pc/frontend/paint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "assets/frontend/image.h"
#include "core/frontend.h"
#include "core/game/score.h"
#include "core/progress/progress.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/characters.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/movie.h"
#include "pc/frontend/preparation.h"
#include "pc/frontend/results.h"

namespace morvek_pc::frontend::paint {

namespace {

inline constexpr uint32_t kPromptColour = 0xFFDCDCDC;
// Row strips hold 12-texel cells: digits 0 to 9, then the separator.
inline constexpr uint32_t kRowCell = 12;
// Ten digit cells of 12 texels come first, so the eleventh starts at 120. digits() uses it for a
// minus sign.
inline constexpr uint32_t kSeparatorCell = 120;
// Distance in pixels between the digits of strip_number().
inline constexpr float kShopStep = 6;

// Cuts a rectangle out of a sheet for additive drawing. The sprite keeps a pointer to the image,
// so the image must live until the sprite is drawn.
raster::Sprite cell(const morvek_assets::frontend::Image& image, uint32_t x, uint32_t y, uint32_t width,
                    uint32_t height, float px, float py) {
    raster::Sprite s;
    s.source_x = x;
    s.source_y = y;
    s.width = width;
    s.height = height;
    s.position = {px, py};
    s.image = &image;
    s.blend = raster::Blend::Add;
    return s;
}

using morvek_assets::frontend::Image;
using morvek_core::frontend::Title;
using raster::Blend;
using raster::Sprite;

constexpr float kTau = 6.28318530717958647692f;
// Angles from the core count 4096 units to a full turn.
constexpr float kTurn = 4096;

// A title counter as the painter reads it: not started is -1.
int32_t age(uint32_t counter) { return static_cast<int32_t>(counter); }

// Cell k of n rows.
Sprite row_cell(const Image& image, uint32_t k, uint32_t n, float x, float y, Blend blend) {
    // Starts from the whole image and narrows it to one row. The height is a whole-number
    // division, so a sheet of n rows should have a height that divides by n; k must be below n.
    Sprite s = whole(image, x, y, blend);
    s.height = static_cast<uint32_t>(image.height) / n;
    s.source_y = k * s.height;
    return s;
}

// The menu pages' centred prompt run.
void prompt_text(raster::Canvas& canvas, std::string text, float y, uint32_t colour, float max_width) {
    // Centred on x 0 at a fixed size of 11.2, so callers choose just the height, the colour and
    // the width limit.
    text_run(canvas, std::move(text), 0, y, colour, 11.2f, max_width, true);
}

// Title -----------------------------------------------------------------

constexpr size_t kBackground = 0, kLogo = 1, kSpinner = 2, kLogoPiece = 3, kSlideShadow = 4, kRingEven = 5,
                 kRingOdd = 6, kCaption = 7, kSlider = 8, kCaptionShadow = 9, kEmblem = 10, kEmblemMark = 11,
                 kFooterLeft = 12, kFooterRight = 13, kMenuWords = 14, kMenuBars = 15;
// At this age the ring's radius is 2 x 200 - 320 = 80. title_page() then moves the ring behind the
// other art and sets the flag bit in its palettes.
constexpr uint32_t kRingComplete = 200;
// Title[5] and title[6]: the entry whose flag follows the ring.
constexpr size_t kRingEntry = 14;
constexpr size_t kLogoEntries = 16;
constexpr size_t kMarks = 9;
// Indexed by the position on screen, giving the row in the artwork. kMenuTexts is already in
// screen order and must not go through this table.
constexpr std::array<uint32_t, 4> kMenuRows = {0, 1, 3, 2};  // the disc swaps the last two
constexpr std::array<const char*, 4> kMenuTexts = {"任務開始", "忍術指南", "虎の巻", "各種設定"};
constexpr uint32_t kMenuCursorColour = 0xFF91D8FF;
constexpr uint32_t kMenuColour = 0xFFDCDCDC;

// One colour every three ticks, in the tables' order; the rest clear.
void reveal(Image& logo, const std::array<int64_t, 9>& indices, const std::array<uint16_t, 9>& reds,
            int32_t palette_age) {
    // At age 7 two colours show, and the third comes at age 9. A counter that hasn't started is -1
    // and counts as 0.
    const auto shown = static_cast<size_t>(std::max(palette_age, 0) / 3);
    for (size_t u = 0; u < kLogoEntries; ++u) {
        // The place of an entry in the index table decides when it appears. An entry that isn't
        // listed gets position 9 and is cleared.
        const auto found = std::find(indices.begin(), indices.end(), int64_t(u));
        const auto i = static_cast<size_t>(found - indices.begin());
        // Sets all sixteen entries again on each call, so the logo also goes back to hidden when
        // the counter restarts.
        logo.recolor(u, found != indices.end() && i < shown ? reds[i] : uint16_t{0});
    }
}

// Sets or clears the top bit of one palette entry and leaves the other 15 bits alone, so repeated
// calls do no harm. An image whose palette has no such entry is left as it is.
void flag_ring_entry(Image& image, bool complete) {
    if (image.palette.size() <= kRingEntry) return;
    const uint16_t colour = (image.palette[kRingEntry] & 0x7FFF) | (complete ? 0x8000 : 0);
    image.recolor(kRingEntry, colour);
}

// 16 × 16 cells of 20 × 15 pixels; inner vertices breathe about the centre.
void ripple(raster::Canvas& canvas, const Image& background, uint32_t clock) {
    constexpr int kCells = 16;
    // The division by 5 is in whole numbers, so the wave changes once every five ticks. The added
    // 1 keeps it from being flat at clock 0.
    const double wave = double(clock / 5 + 1) * 2 * 3.14159265358979323846 / 4096;
    std::array<std::array<raster::Vertex, kCells + 1>, kCells + 1> grid;
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            // Coordinates count from the centre, -160 to 160 and -120 to 120, so that the scaling
            // below works about the middle of the picture.
            const int x = 20 * i - 160;
            const int y = 15 * j - 120;
            float f = 1;
            // Border vertices keep a factor of 1; if they moved, gaps would open along the edges
            // of the screen.
            if (i != 0 && j != 0 && i != kCells && j != kCells) {
                const auto r = static_cast<int>(std::sqrt(double(x * x + y * y)));
                // The factor stays between 0.95 and 1.05 and depends on the distance from the
                // centre, so points equally far out move together.
                f = static_cast<float>(std::cos(double(250 - r) * wave) / 20 + 1);
            }
            // The position moves while the texture coordinate stays, which is what bends the
            // image. Adding 160 and 120 turns centred coordinates back into screen ones.
            grid[j][i] = {{float(x) * f + 160, float(y) * f + 120}, {float(20 * i), float(15 * j)}, {128, 128, 128}};
        }
    }
    std::vector<raster::Vertex> vertices;
    vertices.reserve(kCells * kCells * 6);
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // Two triangles per cell that share the diagonal from top right to bottom left. In all
            // 16 x 16 x 6 = 1536 vertices.
            vertices.insert(vertices.end(), {grid[j][i], grid[j][i + 1], grid[j + 1][i], grid[j][i + 1],
                                             grid[j + 1][i + 1], grid[j + 1][i]});
        }
    }
    canvas.image_triangles(background, vertices, vertices.size(), Blend::Opaque);
}

void ring(raster::Canvas& canvas, std::span<const Image> title, int32_t ring_age, uint32_t phase) {
    // The radius runs from -320 at age 0 through 0 at age 160 to 80 at age 200. While it is
    // negative each mark lies opposite its angle, so the marks cross the centre and spread out
    // again.
    const auto radius = static_cast<float>(2 * ring_age - 320);
    for (uint32_t m = 0; m < kMarks; ++m) {
        const bool even = m % 2 == 0;
        // Spreads the nine marks over the turn; the division drops the fraction, so mark 1 sits
        // 455 units after mark 0.
        const float theta = static_cast<float>(phase + m * 4096 / kMarks) * kTau / kTurn;
        // Marks alternate between two sheets: 0, 2, 4, 6 and 8 take the five rows of the even one,
        // 1, 3, 5 and 7 the four rows of the odd one. Changing kMarks means changing both row
        // counts.
        Sprite s = row_cell(title[even ? kRingEven : kRingOdd], m / 2, even ? 5 : 4, std::cos(theta) * radius,
                            std::sin(theta) * radius - 24, Blend::Add);
        // A quarter turn more than the position angle sets each mark along the circle instead of
        // pointing outward.
        s.angle = theta + kTau / 4;
        canvas.sprite(s);
    }
}

void menu(raster::Canvas& canvas, std::span<const Image> title, uint32_t cursor) {
    for (uint32_t r = 0; r < kMenuRows.size(); ++r) {
        const uint32_t row = kMenuRows[r];
        // The four lines sit at 47, 63, 79 and 95.
        const auto y = static_cast<float>(47 + 16 * r);
        canvas.sprite(row_cell(title[kMenuBars], row, 4, 0, y, Blend::Subtract));
        // The cursor counts screen positions, so it is compared with r and not with the artwork
        // row.
        const bool at_cursor = r == cursor;
        if (canvas.text_mode) {
            canvas.label(row_cell(title[kMenuWords], row, 4, 0, y, Blend::Opaque), kMenuTexts[r],
                         at_cursor ? kMenuCursorColour : kMenuColour);
        } else {
            canvas.sprite(row_cell(title[kMenuWords], row, 4, 0, y, at_cursor ? Blend::Add : Blend::AddQuarter));
        }
    }
}

// Character ---------------------------------------------------------------

constexpr std::array<const char*, 4> kCharacterHeadings = {"CHARACTER", "Personnage", "Personaggi", "主人公の選択"};
// The band of the background that holds the drawn-in prompt. character_page() leaves it out when
// it writes its own prompt there.
constexpr raster::Hole kCharacterPromptStrip{0, 208, 320, 20};

// Missions ----------------------------------------------------------------

constexpr raster::Hole kMissionsPromptStrip{176, 210, 288, 18};
constexpr uint32_t kMissionsPromptColour = 0xFF41231E;
constexpr uint32_t kMissionTitleColour = 0xFF112639;
// Offsets into the stage images. Missions count from 1, so pictures lie at 3 to 12 and titles at
// 13 to 22. Rank names run backwards from 27 for rank 0 to 23 for rank 4.
constexpr size_t kPanel = 1, kPictures = 2, kTitles = 12, kLowestRank = 27, kMarker = 28, kUnplayed = 29;
// The mission panel starts this far to the right and moves in by kPanelSpeed each tick. 496 - 80 x
// 7 is below zero, so it comes to rest on tick 7.
constexpr int32_t kPanelStart = 496;
constexpr int32_t kPanelSpeed = 80;

// The rank colour dimmed for the columns off the cursor.
uint32_t dimmed(uint32_t colour) {
    // The alpha 0x66 is 102, which is 0.4 of 255, the same factor the colour channels get below.
    uint32_t out = 0x66u << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        // Adding 0.5 rounds to the nearest value: 234 x 0.4 is 93.6 and gives 94.
        const auto c = static_cast<uint32_t>(float((colour >> shift) & 0xFF) * 0.4f + 0.5f);
        out |= c << shift;
    }
    return out;
}

// The stage index and hero of the highlighted mission, when the campaign
// has them inside its progress tables.
std::optional<std::array<size_t, 2>> placed(const campaign::Campaign& campaign, uint64_t mission) {
    const auto hero = campaign.options.character;
    // The sign is tested before the cast, since a negative number would turn into a huge index.
    if (hero < 0 || size_t(hero) >= morvek_core::progress::kCharacters) return std::nullopt;
    const auto* entry = preparation::stage_of(campaign, mission);
    if (!entry || entry->index >= morvek_core::progress::kStages) return std::nullopt;
    // Stage first, hero second. The progress records are indexed the other way round, so callers
    // must swap the two.
    return std::array<size_t, 2>{entry->index, size_t(hero)};
}

// Option pages ------------------------------------------------------------

namespace option_art {
// Positions in the menu image span, which needs at least 30 images for these pages.
constexpr size_t kBackground = 0, kHeadings = 1, kLaterHeadings = 2, kListPrompt = 3, kPrompt = 4, kListPanel = 5,
                 kMark = 6, kFrame = 7, kNames = 9, kController = 10, kActions = 11, kSchemes = 12, kValues = 13,
                 kLanguages = 14, kCard = 15, kVolumeRows = 16, kMusicRows = 17, kSliderPanel = 18, kTrack = 19,
                 kKnob = 20, kRowDigits = 21, kColumnDigits = 22, kFirstTab = 23, kSecondTab = 24, kRanks = 25,
                 kMissionNames = 26, kColumns = 27, kFilled = 28, kSeparator = 29;
}  // namespace option_art

// Frontend::paint() casts its page tag straight to this number, so the values must follow the
// order of Page::Tag.
constexpr uint8_t kOptionsPage = 3, kChoicePage = 4, kVolumePage = 5, kControlsPage = 6, kMusicTestPage = 7,
                  kRecordsPage = 8, kMemoryCardPage = 9;
// Also the number of rows in the kNames sheet; the option numbers used in value_list() and
// sub_page_option() are positions in this list.
constexpr uint64_t kOptions = 10;
constexpr std::array<const char*, kOptions> kOptionNames = {
    "過去記録", "難易度", "サウンドモード", "音量調整", "演奏試聴", "コントローラー", "振動機能", "メモリーカード", "自動記録", "言語選択"};
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kValueColour = 0xFF161B28;
constexpr uint32_t kOtherValueColour = 0xFF4E6477;

void options_list(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state) {
    using namespace option_art;
    // Distance still to travel for the two columns, which slide in from either side: 250 at tick
    // 0, 10 at tick 12 and 0 from tick 13 on. The signed 64-bit product keeps a long stay on the
    // page from wrapping.
    const auto k = static_cast<float>(std::max<int64_t>(0, 250 - 20 * int64_t(state.ticks)));
    for (uint64_t u = 0; u < kOptions; ++u) {
        const bool left = u < 5;
        const float x = left ? -82 - k : 82 + k;
        // Five rows in each column, from -68 to 68 in steps of 34.
        const auto y = static_cast<float>(-68 + 34 * int32_t(u % 5));
        const bool at_cursor = u == state.options_cursor;
        Sprite frame = whole(menu[kFrame], x, y, at_cursor ? Blend::Opaque : Blend::Average);
        // The right column reuses the left frame turned half round, which is why the name's
        // two-pixel offset below changes sign as well.
        if (!left) frame.scale = {-1, -1};
        canvas.sprite(frame);
        Sprite name = row_cell(menu[kNames], uint32_t(u), 10, x, y + (left ? 2.0f : -2.0f), Blend::Opaque);
        if (canvas.text_mode) {
            canvas.label(name, kOptionNames[u], at_cursor ? 0xFF3648F0 : 0xFFB7CFDC);
            // The font run replaces both of the passes below.
            continue;
        }
        // Draws the name twice: a subtracting pass darkens the frame under the letters, then an
        // adding pass lays the colour on top. Swapping the passes would change the colour wherever
        // a channel is cut off at its limit.
        name.blend = Blend::Subtract;
        canvas.sprite(name.light_level(63));
        name.blend = Blend::Add;
        name.light = at_cursor ? std::array<float, 3>{227, 0, 16} : std::array<float, 3>{34, 0, 87};
        canvas.sprite(name);
    }
    // Row 0 of this sheet is the heading of the list itself; option_page() takes the sub-page
    // headings from the rows after it.
    canvas.label(row_cell(menu[kHeadings], 0, 6, 0, -96, Blend::Opaque), "各種設定", kWhite);
    menu_prompt(canvas, whole(menu[kListPrompt], 0, 96), state.circle_confirms, "終了");
}

// One value list of the Choice and MemoryCard pages.
struct ValueList {
    size_t image = 0;
    uint32_t rows = 0;
    // Row of the sheet where this list begins, because several lists share one sheet.
    uint32_t first = 0;
    std::array<const char*, 4> words{};
    uint32_t count = 0;
    // Height of the first line; each further line is step lower.
    float top = 0;
    float step = 0;
};

std::optional<ValueList> value_list(uint8_t page, uint64_t option) {
    using namespace option_art;
    // Tested before the option, because the memory card page has one fixed list whatever option
    // led to it.
    if (page == kMemoryCardPage) return ValueList{kCard, 2, 0, {"読込", "保存"}, 2, -20, 40};
    switch (option) {
        // The seven rows of kValues are shared: 0 to 2 hold the difficulties, 3 and 4 the sound
        // modes, 5 and 6 the on and off words used by options 6 and 8. The offset and the count
        // must stay within those ranges.
        case 1: return ValueList{kValues, 7, 0, {"易", "普", "難"}, 3, -28, 28};
        case 2: return ValueList{kValues, 7, 3, {"ステレオ", "モノラル"}, 2, -20, 40};
        case 6:
        case 8: return ValueList{kValues, 7, 5, {"する", "しない"}, 2, -20, 40};
        case 9: return ValueList{kLanguages, 5, 0, {"日本語", "英語", "仏蘭西語", "伊太利亜語"}, 4, -30, 20};
        default: return std::nullopt;  // no list opens a Choice page for it
    }
}

void values(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state) {
    using namespace option_art;
    canvas.sprite(whole(menu[kListPanel], 0, 0));
    // Without a list the page shows the empty panel.
    const auto list = value_list(state.page, state.parent_option);
    if (!list) return;
    for (uint32_t j = 0; j < list->count; ++j) {
        // For the difficulties this gives -28, 0 and 28.
        const float y = list->top + list->step * float(j);
        const bool at_cursor = j == state.value_cursor;
        const Sprite value =
            row_cell(menu[list->image], list->first + j, list->rows, 15, y, Blend::Subtract).light_level(at_cursor ? 128 : 32);
        canvas.label(value, list->words[j], at_cursor ? kValueColour : kOtherValueColour);
        if (!at_cursor) continue;
        // The cursor mark is drawn twice in one place: first subtracted to darken the panel, then
        // added in red.
        canvas.sprite(whole(menu[kMark], -38, y, Blend::Subtract).light_level(255));
        Sprite mark = whole(menu[kMark], -38, y, Blend::Add);
        mark.light = {143, 8, 10};
        canvas.sprite(mark);
    }
}

// Serves both the volume page and the music test page. They share the panel, the two rows and the
// cursor, and differ in the sheet for the names and in what stands to the right of them.
void sliders(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state) {
    using namespace option_art;
    const bool volume = state.page == kVolumePage;
    canvas.sprite(whole(menu[kSliderPanel], 0, 0));
    // Queued font runs take x and width scaled by 320 over the canvas width: on a canvas 640 wide,
    // x 65 becomes 32.5. Sprites are given unscaled positions.
    const float scale = 320.0f / static_cast<float>(canvas.width);
    for (uint32_t r = 0; r < 2; ++r) {
        const auto y = static_cast<float>(48 * int32_t(r) - 24);
        const bool at_cursor = r == state.row_cursor;
        const char* text = r == 0 ? "音楽" : volume ? "効果音" : "効果音・音声";
        canvas.label(row_cell(menu[volume ? kVolumeRows : kMusicRows], r, 2, -25, y, Blend::Subtract)
                         .light_level(at_cursor ? 128 : 32),
                     text, at_cursor ? kValueColour : kOtherValueColour);
        if (volume) {
            canvas.sprite(whole(menu[kTrack], 50, y));
            // Volume 0 puts the knob at 10 and 127 puts it at 90, which is 40 to either side of
            // the track's own position at 50.
            canvas.sprite(whole(menu[kKnob], 10 + float(state.volumes[r]) * 80 / 127, y));
            continue;
        }
        const uint64_t n = state.music_test[r];
        // Shows the last two decimal digits, tens first, with a leading zero: 7 reads 07 and 123
        // reads 23.
        const std::array<std::pair<uint64_t, float>, 2> shown = {{{n / 10 % 10, 65}, {n % 10, 81}}};
        for (const auto& [d, x] : shown) {
            if (canvas.text_mode) {
                fonts::Text run;
                run.text = std::to_string(d);
                run.x = x * scale;
                run.y = y - 9.6f;
                run.color = {255, 255, 255, 255};
                run.size = 12.8f;
                run.max_width = 14 * scale;
                run.centred = true;
                canvas.labels.push_back(std::move(run));
                continue;
            }
            Sprite digit = whole(menu[kRowDigits], x, y);
            // Digits are cells 14 texels wide in a single row, so digit 3 starts at 42.
            digit.source_x = uint32_t(14 * d);
            digit.width = 14;
            digit.height = 16;
            canvas.sprite(digit);
        }
    }
}

constexpr std::array<const char*, 4> kSchemeNames = {"通常", "その壱", "その弐", "その参"};
constexpr std::array<const char*, 6> kActionNames = {"忍具選択", "視点変更", "忍具使用", "隠れる", "跳ぶ", "斬る"};

// Labels the controller picture with the actions of the scheme under the cursor, so moving the
// cursor previews each scheme before it is chosen.
void controller(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state) {
    using namespace option_art;
    canvas.sprite(whole(menu[kController], 0, 0));
    // A cursor past the last scheme shows the last one, which keeps all three lookups by scheme in
    // range.
    const auto scheme = static_cast<uint32_t>(std::min<uint64_t>(state.value_cursor, 3));
    canvas.label(row_cell(menu[kSchemes], scheme, 4, 0, -62, Blend::Subtract), kSchemeNames[scheme], kValueColour);
    for (size_t p = 0; p < state.label_points.size(); ++p) {
        const int64_t a = state.actions[scheme][p];
        // An action number outside the name table leaves its point on the controller without a
        // label.
        if (a < 0 || a >= int64_t(kActionNames.size())) continue;
        const auto& at = state.label_points[p];
        canvas.label(row_cell(menu[kActions], uint32_t(a), 6, at[0], at[1], Blend::Subtract), kActionNames[size_t(a)],
                     kValueColour);
    }
}

// Same order as the rows of the kMissionNames sheet. Mission 0 has the last entry, at index 10.
constexpr std::array<const char*, 11> kRecordMissions = {"一乃巻", "二乃巻", "三乃巻", "四乃巻", "五乃巻", "六乃巻",
                                                         "七乃巻", "八乃巻", "九乃巻", "十乃巻", "訓練"};
// One x position per layout of a stage; a fourth layout would need a fourth entry here.
constexpr std::array<float, 3> kLayoutColumns = {-77, -10, 57};
constexpr uint8_t kJapanese = 3;

// Lists the stages that the chosen hero has at least one record for. Each line shows the rank for
// each layout, the highest total and the shortest time.
void records(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state,
             const campaign::Campaign& campaign) {
    using namespace option_art;
    // The row cursor picks the tab, and any value other than 0 counts as the second hero.
    const size_t hero = state.row_cursor == 0 ? 0 : 1;
    canvas.sprite(whole(menu[kFirstTab], 40, -96, hero == 0 ? Blend::Opaque : Blend::AddQuarter));
    canvas.sprite(whole(menu[kSecondTab], 120, -96, hero == 1 ? Blend::Opaque : Blend::AddQuarter));
    const Image& strip = menu[kColumnDigits];
    uint32_t rows = 0;
    for (uint64_t visit = 0; visit <= labels::kMissions; ++visit) {
        // Visits missions 1 to 10 and then 0, so the training line comes last.
        const uint64_t mission = visit < labels::kMissions ? visit + 1 : 0;
        const auto* entry = preparation::stage_of(campaign, mission);
        if (!entry || entry->index >= morvek_core::progress::kStages) continue;
        const uint64_t stage = entry->index;
        const auto& layouts = campaign.progress.records[hero][stage];
        if (std::none_of(layouts.begin(), layouts.end(), [](const auto& r) { return r.filled(); })) continue;
        const auto y = static_cast<float>(15 * int32_t(rows) - 65);
        // Counted only for stages that are drawn, so skipped ones leave no gap. The first line
        // sits at -65 and the next at -50.
        ++rows;
        const uint32_t name = mission == 0 ? 10 : uint32_t(mission - 1);
        canvas.label(row_cell(menu[kMissionNames], name, 11, -132, y, Blend::Add), kRecordMissions[name], 0xFFCC90DC);
        std::optional<int32_t> best_total;
        std::optional<int64_t> best_seconds;
        for (size_t j = 0; j < layouts.size(); ++j) {
            if (!layouts[j].filled()) continue;
            const float x = kLayoutColumns[j];
            canvas.sprite(whole(menu[kFilled], x, y + 1, Blend::Add));
            const auto score = layouts[j].score(stage);
            // The grade is clamped before it is used as an index into the sheet and the label
            // tables.
            const auto rank = static_cast<size_t>(std::clamp<int16_t>(score.grade, 0, 4));
            // The sheet has the highest rank at the top, so rank 4 takes row 0. The word is
            // Japanese in every language, like the other texts of these pages.
            canvas.label(row_cell(menu[kRanks], uint32_t(4 - rank), 5, x, y, Blend::Opaque),
                         std::string(labels::rank(kJapanese, rank)), labels::rank_color(rank));
            // With no total yet the score is compared with itself and so becomes the first best,
            // even when it is negative.
            best_total = std::max<int32_t>(best_total.value_or(score.total), score.total);
            // The clock counts 30 to the second. A negative clock counts as 0, and the fraction of
            // a second is dropped.
            const int64_t seconds = std::max<int64_t>(layouts[j].clock, 0) / 30;
            // The shortest time is tracked apart from the best total, so the two may come from
            // different layouts.
            best_seconds = std::min(best_seconds.value_or(seconds), seconds);
        }
        // Both bests have a value here, because stages without a filled layout were skipped above.
        digits(canvas, strip, *best_total, 116, y + 2, 6, true);
        // Minutes, tens of seconds and seconds are drawn separately so that the zero stays: 65
        // seconds gives 1, 0 and 5, read as 1:05.
        digits(canvas, strip, int32_t(*best_seconds / 60), 133, y + 2, 6, true);
        digits(canvas, strip, int32_t(*best_seconds % 60 / 10), 145, y + 2, 6, true);
        digits(canvas, strip, int32_t(*best_seconds % 10), 151, y + 2, 6, true);
        canvas.label(whole(menu[kSeparator], 139, y + 2, Blend::Add), ":", kWhite);
    }
    // Column headings appear only over at least one line.
    if (rows == 0) return;
    // The artwork has all five headings in one image, so one sprite is enough. Text mode needs a
    // separate label for each, placed over its column.
    if (!canvas.text_mode) {
        canvas.sprite(whole(menu[kColumns], 25, -77, Blend::Add));
        return;
    }
    struct Column {
        uint32_t width;
        float x;
        const char* text;
    };
    constexpr std::array<Column, 5> kColumnTexts = {
        {{60, -77, "配置一"}, {60, -10, "配置二"}, {60, 57, "配置三"}, {12, 116, "点"}, {16, 142, "時"}}};
    for (const Column& column : kColumnTexts) {
        // Cut down to the size of one heading so that the label gets that column's box instead of
        // the whole strip's.
        Sprite part = whole(menu[kColumns], column.x, -77);
        part.width = column.width;
        part.height = 12;
        canvas.label(part, column.text, 0xFF68CA68);
    }
}

// The option a sub-page belongs to.
uint64_t sub_page_option(const OptionState& state) {
    // Gives the index into kOptionNames and the heading sheets. Choice pages serve several options
    // and so use the one they were opened from, limited to 9. The default is the memory card, the
    // one page option_page() lets through that has no case of its own.
    switch (state.page) {
        case kChoicePage: return std::min<uint64_t>(state.parent_option, kOptions - 1);
        case kVolumePage: return 3;
        case kControlsPage: return 5;
        case kMusicTestPage: return 4;
        case kRecordsPage: return 0;
        default: return 7;
    }
}

}  // namespace

// The starting point for most sprites here; callers then narrow the source, scale it or light it.
// The image is held by pointer and must outlive the drawing.
Sprite whole(const Image& image, float x, float y, Blend blend) {
    Sprite s;
    s.width = static_cast<uint32_t>(image.width);
    s.height = static_cast<uint32_t>(image.height);
    s.position = {x, y};
    s.image = &image;
    s.blend = blend;
    return s;
}

// Queues the text instead of drawing it. Only x and the width limit are scaled to the canvas
// width; y and the size go in unchanged.
void text_run(raster::Canvas& canvas, std::string text, float x, float y, uint32_t colour, float size,
              float max_width, bool centred) {
    const float scale = 320.0f / static_cast<float>(canvas.width);
    fonts::Text run;
    run.text = std::move(text);
    run.x = x * scale;
    run.y = y;
    // The lowest byte is red, the same packing as labels::rank_color().
    run.color = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    run.size = size;
    run.max_width = max_width * scale;
    run.centred = centred;
    canvas.labels.push_back(std::move(run));
}

void menu_prompt(raster::Canvas& canvas, const raster::Sprite& sprite, bool circle_confirms,
                 std::string_view back_text) {
    // The artwork shows circle as confirm, so it fits only that layout. The swapped layout is
    // written as text even when the rest of the page uses sprites.
    if (circle_confirms && !canvas.text_mode) {
        canvas.sprite(sprite);
        return;
    }
    std::string text = circle_confirms ? "○ 決定\u3000× " : "× 決定\u3000○ ";
    text += back_text;
    canvas.text_label(sprite, std::move(text), kPromptColour);
}

// Draws a number with its last digit at x, from a strip whose cells run either across or down. The
// two kinds of strip place the digit differently, and the text route follows the same positions.
void digits(raster::Canvas& canvas, const morvek_assets::frontend::Image& strip, int32_t value, float x, float y,
            float step, bool column_strip) {
    const std::string s = std::to_string(value);
    const auto n = static_cast<float>(s.size());
    if (canvas.text_mode) {
        const float scale = 320.0f / static_cast<float>(canvas.width);
        fonts::Text run;
        run.text = s;
        // Moves from the last digit to the middle of the number, because the run is centred: three
        // digits at step 6 go back by (18 - 6) / 2 = 6. Row strips add 6, as their sprites do
        // below.
        run.x = (x - (n * step - step) / 2 + (column_strip ? 0.0f : 6.0f)) * scale;
        run.y = y + (column_strip ? -5.0f : -3.0f);
        run.color = {255, 255, 255, 255};
        run.size = column_strip ? 8.0f : 12.0f;
        run.max_width = n * step * scale;
        run.centred = true;
        canvas.labels.push_back(std::move(run));
        return;
    }
    const auto width = static_cast<uint32_t>(strip.width);
    const auto height = static_cast<uint32_t>(strip.height);
    float k = 0;
    // Goes from the last digit to the first, so the number grows to the left and its right edge
    // stays put.
    for (auto c = s.rbegin(); c != s.rend(); ++c, ++k) {
        const float px = x - k * step;
        if (column_strip) {
            // A column strip has no cell for a minus sign. The sign is left out, though it still
            // uses up its step.
            if (*c < '0' || *c > '9') continue;
            const uint32_t cell_height = height / 10;
            canvas.sprite(cell(strip, 0, uint32_t(*c - '0') * cell_height, width, cell_height, px, y));
        } else {
            const uint32_t source = *c == '-' ? kSeparatorCell : kRowCell * uint32_t(*c - '0');
            // For a row strip x and y name the corner of the cell, so half the cell's width and
            // height is added to reach its middle. Column strips take x and y as the middle
            // already.
            canvas.sprite(cell(strip, source, 0, kRowCell, height, px + 6, y + float(height) * 0.5f));
        }
    }
}

void strip_number(raster::Canvas& canvas, const morvek_assets::frontend::Image& strip, uint8_t count, float x,
                  float y) {
    const std::string s = std::to_string(count);
    const auto width = static_cast<uint32_t>(strip.width);
    const auto height = static_cast<uint32_t>(strip.height);
    const uint32_t c = width / 10;
    float k = 0;
    for (auto d = s.rbegin(); d != s.rend(); ++d, ++k) {
        // Shifts from the middle of the full strip to its first cell. A strip 80 wide has cells of
        // 8, so the last digit goes 36 left of x and the one before it 42.
        const float px = x - kShopStep * k - float(width - c) * 0.5f;
        canvas.sprite(cell(strip, c * uint32_t(*d - '0'), 0, c, height, px, y));
    }
}

void option_page(raster::Canvas& canvas, std::span<const Image> menu, const OptionState& state,
                 const campaign::Campaign& campaign) {
    const Image& background = menu[option_art::kBackground];
    // A background taller than 240 moves down by half the excess, which lines up its top with the
    // screen: 256 gives 8.
    canvas.sprite(whole(background, 0, float((int64_t(background.height) - 240) / 2)));
    if (state.page == kOptionsPage) return options_list(canvas, menu, state);
    // Pages outside the range, such as the blank one, show just the background.
    if (state.page < kChoicePage || state.page > kMemoryCardPage) return;  // Blank

    const uint64_t u = sub_page_option(state);
    const bool on_records = state.page == kRecordsPage;
    // The headings are split over two sheets. The first starts with the list's own heading, so
    // option 4 takes row 5; the second starts at option 5 with row 0. The records page moves its
    // heading left to make room for the two tabs.
    const Sprite heading = u < 5 ? row_cell(menu[option_art::kHeadings], uint32_t(u + 1), 6, on_records ? -90 : 0, -96,
                                            Blend::Opaque)
                                 : row_cell(menu[option_art::kLaterHeadings], uint32_t(u - 5), 5, 0, -96, Blend::Opaque);
    canvas.label(heading, kOptionNames[u], kWhite);
    // In text mode the controls page has no prompt, and the records page has it 10 lower than the
    // other pages.
    if (!(canvas.text_mode && state.page == kControlsPage)) {
        const float y = canvas.text_mode && on_records ? 106 : 96;
        menu_prompt(canvas, whole(menu[option_art::kPrompt], 0, y), state.circle_confirms, "キャンセル");
    }
    switch (state.page) {
        case kChoicePage:
        case kMemoryCardPage: return values(canvas, menu, state);
        case kVolumePage:
        case kMusicTestPage: return sliders(canvas, menu, state);
        case kControlsPage: return controller(canvas, menu, state);
        // Only the records page is left here, given the range test above.
        default: return records(canvas, menu, state, campaign);
    }
}

// Darkness left at a given tick, falling from 128 to 0 in 16 ticks, or in 32 on the results page.
// The 64-bit sum lets the level go below zero before it is cut off, however long the page stays
// open.
int32_t fade_in(uint32_t ticks, bool results) {
    const int64_t level = 128 - int64_t(results ? 4 : 8) * ticks;
    return static_cast<int32_t>(std::max<int64_t>(level, 0));
}

// Draws the title from seven independent counters, one per effect; an effect whose counter is
// still -1 is left out. The images are not const because the palettes of the logo and the ring
// sheets are rewritten on each call.
void title_page(raster::Canvas& canvas, std::span<Image> title, const Title& state,
                const std::array<int64_t, 9>& reveal_indices, const std::array<uint16_t, 9>& reds) {
    const int32_t zoom_age = age(state.timers[Title::A]);
    const int32_t glow_age = age(state.timers[Title::B]);
    const int32_t ring_age = age(state.timers[Title::C]);
    const int32_t spin_age = age(state.timers[Title::D]);
    const int32_t slide_age = age(state.timers[Title::E]);
    const int32_t footer_age = age(state.timers[Title::F]);
    const int32_t palette_age = age(state.timers[Title::G]);

    // The palettes must be set before the first sprite that uses them, so these three calls come
    // ahead of the drawing.
    reveal(title[kLogo], reveal_indices, reds, palette_age);
    flag_ring_entry(title[kRingEven], ring_age >= int32_t(kRingComplete));
    flag_ring_entry(title[kRingOdd], ring_age >= int32_t(kRingComplete));
    ripple(canvas, title[kBackground], state.frame);
    // A complete ring goes straight onto the background, under everything else. While still
    // forming it is drawn near the end instead, over the emblem and the logo.
    if (ring_age >= int32_t(kRingComplete)) ring(canvas, title, ring_age, state.angle);
    if (zoom_age >= 0) {
        // The emblem shrinks from 2.25 times its size at age 0 to its own size at age 128, while
        // its light rises with the age.
        const float s = float(128 - zoom_age) * 40 / 4096 + 1;
        Sprite emblem = whole(title[kEmblem], 15, -40, Blend::Subtract).light_level(std::min(zoom_age, 255));
        emblem.scale = {s, s};
        canvas.sprite(emblem);
        // Tied to the exact age at which the emblem has reached its own size.
        if (zoom_age == 128) canvas.sprite(whole(title[kEmblemMark], 125, 12, Blend::Average));
    }
    if (spin_age >= 0) {
        // Counts down from 30 to 0 and drives the place, size and turn together. The mark begins
        // at (15, -37) at 2.875 times its size and ends at (-45, 23), upright and at normal size.
        const auto k = static_cast<float>(30 - spin_age);
        Sprite mark = whole(title[kSpinner], 2 * k - 45, 23 - 2 * k);
        mark.scale = {(k + 16) / 16, (k + 16) / 16};
        mark.angle = k * 0.27925268f;
        canvas.sprite(mark);
    }
    if (glow_age >= 0) {
        // One light level fades in the caption and its shadow; the caption is drawn twice, blended
        // by average and then added, to make it brighter.
        const int32_t light = std::min(glow_age, 255);
        canvas.sprite(whole(title[kCaption], 0, -100, Blend::Average).light_level(light));
        canvas.sprite(whole(title[kCaption], 0, -100, Blend::Add).light_level(light));
        canvas.sprite(whole(title[kCaptionShadow], 65, 23, Blend::Subtract).light_level(light));
    }
    if (slide_age >= 0) {
        // Slides from (72, -183) at age 0 to (-28, -33) at age 10, where the shadow joins it.
        const auto k = static_cast<float>(10 - slide_age);
        canvas.sprite(whole(title[kSlider], 10 * k - 28, -15 * k - 33));
        if (slide_age == 10) canvas.sprite(whole(title[kSlideShadow], -60, 23, Blend::Subtract));
    }
    if (footer_age >= 0) {
        const int32_t light = std::min(footer_age, 255);
        canvas.sprite(whole(title[kFooterLeft], -76, 87, Blend::Add).light_level(light));
        canvas.sprite(whole(title[kFooterRight], 76, 87, Blend::Add).light_level(light));
    }
    if (palette_age >= 0) {
        canvas.sprite(whole(title[kLogo], -101, -84));
        canvas.sprite(whole(title[kLogoPiece], -89, -65));
    }
    if (ring_age >= 0 && ring_age < int32_t(kRingComplete)) ring(canvas, title, ring_age, state.angle);
    if (state.menu) menu(canvas, title, state.cursor);
    // Comes last so that it darkens the menu as well.
    canvas.fade(state.fade);
}

void character_page(raster::Canvas& canvas, std::span<const Image> player, const characters::Characters& heroes,
                    const morvek_core::math::Math& math, const PageState& state) {
    // The background has the circle prompt painted in, so it is used whole only for that layout
    // with sprites. Otherwise the painted prompt is cut out and a text takes its place.
    if (state.circle_confirms && !canvas.text_mode) {
        canvas.sprite(whole(player[0], 0, 0));
    } else {
        canvas.background_without(player[0], kCharacterPromptStrip);
        prompt_text(canvas, labels::menu_buttons(state.language, state.circle_confirms), 89.6f, 0xFFFFFFFF, 224);
    }
    heroes.draw(canvas, math);
    // Advances 15 of the 4096 units per tick, so the pulse repeats after about 273 ticks.
    const float p = static_cast<float>(state.ticks) * 15 * kTau / kTurn;
    // Each of the two waves stays within 1, so the pulse stays within 64 and the arrow's light
    // between 64 and 192.
    const float pulse = 32 * (std::cos(p) + std::sin(3 * p));
    // One arrow image serves both sides; it is mirrored when the second hero is selected.
    Sprite arrow = whole(player[2], heroes.selected == 0 ? -72.0f : 72.0f, -16, Blend::Add);
    if (heroes.selected != 0) arrow.scale = {-1, 1};
    canvas.sprite(arrow.light_level(128 + static_cast<int32_t>(pulse)));
    canvas.label(whole(player[1], 0, -96, Blend::Add), kCharacterHeadings[state.language < 4 ? state.language : 0],
                 0xFFFFFFFF);
}

void missions_page(raster::Canvas& canvas, std::span<const Image> stage, std::array<int16_t, 2> marker,
                   uint64_t mission, uint64_t layout_cursor, const campaign::Campaign& campaign,
                   const PageState& state) {
    const Image& background = stage[0];
    if (state.circle_confirms && !canvas.text_mode) {
        canvas.sprite(whole(background, 0, 0));
    } else {
        canvas.background_without(background, kMissionsPromptStrip);
        // Fills the gap left by the cut-out prompt with the 12 background rows that start at 228,
        // stretched by 1.5 to the gap's 18 rows. It must be drawn before the new prompt, which
        // stands on it.
        Sprite strip = whole(background, 0, 99);
        strip.source_x = 176;
        strip.source_y = 228;
        strip.width = 288;
        strip.height = 12;
        strip.scale = {1, 1.5f};
        canvas.sprite(strip);
        prompt_text(canvas, labels::menu_buttons(state.language, state.circle_confirms), 93.6f,
                    kMissionsPromptColour, 288);
    }
    // The marker's light climbs from 80 to 208 in steps of 16 and starts over every nine ticks.
    canvas.sprite(whole(stage[kMarker], marker[0], marker[1]).light_level(int32_t(80 + 16 * (state.ticks % 9))));
    const int64_t slide = kPanelStart - int64_t(kPanelSpeed) * state.ticks;
    canvas.sprite(whole(stage[kPanel], float(std::max<int64_t>(0, slide) - 3), 64));
    // Nothing goes on the panel until it has come to rest. The mission test also protects the
    // image lookups below, which are made straight from the mission number.
    if (slide > 0 || mission < 1 || mission > labels::kMissions) return;

    canvas.sprite(whole(stage[kPictures + mission], -190, 65));
    canvas.label(whole(stage[kTitles + mission], 80, 46), labels::mission(state.language, mission),
                 kMissionTitleColour);
    const auto where = placed(campaign, mission);
    // Without a usable stage or hero the picture and title stay, and the record columns are left
    // out.
    if (!where) return;
    // The pair holds stage then hero, while the table wants the hero first.
    const auto& records = campaign.progress.records[(*where)[1]][(*where)[0]];
    for (uint32_t j = 0; j < records.size(); ++j) {
        const bool at_cursor = j == layout_cursor;
        const Blend blend = at_cursor ? Blend::Opaque : Blend::AddQuarter;
        // Columns lie 120 apart: -42, 78 and so on.
        const auto x = static_cast<float>(120 * int32_t(j) - 42);
        const auto& record = records[j];
        if (!record.filled()) {
            canvas.sprite(whole(stage[kUnplayed], x, 75, blend));
            continue;
        }
        const auto rank = static_cast<size_t>(std::clamp<int16_t>(record.score((*where)[0]).grade, 0, 4));
        const uint32_t colour = labels::rank_color(rank);
        // Rank names are stored from highest to lowest, so the rank is subtracted: rank 0 takes
        // image 27 and rank 4 image 23. Off the cursor the text is dimmed, as the sprite is by its
        // blend.
        canvas.label(whole(stage[kLowestRank - rank], x, 77, blend), std::string(labels::rank(state.language, rank)),
                     at_cursor ? colour : dimmed(colour));
    }
}

}  // namespace morvek_pc::frontend::paint

namespace morvek_pc::frontend {

// Entry point for one frame. It reads the page state and hands copies or references to the
// painters, which know nothing of Frontend itself.
void Frontend::paint(const campaign::Campaign& campaign) {
    canvas.clear();
    const paint::PageState state{language_index, circle_confirms, page_ticks};
    using Tag = Page::Tag;
    switch (page.tag) {
        case Tag::Title:
            paint::title_page(canvas, title_images, title, tables.menu_indices, title_reds);
            break;
        case Tag::Character:
            paint::character_page(canvas, player_images, characters, campaign.game.math, state);
            break;
        case Tag::Missions: {
            // The mission counts from 1 and may lie outside the table, so it is clamped before the
            // subtraction; 0 would otherwise wrap around.
            const size_t marker = std::clamp<uint64_t>(mission, 1, tables.first_points.size()) - 1;
            paint::missions_page(canvas, stage_images, tables.first_points[marker], mission, layout_cursor, campaign,
                                 state);
            break;
        }
        case Tag::Movie:
            // The page can be up without a player, and the cleared canvas is then shown.
            if (movie_player) movie_player->paint(canvas);
            break;
        case Tag::Options:
        case Tag::Choice:
        case Tag::Volume:
        case Tag::Controls:
        case Tag::MusicTest:
        case Tag::Records:
        case Tag::MemoryCard:
        case Tag::Blank: {
            paint::OptionState options;
            // One painter serves all the option pages and tells them apart by this number, so the
            // tag order and the page constants above must change together.
            options.page = uint8_t(page.tag);
            options.circle_confirms = circle_confirms;
            options.ticks = page_ticks;
            options.options_cursor = options_cursor;
            // The option that opened the page; choice pages use it to pick their list and heading.
            options.parent_option = page.option;
            options.value_cursor = value_cursor;
            options.row_cursor = row_cursor;
            options.music_test = music_test;
            options.volumes = {preferences.music, preferences.effects};
            options.label_points = tables.menu_points;
            options.actions = tables.menu_grid;
            paint::option_page(canvas, menu_images, options, campaign);
            break;
        }
        case Tag::Results:
            results::results_page(canvas, artwork, {&results_sheet, &number_strip, rank_images}, campaign, state);
            break;
        case Tag::Briefing:
            if (briefing) results::briefing_page(canvas, *briefing);
            break;
        case Tag::Shop:
            results::shop_page(canvas, artwork, number_strip, {state, clicked_slot, item_name_correction, lighting},
                               campaign);
            break;
    }
    // These three pages skip the common fade-in; the title has already applied its own fade. For
    // the rest the fade comes after the page, so it covers everything drawn.
    if (page.tag == Tag::Title || page.tag == Tag::Movie || page.tag == Tag::Briefing) return;
    canvas.fade(paint::fade_in(page_ticks, page.tag == Tag::Results));
}

void Frontend::shop_number(uint8_t count, float x, float y) { paint::strip_number(canvas, artwork.digits, count, x, y); }

}  // namespace morvek_pc::frontend
