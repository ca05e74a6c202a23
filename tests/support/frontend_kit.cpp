#include "tests/support/frontend_kit.h"

#include <optional>
#include <string_view>
#include <random>

#include "assets/font/font.h"
#include "assets/font/japanese.h"
#include "assets/shift_jis.h"
#include "tests/support/kit_face.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/xa_track.h"

#include <utility>

#include "assets/format.h"
#include "assets/frontend/mission.h"
#include "assets/frontend/movie.h"
#include "tests/support/actor_world.h"
#include "tests/support/model_files.h"
#include "tests/support/motion_files.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

namespace model = morvek_assets::model;

Bytes frontend_mad(const std::vector<model::Part>& parts) {
    std::vector<MadPart> out;
    for (const auto& p : parts) out.push_back(MadPart{p.parent, p.number, p.offset, tmd(p.geometry)});
    return mad(out);
}

std::vector<model::Part> hero_body(model::Texture texture) {
    auto body = humanoid_body();
    for (size_t i = 0; i < body.size(); ++i) {
        // Each box reaches from the part's joint toward its children.
        const int16_t w = i == 1 ? 180 : i == 2 ? 110 : 60;
        const int16_t low = i == 2 || i == 1 ? int16_t(-360) : int16_t(0);
        const int16_t high = i == 2 || i == 1 ? int16_t(-20) : int16_t(380);
        body[i].geometry = {textured_box({int16_t(-w), low, int16_t(-w)}, {w, high, w}, texture)};
    }
    return body;
}

namespace tables = morvek_assets::frontend;

// The main executable's per-language path tables of the mission screens,
// and where the kit writes their names.
constexpr std::array<uint32_t, 6> kScreenTables = {0x8008EF28, 0x800138F8, 0x8008EF38,
                                                   0x8008EF48, 0x8008EF68, 0x8008EF58};
constexpr uint32_t kScreenNames = 0x800E0000;

constexpr char kLetters[] = {'e', 'f', 'i', 'j'};
constexpr const char* kCodes[] = {"eng", "fre", "ita", "jap"};

// Picture groups, so that every kit picture is different.
enum Group : uint32_t {
    kTitle, kPlayer, kStage, kMenu, kRanks, kSheet, kNumber, kShop, kItems, kResults, kTraining, kMarks, kBriefing, kMap
};

uint32_t picture_id(Group group, uint32_t language, uint32_t index) { return (group * 4 + language) * 256 + index; }

// The menu archive's pictures at sizes like the disc's (width, height,
// rows of cells), so that its pages can be looked at.
struct MenuSize {
    uint16_t width, height, rows;
};
constexpr std::array<MenuSize, 30> kMenuSizes = {{
    {320, 240, 1}, {96, 96, 6}, {96, 80, 5}, {160, 16, 1}, {160, 16, 1}, {180, 130, 1}, {16, 16, 1},
    {150, 28, 1},  {16, 8, 1},  {100, 160, 10}, {240, 150, 1}, {60, 72, 6}, {64, 64, 4}, {64, 112, 7},
    {80, 80, 5},   {64, 32, 2}, {64, 32, 2}, {96, 32, 2}, {240, 110, 1}, {96, 8, 1}, {8, 16, 1},
    {140, 16, 1},  {8, 100, 10}, {64, 16, 1}, {64, 16, 1}, {48, 60, 5}, {48, 132, 11}, {240, 12, 1},
    {10, 10, 1},   {4, 10, 1},
}};

// A cell's colour, each channel 1 to 25 (the light border and white words
// stand out on every cell): codes apart by less than 25³ give colours apart,
// so the first cells of pictures with ids below 15,625 all differ.
constexpr uint32_t kCellLevels = 25;
constexpr uint32_t kCellColours = kCellLevels * kCellLevels * kCellLevels;
uint16_t cell_colour(uint32_t code) {
    // 7,919 is prime to 25³: neighbouring ids get unlike colours.
    const uint32_t c = uint32_t(uint64_t(code) * 7919 % kCellColours);
    return uint16_t((1 + c % kCellLevels) | (1 + c / kCellLevels % kCellLevels) << 5 |
                    (1 + c / (kCellLevels * kCellLevels)) << 10);
}

