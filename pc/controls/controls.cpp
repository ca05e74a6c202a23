#include "pc/controls/controls.h"

#include <nlohmann/json.hpp>

#include "pc/campaign/campaign.h"

namespace morvek_pc::controls {

Controls Controls::create() {
    Controls c;
    c.bindings = bindings::Bindings::defaults();
    return c;
}

KeyPress Controls::key(Key, bool) { return {}; }

bool Controls::held(Key key) const { return held_keys.count(key) != 0; }

Polled Controls::poll(bool) { return {}; }

void Controls::touch(const touch::Sample&) {}

void Controls::clear() {}

Walking Controls::walking_buttons(uint16_t) { return {}; }

uint32_t Controls::buttons() { return 0; }

uint32_t Controls::relative_buttons() { return 0; }

std::array<Vec2, 2> Controls::sticks() const { return {}; }

bool Controls::bandage() const { return false; }

std::string Controls::bandage_label() const { return {}; }

uint16_t Controls::japanese_menu_buttons(bool) { return 0; }

std::optional<MenuInput> Controls::key_command(Key, bool, bool) const { return std::nullopt; }

void Controls::editor_key(Key) {}

void Controls::save_bindings() {}

void Controls::show_bindings(ImGuiContext& context) { show_editor(context, false); }

void Controls::show_morvek2_bindings(ImGuiContext& context) { show_editor(context, true); }

void Controls::show_editor(ImGuiContext&, bool) {}

void Controls::close_editor() {}

void Controls::hold_over_gamepad() {}

void Controls::activate(gamepad::Id) {}

uint32_t Controls::held_bits() const { return 0; }

uint32_t Controls::relative_mask() const { return 0; }

nlohmann::json Controls::diagnostic_settings() const { return nlohmann::json::object(); }

void Controls::stop_rumble() {}

void Controls::feedback(const morvek_core::game::Game&, bool, const settings::vibration::Vibration&) {}

std::optional<MenuInput> gamepad_command(uint16_t, bool, bool, bool) { return std::nullopt; }

std::optional<MenuInput> keyboard_command(Key) { return std::nullopt; }

}  // namespace morvek_pc::controls
