#include "core/morvek2/input.h"

#include <algorithm>

namespace morvek_core::morvek2::input {

std::optional<uint16_t> Pad::consume(std::span<const morvek_assets::morvek2::commands::Command> commands) {
    if (history[0] == 0 || commands.empty()) return std::nullopt;
    for (const auto& command : commands) {
        if (command.sequence.size() > kHistory) continue;
        if (std::equal(command.sequence.begin(), command.sequence.end(), history.begin())) {
            history[0] = 0;
            return uint16_t(command.code);
        }
    }
    return std::nullopt;
}

}  // namespace morvek_core::morvek2::input
