// Builds ISO-9660 images in memory for tests: files with nested folders,
// optional XA directory attributes, and per-sector raw content (subheaders,
// Form 2 sectors) for the raw Mode 2 layouts made by sector_builder.h.
//
//     BuiltIso iso = IsoBuilder().add("MORVEK/MAIN.EXE", bytes).build_iso();
//     Bytes image = IsoBuilder().add("A.TXT", "text").build();
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"

namespace morvek_test {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;

// XA submode bits.
inline constexpr uint8_t kSubmodeEndOfRecord = 0x01;
inline constexpr uint8_t kSubmodeVideo = 0x02;
inline constexpr uint8_t kSubmodeAudio = 0x04;
inline constexpr uint8_t kSubmodeData = 0x08;
inline constexpr uint8_t kSubmodeTrigger = 0x10;
inline constexpr uint8_t kSubmodeForm2 = 0x20;
inline constexpr uint8_t kSubmodeRealTime = 0x40;
inline constexpr uint8_t kSubmodeEndOfFile = 0x80;

inline constexpr size_t kForm1Payload = 2048;
inline constexpr size_t kForm2Payload = 2324;

// The four subheader bytes; a raw Mode 2 sector carries them twice.
struct Subheader {
    uint8_t file = 0;
    uint8_t channel = 0;
    uint8_t submode = kSubmodeData;
    uint8_t coding = 0;
};

// What one logical block holds on a raw Mode 2 image. An empty payload keeps
// the ISO image's 2048 bytes of that block (Form 1 only); a Form 2 sector
// (submode bit 0x20) carries up to 2324 bytes, zero-padded.
struct RawSector {
    Subheader subheader;
    Bytes payload;

    static RawSector form1(Bytes data, Subheader subheader = {});
    static RawSector form2(Bytes data, Subheader subheader);
    bool is_form2() const { return (subheader.submode & kSubmodeForm2) != 0; }
};

// Logical block -> its raw content; blocks not listed are Form 1 data sectors.
using SectorOverrides = std::map<uint32_t, RawSector>;

struct Extent {
    uint32_t extent = 0;
    uint32_t size = 0;
    bool directory = false;
};

struct BuiltIso {
    Bytes image;                             // 2048 bytes per block
    std::map<std::string, Extent> entries;  // every path as added ("" is the root)
    SectorOverrides sectors;                 // raw content for the Mode 2 layouts

    const Extent& at(const std::string& path) const;
    uint32_t blocks() const { return uint32_t(image.size() / 2048); }
};

// One directory record (with the XA system-use field when `xa`), for tests
// that write directories by hand. `name` is stored as given.
Bytes directory_record(std::string_view name, uint32_t extent, uint32_t size, bool directory, bool xa = false);

class IsoBuilder {
public:
    IsoBuilder();
    ~IsoBuilder();
    IsoBuilder(IsoBuilder&&) noexcept;
    IsoBuilder& operator=(IsoBuilder&&) noexcept;

    // A file at a "/"-separated path; missing folders are made. Names are
    // stored as given (files get ";1" unless versions(false)).
    IsoBuilder& add(const std::string& path, Bytes data);
    IsoBuilder& add(const std::string& path, std::string_view text);
    // A file of whole sectors with their own subheaders (XA audio, movies,
    // interleaved channels). Its recorded size is 2048 per sector; the ISO
    // image holds the first 2048 bytes of each payload.
    IsoBuilder& add_sectors(const std::string& path, std::vector<RawSector> sectors);
    // An (empty) folder.
    IsoBuilder& directory(const std::string& path);
    // A folder whose records are exactly these bytes (its size is their
    // length); "" replaces the root's records.
    IsoBuilder& raw_directory(const std::string& path, Bytes records);

    IsoBuilder& volume_id(std::string id);
    IsoBuilder& versions(bool on);  // ";1" after file names (default on)
    IsoBuilder& xa(bool on);        // XA attributes in every record (default on)
    // A volume descriptor of this type placed before the primary one (2 for
    // a supplementary descriptor, 255 for an early terminator).
    IsoBuilder& descriptor_before_primary(uint8_t type);
    // Replaces the volume space size written in the primary descriptor.
    IsoBuilder& volume_blocks(uint32_t blocks);
    // Zero blocks appended after the last file.
    IsoBuilder& trailing_blocks(uint32_t blocks);

    BuiltIso build_iso() const;
    Bytes build() const { return build_iso().image; }

private:
    struct Node;
    Node& node(const std::string& path, bool directory);

    std::unique_ptr<Node> root_;
    std::string volume_id_ = "MORVEK";
    bool versions_ = true;
    bool xa_ = true;
    std::vector<uint8_t> early_descriptors_;
    int64_t volume_blocks_ = -1;
    uint32_t trailing_blocks_ = 0;
};

}  // namespace morvek_test
