/*
 * Writes TAR and ZIP fixtures by describing them as JSON and piping that to the Python script in
 * kScript, where tarfile and zipfile do the work. write_archives() sends many jobs through one
 * interpreter, while write_tar() and write_zip() each send a list of one. A failed run is a fatal
 * GoogleTest failure, which returns from the helper alone, so the calling test goes on unless it
 * checks. compress() stands apart: it runs a command-line tool and saves what that prints.
 */
#include "tests/support/archive_builder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assets/utf8.h"
#include "tests/support/files.h"
#include "tests/support/pattern.h"
#include "tests/support/process.h"

namespace morvek_test {

namespace {

// The entries as JSON on standard input; data travels as Latin-1 code points
// so that any byte survives.
constexpr const char* kScript = R"PY(
import io, json, sys, tarfile, zipfile, zlib
def raw(text): return text.encode('latin-1')
def build(job):
    if job['kind'] == 'tar':
        fmt = {'gnu': tarfile.GNU_FORMAT, 'pax': tarfile.PAX_FORMAT, 'ustar': tarfile.USTAR_FORMAT}[job['format']]
        with open(job['path'], 'wb') as out:
            tar = tarfile.open(fileobj=out, mode='w', format=fmt, encoding='utf-8', errors='surrogateescape')
            for e in job['entries']:
                info = tarfile.TarInfo(raw(e['name']).decode('utf-8', 'surrogateescape'))
                info.mtime = 1000000000
                data = raw(e['data'])
                kind = e['type']
                if kind == 'folder': info.type = tarfile.DIRTYPE
                elif kind == 'symlink': info.type = tarfile.SYMTYPE; info.linkname = e['link']
                elif kind == 'hardlink': info.type = tarfile.LNKTYPE; info.linkname = e['link']
                elif kind == 'fifo': info.type = tarfile.FIFOTYPE
                if e.get('declared') is not None:
                    info.size = e['declared']
                    out.write(info.tobuf(fmt, 'utf-8', 'surrogateescape'))
                    return
                if kind == 'file':
                    info.size = len(data)
                    tar.addfile(info, io.BytesIO(data))
                else:
                    tar.addfile(info)
            tar.close()
    else:
        method = zipfile.ZIP_DEFLATED if job['deflate'] else zipfile.ZIP_STORED
        patches = []
        with zipfile.ZipFile(job['path'], 'w', method) as z:
            for index, e in enumerate(job['entries']):
                name = raw(e['name'])
                if e['utf8']:
                    info = zipfile.ZipInfo(name.decode('utf-8', 'surrogateescape'), (2001, 1, 1, 0, 0, 0))
                else:
                    # zipfile only writes ASCII or flagged UTF-8 names: write a
                    # placeholder of the same length and put the bytes in after.
                    holder = ('~%d~' % index).ljust(len(name), '~').encode()
                    patches.append((holder, name))
                    info = zipfile.ZipInfo(holder.decode(), (2001, 1, 1, 0, 0, 0))
                info.compress_type = method
                data = raw(e['data'])
                kind = e['type']
                if kind == 'folder':
                    info.create_system = 3
                    info.external_attr = (0o40755 << 16) | 0x10
                elif kind == 'symlink':
                    info.create_system = 3
                    info.external_attr = 0o120777 << 16
                    data = e['link'].encode()
                elif kind == 'fifo':
                    info.create_system = 3
                    info.external_attr = 0o10644 << 16
                else:
                    info.create_system = 3
                    info.external_attr = 0o100644 << 16
                z.writestr(info, data)
                if e.get('declared') is not None: info.file_size = e['declared']
                if e.get('crc') is not None: info.CRC = e['crc']
        if patches:
            blob = open(job['path'], 'rb').read()
            for holder, name in patches: blob = blob.replace(holder, name)
            open(job['path'], 'wb').write(blob)
for job in json.load(sys.stdin): build(job)
)PY";

// Byte E9 becomes code point U+00E9, sent as C3 A9, and the script's raw() turns it back into E9.
// Raw bytes would make dump() throw where they are not valid UTF-8. The unsigned loop variable
// keeps bytes from 80 up from turning negative.
std::string latin1(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) morvek_assets::utf8::append(out, c);
    return out;
}

