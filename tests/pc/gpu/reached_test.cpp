/*
 * Checks the pass that cuts functions `main` cannot reach out of a shader given as a list of
 * texts. A helper wraps a body between a version line and a `main`; the pass runs on the result,
 * and the output is searched for definitions or compared text by text. A removed function leaves
 * its newlines behind, and a shader the pass cannot follow comes back unchanged. The remembered
 * variant is measured against the plain pass, and glslangValidator judges the output as a compiler
 * would.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace gpu = morvek_pc::gpu;

// Adds no separator: each text brings its own newlines, so lines in the result count as they would
// over the texts in a row.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) out += text;
    return out;
}

// Gives three texts, so the way from `main` to the body crosses a text boundary. The body is
// expected to define the function named by `entry`, the only one `main` calls. The version line
// and `main` add one newline each, the 2 in the line count below.
std::vector<std::string> stage(std::string body, std::string entry = "entry") {
    return {"#version 450 core\n", std::move(body), "void main() { " + entry + "(); }\n"};
}

// Each case's fixture, the definitions that must stay and those that must go.
TEST(DropUnreached, KeepsWhatMainReachesAndNothingElse) {
    // The cases fix what counts as a use. A called name keeps its overloads and prototypes. A bare
    // name, as in `float other = 1.0`, keeps nothing unless a function-like macro is defined,
    // since `APPLY(passed, 1.0)` turns the bare `passed` into a call. Both branches of an `#if`
    // count, so `near_a` and `near_b` both stay. A function holding a `#define` stays even
    // uncalled, because later code may use the macro, as `entry` uses `LATE`.
    const struct {
        const char* name;
        const char* text;
        // Searched for as plain substrings, hence the return type and the `(`: `float shade(` does
        // not match inside `float shade_water(`, where a bare `shade` would.
        std::vector<const char*> kept;
        std::vector<const char*> dropped;
    } cases[] = {
        {"a call chain",
         "float leaf(float x) { return x * 2.0; }\n"
         "float middle(float x) { return leaf(x) + 1.0; }\n"
         "float stray(float x) { return leaf(x); }\n"
         "void entry() { float y = middle(1.0); }\n",
         {"float leaf(", "float middle("},
         {"float stray("}},
        {"named only in comments and as a variable",
         "float helper() { return 1.0; }\n"
         "float other() { return 2.0; }\n"
         "void entry() {\n"
         "    // helper() is not needed here\n"
         "    /* nor other() */ float helper_value = 0.0; float other = 1.0;\n"
         "}\n",
         {"void entry("},
         {"float helper(", "float other("}},
        {"overloads go together",
         "float pick(float x) { return x; }\n"
         "vec2 pick(vec2 x) { return x; }\n"
         "float spare(float x) { return x; }\n"
         "vec2 spare(vec2 x) { return x; }\n"
         "void entry() { float y = pick(1.0); }\n",
         {"float pick(", "vec2 pick("},
         {"float spare(", "vec2 spare("}},
        {"prototypes go with their definitions",
         "float later(float x);\n"
         "float unused(float x);\n"
         "void entry() { float y = later(1.0); }\n"
         "float later(float x) { return x; }\n"
         "float unused(float x) { return x; }\n",
         {"float later(float x);", "float later(float x) {"},
         {"float unused("}},
        {"a name that is a prefix of another",
         "float shade(float x) { return x; }\n"
         "float shade_water(float x) { return x; }\n"
         "float water_shade(float x) { return shade_water(x); }\n"
         "void entry() { float y = water_shade(1.0); }\n",
         {"float shade_water(", "float water_shade("},
         {"float shade("}},
        {"preprocessor-guarded bodies and definitions",
         "float near_a() { return 1.0; }\n"
         "float near_b() { return 2.0; }\n"
         "float far_c() { return 3.0; }\n"
         "float guarded() {\n#if defined(MORVEK_FRAGMENT)\n    return near_a();\n"
         "#else\n    return near_b();\n#endif\n}\n"
         "float unreached() {\n#ifdef MORVEK_FRAGMENT\n    return far_c();\n#endif\n    return 0.0;\n}\n"
         "#if defined(MORVEK_ENTRY_other)\nvoid other() { }\n#endif\n"
         "void entry() { float y = guarded(); }\n",
         {"float near_a(", "float near_b(", "float guarded(", "#if defined(MORVEK_ENTRY_other)\n\n#endif"},
         {"float far_c(", "float unreached(", "void other("}},
        {"a name a macro stands for",
         "#define PICK picked\n"
         "float picked() { return 1.0; }\n"
         "void entry() { float y = PICK(); }\n",
         {"float picked("},
         {}},
        {"a function-like macro keeps every name",
         "#define APPLY(f, x) f(x)\n"
         "float passed(float x) { return x; }\n"
         "float stray(float x) { return x; }\n"
         "void entry() { float y = APPLY(passed, 1.0); }\n",
         {"float passed("},
         {"float stray("}},
        {"a directive inside a function keeps it",
         "void defines() {\n#define LATE 2.0\n}\n"
         "void entry() { float y = LATE; }\n",
         {"void defines("},
         {}},
        {"declarations, blocks and structs stay",
         "struct Light { vec3 colour; };\n"
         "layout(std140, binding = 0) uniform Scene { Light lights[4]; } scene;\n"
         "const float kScale[2] = float[](1.0, 2.0);\n"
         "vec3 unlit(Light l) { return l.colour; }\n"
         "void entry() { }\n",
         {"struct Light { vec3 colour; };", "uniform Scene { Light lights[4]; } scene;", "const float kScale[2]"},
         {"vec3 unlit("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = stage(c.text);
        const auto out = gpu::drop_unreached(in);
        ASSERT_EQ(out.size(), in.size());
        const std::string text = joined(out);
        // One kept string spans the guard of `other`: `#if`, an empty line, `#endif`. It matches
        // only if the function goes while its newline and the directives round it stay.
        for (const char* kept : c.kept) EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
        for (const char* gone : c.dropped) EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in\n" << text;
        // Every kept line keeps its number.
        const auto lines = std::count(c.text, c.text + std::strlen(c.text), '\n') + 2;
        // The call chain case has 4 newlines in its body, so 6 are expected even though `stray` is
        // gone.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines);
        EXPECT_NE(text.find("void main() { entry(); }"), std::string::npos);
    }
}

