// One Loop level and one curved PN patch of a small closed mesh, checked
// against an independent double-precision reference in plain python3.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::appearance::skin::Influence;

// Input: "loop L" or "pn segments strength", then one "x y z" line per
// corner. Output: one "x y z" line per output vertex.
constexpr const char* kReference = R"(
import math, sys
lines = sys.stdin.read().split("\n")
mode = lines[0].split()
P = [tuple(float(v) for v in l.split()) for l in lines[1:] if l.strip()]
T = len(P) // 3
def sub(a, b): return tuple(x - y for x, y in zip(a, b))
def add(a, b): return tuple(x + y for x, y in zip(a, b))
def mul(a, s): return tuple(x * s for x in a)
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def cross(a, b): return (a[1]*b[2] - a[2]*b[1], a[2]*b[0] - a[0]*b[2], a[0]*b[1] - a[1]*b[0])
def unit(a):
    l = math.sqrt(dot(a, a))
    return mul(a, 1 / l) if l > 0 else (0.0, 0.0, 0.0)
def face(t): return unit(cross(sub(P[3*t+1], P[3*t]), sub(P[3*t+2], P[3*t])))
def edge(a, b): return (min(a, b), max(a, b))
faces = {}   # edge -> [(triangle, opposite corner)]
around = {}  # position -> [triangle]
for t in range(T):
    for i in range(3):
        a, b, c = P[3*t+i], P[3*t+(i+1)%3], P[3*t+(i+2)%3]
        faces.setdefault(edge(a, b), []).append((t, c))
        around.setdefault(a, []).append(t)
def smooth_edge(a, b):
    f = faces[edge(a, b)]
    return len(f) == 2 and dot(face(f[0][0]), face(f[1][0])) > -0.5
out = []
if mode[0] == "loop":
    L = float(mode[1])
    crease = set()
    for (a, b) in faces:
        if not smooth_edge(a, b): crease |= {a, b}
    ring = {}
    for t in range(T):
        for i in range(3):
            ring.setdefault(P[3*t+i], set()).update({P[3*t+(i+1)%3], P[3*t+(i+2)%3]})
    def damp(target, base):
        d = mul(sub(target, base), 0.7)
        l = math.sqrt(dot(d, d))
        return add(base, mul(d, L / l) if l > L else d)
    def corner(p):
        n = len(ring[p])
        if p in crease or n < 3: return p
        beta = (5/8 - (3/8 + math.cos(2 * math.pi / n) / 4) ** 2) / n
        s = mul(p, 1 - n * beta)
        for q in ring[p]: s = add(s, mul(q, beta))
        return damp(s, p)
    def middle(a, b):
        m = mul(add(a, b), 0.5)
        if not smooth_edge(a, b): return m
        f = faces[edge(a, b)]
        return damp(add(mul(add(a, b), 3/8), mul(add(f[0][1], f[1][1]), 1/8)), m)
    for t in range(T):
        A, B, C = P[3*t:3*t+3]
        a, b, c, ab, bc, ca = corner(A), corner(B), corner(C), middle(A, B), middle(B, C), middle(C, A)
        out += [a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca]
else:
    s, G = int(mode[1]), float(mode[2])
    N = {p: unit(tuple(sum(face(t)[k] for t in ts) for k in range(3))) for p, ts in around.items()}
    for t in range(T):
        Q = P[3*t:3*t+3]
        b = {}
        for i in range(3):
            for j in range(3):
                if i == j: continue
                d = sub(Q[j], Q[i])
                w = dot(d, N[Q[i]]) if smooth_edge(Q[i], Q[j]) else 0.0
                b[i, j] = add(Q[i], mul(sub(d, mul(N[Q[i]], w)), 1/3))
        E = mul(add(add(add(b[0,1], b[0,2]), add(b[1,0], b[1,2])), add(b[2,0], b[2,1])), 1/6)
        centre = sub(mul(E, 1.5), mul(add(add(Q[0], Q[1]), Q[2]), 1/6))
        def V(a_, b_):
            u, v = a_ / s, b_ / s
            w = 1 - u - v
            F = add(add(mul(Q[0], w), mul(Q[1], u)), mul(Q[2], v))
            terms = [(w**3, Q[0]), (u**3, Q[1]), (v**3, Q[2]), (3*w*w*u, b[0,1]), (3*w*w*v, b[0,2]),
                     (3*u*u*w, b[1,0]), (3*u*u*v, b[1,2]), (3*v*v*w, b[2,0]), (3*v*v*u, b[2,1]), (6*w*u*v, centre)]
            patch = (0.0, 0.0, 0.0)
            for k, c in terms: patch = add(patch, mul(c, k))
            return add(mul(patch, G), mul(F, 1 - G))
        for a_ in range(s):
            for b_ in range(1, s - a_ + 1):
                out += [V(a_, b_ - 1), V(a_ + 1, b_ - 1), V(a_, b_)]
                if a_ + b_ < s: out += [V(a_ + 1, b_ - 1), V(a_ + 1, b_), V(a_, b_)]
