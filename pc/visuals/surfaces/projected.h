// Which flat surface triangle produced which decal vertices, so that the
// renderer can group floor decals by the triangle they lie on. Sources are
// shared between the ranges and caches that hold them; two sources are the
// same receiver when they are one shared value or their words are equal,
// so receivers built apart still meet in one map entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::visuals::surfaces::projected {

// The identity of one flat surface triangle.
struct Source {
    // The three vertices' sixteen words each, in memory order (floats by
    // their bit patterns).
    std::array<uint32_t, 48> bits{};
    // A hash of `bits`, made with the value and never stored.
    uint64_t fingerprint = 0;

    static Source from_bits(const std::array<uint32_t, 48>& bits);
    static Source create(const std::array<render_mesh::Vertex, 3>& vertices);

    // The three vertices back.
    std::array<render_mesh::Vertex, 3> vertices() const;

    bool operator==(const Source& other) const { return bits == other.bits; }
};

// SipHash-1-3 with both keys 0 over the count 3, then per vertex the count
// 16 and its sixteen words, all little-endian.
uint64_t fingerprint(const std::array<uint32_t, 48>& bits);

// Hash map keys over shared sources: one shared value or equal words.
struct SourceHash {
    size_t operator()(const Source& source) const { return size_t(source.fingerprint); }
    size_t operator()(const std::shared_ptr<const Source>& source) const {
        return source ? size_t(source->fingerprint) : 0;
    }
};
struct SourceEqual {
    bool operator()(const std::shared_ptr<const Source>& a, const std::shared_ptr<const Source>& b) const {
        return a == b || (a && b && *a == *b);
    }
};

// Decal vertices [start, end) that came from one source triangle.
struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const Range&) const = default;
};

struct SourceRange {
    Range range;
    std::shared_ptr<const Source> source;

    // The same range over one shared source or equal words.
    bool operator==(const SourceRange& other) const {
        return range == other.range && SourceEqual{}(source, other.source);
    }

    // Start and end, then the source's 48 words, all varints; a read range
    // gets a source of its own. A range ending before its start is refused.
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);
};

// What one stored blood page offers the renderer's decals: its shared vertex
// list and the source ranges over it.
struct Page {
    std::shared_ptr<const std::vector<render_mesh::Vertex>> geometry;
    std::span<const SourceRange> sources;
};

}  // namespace morvek_pc::visuals::surfaces::projected
