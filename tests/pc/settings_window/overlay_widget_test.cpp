// The row widget: which control a row gets, the edits its controls append
// (drawn headless through tests/support/gui_harness), its two parsers and
// the slider's value box.
#include "pc/settings_window/overlay/widget.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"
#include "tests/support/gui_harness.h"

namespace morvek_pc::settings::overlay {
namespace widget_test {

using menu::Item;
using menu::Row;
using morvek_test::GuiHarness;
using Kind = Item::Kind;

// These are indices into ImGui's key-state array, not typed characters. Rig's constructor ties
// them to ImGuiKey_Enter and ImGuiKey_Escape through KeyMap, so press() has to pass these same
// numbers.
constexpr int kEnter = 13;
constexpr int kEscape = 27;
// A count of 1 reads "Off" in the anti-aliasing row, so option index 2 of this list is "4x".
constexpr std::array<uint32_t, 4> kCounts = {1, 2, 4, 8};

Row row(Item item, std::string_view label, std::string value) { return Row{item, label, std::move(value), ""}; }

// One row's control in a plain window at the top left, with Enter and
// Escape mapped.
struct Rig {
    GuiHarness gui{800, 600};
    menu::Menu menu;
    // Edits pile up over frames, because widget() appends and nothing in Rig clears the list. A
    // test that checks several actions clears it in between.
    std::vector<Edit> edits;
    std::vector<uint32_t> samples{kCounts.begin(), kCounts.end()};
    // The response of the latest drawn frame. centre() and slider_at() read its rectangle, so a
    // row has to be drawn once before it can be clicked.
    Response last;

