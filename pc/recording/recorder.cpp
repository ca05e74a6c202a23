#include "pc/recording/recorder.h"

namespace morvek_pc::recording {

morvek_assets::Result<Recorder> Recorder::create(const std::filesystem::path&, const Start&) {
    return morvek_assets::fail("Input recording is not available in this build");
}
morvek_assets::Status Recorder::flush() { return {}; }
morvek_assets::Status Recorder::finish() { return {}; }

}  // namespace morvek_pc::recording
