/*
 * Turns the user's control bindings into pad bits and movement, and reads and writes them as JSON.
 * Text becomes a File map of the targets it names; decode() fills the gaps from defaults() and
 * refuses conflicts, and to_file() leads back. The finished Bindings answer two questions: key()
 * gives the pad bit for a keyboard key, and movement_stick() turns both sticks into one direction.
 */
#include "pc/controls/bindings.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <unordered_set>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"

namespace morvek_pc::controls::bindings {

namespace codec = morvek_assets::codec;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// Indexed by button code, so the order must follow the Button enumerators: code 1, South, reads
// "South (A / Cross)".
constexpr std::array<std::string_view, kButtons> kButtonLabels = {
    "Unknown",     "South (A / Cross)", "East (B / Circle)", "C",        "North (Y / Triangle)",
    "West (X / Square)", "Z",           "LB / L1",           "RB / R1",  "LT / L2",
    "RT / R2",     "Back / Select",     "Menu / Start",      "Mode",     "LeftThumb",
    "RightThumb",  "DPadUp",            "DPadDown",          "DPadLeft", "DPadRight"};

Binding binding(std::optional<Key> key1, std::optional<Key> key2, std::optional<PadInput> pad1,
                std::optional<PadInput> pad2 = std::nullopt) {
    return Binding{{key1, key2}, {pad1, pad2}};
}

}  // namespace

// The range test relies on F1 to F12 standing next to each other in the key list. F13 and above
// stay bindable, and so does NumpadEnter.
bool reserved(Key k) {
    return k == Key::Escape || k == Key::Enter || k == Key::Backspace ||
           (static_cast<uint8_t>(k) >= static_cast<uint8_t>(Key::F1) &&
            static_cast<uint8_t>(k) <= static_cast<uint8_t>(Key::F12));
}

bool chord_modifier(Key k) {
    return k == Key::ShiftLeft || k == Key::ShiftRight || k == Key::ControlLeft || k == Key::ControlRight ||
           k == Key::AltLeft || k == Key::AltRight;
}

codec::Json PadButton::json_write() const { return codec::to_json(code); }

Status PadButton::json_pull(codec::JsonPull& in) { return codec::read_json(in, code); }

// Writes the variant directly, with no "input" member around it.
codec::Json PadInput::json_write() const { return codec::to_json(input); }

Status PadInput::json_pull(codec::JsonPull& in) { return codec::read_json(in, input); }

std::string PadInput::label() const {
    if (const PadButton* b = as_button()) {
        // A code beyond the table is shown as "Unknown" and never used as an index.
        const auto i = static_cast<size_t>(b->code);
        return std::string(i < kButtons ? kButtonLabels[i] : "Unknown");
    }
    // The variant has only two alternatives, so what is not a button must be a stick.
    const PadStick& s = std::get<PadStick>(input);
    const bool left = s.axis == StickAxis::LeftX || s.axis == StickAxis::LeftY;
    const bool vertical = s.axis == StickAxis::LeftY || s.axis == StickAxis::RightY;
    const char* direction = vertical ? (s.positive ? "up" : "down") : (s.positive ? "right" : "left");
    return format("{} stick {}", left ? "Left" : "Right", direction);
}

std::string PadInput::debug_text() const {
    if (const PadButton* b = as_button()) return format("Button({})", name(b->code));
    const PadStick& s = std::get<PadStick>(input);
    return format("Stick {{ axis: {}, positive: {} }}", name(s.axis), s.positive ? "true" : "false");
}

// Button codes fit in 16 bits, so bit 16 marks a stick and the two kinds can't collide. Below it
// lie the axis and, in bit 0, the sign: left stick up is 0x10000 | (1 << 1) | 1 = 0x10003. The
// hash uses this number.
uint32_t PadInput::packed() const {
    if (const PadButton* b = as_button()) return static_cast<uint32_t>(b->code);
    const PadStick& s = std::get<PadStick>(input);
    return 0x10000u | (static_cast<uint32_t>(s.axis) << 1) | (s.positive ? 1u : 0u);
}

