// The touch overlay: its layout for screen, size, hand and mode, the fingers
// it tracks, the sample they make, and its paint on a headless frame.
#include "pc/touch/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/gui_harness.h"

namespace morvek_pc::touch {
namespace {

// Full size, 55 percent opacity, right-handed. Always makes the controls appear without an earlier
// touch.
constexpr Settings kShown{Visibility::Always, 100, 55, false};

// Gives a fresh overlay with no fingers and one layout done. The rectangle is given by two
// corners, not by corner and size, which makes no difference only because it starts at the origin.
Overlay laid_out(float w, float h, Settings settings = kShown, uint8_t mode = kModePlay, bool camera = false) {
    Overlay o;
    o.layout({{0, 0}, {w, h}}, settings, mode, false, camera);
    return o;
}

// Gives null when the mode has no such control. The pointer refers into o.controls, so a new
// layout may invalidate it, and with a temporary Overlay it serves only within the same
// expression.
const Control* find(const Overlay& o, std::string_view label) {
    const auto c = std::find_if(o.controls.begin(), o.controls.end(), [&](const Control& c) { return c.label == label; });
    return c == o.controls.end() ? nullptr : &*c;
}

// Keeps the layout's order, which the mode tests compare along with the contents.
std::vector<std::string_view> labels(const Overlay& o) {
    std::vector<std::string_view> out;
    for (const Control& c : o.controls) out.push_back(c.label);
    return out;
}

TEST(TouchLayout, ScaleAndPlaces) {
    struct Case {
        const char* name;
        float w, h;
        uint16_t size;
        bool left_handed;
        float s;
    };
    // The size setting is first held to 70 to 140 percent, and the screen can then bring it down:
    // at 140 percent, 1300 by 310 gives 1.0 and 300 by 200 stops at the floor of 0.5.
    const Case cases[] = {
        {"1300 x 620 at 100 percent", 1300, 620, 100, false, 1.0f},
        {"large screen, size limits", 1920, 1080, 140, false, 1.4f},
        {"size above the range counts as 140", 1920, 1080, 200, false, 1.4f},
        {"size below the range counts as 70", 1920, 1080, 10, false, 0.7f},
        {"never below one half", 300, 200, 140, false, 0.5f},
        {"height limits", 1300, 310, 140, false, 1.0f},
        {"left-handed", 1300, 620, 100, true, 1.0f},
        {"left-handed, scaled", 1920, 1080, 140, true, 1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Overlay o = laid_out(c.w, c.h, {Visibility::Always, c.size, 55, c.left_handed}, kModeFrontEnd);
        const float s = c.s;
        // The ASSERT returns from this lambda only, so one missing control does not keep the
        // others from being checked.
        auto expect_at = [&](std::string_view label, float x, float y, float r) {
            const Control* control = find(o, label);
            ASSERT_NE(control, nullptr) << label;
            EXPECT_NEAR(control->center[0], x, 1e-3) << label;
            EXPECT_NEAR(control->center[1], y, 1e-3) << label;
            EXPECT_NEAR(control->radius, r, 1e-4) << label;
        };
        // Left-handed play mirrors x about the middle: on a 1300 wide screen the stick goes from
        // 95 to 1205. The system row and "Quick" do not go through this, as they keep their places
        // for either hand.
        auto x = [&](float dx) { return c.left_handed ? c.w - dx : dx; };
        // The margins 8 and 6 stay fixed while the rest scales. At 1920 wide and scale 1.4,
        // "Settings" sits at 1920 - 8 - 35 = 1877 across and 6 + 35 = 41 down. Neighbours in the
        // row are 65 scaled points apart.
        expect_at("Settings", c.w - 8 - 25 * s, 6 + 25 * s, 25 * s);
        expect_at("Pause", c.w - 8 - 90 * s, 6 + 25 * s, 25 * s);
        expect_at("Back", c.w - 8 - 155 * s, 6 + 25 * s, 25 * s);
        expect_at("Move", x(95 * s), c.h - 100 * s, 65 * s);
        expect_at("\u25A1", x(c.w - 150 * s), c.h - 110 * s, 25 * s);
        expect_at("Start", x(210 * s), c.h - 36 * s, 25 * s);
        expect_at("Quick", c.w / 2, 42 * s, 25 * s);
    }
    // The named example: the stick at (95, 520) with radius 65, "Settings"
    // at (1267, 31); mirrored, "Attack" 150 points from the left edge.
    const Overlay o = laid_out(1300, 620);
    EXPECT_EQ(find(o, "Move")->center, (Vec2{95, 520}));
    EXPECT_EQ(find(o, "Settings")->center, (Vec2{1267, 31}));
    EXPECT_EQ(find(laid_out(1300, 620, {Visibility::Always, 100, 55, true}), "Attack")->center, (Vec2{150, 510}));
    // An offset screen rectangle moves everything with it.
    Overlay offset;
    // The rectangle is again 1300 by 620, moved by (100, 50). The mirrored stick is at 1300 - 95 +
    // 100 = 1305 and 520 + 50 = 570, so mirroring happens within the rectangle and not about the
    // window.
    offset.layout({{100, 50}, {1400, 670}}, {Visibility::Always, 100, 55, true}, kModePlay, false, false);
    EXPECT_EQ(find(offset, "Move")->center, (Vec2{1305, 570}));
    EXPECT_EQ(find(offset, "Settings")->center, (Vec2{1367, 81}));
    // A screen of no size is laid out at the least scale.
    EXPECT_EQ(find(laid_out(NAN, NAN), "Move")->radius, 32.5f);
}

TEST(TouchLayout, ControlsOfEachMode) {
    const std::vector<std::string_view> system = {"Settings", "Pause", "Back"};
    // The system row comes first in each mode, so the lists below name only what follows it.
    auto with = [&](std::vector<std::string_view> rest) {
        std::vector<std::string_view> out = system;
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const std::vector<std::string_view> play = {"Move", "Attack", "Crouch", "Jump", "Item", "Look", "R1",
                                                "Item \u2212", "Item +", "Map"};
    const std::vector<std::string_view> menus = {"Move", "\u25A1", "\u25CB", "\u00D7", "\u25B3", "Start"};
    auto plus = [](std::vector<std::string_view> a, std::vector<std::string_view> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(labels(laid_out(1300, 620, kShown, kModePlay)), with(play));
    EXPECT_EQ(labels(laid_out(1300, 620, kShown, kModePlay, true)), with(plus(play, {"Camera", "Center"})));
    // The camera flag is on here and in the paused case, yet neither mode shows the camera stick:
    // the flag counts in play only.
    EXPECT_EQ(labels(laid_out(1300, 620, kShown, kModeFrontEnd, true)), with(plus(menus, {"Quick"})));
    EXPECT_EQ(labels(laid_out(1300, 620, kShown, kModePaused, true)), with(menus));
    // The free camera has its camera stick and "Center" without the flag, which is false here.
    EXPECT_EQ(labels(laid_out(1300, 620, kShown, kModeFreeCamera)),
              with({"Move", "Descend", "Boost", "Rise", "Camera", "Center"}));

    const Overlay o = laid_out(1300, 620, {Visibility::Always, 100, 55, true}, kModePlay, true);
    const Control& camera = *find(o, "Camera");
    const Control& center = *find(o, "Center");
    EXPECT_EQ(camera.center, (Vec2{260, 530})) << "mirrored";
    EXPECT_EQ(camera.radius, 52);
    EXPECT_EQ(center.center, (Vec2{260, 443})) << "87 above the camera stick";
    EXPECT_EQ(camera.id, ControlId::stick(1));
    EXPECT_EQ(center.id, ControlId::system(SystemButton::Center));
    // A pad button's identity is its bit, not its label or place. "Look" in play and "Descend" in
    // the free camera are both 0x4 and so count as the same control when the mode changes.
    const std::pair<std::string_view, uint32_t> bits[] = {
        {"Attack", 0x80}, {"Crouch", 0x20}, {"Jump", 0x40}, {"Item", 0x10}, {"Look", 0x4},
        {"R1", 0x8}, {"Item \u2212", 0x1}, {"Item +", 0x2}, {"Map", 0x100}};
    for (const auto& [label, bit] : bits) EXPECT_EQ(find(o, label)->id, ControlId::button(bit)) << label;
    EXPECT_EQ(find(laid_out(1300, 620, kShown, kModeFreeCamera), "Descend")->id, ControlId::button(0x4));
    EXPECT_EQ(find(laid_out(1300, 620, kShown, kModeFrontEnd), "Start")->id, ControlId::button(0x800));
}

TEST(TouchLayout, VisibilityGate) {
    Overlay o;
    // Default settings wait for a first touch before they show anything.
    const Settings automatic{};
    o.layout({{0, 0}, {1300, 620}}, automatic, kModePlay, false, false);
    EXPECT_TRUE(o.controls.empty()) << "nothing before the first touch";
    // The touch lands where the stick will be, but nothing is laid out yet, so it is not consumed
    // and no finger is tracked. It only sets touched, which the next layout reads.
    EXPECT_EQ(o.event(1, Phase::Started, 95, 520), EventResult{}) << "the first touch hits nothing";
    EXPECT_TRUE(o.touched);
    EXPECT_TRUE(o.fingers.empty());
    o.layout({{0, 0}, {1300, 620}}, automatic, kModePlay, false, false);
    // Three system buttons and the ten controls of play.
    EXPECT_EQ(o.controls.size(), 13u) << "then as if always shown";

    // touched is still set from above, and that is why the system row stays reachable with the
    // overlay hidden.
    o.layout({{0, 0}, {1300, 620}}, {Visibility::Hidden, 100, 55, false}, kModePlay, false, false);
    EXPECT_EQ(labels(o), (std::vector<std::string_view>{"Settings", "Pause", "Back"}));
    EXPECT_FALSE(o.event(2, Phase::Started, 95, 520).consumed) << "where the stick would be";
    EXPECT_TRUE(o.event(3, Phase::Started, 1267, 31).consumed);

    // The hide argument is stronger than Visibility::Always and leaves the same three buttons.
    o.layout({{0, 0}, {1300, 620}}, kShown, kModePlay, true, false);
    EXPECT_EQ(o.controls.size(), 3u) << "hide shows the system row only";

    Overlay hidden_untouched;
    hidden_untouched.layout({{0, 0}, {1300, 620}}, {Visibility::Hidden, 100, 55, false}, kModePlay, false, false);
    // Hidden on a device that has not been touched shows nothing at all, not even the system row.
    EXPECT_TRUE(hidden_untouched.controls.empty());
}

TEST(TouchEvents, OneFingerPerStick) {
    Overlay o = laid_out(1300, 620);
    EXPECT_EQ(o.event(1, Phase::Started, 100, 520), (EventResult{true, {}}));
    // The second finger is inside the stick, so it is consumed and does not reach whatever lies
    // below, but the stick keeps following the first one.
    EXPECT_EQ(o.event(2, Phase::Started, 90, 530), (EventResult{true, {}})) << "consumed";
    EXPECT_EQ(o.fingers.size(), 1u) << "and ignored";
    // (150, 520) is only 55 from the centre and so inside the stick. Still, a finger is tied to a
    // control only when it goes down, so its later moves and its end are not consumed.
    EXPECT_EQ(o.event(2, Phase::Moved, 150, 520), EventResult{}) << "an untracked finger";
    EXPECT_EQ(o.event(2, Phase::Ended, 150, 520), EventResult{});
    EXPECT_EQ(o.event(1, Phase::Ended, 100, 520), (EventResult{true, {}}));
    EXPECT_TRUE(o.fingers.empty());
    EXPECT_TRUE(o.event(3, Phase::Started, 90, 530).consumed);
    // The first finger's end released the stick, so a finger that goes down afterwards can take
    // it.
    EXPECT_EQ(o.fingers, (std::vector<Finger>{{ControlId::stick(0), 3, {90, 530}}})) << "free again";
    // A button takes several fingers.
    const Control& jump = *find(o, "Jump");
    EXPECT_TRUE(o.event(4, Phase::Started, jump.center[0], jump.center[1]).consumed);
    EXPECT_TRUE(o.event(5, Phase::Started, jump.center[0] + 5, jump.center[1]).consumed);
    // The stick's finger and two on "Jump".
    EXPECT_EQ(o.fingers.size(), 3u);
    EXPECT_FALSE(o.event(6, Phase::Started, 650, 300).consumed) << "on no control";
}

TEST(TouchEvents, StickVectors) {
    Overlay o = laid_out(1300, 620);
    const Control& move = *find(o, "Move");
    o.event(1, Phase::Started, 95, 520);
    EXPECT_EQ(o.sample(), Sample{}) << "at the centre";
    // Half the radius of 65 each way gives 0.5. Screen y grows downwards and the sample's y
    // upwards, so moving up gives a positive value.
    o.event(1, Phase::Moved, 95 + 32.5f, 520 - 32.5f);
    EXPECT_EQ(o.sample().sticks[0], (Vec2{0.5f, 0.5f})) << "y up";
    // The offset (3000, 4000) is 5000 long and is shortened to length 1 with its direction kept,
    // giving (0.6, -0.8). Limiting each axis alone would give (1, -1) and bend the direction.
    o.event(1, Phase::Moved, 95 + 3000, 520 + 4000);
    const Vec2 far = o.sample().sticks[0];
    EXPECT_NEAR(far[0], 0.6f, 1e-6);
    EXPECT_NEAR(far[1], -0.8f, 1e-6);
    EXPECT_EQ(o.sample().sticks[1], (Vec2{0, 0}));
    EXPECT_EQ(o.sample().buttons, 0u);
    EXPECT_EQ(move.radius, 65);

    Overlay c = laid_out(1300, 620, kShown, kModeFreeCamera);
    const Control& camera = *find(c, "Camera");
    c.event(7, Phase::Started, camera.center[0], camera.center[1]);
    c.event(7, Phase::Moved, camera.center[0] - 26, camera.center[1]);
    // 26 of the camera stick's radius 52 gives -0.5. The flipped y turns 0 into -0, which compares
    // equal to 0.
    EXPECT_EQ(c.sample().sticks[1], (Vec2{-0.5f, -0.0f}));
}

TEST(TouchEvents, ButtonsHeldUpToOneAndAHalfRadii) {
    Overlay o = laid_out(1300, 620);
    const Control& jump = *find(o, "Jump");
    const float r = jump.radius;
    o.event(1, Phase::Started, jump.center[0], jump.center[1]);
    struct Step {
        float away;  // radii, to the left
        uint32_t buttons;
    };
    // The button holds up to 1.5 radii, so a thumb that drifts a little off the circle does not
    // let go. After 1.6 radii releases it, coming back to 1.45 presses it again, since the finger
    // still belongs to the button.
    for (const Step step : {Step{0, 0x40}, {1.4f, 0x40}, {1.6f, 0}, {1.45f, 0x40}, {5, 0}}) {
        o.event(1, Phase::Moved, jump.center[0] - step.away * r, jump.center[1]);
        EXPECT_EQ(o.sample().buttons, step.buttons) << step.away;
    }
    EXPECT_EQ(o.fingers[0].control, ControlId::button(0x40)) << "never reassigned";
    // Two buttons at once, and a stick beside them.
    const Control& attack = *find(o, "Attack");
    o.event(1, Phase::Moved, jump.center[0], jump.center[1]);
    o.event(2, Phase::Started, attack.center[0], attack.center[1]);
    o.event(3, Phase::Started, 95, 520);
    // "Jump" 0x40 and "Attack" 0x80 combine to 0xC0; the stick's finger adds no bit.
    EXPECT_EQ(o.sample().buttons, 0xC0u);
}

TEST(TouchEvents, SystemButtonsFireOnReleaseInside) {
    Overlay o = laid_out(1300, 620);
    const Control& pause = *find(o, "Pause");
    o.event(1, Phase::Started, pause.center[0], pause.center[1]);
    EXPECT_EQ(o.sample(), Sample{}) << "no pad bits";
    // One point outside the circle is enough to cancel: system buttons do not get the wider hold
    // range of the pad buttons. The event is still consumed, because the finger was tracked.
    EXPECT_EQ(o.event(1, Phase::Ended, pause.center[0], pause.center[1] + pause.radius + 1), (EventResult{true, {}}));
    o.event(2, Phase::Started, pause.center[0], pause.center[1]);
    // Sliding off does not cancel the press. Only the place of release counts, so coming back
    // before letting go still fires.
    o.event(2, Phase::Moved, pause.center[0] + 200, pause.center[1]);
    EXPECT_EQ(o.event(2, Phase::Ended, pause.center[0] + 3, pause.center[1]),
              (EventResult{true, SystemButton::Pause}));
    o.event(3, Phase::Started, pause.center[0], pause.center[1]);
    EXPECT_EQ(o.event(3, Phase::Cancelled, pause.center[0], pause.center[1]), (EventResult{true, {}}))
        << "a cancelled touch never fires";
    // Released over another system button: that one is not the finger's.
    const Control& back = *find(o, "Back");
    o.event(4, Phase::Started, pause.center[0], pause.center[1]);
    // The release is tested against the button where the finger went down, so sliding from one
    // system button to the next fires neither.
    EXPECT_EQ(o.event(4, Phase::Ended, back.center[0], back.center[1]), (EventResult{true, {}}));
    EXPECT_TRUE(o.fingers.empty());
}

TEST(TouchEvents, LayoutDropsFingersWhoseControlWent) {
    Overlay o = laid_out(1300, 620);
    // Copies rather than references, because the layouts below rebuild the controls while the old
    // centres are still needed.
    const Control look = *find(o, "Look");
    const Control attack = *find(o, "Attack");
    o.event(1, Phase::Started, look.center[0], look.center[1]);
    o.event(2, Phase::Started, attack.center[0], attack.center[1]);
    o.event(3, Phase::Started, 95, 520);
    // "Look" has no counterpart in the front end, so finger 1 is dropped. The other two keep the
    // positions they had, even though their controls may have been laid out elsewhere.
    o.layout({{0, 0}, {1300, 620}}, kShown, kModeFrontEnd, false, false);
    // Square has attack's bit: the same control id, so that finger stays.
    EXPECT_EQ(o.fingers, (std::vector<Finger>{{ControlId::button(0x80), 2, attack.center},
                                              {ControlId::stick(0), 3, {95, 520}}}));
    // With only the system row laid out, sample() finds no control for the two remaining fingers
    // and has to pass over them instead of reporting their bits.
    o.layout({{0, 0}, {1300, 620}}, kShown, kModeFrontEnd, true, false);
    EXPECT_EQ(o.fingers.size(), 2u) << "only a full layout drops fingers";
    EXPECT_EQ(o.sample(), Sample{}) << "their controls are not laid out";
}

// ---------------------------------------------------------------------------
// Painting

struct Alphas {
    // Sets, because only the different alpha values matter and not how many vertices have them.
    // Any colour other than black is counted as white.
    std::set<int> black, white;
};

// The foreground list of one headless frame: its commands' clip rectangles
// and the non-zero vertex alphas by colour (anti-aliased fringes are 0).
Alphas paint(morvek_test::GuiHarness& gui, const Overlay& o, const Settings& settings, size_t* commands = nullptr) {
    gui.frame([&] { o.paint(*gui.context(), settings); });
    // GetDrawData reads ImGui's global current context, so the harness's context has to be set
    // before the call.
    gui.make_current();
    const ImDrawData* data = ImGui::GetDrawData();
    Alphas out;
    // A frame without draw lists gives empty sets and leaves *commands as the caller set it.
    if (!data || data->CmdListsCount == 0) return out;
    // ImGui puts the foreground list after those of the windows, so it is the last one.
    const ImDrawList* list = data->CmdLists[data->CmdListsCount - 1];
    if (commands) *commands = list->CmdBuffer.Size;
    // The overlay has to be clipped to the whole display. A rectangle inherited from a window
    // would cut off controls outside that window.
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        EXPECT_EQ(cmd.ClipRect.x, 0);
        EXPECT_EQ(cmd.ClipRect.y, 0);
        EXPECT_EQ(cmd.ClipRect.z, gui.io().DisplaySize.x);
        EXPECT_EQ(cmd.ClipRect.w, gui.io().DisplaySize.y);
    }
    for (const ImDrawVert& v : list->VtxBuffer) {
        const int a = int(v.col >> IM_COL32_A_SHIFT) & 0xFF;
        if (a == 0) continue;
        ((v.col & 0xFFFFFF) == 0 ? out.black : out.white).insert(a);
    }
    return out;
}

TEST(TouchPaint, OpacityClampedAndHeld) {
    morvek_test::GuiHarness gui(1300, 620);
    Overlay o = laid_out(1300, 620);
    struct Case {
        uint16_t opacity;
        std::set<int> black, white;
    };
    // Opacity 5 and 100 act as 15 and 90 percent: 255 times these, rounded down, gives A = 38 and
    // 229, and 55 percent gives 140. Black is drawn at half of A, so 19, 114 and 70. Some of the
    // white stays at 180 at least, which merges with A once A is 229.
    for (const Case& c : {Case{5, {19}, {38, 180}}, Case{100, {114}, {229}}, Case{55, {70}, {140, 180}}}) {
        size_t commands = 0;
        const Alphas a = paint(gui, o, {Visibility::Always, 100, c.opacity, false}, &commands);
        EXPECT_EQ(a.black, c.black) << c.opacity;
        EXPECT_EQ(a.white, c.white) << c.opacity;
        EXPECT_GE(commands, 1u);
    }
    // A held button fills at A, a held stick shows its knob (white at A).
    const Control& jump = *find(o, "Jump");
    o.event(1, Phase::Started, jump.center[0], jump.center[1]);
    // The held "Jump" adds black at the full A of 38, while the idle controls stay at 19.
    EXPECT_EQ(paint(gui, o, {Visibility::Always, 100, 5, false}).black, (std::set<int>{19, 38}));
    Overlay stick = laid_out(1300, 620);
    // Only the number is kept, since the next frame reuses the draw data.
    const size_t before = [&] {
        size_t n = 0;
        gui.frame([&] { stick.paint(*gui.context(), kShown); });
        gui.make_current();
        const ImDrawData* data = ImGui::GetDrawData();
        n = data->CmdLists[data->CmdListsCount - 1]->VtxBuffer.Size;
        return n;
    }();
    stick.event(2, Phase::Started, 95, 520);
    // 500 points is far beyond the radius of 65, so the stick is at full deflection to the right
    // and its knob is centred on x = 95 + 65 = 160.
    stick.event(2, Phase::Moved, 95 + 500, 520);
    gui.frame([&] { stick.paint(*gui.context(), kShown); });
    gui.make_current();
    const ImDrawData* data = ImGui::GetDrawData();
    const ImDrawList* list = data->CmdLists[data->CmdListsCount - 1];
    EXPECT_GT(list->VtxBuffer.Size, int(before)) << "the knob";
    // The knob sits on the outline at the right: white vertices there at A,
    // beyond the stick's outline by up to its own radius.
    bool knob_right = false;
    for (const ImDrawVert& v : list->VtxBuffer)
        knob_right = knob_right || ((v.col & 0xFFFFFF) == 0xFFFFFF && (v.col >> IM_COL32_A_SHIFT) == 140 &&
                                    v.pos.x > 95 + 65 + 10 && std::abs(v.pos.y - 520) < 21);
    EXPECT_TRUE(knob_right);
}

TEST(TouchPaint, NothingWithoutControls) {
    morvek_test::GuiHarness gui(1300, 620);
    Overlay o;
    size_t commands = 0;
    // No layout has run, so there is nothing to draw even with Visibility::Always: paint works
    // from the controls already laid out and makes none itself.
    const Alphas a = paint(gui, o, kShown, &commands);
    EXPECT_TRUE(a.black.empty() && a.white.empty());
}

}  // namespace
}  // namespace morvek_pc::touch
