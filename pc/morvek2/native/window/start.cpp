#include "pc/morvek2/native/window/application.h"

namespace morvek_pc::morvek2::native::window {

Result<View> View::create(std::shared_ptr<platform::Window>, const campaign::Content&, uint64_t,
                          const settings::Graphics&) {
    return morvek_assets::Error{"The native window's view is not available in this build"};
}

void Application::resumed(platform::ActiveEventLoop&) {}

Status run_options(campaign::Playback, settings::Settings, std::optional<BenchmarkRequest>) {
    return morvek_assets::Error{"play-m2-jp is not available in this build"};
}

Status run(campaign::Playback playback, settings::Settings settings) {
    return run_options(std::move(playback), std::move(settings), std::nullopt);
}

}  // namespace morvek_pc::morvek2::native::window
