#include "assets/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/frozen.h"
#include "assets/stamped_list.h"
#include "assets/tracked.h"

namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_assets::checkpoint::FrameWriter;

// Compared whole: trivially copyable and large.
struct Block {
    int32_t a = 0;
    std::array<int16_t, 16> b{};
    uint8_t c = 0;  // padding follows

    MORVEK_FIELDS(a, b, c)
    bool operator==(const Block&) const = default;
};

// Compared element by element inside lists.
struct Element {
    uint16_t x = 0;
    int32_t y = 0;
    std::array<uint8_t, 9> z{};
    std::optional<uint32_t> w;

    MORVEK_FIELDS(x, y, z, w)
    bool operator==(const Element&) const = default;
};

struct Inner {
    std::vector<Element> elements;
    std::vector<int16_t> small;
    std::string name;
    std::optional<Block> block;
    std::vector<uint8_t> bytes;
    // Compared field by field after the lists; padding follows `mark`.
    uint16_t kind = 0;
    uint16_t flags = 0;
    int32_t count = 0;
    uint8_t mark = 0;
    int64_t big = 0;

    MORVEK_FIELDS(elements, small, name, block, bytes, kind, flags, count, mark, big)
    bool operator==(const Inner&) const = default;
};

struct Root {
    uint32_t tick = 0;
    std::vector<Inner> inners;
    std::optional<Inner> extra;
    Block block;
    std::map<int16_t, uint16_t> map;
    std::array<Inner, 2> pair;
    std::string label;
    std::variant<uint16_t, Block, std::string> choice;

    MORVEK_FIELDS(tick, inners, extra, block, map, pair, label, choice)
    bool operator==(const Root&) const = default;
};

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
    // Values of every varint length, and small ones most of the time.
    int64_t number() {
        const uint32_t bits = below(4) == 0 ? below(31) : below(8);
        return int64_t(random_() & ((uint64_t(1) << bits) - 1)) - (below(3) == 0 ? (int64_t(1) << bits) / 2 : 0);
    }
    Element element() {
        Element e;
        e.x = uint16_t(number());
        e.y = int32_t(number());
        for (auto& b : e.z) b = uint8_t(number());
        if (below(2) == 0) e.w = uint32_t(number());
        return e;
    }
    void change(Element& e) {
        switch (below(4)) {
            case 0: e.x = uint16_t(number()); break;
            case 1: e.y = int32_t(number()); break;
            case 2: e.z[below(9)] ^= uint8_t(1 + below(255)); break;
            default: e.w = below(2) == 0 ? std::optional<uint32_t>() : std::optional<uint32_t>(uint32_t(number()));
        }
    }
    void change(std::vector<Element>& list) {
        const uint32_t what = below(5);
        if (what == 0 || list.empty()) {
            list.insert(list.begin() + below(uint32_t(list.size()) + 1), element());
        } else if (what == 1) {
            list.erase(list.begin() + below(uint32_t(list.size())));
        } else {
            change(list[below(uint32_t(list.size()))]);
        }
    }
    void change(Inner& inner) {
        switch (below(8)) {
            case 6:
                switch (below(5)) {
                    case 0: inner.kind = uint16_t(number()); break;
                    case 1: inner.flags ^= uint16_t(1u << below(16)); break;
                    case 2: inner.count = int32_t(number()); break;
                    case 3: inner.mark = uint8_t(number()); break;
                    default: inner.big = number() << below(30);
                }
                break;
            case 7: break;
            case 0:
            case 1: change(inner.elements); break;
            case 2: inner.small.resize(below(70), int16_t(number())); break;
            case 3: inner.name = std::string(below(5), char('a' + below(26))); break;
            case 4:
                if (inner.block && below(2) == 0)
                    inner.block.reset();
                else
                    inner.block = Block{int32_t(number()), {}, uint8_t(number())};
                break;
            default: inner.bytes.assign(below(40), uint8_t(number()));
        }
    }
    Inner inner() {
        Inner out;
        for (uint32_t n = below(30); n > 0; --n) out.elements.push_back(element());
        for (uint32_t n = below(8); n > 0; --n) change(out);
        return out;
    }
    void change(Root& root) {
        switch (below(11)) {
            case 0: ++root.tick; break;
            case 1:
                if (!root.inners.empty() && below(2) == 0)
                    root.inners.pop_back();
                else
                    root.inners.push_back(inner());
                break;
            case 2:
            case 3:
                if (!root.inners.empty()) change(root.inners[below(uint32_t(root.inners.size()))]);
                break;
            case 4:
                if (root.extra && below(3) == 0)
                    root.extra.reset();
                else if (root.extra)
                    change(*root.extra);
                else
                    root.extra = inner();
                break;
            case 5: root.block.b[below(16)] = int16_t(number()); break;
            case 6: root.map[int16_t(below(20))] = uint16_t(number()); break;
            case 7: change(root.pair[below(2)]); break;
            case 8:
                if (below(2) == 0) {
                    root.label = std::string(below(4), char('a' + below(3)));
                } else if (below(3) == 0) {
                    root.choice = uint16_t(number());
                } else if (below(2) == 0) {
                    root.choice = Block{int32_t(number()), {}, uint8_t(number())};
                } else {
                    root.choice = std::string(below(3), 'x');
                }
                break;
            default: break;  // an update that changed nothing here
        }
    }

private:
    std::mt19937 random_;
};

// A recorder's two frames: the one being written and the one before.
struct Frames {
    FrameWriter memo;
    codec::Writer frame;
    codec::Writer previous;

    Frames() { memo.begin(frame, previous.bytes); }
    void next() {
        memo.finish();
        std::swap(previous, frame);
        frame.bytes.clear();
        memo.begin(frame, previous.bytes);
    }
    void abandon() {
        frame.bytes.clear();
        memo.begin(frame, previous.bytes);
    }
};

// The root as a capture issues it: a few values in a row, the extra one
// only when `with_extra`, so the places after it shift.
void capture(FrameWriter& memo, const Root& root, bool with_extra) {
    memo.value(root.tick);
    memo.value(root.inners);
    if (with_extra) memo.value(root.extra);
    memo.value(root.block);
    memo.value(root.map);
    memo.value(root.pair);
    memo.value(root.label);
    memo.value(root.choice);
}

Bytes plain(const Root& root, bool with_extra) {
    codec::Writer w;
    codec::write(w, root.tick);
    codec::write(w, root.inners);
    if (with_extra) codec::write(w, root.extra);
    codec::write(w, root.block);
    codec::write(w, root.map);
    codec::write(w, root.pair);
    codec::write(w, root.label);
    codec::write(w, root.choice);
    return std::move(w.bytes);
}

// Every move the writer reports holds the bytes of the frame before at
// its place, in the order the frame was written: a rewind delta skips
// them without reading either frame.
void expect_moves_hold(const Frames& frames, uint32_t seed, int frame) {
    const auto& now = frames.frame.bytes;
    const auto& before = frames.previous.bytes;
    size_t end = 0;
    for (const auto& m : frames.memo.moves()) {
        ASSERT_GE(m.n, FrameWriter::kUnchanged) << "seed " << seed << " frame " << frame;
        ASSERT_GE(m.at, end) << "seed " << seed << " frame " << frame;
        ASSERT_LE(m.from + m.n, before.size()) << "seed " << seed << " frame " << frame;
        ASSERT_LE(m.at + m.n, now.size()) << "seed " << seed << " frame " << frame;
        ASSERT_TRUE(std::equal(now.begin() + ptrdiff_t(m.at), now.begin() + ptrdiff_t(m.at + m.n),
                               before.begin() + ptrdiff_t(m.from)))
            << "seed " << seed << " frame " << frame;
        end = m.at + m.n;
    }
}

