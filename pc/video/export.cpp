/*
 * Exports a demo run as an MP4 with chapters by piping raw frames to an FFmpeg child process.
 * `create` turns the selected clips into a chapter timeline, and `timeline` then checks the
 * destination, makes a work folder and starts the encoder. Frames must arrive strictly in order,
 * one call each, until the timeline is full. `finish` consumes the export: it ends the encoder,
 * adds any sound and only then puts the results at their destinations. Until that point everything
 * lives in the work folder, which is removed with its owner unless a failed placement marks it to
 * be kept.
 */
#include "pc/video/export.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/utf8.h"
#include "pc/demo/player.h"
#include "pc/frontend/movie.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::video {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::os_fail;

namespace {

constexpr uint64_t kHour = 60 * 60 * kFps;
constexpr unsigned kMaxThreads = 16;
constexpr unsigned kUnknownThreads = 4;
// `close` fills in the work folder and appends this to the error when finished files could not be
// placed.
constexpr std::string_view kPlacementKept = "; the exported files are kept in {}";

// Line breaks become spaces.
std::string clean(std::string_view title) {
    // A title takes one line in both the metadata and the chapter listing, so a break inside it
    // would end the entry early. Each character is replaced singly: a carriage return and line
    // feed become two spaces.
    std::string out(title);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

// A backslash before every character the metadata format gives a meaning.
std::string escape(std::string_view text) {
    // For example a=b;c becomes a\=b\;c. Line breaks are not handled here, so titles go through
    // `clean` first.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '#' || c == ';' || c == '=' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Start of a chapter for the listing, fractions of a second dropped. Frames worth 75 seconds give
// 01:15; from an hour on the hours lead without padding, so 3675 seconds give 1:01:15.
std::string start_time(uint64_t frame) {
    const uint64_t seconds = (frame / kFps) % 60;
    if (frame < kHour) return format("{:02}:{:02}", frame / (60 * kFps), seconds);
    return format("{}:{:02}:{:02}", frame / kHour, (frame / (60 * kFps)) % 60, seconds);
}

// The path ffmpeg's file protocol reads as exactly this file, whatever its
// name looks like to ffmpeg's option or protocol parsing.
std::string file_url(const fs::path& path) { return "file:" + path.string(); }

bool mp4_name(const fs::path& destination) {
    const std::string name = destination.filename().string();
    // At least one character must precede the extension, so a file named just .mp4 is refused
    // while a.MP4 passes. The length check also keeps the substr below in range.
    if (name.size() < 5 || name == "..") return false;
    return morvek_assets::ascii::iequal(std::string_view(name).substr(name.size() - 4), ".mp4");
}

// A directory entry at the path, a dangling symbolic link included.
Result<bool> entry_exists(const fs::path& path) {
    struct stat info;
    // lstat looks at the link itself, so a link to nothing still counts as taken. Only ENOENT
    // means free; other errors, such as a directory that may not be searched, go to the caller.
    if (::lstat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT) return false;
    return os_fail(errno);
}

Status write_text(const fs::path& path, std::string_view text) {
    // O_CLOEXEC keeps the descriptor from leaking into the FFmpeg processes started later.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return os_fail(errno);
    const process::Descriptor file(fd);
    return file.write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The environment variable wins over the plain name. Encoding and muxing both ask here, so they
// follow the same setting.
std::string program() {
    const char* chosen = std::getenv(frontend::movie::kFfmpegVariable);
    return chosen ? std::string(chosen) : std::string("ffmpeg");
}

// Input 0 is the raw frames on standard input, input 1 the chapter metadata; the map options take
// the picture from the first and the title and chapters from the second. Options before an input
// describe that input, so their order matters. Raw video has no header, so pixel format, size and
// rate must match what `write_frame` sends.
std::vector<std::string> encoder_arguments(const Files& files, const Chapters& chapters, uint32_t width,
                                           uint32_t height, std::string_view pixels) {
    // -nostdin stops FFmpeg from reading commands from the pipe that carries the frames. The
    // filter converts full-range RGB to limited-range BT.709 at 4:2:0, and the colour options
    // label the stream to match. Key frames are forced at the chapter starts, so a player can seek
    // straight to them.
    return {program(),
            "-hide_banner", "-loglevel", "warning", "-nostdin",
            "-f", "rawvideo", "-pixel_format", std::string(pixels), "-video_size", format("{}x{}", width, height),
            "-framerate", "60", "-i", "pipe:0",
            "-f", "ffmetadata", "-i", file_url(files.folder / "chapters.ffmetadata"),
            "-map", "0:v:0", "-map_metadata", "1", "-map_chapters", "1", "-an",
            "-vf",
            "scale=in_range=full:out_range=tv:out_color_matrix=bt709,format=yuv420p,setparams=range=limited:"
            "color_primaries=bt709:color_trc=bt709:colorspace=bt709,setsar=1",
            "-c:v", "libx264", "-preset", "fast", "-crf", "16", "-maxrate", "68M", "-bufsize", "136M",
            "-profile:v", "high", "-level:v", "5.2", "-g", "30", "-bf", "2", "-x264-params", "open-gop=0",
            "-fps_mode", "passthrough",
            "-color_range", "tv", "-colorspace", "bt709", "-color_trc", "bt709", "-color_primaries", "bt709",
            "-movflags", "+faststart+negative_cts_offsets", "-use_editlist", "0", "-video_track_timescale", "60000",
            "-threads", std::to_string(thread_count()),
            "-force_key_frames", key_frame_times(chapters.starts),
            "-f", "mp4", file_url(files.folder / "video.mp4")};
}

// Copies the encoded picture unchanged and encodes only the sound. The samples have no header
// either, so format, rate and channel count are spelled out before their input. The result is a
// new file because FFmpeg cannot write over a file it is reading.
std::vector<std::string> mux_arguments(const Files& files) {
    return {program(),
            "-hide_banner", "-loglevel", "error", "-nostdin",
            "-i", file_url(files.folder / "video.mp4"),
            "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", file_url(files.folder / "audio.f32le"),
            "-map", "0:v:0", "-map", "1:a:0", "-map_metadata", "0", "-map_chapters", "0",
            "-c:v", "copy", "-c:a", "aac", "-b:a", "384k", "-movflags", "+faststart",
            "-video_track_timescale", "60000",
            file_url(files.folder / "with-audio.mp4")};
}

// A file system without hard links (FAT, exFAT, some network shares).
bool links_unsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK; }

// One finished file at its destination: linked, else renamed without
// replacing anything. Which way it went, or the errno.
Result<Placing> place_one(const Place& place, const fs::path& from, const fs::path& to) {
    // A hard link fails if the target exists, and that error is not among those that lead to the
    // rename, so it is returned as it is. After a link the file has two names, and the work
    // folder's can go without harm; after a rename only the destination is left.
    int error = place(Placing::Link, from, to);
    if (error == 0) return Placing::Link;
    if (!links_unsupported(error)) return os_fail(error);
    error = place(Placing::Rename, from, to);
    if (error == 0) return Placing::Rename;
    return os_fail(error);
}

}  // namespace

// --- Chapters ----------------------------------------------------------------------

Result<Chapters> Chapters::timeline(std::string_view programme, const std::vector<Chapter>& chapters,
                                    uint64_t total) {
    // The first chapter starts at 0, each later one strictly after the one before, and the last
    // before the end, so every chapter covers at least one frame. Starts 0, 600, 600 are refused.
    // The emptiness test must come before front() and back().
    bool valid = total > 0 && !chapters.empty() && chapters.front().start == 0 && chapters.back().start < total;
    for (size_t i = 1; valid && i < chapters.size(); ++i) valid = chapters[i].start > chapters[i - 1].start;
    if (!valid) return fail("Invalid video chapter timeline");

    Chapters out;
    out.ffmetadata = format(";FFMETADATA1\ntitle={}\n", escape(clean(programme)));
    for (size_t i = 0; i < chapters.size(); ++i) {
        const Chapter& c = chapters[i];
        // A chapter ends where the next begins, the last at the total: starts 0 and 600 of 900
        // give 0 to 600 and 600 to 900.
        const uint64_t end = i + 1 < chapters.size() ? chapters[i + 1].start : total;
        const std::string title = clean(c.title);
        out.ffmetadata +=
            format("\n[CHAPTER]\nTIMEBASE=1/60\nSTART={}\nEND={}\ntitle={}\n", c.start, end, escape(title));
        // The listing is plain text, so it takes the cleaned title without the metadata's
        // backslashes.
        out.listing += format("{} {}\n", start_time(c.start), title);
        out.starts.push_back(c.start);
    }
    out.total = total;
    return out;
}

// --- Files -------------------------------------------------------------------------

Files::Files(Files&& other) noexcept
    : folder(std::exchange(other.folder, {})),
      destination(std::move(other.destination)),
      chapters(std::move(other.chapters)),
      keep(other.keep) {}

Files::~Files() {
    // Moving from a Files empties its folder, so only the last holder deletes it. `keep` leaves
    // finished work on disk.
    if (folder.empty() || keep) return;
    std::error_code ignored;
    // The overload with an error code is used because an exception must not leave a destructor.
    fs::remove_all(folder, ignored);
}

// A log that cannot be opened gives an empty string, so an error message can still be built around
// it.
std::string Files::log(const fs::path& folder) {
    std::ifstream in(folder / "encoder.log", std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns 0 or the errno. RENAME_NOREPLACE makes the rename fail when the target exists, where a
// plain rename would silently replace it; link already behaves that way.
int system_place(Placing how, const fs::path& from, const fs::path& to) {
    const int done = how == Placing::Link
                         ? ::link(from.c_str(), to.c_str())
                         : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    return done == 0 ? 0 : errno;
}

// --- Helpers -----------------------------------------------------------------------

std::optional<std::string_view> pixel_format(gpu::TextureFormat format) {
    // Both formats store the same four bytes in the same order; the sRGB variant only changes how
    // the GPU converts values. `timeline` refuses a format without a name here.
    switch (format) {
        case gpu::TextureFormat::Rgba8Unorm:
        case gpu::TextureFormat::Rgba8UnormSrgb: return "rgba";
        default: return std::nullopt;
    }
}

// The standard library may report 0 when it cannot tell, which gives 4 threads. A report of 8 is
// used as it is, and 32 is cut to 16.
unsigned thread_count() {
    const unsigned reported = std::thread::hardware_concurrency();
    if (reported == 0) return kUnknownThreads;
    return std::min(reported, kMaxThreads);
}

// Frame numbers become seconds joined by commas: at 60 frames a second, starts 0 and 600 stand for
// the times 0 and 10.
std::string key_frame_times(const std::vector<uint64_t>& starts) {
    std::string out;
    for (const uint64_t start : starts) {
        if (!out.empty()) out += ',';
        out += morvek_assets::float_text(double(start) / double(kFps));
    }
    return out;
}

// --- Export ------------------------------------------------------------------------

Result<Export> Export::create(const renderer::Renderer& renderer, const demo::Player& run, uint32_t width,
                              uint32_t height, gpu::TextureFormat format, Now clock) {
    // The destination.
    if (!run.video) return fail("No video destination");
    // One chapter per selected clip, in run order.
    std::vector<Chapter> list;
    // Counts frames, and each clip starts at the sum of those before it: at 60 frames a second,
    // clips of 10 and 5 seconds start at 0 and 600 and total 900. A clip of 0 seconds or an empty
    // order gives a timeline that the check below refuses.
    uint64_t total = 0;
    for (const size_t index : run.order) {
        if (index >= run.clips.size()) return fail("Invalid video chapter timeline");
        const demo::catalog::Clip& clip = run.clips[index];
        list.push_back({total, clip.title});
        total += uint64_t(clip.seconds) * kFps;
    }
    // The chapters and the encoder.
    const Chapters chapters = MORVEK_TRY(Chapters::timeline(kProgramme, list, total));
    // Must come before the sound, whose file lies in the work folder made here.
    Export out = MORVEK_TRY(timeline(renderer, *run.video, chapters, width, height, format, std::move(clock)));
    // The offline sound; a failure drops the export and its folder.
    if (run.sound) out.sound = MORVEK_TRY(sound::Sound::create(out.files.folder / "audio.f32le"));
    return out;
}

Result<Export> Export::timeline(const renderer::Renderer& renderer, const fs::path& destination,
                                const Chapters& chapters, uint32_t width, uint32_t height, gpu::TextureFormat format,
                                Now clock) {
    // The name.
    if (!mp4_name(destination)) return fail("--video needs an .mp4 destination");
    // The pixels the encoder reads.
    const std::optional<std::string_view> pixels = pixel_format(format);
    if (!pixels) return fail(morvek_assets::format("Video capture format {} is unsupported", gpu::format_name(format)));
    // Nothing is replaced.
    fs::path chapters_path = destination;
    // For run.mp4 the listing goes to run.chapters.txt beside it.
    chapters_path.replace_extension("chapters.txt");
    // An early refusal, before any rendering is spent. A file that appears during the export is
    // caught again when the results are placed.
    for (const fs::path& taken : {destination, chapters_path})
        if (MORVEK_TRY(entry_exists(taken)))
            return fail(morvek_assets::format("Refusing to overwrite {}", taken.string()));
    // The work folder, on the destination's volume.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return fail("second time provided was later than self");
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A bare file name has no parent, so the work folder goes into the current directory. It has
    // to share the destination's file system because neither a hard link nor a rename can cross to
    // another.
    const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    const fs::path folder = parent / morvek_assets::format(".morvek-video-{}-{}", uint64_t(::getpid()), ns);
    // The process id and the time make a clash unlikely, and mkdir fails rather than reuse an
    // existing folder.
    if (::mkdir(folder.c_str(), 0755) != 0) return os_fail(errno);
    std::error_code error;
    // An absolute path keeps working if the current directory changes later; if it cannot be
    // worked out, the path stays as made.
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error) absolute = folder;

    // From here on the export owns the folder, so each early return below also removes it.
    Export out(Files(absolute, destination, chapters_path));
    // The chapter files and the encoder's log.
    MORVEK_TRY(write_text(out.files.folder / "chapters.ffmetadata", chapters.ffmetadata));
    // `close` later places this same file beside the video.
    MORVEK_TRY(write_text(out.files.folder / "chapters.txt", chapters.listing));
    MORVEK_TRY(write_text(out.files.folder / "encoder.log", ""));
    // The encoder.
    process::Options options;
    options.pipe_input = true;
    options.discard_output = true;
    // Messages go to a file because nothing here reads them during the export; an undrained pipe
    // could fill up and stall the encoder. The file is also what the error texts quote.
    options.errors = process::Errors::File;
    options.error_file = out.files.folder / "encoder.log";
    auto child = process::Child::spawn(encoder_arguments(out.files, chapters, width, height, *pixels), options);
    if (!child.ok())
        return fail(morvek_assets::format("Cannot start FFmpeg: {}. Install FFmpeg or set MORVEK_FFMPEG.",
                                          child.error()));
    out.encoder.emplace(std::move(child).value());
    // Held apart from the child, so that the pipe can be closed, which tells FFmpeg the frames are
    // over, while the process is still being waited for.
    out.input = std::move(out.encoder->input);
    out.starts = chapters.starts;
    // The capture texture and its read-back.
    gpu::TextureDescriptor descriptor;
    descriptor.label = "Offline video";
    descriptor.size = {width, height, 1};
    descriptor.format = format;
    // The frame is rendered into the texture and then copied out of it, so both uses must be
    // declared at creation.
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    out.texture = renderer.device.create_texture(descriptor);
    out.view = out.texture.create_view();
    out.readback = capture::Readback::create(renderer, out.texture);
    out.frames = 0;
    out.total = chapters.total;
    out.clock = std::move(clock);
    out.started = out.clock();
    // Starting equal to `started` holds back the first progress line until a full interval has
    // passed.
    out.reported = out.started;
    std::cerr << morvek_assets::format("Exporting {} frames at 3840×2160 / 60 fps to {}\n", out.total,
                                       destination.string());
    return out;
}

// Runs before the members are destroyed, so a leftover encoder is stopped and waited for before
// the work folder holding its files is removed.
Export::~Export() {
    input.close();
    if (encoder) {
        (void)encoder->kill();
        (void)encoder->wait();
    }
}

// `frames` counts the frames already sent, which is also the index of the one that failed. The
// encoder's log is added because a broken pipe alone does not say why FFmpeg quit.
Status Export::fail_frame(std::string_view error) const {
    return fail(morvek_assets::format("Video frame {}: {}\n{}", frames, error, Files::log(files.folder)));
}

Status Export::write_frame(const renderer::Renderer& renderer, uint64_t frame, std::string_view label) {
    // 1, 2. The next frame, to an open encoder.
    if (frame != frames) return fail("Video timeline skipped or repeated a frame");
    if (!input) return fail("Video encoder is closed");
    // The pixels, top row first, without the rows' padding.
    const gpu::Extent3d size = texture.size();
    // Both accepted formats take four bytes a pixel.
    const size_t row = size_t(size.width) * 4;
    const Status sent =
        readback.read(renderer, texture, [&](std::span<const uint8_t> mapped, uint32_t stride) -> Status {
            // Without padding the whole image goes out in one write. Otherwise only the pixels of
            // each row are sent: at 100 pixels wide and a stride of 512, the first 400 bytes of
            // every 512.
            if (stride == row) return input.write_all(mapped.first(row * size.height));
            for (uint32_t y = 0; y < size.height; ++y) MORVEK_TRY(input.write_all(mapped.subspan(size_t(y) * stride, row)));
            return {};
        });
    if (!sent.ok()) return fail_frame(sent.error());
    // Counted, and its sound.
    ++frames;
    // Advances the sound by one step for each picture sent; `close` compares the two counts.
    if (sound) MORVEK_TRY(sound->frame());
    // Progress.
    const Clock::time_point now = clock();
    if (now - reported >= kProgressEvery) {
        // The rate is an average since the export began, not since the last progress line.
        const double seconds = std::chrono::duration<double>(now - started).count();
        std::cerr << morvek_assets::format("Video {}/{} frames ({:.1}%) · {:.1} rendered fps · {}\n", frames, total,
                                           100.0 * double(frames) / double(total), double(frames) / seconds, label);
        reported = now;
    }
    return {};
}

Status Export::write(const renderer::Renderer& renderer, const demo::Player& run) {
    const demo::catalog::Clip* clip = run.clip();
    if (!clip || run.position >= starts.size()) return fail("Video timeline skipped or repeated a frame");
    // The player's place becomes a frame number: with starts 0 and 600, position 1 and 5 ticks
    // give frame 605. `write_frame` accepts only the next frame due, so the player must advance
    // exactly one tick between calls.
    return write_frame(renderer, starts[run.position] + run.ticks, clip->id);
}

Status Export::finish(const Place& place) && {
    // Consumed: the drop at the end removes the work folder in every case.
    Export self = std::move(*this);
    return self.close(place);
}

Status Export::close(const Place& place) {
    // Every frame.
    if (frames != total) return fail(morvek_assets::format("Video interrupted after {} of {} frames", frames, total));
    // The encoder's end.
    input.close();
    const process::Exit exit = MORVEK_TRY(encoder->wait());
    if (!exit.success())
        return fail(morvek_assets::format("FFmpeg {}: {}", exit.text(), Files::log(files.folder)));
    // The sound muxed in.
    fs::path result = files.folder / "video.mp4";
    if (sound) {
        if (sound->frames != frames) return fail("Video and audio frame counts differ");
        // FFmpeg opens the sound file by name, so buffered samples must reach it before the mux
        // starts.
        MORVEK_TRY(sound->flush());
        const process::Finished mux = MORVEK_TRY(process::run(mux_arguments(files)));
        if (!mux.exit.success()) return fail("Audio mux: " + morvek_assets::utf8::lossy(mux.err));
        result = files.folder / "with-audio.mp4";
    }
    // The files placed; finished work is never lost nor left half placed.
    const auto kept = [&](const std::string& error) {
        // Set before the error is returned, since the export is destroyed on the way out and would
        // otherwise take the finished files with it.
        files.keep = true;
        return fail(error + morvek_assets::format(kPlacementKept, files.folder.string()));
    };
    auto first = place_one(place, result, files.destination);
    if (!first.ok()) return kept(first.error());
    auto second = place_one(place, files.folder / "chapters.txt", files.chapters);
    // The video is already at its destination, so it is taken back to avoid leaving it without its
    // chapters. A link is simply removed, as the work folder still has the first name; a renamed
    // file has to be moved back.
    if (!second.ok()) {
        // The work folder keeps the video either way.
        if (*first == Placing::Link)
            ::unlink(files.destination.c_str());
        else
            (void)place(Placing::Rename, files.destination, result);
        return kept(second.error());
    }
    // Where they are.
    std::cerr << morvek_assets::format("Saved {} ({} frames, {}s)\nYouTube description chapters: {}\n",
                                       files.destination.string(), frames, frames / kFps, files.chapters.string());
    return {};
}

}  // namespace morvek_pc::video
