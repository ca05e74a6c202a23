// The pickers that point project data at its custom assets: a scenery
// entry's custom-model settings, and the sound an event action plays. Both
// edit the value given in place and keep no state of their own.
#pragma once

#include <string>

#include "pc/level_editor/custom.h"

struct ImGuiContext;

namespace morvek_pc::level_editor::custom::ui {

// Scale, vertical axis and a texture for every material; materials the OBJ
// uses and the model lacks are added on vertex colours.
void model(ImGuiContext& context, Model& model, const Assets& assets);
// One of the project's audio assets; nothing clears the choice.
void audio_choice(ImGuiContext& context, std::string& id, const Assets& assets);

}  // namespace morvek_pc::level_editor::custom::ui