TEST(FrameWriter, EveryFrameIsTheValuesForm) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        Mutator m(seed);
        Root root;
        for (int i = 0; i < 4; ++i) root.inners.push_back(m.inner());
        Frames frames;
        for (int frame = 0; frame < 1500; ++frame) {
            for (uint32_t n = m.below(4); n > 0; --n) m.change(root);
            const bool with_extra = m.below(10) != 0;
            capture(frames.memo, root, with_extra);
            ASSERT_EQ(frames.frame.bytes, plain(root, with_extra)) << "seed " << seed << " frame " << frame;
            expect_moves_hold(frames, seed, frame);
            // Now and then a frame is abandoned half-way and taken again.
            if (m.below(20) == 0) {
                frames.abandon();
                frames.memo.value(root.tick);
                frames.memo.value(root.inners);
                m.change(root);
                frames.abandon();
                capture(frames.memo, root, with_extra);
                ASSERT_EQ(frames.frame.bytes, plain(root, with_extra)) << "seed " << seed << " frame " << frame;
                expect_moves_hold(frames, seed, frame);
            }
            frames.next();
        }
    }
}

TEST(FrameWriter, UnchangedPartsComeFromThePreviousFrame) {
    Mutator m(7);
    Root root;
    root.inners = {m.inner(), m.inner()};
    root.inners[1].elements.resize(3);
    root.inners[1].elements[2] = Element{0x3FFF, 123456789, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0xDEADBEEF};
    Frames frames;
    capture(frames.memo, root, true);
    const Bytes first = frames.frame.bytes;
    frames.next();
    // Marks the previous frame where it holds that element: a copied form
    // carries the mark, an encoded one would not.
    const Bytes element = codec::encode(root.inners[1].elements[2]);
    const size_t at = size_t(std::search(first.begin(), first.end(), element.begin(), element.end()) - first.begin());
    ASSERT_LT(at, first.size());
    frames.previous.bytes[at + 4] ^= 0x01;
    root.block.a += 1;  // written after the element: nothing before it moves
    capture(frames.memo, root, true);
    Bytes expected = plain(root, true);
    expected[at + 4] ^= 0x01;
    EXPECT_EQ(frames.frame.bytes, expected);
}

TEST(FrameWriter, NothingIsTakenFromAFrameNotFinished) {
    Mutator m(9);
    Root root;
    root.inners = {m.inner()};
    root.block.a = 1000;
    Frames frames;
    capture(frames.memo, root, true);
    frames.abandon();  // the first frame was never finished
    capture(frames.memo, root, true);
    EXPECT_EQ(frames.frame.bytes, plain(root, true));
    // Cleared, nothing is kept: a previous frame of other bytes is not read.
    frames.next();
    frames.memo.clear();
    frames.previous.bytes.assign(frames.previous.bytes.size(), 0xFF);
    frames.memo.begin(frames.frame, frames.previous.bytes);
    capture(frames.memo, root, true);
    EXPECT_EQ(frames.frame.bytes, plain(root, true));
}

// Plain fields side by side, a gap after `last`, and a list between them.
struct Packed {
    uint16_t a = 0;
    bool on = false;
    uint8_t b = 0;
    int32_t c = 0;
    std::vector<uint8_t> list;
    bool last = false;  // padding follows
    int64_t d = 0;

    MORVEK_FIELDS(a, on, b, c, list, last, d)
    bool operator==(const Packed&) const = default;
};

// A record found unchanged for many frames, then one field changed: the
// comparison with the kept copy sees the change wherever the field lies.
// Frames of `value` unchanged for `frames` frames, then after each change in
// turn (all of them `rounds` times): every frame is the value's form.
template <class T>
void each_change_is_seen(T value, const std::vector<std::pair<const char*, void (*)(T&)>>& changes, int frames_between,
                         int rounds) {
    Frames frames;
    for (int round = 0; round < rounds; ++round)
        for (const auto& [name, change] : changes) {
            for (int frame = 0; frame < frames_between; ++frame) {
                frames.memo.value(value);
                ASSERT_EQ(frames.frame.bytes, codec::encode(value)) << name << " frame " << frame;
                frames.next();
            }
            change(value);
            frames.memo.value(value);
            ASSERT_EQ(frames.frame.bytes, codec::encode(value)) << "after changing " << name;
            frames.next();
        }
}

TEST(FrameWriter, AChangeToAnyFieldOfARecordKeptWholeIsSeen) {
    using Change = void (*)(Packed&);
    const std::vector<std::pair<const char*, Change>> changes = {
        {"a", [](Packed& p) { p.a ^= 0x100; }},       {"on", [](Packed& p) { p.on = !p.on; }},
        {"b", [](Packed& p) { ++p.b; }},              {"c", [](Packed& p) { p.c -= 70000; }},
        {"list", [](Packed& p) { p.list.push_back(9); }}, {"last", [](Packed& p) { p.last = !p.last; }},
        {"d", [](Packed& p) { p.d += int64_t(1) << 40; }},
    };
    Packed packed{7, true, 3, 100000, {1, 2, 3}, false, 5};
    each_change_is_seen(packed, changes, 40, 1);
}

// The memo's byte compares, which decide what is copied from the previous
// frame: a single byte that differs anywhere in a run of any length, the
// tails read as overlapping words included, is seen, both for lengths known
// only when running and for those known when compiling.
template <size_t N>
void compare_fixed_every_byte() {
    namespace memo = morvek_assets::checkpoint::memo;
    // Inside larger buffers, so that the overlapping reads stay in bounds
    // only if they stay within the N bytes.
    std::vector<uint8_t> a(N + 2, 0x5A), b(N + 2, 0x5A);
    ASSERT_TRUE(memo::equal_fixed<N>(a.data() + 1, b.data() + 1)) << N;
    for (size_t k = 0; k < N; ++k) {
        b[1 + k] ^= 0x01;
        ASSERT_FALSE(memo::equal_fixed<N>(a.data() + 1, b.data() + 1)) << N << " byte " << k;
        b[1 + k] ^= 0x81;
        ASSERT_FALSE(memo::equal_fixed<N>(b.data() + 1, a.data() + 1)) << N << " byte " << k;
        b[1 + k] ^= 0x80;
    }
    // Bytes just outside differ: not read.
    b.front() = 0;
    b.back() = 0;
    ASSERT_TRUE(memo::equal_fixed<N>(a.data() + 1, b.data() + 1)) << N;
}

template <size_t... N>
void compare_fixed_sizes(std::index_sequence<N...>) {
    (compare_fixed_every_byte<N + 1>(), ...);
}

