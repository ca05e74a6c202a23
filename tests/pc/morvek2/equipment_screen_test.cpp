// The second game's equipment screen: loading from a disc of its front-end
// files, updates as pad and click scripts (state and sounds), the Edit
// record's bytes, the recorded and a painted canvas, and the on-screen
// controls through a headless ImGui.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/presentation/equipment/controls.h"
#include "pc/morvek2/native/presentation/equipment/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::equipment::screen_test {
namespace {

namespace codec = morvek_assets::codec;
namespace core = morvek_core::morvek2::equipment;
namespace presentation = native::presentation::equipment;
using morvek_test::ScreensDisc;
using Cues = std::vector<uint8_t>;

constexpr uint16_t kDown = 0x0040;

// Every kind owned, 20 of each; kind 18 not.
morvek_core::morvek2::progress::Stock stock() {
    // The items are optional counts: a reset item is not owned at all, which differs from owning
    // zero. The screen draws neither icon nor count for it.
    morvek_core::morvek2::progress::Stock s;
    for (auto& item : s.items) item = 20;
    s.items[18].reset();
    return s;
}

// Loaded from disc once and kept const; tests that step or edit take a copy, so none sees
// another's changes.
const Selection& base() {
    static const Selection s = Selection::load(ScreensDisc::shared().input(), 0, morvek_test::kScreensArea, stock()).value();
    return s;
}

// Copies base() and steps it with an empty pad until the opening timer, 240 at load, reaches zero.
// Tests that send clicks start from here, as the opening is then over.
Selection ready() {
    Selection s = base();
    while (s.state.timer != 0) s.step(0, std::nullopt);
    return s;
}

// Steps the selection once and returns the ids of the sounds it made. Each sound is compared with
// one built from its own id, so the check covers the remaining fields, which must be the same for
// every cue of this screen.
Cues cues(Selection& s, uint16_t pad, std::optional<campaign::Action> action = std::nullopt) {
    Cues out;
    for (const auto& sound : s.step(pad, action)) {
        EXPECT_EQ(sound, (morvek_core::morvek2::audio::Sound{sound.sound, 0, 36, 127, 127}));
        out.push_back(sound.sound);
    }
    return out;
}
// Wraps an edit in the campaign action that step() takes and that the on-screen controls return.
campaign::Action edited(Edit e) { return campaign::action::EquipmentEdit{e}; }
// Moves the cursor to `cell` by a click.
void select(Selection& s, size_t cell) { cues(s, 0, edited(edit::Select{cell})); }

// The recorded sprites of `image` in a build of `s`.
std::vector<morvek_test::RecordedSprite> sprites_of(const presentation::Built& built,
                                                    const morvek_assets::frontend::Image& image) {
    // Matching goes by image key and keeps the drawing order, which callers rely on to find a
    // digit's shadow or the last icon drawn.
    std::vector<morvek_test::RecordedSprite> out;
    for (auto& sprite : morvek_test::recorded_sprites(*built.frame))
        if (sprite.key == morvek_test::image_key(image)) out.push_back(sprite);
    return out;
}
// The undimmed base picture serves as background and no replacement artwork is used, so sprites
// carry the keys of the disc's own images.
presentation::Built built(const Selection& s, bool sharp = false) {
    return presentation::build(s, sharp, s.images.base, native::presentation::no_artwork());
}
std::vector<float> digit_rows(const Selection& s, const presentation::Built& b) {
    // Each digit is five pixels high and lies at five times its value in the sheet: 12 has source
    // tops 5 and 10, which give rows 1 and 2.
    std::vector<float> rows;
    for (const auto& sprite : sprites_of(b, s.images.second_sheet)) rows.push_back(sprite.source[1] / 5);
    return rows;
}

TEST(Morvek2EquipmentScreen, OpensWithTheHookTwelveAndTheFirstDescription) {
    const Selection& s = base();
    // Kind 0, the hook, is packed from the start with a count of one, and the capacity below is
    // still the full 12.
    EXPECT_EQ(s.state.slots, (std::vector<core::Slot>{{0, 1}}));
    EXPECT_EQ(s.state.capacity, 12);
    EXPECT_EQ(s.state.timer, 240);
    EXPECT_EQ(s.state.cursor, 0u);
    // Panels 0 to 2 are warnings and descriptions follow from 3, so cell 0 shows panel 3 and cell
    // 4 shows panel 7.
    EXPECT_EQ(s.state.panel, 3u);
    EXPECT_EQ(s.state.stock, stock().items);
    EXPECT_EQ(s.area, morvek_test::kScreensArea);
    EXPECT_FALSE(s.bank->programs.empty());

    const Selection r = ready();
    const auto b = built(r);
    // The loadout: one hook, no count; the grid has no kind 0.
    const auto hook = sprites_of(b, s.images.icons[0]);
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook[0].centre, (std::array<float, 2>{130, 90}));
    const auto digits = sprites_of(b, s.images.effect);
    // The grid has 19 cells and one kind is not owned, which leaves 18 cells of four sprites, 72
    // in all.
    EXPECT_EQ(digits.size(), 18u * 4);  // "20" twice (shadow, digit) for the 18 owned cells
    // Counts sit about ten pixels below their icon's centre, so one for the hook at y = 90 would
    // lie beyond 95. None may appear there.
    EXPECT_TRUE(std::none_of(digits.begin(), digits.end(), [](const auto& d) { return d.centre[1] > 95; }));
    // Cell 3 holds kind 4: its icon dimmed, its count right-aligned at
    // (x + 10, y + 10), the shadow first.
    const auto icon = sprites_of(b, s.images.icons[4]);
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].centre, (std::array<float, 2>{30, -15}));
    EXPECT_EQ(icon[0].light, (std::array<float, 3>{96, 96, 96}));
    // Kind 1 is in cell 0 under the cursor and so gets the bright light, against 96 for the cells
    // around it.
    EXPECT_EQ(sprites_of(b, s.images.icons[1])[0].light, (std::array<float, 3>{240, 240, 240}));
    EXPECT_TRUE(sprites_of(b, s.images.icons[18]).empty());  // not owned
    // The icon of cell 3 is centred at x = 30, so its ones digit is looked for at 30 + 10.
    const auto count = std::find_if(digits.begin(), digits.end(), [](const auto& d) { return d.centre[0] == 40; });
    ASSERT_NE(count, digits.end());
    EXPECT_EQ(count->centre, (std::array<float, 2>{40, -5.5f}));
    EXPECT_EQ(count->source, (std::array<float, 4>{0, 0, 4, 5}));  // the ones digit 0
    // The shadow is the sprite recorded just before the digit, one pixel right and one down: 40 +
    // 1 and -5.5 + 1.
    EXPECT_EQ((count - 1)->centre, (std::array<float, 2>{41, -4.5f}));
    EXPECT_EQ((count - 1)->light, (std::array<float, 3>{0, 0, 0}));
    // Capacity 12, the name of cell 0 (name 0) and its description.
    EXPECT_EQ(digit_rows(s, b), (std::vector<float>{1, 2}));
    const auto name = sprites_of(b, s.images.first_sheet);
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].centre, (std::array<float, 2>{-70, 45}));
    EXPECT_EQ(name[0].source, (std::array<float, 4>{0, 0, 20, 2}));
    ASSERT_EQ(b.texts.size(), 1u);
    // The disc's texts are numbered by message, so the text drawn names the panel it came from.
    EXPECT_EQ(b.texts[0].text, "item 3");
    EXPECT_EQ(b.texts[0].x, -128);
    EXPECT_EQ(b.texts[0].size, 15);
    // The rings on the cursor's history, turning 8, 16 and 32 degrees a step.
    for (size_t k = 0; k < 3; ++k) {
        // Each ring image is drawn exactly once, and blended additively so that the icon beneath
        // stays visible.
        const auto ring = sprites_of(b, s.images.extras[k]);
        ASSERT_EQ(ring.size(), 1u) << k;
        EXPECT_EQ(ring[0].blend, frontend::raster::Blend::Add);
    }
}