// The call to `second` stands in a text before the one that defines it, so uses have to be
// followed over the whole list. `main` reaches `first`, `first` reaches `second`, and nothing
// names `third`.
TEST(DropUnreached, ReachesAcrossTexts) {
    const std::vector<std::string> in{"float first() { return second(); }\n",
                                      "float second() { return 1.0; }\nfloat third() { return 1.0; }\n",
                                      "void main() { float y = first(); }\n"};
    const auto out = gpu::drop_unreached(in);
    EXPECT_EQ(out[0], in[0]);
    // The first newline ends `second`; the other is all that remains of `third`.
    EXPECT_EQ(out[1], "float second() { return 1.0; }\n\n");
    EXPECT_EQ(out[2], in[2]);
}

// Text the pass cannot read whole comes back as it went in, every function
// kept; and the pass after it reads as if it were the first (it keeps its
// scratch from call to call).
TEST(DropUnreached, LeavesWhatItCannotReadAsItIs) {
    // Each text holds a `stray` that nothing calls, so output equal to input shows that the pass
    // gave up on the whole shader. The array case shows what a cut could harm: `weights[]` gets
    // its size from the largest index used, and `weights[3]` in `stray` is that use.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"an unclosed body", "float stray() { return 1.0;\nvoid entry() { }\n"},
        {"an extra closing brace", "float stray() { return 1.0; } }\nvoid entry() { }\n"},
        {"an unclosed comment", "float stray() { return 1.0; }\n/* void entry() { }\n"},
        {"token pasting", "#define NAMED(a) a##_shade\nfloat stray() { return 1.0; }\nvoid entry() { }\n"},
        {"a conditional that splits a header",
         "#if defined(A)\nfloat stray() {\n#else\nfloat stray(float x) {\n#endif\n"
         "    return 1.0;\n}\nvoid entry() { }\n"},
        {"a conditional left open", "#if defined(A)\nfloat stray() { return 1.0; }\nvoid entry() { }\n"},
        {"a global array sized by its uses",
         "uniform float weights[];\nfloat stray() { return weights[3]; }\nvoid entry() { }\n"},
        {"a character GLSL does not have", "float stray() { return 1.0; }\nvoid entry() { @ }\n"},
        {"a declaration left open", "float stray() { return 1.0; }\nvoid entry() { }\nfloat tail"},
    };
    // `stray` stands in `entry` without its `(`: reached only where a
    // function-like macro could hide a call, as in the second text.
    const auto plain = stage("float stray() { return 1.0; }\nvoid entry() { int stray; }\n");
    const auto with_macro = stage("#define PICK(f) f()\n" + plain[1]);
    const auto plain_alone = gpu::drop_unreached(plain);
    // Searches for the function's body, not its name: the local `int stray` in `entry` keeps the
    // name in the output.
    ASSERT_EQ(plain_alone[1].find("return 1.0"), std::string::npos);
    ASSERT_EQ(gpu::drop_unreached(with_macro), with_macro);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = stage(c.text);
        // The order of these four calls matters. The plain text right after the refused one shows
        // that nothing half read is left over; the plain text after the macro one shows that the
        // macro's looser rule does not stay switched on.
        EXPECT_EQ(gpu::drop_unreached(in), in);
        EXPECT_EQ(gpu::drop_unreached(plain), plain_alone) << "after the refused text";
        EXPECT_EQ(gpu::drop_unreached(with_macro), with_macro);
        EXPECT_EQ(gpu::drop_unreached(plain), plain_alone) << "after a text with a function-like macro";
    }
}