    Rig() {
        gui.io().KeyMap[ImGuiKey_Enter] = kEnter;
        gui.io().KeyMap[ImGuiKey_Escape] = kEscape;
    }
    // The returned callable holds the row by reference, so the row must outlive every frame drawn
    // with it. A temporary row works only when the callable is used up within the same full
    // expression.
    GuiHarness::Body body(const Row& r) {
        return [this, &r] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin("Rows");
            // id() repeats this scope when it hashes a label. Renaming the scope here without
            // changing it there would make the lookups miss.
            ImGui::PushID("row");
            last = widget(*gui.context(), r, menu, samples, edits);
            ImGui::PopID();
            ImGui::End();
        };
    }
    void frame(const Row& r, ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) {
        gui.frame(body(r), mouse, down);
    }
    void click(const Row& r, ImVec2 at) { gui.click(at, body(r)); }
    // A widget's id inside the row's scope.
    ImGuiID id(const char* label) {
        // The hash is chained as ImGui does it: the window's id seeds "row", and that result seeds
        // the label. It reads the window's id, so "Rows" must have been drawn before.
        const ImGuiWindow* w = gui.window("Rows");
        return ImHashStr(label, 0, ImHashStr("row", 0, w->ID));
    }
    ImVec2 centre() const { return ImVec2((last.min.x + last.max.x) / 2, (last.min.y + last.max.y) / 2); }
    void type(const Row& r, const char* text) {
        // The characters are queued first, because the frame that follows is the one that hands
        // them to the active text field.
        gui.io().AddInputCharactersUTF8(text);
        frame(r);
    }
    void press(const Row& r, int key) {
        // The key is down for one frame and up for the next. Without the release frame, a second
        // press of the same key would look like a key still held and not like a new press.
        gui.key(key, true);
        frame(r);
        gui.key(key, false);
        frame(r);
    }
};

TEST(RowControl, TheRuleThatAppliesFirstDecides) {
    const std::vector<uint32_t> none;
    struct Case {
        Row row;
        bool counts;
        Control want;
    };
    // The value text takes part in the decision, but not for every row: master volume is a
    // checkbox at "Off" and a slider at "80%", while surface depth at "Off" is still a choice.
    // Anti-aliasing depends on the sample counts too, and falls back to a stepper when the list is
    // empty.
    const Case cases[] = {
        {row(Kind::MasterVolume, "Master volume", "Off"), true, Control::Checkbox},
        {row(Kind::MasterVolume, "Master volume", "80%"), true, Control::Slider},
        {row(Kind::SurfaceDepth, "Surface depth", "Off"), true, Control::Choice},
        {row(Kind::SeveredBloodStyle, "Severed blood style", "Off"), true, Control::Choice},
        {row(Kind::EdgeAntiAliasing, "Edge anti-aliasing", "Off"), true, Control::Choice},
        {row(Kind::EdgeAntiAliasing, "Edge anti-aliasing", "Off"), false, Control::Stepper},
        {row(Kind::PlayerBody, "Player body", "On"), true, Control::ModelLabel},
        {row(Kind::MovesetSource, "Moveset source", ""), true, Control::ModelChoice},
        {row(Kind::PlayerVoice, "Player voice", "Off"), true, Control::ModelChoice},
        {row(Item::teleport(1), "Teleport Y", "-40"), true, Control::Coordinate},
        {row(Item::light(1), "Light Y", "-40"), true, Control::Stepper},
        {row(Kind::StartTime, "Start time", "07:30"), true, Control::Slider},
        {row(Kind::GuardIdleOverride, "Guard idle override", "Follow global"), true, Control::Choice},
        {row(Kind::VisualPreset, "Visual preset", "Custom"), true, Control::Choice},
        {row(Kind::SubtitleLanguage, "Subtitle language", "English"), true, Control::Stepper},
        {row(Kind::Fullscreen, "Fullscreen", "On"), true, Control::Checkbox},
    };
    for (const Case& c : cases)
        EXPECT_EQ(control(c.row, c.counts ? std::span<const uint32_t>(kCounts) : none), c.want)
            << c.row.label << " = " << c.row.value;

    // Every command row is a button whatever its value reads.
    size_t buttons = 0;
    for (size_t k = 0; k < Item::kKinds; ++k) {
        const Item item(static_cast<Kind>(k));
        if (!menu::action_row(item)) continue;
        ++buttons;
        for (const char* value : {"Enter", "Off", "On"})
            EXPECT_EQ(control(row(item, "command", value), kCounts), Control::Button) << k;
    }
    // The exact count keeps the loop from passing without having met a command row. It has to be
    // raised or lowered whenever a command kind is added or removed.
    EXPECT_EQ(buttons, 35u);
}

TEST(RowControl, EveryChoiceRowShowsOneOfItsOptions) {
    // Each page's rows under the defaults and with every tool off: a choice
    // row's value is one of its options, so the current one is marked.
    Settings settings;
    const debug::Debug tools = debug::Debug::defaults();
    size_t seen = 0;
    for (const menu::Page page : menu::kPages) {
        for (const Row& r : menu::rows(page, settings, tools, false)) {
            if (control(r, kCounts) != Control::Choice) continue;
            ++seen;
            if (r.value == "Unavailable") continue;  // no guard selected for the overrides
            // The optional is dereferenced unchecked, so this relies on choices() returning a list
            // for each row that control() calls a Choice.
            const std::vector<std::string> options = *choices(r.item, kCounts);
            EXPECT_NE(std::find(options.begin(), options.end(), r.value), options.end())
                << menu::label(page) << " / " << r.label << " = " << r.value;
        }
    }
    // Guards against a vacuous pass: the loop above checks nothing if control() stops reporting
    // choice rows.
    EXPECT_GT(seen, 30u);
    EXPECT_EQ(*choices(Kind::EdgeAntiAliasing, kCounts), (std::vector<std::string>{"Off", "2x", "4x", "8x"}));
    // An empty list and no list are different answers. Anti-aliasing without sample counts has
    // zero options, while a checkbox row such as Fullscreen gives nullopt.
    EXPECT_EQ(choices(Kind::EdgeAntiAliasing, {}), std::vector<std::string>{});
    EXPECT_EQ(choices(Kind::Fullscreen, kCounts), std::nullopt);
    EXPECT_EQ(choices(Kind::VisualPreset, kCounts)->size(), 13u);
    EXPECT_EQ(choices(Kind::GuardCombatOverride, kCounts)->size(), 8u);
}

TEST(RowParsers, Number) {
    // Only a number at the very start counts, and whatever follows it is ignored: "12 s" gives 12,
    // but "x5" gives 0. Zero therefore also stands for text that holds no number.
    const std::pair<const char*, double> cases[] = {
        {"80%", 80}, {"1.5 m", 1.5}, {"-3", -3}, {"no digits", 0}, {"", 0}, {"1.00x", 1}, {"12 s", 12},
        {"+4", 4},   {"x5", 0},      {"3.", 3},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(number(text), want) << text;
}

TEST(RowParsers, ClockMinutes) {
    // With a colon the result is hours times 60 plus minutes: "7:5" is 7 * 60 + 5 = 425, and
    // "23:59" is 1439, the highest time of day. Spaces around a clock time are accepted, yet " 90"
    // is refused although plain "90" passes. An hour as large as 70000 is refused, not wrapped
    // into range.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"7:5", 425},         {"+7:05", 425},        {"24:00", std::nullopt}, {"23:60", std::nullopt},
        {":30", std::nullopt}, {"7:", std::nullopt},  {"-1:00", std::nullopt}, {"90", 90},
        {" 07:30 ", 450},     {" 90", std::nullopt}, {"23:59", 1439},         {"7:-5", std::nullopt},
        {"0:00", 0},          {"70000:00", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(clock_minutes(text), want) << '"' << text << '"';
}

TEST(RowParsers, SliderValueBox) {
    const Item radius = Kind::ContactShadingRadius;
    struct Case {
        Item item;
        int32_t scale;
        double x;
        const char* text;
    };
    // The scale multiplies the value for display, so 3 at scale 100 reads "300". Pooling speed is
    // held in hundredths, so 125 reads "1.25x". Fractions are rounded (79.6 reads "80"), NaN reads
    // "0", and a value too large for 32 bits stops at 2147483647.
    const Case shown[] = {
        {Kind::PoolingSpeed, 1, 125, "1.25x"}, {Kind::StartTime, 1, 450, "07:30"},
        {Kind::StartTime, 1, 5, "00:05"},      {Kind::ReinforcementLimit, 1, 0, "Unlimited"},
        {Kind::ReinforcementLimit, 1, 40, "40"}, {radius, 100, 3, "300"},
        {Kind::MasterVolume, 1, 79.6, "80"},   {Kind::MasterVolume, 1, std::nan(""), "0"},
        {Kind::MasterVolume, 1, 1e12, "2147483647"},
    };
    for (const Case& c : shown) EXPECT_EQ(slider_text(c.item, c.scale, c.x), c.text) << c.text;

    // The way back from text to value: "2.5x" gives 250 hundredths, and "300" at scale 100 gives
    // 3. Unlike number(), text without a value gives nullopt and not 0, which matters for the
    // reinforcement limit, where 0 means unlimited. That word is matched whatever its case and
    // surrounding spaces.
    const std::tuple<Item, int32_t, const char*, std::optional<double>> typed[] = {
        {Kind::PoolingSpeed, 1, "2.5x", 250},       {Kind::PoolingSpeed, 1, "2.5xx", 250},
        {Kind::PoolingSpeed, 1, "fast", std::nullopt}, {Kind::ReinforcementLimit, 1, " UNLIMITED ", 0},
        {Kind::ReinforcementLimit, 1, "30", 30},    {Kind::ReinforcementLimit, 1, "lots", std::nullopt},
        {Kind::StartTime, 1, "7:30", 450},          {Kind::StartTime, 1, "25:00", std::nullopt},
        {radius, 100, "300", 3},                    {Kind::MasterVolume, 1, "", std::nullopt},
    };
    for (const auto& [item, scale, text, want] : typed) EXPECT_EQ(slider_value(item, scale, text), want) << text;
}

TEST(RowWidget, ButtonsAndCheckboxesApplyOneStep) {
    Rig rig;
    const Row command = row(Kind::Screenshot, "Screenshot / F9", "Enter");
    rig.frame(command);
    EXPECT_EQ(rig.gui.text(rig.body(command)), "Rows\n[ Apply ]\n") << "Enter is shown as Apply";
    rig.click(command, rig.centre());
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_EQ(rig.edits[0], (Edit{Edit::Apply{Kind::Screenshot, 1}}));

    rig.edits.clear();
    const Row box = row(Kind::Fullscreen, "Fullscreen", "On");
    rig.frame(box);
    // The box is already on, and the edit is still +1: a toggle is one step forward from either
    // state.
    rig.click(box, rig.centre());
    EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::Apply{Kind::Fullscreen, 1}}}));

    rig.edits.clear();
    const Row step = row(Kind::SubtitleLanguage, "Subtitle language", "English");
    rig.frame(step);
    // The stepper has two buttons inside one response rectangle, so its centre does not tell them
    // apart. The sweep finds where each one reacts, keyed by widget id.
    const GuiHarness::Sweep sweep = rig.gui.sweep("Rows", rig.body(step));
    // The first label starts with the Unicode minus sign, not an ASCII hyphen. The id is a hash of
    // the label's bytes, so a hyphen here would not be found.
    for (const char* label : {"\u2212##step", "+##step"}) {
        const auto found = sweep.find(rig.id(label));
        ASSERT_NE(found, sweep.end()) << label;
        rig.click(step, found->second.at);
    }
    ASSERT_EQ(rig.edits.size(), 2u);
    EXPECT_EQ(rig.edits[0], (Edit{Edit::Apply{Kind::SubtitleLanguage, -1}})) << "− comes first";
    EXPECT_EQ(rig.edits[1], (Edit{Edit::Apply{Kind::SubtitleLanguage, 1}}));
}

