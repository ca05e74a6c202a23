#include "pc/window/overlay/layout.h"

namespace morvek_pc::window::overlay::layout {

void run(ImGuiContext& context, const Frame& frame, Extras& extras, Outcome& outcome) {
    (void)context, (void)frame, (void)extras, (void)outcome;
}

}  // namespace morvek_pc::window::overlay::layout
