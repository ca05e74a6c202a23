#include "pc/level_editor/history.h"

#include <utility>

namespace morvek_pc::level_editor::history {

bool History::commit(project::Project& current) {
    std::optional<project::Project> snapshot = std::exchange(pending, std::nullopt);
    if (!snapshot || *snapshot == current) return false;
    if (undo.size() >= kMaxUndo) undo.erase(undo.begin());
    // Times set on the old map no longer belong to the changed one.
    if (snapshot->mission != current.mission || snapshot->actors != current.actors ||
        snapshot->events != current.events)
        current.mission.records.clear();
    undo.push_back(std::move(*snapshot));
    redo.clear();
    return true;
}

}  // namespace morvek_pc::level_editor::history