// The slider's pointer position for value `v` of [lo, hi] over the frame.
float slider_at(const Response& r, double lo, double hi, double v) {
    // This inverts ImGui's slider layout: 2 points of padding at each end, and the grab's centre
    // kept half a grab further in. The lowest value lands at min.x + 2 + grab / 2 and the highest
    // at max.x - 2 - grab / 2. It holds while the grab has its minimum size.
    const float grab = ImGui::GetStyle().GrabMinSize;
    const float usable = (r.max.x - r.min.x) - 4 - grab;
    return r.min.x + 2 + grab / 2 + float((v - lo) / (hi - lo)) * usable;
}

TEST(RowWidget, SlidersStepFromTheShownValue) {
    Rig rig;
    const Row start = row(Kind::StartTime, "Start time", "07:30");
    rig.frame(start);
    EXPECT_EQ(rig.gui.text(rig.body(start)), "Rows\n{ 07:30 }\n");
    // slider_at() reads ImGui's style, which belongs to the current context, so the harness's
    // context has to be made current before the call.
    rig.gui.make_current();
    // The range ends at 1425, which is 23:45, the last quarter hour of the day. Minute 495 is
    // 08:15, and (495 - 450) / 15 = 3 steps from the shown 07:30.
    rig.click(start, ImVec2(slider_at(rig.last, 0, 1425, 495), rig.centre().y));
    EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::Apply{Kind::StartTime, 3}}})) << "three 15-minute steps";

    // A press where the value already is: no step, no edit.
    rig.edits.clear();
    rig.gui.make_current();
    // Minute 452 is only 2 past the shown 450, less than half of a 15-minute step, so it rounds to
    // no step.
    rig.click(start, ImVec2(slider_at(rig.last, 0, 1425, 452), rig.centre().y));
    EXPECT_TRUE(rig.edits.empty());

    // An unreadable start time starts at midnight.
    const Row broken = row(Kind::StartTime, "Start time", "noon");
    rig.frame(broken);
    EXPECT_EQ(rig.gui.text(rig.body(broken)), "Rows\n{ 00:00 }\n");
}

