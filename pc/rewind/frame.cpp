#include "pc/rewind/frame.h"

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "assets/format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvek_pc::rewind {

using morvek_assets::fail;
using morvek_assets::Status;

morvek_assets::Error incomplete_resource() { return fail("Incomplete rewind resource"); }

Status unpack(std::span<const uint8_t> block, std::span<uint8_t> out, const char* incomplete) {
    if (block.size() > size_t(INT_MAX) || out.size() > size_t(INT_MAX))
        return fail("LZ4 block is too large to decompress");
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                        reinterpret_cast<char*>(out.data()), int(block.size()), int(out.size()));
    if (got < 0) return fail(morvek_assets::format("Malformed LZ4 block (error at byte {})", -got - 1));
    if (size_t(got) != out.size()) return fail(incomplete);
    return {};
}

Resource Resource::create(std::vector<uint8_t> content, bool compress) {
    Resource out;
    out.len = content.size();
    if (compress && !content.empty() && content.size() <= size_t(LZ4_MAX_INPUT_SIZE)) {
        std::vector<uint8_t> block(size_t(LZ4_compressBound(int(content.size()))));
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(content.data()),
                                           reinterpret_cast<char*>(block.data()), int(content.size()),
                                           int(block.size()));
        if (n > 0 && size_t(n) < content.size()) {
            block.resize(size_t(n));
            block.shrink_to_fit();
            out.stored = std::move(block);
            return out;
        }
    }
    out.stored = std::move(content);
    return out;
}

Status Resource::append(std::vector<uint8_t>& out) const {
    if (stored.size() == len) {
        out.insert(out.end(), stored.begin(), stored.end());
        return {};
    }
    const size_t from = out.size();
    out.resize(from + len);
    const Status unpacked = unpack(stored, std::span(out).subspan(from), "Incomplete rewind resource");
    if (!unpacked.ok()) out.resize(from);
    return unpacked;
}

size_t Segment::position() const {
    if (const auto* shared = std::get_if<Shared>(&part)) return shared->at;
    return std::get<Words>(part).range.first;
}

size_t rebuilt_bound(size_t len, std::span<const Segment> segments) {
    size_t total = len;
    for (const Segment& segment : segments) {
        if (const auto* shared = std::get_if<Segment::Shared>(&segment.part))
            total += shared->resource->len;
        else
            total += (std::get<Segment::Words>(segment.part).range.second -
                      std::get<Segment::Words>(segment.part).range.first) / 2;
    }
    return total;
}

namespace {

// out[i] = a[i] ^ b[i] over n bytes, in one pass; `out` may be `a`.
void combine_into(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i + 32 <= n; i += 32) {
        const __m128i x = _mm_xor_si128(load(a + i), load(b + i));
        const __m128i y = _mm_xor_si128(load(a + i + 16), load(b + i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), y);
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace

void combine(uint8_t* a, const uint8_t* b, size_t n) { combine_into(a, a, b, n); }

namespace {

// LZ4 block rules: the last five bytes are literals and the last match
// starts at least twelve bytes before the end.
constexpr size_t kLastLiterals = 5;
constexpr size_t kLiteralTail = 12;
// Shorter equal spans cost less to compress with their neighbours than to
// cut the block for.
constexpr size_t kLeastSkip = 256;
// The shortest run of zeros a piece takes as a match: a sequence's token
// and offset cost three bytes.
constexpr size_t kLeastZeros = 8;

// The block under construction: `out` only grows, so that a block of the
// same size next frame clears no memory; `size` bytes of it are the block.
// Each sequence makes room for its longest form once and then writes its
// bytes without a check each.
struct BlockWriter {
    std::vector<uint8_t>& out;
    size_t size = 0;

    // Room for n more bytes.
    void ensure(size_t n) {
        if (out.size() < size + n) out.resize(std::max(size + n, 2 * out.size()));
    }
    // Within room made before.
    void byte(uint8_t b) { out[size++] = b; }
    // The bytes a length of `rest` past a field's 15 takes.
    static size_t length_bytes(size_t rest) { return rest / 255 + 1; }
    void length(size_t rest) {
        if (rest >= 255) {
            const size_t full = rest / 255;
            std::memset(out.data() + size, 255, full);
            size += full;
            rest -= full * 255;
        }
        byte(uint8_t(rest));
    }
    // A sequence: the literals, then (unless `match` is 0) a match of
    // `match` bytes one byte back. Returns where its token is.
    size_t sequence(const uint8_t* literals, size_t n, size_t match) {
        ensure(1 + length_bytes(n) + n + 2 + length_bytes(match));
        const size_t token = size;
        byte(uint8_t(std::min<size_t>(n, 15) << 4));
        if (n >= 15) length(n - 15);
        if (n != 0) {
            std::memcpy(out.data() + size, literals, n);
            size += n;
        }
        if (match != 0) match_after(token, match);
        return token;
    }
    // Ends the last sequence, of literals only, its token at `token`, with a
    // match of n bytes (four or more) one byte back.
    void end_with_match(size_t token, size_t n) {
        ensure(2 + length_bytes(n));
        match_after(token, n);
    }

private:
    void match_after(size_t token, size_t n) {
        const size_t code = n - 4;
        out[token] = uint8_t(out[token] | std::min<size_t>(code, 15));
        byte(1);
        byte(0);
        if (code >= 15) length(code - 15);
    }
};

// The first byte at or past `at` that is not zero, or n.
size_t zeros_end(const uint8_t* in, size_t at, size_t n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= n; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        if (zeros != 0xFFFF) return at + size_t(std::countr_one(zeros));
    }
#else
    for (uint64_t w; at + 8 <= n; at += 8) {
        std::memcpy(&w, in + at, 8);
        if (w != 0) break;
    }
#endif
    while (at < n && in[at] == 0) ++at;
    return at;
}

// Bit k: in[k] is zero, for the 64 bytes at `in`.
uint64_t zero_mask(const uint8_t* in) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * k);
    }