TEST(FrameWriter, ByteComparesSeeADifferenceAtEveryByte) {
    namespace memo = morvek_assets::checkpoint::memo;
    for (size_t n = 0; n <= 80; ++n) {
        std::vector<uint8_t> a(n + 2, 0xC3), b(n + 2, 0xC3);
        b.front() = 0;
        b.back() = 0;
        ASSERT_TRUE(memo::equal_bytes(a.data() + 1, b.data() + 1, n)) << n;
        for (size_t k = 0; k < n; ++k) {
            b[1 + k] ^= 0x40;
            ASSERT_FALSE(memo::equal_bytes(a.data() + 1, b.data() + 1, n)) << n << " byte " << k;
            ASSERT_FALSE(memo::equal_bytes(b.data() + 1, a.data() + 1, n)) << n << " byte " << k;
            b[1 + k] ^= 0x40;
        }
    }
    compare_fixed_sizes(std::make_index_sequence<40>{});
    compare_fixed_every_byte<47>();
    compare_fixed_every_byte<48>();
    compare_fixed_every_byte<63>();
    compare_fixed_every_byte<65>();
    compare_fixed_every_byte<100>();
    compare_fixed_every_byte<256>();
    compare_fixed_every_byte<257>();
}

// A record compared whole whose short fields (the tails of the compares)
// change one at a time, by their last byte: each frame is the value's form.
struct Short {
    std::array<uint8_t, 3> three{};
    std::array<int16_t, 3> six{};
    std::array<uint8_t, 7> seven{};
    std::array<uint8_t, 11> eleven{};
    std::array<uint8_t, 21> odd{};
    std::vector<uint8_t> list = std::vector<uint8_t>(13, 1);
    std::vector<uint8_t> longer = std::vector<uint8_t>(37, 2);

    MORVEK_FIELDS(three, six, seven, eleven, odd, list, longer)
    bool operator==(const Short&) const = default;
};

TEST(FrameWriter, AChangeInTheLastByteOfAShortFieldIsSeen) {
    using Change = void (*)(Short&);
    const std::vector<std::pair<const char*, Change>> changes = {
        {"three", [](Short& s) { s.three[2] ^= 1; }},   {"six", [](Short& s) { s.six[2] ^= 0x100; }},
        {"seven", [](Short& s) { s.seven[6] ^= 1; }},   {"eleven", [](Short& s) { s.eleven[10] ^= 1; }},
        {"odd", [](Short& s) { s.odd[20] ^= 1; }},      {"list", [](Short& s) { s.list[12] ^= 1; }},
        {"longer", [](Short& s) { s.longer[36] ^= 1; }},
    };
    each_change_is_seen(Short{}, changes, 20, 2);
}

// The inline writers against the codec's own, value by value: every varint
// length of every width at its edges, signed values on both sides, and runs
// of 16-bit values with three-byte forms anywhere among the eight taken at
// once.
enum class Shade : int16_t { Dark = -1, Light = 0, Bright = 1 };
MORVEK_ENUM_NAMES(Shade, "Light", "Bright")

struct Pose {
    std::array<std::array<int16_t, 3>, 3> rotation{};
    std::array<int32_t, 3> translation{};
    std::optional<uint64_t> parent;
    Shade shade = Shade::Light;
    bool on = false;
    std::array<uint16_t, 11> words{};
    int8_t small = 0;

    MORVEK_FIELDS(rotation, translation, parent, shade, on, words, small)
};

template <class T>
Bytes quick_form(const T& v) {
    std::vector<uint8_t> room(codec::detail::max_encoded_size<T>() + morvek_assets::checkpoint::memo::kSlack);
    uint8_t* end = morvek_assets::checkpoint::memo::quick(room.data(), v);
    return Bytes(room.data(), end);
}

TEST(FrameWriter, InlineWritersGiveTheCodecsForm) {
    std::vector<uint64_t> edges = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, 0xFFFF, 0x1FFFFF, 0x200000, 0xFFFFFFF,
                                   0x10000000, 0xFFFFFFFF, 0x7FFFFFFFF, 0x800000000, uint64_t(1) << 56,
                                   UINT64_MAX};
    for (uint64_t e : edges) {
        EXPECT_EQ(quick_form(e), codec::encode(e)) << e;
        EXPECT_EQ(quick_form(uint32_t(e)), codec::encode(uint32_t(e))) << e;
        EXPECT_EQ(quick_form(uint16_t(e)), codec::encode(uint16_t(e))) << e;
        EXPECT_EQ(quick_form(uint8_t(e)), codec::encode(uint8_t(e))) << e;
        for (int64_t s : {int64_t(e), -int64_t(e), int64_t(e) / 2, -int64_t(e / 2) - 1}) {
            EXPECT_EQ(quick_form(s), codec::encode(s)) << s;
            EXPECT_EQ(quick_form(int32_t(s)), codec::encode(int32_t(s))) << s;
            EXPECT_EQ(quick_form(int16_t(s)), codec::encode(int16_t(s))) << s;
            EXPECT_EQ(quick_form(int8_t(s)), codec::encode(int8_t(s))) << s;
        }
    }
    for (Shade shade : {Shade::Dark, Shade::Light, Shade::Bright})
        EXPECT_EQ(quick_form(shade), codec::encode(shade)) << int(shade);

    Mutator m(11);
    const std::vector<int16_t> words = {0, 1, -1, 63, -64, 64, -65, 8191, -8192, 8192, -8193, 32767, -32768};
    for (int round = 0; round < 2000; ++round) {
        Pose pose;
        for (auto& row : pose.rotation)
            for (auto& e : row) e = words[m.below(uint32_t(words.size()))];
        for (auto& t : pose.translation) t = int32_t(m.number());
        if (m.below(2) == 0) pose.parent = uint64_t(m.number()) << m.below(40);
        pose.shade = Shade(int(m.below(3)) - 1);
        pose.on = m.below(2) == 0;
        for (auto& w : pose.words) w = uint16_t(words[m.below(uint32_t(words.size()))]);
        pose.small = int8_t(m.number());
        ASSERT_EQ(quick_form(pose), codec::encode(pose)) << "round " << round;
    }
}

// A record holding a record and a list of plain records, as an actor holds
// its motion and its part frames: each frame a few fields change (often in
// the list's last record, whose forms end the frame), short forms and long
// ones, and the frame is always the value's form.
struct Keeper {
    uint32_t tick = 0;
    Inner inner;
    std::vector<Pose> poses;

    MORVEK_FIELDS(tick, inner, poses)
};

TEST(FrameWriter, ChangedRecordsCopyTheirUnchangedFieldsForms) {
    Mutator m(17);
    const std::vector<int16_t> words = {0, 1, -1, 63, -64, 64, -65, 8191, -8192, 8192, -8193, 32767, -32768};
    const auto word = [&] { return words[m.below(uint32_t(words.size()))]; };
    const auto change = [&](Pose& pose) {
        switch (m.below(7)) {
            case 0: pose.rotation[m.below(3)][m.below(3)] = word(); break;
            case 1: pose.translation[m.below(3)] = int32_t(m.number()) << m.below(12); break;
            case 2:
                pose.parent = m.below(3) == 0 ? std::optional<uint64_t>() : uint64_t(m.number()) << m.below(40);
                break;
            case 3: pose.words[m.below(11)] = uint16_t(word()); break;
            case 4: pose.shade = Shade(int(m.below(3)) - 1); break;
            case 5: pose.on = !pose.on; break;
            default: pose.small = int8_t(m.number());
        }
    };
    Keeper keeper;
    keeper.inner = m.inner();
    keeper.poses.resize(40);
    for (auto& pose : keeper.poses)
        for (int i = 0; i < 20; ++i) change(pose);
    Frames frames;
    for (int frame = 0; frame < 800; ++frame) {
        for (uint32_t n = m.below(5); n > 0; --n) {
            Pose& pose = m.below(3) == 0 ? keeper.poses.back() : keeper.poses[m.below(40)];
            // A whole frame of a moving part, or one field.
            if (m.below(4) == 0) {
                for (auto& row : pose.rotation)
                    for (auto& e : row) e = word();
                pose.translation[m.below(3)] += 1;
            } else {
                change(pose);
            }
        }
        if (m.below(8) == 0) m.change(keeper.inner);
        if (m.below(2) == 0) ++keeper.tick;
        frames.memo.value(keeper);
        ASSERT_EQ(frames.frame.bytes, codec::encode(keeper)) << "frame " << frame;
        frames.next();
    }
}