TEST(Morvek2EquipmentScreen, DiscDataTheDrawingCannotReadIsRefusedWhenLoading) {
    // The drawing indexes the icons by a cell's kind and the texts by the
    // message: a kind past the icons, or a text outside the module, never
    // reaches it.
    struct Case {
        const char* name;
        // A plain function pointer, so the changes in the table have to be lambdas without
        // captures.
        void (*change)(morvek_test::EquipmentTables&);
        const char* error;
    };
    const Case cases[] = {
        {"a kind past 20", [](morvek_test::EquipmentTables& t) { t.cells[4].item = 21; },
         "Invalid Japanese equipment item"},
        {"a description outside the module", [](morvek_test::EquipmentTables& t) { t.pointers[21] = 0x80FFFFF0; },
         "Invalid Japanese equipment text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the poke below would otherwise change the disc that the other
        // tests share.
        morvek_test::Morvek2Disc game = ScreensDisc::shared().game;
        morvek_test::EquipmentTables tables;
        c.change(tables);
        game.poke_module(morvek_test::equipment_tables(tables));
        // Taken after the poke, so that the load reads the changed tables.
        const auto files = game.files();
        EXPECT_EQ(Selection::load(game.input(files), 0, morvek_test::kScreensArea, stock()).error(), c.error);
    }
}

TEST(Morvek2EquipmentScreen, ClicksMoveTheCursorAtOnceOrDoNothing) {
    Selection s = ready();
    // Clicking the cell already under the cursor is silent and leaves the panel as it was.
    EXPECT_EQ(cues(s, 0, edited(edit::Select{0})), Cues{});
    EXPECT_EQ(s.state.panel, 3u);
    EXPECT_EQ(cues(s, 0, edited(edit::Select{4})), Cues{core::sound::kMove});
    EXPECT_EQ(s.state.cursor, 4u);
    // The panel follows the cursor in the same step: cell 4 plus 3 is 7.
    EXPECT_EQ(s.state.panel, 7u);
    // Beyond the grid it is no action: the pad moves along the link.
    EXPECT_EQ(cues(s, kDown, edited(edit::Select{19})), Cues{core::sound::kMove});
    // The pad input was used in place of the invalid click, moving from cell 4 down to 5.
    EXPECT_EQ(s.state.cursor, 5u);
    // Removing a kind not packed still sounds and shows the description.
    EXPECT_EQ(cues(s, 0, edited(edit::Remove{})), Cues{core::sound::kRefuse});
    // The refusal sound does not mean a warning panel here: 8 is the description of cell 5.
    EXPECT_EQ(s.state.panel, 8u);
}

TEST(Morvek2EquipmentScreen, TwelveAddsFillTheBagAndTheLimitsWarn) {
    Selection s = ready();
    // The cursor is on cell 0, so all twelve adds pack kind 1 and each takes one from the
    // capacity.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(cues(s, 0, edited(edit::Add{})), Cues{core::sound::kPack}) << k;
    EXPECT_EQ(s.state.capacity, 0);
    // An empty capacity is still drawn with both digits, as 00.
    EXPECT_EQ(digit_rows(s, built(s)), (std::vector<float>{0, 0}));
    // Repeated adds stack in one slot behind the hook, and the stock pays for them: 20 - 12 = 8.
    EXPECT_EQ(s.state.slots[1], (core::Slot{1, 12}));
    EXPECT_EQ(*s.state.stock[1], 8);
    EXPECT_EQ(cues(s, 0, edited(edit::Add{})), Cues{core::sound::kRefuse});
    // Panel 2 is the warning for a full bag; the too-many-kinds and one-only limits below use
    // panels 1 and 0.
    EXPECT_EQ(s.state.panel, 2u);
    // A warning shows its text without a name.
    const auto b = built(s);
    EXPECT_TRUE(sprites_of(b, s.images.first_sheet).empty());
    ASSERT_EQ(b.texts.size(), 1u);
    EXPECT_EQ(b.texts[0].text, "item 2");
    // The loadout's second slot: its count at x 130 - 24 + 10, the icon at 106.
    EXPECT_EQ(sprites_of(b, s.images.icons[1]).back().centre, (std::array<float, 2>{106, 90}));

    // Five more kinds make six; a seventh is refused.
    Selection kinds = ready();
    // Cells 0 to 4 each add a new kind next to the hook, which counts as the first of the six.
    for (size_t cell = 0; cell < 5; ++cell) {
        select(kinds, cell);
        EXPECT_EQ(cues(kinds, 0, edited(edit::Add{})), Cues{core::sound::kPack});
    }
    select(kinds, 5);
    EXPECT_EQ(cues(kinds, 0, edited(edit::Add{})), Cues{core::sound::kRefuse});
    // Panel 1 rather than 2 shows that the limit on kinds refused the add, not a full bag.
    EXPECT_EQ(kinds.state.panel, 1u);
    // Kind 17 (cell 16) holds one.
    Selection one = ready();
    select(one, 16);
    EXPECT_EQ(cues(one, 0, edited(edit::Add{})), Cues{core::sound::kPack});
    EXPECT_EQ(cues(one, 0, edited(edit::Add{})), Cues{core::sound::kRefuse});
    // One piece is packed and the second refused with panel 0, although the stock had 20 of this
    // kind.
    EXPECT_EQ(one.state.panel, 0u);
}

TEST(Morvek2EquipmentScreen, SharpTextDrawsTheNumbersAsFontText) {
    const Selection s = ready();
    const auto b = built(s, true);
    // With sharp text on, both digit sheets go unused; every number has to come through the text
    // list instead.
    EXPECT_TRUE(sprites_of(b, s.images.second_sheet).empty());
    EXPECT_TRUE(sprites_of(b, s.images.effect).empty());
    std::vector<std::string> texts;
    for (const auto& t : b.texts) texts.push_back(t.text);
    // One text for each owned cell, where the sprites needed a shadow and a digit for both
    // figures.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "20"), 18);
    // The tens digit of the capacity 12. Its two digits are placed as separate texts, while a
    // cell's count is a single one.
    const auto tens = std::find(texts.begin(), texts.end(), "1");
    ASSERT_NE(tens, texts.end());
    // The list of strings was filled in the order of b.texts, so an index found in one is valid in
    // the other.
    const auto& t = b.texts[size_t(tens - texts.begin())];
    EXPECT_EQ(t.x, 44);
    EXPECT_FLOAT_EQ(t.y, -73 - 0.6f * 5);
    EXPECT_FLOAT_EQ(t.size, 4);
    EXPECT_TRUE(t.centred);
    const auto count = std::find(texts.begin(), texts.end(), "20");
    const auto& c = b.texts[size_t(count - texts.begin())];
    EXPECT_FLOAT_EQ(c.size, 6.75f);
    EXPECT_FLOAT_EQ(c.max_width, 10);
    EXPECT_FALSE(c.centred);
}

TEST(Morvek2EquipmentScreen, TheDrawingFollowsStepsAndFlagsAndSwapsTheBackground) {
    Selection s = ready();
    settings::Graphics graphics;
    // Without the asset pack the drawing uses the disc's own images, whose keys and pixels are
    // compared below.
    graphics.asset_pack = false;
    auto drawing = presentation::Drawing::create(s, graphics).value();
    EXPECT_TRUE(drawing.circle_confirm);
    EXPECT_FALSE(drawing.sharp_text);
    // The icons at (7, 197) and (55, 197) change places.
    const auto& base_pixels = s.images.base.pixels;
    EXPECT_EQ(drawing.swapped.pixels[197 * 320 + 7], base_pixels[197 * 320 + 55]);
    // The far corner of the same 16-pixel icon: (55 + 15, 197 + 15) is (70, 212), filled from 48
    // pixels to the left.
    EXPECT_EQ(drawing.swapped.pixels[212 * 320 + 70], base_pixels[212 * 320 + 22]);
    // Row 196 lies just above the icons and must stay as it was, which bounds the swap.
    EXPECT_EQ(drawing.swapped.pixels[196 * 320 + 7], base_pixels[196 * 320 + 7]);
    const auto first = drawing.frame;
    // The same state and flags as at creation, so the update keeps the existing frame instead of
    // building another.
    drawing.update(s, false, true);
    EXPECT_EQ(drawing.frame, first);
    drawing.update(s, false, false);
    ASSERT_NE(drawing.frame, first);
    // The background is the first batch. With Circle no longer confirming, it is the picture with
    // the swapped icons.
    EXPECT_EQ(drawing.frame->batches[0].key, morvek_test::image_key(drawing.swapped));
    drawing.update(s, true, false);
    EXPECT_TRUE(std::any_of(drawing.texts.begin(), drawing.texts.end(), [](const auto& t) { return t.text == "12"; }) ||
                std::any_of(drawing.texts.begin(), drawing.texts.end(), [](const auto& t) { return t.text == "2"; }));
    drawing.update(s, false, true);
    EXPECT_EQ(drawing.frame->batches[0].key, morvek_test::image_key(s.images.base));
    // The numbers are sprites again, which leaves the description as the only text.
    EXPECT_EQ(drawing.texts.size(), 1u);
    const auto still = drawing.frame;
    // A step without input is enough to make the drawing stale, so the next update must replace
    // the frame.
    cues(s, 0);
    drawing.update(s, false, true);
    EXPECT_NE(drawing.frame, still);
}

TEST(Morvek2EquipmentScreen, CancelIsSilentReadySoundsAndBothFadeOut) {
    Selection cancelled = ready();
    select(cancelled, 0);
    // Packs one item first, so that cancelling has something beyond the hook to give back.
    cues(cancelled, 0, edited(edit::Add{}));
    EXPECT_EQ(cues(cancelled, 0, campaign::action::Leave{}), Cues{});
    // A negative timer marks the fade-out; done() turns true only once that has run, so the result
    // is read after the loop.
    EXPECT_LT(cancelled.state.timer, 0);
    while (!cancelled.done()) cues(cancelled, 0);
    EXPECT_TRUE(cancelled.cancelled());
    // Every packed item goes back, the hook too.
    auto back = stock();
    // Kind 0 had 20 in stock and one packed, so returning the hook makes 21, while the packed kind
    // 1 is back at 20.
    back.items[0] = 21;
    EXPECT_EQ(cancelled.stock(), back);

    Selection confirmed = ready();
    cues(confirmed, 0, edited(edit::Add{}));
    EXPECT_EQ(cues(confirmed, 0, campaign::action::Continue{}), Cues{core::sound::kConfirm});
    while (!confirmed.done()) cues(confirmed, 0);
    EXPECT_FALSE(confirmed.cancelled());
    // Confirming keeps the packed item out of the stock, 20 - 1, and hands it over in the
    // inventory.
    EXPECT_EQ(*confirmed.stock().items[1], 19);
    EXPECT_EQ(confirmed.inventory()[1], 1);
}

TEST(Morvek2EquipmentScreen, EditBytesReadBackAndBadBytesAreRefused) {
    const std::vector<std::pair<Edit, std::vector<uint8_t>>> cases = {
        {edit::Select{5}, {0, 5}}, {edit::Select{200}, {0, 0xC8, 0x01}}, {edit::Add{}, {1}}, {edit::Remove{}, {2}}};
    // The first byte is the variant's index and a cell follows in groups of seven bits, low group
    // first. 200 is 72 + 128, so it is written as 72 with the continuation bit, 0xC8, and then 1.
    for (const auto& [e, bytes] : cases) {
        EXPECT_EQ(codec::encode(e), bytes);
        EXPECT_EQ(codec::decode<Edit>(bytes).value(), e);
    }
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{}).error(), "Binary record ends early");
    // 0x80 promises another byte that never comes, so the cell number is cut short just as an
    // empty record is.
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{0, 0x80}).error(), "Binary record ends early");
    // Indices 0 to 2 are Select, Add and Remove; 3 is the first without a variant.
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{3}).error(), "Unknown variant index 3");
}

