/*
 * Checks a volume's header, walks its directory records once in order and builds a sorted map from
 * normalised path to byte range, which lookups then search. Directory records fill a table local
 * to that walk, from which later records take their parent's path. Stored paths and requested
 * names go through the same normalisation, so the two can be compared byte for byte. No entry data
 * is read here: a lookup hands back the range alone.
 */
#include "assets/afs.h"

#include <cstring>
#include <unordered_map>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/parse.h"
#include "assets/shift_jis.h"

namespace morvek_assets::afs {

namespace {

void normalise_in_place(std::string& path) {
    for (char& c : path) c = c == '\\' ? '/' : ascii::upper(c);
}

}  // namespace

std::string normalise(std::string_view path) {
    std::string out(path);
    normalise_in_place(out);
    return out;
}

namespace {

Error path_too_long(uint32_t record) {
    return fail(format("AFS path of record {} exceeds {} bytes", record, kMaxPathLength));
}

}  // namespace

Result<Afs> Afs::read(const ReadAt& file) {
    const Bytes header = MORVEK_TRY(file.read(0, 20));
    if (std::memcmp(header.data(), "AFS_VOL_200", 11) != 0) return fail("Not an AFS_VOL_200 volume");
    const uint32_t count = load_u32_be(header.data() + 12);
    if (count > kMaxEntries) return fail("Excessive AFS entry count");
    const uint32_t directory_offset = load_u32_be(header.data() + 16);
    // The limit on count keeps this read to 100000 * 36 = 3600000 bytes, whatever the header
    // claims.
    const Bytes records = MORVEK_TRY(file.read(directory_offset, uint64_t(count) * kRecordSize));

    Afs afs;
    // A directory's path by its record index; a record names only earlier ones.
    std::unordered_map<uint32_t, std::string> directories;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = records.data() + size_t(i) * kRecordSize;
        if (record[0] != 'I' || record[1] != 'X') return fail(format("Invalid AFS record {}", i));

        const uint8_t* name_field = record + 16;
        // A name that fills all 20 bytes has no terminator, so the scan must stop at the field's
        // end.
        const size_t name_length = strnlen(reinterpret_cast<const char*>(name_field), 20);
        const auto name = shift_jis::decode_strict(ByteSpan(name_field, name_length));
        if (!name) return fail("Invalid Shift-JIS AFS filename");

        std::string path;
        // "@5:MAP.MAD" is MAP.MAD inside the directory that record 5 defined: if that is K:/WORK,
        // the path becomes K:/WORK/MAP.MAD.
        if (!name->empty() && (*name)[0] == '@') {
            const std::string_view reference = std::string_view(*name).substr(1);
            const size_t colon = reference.find(':');
            if (colon == std::string_view::npos) return fail("Invalid AFS parent reference");
            const auto index = parse_int<uint64_t>(reference.substr(0, colon));
            if (!index.ok()) return fail("Invalid AFS parent index");
            // Compared in 64 bits before the cast, so 4294967301 cannot wrap round to 5. A parent
            // that is a file record counts as missing, since the table holds directories only.
            const auto parent = *index < i ? directories.find(uint32_t(*index)) : directories.end();
            if (parent == directories.end()) return fail("Missing AFS parent directory");
            const std::string_view rest = reference.substr(colon + 1);
            if (parent->second.size() + 1 + rest.size() > kMaxPathLength) return path_too_long(i);
            path.reserve(parent->second.size() + 1 + rest.size());
            path.append(parent->second).append("/").append(rest);
        } else {
            path = *name;
        }
        // Must follow the decoding: the second byte of a Shift-JIS character can be 0x5C, which
        // would be taken for a backslash.
        normalise_in_place(path);

        const uint16_t type = load_u16_be(record + 2);
        if (type == 2) {
            directories[i] = std::move(path);
        } else if (type == 1) {
            const uint32_t offset = load_u32_be(record + 4);
            const uint32_t size = load_u32_be(record + 8);
            if (size != load_u32_be(record + 12)) return fail("Compressed AFS entry: " + path);
            MORVEK_TRY(check_span(offset, size, file.len()));
            // Paths that differ only in ASCII case or slash direction collide here.
            if (afs.entries.contains(path)) return fail("Duplicate AFS path " + path);
            afs.entries.emplace(std::move(path), Range{offset, size});
        } else {
            return fail(format("Unknown AFS record type {}", type));
        }
    }
    return afs;
}

Result<Range> Afs::get(std::string_view name) const {
    std::string key = normalise(name);
    // A full path is looked up as it stands; any other name loses its outer slashes and gains the
    // root, so "/stage/st01/map.mad" becomes K:/WORK/CDIMAGE/STAGE/ST01/MAP.MAD.
    if (!(key.size() > 2 && key.starts_with("K:/"))) {
        const size_t first = key.find_first_not_of('/');
        const size_t last = key.find_last_not_of('/');
        const std::string trimmed = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
        key = std::string(kRoot) + trimmed;
    }
    const auto it = entries.find(key);
    if (it == entries.end()) return fail("Missing AFS asset " + key);
    return it->second;
}

}  // namespace morvek_assets::afs
