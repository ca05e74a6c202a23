// GPU devices for tests, each with an error handler that fails the running
// test:
//
//     class Draws : public morvek_test::GlTest {};        // Mesa llvmpipe
//     TEST_F(Draws, Triangle) { device().create_buffer(...); }
//
//     auto recording = morvek_test::RecordingDevice(morvek_test::default_report());
//
// GL tests pin Mesa's software rasterizer (LIBGL_ALWAYS_SOFTWARE) so pixels
// are the same on every machine, and are skipped, with the reason, only
// where the machine has no EGL display. A test that expects refusals
// collects them with `GpuErrors`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/gpu/context.h"
#include "pc/gpu/gpu.h"
#include "pc/gpu/recording.h"

namespace morvek_test {

// Sets the driver's environment every GL test runs under, before the first
// context: Mesa's software rasterizer, no rasterizer threads, and Mesa's
// on-disk shader cache in `shader_cache_dir()`, shared by every GL test of
// the build. Most GL tests link the same programs, each of which takes
// seconds on llvmpipe under the sanitizers; the cache changes only how long
// a link takes.
void pin_software_driver();

// The cache folder, beside the test programs in the build tree, unless
// MESA_SHADER_CACHE_DIR names another.
std::filesystem::path shader_cache_dir();

// Installs the handler that fails the running test with the message.
void fail_on_gpu_errors(const morvek_pc::gpu::Device& device);

// Collects the device's error messages while alive, instead of failing.
class GpuErrors {
public:
    explicit GpuErrors(const morvek_pc::gpu::Device& device);
    ~GpuErrors();
    GpuErrors(const GpuErrors&) = delete;
    GpuErrors& operator=(const GpuErrors&) = delete;

    const std::vector<std::string>& messages() const { return *messages_; }
    // Empties the list and gives what it held.
    std::vector<std::string> take();

private:
    morvek_pc::gpu::Device device_;
    std::shared_ptr<std::vector<std::string>> messages_;
};

// The shared headless adapter and device of a profile, made once per test
// program; the device is requested with the adapter's own limits. Absent,
// with the reason, where the machine has no EGL display.
struct GlDevice {
    morvek_pc::gpu::Adapter adapter;
    morvek_pc::gpu::Device device;
};
const GlDevice* gl_device(morvek_pc::gpu::Profile profile, std::string* why_not = nullptr);

// Skips the test where there is no GL device; fails the test on any error.
class GlTest : public ::testing::Test {
protected:
    explicit GlTest(morvek_pc::gpu::Profile profile = morvek_pc::gpu::Profile::Full) : profile_(profile) {}
    void SetUp() override;
    void TearDown() override;
    const morvek_pc::gpu::Device& device() const { return gl_->device; }
    const morvek_pc::gpu::Adapter& adapter() const { return gl_->adapter; }

private:
    morvek_pc::gpu::Profile profile_;
    const GlDevice* gl_ = nullptr;
};

class DownlevelGlTest : public GlTest {
protected:
    DownlevelGlTest() : GlTest(morvek_pc::gpu::Profile::Downlevel) {}
};

// A report with the WebGPU default limits, every format renderable,
// blendable and filterable with 1 and 4 samples, all timestamp features,
// back end Vulkan; tests change what they need.
morvek_pc::gpu::AdapterReport default_report();
// The same with the reduced OpenGL limits, one sample and no compute, back
// end Gl: what the downlevel profile reports.
morvek_pc::gpu::AdapterReport downlevel_report();

// A device of the recording backend, requested with the report's limits
// and features.
struct RecordingDevice {
    explicit RecordingDevice(const morvek_pc::gpu::AdapterReport& report = default_report());
    morvek_pc::gpu::recording::Recorder recorder;
    morvek_pc::gpu::Device device;
    morvek_pc::gpu::recording::Log& log() const { return *recorder.log; }
    morvek_pc::gpu::recording::Script& script() const { return *recorder.script; }
};

}  // namespace morvek_test
