/*
 * Turns compressed bytes pulled from another ByteStream into plain bytes, so that streams can be
 * stacked. Each stream holds only a reference to its input, which must outlive it. The decoders
 * refill their own input buffer when it is empty and loop until they have output, an end or an
 * error, because returning 0 early would look like the end. They may therefore have read further
 * into the input than they have decoded.
 */
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_nextInputType: tells a missing checksum from a cut frame
#include "pc/source/decompress.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

#include "assets/format.h"

namespace morvek_pc::source::platform::archive {

using morvek_assets::fail;

Result<size_t> BufferedStream::read(std::span<uint8_t> buffer) {
    if (buffer.empty()) return size_t(0);
    // The bypass is taken only once the buffered bytes are used up; otherwise later input would
    // overtake them. With 100 bytes left, a 10000-byte request gets those 100 first, and the next
    // such request goes straight to the input.
    if (begin_ == end_) {
        // Large reads bypass the buffer, one buffer's worth at a time.
        if (buffer.size() >= sizeof buffer_) return input_.read(buffer.first(sizeof buffer_));
        begin_ = 0;
        end_ = MORVEK_TRY(input_.read(buffer_));
        if (end_ == 0) return size_t(0);
    }
    const size_t n = std::min(buffer.size(), end_ - begin_);
    std::memcpy(buffer.data(), buffer_ + begin_, n);
    begin_ += n;
    return n;
}

Result<size_t> LimitStream::read(std::span<uint8_t> buffer) {
    if (remaining_ == 0 || buffer.empty()) return size_t(0);
    const size_t want = size_t(std::min<uint64_t>(buffer.size(), remaining_));
    const size_t n = MORVEK_TRY(input_.read(buffer.first(want)));
    // Counts what arrived, not what was asked for, so a short read leaves the rest of the limit
    // available.
    remaining_ -= n;
    return n;
}

namespace {

class GzipStream final : public ByteStream {
public:
    explicit GzipStream(ByteStream& input) : input_(input) {
        std::memset(&z_, 0, sizeof z_);
        // Adding 16 to the window bits accepts only a gzip wrapper, not zlib or raw deflate data.
        ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
    }
    ~GzipStream() override {
        if (ready_) inflateEnd(&z_);
    }

    Result<size_t> read(std::span<uint8_t> out) override {
        if (!ready_) return fail("cannot start the gzip decoder");
        if (finished_ || out.empty()) return size_t(0);
        z_.next_out = out.data();
        // avail_out is a uInt, narrower than size_t on 64-bit systems, so one call offers at most
        // 1 GiB; the caller reads on for the rest.
        z_.avail_out = uInt(std::min<size_t>(out.size(), 1u << 30));
        for (;;) {
            if (z_.avail_in == 0 && !input_ended_) MORVEK_TRY(fill());
            const uInt before = z_.avail_out;
            const int ret = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = before - z_.avail_out;
            const size_t total = size_t(z_.next_out - out.data());
            if (ret == Z_STREAM_END) {
                // Another member may follow; it continues the same stream.
                if (z_.avail_in == 0 && !input_ended_) MORVEK_TRY(fill());
                if (z_.avail_in == 0) {
                    finished_ = true;
                    return total;
                }
                if (inflateReset(&z_) != Z_OK) return fail("cannot restart the gzip decoder");
                // An empty member yields nothing, and 0 would signal the end, so the loop goes on
                // to the next member.
                if (total > 0) return total;
                continue;
            }
            // Z_BUF_ERROR is left out because it only means no progress was possible: the next
            // round refills the input, or the check below reports the cut.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
                return fail(z_.msg ? z_.msg : "invalid gzip data");
            if (total > 0) return total;
            if (produced == 0 && z_.avail_in == 0 && input_ended_) return fail("unexpected end of gzip data");
        }
    }

private:
    Status fill() {
        const size_t n = MORVEK_TRY(input_.read(buffer_));
        if (n == 0) input_ended_ = true;
        z_.next_in = buffer_;
        z_.avail_in = uInt(n);
        return {};
    }
    ByteStream& input_;
    z_stream z_;
    bool ready_ = false;
    uint8_t buffer_[kReadBuffer];
    bool input_ended_ = false;
    bool finished_ = false;
};

class XzStream final : public ByteStream {
public:
    explicit XzStream(ByteStream& input) : input_(input) {
        ready_ = lzma_stream_decoder(&s_, kXzMemoryLimit, LZMA_CONCATENATED) == LZMA_OK;
    }
    ~XzStream() override { lzma_end(&s_); }

