// The save-state container: its header, limits and refusals in their
// order, its gzip member read back by python3, and the consistency checks
// of a decoded game.
#include "pc/savestate/container.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/sha256.h"
#include "core/effects/effects.h"
#include "core/game/game.h"
#include "pc/cli.h"
#include "pc/savestate/json.h"
#include "pc/savestate/validate.h"
#include "pc/settings/blood.h"
#include "pc/window/savestate/state.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/peak_memory.h"
#include "tests/support/process.h"
#include "tests/support/rewind_frames.h"
#include "tests/support/test_paths.h"

namespace {

namespace codec = morvek_assets::codec;
namespace savestate = morvek_pc::savestate;
using morvek_assets::Bytes;
using morvek_core::game::Game;
using Payload = std::vector<uint8_t>;  // a payload the codec writes as its length and bytes

// Held as uint64_t so that the products below stay in range: 2048 * kMiB is 2,147,483,648, one
// more than a 32-bit int can hold.
constexpr uint64_t kMiB = 1 << 20;

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes container_of(const Payload& payload) { return savestate::encode(payload).value(); }

size_t version_size() { return std::strlen(morvek_pc::program_version()); }
// Eight bytes of magic, four of format and one for the version's length make 13, then comes the
// version text itself. The payload length takes the next 8 bytes and the digest 32 more, so a
// version of five characters puts the length at 18, the digest at 26 and the gzip member at 58.
// The tests go through these helpers because the offsets move whenever the program's version
// changes length.
size_t length_at() { return 13 + version_size(); }
size_t digest_at() { return 21 + version_size(); }

// Overwrites eight bytes in place, lowest byte first, so 0x0102 is stored as 02 01 and six zeros.
// Nothing is inserted or grown: the buffer must already reach at + 8.
void put_u64(Bytes& bytes, size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

std::string decode_error(const Bytes& bytes) { return savestate::decode<Payload>(bytes).error(); }

// The products wrap at 256, so byte 37 is 259 - 256 = 3. The i / 251 term keeps the pattern from
// repeating every 256 bytes: byte 0 is 0, while byte 256 is 1792 + 1, which wraps to 1.
Payload counting(size_t n) {
    Payload p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 7 + i / 251);
    return p;
}

TEST(SavestateContainer, HeaderLayout) {
    const Payload payload = counting(100);
    const Bytes c = container_of(payload);
    const Bytes encoded = codec::encode(payload);
    ASSERT_GE(c.size(), digest_at() + 32);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 8), "MORVEKST");
    // The format number is four bytes, little-endian, so 41 sits in the first of them.
    EXPECT_EQ(Bytes(c.begin() + 8, c.begin() + 12), (Bytes{41, 0, 0, 0}));
    EXPECT_EQ(c[12], version_size());
    EXPECT_EQ(std::string(c.begin() + 13, c.begin() + long(length_at())), morvek_pc::program_version());
    uint64_t length = 0;
    // The condition tests i and then lowers it, so the body sees 7 down to 0 and the last byte of
    // the little-endian length is shifted in first.
    for (size_t i = 8; i-- > 0;) length = length << 8 | c[length_at() + i];
    EXPECT_EQ(length, encoded.size());
    // Length and digest both describe the encoded payload before compression, which includes the
    // codec's own length prefix. A change of compression level would therefore leave them as they
    // are.
    const auto digest = morvek_assets::sha256::digest(encoded);
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), c.begin() + long(digest_at())));
    // The gzip member: magic, deflate, no flags, modification time 0.
    const size_t body = digest_at() + 32;
    EXPECT_EQ(Bytes(c.begin() + long(body), c.begin() + long(body) + 8), (Bytes{0x1F, 0x8B, 8, 0, 0, 0, 0, 0}));
    EXPECT_EQ(savestate::decode<Payload>(c).value(), payload);
}

