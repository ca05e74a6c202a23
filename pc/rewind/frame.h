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
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/fields.h"
#include "assets/frame_writer_move.h"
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

    // Turns this frame into its neighbour's, of `len` bytes: the older one
    // (`to_older`) or the newer. The delta is unpacked into `scratch`; a
    // delta with pieces builds the neighbour in `spare`, which then holds
    // this frame's old bytes.
    morvek_assets::Status apply(const Delta& delta, size_t len, bool to_older, std::vector<uint8_t>& scratch,
                                std::vector<uint8_t>& spare);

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

// `front` followed by a frame's data and segments: the frame of a payload
// whose fields are the two frames' in turn.
Snapshot joined(Snapshot front, std::span<const uint8_t> data, std::span<const Segment> segments);

// How two neighbouring frames' data line up: a piece of the older frame's
// bytes against a piece of the newer's, in order.
struct Piece {
    size_t older = 0;
    size_t newer = 0;

    MORVEK_FIELDS(older, newer)
    bool operator==(const Piece&) const = default;
};

// The difference between two neighbouring frames, as one LZ4 block of their
// residual: piece by piece, the older piece combined by exclusive-or with
// the newer, the shorter padded with zeros. Without pieces the frames line
// up whole, byte for byte. A value whose form changed length shifts what
// follows it; a piece after it pairs the bytes that moved with their old
// place, so the rest of the frame still combines into zeros.
struct Delta {
    std::vector<uint8_t> block;
    size_t len = 0;              // unpacked: the residual's length
    std::vector<Piece> pieces;   // none: one piece, each frame whole

    // The bytes it holds, as the history charges them.
    size_t memory() const { return block.size() + sizeof(Piece) * pieces.size(); }

    MORVEK_FIELDS(block, len, pieces)
    bool operator==(const Delta&) const = default;
};

// A run of the newer frame's data that holds the older frame's bytes:
// newer[at, at + n) equals older[from, from + n).
using Move = morvek_assets::checkpoint::Move;

// The residual's length for these pieces, or none when they do not add up
// to the two frames' lengths (or their sums overflow).
std::optional<size_t> residual_length(std::span<const Piece> pieces, size_t older, size_t newer);

// What packing a delta works in, kept between frames so that it only grows.
struct DeltaWork {
    std::vector<uint8_t> residual;
    std::vector<uint8_t> block;
    struct Item {
        size_t older = 0, newer = 0, residual = 0;  // where it starts in each
        size_t a = 0, b = 0;                        // its lengths in the older and the newer frame
        bool moved = false;                         // a move: the residual is zero there
        size_t skip_from = 0, skip_to = 0;          // the part of a move the block takes as one match
    };
    std::vector<Item> items;
    std::vector<Span> skipped;

    size_t capacity() const { return residual.capacity() + block.capacity() + items.capacity() * sizeof(Item); }
};

// The most bytes the frame of `len` bytes of data with these segments
// rebuilds to: each word at most three bytes.
size_t rebuilt_bound(size_t len, std::span<const Segment> segments);
// a[i] ^= b[i] over the first n bytes.
void combine(uint8_t* a, const uint8_t* b, size_t n);

// The delta that rebuilds either frame from the other. `moves` (in order
// of `at`) say where the newer frame holds the older's bytes: there the
// residual is zero and is written as such without being computed or read;
// a move that runs back in the older frame, overlaps another or lies
// outside a frame is left out. Moves in place (`from` equal to `at`) give
// a delta without pieces.
morvek_assets::Result<Delta> pack_delta(std::span<const uint8_t> older, std::span<const uint8_t> newer,
                                        std::span<const Move> moves, DeltaWork& work);

// Decompresses the LZ4 block `block` into `out`, which holds the expected
// length: the decoder's failure, or `incomplete` for another length.
morvek_assets::Status unpack(std::span<const uint8_t> block, std::span<uint8_t> out, const char* incomplete);

}  // namespace morvek_pc::rewind
