// The strict OBJ reader and the binary form of its triangles.
#include "pc/visuals/obj.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

using ObjCorner = morvek_pc::visuals::obj::Corner;
using morvek_pc::visuals::obj::decode;
using morvek_pc::visuals::obj::Triangle;
namespace codec = morvek_assets::codec;

constexpr char kThree[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The message of a text that fails, or "" when it reads.
std::string problem(const std::string& text) {
    const auto read = decode(text);
    return read.ok() ? "" : read.error();
}

TEST(ObjDecode, TheEdgeCasesAndTheirLines) {
    const struct {
        const char* name;
        // A lone CR is white space, not a line end. In the last row the whole text is therefore
        // one line, and its first v is followed by far too many words.
        std::string text;
        const char* message;
    } cases[] = {
        {"a quad", std::string(kThree) + "v 1 1 0\nf 1 2 3 4\n", "OBJ line 5: triangulate faces before exporting"},
        {"two corners", std::string(kThree) + "f 1 2\n", "OBJ line 4: triangulate faces before exporting"},
        {"index 0", std::string(kThree) + "f 0 1 2\n", "OBJ line 4: invalid f"},
        {"a forward reference", std::string(kThree) + "f 1 2 4\n", "OBJ line 4: invalid f"},
        {"too negative", std::string(kThree) + "f -4 1 2\n", "OBJ line 4: invalid f"},
        {"the smallest i64", std::string(kThree) + "f -9223372036854775808 1 2\n", "OBJ line 4: invalid f"},
        {"past i64", std::string(kThree) + "f 9223372036854775808 1 2\n", "OBJ line 4: invalid f"},
        {"two signs", std::string(kThree) + "f ++1 2 3\n", "OBJ line 4: invalid f"},
        {"four parts", std::string(kThree) + "f 1/2/3/4 2 3\n", "OBJ line 4: invalid f"},
        {"no position", std::string(kThree) + "f /1 2 3\n", "OBJ line 4: invalid f"},
        {"a missing uv", std::string(kThree) + "f 1/1 2 3\n", "OBJ line 4: invalid f"},
        {"a missing normal", std::string(kThree) + "f 1//1 2 3\n", "OBJ line 4: invalid f"},
        {"two numbers", "v 1 2\n", "OBJ line 1: invalid v"},
        {"five numbers", "v 1 2 3 4 5\n", "OBJ line 1: invalid v"},
        {"too large", "v 1e7 0 0\n", "OBJ line 1: invalid v"},
        {"past the f32 range", "v 1e40 0 0\n", "OBJ line 1: invalid v"},
        {"signs, points and exponents read", "v +1.5 -.5 5.\nv 1e-50 1E2 -0\nv 0 1 0\nf 1 2 3\n", ""},
        {"infinite", "v inf 0 0\n", "OBJ line 1: invalid v"},
        {"not a number", "v nan 0 0\n", "OBJ line 1: invalid v"},
        {"hexadecimal", "v 0x10 0 0\n", "OBJ line 1: invalid v"},
        {"a word", "vt 0.5 abc\n", "OBJ line 1: invalid vt"},
        {"a short normal", "vn 0 1\n", "OBJ line 1: invalid vn"},
        {"a long normal", "vn 0 1 0 0\n", "OBJ line 1: invalid vn"},
        {"usemtl alone", "usemtl\n", "OBJ line 1: invalid usemtl"},
        {"usemtl of two", "usemtl a b\n", "OBJ line 1: invalid usemtl"},
        {"upper case", "V 1 2 3\n", "OBJ line 1: unsupported V"},
        {"a line", "l 1 2\n", "OBJ line 1: unsupported l"},
        {"a parameter vertex", "# lines count\n\r\n  \nvp 0.5\n", "OBJ line 4: unsupported vp"},
        {"CR LF lines count", "v 1 2 3\r\nv 1 2 3\r\nv 1 2\r\n", "OBJ line 3: invalid v"},
        {"a comment line counts", "# made by hand\nmtllib x.mtl\ng\no name\ns off\nvt 1\n", "OBJ line 6: invalid vt"},
        {"no faces", kThree, "OBJ contains no triangles"},
        {"nothing", "", "OBJ contains no triangles"},
        {"only carriage returns: one line", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", "OBJ line 1: invalid v"},
    };
    for (const auto& c : cases) {
        // The loop goes on after a mismatch, so the row's name has to appear with each failure.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problem(c.text), c.message);
    }
}

// The expected corners list the zero-based vertex, the position, the normal, the three optional
// numbers after a position, and the uv. The faces cover each way of leaving a part out, both index
// signs and a change of material.
TEST(ObjDecode, CornersCarryTheirResolvedValues) {
    const auto read = decode(
        "v 1 2 3 # the first\n"
        "v 4 5 6 0.5 3 -1\n"
        "v +7 -8 9.5e-1\n"
        "vt 0.25 0.75 9\n"
        "vt 0.5 0.5 abc\n"
        "vn 0 2 0\n"
        "vn 0 0 0\n"
        "f 1//1 2//1 3//1\n"
        "usemtl skin\n"
        "f +1/1 2/1 3/2\n"
        "f -1/-1/-2 -2/-2/-1 -3/ \n"
        "f 1/2/2 2/ 3\n");
    ASSERT_TRUE(read.ok()) << read.error();
    // The indexing below needs all four faces, so a wrong count stops the test here.
    ASSERT_EQ(read->size(), 4u);
    const auto& t = *read;
    EXPECT_EQ(t[0].material, "");
    // The face says 1 and the corner stores 0. The normal 0 2 0 comes back with length one, and a
    // v line with three numbers gets 1, 1, 1 for the optional ones.
    EXPECT_EQ(t[0].corners[0], (ObjCorner{0, {1, 2, 3}, {0, 1, 0}, {1, 1, 1}, {0, 0}}));
    // The optional numbers are held to the range 0 to 2: 0.5 stays, 3 becomes 2 and -1 becomes 0.
    EXPECT_EQ(t[0].corners[1], (ObjCorner{1, {4, 5, 6}, {0, 1, 0}, {0.5f, 2, 0}, {0, 0}}));
    EXPECT_EQ(t[0].corners[2], (ObjCorner{2, {7, -8, 0.95f}, {0, 1, 0}, {1, 1, 1}, {0, 0}}));
    EXPECT_EQ(t[1].material, "skin");
    // A corner written as 1/1 names no normal and gets zeros, the same value as a vn of zero
    // length.
    EXPECT_EQ(t[1].corners[0], (ObjCorner{0, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0.25f, 0.75f}}));
    // The second vt has a third word that is no number, yet it reads, since just the first two
    // words are used.
    EXPECT_EQ(t[1].corners[2].uv, (std::array<float, 2>{0.5f, 0.5f}));
    // Negative indices count back from the latest statement.
    EXPECT_EQ(t[2].corners[0].vertex, 2u);
    EXPECT_EQ(t[2].corners[1].vertex, 1u);
    EXPECT_EQ(t[2].corners[2].vertex, 0u);
    // Two normals are stated, so -2 is the first, scaled to length one, and -1 is the zero one,
    // which is kept as it is.
    EXPECT_EQ(t[2].corners[0].normal, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(t[2].corners[1].normal, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(t[2].corners[0].uv, (std::array<float, 2>{0.5f, 0.5f}));
    // "-3/" has a slash with nothing after it, which counts as no uv.
    EXPECT_EQ(t[2].corners[2].uv, (std::array<float, 2>{0, 0}));
    // The material stays in force for later faces until another usemtl.
    EXPECT_EQ(t[3].material, "skin");
}

// U+0085 and the vertical tab are line breaks to some readers. Here they part numbers within one
// statement, otherwise the first two v lines would be too short.
TEST(ObjDecode, AnyUnicodeWhiteSpaceSeparates) {
    // U+3000, U+0085, U+00A0, tabs, a vertical tab and a CR before the LF.
    const auto read = decode("v\u30000 0\u00850\nv\t1 0\v0\r\nv 0\u00a01 0\r\nf\u3000\u30001 2  3\n");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ((*read)[0].corners[1].position, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ((*read)[0].corners[2].position, (std::array<float, 3>{0, 1, 0}));
}

TEST(ObjDecode, TheTriangleLimit) {
    std::string text(kThree);
    // "f 1 2 3\n" is 8 bytes, and the room covers the 500,001st face added at the end.
    text.reserve(text.size() + 8 * 500'001);
    for (size_t i = 0; i < 500'000; ++i) text += "f 1 2 3\n";
    const auto full = decode(text);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->size(), 500'000u);
    text += "f 1 2 3\n";
    // The limit itself reads and one more face fails. This message names no line.
    EXPECT_EQ(problem(text), "OBJ exceeds 500,000 triangles");
}

// A corner is its vertex as a varint, then 3 + 3 + 3 + 2 floats, which make 44 bytes.
TEST(ObjTriangle, BinaryFormIsVarintThenElevenFloatsPerCorner) {
    Triangle t;
    t.corners[0] = {300, {1, 2, 3}, {0, 1, 0}, {1, 1, 1}, {0.5f, 0.25f}};
    t.corners[1] = {1, {-1, 0, 0}, {0, 0, 1}, {0, 2, 0}, {1, 0}};
    t.corners[2] = {uint64_t(1) << 40, {0, -0.0f, 1e6f}, {}, {1, 1, 1}, {}};
    t.material = "wood";
    codec::Writer w;
    codec::write(w, t);
    const auto& b = w.bytes;
    // A varint holds 7 bits a byte: 300 takes 2 bytes, 1 takes one, and 2^40 needs 41 bits and so
    // 6. With one length byte and four letters the total is 146.
    ASSERT_EQ(b.size(), (2 + 44) + (1 + 44) + (6 + 44) + 1 + 4);
    // 300 is 2 * 128 + 44. The low part goes first with the continuation bit, 44 + 128 = 0xAC,
    // then 2.
    EXPECT_EQ(b[0], 0xAC);
    EXPECT_EQ(b[1], 0x02);
    // position x = 1.0f, little-endian
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 2, b.begin() + 6), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
    // The first corner fills bytes 0 to 45, so the second one's varint is at 46.
    EXPECT_EQ(b[46], 0x01);
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 5, b.end()), (std::vector<uint8_t>{4, 'w', 'o', 'o', 'd'}));
    codec::Reader r(b);
    Triangle back;
    ASSERT_TRUE(codec::read(r, back).ok());
    EXPECT_EQ(back, t);
}

TEST(ObjDecode, ReadsWhatPythonWrites) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 not installed";
    // A box's faces, written with mixed separators, negative indices,
    // comments and CR LF line ends, then per corner the statement python
    // meant, its position in eighths and the material.
    const char* script = R"(
import sys
seps = [" ", "\t", "\u3000", " \u0085 ", "\u00a0"]
vs = [(x, y, z) for x in (-1.5, 1.5) for y in (-2.0, 2.0) for z in (-0.125, 0.125)]
tris = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1), (2, 3, 7), (2, 7, 6)]
out, want = ["# written by python"], []
for i, v in enumerate(vs):
    sep = seps[i % len(seps)]
    out.append("v" + sep + sep.join(repr(c) for c in v) + " # vertex %d" % i)
out.append("vt 0.25 0.5")
out.append("vn 0 0 3")
for n, t in enumerate(tris):
    out.append("usemtl m%d" % (n % 3))
    corners = []
    for k in t:
        corners.append("%d/-1/-1" % (k - len(vs)) if n % 2 else "%d/1/1" % (k + 1))
        want.append("%d %d %d %d m%d" % ((k,) + tuple(int(c * 8) for c in vs[k]) + (n % 3,)))
    out.append("f " + "  ".join(corners) + ("\r" if n % 2 else ""))
sys.stdout.write("\n".join(out) + "\n\x1e" + "\n".join(want) + "\n")
)";
    const auto run = morvek_test::run({"python3", "-c", script});
    ASSERT_EQ(run.status, 0) << run.err;
    // Python puts the byte 0x1E between the OBJ text and the expected lines, a byte that neither
    // part contains.
    const size_t split = run.out.find('\x1e');
    ASSERT_NE(split, std::string::npos);
    const auto read = decode(run.out.substr(0, split));
    ASSERT_TRUE(read.ok()) << read.error();
    std::string seen;
    for (const auto& t : *read) {
        for (const auto& c : t.corners) {
            seen += std::to_string(c.vertex);
            // The box's coordinates are multiples of 0.125, so times 8 they are exact integers and
            // the text compares without rounding. Vertex 0 at -1.5 -2 -0.125 gives "0 -12 -16 -1
            // m0".
            for (const float p : c.position) seen += " " + std::to_string(int(p * 8));
            seen += " " + t.material + "\n";
            // There is one vt and one vn, so the 1 of the even faces and the -1 of the odd ones
            // must resolve to the same values. The normal 0 0 3 comes back with length one.
            EXPECT_EQ(c.uv, (std::array<float, 2>{0.25f, 0.5f}));
            EXPECT_EQ(c.normal, (std::array<float, 3>{0, 0, 1}));
        }
    }
    EXPECT_EQ(seen, run.out.substr(split + 1));
}

}  // namespace