TEST(RowWidget, TheValueBoxTakesTypedValues) {
    struct Case {
        Row row;
        const char* typed;
        std::vector<Edit> want;
    };
    // Typed values turn into steps from the shown one. From 1.00x to 2.5x is 150 hundredths, or 6
    // steps of 25. "99x" gives 36 steps, which ends at 100 + 36 * 25 = 1000, so the typed value is
    // held to 10x. Unlimited is 0, four steps of 10 below 40, and an unreadable word yields no
    // edit.
    const Case cases[] = {
        {row(Kind::PoolingSpeed, "Pooling speed", "1.00x"), "2.5x", {Edit{Edit::Apply{Kind::PoolingSpeed, 6}}}},
        {row(Kind::ReinforcementLimit, "Reinforcement population limit", "40"), "UNLIMITED",
         {Edit{Edit::Apply{Kind::ReinforcementLimit, -4}}}},
        {row(Kind::ReinforcementLimit, "Reinforcement population limit", "40"), "soon", {}},
        {row(Kind::PoolingSpeed, "Pooling speed", "1.00x"), "99x", {Edit{Edit::Apply{Kind::PoolingSpeed, 36}}}},
    };
    for (const bool double_click : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(double_click ? "a double-click" : "a Ctrl+click");
            Rig rig;
            rig.frame(c.row);
            if (double_click) {
                // The first click moves the slider where it lands, as a click does.
                rig.click(c.row, rig.centre());
                rig.click(c.row, rig.centre());
                // Drops the step the first click may have caused, so that the checks below see
                // only what typing produces.
                rig.edits.clear();
            } else {
                rig.gui.io().KeyCtrl = true;
                rig.click(c.row, rig.centre());
                rig.gui.io().KeyCtrl = false;
            }
            rig.frame(c.row);
            EXPECT_TRUE(rig.edits.empty()) << "typing starts: " << c.typed;
            rig.type(c.row, c.typed);
            rig.press(c.row, kEnter);
            EXPECT_EQ(rig.edits, c.want) << c.typed;
            // The edits are collected and not applied to the row, so the slider shows the old
            // value again, even after an accepted one.
            EXPECT_EQ(rig.gui.text(rig.body(c.row)), "Rows\n{ " + c.row.value + " }\n")
                << "Enter ends typing: the slider again";
        }
    }
}

