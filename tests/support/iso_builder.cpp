/*
 * Turns a tree of files and folders into an ISO-9660 image in memory. The setters fill a tree of
 * Nodes through node(), and build_iso() lays it out in passes that depend on each other: order and
 * number the folders, size them, hand out blocks, then write descriptors, path tables, directories
 * and files. The result also maps paths to extents, and block numbers to raw sectors with their XA
 * subheaders, since the image itself holds 2048 bytes per block.
 */
#include "tests/support/iso_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>

namespace morvek_test {

using morvek_assets::store_u16_be;
using morvek_assets::store_u16_le;
using morvek_assets::store_u32_be;
using morvek_assets::store_u32_le;

namespace {

constexpr uint32_t kBlock = 2048;

// Rounds up: 0 bytes take 0 blocks, 2048 take 1 and 2049 take 2.
uint32_t blocks_for(uint64_t bytes) { return uint32_t((bytes + kBlock - 1) / kBlock); }

// ISO-9660 stores many numbers twice, little-endian first: 2048 becomes 00 08 00 00 00 00 08 00.
void put_both32(uint8_t* p, uint32_t v) {
    store_u32_le(p, v);
    store_u32_be(p + 4, v);
}
void put_both16(uint8_t* p, uint16_t v) {
    store_u16_le(p, v);
    store_u16_be(p + 2, v);
}
// Pads with spaces and cuts longer text, without a terminating zero.
void put_text(uint8_t* p, size_t width, std::string_view text) {
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

// Empty parts are dropped, so "/A//B/" gives A and B, and an empty path gives no parts, which
// node() takes as the root.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t slash = path.find('/', begin);
        if (slash == std::string::npos) slash = path.size();
        if (slash > begin) parts.push_back(path.substr(begin, slash - begin));
        begin = slash + 1;
    }
    return parts;
}

// A record has 33 fixed bytes, the name, a pad byte when the name's length is even, and 14 bytes
// of XA data if wanted. The total is therefore even: "A.BIN;1", 7 characters, takes 40 bytes, or
// 54 with XA.
size_t record_length(size_t name_length, bool xa) {
    return 33 + name_length + (name_length % 2 == 0 ? 1 : 0) + (xa ? 14 : 0);
}

// Record bytes with a raw identifier (also "\0" and "\1").
Bytes make_record(std::string_view identifier, uint32_t extent, uint32_t size, bool directory, bool xa,
                  uint16_t attributes, uint8_t file_number) {
    Bytes r(record_length(identifier.size(), xa), 0);
    // The length is stored in one byte, so a record must stay within 255 bytes; with XA data that
    // allows names of up to 207 characters.
    r[0] = uint8_t(r.size());
    put_both32(&r[2], extent);
    put_both32(&r[10], size);
    // The year counts from 1900, so this is 1 January 1995; a fixed date keeps images the same
    // from run to run.
    const uint8_t date[7] = {95, 1, 1, 0, 0, 0, 0};
    std::memcpy(&r[18], date, 7);
    r[25] = directory ? 0x02 : 0x00;
    put_both16(&r[28], 1);
    r[32] = uint8_t(identifier.size());
    std::memcpy(&r[33], identifier.data(), identifier.size());
    // Placed from the record's end, which skips the pad byte whatever the name's length. The first
    // four bytes, the owner ids, stay zero.
    if (xa) {
        uint8_t* x = &r[r.size() - 14];
        store_u16_be(x + 4, attributes);
        x[6] = 'X';
        x[7] = 'A';
        x[8] = file_number;
    }
    return r;
}

}  // namespace

// The factory decides the form: the Form 2 bit is cleared here and set in form2(), whatever the
// given subheader says, and its other bits are kept.
RawSector RawSector::form1(Bytes data, Subheader subheader) {
    subheader.submode = uint8_t(subheader.submode & ~kSubmodeForm2);
    return RawSector{subheader, std::move(data)};
}

