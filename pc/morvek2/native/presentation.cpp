#include "pc/morvek2/native/presentation.h"

namespace morvek_pc::morvek2::native::presentation {

float* ContentDrawing::blend() {
    if (auto* d = std::get_if<render::Drawing>(&drawing)) return &d->blend;
    if (auto* d = std::get_if<render::story::Drawing>(&drawing)) return &d->blend;
    return nullptr;
}

}  // namespace morvek_pc::morvek2::native::presentation
