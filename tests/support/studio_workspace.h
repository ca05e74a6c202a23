// A Level Studio workspace over a synthetic main-game disc carrying the
// mission editor's files (every theme a copy of theme 0) and the music
// catalog, its library file in a temporary folder. Shared by the studio's
// workspace, window and benchmark code.
//
//     morvek_test::StudioWorkspace w;          // entered: "New mission", no file yet
//     w.editor.project.mission.title = "Keep";
//     ASSERT_TRUE(w.editor.persist().ok());    // writes w.library()
//     morvek_test::StudioWorkspace fresh(false);  // created, not entered
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "pc/level_editor/editor.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// The disc, opened once.
const morvek_assets::game::GameAssets& studio_disc();

// The three models the example names, in their order.
std::vector<std::string> example_models();

// What the mixed-game example reads besides the studio disc, made in code
// and put into the editor: the main game's area-0 scenery library (the three
// models the example names among others), the second game's area-2 library
// of nine props, and the appearance "morvek2-jp:vendaryo". `main_names`
// are the extra area-0 models; `second` false leaves out the second game.
void add_example_sources(morvek_pc::level_editor::Editor& editor,
                         const std::vector<std::string>& main_names = example_models(), bool second = true);

struct StudioWorkspace {
    explicit StudioWorkspace(bool entered = true);

    std::filesystem::path library() const { return dir / "level-studio.json"; }

    TempDir dir;
    morvek_pc::level_editor::Editor editor;
};

}  // namespace morvek_test