RawSector RawSector::form2(Bytes data, Subheader subheader) {
    subheader.submode = uint8_t(subheader.submode | kSubmodeForm2);
    return RawSector{subheader, std::move(data)};
}

// Paths are looked up as they were given to the builder, without ";1"; the root is the empty path.
// A missing path fails the test and returns a static empty extent, so the reference stays valid.
const Extent& BuiltIso::at(const std::string& path) const {
    auto it = entries.find(path);
    if (it == entries.end()) {
        ADD_FAILURE() << "no entry " << path << " in the built image";
        static const Extent none;
        return none;
    }
    return it->second;
}

// Takes the identifier as it is, adding no version; the records can be joined up for
// raw_directory().
Bytes directory_record(std::string_view name, uint32_t extent, uint32_t size, bool directory, bool xa) {
    return make_record(name, extent, size, directory, xa, directory ? 0x8D55 : 0x0D55, 0);
}

struct IsoBuilder::Node {
    std::string name;  // as given
    std::string path;  // as given, from the root
    bool directory = false;
    Bytes data;
    std::vector<RawSector> sectors;
    bool has_sectors = false;
    std::optional<Bytes> raw_records;
    std::vector<std::unique_ptr<Node>> children;

    // Laid out by build_iso.
    uint32_t extent = 0;
    // In bytes. Raw sectors count as 2048 each, whatever their payload.
    uint32_t size = 0;
    uint16_t number = 0;  // path table number of a directory
    // The root is its own parent, as its ".." record and path table entry require.
    Node* parent = nullptr;

    // Folders carry no version number, even with versions on.
    std::string identifier(bool versions) const { return directory || !versions ? name : name + ";1"; }
};

IsoBuilder::IsoBuilder() : root_(std::make_unique<Node>()) { root_->directory = true; }
// Defaulted here, where Node is complete, as unique_ptr needs to destroy it.
IsoBuilder::~IsoBuilder() = default;
IsoBuilder::IsoBuilder(IsoBuilder&&) noexcept = default;
IsoBuilder& IsoBuilder::operator=(IsoBuilder&&) noexcept = default;

// Walks the path from the root, making what is missing, and returns the existing node when there
// is one, so adding a file again replaces its contents. A clash between file and folder is
// reported, and the walk goes on with the node that was there first.
IsoBuilder::Node& IsoBuilder::node(const std::string& path, bool directory) {
    Node* current = root_.get();
    const auto parts = split(path);
    if (parts.empty() && !directory) ADD_FAILURE() << "a file needs a name";
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        auto it = std::find_if(current->children.begin(), current->children.end(),
                               [&](const auto& child) { return child->name == parts[i]; });
        if (it == current->children.end()) {
            auto child = std::make_unique<Node>();
            child->name = parts[i];
            child->path = current->path.empty() ? parts[i] : current->path + "/" + parts[i];
            // Every part before the last is a folder: "A/B.BIN" makes the folder A and the file
            // B.BIN.
            child->directory = !last || directory;
            current->children.push_back(std::move(child));
            // push_back() may have moved the vector's storage, so the iterator is taken anew.
            it = current->children.end() - 1;
        } else if ((*it)->directory != (!last || directory)) {
            ADD_FAILURE() << path << ": a file and a folder of the same name";
        }
        current = it->get();
    }
    return *current;
}

IsoBuilder& IsoBuilder::add(const std::string& path, Bytes data) {
    node(path, false).data = std::move(data);
    return *this;
}

IsoBuilder& IsoBuilder::add(const std::string& path, std::string_view text) {
    return add(path, Bytes(text.begin(), text.end()));
}

IsoBuilder& IsoBuilder::add_sectors(const std::string& path, std::vector<RawSector> sectors) {
    Node& file = node(path, false);
    file.sectors = std::move(sectors);
    // Stays set, so sectors win over bytes given to add() for the same path, in either order.
    file.has_sectors = true;
    return *this;
}