// Each case is built to get past the checks before the one it names, so the message shows which
// check fired. Twelve bytes of format 42 are refused for their format although the version is
// missing too, while the same twelve bytes of format 41 go on to the version and are incomplete.
TEST(SavestateContainer, RefusalsInTheirOrder) {
    const Payload payload = counting(300);
    const Bytes good = container_of(payload);
    const Bytes magic = text_bytes("MORVEKST");
    const auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string not_ours = "Not a Morvek savestate, or the file is too large";
    const std::string incomplete = "Incomplete savestate: failed to fill whole buffer";
    const std::string checksum = "Savestate checksum failed; the file is incomplete or damaged";

    Bytes longer_stream = container_of(cat(payload, {1}));  // one more byte than announced
    // The header is rewritten to announce the 300-byte payload, length and digest alike, while the
    // gzip member still inflates to the 301-byte one. The refusal thus comes from the stream not
    // matching its header.
    put_u64(longer_stream, length_at(), codec::encode(payload).size());
    const auto right_digest = morvek_assets::sha256::digest(Bytes(codec::encode(payload)));
    std::copy(right_digest.begin(), right_digest.end(), longer_stream.begin() + long(digest_at()));

    Bytes other_digest = good;
    // One flipped bit in the sixth digest byte. Length and gzip data stay right, so nothing but
    // the digest comparison can refuse it.
    other_digest[digest_at() + 5] ^= 1;
    Bytes exactly_limit = good;
    // Only the announced length changes; the file stays small. The limit itself is allowed, so
    // this case gets as far as the data and fails there, while one byte more is refused for its
    // size.
    put_u64(exactly_limit, length_at(), savestate::kPayloadLimit);
    Bytes past_limit = good;
    put_u64(past_limit, length_at(), savestate::kPayloadLimit + 1);
    Bytes bad_gzip = good;
    // The first byte after the digest is the 0x1F that opens the gzip magic, so inflation stops at
    // the header before any data comes out.
    bad_gzip[digest_at() + 32] = 0;

    // An invalid byte in the version shows up in the message as U+FFFD, the bytes EF BF BD. The
    // literals around it are split because a hex escape takes in every hex digit after it: "\xFF1"
    // would be one escape, not a byte followed by the character 1.
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"7 bytes", text_bytes("MORVEKS"), not_ours},
        {"another magic", text_bytes("MORVEKSX\x29\0\0\0"), not_ours},
        {"the magic alone", magic, incomplete},
        {"11 bytes", cat(magic, {41, 0, 0}), incomplete},
        {"12 bytes of format 41", cat(magic, {41, 0, 0, 0}), incomplete},
        {"12 bytes of format 42", cat(magic, {42, 0, 0, 0}), "This savestate format is not supported"},
        {"a version cut short", cat(magic, {41, 0, 0, 0, 6, '0', '.'}), incomplete},
        {"an empty version", morvek_test::with_version(good, ""),
         "Savestate is from v; use that game version to load it"},
        {"a longer version", morvek_test::with_version(good, std::string(morvek_pc::program_version()) + "0"),
         "Savestate is from v" + std::string(morvek_pc::program_version()) + "0; use that game version to load it"},
        {"a version of invalid UTF-8", morvek_test::with_version(good, "0.\xFF" "1"),
         "Savestate is from v0.\xEF\xBF\xBD" "1; use that game version to load it"},
        {"no length", Bytes(good.begin(), good.begin() + long(length_at()) + 7), incomplete},
        {"no digest", Bytes(good.begin(), good.begin() + long(digest_at()) + 31), incomplete},
        {"a length of 512 MiB with small data", exactly_limit, checksum},
        {"a length of 512 MiB and one", past_limit, "Savestate exceeds the 512 MiB limit"},
        {"no gzip data", Bytes(good.begin(), good.begin() + long(digest_at()) + 32),
         "Damaged savestate: unexpected end of gzip data"},
        {"a damaged gzip header", bad_gzip, "Damaged savestate: incorrect header check"},
        {"one decompressed byte too many", longer_stream, checksum},
        {"the digest of another payload", other_digest, checksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_error(c.bytes), c.error);
    }
}