// A record shaped as a scene model: options around two frames (padding
// after each rotation), a stamp and a tail.
struct Frame {
    std::array<std::array<int16_t, 3>, 3> rotation{};
    std::array<int32_t, 3> translation{};

    MORVEK_FIELDS(rotation, translation)
};
static_assert(offsetof(Frame, translation) == 20);

struct Placed {
    std::optional<uint64_t> parent;
    Frame local;
    Frame world;
    uint32_t tick = 0;
    uint16_t flags = 0;
    std::optional<uint64_t> slot;
    std::array<int16_t, 3> point{};

    MORVEK_FIELDS(parent, local, world, tick, flags, slot, point)
};

// A long list of such records, each frame changed record by record in every
// pattern of fields (none, one, most, all), in runs as an actor's models
// change together, with values whose forms change length and bytes that
// change without the value (padding, an empty option's leftovers): every
// frame is the list's form, and so is a record compared whole.
TEST(FrameWriter, ChangedRecordsInEveryPatternOfFieldsGiveTheValuesForm) {
    Mutator m(23);
    const std::vector<int32_t> edges = {0,      -1,      63,      64,       -64,     -65,       8191,     8192,
                                        -8193,  1048575, 1048576, INT32_MAX, INT32_MIN, 32767, -32768, 134217728};
    const auto edge = [&] { return edges[m.below(uint32_t(edges.size()))]; };
    const auto frame = [&](Frame& f, bool at_edges) {
        for (auto& row : f.rotation)
            for (auto& e : row) e = int16_t(at_edges ? edge() : int32_t(m.number()));
        for (auto& t : f.translation) t = at_edges ? edge() : int32_t(m.number()) << m.below(8);
    };
    const auto option = [&](std::optional<uint64_t>& o) {
        if (m.below(3) == 0) {
            o.reset();
        } else {
            o = uint64_t(m.number()) << m.below(40);
        }
    };
    const std::vector<std::pair<const char*, std::function<void(Placed&)>>> patterns = {
        {"none", [](Placed&) {}},
        {"tick", [](Placed& p) { ++p.tick; }},
        {"local", [&](Placed& p) { frame(p.local, false); }},
        {"world and tick",
         [&](Placed& p) {
             frame(p.world, false);
             p.tick += 1000;
         }},
        {"moved",
         [&](Placed& p) {
             frame(p.local, m.below(2) == 0);
             frame(p.world, m.below(2) == 0);
             p.tick = uint32_t(m.number());
         }},
        {"every field",
         [&](Placed& p) {
             option(p.parent);
             frame(p.local, true);
             frame(p.world, true);
             p.tick = uint32_t(m.number()) << m.below(20);
             p.flags = uint16_t(m.number());
             option(p.slot);
             for (auto& e : p.point) e = int16_t(m.number());
         }},
        {"parent", [&](Placed& p) { option(p.parent); }},
        {"tail",
         [&](Placed& p) {
             p.flags ^= uint16_t(1u << m.below(16));
             option(p.slot);
             p.point[m.below(3)] = int16_t(m.number());
         }},
        {"a translation across a length",
         [&](Placed& p) {
             int32_t& t = p.world.translation[m.below(3)];
             t = t == 8191 ? 8192 : 8191;
         }},
        {"padding", [&](Placed& p) { reinterpret_cast<uint8_t*>(&p.local)[18 + m.below(2)] ^= 0x5A; }},
        {"an empty option's leftovers",
         [&](Placed& p) {
             p.slot = uint64_t(m.number()) + 1;
             p.slot.reset();
         }},
    };
    std::vector<Placed> list(200);
    for (auto& p : list) patterns[5].second(p);
    Placed single = list[0];
    Frames frames;
    for (int f = 0; f < 300; ++f) {
        // Runs of records changed alike, now and then the whole list.
        const bool all = f % 25 == 7;
        for (size_t i = 0; i < list.size();) {
            const size_t run = all ? list.size() : 1 + m.below(20);
            const auto& change = patterns[all ? 5 : m.below(uint32_t(patterns.size()))].second;
            for (size_t k = 0; k < run && i < list.size(); ++k, ++i) change(list[i]);
        }
        if (f % 30 == 11) list.resize(list.size() + 3 - m.below(7), list[m.below(uint32_t(list.size()))]);
        const auto& change = patterns[m.below(uint32_t(patterns.size()))];
        change.second(single);
        frames.memo.value(list);
        frames.memo.value(single);
        codec::Writer plain;
        codec::write(plain, list);
        codec::write(plain, single);
        ASSERT_EQ(frames.frame.bytes, plain.bytes) << "frame " << f << ", the single record's change: " << change.first;
        frames.next();
    }
}

// Records inside a list's records: one of 32 bytes or more, whose fields'
// forms are kept or written one by one, holding a smaller one kept or
// written whole (a scene model's frames and their offsets). Each frame a
// few runs of records change one part each, padding included, and the list
// is always its form.
struct Offset {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    MORVEK_FIELDS(x, y, z)
};
struct Pinned {
    std::array<int16_t, 9> turn{};
    Offset offset;  // padding before it

    MORVEK_FIELDS(turn, offset)
};
static_assert(sizeof(Pinned) == 32);
struct Carried {
    uint8_t kind = 0;
    Pinned near;
    bool on = false;
    Pinned far;
    uint16_t tail = 0;

    MORVEK_FIELDS(kind, near, on, far, tail)
};

TEST(FrameWriter, RecordsInsideListRecordsGiveTheValuesForm) {
    Mutator m(29);
    const auto pinned = [&](Pinned& p) {
        switch (m.below(4)) {
            case 0: p.turn[m.below(9)] = int16_t(m.number()); break;
            case 1: p.offset.x = int32_t(m.number()) << m.below(12); break;
            case 2: p.offset.z = int32_t(m.number()); break;
            default: reinterpret_cast<uint8_t*>(&p)[18 + m.below(2)] ^= 0x33;  // padding
        }
    };
    const auto change = [&](Carried& c) {
        switch (m.below(6)) {
            case 0: c.kind = uint8_t(m.number()); break;
            case 1: pinned(c.near); break;
            case 2: c.on = !c.on; break;
            case 3: pinned(c.far); break;
            case 4: c.tail = uint16_t(m.number()); break;
            default:
                pinned(c.near);
                pinned(c.far);
                c.tail ^= 1;
        }
    };
    std::vector<Carried> list(120);
    for (auto& c : list)
        for (int i = 0; i < 12; ++i) change(c);
    Frames frames;
    for (int f = 0; f < 400; ++f) {
        for (uint32_t runs = m.below(5); runs > 0; --runs) {
            const size_t at = m.below(uint32_t(list.size()));
            for (size_t i = at; i < std::min(list.size(), at + 1 + m.below(12)); ++i) change(list[i]);
        }
        if (f % 40 == 17) list.resize(list.size() + 2 - m.below(5), list[m.below(uint32_t(list.size()))]);
        frames.memo.value(list);
        ASSERT_EQ(frames.frame.bytes, codec::encode(list)) << "frame " << f;
        frames.next();
    }
}