// Cells of one colour each inside a light border. The first cell's colour
// tells the picture (no texel of its own, which would stand on screen as a
// dot at the picture's corner).
std::vector<uint16_t> cell_words(uint32_t id, MenuSize size) {
    const uint32_t cell = size.height / size.rows;
    std::vector<uint16_t> words(size_t(size.width) * size.height);
    for (uint32_t y = 0; y < size.height; ++y)
        for (uint32_t x = 0; x < size.width; ++x) {
            const uint32_t row = y / cell;
            const bool border = x == 0 || x + 1 == size.width || y % cell == 0 || y % cell + 1 == cell;
            words[size_t(y) * size.width + x] = border ? uint16_t(0x6318) : cell_colour(id + row * 4099);
        }
    return words;
}

Bytes sized_picture(uint32_t id, MenuSize size) {
    return tim(2, {TimBlock{0, 0, size.width, size.height, cell_words(id, size)}});
}

// The menu pictures whose cells carry words, as a disc's do: the option
// pages' headings (each cell's colour under white words), the options'
// names and the two slider pages' row names (white words alone, which the
// pages add to or subtract from what lies under them).
struct MenuLabels {
    uint32_t index;
    bool words_alone;
    std::vector<std::string_view> rows;
};
const std::array<MenuLabels, 5> kMenuLabels = {{
    {1, false, {"各種設定", "過去記録", "難易度", "サウンドモード", "音量調整", "演奏試聴"}},
    {2, false, {"コントローラー", "振動機能", "メモリーカード", "自動記録", "言語選択"}},
    {9, true, {"過去記録", "難易度", "サウンドモード", "音量調整", "演奏試聴", "コントローラー", "振動機能",
               "メモリーカード", "自動記録", "言語選択"}},
    {16, true, {"音楽", "効果音"}},
    {17, true, {"音楽", "効果音・音声"}},
}};

// The caption glyphs of each row's words, centred in its cell (closer
// together where a row is too narrow for them).
Bytes labelled_picture(uint32_t id, MenuSize size, const MenuLabels& labels) {
    namespace japanese = morvek_assets::font::japanese;
    const uint32_t cell = size.height / size.rows;
    std::vector<uint16_t> words = labels.words_alone
                                      ? std::vector<uint16_t>(size_t(size.width) * size.height, japanese::kTransparent)
                                      : cell_words(id, size);
    for (uint32_t row = 0; row < labels.rows.size() && row < size.rows; ++row) {
        std::vector<japanese::GlyphRows> glyphs;
        const auto encoded = morvek_assets::shift_jis::encode(labels.rows[row]).bytes;
        for (size_t i = 0; i + 1 < encoded.size(); i += 2)
            if (const auto g = japanese::glyph(uint16_t(encoded[i] << 8 | encoded[i + 1]))) glyphs.push_back(*g);
        if (glyphs.empty()) continue;
        const auto n = uint32_t(glyphs.size());
        const uint32_t pitch = n == 1 ? 16 : std::min<uint32_t>(16, (size.width - 16) / (n - 1));
        const uint32_t left = (size.width - pitch * (n - 1) - 16) / 2;
        const uint32_t top = row * cell + (cell - uint32_t(japanese::GlyphRows().size())) / 2;
        for (size_t g = 0; g < glyphs.size(); ++g)
            for (uint32_t r = 0; r < glyphs[g].size(); ++r)
                for (uint32_t x = 0; x < 16; ++x)
                    if (glyphs[g][r] & (0x8000 >> x))
                        words[size_t(top + r) * size.width + left + uint32_t(g) * pitch + x] = japanese::kWhite;
    }
    return tim(2, {TimBlock{0, 0, size.width, size.height, words}});
}

// The pages between missions at sizes like the disc's: the sheets, the
// shop and the briefing picture whole-screen, descriptions, rank names and
// training marks as small bordered panels.
std::optional<MenuSize> between_missions_size(Group group, uint32_t index) {
    switch (group) {
        case kSheet:
        case kResults:
        case kTraining: return MenuSize{320, 240, 8};
        case kShop: return MenuSize{320, 240, 12};
        case kItems: return MenuSize{120, 48, 3};
        case kRanks: return MenuSize{96, 24, 1};
        case kMarks: return index < 5 ? MenuSize{80, 20, 1} : MenuSize{24, 20, 1};
        case kBriefing: return index == 0 ? std::optional(MenuSize{320, 240, 6}) : std::nullopt;
        default: return std::nullopt;
    }
}

