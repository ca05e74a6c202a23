/*
 * Presents a disc image as a flat run of 2048-byte logical blocks, whatever its raw sector layout,
 * and walks the ISO-9660 directory tree on top of it. Opening finds the primary volume descriptor,
 * which sets the logical length and the root entry; path lookups then start at that root. File
 * reads are checked against the file's size, then against the image's length, and only then mapped
 * onto raw sectors. XA sectors take a separate route that keeps the subheader. The state lives in
 * one shared Image that open fills in before it returns the disc.
 */
#include "assets/disc.h"

#include <algorithm>
#include <cstring>

#include "assets/ascii.h"
#include "assets/format.h"

namespace morvek_assets::disc {

namespace {

// raw is the distance from one sector to the next in the source, data the offset of the first
// logical byte within a sector.
struct Layout {
    uint64_t raw;
    uint64_t data;
};

Layout layout(SectorFormat format) {
    switch (format) {
        case SectorFormat::Iso: return {kBlockSize, 0};
        case SectorFormat::Mode1: return {kRawSectorSize, kSectorHeaderSize};
        case SectorFormat::Mode2: return {kRawSectorSize, kSectorHeaderSize + kSubheaderSize};
        case SectorFormat::Mode2_2336: return {kXaSectorSize, kSubheaderSize};
    }
    return {kBlockSize, 0};
}

bool has_subheader(SectorFormat format) { return format == SectorFormat::Mode2 || format == SectorFormat::Mode2_2336; }

constexpr uint8_t kSubmodeForm2 = 0x20;
// Raw sectors fetched by one source read of the logical view.
constexpr uint64_t kChunkSectors = 32;

// Byte 0 is the descriptor type and is left to the caller; the identifier and version 1 follow, so
// 7 bytes are enough to probe with.
bool is_descriptor(ByteSpan bytes) {
    return bytes.size() >= 7 && std::memcmp(bytes.data() + 1, "CD001", 5) == 0 && bytes[6] == 1;
}

}  // namespace

std::string_view name(SectorFormat format) { return enum_names(format)[static_cast<size_t>(format)]; }
uint64_t raw_sector_size(SectorFormat format) { return layout(format).raw; }
uint64_t data_offset(SectorFormat format) { return layout(format).data; }
// Volume descriptors begin at logical block 16. For a plain ISO that is byte 16 * 2048 = 32768.
uint64_t probe_offset(SectorFormat format) { return 16 * layout(format).raw + layout(format).data; }

// ISO-9660 stores such numbers twice, little-endian and then big-endian, in 8 bytes; a mismatch is
// an error rather than a choice between the two.
Result<uint32_t> both_u32(ByteSpan bytes, uint64_t at) {
    const uint32_t little = MORVEK_TRY(u32_le(bytes, at));
    const uint32_t big = MORVEK_TRY(u32_be(bytes, at + 4));
    if (little != big) return fail("Inconsistent ISO byte orders");
    return little;
}

Result<Entry> Entry::parse(ByteSpan record, uint64_t length) {
    // 33 fixed bytes plus a name of at least one byte.
    if (length < 34) return fail("Invalid ISO directory record length");
    const ByteSpan first = MORVEK_TRY(slice(record, 0, 1));
    if (first[0] != length) return fail("Invalid ISO directory record length");
    const ByteSpan r = MORVEK_TRY(slice(record, 0, length));
    // Byte 1 is the extended attribute length, bit 0x80 of byte 25 marks a file continued in
    // another record, and bytes 26 and 27 describe interleaving. With all of them zero, the file
    // is one contiguous run of blocks from its extent.
    if (r[1] != 0 || (r[25] & 0x80) != 0 || r[26] != 0 || r[27] != 0)
        return fail("Unsupported ISO extended, interleaved or multi-extent entry");
    Entry entry;
    entry.extent = MORVEK_TRY(both_u32(r, 2));
    entry.size = MORVEK_TRY(both_u32(r, 10));
    const size_t name_length = r[32];
    // Must come before the subspan below, which does no bounds check of its own.
    if (length < 33 + name_length) return fail("Truncated ISO filename");
    const ByteSpan raw_name = r.subspan(33, name_length);
    // ISO-9660 names a directory itself with the single byte 0 and its parent with the single byte
    // 1.
    if (name_length == 1 && raw_name[0] == 0) {
        entry.name = ".";
    } else if (name_length == 1 && raw_name[0] == 1) {
        entry.name = "..";
    } else {
        std::string decoded = MORVEK_TRY(text(raw_name));
        // Drops the version suffix: "FILE.DAT;1" becomes "FILE.DAT".
        if (const size_t semicolon = decoded.find(';'); semicolon != std::string::npos) decoded.resize(semicolon);
        for (char& c : decoded) c = ascii::upper(c);
        entry.name = std::move(decoded);
    }
    entry.directory = (r[25] & 0x02) != 0;
    return entry;
}

// start counts raw sectors of the source, while len counts logical bytes from that start.
struct Disc::Image {
    std::unique_ptr<const ReadAt> source;
    Entry root;
    uint64_t start = 0;
    uint64_t len = 0;
    SectorFormat format = SectorFormat::Iso;
};

Result<Disc> Disc::detect(std::unique_ptr<const ReadAt> source) {
    for (SectorFormat format : {SectorFormat::Iso, SectorFormat::Mode2, SectorFormat::Mode1, SectorFormat::Mode2_2336}) {
        // A failed read, as on an image too short for this layout, just moves on to the next one.
        // The source is handed over only after a match, so it is still there for the remaining
        // probes.
        auto probe = source->read(probe_offset(format), 7);
        if (probe.ok() && is_descriptor(*probe)) return open(std::move(source), format, 0);
    }
    return fail("Not a supported ISO or raw PlayStation disc image");
}

Result<Disc> Disc::open(std::unique_ptr<const ReadAt> source, SectorFormat format, uint64_t start) {
    // The division drops an incomplete sector at the end of the source.
    const uint64_t sectors = source->len() / raw_sector_size(format);
    // Keeps the subtraction below from wrapping around.
    if (start > sectors) return fail("CUE index outside image");
    auto image = std::make_shared<Image>();
    image->source = std::move(source);
    image->start = start;
    image->len = (sectors - start) * kBlockSize;
    image->format = format;
    // The disc shares the image, so its reads work at once, bounded by the source's size until the
    // volume size is known.
    Disc disc(image);
    for (uint64_t block = 16; block < 48; ++block) {
        const Bytes descriptor = MORVEK_TRY(disc.read(block * kBlockSize, kBlockSize));
        if (!is_descriptor(descriptor)) return fail("Invalid ISO-9660 volume descriptor");
        const uint8_t type = descriptor[0];
        if (type == 255) break;
        if (type != 1) continue;
        // 2048 as a 16-bit number in both byte orders: 00 08, then 08 00.
        if (descriptor[128] != 0x00 || descriptor[129] != 0x08 || descriptor[130] != 0x08 || descriptor[131] != 0x00)
            return fail("Only 2048-byte ISO logical blocks are supported");
        const uint32_t volume_blocks = MORVEK_TRY(both_u32(descriptor, 80));
        // The volume may end before the source does, but a larger claimed size must not extend the
        // readable range.
        image->len = std::min(image->len, uint64_t(volume_blocks) * kBlockSize);
        const ByteSpan root_record = ByteSpan(descriptor).subspan(156);
        // The record's first byte is its own length; parse checks it against the bytes left in the
        // descriptor.
        image->root = MORVEK_TRY(Entry::parse(root_record, root_record[0]));
        if (!image->root.directory) return fail("ISO root is not a directory");
        return disc;
    }
    return fail("No primary ISO-9660 volume descriptor");
}

uint64_t Disc::len() const { return image_->len; }
const Entry& Disc::root() const { return image_->root; }
SectorFormat Disc::format() const { return image_->format; }
uint64_t Disc::start() const { return image_->start; }
// The reference stays valid as long as some Disc still shares the image.
const ReadAt& Disc::source() const { return *image_->source; }

Status Disc::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const {
    MORVEK_TRY(check_span(offset, buffer.size(), image_->len));
    if (buffer.empty()) return {};
    return read_raw(offset, buffer);
}

// Maps an already checked logical range onto raw sectors. Runs of sectors are
// fetched with one source read each, from the first byte the range needs of
// its first sector (the submode byte on XA layouts) to its last data byte.
Status Disc::read_raw(uint64_t offset, std::span<uint8_t> buffer) const {
    const Image& image = *image_;
    const ReadAt& source = *image.source;
    // Without headers between the blocks, the logical range is contiguous in the source and needs
    // no scratch copy.
    if (image.format == SectorFormat::Iso) return source.read_exact_at(image.start * kBlockSize + offset, buffer);

    const auto [raw, data] = layout(image.format);
    const bool subheader = has_subheader(image.format);
    Bytes scratch;
    size_t done = 0;
    uint64_t position = offset;
    while (done < buffer.size()) {
        const uint64_t first = position / kBlockSize;
        const uint64_t within = position % kBlockSize;
        const uint64_t end = std::min(position + (buffer.size() - done), (first + kChunkSectors) * kBlockSize);
        // end is exclusive, so a range that ends on a block boundary does not pull in the next
        // sector. Offset 2000 with 100 bytes gives end 2100, first 0 and last 1: 48 bytes come
        // from block 0 and 52 from block 1.
        const uint64_t last = (end - 1) / kBlockSize;
        // Offset inside the first sector at which the source read begins.
        const uint64_t head = subheader ? data - 6 : data + within;
        const uint64_t read_from = (first + image.start) * raw + head;
        const uint64_t read_to = (last + image.start) * raw + data + (end - last * kBlockSize);
        scratch.resize(read_to - read_from);
        MORVEK_TRY(source.read_exact_at(read_from, scratch));
        for (uint64_t block = first; block <= last; ++block) {
            // Index in scratch of byte x of this raw sector (x >= head for the first).
            const auto at = [&, raw = raw](uint64_t x) { return (block - first) * raw + x - head; };
            // Form 2 sectors have a different data size, so they do not fit the 2048-byte block
            // view. On this error, buffer may already hold data from earlier sectors.
            if (subheader && (scratch[at(data - 6)] & kSubmodeForm2) != 0)
                return fail("XA Form 2 sector requires the audio/movie stream reader");
            const uint64_t from = block == first ? within : 0;
            const uint64_t to = block == last ? end - block * kBlockSize : kBlockSize;
            std::memcpy(buffer.data() + done, scratch.data() + at(data + from), to - from);
            done += to - from;
        }
        position = end;
    }
    return {};
}

Result<XaSector> Disc::xa_sector(uint32_t block) const {
    const Image& image = *image_;
    const uint64_t at = uint64_t(block) * kBlockSize;
    // Checks the block number against the logical length, although the read below goes directly to
    // the source.
    MORVEK_TRY(check_span(at, kBlockSize, image.len));
    if (!has_subheader(image.format)) return fail("XA audio requires a raw Mode 2 BIN/CUE image");
    // The whole sector from its subheader on.
    const Layout sector_layout = layout(image.format);
    // Stepping back from the data gives the subheader's start in both XA layouts; in the 2336-byte
    // one that is the sector's first byte.
    const uint64_t position = (image.start + block) * sector_layout.raw + sector_layout.data - kSubheaderSize;
    XaSector sector{};
    MORVEK_TRY(image.source->read_exact_at(position, sector));
    // The 4-byte subheader is stored twice in a row, and the copies must agree.
    if (std::memcmp(sector.data(), sector.data() + 4, 4) != 0)
        return fail(morvek_assets::format("Inconsistent XA subheaders at sector {}", block));
    return sector;
}

Result<std::vector<Entry>> Disc::entries(const Entry& directory) const {
    // The size limit comes before the read, which brings the whole directory into memory.
    if (!directory.directory || directory.size > kMaxDirectorySize) return fail("Invalid or excessive ISO directory");
    const DiscFile file = MORVEK_TRY(DiscFile::open(*this, directory));
    const Bytes records = MORVEK_TRY(file.read(0, directory.size));
    std::vector<Entry> kept;
    uint64_t position = 0;
    while (position < records.size()) {
        const uint64_t length = records[position];
        if (length == 0) {
            // Records do not cross blocks, so a zero length means padding up to the next one:
            // position 2000 moves to 2048.
            position = (position / kBlockSize + 1) * kBlockSize;
            continue;
        }
        if (position % kBlockSize + length > kBlockSize) return fail("ISO directory record crosses a sector");
        if (position + length > records.size()) return fail("Truncated ISO directory");
        Entry entry = MORVEK_TRY(Entry::parse(ByteSpan(records).subspan(position), length));
        if (entry.name != "." && entry.name != "..") kept.push_back(std::move(entry));
        position += length;
    }
    return kept;
}

Result<Entry> Disc::find(std::string_view path) const {
    Entry current = MORVEK_TRY(listed(path));
    // A crafted record must not make a later read of the file allocate
    // far more than the image holds.
    MORVEK_TRY(DiscFile::open(*this, current));
    return current;
}

// Resolves a path from the root, reading one directory per component. Entry's extent is not
// checked for the last component; find adds that.
Result<Entry> Disc::listed(std::string_view path) const {
    std::vector<std::string_view> components;
    // Empty components are dropped, so "/A//B/" is the same as "A/B", and an empty path yields the
    // root.
    for (size_t begin = 0; begin <= path.size();) {
        size_t slash = path.find('/', begin);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > begin) components.push_back(path.substr(begin, slash - begin));
        begin = slash + 1;
    }
    for (std::string_view component : components)
        if (component == "." || component == "..") return fail("Disc paths cannot traverse parent directories");