IsoBuilder& IsoBuilder::directory(const std::string& path) {
    node(path, true);
    return *this;
}

IsoBuilder& IsoBuilder::raw_directory(const std::string& path, Bytes records) {
    // Replaces the records of the folder in the image. Children added below it are still given
    // blocks and listed in the result, but the folder names them only if `records` does.
    node(path, true).raw_records = std::move(records);
    return *this;
}

IsoBuilder& IsoBuilder::volume_id(std::string id) {
    volume_id_ = std::move(id);
    return *this;
}
IsoBuilder& IsoBuilder::versions(bool on) {
    versions_ = on;
    return *this;
}
IsoBuilder& IsoBuilder::xa(bool on) {
    xa_ = on;
    return *this;
}
IsoBuilder& IsoBuilder::descriptor_before_primary(uint8_t type) {
    early_descriptors_.push_back(type);
    return *this;
}
// Changes the size stated in the primary descriptor, not the image, so the two can be made to
// disagree.
IsoBuilder& IsoBuilder::volume_blocks(uint32_t blocks) {
    volume_blocks_ = blocks;
    return *this;
}
IsoBuilder& IsoBuilder::trailing_blocks(uint32_t blocks) {
    trailing_blocks_ = blocks;
    return *this;
}

BuiltIso IsoBuilder::build_iso() const {
    // Folders in breadth-first order (the path table's order), children
    // sorted by identifier as ISO-9660 wants.
    std::vector<Node*> folders;
    // Filled folder by folder, which is also the order in which the files get their blocks.
    std::vector<Node*> files;
    {
        std::deque<Node*> queue{root_.get()};
        // Although the method is const, it writes the layout fields of the nodes and sorts their
        // children. These are worked out anew on each call, so building twice works, but two
        // threads must not build from the same builder at once.
        root_->parent = root_.get();
        while (!queue.empty()) {
            Node* folder = queue.front();
            queue.pop_front();
            folders.push_back(folder);
            // Numbers start at 1 for the root. A folder leaves the queue before its children do,
            // so a parent's number is smaller than theirs.
            folder->number = uint16_t(folders.size());
            std::sort(folder->children.begin(), folder->children.end(), [&](const auto& a, const auto& b) {
                return a->identifier(versions_) < b->identifier(versions_);
            });
            for (auto& child : folder->children) {
                child->parent = folder;
                if (child->directory)
                    queue.push_back(child.get());
                else
                    files.push_back(child.get());
            }
        }
    }

    // Directory sizes: records never cross a block.
    for (Node* folder : folders) {
        if (folder->raw_records) {
            // Taken as it is, so the stated size need not be a multiple of 2048.
            folder->size = uint32_t(folder->raw_records->size());
            continue;
        }
        uint32_t position = 0;
        auto place = [&](size_t length) {
            // With 48-byte records, 42 fill 2016 bytes of a block; the 43rd would end at 2064, so
            // it starts at 2048 and the folder takes two blocks.
            if (position % kBlock + length > kBlock) position = (position / kBlock + 1) * kBlock;
            position += uint32_t(length);
        };
        // Room for the records of the folder itself and of its parent, whose identifiers are one
        // byte long.
        place(record_length(1, xa_));
        place(record_length(1, xa_));
        for (auto& child : folder->children) place(record_length(child->identifier(versions_).size(), xa_));
        folder->size = blocks_for(position) * kBlock;
    }

    // Path tables.
    Bytes path_l, path_m;
    for (Node* folder : folders) {
        // The root's identifier is a single zero byte, since its name is empty.
        const std::string id = folder == root_.get() ? std::string(1, '\0') : folder->name;
        // Entries have an even length: "SUB" takes 8 + 3 + 1 = 12 bytes, as does "DATA" with 8 +
        // 4.
        Bytes entry(8 + id.size() + (id.size() % 2), 0);
        entry[0] = uint8_t(id.size());
        std::memcpy(&entry[8], id.data(), id.size());
        Bytes l = entry, m = entry;
        store_u16_le(&l[6], folder->parent->number);
        store_u16_be(&m[6], folder->parent->number);
        path_l.insert(path_l.end(), l.begin(), l.end());
        path_m.insert(path_m.end(), m.begin(), m.end());
    }

    // Block allocation.
    const uint32_t descriptors = 16 + uint32_t(early_descriptors_.size());  // block of the primary
    // Skips the primary descriptor and the terminator. Without early descriptors these are blocks
    // 16 and 17; if either path table fits in one block, they take 18 and 19 and the root folder
    // begins at 20.
    uint32_t next = descriptors + 2;
    const uint32_t path_l_block = next;
    next += blocks_for(path_l.size());
    const uint32_t path_m_block = next;
    next += blocks_for(path_m.size());
    // Every extent has to be known before a record is written, because a folder's records hold the
    // extents of its children and its parent.
    for (Node* folder : folders) {
        folder->extent = next;
        next += blocks_for(folder->size);
    }
    for (Node* file : files) {
        file->size = file->has_sectors ? uint32_t(file->sectors.size()) * kBlock : uint32_t(file->data.size());
        // An empty file takes no blocks, so it shares its extent with whatever comes next.
        file->extent = next;
        next += blocks_for(file->size);
    }
    next += trailing_blocks_;

    BuiltIso built;
    // Starts as zeros, which the rest relies on for unused fields, the tails of blocks and the
    // trailing blocks.
    built.image.assign(size_t(next) * kBlock, 0);
    uint8_t* image = built.image.data();
    auto block_at = [&](uint32_t block) { return image + size_t(block) * kBlock; };

    // Volume descriptors.
    auto descriptor_head = [&](uint8_t* d, uint8_t type) {
        d[0] = type;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
    };
    for (size_t i = 0; i < early_descriptors_.size(); ++i) {
        uint8_t* d = block_at(16 + uint32_t(i));
        descriptor_head(d, early_descriptors_[i]);
        if (early_descriptors_[i] == 2) {
            // A Joliet-like supplementary descriptor pointing at the same tree.
            put_both16(d + 128, 2048);
            Bytes root = make_record(std::string_view("\0", 1), root_->extent, root_->size, true, false, 0, 0);
            std::memcpy(d + 156, root.data(), root.size());
        }
    }
    {
        uint8_t* d = block_at(descriptors);
        descriptor_head(d, 1);
        put_text(d + 8, 32, "PLAYSTATION");
        put_text(d + 40, 32, volume_id_);
        // A negative value means none was set, and the true block count, trailing blocks included,
        // is stated.
        put_both32(d + 80, volume_blocks_ >= 0 ? uint32_t(volume_blocks_) : next);
        put_both16(d + 120, 1);
        put_both16(d + 124, 1);
        put_both16(d + 128, 2048);
        put_both32(d + 132, uint32_t(path_l.size()));
        store_u32_le(d + 140, path_l_block);
        store_u32_be(d + 148, path_m_block);
        // Written without XA data even when xa_ is on: the field from 156 to 189 holds exactly the
        // 34 bytes of a plain record. The length is passed to string_view because "\0" alone would
        // be read as an empty string.
        Bytes root = make_record(std::string_view("\0", 1), root_->extent, root_->size, true, false, 0, 0);
        std::memcpy(d + 156, root.data(), root.size());
        // Blanks the text fields from 190 up to 813, where the dates begin.
        put_text(d + 190, 623, "");
        // A date is 16 digits and a zone byte, which stays zero, so the four fields lie 17 bytes
        // apart. The last two are all '0' digits, the mark for a date not given.
        const char* date = "1995010100000000";
        for (int at : {813, 830}) std::memcpy(d + at, date, 16);
        for (int at : {847, 864}) std::memset(d + at, '0', 16);
        d[881] = 1;
        if (xa_) std::memcpy(d + 1024, "CD-XA001", 8);
        descriptor_head(block_at(descriptors + 1), 255);
    }
    std::memcpy(block_at(path_l_block), path_l.data(), path_l.size());
    std::memcpy(block_at(path_m_block), path_m.data(), path_m.size());

    // Directories.
    for (Node* folder : folders) {
        uint8_t* out = block_at(folder->extent);
        if (folder->raw_records) {
            if (!folder->raw_records->empty()) std::memcpy(out, folder->raw_records->data(), folder->raw_records->size());
            continue;
        }
        uint32_t position = 0;
        auto put = [&](const Bytes& record) {
            // The same rule as in the sizing pass; the two must change together, or records would
            // run past the size given to the folder.
            if (position % kBlock + record.size() > kBlock) position = (position / kBlock + 1) * kBlock;
            std::memcpy(out + position, record.data(), record.size());
            position += uint32_t(record.size());
        };
        put(make_record(std::string_view("\0", 1), folder->extent, folder->size, true, xa_, 0x8D55, 0));
        put(make_record(std::string_view("\1", 1), folder->parent->extent, folder->parent->size, true, xa_, 0x8D55, 0));
        for (auto& child : folder->children) {
            uint16_t attributes = child->directory ? 0x8D55 : 0x0D55;
            uint8_t file_number = 0;
            if (child->has_sectors) {
                // One Form 2 sector is enough to mark the whole file, and its file number comes
                // from the first sector's subheader. make_record() drops both when XA data is off.
                const bool form2 = std::any_of(child->sectors.begin(), child->sectors.end(),
                                               [](const RawSector& s) { return s.is_form2(); });
                if (form2) attributes = 0x3555;  // Form 2, interleaved
                if (!child->sectors.empty()) file_number = child->sectors.front().subheader.file;
            }
            put(make_record(child->identifier(versions_), child->extent, child->size, child->directory, xa_, attributes,
                            file_number));
        }
    }

    // Files.
    for (Node* file : files) {
        uint8_t* out = block_at(file->extent);
        if (!file->has_sectors) {
            if (!file->data.empty()) std::memcpy(out, file->data.data(), file->data.size());
            continue;
        }
        for (size_t i = 0; i < file->sectors.size(); ++i) {
            const RawSector& sector = file->sectors[i];
            const size_t limit = sector.is_form2() ? kForm2Payload : kForm1Payload;
            if (sector.payload.size() > limit) ADD_FAILURE() << file->path << ": sector " << i << " payload too long";
            // The image takes at most 2048 bytes of a sector; a longer payload is whole only in
            // `sectors`, under its block number. A payload over the limit fails the test but is
            // still stored.
            if (!sector.payload.empty()) std::memcpy(out + i * kBlock, sector.payload.data(), std::min<size_t>(kBlock, sector.payload.size()));
            built.sectors[file->extent + uint32_t(i)] = sector;
        }
    }

    // The descriptor set and each file end a record on real discs.
    auto mark_end = [&](uint32_t block) {
        // A block that already has a raw sector keeps it. The added one carries just the
        // subheader, with an empty payload.
        if (built.sectors.count(block) == 0)
            built.sectors[block] = RawSector{Subheader{0, 0, kSubmodeData | kSubmodeEndOfRecord | kSubmodeEndOfFile, 0}, {}};
    };
    mark_end(descriptors + 1);
    // A file of 5000 bytes at block 21 takes three blocks, so 23 is marked. Empty files are left
    // out, since for them the sum would give the block before their extent.
    for (Node* file : files)
        if (!file->has_sectors && file->size > 0) mark_end(file->extent + blocks_for(file->size) - 1);

    std::function<void(const Node&)> list = [&](const Node& n) {
        // Folders are listed as well as files, the root under the empty path.
        built.entries[n.path] = Extent{n.extent, n.size, n.directory};
        for (const auto& child : n.children) list(*child);
    };
    list(*root_);
    return built;
}

}  // namespace morvek_test