// The number strip: 13 cells of 12 × 12 (digits, minus, the clock's and the
// count's separators), each its character in the kit's half-width face, so
// that a Results sheet reads as numbers.
Bytes number_strip() {
    constexpr uint16_t kWidth = 156, kHeight = 12, kCell = 12;
    constexpr std::string_view kCells = "0123456789-:/";
    // A glyph's ink lies in its rows 2 to 11 and columns 0 to 5 (a slash's
    // from row 1): row y of a cell shows glyph row y + 1, from column 3.
    constexpr uint32_t kRowShift = 1, kColumn = 3;
    std::vector<uint16_t> words(size_t(kWidth) * kHeight, 0);
    for (uint32_t cell = 0; cell < kCells.size(); ++cell) {
        const auto glyph = kit_face(kCells[cell]);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t u = kColumn; u < kCell; ++u)
                if (glyph[y + kRowShift] & (0x8000u >> (u - kColumn)))
                    words[size_t(y) * kWidth + cell * kCell + u] = uint16_t(0x7FFF);
    }
    // No identity pixel: every cell is drawn whole, so an opaque dark dot
    // would stand at the corner of every 0.
    return tim(2, {TimBlock{0, 0, kWidth, kHeight, words}});
}

// A briefing's vertical narration: ten columns of 16 texels, each a run of
// brush-like marks (white semi-transparent strokes on transparent, so that
// they add onto the picture), different per column.
Bytes narration_text(uint32_t id) {
    constexpr uint16_t kWidth = 160, kHeight = 192;
    std::vector<uint16_t> words(size_t(kWidth) * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t column = x / 16, u = x % 16, glyph = y / 16, v = y % 16;
            // The language (id / 256) turns the shapes too, so that each
            // language's narration is a picture of its own.
            const uint32_t shape = (column * 5 + glyph * 3 + id + id / 256) % 4;
            bool stroke = false;
            if (u >= 2 && u < 14 && v >= 2 && v < 14) {
                switch (shape) {
                    case 0: stroke = v == 4 || v == 5 || u == 7 || u == 8; break;         // a cross
                    case 1: stroke = u == 3 || u == 12 || v == 3 || v == 12; break;       // a box
                    case 2: stroke = u + 1 == v || u == v || v == 8; break;               // a slant and a bar
                    default: stroke = (u == 7 || u == 8) && v < 13; break;                // a stem
                }
            }
            if (stroke) words[size_t(y) * kWidth + x] = uint16_t(0xFFFF);  // white, semi-transparent
        }
    return tim(2, {TimBlock{0, 0, kWidth, kHeight, words}});
}

Bytes group_picture(Group group, uint32_t language, uint32_t index) {
    const uint32_t id = picture_id(group, language, index);
    if (group == kMenu && index < kMenuSizes.size()) {
        for (const MenuLabels& labels : kMenuLabels)
            if (labels.index == index) return labelled_picture(id, kMenuSizes[index], labels);
        return sized_picture(id, kMenuSizes[index]);
    }
    if (group == kNumber) return number_strip();
    if (group == kBriefing && index == 1) return narration_text(id);
    if (const auto size = between_missions_size(group, index)) return sized_picture(id, *size);
    return kit_picture(id);
}

Bytes kit_archive(Group group, uint32_t language, size_t count) {
    std::vector<Bytes> pictures;
    for (size_t i = 0; i < count; ++i) pictures.push_back(group_picture(group, language, uint32_t(i)));
    return arc(pictures);
}

}  // namespace

Bytes kit_picture(uint32_t id) {
    std::vector<uint16_t> words(16 * 8);
    // Opaque colours throughout (a 0 word would be a transparent hole); the
    // first word alone differs for every id below 32,767.
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t((id * 37 + i * 5 + 1) % 0x7FFF + 1);
    return tim(2, {TimBlock{0, 0, 16, 8, words}});
}