// A walked record: small fields, alone and side by side, between lists,
// options and a large record, each of which has a place of its own.
struct Mixed {
    uint8_t a = 0;
    int16_t b = 0;  // padding before it
    bool on = false;
    std::optional<int16_t> maybe;
    std::vector<uint16_t> list;
    int32_t c = 0;  // alone between two lists
    std::vector<Element> elements;
    std::optional<std::vector<int16_t>> wrapped;
    std::array<uint8_t, 3> bytes{};
    uint64_t d = 0;
    Block block;  // large: compared whole in a place of its own
    int16_t e = 0;
    std::string name;
    uint32_t f = 0;  // the last field

    MORVEK_FIELDS(a, b, on, maybe, list, c, elements, wrapped, bytes, d, block, e, name, f)
    bool operator==(const Mixed&) const = default;
};

// The fields' changes, by the bit that picks them; values of every length,
// so that the forms after a change move.
void change(Mutator& m, Mixed& x, uint32_t bit) {
    switch (bit) {
        case 0: x.a = uint8_t(m.number()); break;
        case 1: x.b = int16_t(m.number()); break;
        case 2: x.on = !x.on; break;
        case 3: x.maybe = m.below(3) == 0 ? std::optional<int16_t>() : int16_t(m.number()); break;
        case 4: x.list.assign(m.below(6), uint16_t(m.number())); break;
        case 5: x.c = int32_t(m.number()) << m.below(8); break;
        case 6: m.change(x.elements); break;
        case 7:
            if (x.wrapped && m.below(3) == 0)
                x.wrapped.reset();
            else
                x.wrapped = std::vector<int16_t>(m.below(4), int16_t(m.number()));
            break;
        case 8: x.bytes[m.below(3)] = uint8_t(m.number()); break;
        case 9: x.d = uint64_t(m.number()) << m.below(40); break;
        case 10: x.block.b[m.below(16)] = int16_t(m.number()); break;
        case 11: x.e = int16_t(m.number()); break;
        case 12: x.name = std::string(m.below(4), 'n'); break;
        default: x.f = uint32_t(m.number()) << m.below(20);
    }
}
constexpr uint32_t kMixedFields = 14;

// Every pattern of changed fields, in one of a few records each frame (the
// others unchanged, compared whole), and a run of frames where the same
// fields change again and again.
TEST(FrameWriter, WalkedRecordsInEveryPatternOfChangesAreTheValuesForm) {
    Mutator m(21);
    std::vector<Mixed> list(3);
    for (auto& x : list)
        for (uint32_t bit = 0; bit < kMixedFields; ++bit) change(m, x, bit);
    Frames frames;
    const auto frame = [&](uint32_t pattern, size_t which) {
        for (uint32_t bit = 0; bit < kMixedFields; ++bit)
            if (pattern >> bit & 1) change(m, list[which], bit);
        frames.memo.value(list);
        ASSERT_EQ(frames.frame.bytes, codec::encode(list)) << "pattern " << pattern;
        frames.next();
    };
    for (uint32_t pattern = 0; pattern < (1u << kMixedFields); ++pattern) frame(pattern, pattern % 3);
    for (uint32_t pattern : {0x0001u, 0x0022u, 0x2200u, 0x3FFFu})
        for (int i = 0; i < 300; ++i) frame(pattern, 1);
}

// A walked record holding options of a large plain record, alone and in an
// array, as an actor holds its trails and weapons. Each step changes them
// (filled, changed in the last byte of the value, emptied with the old
// value left in its room, refilled as it was, moved between slots) and the
// list beside them, so that the record keeps being walked; every frame is
// the value's form, and every move holds the frame before's bytes.
struct Carrying {
    std::vector<uint16_t> list;
    std::optional<Block> held;
    std::array<std::optional<Block>, 3> slots;
    uint16_t tail = 0;

    MORVEK_FIELDS(list, held, slots, tail)
    bool operator==(const Carrying&) const = default;
};

TEST(FrameWriter, OptionsOfPlainRecordsAreTheValuesForm) {
    const Block full{-5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 200};
    using Step = void (*)(Carrying&, const Block&);
    const std::vector<std::pair<const char*, Step>> steps = {
        {"held filled", [](Carrying& x, const Block& b) { x.held = b; }},
        {"held kept", [](Carrying&, const Block&) {}},
        {"held's last byte changed", [](Carrying& x, const Block&) { x.held->c ^= 1; }},
        {"held's value changed", [](Carrying& x, const Block&) { x.held->b[15] = -300; }},
        {"held emptied", [](Carrying& x, const Block&) { x.held.reset(); }},
        {"held refilled as it was", [](Carrying& x, const Block& b) {
             x.held = b;
             x.held->c ^= 1;
             x.held->b[15] = -300;
         }},
        {"a slot filled", [](Carrying& x, const Block& b) { x.slots[1] = b; }},
        {"the slot moved on", [](Carrying& x, const Block&) { std::swap(x.slots[1], x.slots[2]); }},
        {"the first slot takes held's value", [](Carrying& x, const Block&) { x.slots[0] = x.held; }},
        {"the last slot's value changed", [](Carrying& x, const Block&) { x.slots[2]->a = 1 << 20; }},
        {"every slot emptied", [](Carrying& x, const Block&) { x.slots = {}; }},
        {"every slot refilled", [](Carrying& x, const Block& b) { x.slots = {b, b, b}; }},
        {"all emptied", [](Carrying& x, const Block&) {
             x.held.reset();
             x.slots = {};
         }},
    };
    Carrying value;
    Frames frames;
    int frame = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& [name, step] : steps)
            // The step with the list and the tail changed too, then a frame
            // with nothing changed.
            for (bool changed : {true, false}) {
                if (changed) {
                    step(value, full);
                    value.list.assign(size_t(frame % 5), uint16_t(frame));
                    value.tail = uint16_t(frame / 7);
                }
                frames.memo.value(value);
                ASSERT_EQ(frames.frame.bytes, codec::encode(value)) << name << " round " << round;
                expect_moves_hold(frames, uint32_t(round), frame);
                frames.next();
                ++frame;
            }
}

// A pose's angles: a record of 16-bit integers alone, whose lists are
// written as one run.
template <class I>
struct Angles {
    I x = 0, y = 0, z = 0;

    MORVEK_FIELDS(x, y, z)
    bool operator==(const Angles&) const = default;
};

// A small value with a form of its own.
struct Code {
    uint16_t value = 0;
    void codec_write(codec::Writer& w) const { codec::write(w, uint32_t(value) + 1); }
    morvek_assets::Status codec_read(codec::Reader& r) {
        uint32_t v = 0;
        MORVEK_TRY(codec::read(r, v));
        value = uint16_t(v - 1);
        return {};
    }
    bool operator==(const Code&) const = default;
};

using Wide = std::array<uint64_t, 3>;

