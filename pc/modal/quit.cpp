/*
 * A close tries the save and turns a failure into a question; the modal records the answer, which
 * the next close reads.
 */
#include "pc/modal/quit.h"

#include <imgui.h>

#include "assets/named.h"
#include "pc/modal/fitted.h"

namespace morvek_pc::modal {

bool UnsavedWork::may_quit() {
    if (quit_anyway || !holds_work()) return true;
    if (quit_question) return false;
    const morvek_assets::Status saved = save_at_quit();
    if (saved.ok()) return true;
    // Some writes name their file already; the question names it once.
    quit_question = morvek_assets::named(work_file(), saved.error());
    return false;
}

void UnsavedWork::show_quit_question(const QuitTexts& texts) {
    if (!begin_modal(texts.title, quit_question.has_value(), kQuitWidth)) return;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(texts.failed);
    // begin_modal returned true only because the question is set. The buttons below clear it, so
    // the text must be drawn before them.
    ImGui::TextUnformatted(quit_question->c_str());
    ImGui::TextUnformatted("Quit anyway and lose the unsaved changes?");
    ImGui::PopTextWrapPos();
    if (ImGui::Button(kQuitAnyway)) {
        quit_anyway = true;
        quit_question.reset();
    }
    ImGui::SameLine();
    // Going back leaves quit_anyway false, so the next close tries to save again.
    if (ImGui::Button(texts.keep)) quit_question.reset();
    ImGui::EndPopup();
}

}  // namespace morvek_pc::modal
