#include "pc/morvek2/native/render/drawing.h"

#include "pc/morvek2/native/render/story.h"

namespace morvek_pc::morvek2::native::render {

morvek_assets::Status Drawing::tick(const Session&, const settings::Graphics&) { return {}; }

morvek_assets::Status story::Drawing::tick(const native::story::Story&, const settings::Graphics&) { return {}; }

}  // namespace morvek_pc::morvek2::native::render
