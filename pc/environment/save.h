// A diagnostic report waiting for the user to pick where it is saved.
#pragma once

#include <optional>
#include <string>

namespace morvek_pc::environment {

struct Save {
    // Drives the pending task once without waiting; the finished save's
    // message, when there is one.
    static std::optional<std::string> poll(std::optional<Save>& slot) {
        (void)slot;
        return std::nullopt;
    }
};

}  // namespace morvek_pc::environment
