/*
 * Turns touches on drawn circles into pad bits, stick deflections and taps of system buttons.
 * layout rebuilds the list of controls, event ties a finger to the control it went down on and
 * keeps its latest position, and sample and paint read both lists without changing them. Fingers
 * name their control by id, not by place in the list, so they survive a rebuild that moves or
 * relabels it. event tests against the circles of the last layout, so layout must run first for
 * anything to be hit.
 */
#include "pc/touch/overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace morvek_pc::touch {

namespace {

constexpr uint16_t kMinSize = 70;
constexpr uint16_t kMaxSize = 140;
constexpr uint16_t kMinOpacity = 15;
constexpr uint16_t kMaxOpacity = 90;
// A finger that slides off a button keeps it pressed this many radii away.
constexpr float kButtonHoldRadii = 1.5f;

// Pad bits the touch buttons press.
constexpr uint32_t kL2 = 0x1, kR2 = 0x2, kL1 = 0x4, kR1 = 0x8, kTriangle = 0x10, kCircle = 0x20, kCross = 0x40,
                   kSquare = 0x80, kSelect = 0x100, kStart = 0x800;

float distance(Vec2 a, Vec2 b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool contains(const Control& c, Vec2 p) { return distance(c.center, p) <= c.radius; }

// Builds one layout: offsets from the top-left corner, mirrored where asked.
struct Placer {
    float x0, y0, w, h, s;
    bool left_handed;
    std::vector<Control>& out;

    // Only x is mirrored: in a 650-point width from x0 = 0, dx = 95 lands at 95, or at 555 in a
    // left-handed layout.
    void add(ControlId id, std::string_view label, float dx, float dy, float radius, bool mirrored) {
        const float x = mirrored && left_handed ? x0 + w - dx : x0 + dx;
        out.push_back(Control{id, label, {x, y0 + dy}, radius});
    }
    void button(uint32_t bit, std::string_view label, float dx, float dy) {
        add(ControlId::button(bit), label, dx, dy, 25 * s, true);
    }
    void camera() {
        add(ControlId::stick(1), "Camera", w - 260 * s, h - 90 * s, 52 * s, true);
        add(ControlId::system(SystemButton::Center), "Center", w - 260 * s, h - 177 * s, 25 * s, true);
    }
};

}  // namespace

void Overlay::layout(const Rect& rect, const Settings& settings, uint8_t mode, bool hide, bool camera) {
    controls.clear();
    // The first touch finds no controls unless they are always shown; event sets `touched`, and
    // the next layout brings them up.
    if (settings.visibility != Visibility::Always && !touched) return;

    const float w = rect.max[0] - rect.min[0];
    const float h = rect.max[1] - rect.min[1];
    // The tightest of width, height and user size sets the scale, never below 0.5: an 800 by 372
    // area with size 140 gives min(1.23, 1.2, 1.4) = 1.2.
    const float p = static_cast<float>(std::clamp(settings.size, kMinSize, kMaxSize));
    // A screen of no measurable size gets the least scale.
    float s = std::max(0.5f, std::min({w / 650, h / 310, p / 100}));
    if (std::isnan(w) || std::isnan(h) || std::isnan(s)) s = 0.5f;
    const float r = 25 * s;
    Placer at{rect.min[0], rect.min[1], w, h, s, settings.left_handed, controls};

    at.add(ControlId::system(SystemButton::Settings), "Settings", w - 8 - 25 * s, 6 + 25 * s, r, false);
    at.add(ControlId::system(SystemButton::Pause), "Pause", w - 8 - 90 * s, 6 + 25 * s, r, false);
    at.add(ControlId::system(SystemButton::Back), "Back", w - 8 - 155 * s, 6 + 25 * s, r, false);
    if (hide || settings.visibility == Visibility::Hidden) return;

    at.add(ControlId::stick(0), "Move", 95 * s, h - 100 * s, 65 * s, true);
    if (mode == kModePlay) {
        // The four form a diamond, each 54 * s from its centre. Neighbours are about 76 * s apart,
        // more than two radii of 25 * s, so the circles do not overlap.
        at.button(kSquare, "Attack", w - 150 * s, h - 110 * s);
        at.button(kCircle, "Crouch", w - 42 * s, h - 110 * s);
        at.button(kCross, "Jump", w - 96 * s, h - 56 * s);
        at.button(kTriangle, "Item", w - 96 * s, h - 164 * s);
        at.button(kL1, "Look", 32 * s, 42 * s);
        at.button(kR1, "R1", 92 * s, 42 * s);
        at.button(kL2, "Item \u2212", 152 * s, 42 * s);
        at.button(kR2, "Item +", 212 * s, 42 * s);
        at.button(kSelect, "Map", 210 * s, h - 36 * s);
        if (camera) at.camera();
    } else if (mode == kModeFreeCamera) {
        at.button(kL1, "Descend", w - 150 * s, h - 110 * s);
        at.button(kCircle, "Boost", w - 42 * s, h - 110 * s);
        at.button(kCross, "Rise", w - 96 * s, h - 56 * s);
        at.camera();
    } else {
        // Taken for the front end, the paused mode and any value not named above; only the front
        // end adds Quick.
        at.button(kSquare, "\u25A1", w - 150 * s, h - 110 * s);
        at.button(kCircle, "\u25CB", w - 42 * s, h - 110 * s);
        at.button(kCross, "\u00D7", w - 96 * s, h - 56 * s);
        at.button(kTriangle, "\u25B3", w - 96 * s, h - 164 * s);
        at.button(kStart, "Start", 210 * s, h - 36 * s);
        if (mode == kModeFrontEnd)
            at.add(ControlId::system(SystemButton::Quick), "Quick", w / 2, 42 * s, r, false);
    }

    // A finger whose control has no counterpart in the new layout is forgotten, so its later moves
    // and release go unconsumed. A finger on Cross lives through a change of mode, since each mode
    // has a button with that bit, whatever its label.
    std::erase_if(fingers, [&](const Finger& f) {
        return std::none_of(controls.begin(), controls.end(), [&](const Control& c) { return c.id == f.control; });
    });
}

EventResult Overlay::event(uint64_t touch_id, Phase phase, float x, float y) {
    touched = true;
    const Vec2 point{x, y};
    const auto finger = std::find_if(fingers.begin(), fingers.end(),
                                     [&](const Finger& f) { return f.touch_id == touch_id; });
    switch (phase) {
        case Phase::Started: {
            // The first match in the list wins, so the system row, added first, takes a touch
            // where a later control overlaps it.
            const auto hit = std::find_if(controls.begin(), controls.end(),
                                          [&](const Control& c) { return contains(c, point); });
            if (hit == controls.end()) return {};
            // One finger per stick; buttons take any number.
            const bool held_stick =
                std::holds_alternative<ControlId::Stick>(hit->id.id) &&
                std::any_of(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.control == hit->id; });
            // A second finger on a held stick is consumed but not tracked, so it cannot pull the
            // stick away; its moves and release then go unconsumed.
            if (!held_stick) fingers.push_back(Finger{hit->id, touch_id, point});
            return {true, std::nullopt};
        }
        case Phase::Moved:
            if (finger == fingers.end()) return {};
            finger->position = point;
            return {true, std::nullopt};
        case Phase::Ended:
        case Phase::Cancelled: {
            if (finger == fingers.end()) return {};
            const ControlId id = finger->control;
            fingers.erase(finger);
            EventResult result{true, std::nullopt};
            if (phase == Phase::Cancelled) return result;
            // A tap needs the release inside the control where the finger went down, as it is laid
            // out now. A cancelled touch has already returned, and sticks and pad buttons report
            // no tap.
            const auto released = std::find_if(controls.begin(), controls.end(), [&](const Control& c) {
                return c.id == id && contains(c, point);
            });
            if (released != controls.end())
                if (const auto* system = std::get_if<ControlId::System>(&released->id.id))
                    result.tapped = system->button;
            return result;
        }
    }
    return {};
}