model::Geometry textured_box(model::Short3 low, model::Short3 high, std::optional<model::Texture> texture) {
    model::Geometry g;
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({i & 1 ? high[0] : low[0], i & 2 ? high[1] : low[1], i & 4 ? high[2] : low[2]});
    // Strip order: the diagonal from the first corner to the last.
    constexpr uint16_t kSides[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}};
    constexpr uint8_t kUv[4][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}};
    for (size_t s = 0; s < 6; ++s) {
        model::Face face = polygon_face(texture ? 7 : 6, {kSides[s][0], kSides[s][1], kSides[s][2], kSides[s][3]});
        face.texture = texture;
        for (size_t c = 0; c < 4; ++c) {
            face.corners[c].uv = {kUv[c][0], kUv[c][1]};
            const auto grey = uint8_t(112 + 8 * s + 4 * c);
            face.corners[c].colour = {grey, grey, grey};
        }
        g.faces.push_back(std::move(face));
    }
    return g;
}

FrontendKit::FrontendKit() {
    heroes = {hero_body({kVendaryoPage, kVendaryoPalette}), hero_body({kQuiraPage, 0})};
    std::vector<uint16_t> palette;
    for (uint16_t i = 0; i < 16; ++i) palette.push_back(uint16_t(i == 0 ? 0x0421 : (i * 2) | (i << 6) | (31 - i) << 10));
    std::vector<uint16_t> indices;  // 16 × 16 texels, four to a word
    for (uint16_t y = 0; y < 16; ++y)
        for (uint16_t x = 0; x < 4; ++x) {
            const uint16_t a = uint16_t((x * 4 + y) & 15);
            indices.push_back(uint16_t(a | ((a + 1) & 15) << 4 | ((a + 2) & 15) << 8 | ((a + 3) & 15) << 12));
        }
    palette_and_picture = {TimBlock{0, 480, 16, 1, palette}, TimBlock{320, 0, 4, 16, indices}};
    std::vector<uint16_t> gradient;
    for (uint16_t y = 0; y < 16; ++y)
        for (uint16_t x = 0; x < 16; ++x) gradient.push_back(uint16_t((x * 2) << 10 | (y * 2) << 5 | 20));
    quira_picture = TimBlock{384, 0, 16, 16, gradient};
    // A long thin blade along the hand's y axis; Quira's untextured.
    weapons[0] = {textured_box({-10, 0, -10}, {10, 700, 10}, model::Texture{kVendaryoPage, kVendaryoPalette})};
    weapons[1] = {textured_box({-10, 0, -10}, {10, 400, 10}, std::nullopt)};
    clips = {humanoid_clip(kStandingClip, kIdleFrames), humanoid_clip(kHighlightedClip, kIdleFrames),
             humanoid_clip(kChosenClip, kChosenFrames)};
    first_motions = {{0x0501, kStandingClip}, {0x0F04, kHighlightedClip}, {0x080E, kChosenClip}};
    second_motions = first_motions;
    for (size_t m = 0; m < 10; ++m) {
        markers[m] = {int16_t(-120 + 24 * int(m)), int16_t(-60 + 12 * int(m))};
        starts[m] = {int16_t(markers[m][0] + 100), int16_t(markers[m][1] - 400)};
    }
    reveal_indices = {1, 3, 5, 7, 9, 11, 13, 15, 2};
    for (size_t i = 0; i < music_tracks.size(); ++i) music_tracks[i] = uint32_t(1 + i);
    for (size_t i = 0; i < label_points.size(); ++i) label_points[i] = {int16_t(-100 + 30 * int(i)), int16_t(40 + 5 * int(i))};
    for (size_t scheme = 0; scheme < 4; ++scheme)
        for (size_t i = 0; i < 8; ++i) controller_grid[scheme][i] = int16_t((scheme + i) % 6);
    menu_bank = heard_menu_bank();
}

vab::Bank FrontendKit::heard_menu_bank() {
    // Samples 2 to 5 are heard: a blip for a move, a chime for a choice, a
    // buzz for a refusal and a swish for the hero's drawn sword.
    constexpr int16_t kBlip = 2, kChime = 3, kBuzz = 4, kSwish = 5;
    vab::Bank bank = quiet_menu_bank();
    bank.samples.push_back(vab::cue(vab::Cue::Blip));
    bank.samples.push_back(vab::cue(vab::Cue::Chime));
    bank.samples.push_back(vab::cue(vab::Cue::Buzz));
    bank.samples.push_back(vab::cue(vab::Cue::Burst));
    // The menus' own sounds are numbers 0 to 31: programs 0 and 1.
    for (int p = 0; p < 2; ++p) {
        vab::Program program{16, 127, 64, {}};
        for (int t = 0; t < 16; ++t) {
            const int number = 16 * p + t;
            const bool choice = number == 1 || number == 2 || number == 4 || number == 10 || number == 13 || number == 31;
            program.tones.push_back(vab::cue_tone(number == 12 ? kBuzz : choice ? kChime : kBlip));
        }
        bank.programs[p] = program;
    }
    // The music test's effects and the drawn sword (82).
    for (auto& [slot, program] : bank.programs)
        if (slot >= 2)
            for (vab::Tone& tone : program.tones) tone = vab::cue_tone(kChime, tone.mode);
    bank.programs[5].tone_count = 3;
    bank.programs[5].tones.push_back(vab::cue_tone(kSwish));
    return bank;
}