// No key or pad input appears twice here and none is reserved, so decoding an empty file passes
// the check. Keep it so when adding a default.
Bindings Bindings::defaults() {
    const auto button = PadInput::button;
    const auto stick = PadInput::stick;
    Bindings b;
    b[Target::Up] = binding(Key::KeyW, Key::ArrowUp, button(Button::DPadUp), stick(StickAxis::LeftY, true));
    b[Target::Down] = binding(Key::KeyS, Key::ArrowDown, button(Button::DPadDown), stick(StickAxis::LeftY, false));
    b[Target::Left] = binding(Key::KeyA, Key::ArrowLeft, button(Button::DPadLeft), stick(StickAxis::LeftX, false));
    b[Target::Right] = binding(Key::KeyD, Key::ArrowRight, button(Button::DPadRight), stick(StickAxis::LeftX, true));
    b[Target::Cross] = binding(Key::Space, std::nullopt, button(Button::South));
    b[Target::Square] = binding(Key::KeyJ, std::nullopt, button(Button::West));
    b[Target::Circle] = binding(Key::ShiftLeft, Key::ShiftRight, button(Button::East));
    b[Target::Triangle] = binding(Key::KeyE, std::nullopt, button(Button::North));
    b[Target::L1] = binding(Key::KeyQ, std::nullopt, button(Button::LeftTrigger));
    b[Target::R1] = binding(Key::KeyK, std::nullopt, button(Button::RightTrigger));
    b[Target::L2] = binding(Key::KeyZ, std::nullopt, button(Button::LeftTrigger2));
    b[Target::R2] = binding(Key::KeyC, std::nullopt, button(Button::RightTrigger2));
    b[Target::Select] = binding(Key::KeyM, Key::Tab, button(Button::Select));
    b[Target::Start] = binding(Key::KeyP, std::nullopt, button(Button::Start));
    b[Target::Walk] = binding(Key::AltLeft, std::nullopt, button(Button::LeftThumb));
    b[Target::Sheathe] = binding(Key::KeyH, std::nullopt, std::nullopt);
    b[Target::Bandage] = binding(Key::KeyB, std::nullopt, std::nullopt);
    return b;
}

Result<Bindings> Bindings::decode(const File& file) {
    // Completion: a missing target takes the default inputs that no loaded
    // binding already uses, slot by slot.
    std::bitset<256> used_keys;
    std::unordered_set<PadInput> used_pads;
    // The whole file is gathered before any gap is filled, so a binding of a late target also
    // blocks the default of an earlier one.
    for (const auto& [target, b] : file) {
        for (const auto& k : b.keys)
            if (k) used_keys.set(static_cast<uint8_t>(*k));
        for (const auto& p : b.controller)
            if (p) used_pads.insert(*p);
    }
    const Bindings fallback = defaults();
    Bindings out;
    for (size_t t = 0; t < kTargets; ++t) {
        const auto target = static_cast<Target>(t);
        // A target the file names is taken as it stands, empty slots included, so one the user has
        // cleared stays cleared.
        if (const auto found = file.find(target); found != file.end()) {
            out[target] = found->second;
            continue;
        }
        Binding filled;
        for (size_t slot = 0; slot < 2; ++slot) {
            // If the file gives KeyE to "up" and leaves out "triangle", triangle gets no key but
            // still gets the North button, unless that is taken too.
            const auto k = fallback[target].keys[slot];
            if (k && !used_keys.test(static_cast<uint8_t>(*k))) {
                used_keys.set(static_cast<uint8_t>(*k));
                filled.keys[slot] = k;
            }
        }
        for (size_t slot = 0; slot < 2; ++slot) {
            const auto& p = fallback[target].controller[slot];
            // insert() tests and marks in one step: its second is false when the input was already
            // used.
            if (p && used_pads.insert(*p).second) filled.controller[slot] = p;
        }
        out[target] = filled;
    }

    // The check, with fresh sets: one input presses one target only.
    std::bitset<256> seen_keys;
    std::unordered_set<PadInput> seen_pads;
    // Filled-in defaults avoid used inputs, so a conflict found here comes from the file. Two
    // equal slots within one target count as a repeat too.
    for (const Binding& b : out.targets) {
        for (const auto& k : b.keys) {
            if (!k) continue;
            if (reserved(*k) || seen_keys.test(static_cast<uint8_t>(*k)))
                return morvek_assets::fail(format("Reserved or repeated keyboard binding: {}", name(*k)));
            seen_keys.set(static_cast<uint8_t>(*k));
        }
        for (const auto& p : b.controller) {
            if (!p) continue;
            const PadButton* button = p->as_button();
            if ((button && button->code == Button::Unknown) || !seen_pads.insert(*p).second)
                return morvek_assets::fail(format("Unknown or repeated controller binding: {}", p->debug_text()));
        }
    }
    return out;
}