Sample Overlay::sample() const {
    Sample out;
    for (const Finger& f : fingers) {
        const auto c = std::find_if(controls.begin(), controls.end(),
                                    [&](const Control& c) { return c.id == f.control; });
        // The layout with only the system row returns before it drops fingers, so one may still be
        // held for a control that is not in the list.
        if (c == controls.end()) continue;
        if (const auto* button = std::get_if<ControlId::Button>(&c->id.id)) {
            // A button of radius 25 stays pressed up to 37.5 points from its centre. Beyond that
            // the finger is still tracked, so sliding back presses it again.
            if (distance(c->center, f.position) <= kButtonHoldRadii * c->radius) out.buttons |= button->bit;
        } else if (const auto* stick = std::get_if<ControlId::Stick>(&c->id.id)) {
            if (stick->index >= out.sticks.size()) continue;
            // Screen y grows downward, so it is negated. With the centre at (95, 210) and radius
            // 65, a finger at (134, 158) gives (0.6, 0.8); one at (225, 210) gives (2, 0), which
            // is cut to (1, 0).
            Vec2 v{(f.position[0] - c->center[0]) / c->radius, -(f.position[1] - c->center[1]) / c->radius};
            const float squared = v[0] * v[0] + v[1] * v[1];
            if (squared > 1) {
                const float length = std::sqrt(squared);
                v = {v[0] / length, v[1] / length};
            }
            out.sticks[stick->index] = v;
        }
    }
    return out;
}

