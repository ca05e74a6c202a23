// The byte source of every disc read: the one image file holding the user's
// data track, read at absolute offsets checked against its size. A source may
// record which pages of the image it reads into a shared page set (the pages
// of the disc page cache).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "assets/bytes.h"
#include "assets/cache.h"
#include "assets/disc.h"
#include "assets/result.h"
#include "pc/source/archive.h"

namespace morvek_pc::source::platform {

// Ordered set of the page numbers (pages of cache::kPageSize bytes) read from
// an image; shared between the sources recording into it and whoever ships
// the pages.
class PageSet {
public:
    // Adds every page touched by the bytes offset ... end - 1 (none when
    // end == offset).
    morvek_assets::Status add(uint64_t offset, uint64_t end);
    // The recorded pages, ascending.
    morvek_assets::Result<std::vector<uint32_t>> pages() const;

private:
    mutable std::mutex mutex_;
    std::set<uint32_t> pages_;
    // Set when an insertion failed half-way; the set is then not trusted.
    bool poisoned_ = false;
};

class DiscSource final : public morvek_assets::ReadAt {
public:
    // "{path}: {error}" when the file cannot be opened; "{path} is not a file
    // or folder" for anything else (a FIFO, a device), without waiting.
    static morvek_assets::Result<DiscSource> open(const std::filesystem::path& path);

    DiscSource(DiscSource&& other) noexcept;
    DiscSource& operator=(DiscSource&& other) noexcept;
    DiscSource(const DiscSource&) = delete;
    DiscSource& operator=(const DiscSource&) = delete;
    ~DiscSource() override;

    // From now on every checked read first adds its pages to `pages`.
    void record_into(std::shared_ptr<PageSet> pages) { recording_ = std::move(pages); }
    const std::shared_ptr<PageSet>& recording() const { return recording_; }

    // The file's length when it was opened.
    uint64_t len() const override { return size_; }
    // One positional read per request, so reads never share a file offset.
    morvek_assets::Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override;

private:
    DiscSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    uint64_t size_ = 0;
    std::shared_ptr<PageSet> recording_;
};

// Opens what the user gave (folder, archive, CUE sheet or image) as a disc,
// optionally recording the pages read into `pages`; archives are resolved
// through `cache`. A path that is neither a file nor a folder is refused
// before anything is opened.
morvek_assets::Result<morvek_assets::disc::Disc> open_disc_recording(
    const std::filesystem::path& path, std::shared_ptr<PageSet> pages,
    archive::DiscCache& cache = archive::run_cache());
morvek_assets::Result<morvek_assets::disc::Disc> open_disc(const std::filesystem::path& path,
                                                           archive::DiscCache& cache = archive::run_cache());

}  // namespace morvek_pc::source::platform