TEST(Morvek2EquipmentScreen, APaintedFrameShowsTheGridAndTheLoadout) {
    Selection s = ready();
    s.images.base = morvek_test::solid_picture(320, 240, morvek_test::word(0, 0, 12));
    // Kind 1 (cell 0, under the cursor) red, kind 4 (cell 3) green, the hook
    // white.
    s.images.icons[0] = morvek_test::solid_picture(16, 16, morvek_test::word(31, 31, 31));
    s.images.icons[1] = morvek_test::solid_picture(16, 16, morvek_test::word(16, 0, 0));
    s.images.icons[4] = morvek_test::solid_picture(16, 16, morvek_test::word(0, 16, 0));
    // Packing kind 1 puts its icon in the loadout as well, so one image can be checked under two
    // different lights.
    cues(s, 0, edited(edit::Add{}));
    auto canvas = frontend::raster::Canvas::create(320);
    canvas.clear();
    presentation::draw(s, canvas, false, s.images.base);
    EXPECT_EQ(morvek_test::write_canvas_png("m2-equipment", canvas), "");
    // The screen's coordinates start at the centre of the 320 by 240 canvas, hence the offsets of
    // 160 and 120.
    const auto at = [&](float x, float y) { return morvek_test::canvas_rgba(canvas, uint32_t(160 + x), uint32_t(120 + y)); };
    const morvek_test::Rgba background{0, 0, 98, 255};
    EXPECT_EQ(at(-158, -118), background);
    // 16 of 31 is 131; under the cursor lit 240 of 128, the others 96.
    const auto& cells = s.rules.cells;
    // Light 128 leaves a colour unchanged: 131 × 240 / 128 is about 246 under the cursor and 131 ×
    // 96 / 128 is about 98 elsewhere.
    EXPECT_EQ(at(cells[0].x - 3, cells[0].y - 3), (morvek_test::Rgba{246, 0, 0, 255}));
    // The grid is drawn from the last cell: cell 2 covers cell 3's lower
    // left.
    EXPECT_EQ(at(cells[3].x + 6, cells[3].y - 6), (morvek_test::Rgba{0, 98, 0, 255}));
    // The loadout: the hook at (130, 90), then the packed kind 1 at (106, 90),
    // unlit.
    EXPECT_EQ(at(130, 86), (morvek_test::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(106, 86), (morvek_test::Rgba{131, 0, 0, 255}));
    // Loadout slots run leftwards 24 apart, so 106 - 24 = 82 would be the third, and it is empty.
    EXPECT_EQ(at(82, 86), background);
}

// ---- The on-screen controls.

constexpr float kWidth = 1280, kHeight = 720;
constexpr const char* kBar = "##jp-equipment-bar";

TEST(Morvek2EquipmentScreen, ItemZonesSelectAndTheBarAddsRemovesReadiesAndCancels) {
    Selection s = ready();
    morvek_test::GuiHarness gui(kWidth, kHeight);
    std::optional<campaign::Action> got;
    // Keeps the last action returned, since later frames return none. It has to be reset before
    // each click, or an old action could pass for a new one.
    const auto body = [&] {
        if (auto a = presentation::controls(s, *gui.context(), "Circle", "Cross")) got = a;
    };
    gui.frame(body);
    gui.frame(body);
    // The smaller ratio wins: 1280 / 320 is 4 and 720 / 240 is 3, so the scale is 3 and an item
    // zone is 72 points wide.
    const float scale = std::min(kWidth / 320, kHeight / 240);
    for (const size_t cell : {size_t(0), size_t(7), size_t(18)}) {
        SCOPED_TRACE(cell);
        const ImGuiWindow* zone = gui.window(("##jp-equipment-item-" + std::to_string(cell)).c_str());
        ASSERT_TRUE(zone);
        EXPECT_NEAR(zone->Size.x, 24 * scale, 1.0f);
        EXPECT_NEAR(zone->Pos.x + zone->Size.x / 2, kWidth / 2 + float(s.rules.cells[cell].x) * scale, 1.0f);
        EXPECT_NEAR(zone->Pos.y + zone->Size.y / 2, kHeight / 2 + float(s.rules.cells[cell].y) * scale, 1.0f);
    }
    // Cell 0's zone alone at its left edge.
    const ImGuiWindow* zone = gui.window("##jp-equipment-item-0");
    got.reset();
    // Two points inside the left edge, where no neighbouring zone overlaps this one.
    gui.click(ImVec2(zone->Pos.x + 2, zone->Pos.y + zone->Size.y / 2), body);
    EXPECT_EQ(got, std::optional<campaign::Action>(edited(edit::Select{0})));

    // The sweep maps each control found in the bar to a point on it, which the clicks below reuse.
    const auto sweep = gui.sweep(kBar, body);
    const ImGuiWindow* bar = gui.window(kBar);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->Size.x, 320 * scale - 16, 1.0f);
    const std::vector<std::pair<std::string, campaign::Action>> buttons = {
        {"\u2212 Remove \u00b7 Cross", edited(edit::Remove{})},
        {"+ Add \u00b7 Circle", edited(edit::Add{})},
        {"Ready \u00b7 Start / Enter", campaign::action::Continue{}},
        {"Cancel", campaign::action::Leave{}},
    };
    for (const auto& [label, action] : buttons) {
        SCOPED_TRACE(label);
        const auto id = morvek_test::GuiHarness::id(bar, label.c_str());
        // Guards the lookup below, which would throw for a button the sweep did not find.
        ASSERT_TRUE(sweep.count(id));
        got.reset();
        gui.click(sweep.at(id).at, body);
        EXPECT_EQ(got, std::optional<campaign::Action>(action));
    }
    // Confirming starts the fade-out, during which the controls must no longer be offered.
    cues(s, 0, campaign::action::Continue{});
    gui.frame(body);
    gui.frame(body);
    // ImGui remembers a window after it stops being submitted, so the test is its Active flag and
    // not a missing pointer.
    EXPECT_FALSE(gui.window(kBar)->Active);
}

TEST(Morvek2EquipmentScreen, TheBarIsAtLeast240PointsWide) {
    const Selection s = ready();
    morvek_test::GuiHarness gui(240, 180);
    const auto body = [&] { (void)presentation::controls(s, *gui.context(), "Circle", "Cross"); };
    gui.frame(body);
    gui.frame(body);
    // The scale here is 0.75, and 320 × 0.75 - 16 would be only 224, so the minimum width applies.
    EXPECT_NEAR(gui.window(kBar)->Size.x, 240, 1.0f);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::equipment::screen_test