// A walked record whose small fields in a row take more than one
// reservation of the stage, with lists of angles, a field of a form of its
// own and an option of a value compared whole.
struct Posed {
    std::vector<Angles<int16_t>> turns;
    std::vector<Angles<uint16_t>> marks;
    Code code;
    bool on = false;
    Wide w0{}, w1{}, w2{}, w3{}, w4{}, w5{}, w6{}, w7{}, w8{}, w9{}, w10{}, w11{}, w12{}, w13{}, w14{}, w15{}, w16{},
        w17{}, w18{}, w19{};
    std::optional<Mixed> mixed;

    MORVEK_FIELDS(turns, marks, code, on, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16,
                  w17, w18, w19, mixed)
    bool operator==(const Posed&) const = default;
};

TEST(FrameWriter, WalkedRecordsWithRunsOfAnglesAndWideFieldsAreTheValuesForm) {
    Mutator m(33);
    std::vector<Posed> list(3);
    Frames frames;
    for (int frame = 0; frame < 2000; ++frame) {
        for (uint32_t n = m.below(3); n > 0; --n) {
            Posed& p = list[m.below(3)];
            switch (m.below(7)) {
                case 0:
                    p.turns.resize(m.below(40));
                    for (auto& t : p.turns) t = {int16_t(m.number()), int16_t(m.number()), int16_t(m.number())};
                    break;
                case 1:
                    if (!p.turns.empty()) p.turns[m.below(uint32_t(p.turns.size()))].y = int16_t(m.number() << m.below(6));
                    break;
                case 2:
                    p.marks.resize(m.below(20));
                    for (auto& t : p.marks) t = {uint16_t(m.number()), uint16_t(m.number() << m.below(8)), 7};
                    break;
                case 3: p.code.value = uint16_t(m.number()); break;
                case 4: p.on = !p.on; break;
                case 5: {
                    Wide* wide[] = {&p.w0, &p.w3, &p.w10, &p.w19};
                    (*wide[m.below(4)])[m.below(3)] = uint64_t(m.number()) << m.below(40);
                    break;
                }
                default:
                    if (p.mixed && m.below(4) == 0)
                        p.mixed.reset();
                    else if (!p.mixed)
                        p.mixed.emplace();
                    else
                        change(m, *p.mixed, m.below(kMixedFields));
            }
        }
        frames.memo.value(list);
        ASSERT_EQ(frames.frame.bytes, codec::encode(list)) << "frame " << frame;
        frames.next();
    }
}

// One place of the walk holds values of other types from frame to frame.
TEST(FrameWriter, APlaceWhoseTypeChangesIsWrittenAfresh) {
    Mutator m(27);
    Mixed x;
    Packed packed{7, true, 3, 100000, {1, 2, 3}, false, 5};
    Frames frames;
    for (int frame = 0; frame < 200; ++frame) {
        const uint32_t kind = m.below(4);
        change(m, x, m.below(kMixedFields));
        frames.memo.value(uint16_t(frame));
        codec::Writer w;
        codec::write(w, uint16_t(frame));
        if (kind == 0) {
            frames.memo.value(packed);
            codec::write(w, packed);
        } else if (kind == 1) {
            frames.memo.value(std::optional<Mixed>());
            codec::write(w, std::optional<Mixed>());
        } else {
            frames.memo.value(x);
            codec::write(w, x);
        }
        frames.memo.value(x.f);
        codec::write(w, x.f);
        ASSERT_EQ(frames.frame.bytes, w.bytes) << "frame " << frame;
        frames.next();
    }
}

// A frame far larger than what is gathered before it goes in: long lists of
// records of which a few change each frame, their unchanged runs long and
// short, the frame always the value's form.
TEST(FrameWriter, FramesFarLargerThanTheStageAreTheValuesForm) {
    Mutator m(13);
    Root root;
    for (int i = 0; i < 200; ++i) root.inners.push_back(m.inner());
    Frames frames;
    for (int frame = 0; frame < 120; ++frame) {
        for (uint32_t n = m.below(6); n > 0; --n) m.change(root.inners[m.below(uint32_t(root.inners.size()))]);
        if (frame % 10 == 0) m.change(root);
        capture(frames.memo, root, frame % 3 != 0);
        ASSERT_EQ(frames.frame.bytes, plain(root, frame % 3 != 0)) << "frame " << frame;
        frames.next();
    }
    EXPECT_GT(frames.previous.bytes.size(), size_t(40000));
}

// An option that reports a change stamp, set by hand: the writer trusts
// the stamp alone, so a write that does not renew it must be caught.
struct StampedInner {
    using value_type = Inner;
    std::optional<Inner> inner;
    const void* owner = nullptr;
    uint64_t stamp = 0;

    explicit operator bool() const { return inner.has_value(); }
    const Inner& operator*() const { return *inner; }
    morvek_assets::checkpoint::memo::Stamp change_stamp() const { return {inner ? owner : nullptr, stamp}; }
    bool operator==(const StampedInner& other) const { return inner == other.inner; }
};

}  // namespace

template <>
struct morvek_assets::codec::is_optional<StampedInner> : std::true_type {};

namespace {

namespace memo = morvek_assets::checkpoint::memo;

// Sets the stamps' check for one test.
struct Verifying {
    explicit Verifying(bool on) { memo::verify_stamps = on; }
    ~Verifying() { memo::verify_stamps = false; }
};

// Two stamped slots; the second changes every frame, so the list is
// walked rather than copied whole. What is done to the first between two
// frames decides whether its form is the one the previous frame holds.
TEST(FrameWriter, AStampedValueIsCopiedUnreadOnlyWhileOwnerAndStampHold) {
    Mutator m(21);
    int owners[2] = {};
    struct Case {
        const char* name;
        void (*change)(StampedInner&, Mutator&, const void* other);
        bool copied;   // the previous frame's form, unread
        bool verify;
        uint64_t missed;
    };
    const std::vector<Case> cases = {
        {"untouched", [](StampedInner&, Mutator&, const void*) {}, true, false, 0},
        {"untouched, checked", [](StampedInner&, Mutator&, const void*) {}, false, true, 0},
        {"written and stamped",
         [](StampedInner& s, Mutator&, const void*) {
             s.inner->count += 1;
             ++s.stamp;
         },
         false, false, 0},
        {"another owner, same stamp",
         [](StampedInner& s, Mutator& r, const void* other) {
             s.inner = r.inner();
             s.owner = other;
         },
         false, false, 0},
        {"emptied", [](StampedInner& s, Mutator&, const void*) { s.inner.reset(); }, false, false, 0},
        {"written, stamp left, checked", [](StampedInner& s, Mutator&, const void*) { s.inner->count += 1; }, false, true, 1},
    };
    for (const auto& c : cases) {
        std::vector<StampedInner> slots(2);
        for (int i = 0; i < 2; ++i) slots[size_t(i)] = StampedInner{m.inner(), &owners[i], 5};
        Frames frames;
        const Verifying verifying(c.verify);
        for (int frame = 0; frame < 3; ++frame) {
            frames.memo.value(slots);
            frames.next();
            slots[1].inner->count += 1;
            ++slots[1].stamp;
        }
        // A mark in the first slot's form in the previous frame (after the
        // list's count and the option's tag) shows whether it was copied;
        // the check compares with that form, so it goes unmarked.
        if (!c.verify) frames.previous.bytes[2] ^= 0x01;
        c.change(slots[0], m, &owners[1]);
        const uint64_t missed = memo::missed_stamps;
        frames.memo.value(slots);
        Bytes expected = codec::encode(slots);
        if (c.copied) expected[2] ^= 0x01;
        EXPECT_EQ(frames.frame.bytes, expected) << c.name;
        EXPECT_EQ(memo::missed_stamps - missed, c.missed) << c.name;
    }
}

// A record a stamped list holds, trivially copyable and large enough to be
// written leaf by leaf.
struct Plate {
    int32_t a = 0;
    std::array<int16_t, 30> b{};
    uint16_t c = 0;