    Entry current = image_->root;
    for (std::string_view component : components) {
        // Fails if the previous component named a file, since entries accepts directories alone.
        const std::vector<Entry> listed = MORVEK_TRY(entries(current));
        auto match = std::find_if(listed.begin(), listed.end(),
                                  [&](const Entry& entry) { return ascii::iequal(entry.name, component); });
        if (match == listed.end()) return fail(morvek_assets::format("Missing disc file {}", path));
        // Copied, because the list goes away at the end of this pass.
        current = *match;
    }
    return current;
}

Result<DiscFile> Disc::file(std::string_view path) const {
    Entry entry = MORVEK_TRY(find(path));
    return DiscFile::open(*this, std::move(entry));
}

Result<DiscFile> DiscFile::open(Disc disc, Entry entry) {
    // An empty file may have any extent, as no data is read from it. The sum is made in 64 bits,
    // so a large 32-bit extent cannot wrap.
    if (entry.size != 0 && uint64_t(entry.extent) * kBlockSize + entry.size > disc.len())
        return fail(morvek_assets::format("ISO entry {} lies past the end of the image", entry.name));
    return DiscFile(std::move(disc), std::move(entry));
}

Status DiscFile::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const {
    // Stops a read at the file's own end, where the disc's check would let it run on into the
    // blocks that follow.
    MORVEK_TRY(check_span(offset, buffer.size(), entry_.size));
    return disc_.read_exact_at(uint64_t(entry_.extent) * kBlockSize + offset, buffer);
}

}  // namespace morvek_assets::disc