#else
    for (unsigned k = 0; k < 64; ++k) mask |= uint64_t(in[k] == 0) << k;
#endif
    return mask;
}

// Compresses in[0, n) as a block of its own at the end of the block: its
// runs of zeros as matches one byte back, the rest as literals. What stays
// of a frame after the skipped spans is what changed, noise between zeros:
// every value after one whose form changed length sits a few bytes away
// from where it was. A general compressor found little there beside the
// zeros (on the kit's full cast its blocks came out larger) and took most
// of a push's time looking. Returns where the last sequence's token is.
size_t append_block(const uint8_t* in, size_t n, BlockWriter& out) {
    const size_t last_start = n > kLiteralTail ? n - kLiteralTail : 0;
    const size_t last_end = n > kLastLiterals ? n - kLastLiterals : 0;
    size_t anchor = 0;  // the first byte not yet in a sequence
    // The run of zeros from `at` (one of them) to `end`: its first zero a
    // literal, the rest a match. Returns where to look on, or n when no
    // match may start past it.
    const auto run = [&](size_t at, size_t end) {
        size_t zero = at;
        while (zero > anchor && in[zero - 1] == 0) --zero;
        end = zeros_end(in, end, n);
        const size_t from = zero + 1;
        if (from > last_start) return n;
        const size_t to = std::min(end, last_end);
        if (to >= from + kLeastZeros) {
            out.sequence(in + anchor, from - anchor, to - from);
            anchor = to;
        }
        return end + 1;
    };
    // 64 bytes at a time, windows overlapping by seven so that each run of
    // eight zeros lies whole in one; the last window is read from a copy
    // filled out with bytes that are not zero.
    size_t p = 1;
    while (p < last_start) {
        const uint8_t* window = in + p;
        uint8_t tail[64];
        if (n - p < 64) {
            std::memset(tail, 0xFF, sizeof(tail));
            std::memcpy(tail, window, n - p);
            window = tail;
        }
        uint64_t eight = zero_mask(window);
        eight &= eight >> 1;
        eight &= eight >> 2;
        eight &= eight >> 4;  // bit k: window[k, k + 8) are zeros
        eight &= (uint64_t(1) << 57) - 1;
        if (eight == 0) {
            p += 57;
            continue;
        }
        const size_t at = p + size_t(std::countr_zero(eight));
        p = run(at, at + 8);
    }
    return out.sequence(in + anchor, n - anchor, 0);
}

