// The offline MP4 export of a showcase run or a recorded campaign: every
// frame of a fixed 60 fps timeline is rendered into an off-screen texture,
// read back and streamed as raw pixels into an ffmpeg encoder on the
// rendering thread (the blocking writes pace the renderer), the matching
// sound is mixed offline, and at the end sound and picture are muxed and
// the files placed beside the requested destination. Everything is made in
// a work folder beside the destination, so a failed export leaves nothing
// at the destination. Progress goes to standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "pc/capture/readback.h"
#include "pc/gpu/gpu.h"
#include "pc/process/process.h"
#include "pc/video/sound.h"

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::demo {
struct Player;
}

namespace morvek_pc::video {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr uint32_t kWidth = 3840;
inline constexpr uint32_t kHeight = 2160;
inline constexpr uint64_t kFps = 60;
inline constexpr std::string_view kProgramme = "Morvek: Kelvash Dravel — Native PC Showcase";
// A progress line at most this often.
inline constexpr std::chrono::seconds kProgressEvery{10};

struct Chapter {
    uint64_t start = 0;  // frame
    std::string title;
};

struct Chapters {
    std::string ffmetadata;       // "chapters.ffmetadata"
    std::string listing;          // "chapters.txt"
    std::vector<uint64_t> starts;  // frames, forced key frames
    uint64_t total = 0;           // frames

    // Starts from frame 0, strictly rising and below a total above 0.
    static Result<Chapters> timeline(std::string_view programme, const std::vector<Chapter>& chapters,
                                     uint64_t total);
};

// The export's files. The work folder is removed with everything in it when
// the set is dropped, unless finished work could not be placed.
struct Files {
    std::filesystem::path folder;       // absolute
    std::filesystem::path destination;  // "….mp4"
    std::filesystem::path chapters;     // "….chapters.txt"
    bool keep = false;                  // the folder holds work that could not be placed

    Files() = default;
    Files(std::filesystem::path folder, std::filesystem::path destination, std::filesystem::path chapters)
        : folder(std::move(folder)), destination(std::move(destination)), chapters(std::move(chapters)) {}
    Files(Files&& other) noexcept;
    Files& operator=(Files&&) = delete;
    Files(const Files&) = delete;
    ~Files();

    // The encoder's standard error, "" when it cannot be read.
    static std::string log(const std::filesystem::path& folder);
};

// How one finished file is put at the destination: a hard link, or where
// a file system has none, a rename that never replaces a file.
enum class Placing : uint8_t { Link, Rename };
// The system call of one placement: 0, or its errno.
using Place = std::function<int(Placing how, const std::filesystem::path& from, const std::filesystem::path& to)>;
int system_place(Placing how, const std::filesystem::path& from, const std::filesystem::path& to);

// "rgba" or "bgra" for the 8-bit colour formats the encoder takes raw.
std::optional<std::string_view> pixel_format(gpu::TextureFormat format);
// The processors the system reports, at most 16; 4 when it cannot tell.
unsigned thread_count();
// The start frames as seconds in shortest decimal form: "0,12.5,30".
std::string key_frame_times(const std::vector<uint64_t>& starts);

using Clock = std::chrono::steady_clock;
using Now = std::function<Clock::time_point()>;

struct Export {
    std::optional<process::Child> encoder;
    process::Descriptor input;  // the encoder's standard input
    Files files;
    std::vector<uint64_t> starts;
    std::optional<sound::Sound> sound;
    gpu::Texture texture;  // "Offline video"
    gpu::TextureView view;
    capture::Readback readback;
    Clock::time_point started;
    Clock::time_point reported;  // the last progress line
    uint64_t frames = 0;         // written
    uint64_t total = 0;
    Now clock;

    // A showcase run: one chapter per selected clip in run order, sound
    // when the run asks for it.
    static Result<Export> create(const renderer::Renderer& renderer, const demo::Player& run, uint32_t width,
                                 uint32_t height, gpu::TextureFormat format, Now clock = Clock::now);
    // Opens the work folder, its files, the encoder and the capture texture.
    static Result<Export> timeline(const renderer::Renderer& renderer, const std::filesystem::path& destination,
                                   const Chapters& chapters, uint32_t width, uint32_t height,
                                   gpu::TextureFormat format, Now clock = Clock::now);

    Export(Export&&) noexcept = default;
    Export& operator=(Export&&) = delete;
    Export(const Export&) = delete;
    // An export that did not finish: the encoder's input closed, the
    // encoder ended and waited for; the work folder goes with `files`.
    ~Export();

    // The frame the caller rendered into `texture`, which must be the next.
    Status write_frame(const renderer::Renderer& renderer, uint64_t frame, std::string_view label);
    // The run's current frame: its clip's chapter start plus its ticks.
    Status write(const renderer::Renderer& renderer, const demo::Player& run);
    // Waits for the encoder, muxes the sound and places the files.
    Status finish(const Place& place = system_place) &&;

private:
    explicit Export(Files owned) : files(std::move(owned)) {}
    Status fail_frame(std::string_view error) const;
    Status close(const Place& place);
};

}  // namespace morvek_pc::video