vab::Bank FrontendKit::quiet_menu_bank() {
    vab::Bank bank;
    bank.programs[2] = vab::Program{4, 127, 64, {vab::Tone{.mode = 4, .sample = 1}, vab::Tone{.sample = 1},
                                                 vab::Tone{.sample = 1}, vab::Tone{.mode = 4, .sample = 1}}};
    bank.programs[5] = vab::Program{2, 127, 64, {vab::Tone{.sample = 1}, vab::Tone{.mode = 4, .sample = 1}}};
    bank.samples = {vab::block(0, 1, 0)};
    return bank;
}

std::array<std::string, 6> FrontendKit::screen_names(uint8_t language) {
    const char l = kLetters[language & 3];
    return {morvek_assets::format("DEMO/MISSION/SHOP_{}.TIM", l), morvek_assets::format("DEMO/MISSION/ITEMS_{}.ARC", l),
            morvek_assets::format("DEMO/MISSION/RESULT_{}.TIM", l), morvek_assets::format("DEMO/MISSION/MAP_{}.TIM", l),
            morvek_assets::format("DEMO/MISSION/TRAIN_{}.TIM", l), morvek_assets::format("DEMO/MISSION/MARKS_{}.ARC", l)};
}

std::map<std::string, Bytes> FrontendKit::files(bool with_heroes) const {
    std::map<std::string, Bytes> out;
    if (with_heroes) {
        out["HUMAN/VENDARYO.MAD"] = frontend_mad(heroes[0]);
        out["HUMAN/QUIRA.MAD"] = frontend_mad(heroes[1]);
        out["HUMAN/VENDARYO.TPD"] = tpd({tim(8, {palette_and_picture[0], palette_and_picture[1]})});
        out["HUMAN/QUIRA.TPD"] = tpd({tim(2, {quira_picture})});
    }
    out["DEMO/OPEN/TITLE.ARC"] = kit_archive(kTitle, 0, title_pictures);
    out["DEMO/MENU/MENU_J.ARC"] = kit_archive(kMenu, 0, menu_pictures);
    out["DEMO/NUMBER.TIM"] = group_picture(kNumber, 0, 0);
    const Bytes bank = vab::build(menu_bank);
    for (uint32_t l = 0; l < 4; ++l) {
        const char letter = kLetters[l];
        out[morvek_assets::format("DEMO/PLAYER/PLAY_{}.ARC", letter)] = kit_archive(kPlayer, l, player_pictures);
        out[morvek_assets::format("DEMO/SCORE/SELSTG_{}.ARC", letter)] = kit_archive(kStage, l, stage_pictures);
        out[morvek_assets::format("DEMO/RANKS_{}.ARC", letter)] = kit_archive(kRanks, l, rank_pictures);
        out[morvek_assets::format("DEMO/RS_E_{}.TIM", kCodes[l])] = group_picture(kSheet, l, 0);
        const auto screens = screen_names(uint8_t(l));
        out[screens[0]] = group_picture(kShop, l, 0);
        out[screens[1]] = kit_archive(kItems, l, description_pictures);
        out[screens[2]] = group_picture(kResults, l, 0);
        out[screens[3]] = group_picture(kMap, l, 0);
        out[screens[4]] = group_picture(kTraining, l, 0);
        out[screens[5]] = kit_archive(kMarks, l, mark_pictures);
        for (size_t page = 0; page < 2; ++page)
            out[briefing_name(uint8_t(l), page)] = group_picture(kBriefing, l, uint32_t(page));
        out[std::string(morvek_assets::script::sound_folder(morvek_assets::script::Language(l))) + "/STAGE9V.VAB"] = bank;
        // The movies' voice banks, told apart by their volume.
        for (uint8_t m = 1; m < 5; ++m) {
            const auto movie = morvek_assets::frontend::Movie(m);
            vab::Bank voices = quiet_menu_bank();
            voices.volume = uint8_t(100 + m);
            out[*morvek_assets::frontend::voices(movie, morvek_assets::script::Language(l))] = vab::build(voices);
        }
    }
    out["HUMAN/WEAPON/NINJA.TMD"] = tmd(weapons[0]);
    out["HUMAN/WEAPON/KODATI.TMD"] = tmd(weapons[1]);
    out["HUMAN/MOTION/STAGE9.AMD"] = amd(clips);
    return out;
}