void Overlay::paint(ImGuiContext& context, const Settings& settings) const {
    if (controls.empty()) return;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);

    const unsigned q = std::clamp(settings.opacity, kMinOpacity, kMaxOpacity);
    // Opacity 60 gives alpha 153: the fill is 76 when idle and 153 when held, while the label
    // keeps at least 180.
    const unsigned a = q * 255 / 100;
    const ImU32 outline = IM_COL32(255, 255, 255, a);
    const ImU32 text = IM_COL32(255, 255, 255, std::max(a, 180u));
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->PushClipRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
    ImFont* font = ImGui::GetFont();
    for (const Control& c : controls) {
        const ImVec2 center(c.center[0], c.center[1]);
        const auto holder = std::find_if(fingers.begin(), fingers.end(),
                                         [&](const Finger& f) { return f.control == c.id; });
        const bool held = holder != fingers.end();
        draw->AddCircleFilled(center, c.radius, IM_COL32(0, 0, 0, held ? a : a / 2));
        draw->AddCircle(center, c.radius, outline, 0, 1.5f);
        const float size = std::clamp(0.44f * c.radius, 10.0f, 15.0f);
        const char* begin = c.label.data();
        const char* end = begin + c.label.size();
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, begin, end);
        draw->AddText(font, size, ImVec2(center.x - extent.x / 2, center.y - extent.y / 2), text, begin, end);
        if (held && std::holds_alternative<ControlId::Stick>(c.id.id)) {
            const float dx = holder->position[0] - c.center[0];
            const float dy = holder->position[1] - c.center[1];
            const float length = std::hypot(dx, dy);
            ImVec2 knob = center;
            // A finger exactly at the centre has no direction, and the test avoids dividing by
            // zero. Otherwise the knob follows the finger but its centre stops at the rim.
            if (length > 0) {
                const float reach = std::min(length, c.radius) / length;
                knob = ImVec2(center.x + dx * reach, center.y + dy * reach);
            }
            draw->AddCircleFilled(knob, 0.32f * c.radius, outline);
        }
    }
    draw->PopClipRect();
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::touch
