// The download and install of a game's published artwork pack: one download
// at a time in the process, on a worker thread of its own, streamed to a
// partial file in the game's artwork folder while its size and SHA-256 are
// checked, then validated and unpacked by the archive cache, renamed to its
// final name and recorded in `current.json`. The pack in use changes only
// after every check has passed.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "assets/bytes.h"
#include "assets/result.h"
#include "pc/visuals/pack/artwork.h"
#include "pc/online/http.h"

namespace morvek_pc::online::download {

using morvek_assets::Result;

struct Connecting {
    bool operator==(const Connecting&) const = default;
};
struct Downloading {
    uint64_t received = 0;
    bool operator==(const Downloading&) const = default;
};
struct Checking {
    bool operator==(const Checking&) const = default;
};
struct Ready {
    std::filesystem::path path;  // the installed archive
    bool operator==(const Ready&) const = default;
};
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
using Status = std::variant<Connecting, Downloading, Checking, Ready, Cancelled, Failed>;

// Connecting, Downloading and Checking.
bool active(const Status& status);

// One download's state, shared by its worker and the GUI.
class Task {
public:
    void set(Status status);
    Status status() const;
    // Only ever set; the worker sees it at its next check.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // "Download cancelled" once cancel() was called.
    morvek_assets::Status check_cancelled() const;

private:
    mutable std::mutex mutex_;
    Status status_ = Connecting{};
    std::atomic<bool> cancelled_{false};
};

// The partial archive of a running download, ".download-PID-N.tar.zst" in
// the folder, made as a new file (a name taken already is passed over for
// the next N). It is deleted when its owner goes, errors ignored.
class PartialFile {
public:
    static Result<PartialFile> create(const std::filesystem::path& folder);
    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&&) = delete;
    PartialFile(const PartialFile&) = delete;
    ~PartialFile();

    const std::filesystem::path& path() const { return path_; }
    morvek_assets::Status write(morvek_assets::ByteSpan bytes);
    // Flushes the file to the disk and closes it.
    morvek_assets::Status finish();

private:
    PartialFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::filesystem::path path_;
    int fd_ = -1;
};

// folder / (sha256 + ".tar.zst").
std::filesystem::path destination(const std::filesystem::path& folder, const artwork::Release& release);

// What install reads: a response body, or any stream of chunks.
struct Source {
    std::optional<uint64_t> declared_length;
    std::function<Result<size_t>(std::span<uint8_t>)> read;
};
Source source(http::Body& body);

// The archive cache's check and unpack of one archive (pack::unpack); the
// folder it gives is not kept.
using Unpack = std::function<Result<std::filesystem::path>(const std::filesystem::path& archive)>;

// Everything after the request, on the calling thread: the body into a
// partial file with its size and digest checked, the archive unpacked, moved
// to `destination` and recorded in `current.json`. Ends the task `Ready`,
// `Cancelled` (the flag set at the failure) or `Failed`.
void install(Task& task, const std::filesystem::path& folder, const artwork::Release& release, Source& body,
             const Unpack& unpack);

// The process's one download slot.
class Downloads {
public:
    static Downloads& instance();

    // Releases of the main and the second game, the project page the
    // archives are published under and the client's options.
    Downloads(artwork::Release dravel, artwork::Release morvek2, std::string page, http::Options options = {});

    // Nothing while the slot's download is active (of either game); else a
    // new task for the game in the slot and one detached worker.
    void start(artwork::Artwork game);
    // Sets the slot's task's cancellation flag.
    void cancel();
    // Deletes the game's current.json (none counts as done), so that the
    // pack locator falls back to a pack placed by hand; the archives stay.
    void use_local_pack(artwork::Artwork game);

    struct Snapshot {
        artwork::Artwork game;
        Status status;
    };
    // The slot's game and a copy of its task's state.
    std::optional<Snapshot> snapshot() const;
    // Counts the changes of the installed packs.
    uint64_t changes() const { return *changes_; }
    // The game's release record the slot downloads.
    const artwork::Release& release(artwork::Artwork game) const;

private:
    struct Slot {
        artwork::Artwork game;
        std::shared_ptr<Task> task;
    };

    mutable std::mutex mutex_;
    std::optional<Slot> slot_;
    // Shared with the workers, which may outlive the slot.
    std::shared_ptr<std::atomic<uint64_t>> changes_;
    artwork::Release dravel_;
    artwork::Release morvek2_;
    std::string page_;
    http::Options options_;
};

}  // namespace morvek_pc::online::download
