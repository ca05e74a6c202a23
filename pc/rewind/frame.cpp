#include "pc/rewind/frame.h"

#include <lz4.h>

#include <climits>
#include <cstring>

#include "assets/format.h"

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

void combine(uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(a + i, &x, 8);
    }
    for (; i < n; ++i) a[i] ^= b[i];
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

Status Snapshot::apply(const Delta& delta, size_t len, std::vector<uint8_t>& scratch) {
    scratch.resize(delta.len);
    MORVEK_TRY(unpack(delta.block, scratch, "Incomplete rewind frame"));
    if (data.size() < delta.len) data.resize(delta.len, 0);
    combine(data.data(), scratch.data(), delta.len);
    data.resize(len);
    return {};
}

}  // namespace morvek_pc::rewind
