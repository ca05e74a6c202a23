// An open input recording: the header of a campaign attempt and its run
// lines, written through a buffered file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/result.h"
#include "pc/process/process.h"
#include "pc/session/input_recording.h"

namespace morvek_pc::recording {

// Text bound for a file, held until the buffer would overflow or the owner
// flushes. A failed write keeps what the file did not take.
class Writer {
public:
    static constexpr size_t kCapacity = 8192;

    Writer() = default;
    explicit Writer(process::Descriptor file) : file_(std::move(file)) { buffer_.reserve(kCapacity); }

    morvek_assets::Status write(std::string_view text);
    // Hands every buffered byte to the file.
    morvek_assets::Status flush();
    void close() { file_.close(); }
    // The open file's descriptor; -1 once closed.
    int descriptor() const { return file_.get(); }

private:
    process::Descriptor file_;
    std::string buffer_;
};

// A pad mask held for consecutive updates, not yet written.
struct Run {
    uint32_t count = 0;
    uint16_t mask = 0;
};

struct Recorder {
    Writer writer;
    std::optional<Run> run;
    uint32_t ticks = 0;  // pushes since the last successful flush

    // A new recording file "mission{M}-{T}-{P}.inputs" in `folder` (made
    // when missing), its header already handed to the file; an existing
    // file is never replaced. Prints "Recording: {path}" to standard error.
    static morvek_assets::Result<Recorder> create(const std::filesystem::path& folder, const Start& start);
    // One update's pad: extends the current run or writes it and starts
    // another; flushes every 30 updates.
    morvek_assets::Status push(uint16_t pad);
    // Writes the pending run, then hands the buffered text to the file.
    morvek_assets::Status flush();
    // Writes the pending run, if any; it is gone afterwards either way.
    morvek_assets::Status write_run();
    // Flushes and closes the file.
    morvek_assets::Status finish();
};

// The header's four lines, each with its line feed.
std::string header_text(const Start& start);

namespace detail {
// `create` at a given clock reading, nanoseconds since 1970.
morvek_assets::Result<Recorder> create_at(const std::filesystem::path& folder, const Start& start,
                                          unsigned __int128 nanoseconds);
}  // namespace detail

}  // namespace morvek_pc::recording