void FrontendKit::add(FakeAssets& game) const {
    for (auto& [name, bytes] : files()) game.files[name] = std::move(bytes);
}

morvek_assets::frontend::Tables FrontendKit::tables() const {
    morvek_assets::frontend::Tables t;
    t.first_motions = first_motions;
    t.second_motions = second_motions;
    for (size_t i = 0; i < 9; ++i) t.menu_indices[i] = reveal_indices[i];
    for (size_t i = 0; i < 19; ++i) t.menu_words[i] = music_tracks[i];
    for (size_t s = 0; s < 4; ++s)
        for (size_t i = 0; i < 8; ++i) t.menu_grid[s][i] = controller_grid[s][i];
    t.menu_points = label_points;
    t.first_points = markers;
    t.second_points = starts;
    return t;
}

void FrontendKit::poke_main(ExeBuilder& main) const {
    uint32_t text = kScreenNames;
    for (uint8_t l = 0; l < 4; ++l) {
        const auto names = screen_names(l);
        for (size_t entry = 0; entry < 6; ++entry) {
            main.poke_u32(kScreenTables[entry] + 4u * l, text);
            main.poke_text(text, names[entry]);
            text += uint32_t(names[entry].size() + 1);
        }
    }
    // The briefings: every stage of a language shows that language's two
    // pictures and hears music cue 5, held 30 ticks, scrolled a pixel a tick.
    for (uint8_t l = 0; l < 4; ++l)
        for (size_t page = 0; page < 2; ++page) {
            const std::string name = briefing_name(l, page).substr(5);  // without "DEMO/"
            for (uint32_t stage = 0; stage < 11; ++stage) {
                const uint32_t row = l * 11u + stage;
                main.poke_u32(morvek_assets::frontend::mission::kBriefingRecords + 12 * row + 4 * uint32_t(page), text);
                main.poke_u16(morvek_assets::frontend::mission::kBriefingRecords + 12 * row + 8, kBriefingNarration);
                main.poke_i16(morvek_assets::frontend::mission::kBriefingFirstValues + 2 * row, kBriefingHold);
                main.poke_i16(morvek_assets::frontend::mission::kBriefingSecondValues + 2 * row, kBriefingScroll);
            }
            main.poke_text(text, name);
            text += uint32_t(name.size() + 1);
        }
}

std::string FrontendKit::briefing_name(uint8_t language, size_t page) {
    return morvek_assets::format("DEMO/BRIEF{}{}.TIM", language, page == 0 ? 'A' : 'B');
}

void FrontendKit::poke(ExeBuilder& menu) const {
    const auto rows = [&](uint32_t address, const std::vector<morvek_assets::executable::MotionRegistration>& list) {
        for (const auto& row : list) {
            menu.poke_i16(address, row.action);
            menu.poke_i16(address + 2, row.clip);
            address += 8;
        }
        menu.poke_i16(address, -1);
    };
    rows(morvek_assets::frontend::kFirstMotionsAddress, first_motions);
    rows(morvek_assets::frontend::kSecondMotionsAddress, second_motions);
    for (size_t i = 0; i < 9; ++i) menu.poke_i16(tables::kMenuIndicesAddress + 2 * uint32_t(i), reveal_indices[i]);
    for (size_t i = 0; i < 19; ++i) menu.poke_u32(tables::kMenuWordsAddress + 4 * uint32_t(i), music_tracks[i]);
    for (size_t i = 0; i < 32; ++i) menu.poke_i16(tables::kMenuGridAddress + 2 * uint32_t(i), controller_grid[i / 8][i % 8]);
    const auto points = [&](uint32_t address, uint32_t stride, std::span<const tables::Point> list) {
        for (const auto& p : list) {
            menu.poke_i16(address, p[0]);
            menu.poke_i16(address + 2, p[1]);
            address += stride;
        }
    };
    points(tables::kMenuPointsAddress, 16, label_points);
    points(tables::kFirstPointsAddress, 4, markers);
    points(tables::kSecondPointsAddress, 4, starts);
}