TEST(RowWidget, ChoiceBoxesStepByTheDistance) {
    struct Case {
        Row row;
        size_t option;  // clicked
        Edit want;
    };
    // A step is the clicked index minus the current one: from Snow at index 3, option 0 gives -3,
    // and clicking Snow itself still appends an edit, of 0 steps. "Unavailable" is not among the
    // options and counts as index 0, so option 2 gives 2. The two preset rows carry the clicked
    // index itself, not a distance.
    const Case cases[] = {
        {row(Kind::GuardIdleOverride, "Guard idle override", "Follow global"), 3,
         Edit{Edit::Apply{Kind::GuardIdleOverride, 3}}},
        {row(Kind::Weather, "Weather", "Snow"), 3, Edit{Edit::Apply{Kind::Weather, 0}}},
        {row(Kind::Weather, "Weather", "Snow"), 0, Edit{Edit::Apply{Kind::Weather, -3}}},
        {row(Kind::GuardIdleOverride, "Guard idle override", "Unavailable"), 2,
         Edit{Edit::Apply{Kind::GuardIdleOverride, 2}}},
        {row(Kind::VisualPreset, "Visual preset", "Custom"), 9,
         Edit{Edit::VisualPreset{library::Choice{library::Choice::BuiltIn{9}}}}},
        {row(Kind::GameplayPreset, "Gameplay preset", "Original"), 4, Edit{Edit::GameplayPreset{4}}},
        {row(Kind::EdgeAntiAliasing, "Edge anti-aliasing", "Off"), 2, Edit{Edit::Apply{Kind::EdgeAntiAliasing, 2}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.frame(c.row);
        rig.click(c.row, rig.centre());
        const std::vector<ImGuiWindow*> popups = rig.gui.popups();
        ASSERT_EQ(popups.size(), 1u) << c.row.label;
        // The popup's selectables, top to bottom, one line each.
        const GuiHarness::Sweep sweep = rig.gui.sweep(popups[0]->Name, rig.body(c.row));
        std::vector<ImVec2> entries;
        for (const auto& [id, item] : sweep) entries.push_back(item.at);
        // The sweep is keyed by widget id, a hash, so its order says nothing about the screen.
        // Sorting by height makes the position in the list equal the option's index.
        std::sort(entries.begin(), entries.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
        // Must hold before indexing: a missing or extra entry would shift the options, and the
        // click would land on the wrong one.
        ASSERT_EQ(entries.size(), choices(c.row.item, kCounts)->size()) << c.row.label;
        rig.click(c.row, entries[c.option]);
        EXPECT_EQ(rig.edits, (std::vector<Edit>{c.want})) << c.row.label << " option " << c.option;
    }
}

TEST(RowWidget, CoordinatesAreTypedOrDragged) {
    Rig rig;
    const Row x = row(Item::teleport(0), "Teleport X", "1200");
    // 320001: refused, typing goes on with the text kept.
    rig.menu.editing = menu::Editing{Item::teleport(0), ""};
    // Editing is switched on through the menu state and not by a click. Two frames pass before
    // typing, so that the field is drawn and active when the characters arrive.
    rig.frame(x);
    rig.frame(x);
    rig.type(x, "320001");
    rig.press(x, kEnter);
    EXPECT_TRUE(rig.edits.empty());
    EXPECT_EQ(rig.menu.notice, "Enter a coordinate within +/-320000");
    ASSERT_TRUE(rig.menu.editing);
    EXPECT_EQ(rig.menu.editing->text, "320001");
    // Escape discards the typed text without an edit.
    rig.press(x, kEscape);
    EXPECT_FALSE(rig.menu.editing);
    EXPECT_TRUE(rig.edits.empty());

    rig.menu.editing = menu::Editing{Item::teleport(0), ""};
    rig.frame(x);
    rig.frame(x);
    // The limit itself is accepted, while one unit past it was refused above. The edit carries the
    // absolute coordinate, not a number of steps from the shown 1200.
    rig.type(x, "-320000");
    rig.press(x, kEnter);
    EXPECT_EQ(rig.edits, (std::vector<Edit>{Edit{Edit::TeleportAxis{0, -320000}}}));
    EXPECT_FALSE(rig.menu.editing);

    // Another axis's typed value leaves this row a drag value.
    rig.edits.clear();
    const Row z = row(Item::teleport(2), "Teleport Z", "7");
    rig.menu.editing = menu::Editing{Item::teleport(1), "55"};
    // Dragging by 5 points moves 500 units.
    rig.frame(z);
    const ImVec2 at = rig.centre();
    // The pointer rests on the control for a frame before the button goes down, then moves while
    // it is held, and is released where it stopped. The press point stays fixed in a variable,
    // since each frame overwrites the last response.
    rig.frame(z, at);
    rig.frame(z, at, true);
    rig.frame(z, ImVec2(at.x + 5, at.y), true);
    rig.frame(z, ImVec2(at.x + 5, at.y), false);
    ASSERT_FALSE(rig.edits.empty());
    const auto* moved = std::get_if<Edit::TeleportAxis>(&rig.edits.back().change);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->axis, 2u);
    // The drag adds to the row's shown value: 7 + 5 * 100 = 507.
    EXPECT_EQ(moved->coordinate, 507);
}

TEST(RowWidget, ModelRows) {
    Rig rig;
    rig.menu.bodies = {{"m1:hero", "Murreth"}, {"m2:guard", "Temple guard"}};
    // The entries are pairs of identifier and shown name. The second holds "Red-Guard" in capitals
    // in its identifier only, and "Blue guard" has "red" in neither part, so the searches below
    // can tell the name match from the identifier match.
    rig.menu.movesets = {{"m1:hero", "Murreth"},
                         {"m2:Red-Guard", "Red guard captain"},
                         {"m2:guard", "Blue guard"},
                         {"m2:red", "Guard of the red gate"}};
    const Row body = row(Kind::PlayerBody, "Player body", "m2:guard");
    EXPECT_EQ(rig.gui.text(rig.body(body)), "Rows\nTemple guard\n");
    const Row lost = row(Kind::PlayerBody, "Player body", "gone");
    EXPECT_EQ(rig.gui.text(rig.body(lost)), "Rows\nOriginal / unavailable\n");

    const Row moves = row(Kind::MovesetSource, "Moveset source", "m2:guard");
    EXPECT_EQ(rig.gui.text(rig.body(moves)), "Rows\n{ Blue guard }\n");
    const Row unknown = row(Kind::MovesetSource, "Moveset source", "");
    EXPECT_EQ(rig.gui.text(rig.body(unknown)), "Rows\n{ Selected player body }\n");
    // An empty value reads differently by row: the voice follows the moveset, while the moveset
    // source falls back to the selected player body.
    EXPECT_EQ(rig.gui.text(rig.body(row(Kind::PlayerVoice, "Player voice", ""))), "Rows\n{ Follow moveset }\n");

    // Two words in capitals: only the entries holding both, by lowercased
    // name or by identifier as typed.
    rig.menu.moveset_search = "GUARD Red";
    rig.frame(moves);
    rig.click(moves, rig.centre());
    ASSERT_EQ(rig.gui.popups().size(), 1u);
    // The popup stays open from here on, so the later searches only change the menu's text and
    // draw again without another click.
    const std::string listed = rig.gui.text(rig.body(moves));
    EXPECT_EQ(listed, "Rows\n{ Blue guard }\n{ GUARD Red }\nRed guard captain\nGuard of the red gate\n") << listed;
    rig.menu.moveset_search = "guard red";
    EXPECT_EQ(rig.gui.text(rig.body(moves)),
              "Rows\n{ Blue guard }\n{ guard red }\nRed guard captain\nGuard of the red gate\n")
        << "the search is lowercased";
    // Lowercased, this becomes "red-guard". The name "Red guard captain" has a space there, and
    // the identifier "m2:Red-Guard" keeps its capitals, so even the entry it was copied from is
    // not listed.
    rig.menu.moveset_search = "Red-Guard";
    EXPECT_EQ(rig.gui.text(rig.body(moves)), "Rows\n{ Blue guard }\n{ Red-Guard }\n")
        << "identifiers compare as they are; the search is lowercased";
}

}  // namespace widget_test
}  // namespace morvek_pc::settings::overlay