Result<Bindings> Bindings::read(std::string_view text) {
    return decode(MORVEK_TRY(codec::read_json<File>(text)));
}

File Bindings::to_file() const {
    File out;
    // Writes every target, cleared ones included, so reading the file back fills in no defaults.
    for (size_t t = 0; t < kTargets; ++t) out.emplace(static_cast<Target>(t), targets[t]);
    return out;
}

std::string Bindings::to_text() const { return codec::to_json_text(to_file()); }

uint32_t Bindings::key(Key k) const {
    for (size_t t = 0; t < kTargets; ++t)
        for (const auto& slot : targets[t].keys)
            if (slot == k) return pad_bit(static_cast<Target>(t));
    return 0;
}

Vec2 Bindings::movement_stick(const std::array<Vec2, 2>& sticks, uint16_t dead_zone) const {
    // A setting of 20 becomes 0.2; 0 is raised to 0.05 and 90 lowered to 0.4, so 1 - d below can't
    // reach zero.
    const float d = static_cast<float>(std::clamp<uint16_t>(dead_zone, 5, 40)) / 100.0f;
    std::array<float, 4> axes{};  // LeftX, LeftY, RightX, RightY
    for (size_t i = 0; i < 2; ++i) {
        const Vec2& v = sticks[i];
        const float length = std::hypot(v[0], v[1]);
        // A stick at rest, inside the zone or with a non-finite reading leaves its axes at 0. It
        // also keeps length above zero for the division.
        if (!std::isfinite(length) || !(length > d)) continue;
        float q = (length - d) / (1.0f - d);
        if (std::isnan(q)) q = 1.0f;
        // Rescales so movement starts from 0 at the zone's edge: with d = 0.2 a push of 0.6 gives
        // (0.6 - 0.2) / 0.8 = 0.5. The cap holds a corner such as (1, 1) to length 1, and the
        // direction is kept.
        const float scale = std::min(1.0f, q) / length;
        // This index order must match StickAxis, whose value picks the entry in strength().
        axes[2 * i] = v[0] * scale;
        axes[2 * i + 1] = v[1] * scale;
    }
    auto strength = [&](Target t) {
        float s = 0.0f;
        for (const auto& slot : (*this)[t].controller) {
            if (!slot) continue;
            const PadStick* stick = slot->as_stick();
            if (!stick) continue;
            const float c = axes[static_cast<size_t>(stick->axis)];
            // The stronger slot wins and the two are not added. Starting from 0 drops the opposite
            // half: at LeftX = -0.5 the default Left gives 0.5 and Right gives 0, so x comes out
            // as -0.5.
            s = std::max(s, stick->positive ? c : -c);
        }
        return s;
    };
    return {strength(Target::Right) - strength(Target::Left), strength(Target::Up) - strength(Target::Down)};
}

}  // namespace morvek_pc::controls::bindings