TEST(SavestateContainer, PayloadDecodeAndTrailingBytes) {
    // The payload decodes as the requested type, or names what failed.
    const Bytes c = container_of({1, 2, 3});
    // Reading a uint8_t takes a single byte of the encoded payload. The decode itself succeeds,
    // and the bytes left over are what is refused.
    EXPECT_EQ(savestate::decode<uint8_t>(c).error(), "Savestate contains unexpected trailing data");
    // The second half of the expected text is taken from the codec's own error for the same bytes,
    // so rewording a codec message doesn't break this test; the prefix is what is fixed here.
    EXPECT_EQ(savestate::decode<bool>(c).error(), "Cannot decode this savestate: " +
                                                      codec::decode<bool>(codec::encode(Payload{1, 2, 3})).error());
    EXPECT_EQ(savestate::decode<Payload>(c).value(), (Payload{1, 2, 3}));
}

// Cut anywhere, a container gives one of the messages of a short or
// damaged file, never a payload.
TEST(SavestateContainer, EveryTruncationIsRefused) {
    const Bytes c = container_of(counting(3000));
    const std::set<std::string> allowed = {"Not a Morvek savestate, or the file is too large",
                                           "Incomplete savestate: failed to fill whole buffer",
                                           "Savestate checksum failed; the file is incomplete or damaged"};
    // Tries the lengths 0, 10, 20 and so on below the full size. The early cuts fall inside the
    // header and the later ones inside the gzip member, which is why several messages are allowed.
    for (size_t n = 0; n < c.size(); n += 10) {
        SCOPED_TRACE(n);
        const std::string error = decode_error(Bytes(c.begin(), c.begin() + long(n)));
        EXPECT_TRUE(allowed.contains(error) || error.starts_with("Damaged savestate: ")) << error;
    }
}

TEST(SavestateContainer, FileSizeLimit) {
    morvek_test::TempDir dir;
    Bytes c = container_of(counting(50));
    // Bytes after the gzip member are not read, so a file padded to the
    // limit still decodes.
    c.resize(savestate::kFileLimit, 0);
    ASSERT_TRUE(morvek_test::write_bytes(dir / "limit.mstate", c));
    const auto read = savestate::read(dir / "limit.mstate");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->size(), savestate::kFileLimit);
    EXPECT_TRUE(savestate::decode<Payload>(*read).ok());
    // One byte past the limit. The limit is kept in two places with different messages: read names
    // the path and the limit, while decode, given the bytes directly, answers as it does for a
    // wrong magic.
    c.push_back(0);
    ASSERT_TRUE(morvek_test::write_bytes(dir / "over.mstate", c));
    EXPECT_EQ(savestate::read(dir / "over.mstate").error(),
              (dir / "over.mstate").string() + ": Savestate exceeds the 128 MiB file limit");
    EXPECT_EQ(decode_error(c), "Not a Morvek savestate, or the file is too large");
    EXPECT_EQ(savestate::read(dir / "missing.mstate").error(),
              "Load " + (dir / "missing.mstate").string() + ": No such file or directory");
    EXPECT_EQ(savestate::read(dir.path()).error(), "Load " + dir.path().string() + ": Is a directory");
}