    MORVEK_FIELDS(a, b, c)
    bool operator==(const Plate&) const = default;
};

// Writes a value behind its holder's back, as a writer that kept a pointer
// across a frame would: a frame that copies the value's previous form
// unread shows the value without that write.
template <class T>
T& unseen(const T& value) {
    return const_cast<T&>(value);
}

// The frame of `value` after `write_unseen`: unchecked, where `copied` says
// its stamps held, the value as it was before that write; checked, the
// value as it is, with one missed stamp counted where they held.
template <class V, class Write>
void expect_unseen_write(Frames& frames, const V& value, Write&& write_unseen, bool copied, bool verify,
                         const std::string& what) {
    const Bytes before = codec::encode(value);
    write_unseen();
    const uint64_t missed = memo::missed_stamps;
    frames.memo.value(value);
    EXPECT_EQ(frames.frame.bytes, copied && !verify ? before : codec::encode(value)) << what;
    EXPECT_EQ(memo::missed_stamps - missed, uint64_t(copied && verify)) << what;
}

// Each way to reach an element of a stamped list between two frames; the
// third element changes every frame, so the list is never copied whole.
TEST(FrameWriter, AStampedListCopiesAnElementUnreadOnlyWhileItsStampHolds) {
    using List = morvek_assets::StampedList<Plate>;
    struct Case {
        const char* name;
        std::function<void(List&)> change;
        bool copied;  // element 0's previous form, unread
    };
    const std::vector<Case> cases = {
        {"untouched", [](List&) {}, true},
        {"read through a const view", [](List& l) { EXPECT_EQ(std::as_const(l)[0].a, 7); }, true},
        {"another element through the index", [](List& l) { l[1].a += 1; }, true},
        {"through the index", [](List& l) { l[0].a += 1; }, false},
        {"through at", [](List& l) { l.at(0).a += 1; }, false},
        {"through front", [](List& l) { l.front().a += 1; }, false},
        {"through the edits", [](List& l) { l.edits()[0].a += 1; }, false},
        {"through the iteration", [](List& l) { for (Plate& p : l) p.a += 1; }, false},
        {"through the data", [](List& l) { l.data()->a += 1; }, false},
        {"the second element erased", [](List& l) { l.erase(l.cbegin() + 1); }, true},
        {"the first element erased", [](List& l) { l.erase(l.cbegin()); }, false},
        {"grown past its room",
         [](List& l) {
             l.reserve(l.capacity() + 1);
             l.push_back(Plate{});
         },
         false},
        {"assigned an equal copy",
         [](List& l) {
             const List copy = l;
             l = copy;
         },
         false},
    };
    for (const auto& c : cases) {
        for (const bool verify : {false, true}) {
            const std::string what = std::string(c.name) + (verify ? ", checked" : "");
            List list(3);
            list[0].a = 7;
            list[1].b[4] = 9;
            Frames frames;
            const Verifying verifying(verify);
            for (int frame = 0; frame < 3; ++frame) {
                frames.memo.value(list);
                frames.next();
                list[2].c += 1;
            }
            c.change(list);
            expect_unseen_write(frames, list, [&] { unseen(std::as_const(list)[0]).c += 5; }, c.copied, verify, what);
            // The frame after, with nothing changed but the third element.
            frames.next();
            list[2].c += 1;
            frames.memo.value(list);
            if (!c.copied || verify) {
                EXPECT_EQ(frames.frame.bytes, codec::encode(list)) << what << ", the frame after";
            }
        }
    }
}

// A record that holds a stamped list beside a plain field and a list, as
// the collision table and the effects do: walked every frame, never
// compared whole, so that while it stays as it was its list's elements are
// told by their stamps. Whatever else changes or stays between two frames,
// an element written behind its holder's back is copied unread where its
// stamp held (unchecked, the frame shows it as it was; checked, one stamp
// is missed and the frame is right), and the frames after are the form.
struct Table {
    morvek_assets::StampedList<Plate> slots;
    uint32_t used = 0;
    std::vector<uint16_t> rows;

    MORVEK_FIELDS(slots, used, rows)
    bool operator==(const Table&) const = default;
};

TEST(FrameWriter, ARecordHoldingAStampedListTellsItsElementsByTheirStamps) {
    struct Case {
        const char* name;
        std::function<void(Table&)> change;
        bool copied;  // element 0's previous form, unread
    };
    const std::vector<Case> cases = {
        {"nothing else", [](Table&) {}, true},
        {"the plain field", [](Table& t) { t.used += 1; }, true},
        {"the list beside it", [](Table& t) { t.rows.push_back(3); }, true},
        {"another element", [](Table& t) { t.slots[2].c += 1; }, true},
        {"the element through the index", [](Table& t) { t.slots[0].a += 1; }, false},
        {"the list grown", [](Table& t) { t.slots.resize(t.slots.capacity() + 1); }, false},
    };
    for (const bool verify : {false, true}) {
        const Verifying verifying(verify);
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + (verify ? ", checked" : "");
            Table table;
            table.slots.resize(4);
            table.slots[0].a = 7;
            table.rows = {1, 2};
            Frames frames;
            // Still for a few frames: a record compared whole would be
            // copied whole here.
            for (int frame = 0; frame < 4; ++frame) {
                frames.memo.value(table);
                ASSERT_EQ(frames.frame.bytes, codec::encode(table)) << what << ", frame " << frame;
                frames.next();
            }
            c.change(table);
            expect_unseen_write(frames, table, [&] { unseen(std::as_const(table.slots)[0]).c += 5; }, c.copied,
                                verify, what);
            frames.next();
            table.slots[0].b[1] += 1;
            frames.memo.value(table);
            EXPECT_EQ(frames.frame.bytes, codec::encode(table)) << what << ", the frame after";
        }
    }
}

// A record with fields that keep stamps of their own: a list of plain
// records, whose place the copy carries along, and a record holding lists.
// `tick` changes every frame, so the record is walked; past 127 its form
// grows a byte and moves every form after it.
struct Tracking {
    uint16_t tick = 120;
    morvek_assets::Tracked<std::vector<Plate>> plates;
    morvek_assets::Tracked<Inner> inner;

    MORVEK_FIELDS(tick, plates, inner)
    bool operator==(const Tracking&) const = default;
};