morvek_assets::Error too_large(size_t n) {
    return fail(morvek_assets::format("State of {} bytes exceeds the rewind compressor's {}-byte block limit", n,
                                      size_t(LZ4_MAX_INPUT_SIZE)));
}

}  // namespace

std::optional<size_t> residual_length(std::span<const Piece> pieces, size_t older, size_t newer) {
    if (pieces.empty()) return std::max(older, newer);
    size_t a = 0, b = 0, total = 0;
    for (const Piece& piece : pieces) {
        // Each sum stays below the sizes it is compared with.
        if (piece.older > older - a || piece.newer > newer - b) return std::nullopt;
        a += piece.older;
        b += piece.newer;
        total += std::max(piece.older, piece.newer);
    }
    if (a != older || b != newer) return std::nullopt;
    return total;
}

morvek_assets::Result<Delta> pack_delta(std::span<const uint8_t> older, std::span<const uint8_t> newer,
                                        std::span<const Move> moves, DeltaWork& work) {
    // LZ4's own bound on one block's input (about 2 GiB), far above the
    // history's budget: only a state no budget could hold meets it.
    if (const size_t longer = std::max(older.size(), newer.size()); longer > size_t(LZ4_MAX_INPUT_SIZE))
        return too_large(longer);
    using Item = DeltaWork::Item;
    auto& items = work.items;
    items.clear();
    Delta delta;
    // The moves that keep both frames in order, and the gaps between them.
    size_t o = 0, w = 0, r = 0;
    const auto gap = [&](size_t a, size_t b) {
        if (a == 0 && b == 0) return;
        items.push_back(Item{o, w, r, a, b, false, 0, 0});
        o += a;
        w += b;
        r += std::max(a, b);
    };
    for (Move m : moves) {
        if (m.from < o || m.at < w) {
            const size_t late = std::max(o - std::min(o, m.from), w - std::min(w, m.at));
            if (late >= m.n) continue;
            m.from += late;
            m.at += late;
            m.n -= late;
        }
        if (m.n == 0 || m.from > older.size() || m.n > older.size() - m.from || m.at > newer.size() ||
            m.n > newer.size() - m.at)
            continue;
        gap(m.from - o, m.at - w);
        items.push_back(Item{o, w, r, m.n, m.n, true, 0, 0});
        o += m.n;
        w += m.n;
        r += m.n;
    }
    gap(older.size() - o, newer.size() - w);
    // The pieces: a run of items that line up byte for byte is one, and so
    // is each gap of two lengths, after which the frames line up shifted.
    size_t run = 0;
    for (const Item& item : items) {
        if (item.a == item.b) {
            run += item.a;
            continue;
        }
        if (run != 0) delta.pieces.push_back(Piece{run, run});
        run = 0;
        delta.pieces.push_back(Piece{item.a, item.b});
    }
    if (run != 0) delta.pieces.push_back(Piece{run, run});
    bool shifted = false;
    for (size_t k = 0; k + 1 < delta.pieces.size(); ++k)
        shifted = shifted || delta.pieces[k].older != delta.pieces[k].newer;
    // Lined up at the same offsets throughout, with at most a tail of two
    // lengths: the delta of the frames whole.
    if (!shifted) delta.pieces.clear();
    const size_t n = r;
    if (n > size_t(LZ4_MAX_INPUT_SIZE)) return too_large(n);
    delta.len = n;
    // Where the residual is zero and left out of the block, clear of the
    // block's literal tail.
    const size_t limit = n > kLiteralTail ? n - kLiteralTail : 0;
    size_t skipped_to = 0;
    for (Item& item : items) {
        if (!item.moved) continue;
        const size_t from = std::max(item.residual, skipped_to);
        const size_t to = std::min(item.residual + item.a, limit);
        if (to < from + kLeastSkip) continue;
        item.skip_from = from;
        item.skip_to = to;
        skipped_to = to;
    }
    if (work.residual.size() < n) work.residual.resize(n);
    uint8_t* const out = work.residual.data();
    for (const Item& item : items) {
        uint8_t* const at = out + item.residual;
        if (item.moved) {
            // Zero outside the skipped part, which nothing reads.
            if (item.skip_to == 0) {
                std::memset(at, 0, item.a);
            } else {
                std::memset(at, 0, item.skip_from - item.residual);
                std::memset(out + item.skip_to, 0, item.residual + item.a - item.skip_to);
            }
            continue;
        }
        const size_t common = std::min(item.a, item.b);
        combine_into(at, older.data() + item.older, newer.data() + item.newer, common);
        if (item.a > common) std::memcpy(at + common, older.data() + item.older + common, item.a - common);
        if (item.b > common) std::memcpy(at + common, newer.data() + item.newer + common, item.b - common);
    }
    BlockWriter block{work.block};
    size_t at = 0;
    for (const Item& item : items) {
        if (item.skip_to == 0) continue;
        const size_t from = item.skip_from;
        // The piece before the span takes its first byte, zero, so that the
        // span is one match a byte back.
        out[from] = 0;
        block.end_with_match(append_block(out + at, from + 1 - at, block), item.skip_to - (from + 1));
        at = item.skip_to;
    }
    if (n > at) {
        append_block(out + at, n - at, block);
    } else if (n == 0) {
        block.ensure(1);
        block.byte(0);
    }
    delta.block.assign(work.block.begin(), work.block.begin() + ptrdiff_t(block.size));
    return delta;
}