    Result<size_t> read(std::span<uint8_t> out) override {
        if (!ready_) return fail("cannot start the xz decoder");
        if (finished_ || out.empty()) return size_t(0);
        s_.next_out = out.data();
        s_.avail_out = out.size();
        for (;;) {
            if (s_.avail_in == 0 && !input_ended_) {
                const size_t n = MORVEK_TRY(input_.read(buffer_));
                if (n == 0) input_ended_ = true;
                s_.next_in = buffer_;
                s_.avail_in = n;
            }
            // With LZMA_CONCATENATED another stream may follow, so the decoder reports
            // LZMA_STREAM_END only after LZMA_FINISH says the input is over. If the input was cut
            // short, finishing leads to LZMA_BUF_ERROR instead.
            const lzma_ret ret = lzma_code(&s_, input_ended_ ? LZMA_FINISH : LZMA_RUN);
            const size_t total = size_t(s_.next_out - out.data());
            switch (ret) {
                case LZMA_OK: break;
                case LZMA_STREAM_END: finished_ = true; return total;
                case LZMA_MEMLIMIT_ERROR: return fail("Disc archive xz dictionary exceeds 64 MiB");
                case LZMA_MEM_ERROR: return fail("out of memory in the xz decoder");
                case LZMA_FORMAT_ERROR: return fail("not an xz stream");
                case LZMA_OPTIONS_ERROR: return fail("unsupported xz options");
                case LZMA_DATA_ERROR: return fail("corrupt xz data");
                case LZMA_BUF_ERROR: return fail("unexpected end of xz data");
                default: return fail("xz decoding failed");
            }
            if (total > 0) return total;
        }
    }

private:
    ByteStream& input_;
    lzma_stream s_ = LZMA_STREAM_INIT;
    bool ready_ = false;
    uint8_t buffer_[kReadBuffer];
    bool input_ended_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<ByteStream> gzip_stream(ByteStream& input) { return std::make_unique<GzipStream>(input); }
std::unique_ptr<ByteStream> xz_stream(ByteStream& input) { return std::make_unique<XzStream>(input); }

ZstdStream::ZstdStream(ByteStream& input) : input_(input), context_(ZSTD_createDCtx()) {
    // A frame that needs a window above 2^26 bytes (67108864) then fails in read instead of making
    // the decoder allocate that much.
    if (context_) ZSTD_DCtx_setParameter(static_cast<ZSTD_DCtx*>(context_), ZSTD_d_windowLogMax, kZstdWindowLog);
}

ZstdStream::~ZstdStream() { ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(context_)); }

Status ZstdStream::fill() {
    size_ = MORVEK_TRY(input_.read(buffer_));
    pos_ = 0;
    if (size_ == 0) input_ended_ = true;
    return {};
}

Result<size_t> ZstdStream::read(std::span<uint8_t> out) {
    auto* context = static_cast<ZSTD_DCtx*>(context_);
    if (!context) return fail("cannot start the zstd decoder");
    if (finished_ || out.empty()) return size_t(0);
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    for (;;) {
        if (pos_ == size_ && !input_ended_) MORVEK_TRY(fill());
        ZSTD_inBuffer in{buffer_, size_, pos_};
        const size_t ret = ZSTD_decompressStream(context, &o, &in);
        const bool consumed_any = in.pos != pos_;
        pos_ = in.pos;
        if (ZSTD_isError(ret)) {
            // A wrong checksum does not fail the read: the bytes decoded by this call are handed
            // over and the stream ends, leaving checksum_failed() for the caller to ask
            // afterwards.
            if (ZSTD_getErrorCode(ret) == ZSTD_error_checksum_wrong) {
                checksum_failed_ = true;
                finished_ = true;
                return o.pos;
            }
            return fail(ZSTD_getErrorName(ret));
        }
        if (ret == 0) {
            finished_ = true;
            return o.pos;
        }
        if (o.pos > 0) return o.pos;
        // The cut is judged only after a call that neither produced nor consumed anything, since a
        // call that took the last bytes may still leave output inside the decoder.
        if (input_ended_ && pos_ == size_ && !consumed_any) {
            // The input ended inside the frame: right before its checksum
            // the checksum is missing, anywhere else the frame is cut short.
            if (ZSTD_nextInputType(context) == ZSTDnit_checksum) {
                checksum_failed_ = true;
                finished_ = true;
                return size_t(0);
            }
            return fail("unexpected end of zstd data");
        }
    }
}

// Bytes after the frame may already sit in buffer_: if a fill brought 8192 bytes and the frame
// ended at 5000, the answer is yes without reading. Otherwise one fill decides, and the bytes it
// takes are gone from the input.
Result<bool> ZstdStream::more_input() {
    if (pos_ < size_) return true;
    if (input_ended_) return false;
    MORVEK_TRY(fill());
    return size_ > 0;
}

}  // namespace morvek_pc::source::platform::archive