// The remembered pass gives what the pass gives, the first time and again,
// for texts it reads and texts it leaves; texts whose joined bytes are the
// same but whose boundaries differ are told apart.
TEST(DropUnreached, TheRememberedPassGivesWhatThePassGives) {
    const std::string stray = "float stray() { return 1.0; }\n";
    const std::string entry = "void entry() { }\n";
    // Input 3 equals input 0 text for text, so it is already a repeat in the first round. Inputs 4
    // and 5 hold the same bytes cut at other places, which a lookup by joined bytes alone would
    // answer with the texts of input 0.
    const std::vector<std::vector<std::string>> inputs = {
        stage(stray + entry),
        stage("#define PICK(f) f()\n" + stray + "void entry() { int stray; }\n"),
        stage("float stray() { return 1.0;\n" + entry),
        {"#version 450 core\n", stray + entry, "void main() { entry(); }\n"},
        {"#version 450 core\n" + stray, entry + "void main() { entry(); }\n", ""},
        {"#version 450 core\n", stray, entry + "void main() { entry(); }\n"},
    };
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "input " << i << ", round " << round);
            EXPECT_EQ(gpu::drop_unreached_remembered(inputs[i]), gpu::drop_unreached(inputs[i]));
        }
    // The last three join to the same bytes; `stray` goes from whichever
    // text holds it.
    EXPECT_EQ(joined(gpu::drop_unreached_remembered(inputs[3])).find("return 1.0"), std::string::npos);
    EXPECT_EQ(gpu::drop_unreached_remembered(inputs[4])[0], "#version 450 core\n\n");
    EXPECT_EQ(gpu::drop_unreached_remembered(inputs[5])[1], "\n");
}

// A compiler reading the pass's output: what stays still compiles, and a
// fault after a dropped function keeps its line number.
TEST(DropUnreached, OutputCompilesAndLogsKeepLineNumbers) {
    const auto body = [](const char* tint) {
        return "layout(location = 0) out vec4 colour;\n"
               "float unused(float x) {\n    return x * 3.0;\n}\n"
               "vec4 tint() { return vec4(" +
               std::string(tint) + "); }\nvoid entry() { colour = tint(); }\n";
    };
    morvek_test::TempDir dir;
    const auto good = dir / "good.frag";
    const auto bad = dir / "bad.frag";
    const std::string good_text = joined(gpu::drop_unreached(stage(body("1.0"))));
    // Without this, a pass that dropped nothing would get through the compile check too.
    ASSERT_EQ(good_text.find("unused"), std::string::npos);
    ASSERT_TRUE(morvek_test::write_text(good, good_text));
    ASSERT_TRUE(morvek_test::write_text(bad, joined(gpu::drop_unreached(stage(body("undefined_name"))))));
    const auto ok = morvek_test::run({"glslangValidator", good.string()});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    const auto fails = morvek_test::run({"glslangValidator", bad.string()});
    EXPECT_NE(fails.status, 0);
    // The version line, the output, the three lines `unused` stood on.
    EXPECT_NE(fails.out.find("0:6: 'undefined_name'"), std::string::npos) << fails.out;
}

}  // namespace