for p in out: print("%.17g %.17g %.17g" % p)
)";

// Feeds the script on stdin, with the mode as the first line and one corner per line after it, and
// parses the points it prints. The order is kept in both directions: three consecutive entries are
// one triangle going in and one triangle coming out, which is what lets expect_close compare by
// index.
std::vector<std::array<double, 3>> reference(const std::string& mode, const std::vector<Vertex>& mesh) {
    std::string input = mode + "\n";
    // Large enough for the longest line: a %.9g float takes at most 15 characters, as in
    // -1.23456789e-38, so three of them with two spaces, the newline and the terminator need 49
    // bytes.
    char line[128];
    for (const Vertex& v : mesh) {
        // Nine significant digits bring a float back exactly. The script keys its edge and corner
        // tables by coordinates, so two corners that are equal here must still be equal after the
        // trip through text, or shared edges would read as borders.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", v.position[0], v.position[1], v.position[2]);
        input += line;
    }
    const auto run = morvek_test::run({"python3", "-c", kReference}, {.input = input});
    // EXPECT is used because the fatal ASSERT macros return void and cannot stand in a function
    // that returns a value. After a failed run the parsed list is normally empty or short, and the
    // size check in expect_close ends the comparison.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::array<double, 3>> out;
    std::istringstream lines(run.out);
    std::array<double, 3> p;
    while (lines >> p[0] >> p[1] >> p[2]) out.push_back(p);
    return out;
}

// Compares vertex by vertex, so the script and the C++ code must emit triangles, and the corners
// inside them, in the same order. The size is asserted first because the loop indexes both lists
// with one counter; that assertion leaves this helper only, not the calling test.
void expect_close(const std::vector<Vertex>& mesh, const std::vector<std::array<double, 3>>& expected) {
    ASSERT_EQ(mesh.size(), expected.size());
    for (size_t k = 0; k < mesh.size(); ++k)
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(mesh[k].position[c], expected[k][c], 1e-5) << k << " " << c;
}

TEST(MeshReference, OneLoopLevelAgreesWithPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // A closed sphere with a flap glued to one corner: border edges, a
    // folded edge, and a limit that caps some moves but not all.
    auto mesh = morvek_test::meshes::random_closed(11, 4, 5);
    // Both triangles use the edge between mesh[0] and (0.3, 1.4, 0.2), walked in opposite
    // directions, so that edge has two faces and smooth_edge decides it by their normals. The
    // outer flap edges have one face, which puts their ends, mesh[0]'s position among them, in the
    // script's crease set, where corners do not move.
    const auto flap = morvek_test::VertexBuilder()
                          .triangle(mesh[0].position, {0.3f, 1.4f, 0.2f}, {-0.2f, 1.3f, 0.4f})
                          .triangle({0.3f, 1.4f, 0.2f}, mesh[0].position, {0.1f, 1.35f, 0.15f})
                          .build();
    mesh.insert(mesh.end(), flap.begin(), flap.end());
    const float limit = 0.04f;
    // The reference has to be taken first, since subdivide changes the mesh in place. The text
    // 0.04 must follow the value of limit; the gap between that float and the double the script
    // reads is far below the 1e-5 tolerance.
    const auto expected = reference("loop 0.04", mesh);
    std::vector<Influence> none;
    refine::subdivide(mesh, limit, false, none);
    expect_close(mesh, expected);
}

TEST(MeshReference, OnePnPatchAgreesWithPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    auto mesh = morvek_test::meshes::random_closed(12, 4, 5);
    // Corners are stored three to a triangle without an index, so dropping six removes whole
    // triangles. The edges they leave with one face get w = 0 in the script, which puts the
    // control points on the straight edge at its thirds.
    mesh.resize(mesh.size() - 6);  // open it: two border triangles gone
    // With 3 segments the script cuts each triangle into 9, giving 27 output points per input
    // triangle; strength 0.8 mixes 80 % of the patch with 20 % of the flat triangle.
    const auto expected = reference("pn 3 0.8", mesh);
    // The script's pn branch caps no movement, so the limit is infinite here to keep the two
    // comparable.
    smooth::curve(mesh, false, 3, 0.8f, std::numeric_limits<float>::infinity());
    expect_close(mesh, expected);
}

}  // namespace
