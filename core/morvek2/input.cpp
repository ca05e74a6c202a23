/*
 * Keeps a newest-first history of button masks that update fills from the pad and issue fills from
 * a command's pattern, so consume matches both in the same way. All three share `history`, and a
 * command must be consumed before eight frames without a new mask empty it.
 */
#include "core/morvek2/input.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_core::morvek2::input {

namespace w = morvek_assets::wrap;

namespace {

// Frames without a new press after which the history is forgotten.
inline constexpr int16_t kForget = 8;

void press(std::array<uint16_t, kHistory>& history, uint16_t mask) {
    std::copy_backward(history.begin(), history.end() - 1, history.end());
    history[0] = mask;
}

}  // namespace

void Pad::update(uint16_t buttons) {
    // A change between two non-zero masks counts as a press, so letting go of one button of a pair
    // adds an entry too.
    if (buttons != held && buttons != 0) {
        press(history, buttons);
        time = 0;
    } else {
        time = w::add16(time, 1);
        if (time == kForget) history.fill(0);
    }
    previous = held;
    held = buttons;
}

uint16_t Pad::issue(std::span<const morvek_assets::morvek2::commands::Command> commands, int16_t id) {
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.code == id; });
    if (command == commands.end() || command->sequence.empty()) return held;
    const auto& pattern = command->sequence;
    int16_t t = time;
    for (auto entry = pattern.rbegin(); entry != pattern.rend(); ++entry) {
        if (t == kForget - 1) history.fill(0);
        if (*entry != 0) {
            press(history, *entry);
            t = 0;
        } else {
            // An empty entry stands for two frames without a press, so four in a row clear the
            // presses written before them.
            t = w::add16(t, 2);
            if (t >= kForget) {
                history.fill(0);
                t = kForget;
            }
        }
    }
    time = t;
    previous = 0;
    held = pattern.front();
    return held;
}

int32_t Pad::consume(std::span<const morvek_assets::morvek2::commands::Command> commands) {
    if (history[0] == 0) return -1;
    for (const auto& command : commands) {
        // A longer sequence would make std::equal read past the end of the history.
        if (command.sequence.size() > kHistory) continue;
        if (std::equal(command.sequence.begin(), command.sequence.end(), history.begin())) {
            history[0] = 0;
            return uint16_t(command.code);
        }
    }
    return -1;
}

}  // namespace morvek_core::morvek2::input
