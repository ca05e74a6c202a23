// A rewind frame: the whole state of a game session at one update, as the
// capture recorder makes it and the history keeps it. Its `data` is the
// state's compact binary form (codec.h) with two differences: a large
// shared part is left out and referenced as a `Resource`, encoded and
// compressed once for every frame that holds it; and the video-memory
// pixels stay raw 16-bit words, so an unchanged image gives identical bytes
// at identical offsets in consecutive frames. `bytes` turns a frame back
// into exactly the save-state payload of its game.
//
//     const Snapshot& frame = MORVEK_TRY(history.snapshot(position));
//     savestate::State state = MORVEK_TRY(frame.decode<savestate::State>());
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::rewind {

// "Incomplete rewind resource"
morvek_assets::Error incomplete_resource();

// A large part's binary form, held once however many frames refer to it.
// Never changes after it is made; its identity is what memory accounting
// counts once.
struct Resource {
    std::vector<uint8_t> stored;  // an LZ4 block of the content, or the content when that is no shorter
    size_t len = 0;               // of the content

    // Compresses only when `compress` is set and the block is strictly
    // shorter than the content.
    static Resource create(std::vector<uint8_t> content, bool compress);
    // Appends the content to `out`.
    morvek_assets::Status append(std::vector<uint8_t>& out) const;

    MORVEK_FIELDS(stored, len)
    bool operator==(const Resource&) const = default;
};

struct Delta;

// A span [first, second) of a frame's data.
using Span = std::pair<size_t, size_t>;

struct Segment {
    // The resource's content belongs at byte `at` of the frame's data.
    struct Shared {
        size_t at = 0;
        std::shared_ptr<const Resource> resource;

        MORVEK_FIELDS(at, resource)
        bool operator==(const Shared&) const = default;
    };
    // The data's bytes in `range` are raw 16-bit words.
    struct Words {
        std::pair<size_t, size_t> range;
        bool little_endian = true;

        MORVEK_FIELDS(range, little_endian)
        bool operator==(const Words&) const = default;
    };
    std::variant<Shared, Words> part;

    // Where the segment sits in the data.
    size_t position() const;

    MORVEK_FIELDS(part)
    bool operator==(const Segment&) const = default;
};

struct Snapshot {
    std::vector<uint8_t> data;
    std::vector<Segment> segments;  // in order of position

    // The full payload: the shared contents at their places, the words as
    // varints.
    morvek_assets::Result<std::vector<uint8_t>> bytes() const;

    // The payload decoded: straight from `data` when nothing is left out.
    // A payload type with a static `read(Reader&)` reads through it, else
    // through the codec; trailing bytes are refused.
    template <class T>
    morvek_assets::Result<T> decode() const {
        if (segments.empty()) return decode_payload<T>(data);
        const std::vector<uint8_t> payload = MORVEK_TRY(bytes());
        return decode_payload<T>(payload);
    }

    // Turns this frame into its neighbour's: the delta unpacked into
    // `scratch`, combined into `data` and the data cut to `len`.
    morvek_assets::Status apply(const Delta& delta, size_t len, std::vector<uint8_t>& scratch);

    bool operator==(const Snapshot&) const = default;

private:
    template <class T>
    static morvek_assets::Result<T> decode_payload(std::span<const uint8_t> payload) {
        morvek_assets::codec::Reader r(payload);
        T value = MORVEK_TRY([&]() -> morvek_assets::Result<T> {
            if constexpr (requires { T::read(r); })
                return T::read(r);
            else
                return morvek_assets::codec::take<T>(r);
        }());
        if (!r.at_end()) return morvek_assets::codec::trailing_bytes(r.remaining());
        return value;
    }
};

// The difference between two neighbouring frames: their data combined by
// exclusive-or, the shorter padded with zeros, as one LZ4 block.
struct Delta {
    std::vector<uint8_t> block;
    size_t len = 0;  // unpacked: the longer frame's length

    MORVEK_FIELDS(block, len)
    bool operator==(const Delta&) const = default;
};

// The most bytes the frame of `len` bytes of data with these segments
// rebuilds to: each word at most three bytes.
size_t rebuilt_bound(size_t len, std::span<const Segment> segments);
// a[i] ^= b[i] over the first n bytes.
void combine(uint8_t* a, const uint8_t* b, size_t n);

// Packs the delta of two frames' data, one LZ4 block of their
// exclusive-or, the shorter padded with zeros, into the first bytes of
// `block` and returns its length (`block` only grows, so it can be reused
// without clearing it). `older` is combined in place. Inside `same` (spans
// in order where the frames hold equal bytes) the combination is zero and
// is written as such without being computed or read.
morvek_assets::Result<size_t> pack_delta(std::vector<uint8_t>& older, std::span<const uint8_t> newer,
                                         std::span<const Span> same, std::vector<uint8_t>& block);

// Decompresses the LZ4 block `block` into `out`, which holds the expected
// length: the decoder's failure, or `incomplete` for another length.
morvek_assets::Status unpack(std::span<const uint8_t> block, std::span<uint8_t> out, const char* incomplete);

}  // namespace morvek_pc::rewind