Bytes flat_picture(uint32_t number, uint16_t width, uint16_t height) {
    mdec::Picture picture{2, 1, {}};
    const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
    const int32_t level = int32_t(number % 64) * 6 - 190;
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock block;
        for (size_t b = 2; b < 6; ++b) block[b].dc = level;
        picture.macroblocks.push_back(block);
    }
    return mdec::encode(picture);
}

namespace {

Bytes detailed_picture(uint32_t number, uint16_t width, uint16_t height) {
    std::mt19937 rng(number);
    mdec::Picture picture{2, 6, {}};
    const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock block;
        for (mdec::Block& b : block) {
            b.dc = int32_t(rng() % 160) - 80;
            uint32_t at = 0;
            for (int i = 0; i < 8; ++i) {
                const uint32_t run = rng() % 4;
                if (at + run + 1 > 48) break;
                at += run + 1;
                const int32_t level = int32_t(rng() % 4) + 1;
                b.ac.push_back({run, rng() % 2 ? level : -level, false});
            }
        }
        picture.macroblocks.push_back(block);
    }
    return mdec::encode(picture);
}

}  // namespace

std::vector<RawSector> movie_sectors(const MovieFile& movie) {
    std::mt19937 rng(movie.seed);
    uint64_t tone_at = 0;
    std::vector<RawSector> out;
    for (uint32_t i = 0; i < movie.pictures; ++i) {
        const uint32_t number = movie.first + i;
        const Bytes bitstream = movie.detailed ? detailed_picture(number, movie.width, movie.height)
                                               : flat_picture(number, movie.width, movie.height);
        for (Bytes& s : mdec::video_sectors(bitstream, number, movie.width, movie.height))
            out.push_back(RawSector::form1(std::move(s), Subheader{1, 1, uint8_t(kSubmodeData | kSubmodeRealTime), 0}));
        if (movie.audio_every && (i + 1) % movie.audio_every == 0)
            for (uint32_t a = 0; a < movie.audio_sectors; ++a) {
                Bytes groups;
                if (!movie.tune.empty()) {
                    // Each note starts its sine afresh.
                    const uint32_t note = i / movie.note_pictures;
                    if (i % movie.note_pictures == 0 && a == 0) tone_at = 0;
                    groups = xa_tone_groups(movie.tune[note % movie.tune.size()], tone_at, 2);
                } else {
                    groups = movie.tone_hz > 0 ? xa_tone_groups(movie.tone_hz, tone_at) : xa_groups(rng);
                }
                out.push_back(xa_audio(1, 1, 0x01, std::move(groups)));
                tone_at += kXaStereoFramesPerSector;
            }
    }
    return out;
}

WrittenDisc write_movie_disc(const std::filesystem::path& folder, const std::vector<MovieFile>& movies,
                             SectorFormat format) {
    IsoBuilder builder;
    for (const MovieFile& m : movies) builder.add_sectors(m.path, movie_sectors(m));
    return write_disc(folder, builder.build_iso(), format);
}

void add_caption_font(FakeAssets& game) {
    ExeBuilder exe;
    for (uint32_t i = 0; i < morvek_assets::font::kWidthCount; ++i)
        exe.poke_u8(morvek_assets::font::kWidthsAddress + i, uint8_t(kCaptionAdvance + i % 3));
    for (uint32_t r = 0; r < 30; ++r) exe.poke_u8(morvek_assets::font::kSpecialGlyphAddress + r, 0xFF);
    game.main = exe.build();
    std::vector<uint16_t> palette(16, 0);
    palette[1] = 0x7FFF;
    game.files["IMAGE/FONT.TIM"] =
        tim(8, {TimBlock{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                TimBlock{.x = 640, .y = 0, .width = 48, .height = 160, .words = std::vector<uint16_t>(48 * 160, 0x1111)}});
}

}  // namespace morvek_test
