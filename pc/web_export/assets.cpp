/*
 * Names the files of the browser tree, turns its manifest to and from JSON, and packs or unpacks
 * gzip data held in memory. The name builders depend on their arguments alone, so a later reader
 * of the tree arrives at the same paths as its writer.
 */
#include "pc/web_export/assets.h"

#include <zlib.h>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/sha256.h"

namespace morvek_pc::web_assets {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

const std::array<std::string_view, kMovieCount> kMoviePaths = {
    "MORVEK/MOVIE/OPEN06.STR", "MORVEK/MOVIE/TRAINING.STR", "MORVEK/MOVIE/ENDVENDA.STR",
    "MORVEK/MOVIE/ENDQUIRA.STR", "MORVEK/MOVIE/ENDING.STR"};

std::string Manifest::write() const { return morvek_assets::codec::to_json(*this).dump(2); }

Result<Manifest> Manifest::read(ByteSpan bytes) { return morvek_assets::codec::read_json<Manifest>(bytes); }

std::string track_file(const morvek_assets::audio::stream::Track& track) {
    const std::string key = format("{}:{}:{}:{}", track.path, uint32_t(track.channel), track.start, track.end);
    return "audio/" + morvek_assets::sha256::hex_digest(std::string_view(key)) + ".ogg";
}

std::string movie_file(size_t index) {
    // at() throws for an index past the table; index 0 gives "movies/OPEN06.webm".
    std::string_view stem = kMoviePaths.at(index);
    stem = stem.substr(stem.rfind('/') + 1);
    while (stem.ends_with(".STR")) stem.remove_suffix(4);
    return "movies/" + std::string(stem) + ".webm";
}

std::string page_file(std::string_view group, size_t number) {
    return format("pages/{}-{:03}.gz", group, number);
}

Result<Bytes> gzip(ByteSpan bytes) {
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail("cannot start the gzip compressor");
    // deflateBound covers the worst case, so a single Z_FINISH call has room to complete the
    // stream.
    Bytes out(deflateBound(&z, uLong(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int ret = deflate(&z, Z_FINISH);
    const size_t written = z.total_out;
    deflateEnd(&z);
    if (ret != Z_STREAM_END) return fail("gzip compression failed");
    out.resize(written);
    return out;
}

Result<Bytes> gunzip(ByteSpan bytes, uint64_t limit) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail("cannot start the gzip decoder");
    Bytes out;
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // One byte past the limit is room enough to see that it is passed.
        if (out.size() > limit) {
            inflateEnd(&z);
            return fail("Invalid disc page bundle");
        }
        const size_t at = out.size();
        // Grows by at most 64 KiB a turn and never past limit + 1, so memory follows what is
        // really inflated.
        out.resize(std::min<uint64_t>(limit + 1, at + 65536));
        z.next_out = out.data() + at;
        z.avail_out = uInt(out.size() - at);
        ret = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        // No progress with the input used up means the stream was cut short; zlib may have no
        // message for that, hence the fallback text below.
        if (ret == Z_BUF_ERROR && z.avail_in == 0) ret = Z_DATA_ERROR;
        if (ret != Z_OK && ret != Z_STREAM_END) {
            const std::string message = z.msg ? z.msg : "truncated gzip stream";
            inflateEnd(&z);
            return fail(message);
        }
    }
    inflateEnd(&z);
    // The stream can end on exactly byte limit + 1, which the check inside the loop does not get
    // to see.
    if (out.size() > limit) return fail("Invalid disc page bundle");
    return out;
}

}  // namespace morvek_pc::web_assets