// The state refers to the shared kit game through std::cref and doesn't copy it, so a change to
// that game would show in every state made here. The initialiser is positional: a field added to
// or moved within LiveState has to be matched in this list. The volume of 40 is also searched for
// as text by the python3 test.
morvek_pc::window::savestate::LiveState kit_state() {
    morvek_pc::window::savestate::LiveState s{
        std::cref(morvek_test::MissionKit::shared()), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    s.options.mission = 3;
    s.starting_seed = 77;
    s.settings.volume = 40;
    return s;
}

TEST(SavestateContainer, KitStateRoundTripsAndEncodesTheSameBytes) {
    const auto state = kit_state();
    const Bytes once = savestate::encode(state).value();
    // The second state is built afresh, so equal bytes show that the output depends on the
    // contents alone, not on the object or the moment of encoding.
    EXPECT_EQ(savestate::encode(kit_state()).value(), once);
    auto decoded = savestate::decode<morvek_pc::window::savestate::State>(once);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // A LiveState is encoded but a State is decoded. The two are different types, so they are
    // compared through the payload bytes each one produces.
    EXPECT_EQ(decoded->bytes(), state.bytes());
}

// python3's gzip, hashlib and struct read what the container says it holds.
TEST(SavestateContainer, Python3ReadsTheContainer) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    morvek_test::TempDir dir;
    const auto state = kit_state();
    ASSERT_TRUE(morvek_test::write_bytes(dir / "slot-1.mstate", savestate::encode(state).value()));
    // '<IB' reads the four-byte format and the one-byte version length from offset 8, and '<Q' the
    // eight-byte payload length after the version. The offsets 13, 21 and 53 plus n are the same
    // layout that length_at and digest_at use, so a header change must be made in both. A failed
    // assert ends python3 with a non-zero status, which the test reports along with its error
    // output.
    const std::string script = R"(
import gzip, hashlib, struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'MORVEKST', data[:8]
fmt, n = struct.unpack_from('<IB', data, 8)
version = data[13:13 + n].decode()
length, = struct.unpack_from('<Q', data, 13 + n)
digest = data[21 + n:53 + n]
payload = gzip.decompress(data[53 + n:])
assert len(payload) == length
assert hashlib.sha256(payload).digest() == digest
print(fmt, version, length, b'"volume":40' in payload)
)";
    const auto r = morvek_test::run({"python3", "-c", script, (dir / "slot-1.mstate").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "41 " + std::string(morvek_pc::program_version()) + " " +
                         std::to_string(state.bytes().size()) + " True\n");
}

// The kit state's payload around its game's effect table, so that a test
// can put a table of any length between: the bytes before it, its own, and
// the bytes after.
struct AroundTheSlots {
    Bytes before;
    Bytes slots;
    Bytes after;
};

// Walks the game's fields in the order Game::fields gives them and encodes each into the current
// writer. The effect table is opened one level deeper so that its slots can go to a writer of
// their own; from then on the rest lands in the writer for what follows.
AroundTheSlots around_the_slots() {
    const auto state = kit_state();
    const Game& game = state.game.get();
    codec::Writer before, slots, after;
    // A pointer, because the target changes midway: it starts at the bytes before the slots and
    // moves to those after them once the slots are written.
    codec::Writer* to = &before;
    Game::fields(game, [&](const char*, const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, morvek_core::effects::Effects>) {
            Field::fields(field, [&](const char* name, const auto& part) {
                if (std::string_view(name) == "slots") {
                    codec::write(slots, part);
                    to = &after;
                } else {
                    codec::write(*to, part);
                }
            });
        } else {
            codec::write(*to, field);
        }
    });
    // The payload begins with the game, and whatever the state holds besides it comes behind.
    // Skipping the three encoded pieces' total size leaves that remainder, which is added to the
    // bytes after the slots. The split rests on this order; the first effect-table test checks it
    // by joining the pieces again.
    const Bytes whole = state.bytes();
    const size_t game_size = before.bytes.size() + slots.bytes.size() + after.bytes.size();
    after.bytes.insert(after.bytes.end(), whole.begin() + long(game_size), whole.end());
    return {std::move(before.bytes), std::move(slots.bytes), std::move(after.bytes)};
}

