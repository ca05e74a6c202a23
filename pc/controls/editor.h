// The bindings editor: the modal window "Controls" in which each target gets
// two keys and two gamepad inputs. Clicking a cell marks it as waiting; the
// controls catch the next input and assign it. The click effects are
// operations of their own, so the state rules hold without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "assets/fields.h"
#include "pc/controls/bindings.h"

struct ImGuiContext;

namespace morvek_pc::controls::editor {

// Which slots a page edits: the two keys or the two gamepad inputs.
enum class Device : uint8_t { Keyboard, Controller };
MORVEK_ENUM_NAMES(Device, "Keyboard", "Controller")

// The cell that waits for an input.
struct Capture {
    size_t slot = 0;  // 0 primary, 1 alternate
    bindings::Target target = bindings::Target::Up;
    Device device = Device::Keyboard;
    MORVEK_FIELDS(slot, target, device)
    bool operator==(const Capture&) const = default;
};

inline constexpr const char* kCaptureMessage = "Release any held inputs, then press the new input.";

struct Editor {
    std::string message;  // the foot line; survives closing the window
    std::optional<Capture> capture;
    bool open = false;
    Device tab = Device::Keyboard;
    MORVEK_FIELDS(message, capture, open, tab)
    bool operator==(const Editor&) const = default;

    // Draws the window while `open` and applies this pass's clicks; true
    // when the pass cleared a slot or reset a page (the caller saves).
    bool show(ImGuiContext& context, bindings::Bindings& bindings, bool second_game);

    // The clicks, as `show` applies them.
    // A cell's button: that cell waits (again), with the capture message.
    void select_cell(bindings::Target target, size_t slot);
    // Its "×": empties the slot on the shown page and cancels any wait.
    void clear_slot(bindings::Bindings& bindings, bindings::Target target, size_t slot);
    // The reset button: the shown page's slots of every target from the
    // defaults, the other page's untouched.
    void reset_page(bindings::Bindings& bindings);
    // Either tab, the shown one included: cancels any wait.
    void select_tab(Device device);
    // "Done".
    void done();
};

// The action label of a target: "Forward / up", "Jump · Cross", ...
std::string_view action_label(bindings::Target target);

// A key as the user reads it: its name without a leading "Key" (W, Digit1,
// ShiftLeft).
std::string key_label(bindings::Key key);

// A cell's text on a page: "Press input…" while it waits, "Unbound", the
// key's name without a leading "Key", or the pad input's label.
std::string cell_text(const Editor& editor, const bindings::Bindings& bindings, bindings::Target target,
                      size_t slot);

}  // namespace morvek_pc::controls::editor
