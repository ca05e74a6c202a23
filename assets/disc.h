// The 2048-byte logical view of a PlayStation disc image's data track and the
// ISO-9660 file system on it. Four physical sector layouts are accepted; the
// Form 2 sectors of XA audio and movies are refused by the logical read and
// handed out whole by xa_sector.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::disc {

enum class SectorFormat : uint8_t { Iso, Mode1, Mode2, Mode2_2336 };
MORVEK_ENUM_NAMES(SectorFormat, "Iso", "Mode1", "Mode2", "Mode2_2336")

// The variant's name, as printed.
std::string_view name(SectorFormat format);
// Bytes per sector in the image file.
uint64_t raw_sector_size(SectorFormat format);
// Position of the 2048 user-data bytes inside a raw sector.
uint64_t data_offset(SectorFormat format);
// Where logical block 16, the first volume descriptor, lies in an image that
// starts at its block 0.
uint64_t probe_offset(SectorFormat format);

inline constexpr uint64_t kBlockSize = 2048;
// A raw sector: 12 sync bytes and a 4-byte header, then for Mode 2 an 8-byte
// subheader, then the data. A Mode2_2336 image keeps each sector without its
// sync bytes and header.
inline constexpr uint64_t kRawSectorSize = 2352;
inline constexpr uint64_t kSectorHeaderSize = 16;
inline constexpr uint64_t kSubheaderSize = 8;
inline constexpr size_t kXaSectorSize = kRawSectorSize - kSectorHeaderSize;
// Directories larger than this are refused before they are read.
inline constexpr uint32_t kMaxDirectorySize = 16 * 1024 * 1024;

// The little-endian u32 at `at`, which the big-endian copy after it must equal.
Result<uint32_t> both_u32(ByteSpan bytes, uint64_t at);

// One directory record as it is kept: the name in upper case without its
// ";version" suffix ("." and ".." for the two special records).
struct Entry {
    std::string name;
    uint32_t extent = 0;  // first logical block
    uint32_t size = 0;    // bytes
    bool directory = false;

    // `record` starts at the record's first byte; `length` is the length the
    // directory walk saw in that byte.
    static Result<Entry> parse(ByteSpan record, uint64_t length);

    bool operator==(const Entry&) const = default;
    MORVEK_FIELDS(name, extent, size, directory)
};

// Subheader (file, channel, submode, coding, then their copy) and the 2328
// bytes after it of one raw Mode 2 sector.
using XaSector = std::array<uint8_t, kXaSectorSize>;

class DiscFile;

// Copies share one opened image; the image is closed with the last copy (and
// the last DiscFile made from it).
class Disc final : public ReadAt {
public:
    // Probes for the primary volume descriptor in the layouts Iso, Mode2,
    // Mode1 and Mode2_2336, in that order.
    static Result<Disc> detect(std::unique_ptr<const ReadAt> source);
    // `start`: the raw sector of the source holding logical block 0.
    static Result<Disc> open(std::unique_ptr<const ReadAt> source, SectorFormat format, uint64_t start);

    uint64_t len() const override;
    // Refuses Form 2 sectors: those are read with xa_sector.
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override;

    // The whole raw Mode 2 sector of a logical block, Form 1 or Form 2.
    Result<XaSector> xa_sector(uint32_t block) const;

    // A "/"-separated path from the root, ASCII case folded; empty
    // components are skipped, so "" and "/" give the root.
    Result<Entry> find(std::string_view path) const;
    // find's record as its directory lists it, without the check that the
    // file lies inside the image (a cut image's files can end past it).
    Result<Entry> listed(std::string_view path) const;
    // find, as a readable file.
    Result<DiscFile> file(std::string_view path) const;
    // Every record of a directory except "." and "..", in directory order.
    Result<std::vector<Entry>> entries(const Entry& directory) const;

    const Entry& root() const;
    SectorFormat format() const;
    uint64_t start() const;
    const ReadAt& source() const;

private:
    struct Image;
    explicit Disc(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
    Status read_raw(uint64_t offset, std::span<uint8_t> buffer) const;

    std::shared_ptr<const Image> image_;
};

// One file of a disc's file system, readable on its own: it keeps the disc
// open. Offsets are relative to the file's first byte and bounded by its size.
class DiscFile final : public ReadAt {
public:
    // Refuses an entry whose data would lie past the end of the disc.
    static Result<DiscFile> open(Disc disc, Entry entry);

    uint64_t len() const override { return entry_.size; }
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override;

    const Entry& entry() const { return entry_; }
    const Disc& disc() const { return disc_; }

private:
    DiscFile(Disc disc, Entry entry) : disc_(std::move(disc)), entry_(std::move(entry)) {}

    Disc disc_;
    Entry entry_;
};

}  // namespace morvek_assets::disc