// A slot file of the kit's state whose effect table claims `count` empty
// slots, compressed as it is made, so that the payload is never held whole.
Bytes with_empty_effect_slots(uint64_t count) {
    const AroundTheSlots parts = around_the_slots();
    const Bytes count_bytes = codec::encode(count);
    // An empty payload's container supplies a valid magic, format and version. Cutting it after
    // the digest drops its gzip member, and the length and digest are then overwritten with those
    // of the new payload.
    Bytes out = container_of({});
    out.resize(digest_at() + 32);
    // An empty slot encodes as a single zero byte, so the table adds exactly count bytes behind
    // its count. The length can be written up front because it follows from the sizes alone.
    put_u64(out, length_at(), parts.before.size() + count_bytes.size() + count + parts.after.size());
    morvek_assets::sha256::Hasher hash;
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer in place of its own. Level
    // 1 is the fastest that still compresses, and long runs of zeros shrink well even so.
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Hashes the plain bytes and compresses them in one pass. The hash and the stream carry over
    // between calls, so the pieces must be fed in payload order, with Z_FINISH on the last one
    // only.
    const auto feed = [&](std::span<const uint8_t> bytes, int flush) {
        hash.update(bytes);
        z.next_in = const_cast<Bytef*>(bytes.data());
        z.avail_in = uInt(bytes.size());
        std::array<uint8_t, 65536> chunk;
        // A full chunk may mean that more output is waiting, so deflate is called again until it
        // leaves room. By then it has taken all the input, and after Z_FINISH it has written the
        // trailer too.
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.insert(out.end(), chunk.begin(), chunk.end() - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(parts.before, Z_NO_FLUSH);
    feed(count_bytes, Z_NO_FLUSH);
    const Bytes zeros(1 << 20, 0);
    // One block of zeros is used over and over, so memory doesn't grow with the count. Ten million
    // slots take nine full blocks of 1,048,576 bytes and a last one of 562,816.
    for (uint64_t left = count; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        feed(std::span(zeros).first(n), Z_NO_FLUSH);
        left -= n;
    }
    feed(parts.after, Z_FINISH);
    deflateEnd(&z);
    // The digest is known only once all the bytes have been fed, so it is copied into its place in
    // the header last.
    const auto digest = hash.finish();
    std::copy(digest.begin(), digest.end(), out.begin() + long(digest_at()));
    return out;
}

std::string state_error(const Bytes& file) {
    return savestate::decode<morvek_pc::window::savestate::State>(file).error();
}

constexpr const char* kTooLarge = "Cannot decode this savestate: Binary record is too large to decode";

// Ten million empty effect slots are 960 MB in memory from a 10 MB
// payload: refused when the table's count is read, before its room is made.
TEST(SavestateContainer, AnEffectTablePastTheDecodeMemoryIsRefused) {
    const AroundTheSlots parts = around_the_slots();
    Bytes joined = parts.before;
    joined.insert(joined.end(), parts.slots.begin(), parts.slots.end());
    joined.insert(joined.end(), parts.after.begin(), parts.after.end());
    // Shows that the three pieces joined give the real payload. Without this, a wrong split could
    // make the big file fail for some other reason than its table.
    ASSERT_EQ(joined, kit_state().bytes());

    const Bytes file = with_empty_effect_slots(10'000'000);
    const morvek_test::ChildPeak peak = morvek_test::peak_in_child([&] { return state_error(file); }, 1024 * kMiB);
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over the limit" : "died");
    EXPECT_EQ(peak.answer, kTooLarge);
    // This bound is what catches a table that gets allocated: its 960 MB would still fit under the
    // child's limit of 1024 MiB, so finishing alone proves little.
    EXPECT_LE(peak.growth, 256 * kMiB);
}

// Four hundred million, a 400 MB payload: inflated, then refused the same
// way, the program going on.
TEST(SavestateContainer, FourHundredMillionEmptyEffectSlotsAreRefused) {
    // The payload of about 400 MB stays below the 512 MiB limit, so the container accepts its
    // length and inflates it. The refusal has to come from the decoder, which at 96 bytes a slot
    // would need 38.4 GB. The child's limit is higher here to leave room for the inflated payload.
    const Bytes file = with_empty_effect_slots(400'000'000);
    const morvek_test::ChildPeak peak = morvek_test::peak_in_child([&] { return state_error(file); }, 2048 * kMiB);
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over the limit" : "died");
    EXPECT_EQ(peak.answer, kTooLarge);
}

// Memory running out while a payload is decoded, however it comes, is the
// same refusal.
struct Exhausting {
    // Throws before reading anything, so the payload's contents don't matter. The exception has to
    // be caught inside decode and turned into the message.
    static morvek_assets::Result<Exhausting> read(codec::Reader&) { throw std::bad_alloc(); }
};

TEST(SavestateContainer, RunningOutOfMemoryIsARefusal) {
    EXPECT_EQ(savestate::decode<Exhausting>(container_of({1, 2, 3})).error(), kTooLarge);
}

TEST(SavestateJson, AnEmptyMapIsItsLengthAndTwoBraces) {
    codec::Writer w;
    savestate::json::serialize(w, std::map<std::string, uint32_t>{});
    // The leading 2 counts the bytes of the JSON text, 0x7B and 0x7D being the braces; it is not
    // the number of entries, which is zero.
    EXPECT_EQ(w.bytes, (Bytes{0x02, 0x7B, 0x7D}));
}

// The blood settings written by reference read back as the value; as the
// whole payload of a container too.
TEST(SavestateJson, ABorrowedValueReadsBackAsTheValue) {
    morvek_pc::settings::blood::Blood blood;
    blood.drips = morvek_pc::settings::blood::Style::Modern;
    blood.amount = 250;
    blood.runoff = true;
    codec::Writer w;
    savestate::json::Borrowed<morvek_pc::settings::blood::Blood>{blood}.write(w);
    codec::Writer direct;
    savestate::json::serialize(direct, blood);
    // Borrowed must write exactly what serialising the value itself writes, since the bytes are
    // then read back as a plain Blood.
    EXPECT_EQ(w.bytes, direct.bytes);
    codec::Reader r(w.bytes);
    const auto read = savestate::json::deserialize<morvek_pc::settings::blood::Blood>(r);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), blood);
    EXPECT_TRUE(r.at_end());
    const auto container = savestate::encode(savestate::json::Borrowed<morvek_pc::settings::blood::Blood>{blood});
    ASSERT_TRUE(container.ok()) << container.error();
    // unwrap returns the checked and inflated payload without decoding it, so it can be compared
    // directly with what the writer produced.
    EXPECT_EQ(savestate::unwrap(*container).value(), w.bytes);
}