nlohmann::json entries_json(const std::vector<ArchiveEntry>& entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const ArchiveEntry& e : entries) {
        const char* type = "file";
        switch (e.type) {
            case ArchiveEntry::Type::File: type = "file"; break;
            case ArchiveEntry::Type::Folder: type = "folder"; break;
            case ArchiveEntry::Type::Symlink: type = "symlink"; break;
            // Only the TAR branch knows this type; in a ZIP the script writes it as a regular file
            // with its data.
            case ArchiveEntry::Type::Hardlink: type = "hardlink"; break;
            case ArchiveEntry::Type::Fifo: type = "fifo"; break;
        }
        // The link skips latin1() and the script uses it as text, so it must be valid UTF-8. With
        // utf8 off, a ZIP name is patched over a placeholder such as ~0~ and must be at least that
        // long (four bytes from entry 10 on), or the offsets after it shift.
        nlohmann::json j = {{"name", latin1(e.name)}, {"data", latin1(e.data)}, {"type", type},
                            {"link", e.link}, {"utf8", e.zip_utf8}};
        // A TAR job ends at this entry, so any entries after it are not written.
        if (e.declared_size) j["declared"] = *e.declared_size;
        // ZIP only. The script changes the CRC after the entry is written, so the local header
        // keeps the right one and the central directory gets this.
        if (e.zip_crc) j["crc"] = *e.zip_crc;
        list.push_back(j);
    }
    return list;
}

void run_script(const nlohmann::json& jobs) {
    RunOptions options;
    options.input = jobs.dump();
    const RunResult r = run({"python3", "-c", kScript}, options);
    // Jobs run in order and a Python exception gives a nonzero status, so archives before the
    // failing one may already exist.
    ASSERT_EQ(r.status, 0) << "python3 failed: " << r.err;
}

nlohmann::json job_json(const ArchiveJob& job) {
    // Only the last extension counts, and case matters: a.tar.zip is a ZIP, a.ZIP a TAR.
    const bool zip = job.path.extension() == ".zip";
    return {{"kind", zip ? "zip" : "tar"}, {"format", job.format}, {"deflate", job.deflate},
            {"path", job.path.string()}, {"entries", entries_json(job.entries)}};
}

}  // namespace

void write_archives(const std::vector<ArchiveJob>& jobs) {
    nlohmann::json list = nlohmann::json::array();
    for (const ArchiveJob& job : jobs) list.push_back(job_json(job));
    run_script(list);
}

void write_tar(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
               const std::string& format) {
    ArchiveJob job;
    job.path = path;
    job.entries = entries;
    job.format = format;
    // The script loops over a list, so even a single job is wrapped in an array.
    run_script(nlohmann::json::array({job_json(job)}));
}

void write_zip(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries, bool deflate) {
    ArchiveJob job;
    job.path = path;
    job.entries = entries;
    job.deflate = deflate;
    nlohmann::json zip = job_json(job);
    // Set by hand so that a ZIP can be written under a name without the .zip extension.
    zip["kind"] = "zip";
    run_script(nlohmann::json::array({zip}));
}

void compress(const std::filesystem::path& in, const std::filesystem::path& out, std::vector<std::string> command) {
    // The command was taken by value, so the caller's vector does not gain the path.
    command.push_back(in.string());
    RunOptions options;
    options.timeout_seconds = 600;
    const RunResult r = run(command, options);
    ASSERT_EQ(r.status, 0) << command.front() << " failed: " << r.err;
    // Reached only on success, so a failed tool leaves no new output. The whole compressed result
    // is held in memory until here.
    write_text(out, r.out);
}

std::string tiny_image(size_t bytes) {
    // The second argument is fixed, so calls with the same size ask for the same pattern.
    const morvek_assets::Bytes image = pattern_bytes(bytes, 12345);
    return std::string(image.begin(), image.end());
}

}  // namespace morvek_test
