#include "tests/support/gpu_device.h"

#include <cstdlib>
#include <map>

#include "tests/support/test_paths.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;

void pin_software_driver() {
    // The same pixels on every machine: Mesa's software rasterizer.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // No driver threads left running as the program exits: LeakSanitizer's
    // exit check stops every thread, and now and then crashed on one of
    // llvmpipe's rasterizer threads, which live as long as their context.
    // Rasterizing stays on the calling thread.
    setenv("LP_NUM_THREADS", "0", 1);
    // The cache's writer threads are Mesa's own queue, which Mesa's exit
    // handler joins before the leak check runs. A folder given from outside
    // holds.
    setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    setenv("MESA_SHADER_CACHE_DIR", shader_cache_dir().c_str(), 0);
}

std::filesystem::path shader_cache_dir() {
    if (const char* given = std::getenv("MESA_SHADER_CACHE_DIR"); given && *given) return given;
    return program().parent_path() / "mesa-shader-cache";
}

void fail_on_gpu_errors(const gpu::Device& device) {
    device.set_error_handler([](const std::string& message) { ADD_FAILURE() << "GPU error: " << message; });
}

GpuErrors::GpuErrors(const gpu::Device& device)
    : device_(device), messages_(std::make_shared<std::vector<std::string>>()) {
    device_.set_error_handler([messages = messages_](const std::string& message) { messages->push_back(message); });
}

GpuErrors::~GpuErrors() { fail_on_gpu_errors(device_); }

std::vector<std::string> GpuErrors::take() {
    std::vector<std::string> out;
    out.swap(*messages_);
    return out;
}

const GlDevice* gl_device(gpu::Profile profile, std::string* why_not) {
    struct Opened {
        std::optional<gpu::Instance> instance;
        GlDevice gl;
        std::string error;
    };
    // Kept to the end of the program: a context torn down among the static
    // destructors may outlive the driver's own state.
    static auto* opened = new std::map<gpu::Profile, Opened>;
    auto [it, fresh] = opened->try_emplace(profile);
    auto& slot = it->second;
    if (fresh) {
        pin_software_driver();
        auto instance = gpu::Instance::headless(profile);
        if (!instance) {
            slot.error = instance.error();
        } else {
            slot.instance = std::move(*instance);
            slot.gl.adapter = slot.instance->adapter();
            gpu::DeviceDescriptor descriptor{"Test device", slot.gl.adapter.features(), slot.gl.adapter.limits()};
            auto device = slot.gl.adapter.request_device(descriptor);
            if (device)
                slot.gl.device = *device;
            else
                slot.error = device.error();
        }
    }
    if (!slot.gl.device) {
        if (why_not) *why_not = slot.error;
        return nullptr;
    }
    return &slot.gl;
}

void GlTest::SetUp() {
    std::string why_not;
    gl_ = gl_device(profile_, &why_not);
    if (!gl_) {
        // Only a machine without an EGL display may skip; anything else is a
        // fault of the layer.
        if (why_not.starts_with("No EGL display")) GTEST_SKIP() << "No GL test device: " << why_not;
        FAIL() << "No GL test device: " << why_not;
    }
    fail_on_gpu_errors(gl_->device);
}

void GlTest::TearDown() {
    if (gl_) gl_->device.poll(gpu::PollMode::Wait);
}

gpu::AdapterReport default_report() {
    gpu::AdapterReport report;
    report.info = {"Recording adapter", "morvek", "recording", "1", gpu::DeviceType::Cpu, gpu::Backend::Vulkan};
    report.features = gpu::Feature::TextureAdapterSpecificFormatFeatures | gpu::Feature::TimestampQuery |
                      gpu::Feature::TimestampQueryInsideEncoders | gpu::Feature::TimestampQueryInsidePasses;
    for (size_t i = 0; i < gpu::kTextureFormatCount; ++i) {
        const auto format = gpu::TextureFormat(i);
        const bool colour = !gpu::is_integer(format) && !gpu::is_depth(format);
        report.formats[i] = {true, colour, !gpu::is_integer(format), colour, {1, 4}};
    }
    return report;
}

gpu::AdapterReport downlevel_report() {
    auto report = default_report();
    report.info.backend = gpu::Backend::Gl;
    return gpu::downlevel(std::move(report));
}

RecordingDevice::RecordingDevice(const gpu::AdapterReport& report) : recorder(gpu::recording::open(report)) {
    auto requested = recorder.adapter.request_device({"Recording device", report.features, report.limits});
    if (!requested) {
        ADD_FAILURE() << "Recording device refused: " << requested.error();
        return;
    }
    device = *requested;
    fail_on_gpu_errors(device);
}

}  // namespace morvek_test

// libdbus (which SDL's video drivers open) keeps its connection data for the
// life of the process. Everything else is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
