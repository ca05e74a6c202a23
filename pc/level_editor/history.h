// The studio's undo history: whole copies of the project, one kept per
// gesture. A snapshot is taken before a gesture changes the project and
// turned into an undo state when the gesture ends with the project changed.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pc/level_editor/project.h"

namespace morvek_pc::level_editor::history {

// Each state is a whole project; 128 of them bound the history's memory.
inline constexpr size_t kMaxUndo = 128;

struct History {
    std::vector<project::Project> undo;  // oldest first
    std::vector<project::Project> redo;  // the most recently undone last
    std::optional<project::Project> pending;

    // A copy of `current` when none is pending; an open gesture keeps the
    // snapshot it began with.
    void snapshot(const project::Project& current) {
        if (!pending) pending = current;
    }
    // Ends the gesture: true when the project changed and the snapshot became
    // an undo state. A changed map, appearance map or event list clears
    // `current`'s best times, which the snapshot keeps for an undo.
    bool commit(project::Project& current);
};

}  // namespace morvek_pc::level_editor::history