// Each way to reach a tracked field between two frames. Where its stamp
// held, the frame copies its previous form unread (a write behind the
// holder's back stays unseen); the frames after it, with the field changed
// again, are the value's form.
TEST(FrameWriter, ATrackedFieldIsCopiedUnreadOnlyWhileItsStampHolds) {
    using List = std::vector<Plate>;
    struct Case {
        const char* name;
        std::function<void(Tracking&, morvek_assets::Tracked<List>& spare)> change;
        bool copied;  // the plates' previous form, unread
    };
    const std::vector<Case> cases = {
        {"untouched", [](Tracking&, auto&) {}, true},
        {"read through the holder", [](Tracking& t, auto&) { EXPECT_EQ(t.plates[0].a, 7); }, true},
        {"the field beside it edited", [](Tracking& t, auto&) { t.inner.edit().kind += 1; }, true},
        {"through edit", [](Tracking& t, auto&) { t.plates.edit()[0].a += 1; }, false},
        {"grown through edit", [](Tracking& t, auto&) { t.plates.edit().emplace_back(); }, false},
        {"assigned a value", [](Tracking& t, auto&) { t.plates = List(2); }, false},
        {"assigned an equal holder", [](Tracking& t, auto&) { t.plates = morvek_assets::Tracked<List>(*t.plates); }, false},
        {"swapped with a holder made before the frame", [](Tracking& t, auto& spare) { std::swap(t.plates, spare); }, false},
    };
    for (const auto& c : cases) {
        for (const bool verify : {false, true}) {
            const std::string what = std::string(c.name) + (verify ? ", checked" : "");
            morvek_assets::Tracked<List> spare = List(3);
            Tracking t;
            t.plates = List(3);
            t.plates.edit()[0].a = 7;
            t.inner.edit().elements.resize(2);
            Frames frames;
            const Verifying verifying(verify);
            for (int frame = 0; frame < 3; ++frame) {
                frames.memo.value(t);
                frames.next();
                t.tick += 3;
            }
            c.change(t, spare);
            expect_unseen_write(frames, t, [&] { unseen(*t.plates)[0].c += 5; }, c.copied, verify, what);
            if (c.copied && !verify) unseen(*t.plates)[0].c -= 5;
            for (int after = 0; after < 3; ++after) {
                frames.next();
                t.tick += 3;
                if (after == 1) t.plates.edit().back().b[1] += 2;
                if (after == 2) t.inner.edit().elements.pop_back();
                frames.memo.value(t);
                EXPECT_EQ(frames.frame.bytes, codec::encode(t)) << what << ", frame " << after << " after";
            }
        }
    }
}

// A place that held a plain list of the same records in the frame between
// two frames of a stamped list holds that list's forms: the stamped list,
// unchanged since, is written again rather than copied from there.
TEST(FrameWriter, AStampedListTrustsOnlyTheFormsItWroteItself) {
    morvek_assets::StampedList<Plate> stamped(3);
    stamped[0].a = 1;
    std::vector<Plate> plain(3);
    plain[0].a = 2;
    Frames frames;
    frames.memo.value(stamped);
    frames.next();
    frames.memo.value(plain);
    frames.next();
    frames.memo.value(stamped);
    EXPECT_EQ(frames.frame.bytes, codec::encode(stamped));
}

// The same for elements holding lists, whose forms are copied by their
// places; and a list met in another allocation, though its stamps are older
// than the frame, trusts none of them.
TEST(FrameWriter, AStampedListOfRecordsWithListsTellsItsChangesByStamp) {
    using List = morvek_assets::StampedList<Inner>;
    Mutator m(5);
    struct Case {
        const char* name;
        std::function<void(List&, List& spare)> change;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"untouched", [](List&, List&) {}, true},
        {"a field through the index", [](List& l, List&) { l[0].kind += 1; }, false},
        {"a list inside through the index", [](List& l, List&) { l[0].elements.emplace_back(); }, false},
        {"a list made before the frame moved in", [](List& l, List& spare) { l = std::move(spare); }, false},
    };
    for (const auto& c : cases) {
        for (const bool verify : {false, true}) {
            const std::string what = std::string(c.name) + (verify ? ", checked" : "");
            List list(3);
            List spare(3);
            for (size_t i = 0; i < 3; ++i) list[i] = m.inner(), spare[i] = m.inner();
            Frames frames;
            const Verifying verifying(verify);
            for (int frame = 0; frame < 3; ++frame) {
                frames.memo.value(list);
                frames.next();
                list[2].count += 1;
            }
            c.change(list, spare);
            expect_unseen_write(frames, list, [&] { unseen(std::as_const(list)[0]).count += 5; }, c.copied, verify,
                                what);
        }
    }
}

// A frozen value is copied while its allocation is the one the previous
// frame met; an edit (which copies first, since the frame keeps the
// allocation) or another allocation of equal content is written again.
TEST(FrameWriter, AFrozenValueIsCopiedUnreadWhileItsAllocationHolds) {
    using morvek_assets::Frozen;
    Mutator m(9);
    struct Case {
        const char* name;
        std::function<void(Frozen<Inner>&)> change;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"untouched", [](Frozen<Inner>&) {}, true},
        {"a copy of the holder", [](Frozen<Inner>& f) { f = Frozen<Inner>(f); }, true},
        {"edited", [](Frozen<Inner>& f) { f.edit().count += 1; }, false},
        {"an equal value in its own allocation", [](Frozen<Inner>& f) { f = Frozen<Inner>(*f); }, false},
    };
    for (const auto& c : cases) {
        for (const bool verify : {false, true}) {
            const std::string what = std::string(c.name) + (verify ? ", checked" : "");
            Frozen<Inner> frozen(m.inner());
            Frames frames;
            const Verifying verifying(verify);
            for (int frame = 0; frame < 2; ++frame) {
                frames.memo.value(frozen);
                frames.next();
            }
            c.change(frozen);
            expect_unseen_write(frames, frozen, [&] { unseen(*frozen).kind += 5; }, c.copied, verify, what);
        }
    }
}

// The wide byte difference of two records and its portable form agree, and
// a leaf's range reads as unchanged exactly when its bytes are equal: for
// records a whole number of 16-byte reads long and not, and past 64 and 128
// bytes, where the bits span words.
template <size_t N>
void check_byte_diff(std::mt19937& random) {
    namespace memo = morvek_assets::checkpoint::memo;
    std::array<uint8_t, N> a{}, b{};
    for (auto& x : a) x = uint8_t(random());
    for (int trial = 0; trial < 40; ++trial) {
        b = a;
        // Zero to four bytes changed, the first and last bytes among the picks.
        const int changes = trial % 5;
        for (int k = 0; k < changes; ++k) {
            const size_t at = k == 0 && trial % 2 == 0 ? N - 1 : k == 1 ? 0 : random() % N;
            b[at] ^= uint8_t(1 + random() % 255);
        }
        const memo::ByteDiff<N> wide = memo::byte_diff<N>(a.data(), b.data());
        const memo::ByteDiff<N> portable = memo::byte_diff_portable<N>(a.data(), b.data());
        for (size_t w = 0; w < memo::ByteDiff<N>::kWords; ++w)
            ASSERT_EQ(wide.bits[w], portable.bits[w]) << "size " << N << " word " << w;
        for (size_t i = 0; i < N; ++i)
            ASSERT_EQ((wide.bits[i / 64] >> (i % 64)) & 1, uint64_t(a[i] != b[i])) << "size " << N << " byte " << i;
        for (size_t offset = 0; offset < N; ++offset)
            for (size_t size = 1; offset + size <= N; ++size)
                ASSERT_EQ(wide.none(offset, size), std::memcmp(a.data() + offset, b.data() + offset, size) == 0)
                    << "size " << N << " leaf " << offset << "+" << size;
    }
}

TEST(FrameWriter, WideAndPortableByteDifferencesAgree) {
    std::mt19937 random(27);
    check_byte_diff<1>(random);
    check_byte_diff<15>(random);
    check_byte_diff<16>(random);
    check_byte_diff<31>(random);
    check_byte_diff<64>(random);
    check_byte_diff<70>(random);
    check_byte_diff<112>(random);
    check_byte_diff<130>(random);
}

}  // namespace