morvek_assets::Result<std::vector<uint8_t>> Snapshot::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(rebuilt_bound(data.size(), segments));
    size_t r = 0;
    for (const Segment& segment : segments) {
        const size_t at = segment.position();
        out.insert(out.end(), data.begin() + ptrdiff_t(r), data.begin() + ptrdiff_t(at));
        if (const auto* shared = std::get_if<Segment::Shared>(&segment.part)) {
            MORVEK_TRY(shared->resource->append(out));
            r = at;
            continue;
        }
        const auto& words = std::get<Segment::Words>(segment.part);
        for (size_t i = words.range.first; i + 1 < words.range.second; i += 2) {
            uint32_t w = words.little_endian ? uint32_t(data[i]) | uint32_t(data[i + 1]) << 8
                                             : uint32_t(data[i]) << 8 | uint32_t(data[i + 1]);
            while (w >= 0x80) {
                out.push_back(uint8_t(w) | 0x80);
                w >>= 7;
            }
            out.push_back(uint8_t(w));
        }
        r = words.range.second;
    }
    out.insert(out.end(), data.begin() + ptrdiff_t(r), data.end());
    return out;
}

Status Snapshot::apply(const Delta& delta, size_t len, bool to_older, std::vector<uint8_t>& scratch,
                       std::vector<uint8_t>& spare) {
    const size_t from_len = data.size();
    const std::optional<size_t> residual = delta.pieces.empty()
                                               ? std::optional<size_t>(std::max(from_len, len))
                                               : residual_length(delta.pieces, to_older ? len : from_len,
                                                                 to_older ? from_len : len);
    if (!residual || *residual != delta.len) return fail("Incomplete rewind frame");
    scratch.resize(delta.len);
    MORVEK_TRY(unpack(delta.block, scratch, "Incomplete rewind frame"));
    if (delta.pieces.empty()) {
        if (data.size() < delta.len) data.resize(delta.len, 0);
        combine(data.data(), scratch.data(), delta.len);
        data.resize(len);
        return {};
    }
    spare.resize(len);
    size_t s = 0, d = 0, r = 0;
    for (const Piece& piece : delta.pieces) {
        const size_t source = to_older ? piece.newer : piece.older;
        const size_t target = to_older ? piece.older : piece.newer;
        const size_t common = std::min(source, target);
        combine_into(spare.data() + d, scratch.data() + r, data.data() + s, common);
        std::memcpy(spare.data() + d + common, scratch.data() + r + common, target - common);
        s += source;
        d += target;
        r += std::max(source, target);
    }
    std::swap(data, spare);
    return {};
}

Snapshot joined(Snapshot front, std::span<const uint8_t> data, std::span<const Segment> segments) {
    const size_t at = front.data.size();
    front.data.insert(front.data.end(), data.begin(), data.end());
    for (Segment segment : segments) {
        if (auto* shared = std::get_if<Segment::Shared>(&segment.part)) {
            shared->at += at;
        } else {
            auto& words = std::get<Segment::Words>(segment.part);
            words.range.first += at;
            words.range.second += at;
        }
        front.segments.push_back(std::move(segment));
    }
    return front;
}

}  // namespace morvek_pc::rewind
