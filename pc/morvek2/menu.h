// The second-game launcher menu: the connected disc and the sequence to
// start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvek_pc::morvek2::menu {

struct Menu {
    bool open = false;
    bool secondary = false;
    std::string disc;  // the disc path as text
    uint64_t selection = 0;  // the sequence identifier
    std::optional<size_t> preselected;  // the entry of that sequence
};

}  // namespace morvek_pc::morvek2::menu
