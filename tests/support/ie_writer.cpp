/*
 * Builds the bytes of a stage layout file from enemies and pickups set by slot. The setters only
 * record values, in maps keyed by slot, and return the writer for chaining; build() lays
 * everything out, so the order of calls matters only where one value replaces another.
 */
#include "tests/support/ie_writer.h"

#include <algorithm>

namespace morvek_test {

using morvek_assets::Bytes;
using namespace morvek_assets::stage;

namespace {

// A write that would pass the end of the buffer is dropped.
void put16(Bytes& b, size_t at, uint16_t v) {
    if (at + 2 <= b.size()) morvek_assets::store_u16_le(b.data() + at, v);
}

void put32(Bytes& b, size_t at, uint32_t v) {
    if (at + 4 <= b.size()) morvek_assets::store_u32_le(b.data() + at, v);
}

void put_point(Bytes& b, size_t at, const Point& p) {
    for (int i = 0; i < 3; ++i) put32(b, at + 4 * i, uint32_t(p[i]));
}

}  // namespace

IeWriter& IeWriter::enemy(const Enemy& e) {
    enemies_[e.slot] = e;
    return *this;
}

// Kept apart from the enemy, so it holds whether enemy() is called before or after, and applies to
// an empty slot as well.
IeWriter& IeWriter::patrol_length(uint32_t slot, uint16_t length) {
    lengths_[slot] = length;
    return *this;
}

IeWriter& IeWriter::pickup(uint32_t slot, const Pickup& p) {
    pickups_[slot] = p;
    return *this;
}

IeWriter& IeWriter::pickup_kind(uint32_t slot, uint32_t kind) {
    kinds_[slot] = kind;
    return *this;
}

IeWriter& IeWriter::fill(uint8_t byte) {
    fill_ = byte;
    return *this;
}

IeWriter& IeWriter::size(size_t bytes) {
    size_ = bytes;
    return *this;
}

Bytes IeWriter::build() const {
    // Built at full layout length at least, then cut to size_ at the end, so a short file is a
    // true prefix of the full one.
    Bytes out(std::max<size_t>(size_, kLayoutFileBytes), fill_);
    for (uint32_t s = 0; s < kLayoutSlots; ++s) {
        const size_t record = kEnemySlotBytes * s;
        auto it = enemies_.find(s);
        if (it == enemies_.end()) {
            // Only the first two bytes mark the slot empty; the rest keeps the fill byte.
            put16(out, record, 0xFFFF);
        } else {
            const Enemy& e = it->second;
            put16(out, record, uint16_t(e.kind));
            put16(out, record + 2, uint16_t(e.think));
            put16(out, record + 4, uint16_t(e.patrol.size()));
            put_point(out, record + 8, e.position);
            put16(out, record + 20, uint16_t(e.facing));
            // The stored count is that of the whole patrol, but at most kMaxPatrol points are
            // written. Points are 16 bytes apart: for j = 1 the point lies at 40 and its extra
            // word at 52.
            for (size_t j = 0; j < e.patrol.size() && j < kMaxPatrol; ++j) {
                put_point(out, record + 24 + 16 * j, e.patrol[j].first);
                put32(out, record + 36 + 16 * j, uint32_t(e.patrol[j].second));
            }
        }
        if (auto l = lengths_.find(s); l != lengths_.end()) put16(out, record + 4, l->second);
    }
    for (uint32_t s = 0; s < kLayoutSlots; ++s) {
        const size_t record = kPickupArea + kPickupSlotBytes * s;
        auto it = pickups_.find(s);
        if (it == pickups_.end()) {
            put32(out, record, 0xFFFFFFFFu);
        } else {
            put32(out, record, it->second.kind);
            put_point(out, record + 4, it->second.position);
        }
        // Comes last, so the raw kind replaces both a pickup's own kind and the empty mark.
        if (auto k = kinds_.find(s); k != kinds_.end()) put32(out, record, k->second);
    }
    out.resize(size_);
    return out;
}

}  // namespace morvek_test
