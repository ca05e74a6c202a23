/*
 * Paints the mission and training result sheets, the briefing and the item shop onto a raster
 * canvas. Each page lays its background first and puts figures, icons and labels over it. The
 * results and shop pages read the campaign on each repaint, animate from the tick count and draw
 * nothing unless its screen holds their variant. The briefing page also writes: it stores the
 * sharpened text in the briefing it is given.
 */
#include "pc/frontend/results.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "assets/frontend/image.h"
#include "core/game/score.h"
#include "core/progress/inventory.h"
#include "core/progress/progress.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/calligraphy.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/preparation.h"

namespace morvek_pc::frontend::results {

namespace {

using morvek_assets::frontend::Image;
using morvek_core::game::score::Breakdown;
using morvek_core::game::score::Record;
using paint::digits;
using paint::whole;
using raster::Blend;
using raster::Sprite;

constexpr double kTau = 6.28318530717958647692;
constexpr uint32_t kPulse = 90;  // ticks of the rank's pulse
constexpr size_t kTrainingMission = 0;
constexpr size_t kSheetMission = 10;
constexpr int16_t kTopRank = 4;
constexpr float kStep = 12;
// Cells of the number strip: between minutes and seconds, and between a
// count and the count it is taken from.
constexpr uint32_t kClockCell = 132;
constexpr uint32_t kOfCell = 144;
constexpr uint32_t kCell = 12;

void number(raster::Canvas& canvas, const Image& strip, int32_t value, float x, float y) {
    digits(canvas, strip, value, x, y, kStep, false);
}

// Minutes, tens of seconds and seconds of a time in ticks.
void clock(raster::Canvas& canvas, const Image& strip, int32_t ticks, std::array<float, 3> x, float y) {
    // 30 ticks make a second and 1800 a minute: 4000 ticks are 133 seconds, shown as 2, 1 and 3.
    // The last digit needs no % 60 because 60 is a multiple of 10. Negative times read as 0.
    const int32_t t = std::max(ticks, 0);
    number(canvas, strip, t / 1800, x[0], y);
    number(canvas, strip, t / 30 % 60 / 10, x[1], y);
    number(canvas, strip, t / 30 % 10, x[2], y);
}

Sprite strip_cell(const Image& strip, uint32_t source_x, float x, float y) {
    Sprite s;
    s.source_x = source_x;
    s.width = kCell;
    s.height = static_cast<uint32_t>(strip.height);
    s.position = {x, y};
    s.image = &strip;
    s.blend = Blend::Add;
    return s;
}

// A picture placed by its top-left corner.
Sprite cornered(const Image& image, float x, float y, Blend blend) {
    return whole(image, float(image.width) / 2 + x, float(image.height) / 2 + y, blend);
}

template <class List>
auto lookup(const List& list, int64_t index) -> decltype(&list[0]) {
    // The signed index lets callers pass kind - 1 or an unchecked grade: -1 or an index past the
    // end gives a null pointer, and the caller leaves that picture out.
    return index >= 0 && uint64_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

// The rank's colour pulsing with the sine: each channel scaled, alpha gone
// while the sine is negative.
uint32_t pulsed(uint32_t colour, double sine) {
    // A sine of 0.5 gives alpha 128 and turns a channel of 200 into 150; at -1 colour and alpha
    // are both 0. The lower clamp matters for alpha, since a negative number has no defined
    // conversion to uint32_t.
    uint32_t out = uint32_t(std::clamp(255 * sine + 0.5, 0.0, 255.0)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = double((colour >> shift) & 0xFF) * (0.5 * sine + 0.5) + 0.5;
        out |= uint32_t(std::clamp(c, 0.0, 255.0)) << shift;
    }
    return out;
}

const Image* reward_icon(const preparation::Artwork& artwork, const campaign::Campaign& campaign, uint64_t mission) {
    const auto* stage = preparation::stage_of(campaign, mission);
    return stage ? lookup(artwork.icons, stage->reward_slot()) : nullptr;
}

void mission_sheet(raster::Canvas& canvas, const preparation::Artwork& artwork, const Sheets& sheets,
                   const campaign::Campaign& campaign, const paint::PageState& state, uint64_t mission,
                   const morvek_core::progress::Outcome& report) {
    const Image& strip = *sheets.number_strip;
    const Record& run = report.result;
    const Breakdown& parts = report.breakdown;
    const auto* stage = preparation::stage_of(campaign, mission);
    const Breakdown best = report.stored.score(stage ? stage->index : 0);
    clock(canvas, strip, run.clock, {65, 85, 97}, -93);

    number(canvas, strip, run.criticals, 10, -53);
    number(canvas, strip, int32_t(run.enemies) - run.bosses, 40, -53);
    number(canvas, strip, parts.stealth_kills, 82, -53);
    number(canvas, strip, best.stealth_kills, 127, -53);
    number(canvas, strip, run.murders, 10, -26);
    number(canvas, strip, run.enemies, 40, -26);
    number(canvas, strip, parts.other_kills, 82, -26);
    number(canvas, strip, best.other_kills, 127, -26);
    number(canvas, strip, run.found, 28, 1);
    number(canvas, strip, parts.undetected_bonus, 82, 1);
    number(canvas, strip, best.undetected_bonus, 127, 1);
    number(canvas, strip, run.friend_hits, 28, 27);
    number(canvas, strip, parts.civilian_penalty, 82, 27);
    number(canvas, strip, best.civilian_penalty, 127, 27);
    number(canvas, strip, parts.total, 82, 57);
    number(canvas, strip, best.total, 127, 57);

    // One turn takes 90 ticks. The cosine runs a quarter turn ahead of the sine, so the reward
    // icon, between light 47 and 207, is brightest while the rank is halfway up at 127.
    const double angle = double(state.ticks) * kTau / kPulse;
    const double sine = std::sin(angle);
    // lookup guards the picture and the comparison guards the label tables, since the list of
    // ranks may differ in length from kRanks. A negative grade is already refused by lookup.
    if (const Image* rank = lookup(sheets.ranks, parts.grade); rank && parts.grade < int16_t(labels::kRanks)) {
        const Sprite s = cornered(*rank, -29, 78, Blend::Add).light_level(127 + int32_t(127 * sine));
        canvas.label(s, std::string(labels::rank(state.language, size_t(parts.grade))),
                     pulsed(labels::rank_color(size_t(parts.grade)), sine));
    }
    if (parts.grade == kTopRank) {
        if (const Image* icon = reward_icon(artwork, campaign, mission))
            canvas.sprite(cornered(*icon, -128, 49, Blend::Opaque).light_level(127 + int32_t(80 * std::cos(angle))));
    }
}

void training_sheet(raster::Canvas& canvas, const preparation::Artwork& artwork, const Sheets& sheets,
                    const campaign::Campaign& campaign, const paint::PageState& state,
                    const morvek_core::progress::Outcome& report) {
    const Image& strip = *sheets.number_strip;
    // strip_cell places a cell by its centre, so half the strip's height is added: half - 97 puts
    // the cell's top edge at -97, the y given to clock.
    const float half = float(strip.height) / 2;
    const Record& run = report.result;
    const Breakdown& parts = report.breakdown;
    clock(canvas, strip, run.clock, {38, 58, 70}, -97);
    canvas.sprite(strip_cell(strip, kClockCell, 54, half - 97));

    number(canvas, strip, run.criticals, 22, -71);
    number(canvas, strip, int32_t(run.enemies) - run.bosses, 47, -71);
    number(canvas, strip, parts.stealth_kills, 102, -71);
    canvas.sprite(strip_cell(strip, kOfCell, 37, half - 71));
    number(canvas, strip, run.murders, 22, -53);
    number(canvas, strip, run.enemies, 47, -53);
    number(canvas, strip, parts.other_kills, 102, -53);
    canvas.sprite(strip_cell(strip, kOfCell, 37, half - 53));
    number(canvas, strip, run.found, 35, -36);
    number(canvas, strip, parts.undetected_bonus, 102, -36);
    number(canvas, strip, parts.total, 102, -18);
    if (parts.grade == kTopRank) {
        if (const Image* icon = reward_icon(artwork, campaign, kTrainingMission))
            canvas.sprite(whole(*icon, 138, -14));
    }

    // A placement of 3 or more lies outside the three rows and counts as none; an empty optional
    // equals no row index, so no row pulses then.
    const std::optional<uint8_t> current = report.placement && *report.placement < 3 ? report.placement : std::nullopt;
    for (uint32_t i = 0; i < 3; ++i) {
        const auto& attempt = campaign.progress.trainings[i];
        const auto y = static_cast<float>(22 * i + 22);
        number(canvas, strip, int32_t(i + 1), -143, y + 2);
        clock(canvas, strip, attempt.clock, {89, 109, 121}, y + 2);
        canvas.sprite(strip_cell(strip, kClockCell, 105, y + 2 + half));
        if (const Image* mark = lookup(artwork.training_marks, int64_t(attempt.character) + 5)) {
            int32_t light = 128;
            // The ticks over 90 are radians here, so a full swing takes about 565 ticks rather
            // than 90, with light from 72 to 128.
            if (current == i) light = 100 + int32_t(28 * std::sin(double(state.ticks) / kPulse));
            canvas.sprite(cornered(*mark, -121, y, Blend::Opaque).light_level(light));
        }
        if (attempt.grade >= labels::kRanks) continue;
        if (const Image* rank = lookup(artwork.training_marks, attempt.grade)) {
            // At scale 0.7 half the drawn size is 0.35 of the picture, so this centre puts its
            // left edge at -47 and its top at y.
            Sprite s = whole(*rank, 0.35f * float(rank->width) - 47, y + 0.35f * float(rank->height), Blend::Add);
            s.scale = {0.7f, 0.7f};
            canvas.label(s, std::string(labels::rank(state.language, attempt.grade)), labels::rank_color(attempt.grade));
        }
    }
}

// Briefing ----------------------------------------------------------------

constexpr uint32_t kColumn = 16;
constexpr int32_t kColumnSpacing = 32;
constexpr int32_t kVisible = 160;
constexpr int32_t kFadeBand = 120;

// Light falls off towards both ends: x of ±121 gives 117, ±140 gives 60 and ±160 gives 0. Further
// out it would go negative, so the caller asks only within kVisible.
int32_t column_light(int32_t x) {
    if (x < -kFadeBand) return 3 * x + 480;
    if (x > kFadeBand) return 480 - 3 * x;
    return 128;
}

void narration(raster::Canvas& canvas, preparation::Briefing& briefing) {
    const Image& text = briefing.second_picture;
    const auto n = static_cast<int32_t>(text.width / kColumn);
    const int32_t s = briefing.scroll / 256;
    const auto y = float(text.height) / 2 - 104;
    // Made on the first repaint in text mode and kept in the briefing, which is why that is passed
    // as non-const. Code that replaces second_picture later has to reset it.
    if (canvas.text_mode && !briefing.sharpened) briefing.sharpened = calligraphy::sharpen(text);
    for (int32_t c = n - 1; c >= 0; --c) {
        // For a width that is a multiple of 16 the first term is 0 and column c sits at s - 32 ×
        // (n - c): the last column at s - 32, the first at s - 32 × n. A scroll of -40960 gives s
        // -160, so the last column starts at -192, left of the visible span, and a growing scroll
        // moves the text right.
        const int32_t x = 2 * (int32_t(kColumn) * n - int32_t(text.width)) - kColumnSpacing * (n - c) + s;
        const bool visible = x >= -kVisible && x <= kVisible;
        const int32_t light = visible ? column_light(x) : 0;
        if (!canvas.text_mode) {
            Sprite column = whole(text, float(x), y, Blend::Add).light_level(light);
            column.source_x = kColumn * uint32_t(c);
            column.width = kColumn;
            canvas.sprite(column);
            continue;
        }
        if (!visible || light <= 0 || size_t(c) >= briefing.sharpened->size()) continue;
        Sprite strip = whole((*briefing.sharpened)[size_t(c)], float(x), y, Blend::Add).light_level(light);
        strip.scale = {0.25f, 0.25f};
        strip.smooth = true;
        canvas.sprite(strip);
    }
}

// Shop --------------------------------------------------------------------

constexpr raster::Hole kShopPromptStrip{0, 207, 192, 20};
constexpr uint32_t kShopPromptColour = 0xFFDCDCDC;
constexpr uint32_t kShurikenColour = 0xFFBEA741;
constexpr float kTurn = -0.05235988f;  // 3° a tick, anticlockwise
constexpr size_t kCorrectedRows = 17;
constexpr uint8_t kEnglish = 0;

// The values are matched by position, so their order must follow the members of draw::Lighting.
draw::Lighting frame_lighting(const room::Lighting& l) {
    return {l.direction, l.color, l.horizon, l.zenith, l.options, l.precipitation};
}

void description(raster::Canvas& canvas, const preparation::Artwork& artwork, const ShopState& state,
                 const campaign::Campaign& campaign, const morvek_core::progress::inventory::Loadout& loadout) {
    const auto slot = state.clicked_slot.value_or(campaign.cursor);
    if (slot >= campaign.shop.order.size()) return;
    const size_t kind = campaign.shop.order[slot];
    if (kind >= loadout.stock.size() || loadout.stock[kind] == morvek_core::progress::kUnavailable) return;
    const Image* picture = lookup(artwork.descriptions, int64_t(kind) - 1);
    if (!picture) return;
    const auto w = static_cast<uint32_t>(picture->width);
    const auto h = static_cast<uint32_t>(picture->height);
    uint32_t skip = 0;
    if (kind == 1 && state.item_name_correction && state.page.language == kEnglish) {
        skip = std::min<uint32_t>(kCorrectedRows, h);
        paint::text_run(canvas, "Shuriken", -140, 35, kShurikenColour, 14, float(w), false);
    }
    if (skip == h) return;
    // The kept rows stay where the whole picture would show them. With 60 rows and 17 skipped, 43
    // are drawn around y 38.5 + 35 = 73.5, so their top is at 52, 17 below the usual 35.
    Sprite s = whole(*picture, float(w) / 2 - 146, float(skip + h) / 2 + 35, Blend::Add);
    s.source_y = skip;
    s.height = h - skip;
    canvas.sprite(s);
}

}  // namespace

void results_page(raster::Canvas& canvas, const preparation::Artwork& artwork, const Sheets& sheets,
                  const campaign::Campaign& campaign, const paint::PageState& state) {
    const auto* results = std::get_if<campaign::screen::Results>(&campaign.screen);
    // Both pointers are dereferenced further on without another test, so this check has to come
    // first.
    if (!results || !sheets.number_strip || !sheets.results_sheet) return;
    const uint64_t mission = campaign.options.mission;
    const Image& background = mission == kSheetMission     ? *sheets.results_sheet
                              : mission == kTrainingMission ? artwork.training_results
                                                            : artwork.mission_results;
    canvas.sprite(whole(background, 0, 0));
    if (mission == kTrainingMission)
        training_sheet(canvas, artwork, sheets, campaign, state, results->report);
    else
        mission_sheet(canvas, artwork, sheets, campaign, state, mission, results->report);
}

void briefing_page(raster::Canvas& canvas, preparation::Briefing& briefing) {
    canvas.sprite(whole(briefing.first_picture, 0, 0));
    if (briefing.phase == preparation::kScrollFadeOut || briefing.phase == preparation::kScroll)
        narration(canvas, briefing);
    // Comes last so that picture and narration darken together. canvas.fade takes off twice its
    // level: a fade of 254 gives 127 and removes 254, while 255 gives 128 and leaves black.
    canvas.fade((briefing.fade + 1) / 2);
}

void shop_page(raster::Canvas& canvas, const preparation::Artwork& artwork, const Image& number_strip,
               const ShopState& state, const campaign::Campaign& campaign) {
    const auto* inventory = std::get_if<campaign::screen::Inventory>(&campaign.screen);
    if (!inventory) return;
    const auto& loadout = inventory->loadout;
    canvas.background_without(artwork.shop, kShopPromptStrip);
    // Fills the hole left above: the 13 rows from 227 down are stretched by 1.5384616 to 20, the
    // height of kShopPromptStrip. In a 320 × 240 picture the hole's centre, 96 and 217, lies -64
    // and 97 from the canvas centre.
    Sprite strip = whole(artwork.shop, -64, 97);
    strip.source_y = 227;
    strip.width = 192;
    strip.height = 13;
    strip.scale = {1, 1.5384616f};
    canvas.sprite(strip);
    // The room lights the picture only.
    if (state.lighting && canvas.frame) {
        // The loop below marks the vertices recorded so far, so this must run after the shop
        // picture and before the prompt, icons and cursor. While painting there is no frame and
        // the lighting has no effect.
        canvas.frame->lighting = frame_lighting(*state.lighting);
        for (auto& v : canvas.frame->vertices) v.room = 1.0f;
    }
    paint::text_run(canvas, labels::shop_buttons(state.page.language, state.page.circle_confirms), -64, 89.8f,
                    kShopPromptColour, 9.6f, 192, true);
    const auto slots = preparation::slot_positions(campaign.shop);
    for (size_t i = 0; i < slots.size(); ++i) {
        // order is indexed for all 19 slots without a size test, so it has to hold that many
        // entries.
        const size_t kind = campaign.shop.order[i];
        const Image* icon = lookup(artwork.icons, int64_t(kind));
        if (!icon || kind >= loadout.stock.size()) continue;
        const uint8_t count = loadout.stock[kind];
        if (count == morvek_core::progress::kUnavailable) continue;
        const auto x = float(slots[i][0]);
        const auto y = float(slots[i][1]);
        canvas.sprite(whole(*icon, x, y));
        if (count != morvek_core::progress::kKeptWhole) paint::strip_number(canvas, artwork.digits, count, x + 26, y + 8);
    }
    if (campaign.cursor < slots.size()) {
        const auto& at = slots[campaign.cursor];
        Sprite cursor = whole(artwork.cursor, float(at[0]), float(at[1]), Blend::Add);
        cursor.angle = kTurn * float(state.page.ticks);
        canvas.sprite(cursor);
    }
    description(canvas, artwork, state, campaign, loadout);
    // m counts drawn icons rather than item kinds, so skipped kinds leave no gap: icons stand at x
    // 140, 115, 90 and so on leftward, each number 26 to the right of its icon.
    float m = 0;
    for (size_t p = 0; p < loadout.carried.size(); ++p) {
        const uint8_t count = loadout.carried[p];
        const Image* icon = lookup(artwork.icons, int64_t(p));
        if (count == 0 || !icon) continue;
        canvas.sprite(whole(*icon, 140 - 25 * m, 90));
        if (count != morvek_core::progress::kKeptWhole) paint::strip_number(canvas, artwork.digits, count, 166 - 25 * m, 98);
        ++m;
    }
    number(canvas, number_strip, int32_t(loadout.capacity) - loadout.count, 34, -50);
}

}  // namespace morvek_pc::frontend::results