// A rewind recording goes through the container whole, the same bytes
// every time.
TEST(SavestateContainer, ARecordingEncodesTheSameBytesTwice) {
    const auto recording = morvek_test::sample_recording(3);
    const auto once = savestate::encode(recording);
    ASSERT_TRUE(once.ok()) << once.error();
    const auto read = savestate::decode<morvek_pc::rewind::recording::Recording>(*once);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), recording);
    // Encodes the decoded recording, not the first one again, so anything lost or reordered on the
    // way through decoding would show as different bytes.
    EXPECT_EQ(savestate::encode(read.value()).value(), once.value());
}

morvek_core::game::dismemberment::Part severed(uint64_t index, std::optional<uint64_t> parent) {
    morvek_core::game::dismemberment::Part part;
    part.index = index;
    part.parent = parent;
    return part;
}

TEST(SavestateValidateGame, ChecksInOrder) {
    const Game& kit = morvek_test::MissionKit::shared();
    // The untouched kit must pass first. Otherwise an error below could come from the kit and not
    // from the one change a case makes.
    ASSERT_TRUE(savestate::validate_game(kit).ok()) << savestate::validate_game(kit).error();
    const size_t player = kit.player;
    // The number of slots serves as "none found", being one past the last valid index. The loop
    // keeps the last live slot that isn't the player's, and the assertion after it stops the test
    // before a case could index with that marker.
    size_t other = kit.roster.slots.size();
    for (size_t slot : kit.roster.live)
        if (slot != player) other = slot;
    ASSERT_LT(other, kit.roster.slots.size()) << "the kit has a guard besides the player";

    const std::string actor_reference = "Invalid actor reference in savestate";
    const std::string mission_or_player = "Invalid mission or player in savestate";
    const std::string detached = "Invalid detached body part in savestate";
    // Most cases sit on a boundary: 100 percent passes and 101 doesn't, mission 10 passes and 11
    // doesn't, and an index equal to a container's size is the first one out of range. Mission -1
    // depends on the trial: with one it is accepted and mission 3 is refused, without one it is
    // refused.
    const struct {
        const char* name;
        std::function<void(Game&)> change;
        std::string error;  // empty: accepted
    } cases[] = {
        {"a percentage of 100", [](Game& g) { g.combat.dismemberment.player_right_arm = 100; }, ""},
        {"a percentage of 101", [](Game& g) { g.combat.dismemberment.stealth_head = 101; },
         "Invalid dismemberment settings in savestate"},
        {"mission 10", [](Game& g) { g.assets.stage.mission = 10; }, ""},
        {"mission 11", [](Game& g) { g.assets.stage.mission = 11; }, mission_or_player},
        {"mission -1", [](Game& g) { g.assets.stage.mission = -1; }, mission_or_player},
        {"a tile mission's stage, mission -1",
         [](Game& g) {
             g.trial.emplace();
             g.assets.stage.mission = -1;
         },
         ""},
        {"a tile mission with a campaign mission",
         [](Game& g) {
             g.trial.emplace();
             g.assets.stage.mission = 3;
         },
         mission_or_player},
        {"a player past the slots", [](Game& g) { g.player = g.roster.slots.size(); }, mission_or_player},
        {"more collision slots used than there are",
         [](Game& g) { g.collision.used = g.collision.slots.size() + 1; }, mission_or_player},
        {"a video memory of 524,287 texels", [](Game& g) { g.assets.vram.pixels.resize(524287); },
         mission_or_player},
        {"a second video memory of 524,287 texels",
         [](Game& g) {
             auto vram = std::make_shared<morvek_assets::texture::Vram>();
             vram->pixels.resize(524287);
             g.assets.sandbox_vram = std::shared_ptr<const morvek_assets::texture::Vram>(vram);
         },
         mission_or_player},
        {"an empty order list", [](Game& g) { g.roster.live.clear(); }, ""},
        {"an order entry past the slots", [](Game& g) { g.roster.live.push_back(g.roster.slots.size()); },
         "Missing savestate actor"},
        {"a bleeding guard", [&](Game& g) { g.roster.slots[other]->bleeding.emplace(); },
         "Invalid bleeding status in savestate"},
        {"a guard with another id", [&](Game& g) { g.roster.slots[other]->id = other + 1; }, actor_reference},
        {"a guard without body parts", [&](Game& g) { g.roster.slots[other]->models.clear(); }, actor_reference},
        {"a definition past the characters",
         [&](Game& g) { g.roster.slots[other]->definition = g.assets.characters.size(); }, actor_reference},
        {"a root model past the scene", [&](Game& g) { g.roster.slots[other]->root_model = g.scene.models.size(); },
         actor_reference},
        {"a body part past the scene",
         [&](Game& g) { g.roster.slots[other]->models.back() = g.scene.models.size(); }, actor_reference},
        {"a clip past the clips", [&](Game& g) { g.roster.slots[other]->motion.clip = g.assets.clips().size(); },
         actor_reference},
        {"a severed index of 3", [&](Game& g) { g.roster.slots[other]->severed = severed(3, 0); }, detached},
        {"a severed head without its parent",
         [&](Game& g) { g.roster.slots[other]->severed = severed(2, std::nullopt); }, detached},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case changes its own copy, so the changes don't add up and the shared kit stays as
        // the other tests expect it.
        Game game = kit;
        c.change(game);
        const auto checked = savestate::validate_game(game);
        // error() is compared for accepted games as well; a successful result is expected to give
        // an empty text there.
        EXPECT_EQ(checked.error(), c.error);
    }
}

}  // namespace
