#include "pc/morvek2/native/render/capture.h"

namespace morvek_pc::morvek2::native::render {

morvek_assets::Status capture_frame(const settings::Settings&, std::string_view, const FrameBuilder&) {
    return morvek_assets::fail("The native capture is not available in this build");
}

morvek_assets::Status capture(Session&, const settings::Settings&, std::string_view) {
    return morvek_assets::fail("The native capture is not available in this build");
}

}  // namespace morvek_pc::morvek2::native::render
