/*
 * Turns the campaign's state into either the regular game frame or a screen of text lines. `build`
 * picks between the two; for text, `lines` chooses one screen function, which appends positioned
 * lines to a shared list. That list then becomes program-font texts or bitmap-font panel lines,
 * with the panel itself added to the geometry in both cases. Nothing is kept between calls, so
 * each call rebuilds the screen from its arguments.
 */
#include "pc/ui/ui.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/font/glyphs.h"
#include "assets/utf8.h"
#include "core/clock.h"
#include "pc/campaign/campaign.h"
#include "pc/visuals/effects/presented.h"

namespace morvek_pc::ui {

namespace {

using morvek_assets::format;
using render_effects::Vec3;

constexpr Vec3 kTitle{1.0f, 0.8f, 0.4f};
constexpr Vec3 kBody{1.0f, 1.0f, 1.0f};
constexpr Vec3 kHint{0.55f, 0.6f, 0.65f};
// The stopped screen cuts its message into pieces of this many bytes and
// shows at most this many of them.
constexpr size_t kPieceBytes = 42;
// Eight pieces of 42 bytes show at most 336 bytes; the rest of a longer message is dropped. The
// last piece sits at y 52, clear of the hint at 92.
constexpr size_t kPieces = 8;
// Program-font lines sit this far above the bitmap font's.
constexpr float kTextRaise = 3.0f;
constexpr float kTextSize = 12.0f;
// The width given to a program-font line that starts at kLeft, or to a centred one. A line
// starting further right gets less, so the right limit stays at 160: a value at x 92 gets 300 -
// 232 = 68.
constexpr float kTextWidth = 300.0f;
constexpr int16_t kLeft = -140;

// One line of a screen, in game pixels from the screen's centre, y down. A
// title is centred on x 0 by its own width in the font that draws it, so
// that it stands in the middle whatever the font's widths.
struct Line {
    int16_t x = 0;
    int16_t y = 0;
    std::string text;
    Vec3 color{};
    bool centred = false;
};

// Button names by their place on the pad, for the hints. The views point at string literals, so
// they stay valid however long they are held.
struct Buttons {
    std::string_view confirm;
    std::string_view cancel;
};

Buttons buttons(bool circle_confirm) {
    return circle_confirm ? Buttons{"East", "South"} : Buttons{"South", "East"};
}

void stopped(std::vector<Line>& out, std::string_view message, const Buttons& b) {
    out.push_back({kLeft, -90, "Gameplay stopped", kTitle});
    // A 100 byte message gives pieces of 42, 42 and 16 bytes at y -60, -44 and -28; an empty one
    // gives none. The cut counts bytes and can fall inside a multi-byte character, so each piece
    // is converted on its own.
    for (size_t i = 0; i < kPieces && i * kPieceBytes < message.size(); ++i)
        out.push_back({kLeft, int16_t(-60 + 16 * int(i)),
                       morvek_assets::utf8::lossy(message.substr(i * kPieceBytes, kPieceBytes)), kBody});
    out.push_back({kLeft, 92, format("F5/West: retry  Esc/{}: item shop", b.cancel), kHint});
}

void pause(std::vector<Line>& out, bool randomized, const Buttons& b) {
    out.push_back({0, -20, "Paused", kTitle, true});
    out.push_back({kLeft, 12, format("P/Start/{}: resume", b.confirm), kBody});
    out.push_back({kLeft, 32, format("Esc/{}: abandon attempt", b.cancel), kHint});
    out.push_back({kLeft, 52, randomized ? "Opens randomizer controls" : "Returns to the item shop", kHint});
}

void results(std::vector<Line>& out, const campaign::Campaign& c, const campaign::Report& report,
             const Buttons& b) {
    const auto& score = report.breakdown;
    const bool randomized = c.randomized.has_value();
    // Mission 0 is training. A randomized run is tested before this in the hints below, so its
    // texts win when both hold.
    const bool training = c.options.mission == 0;
    out.push_back({kLeft, -102, "MISSION COMPLETE", kTitle});
    // The clamp keeps the index inside kGradeNames: a negative grade shows the first name, one
    // past the end the last.
    const size_t grade = size_t(std::clamp<int>(score.grade, 0, int(morvek_core::game::score::kGrades) - 1));
    out.push_back({kLeft, -80, std::string(morvek_core::game::score::kGradeNames[grade]), kTitle});
    const std::pair<std::string_view, int16_t> rows[] = {{"Stealth kills", score.stealth_kills},
                                                         {"Other kills", score.other_kills},
                                                         {"Civilian penalty", score.civilian_penalty},
                                                         {"Undetected bonus", score.undetected_bonus},
                                                         {"Total score", score.total}};
    // The five rows land at y -55, -37, -19, -1 and 17, which leaves room before the time line at
    // 40. A further row would land at 35 and crowd it.
    int16_t y = -55;
    for (const auto& [label, value] : rows) {
        out.push_back({kLeft, y, std::string(label), kBody});
        out.push_back({92, y, std::to_string(value), kBody});
        y = int16_t(y + 18);
    }
    // The best total comes from the stored record of the stage the game has loaded, not from the
    // breakdown shown above.
    const int16_t best = report.stored.score(c.game.assets.stage.index).total;
    out.push_back({kLeft, 40,
                   format("Time {}   Best {}{}", time(report.result.clock), best, report.replaced ? " (new)" : ""),
                   kBody});
    // The placement counts from 0, so 0 is shown as #1. Without one the line is left out and its
    // space stays blank.
    if (report.placement) out.push_back({kLeft, 59, format("Training record: #{}", *report.placement + 1), kTitle});
    if (randomized)
        out.push_back({kLeft, 88, format("Enter/{}: next roll  R/West: retry", b.confirm), kHint});
    else if (!training)
        out.push_back({kLeft, 88, format("Enter/{}: next  R/West: retry", b.confirm), kHint});
    else
        out.push_back({kLeft, 88, format("Enter/{}: train  Esc/{}: menu", b.confirm, b.cancel), kHint});
    if (randomized)
        out.push_back({kLeft, 104, "Esc: randomizer  Campaign unchanged", kHint});
    else
        out.push_back({kLeft, 104, format("Esc/{}: menu  Progress saved", b.cancel), kHint});
}

void failed(std::vector<Line>& out, const campaign::Campaign& c, const Buttons& b) {
    out.push_back({0, -40, "MISSION FAILED", kTitle, true});
    out.push_back({kLeft, 4, format("Enter/{}: retry  Esc/{}: menu", b.confirm, b.cancel), kBody});
    // Randomized is tested first, so such a run gets its own note whatever its mission number.
    const std::string_view note = c.randomized            ? "Retry repeats this exact roll."
                                  : c.options.mission != 0 ? "Carried items were lost."
                                                           : "Training equipment resets.";
    out.push_back({-130, 32, std::string(note), kHint});
}

void complete(std::vector<Line>& out, const Buttons& b) {
    out.push_back({0, -50, "CAMPAIGN COMPLETE", kTitle, true});
    out.push_back({-130, -10, "All ten missions completed.", kBody});
    out.push_back({-130, 14, "Ending movie unavailable.", kHint});
    out.push_back({-130, 60, format("Enter/{}: return to launcher", b.confirm), kBody});
}

// A stop outranks a pause, which outranks the campaign's own screen. The stop is tested for
// presence, not content, so an empty message still gives the stopped screen. With no match the
// list stays empty.
std::vector<Line> lines(const campaign::Campaign& campaign, bool paused, bool circle_confirm,
                        std::optional<std::string_view> stop) {
    const Buttons b = buttons(circle_confirm);
    std::vector<Line> out;
    if (stop)
        stopped(out, *stop, b);
    else if (paused)
        pause(out, campaign.randomized.has_value(), b);
    else if (const auto* shown = std::get_if<campaign::screen::Results>(&campaign.screen))
        results(out, campaign, shown->report, b);
    else if (campaign::on<campaign::screen::GameOver>(campaign))
        failed(out, campaign, b);
    else if (campaign::on<campaign::screen::Complete>(campaign))
        complete(out, b);
    return out;
}

}  // namespace

void build(render_effects::Geometry& out, const campaign::Campaign& campaign, bool paused, bool circle_confirm,
           std::optional<std::string_view> stop, std::vector<fonts::Text>* texts,
           const render_effects::HudLayout& hud_layout) {
    // The regular frame while the mission is simply played.
    if (!stop && !paused && campaign::on<campaign::screen::Playing>(campaign)) {
        // Here `out` is moved into the frame builder and replaced by its result, whereas the text
        // screens append to it. `texts` is left untouched on this path.
        render_effects::style::Style style;
        style.hud_layout = hud_layout;
        out = render_effects::build_presented(std::move(out), campaign.game, true, std::nullopt, true, nullptr,
                                              nullptr, style);
        return;
    }
    // A mission that is playing but paused or stopped also gets here, and shows its text screen in
    // place of the game frame.
    std::vector<Line> shown = lines(campaign, paused, circle_confirm, stop);
    std::vector<render_effects::PanelLine> drawn;
    if (texts) {
        for (Line& line : shown) {
            const float x = line.x;
            // Only the string is moved out of the line; its position, colour and flag are still
            // read for the later fields. The raise turns a line at y 12 into a text at y 9.
            texts->push_back(fonts::Text{std::move(line.text), x, float(line.y) - kTextRaise,
                                         fonts::color(line.color[0], line.color[1], line.color[2]), kTextSize,
                                         line.centred ? kTextWidth : kTextWidth - (x - kLeft), line.centred});
        }
    } else {
        const auto& font = *campaign.game.assets.font;
        drawn.reserve(shown.size());
        for (Line& line : shown) {
            // The width must be measured before the string is moved out below. A title 60 wide at
            // x 0 starts at -30.
            const auto x = line.centred
                               ? int16_t(line.x - int(morvek_assets::font::advance(font.widths, line.text)) / 2)
                               : line.x;
            drawn.push_back({std::move(line.text), x, line.y, line.color});
        }
    }
    // With `texts` given, `drawn` is still empty here, so the panel is built without lines.
    out.append(render_effects::panel(*campaign.game.assets.font, drawn));
}

// Whole seconds only, the remainder dropped. Minutes are not split into hours: updates worth 125
// seconds give 2:05, and 3725 seconds give 62:05.
std::string time(int32_t updates) {
    constexpr int32_t second = int32_t(morvek_core::clock::kUpdatesPerSecond);
    return format("{}:{:02}", updates / (60 * second), (updates / second) % 60);
}

}  // namespace morvek_pc::ui
