// Sizing a game's shader source by its expanded macros, before any driver sees it: what the
// driver's preprocessor would expand counts, dead branches, undefined names and painted names do
// not, a hostile file stops at the bound, and what the driver gets stays within what it compiles.
#include <gtest/gtest.h>

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/ShaderExpansionCounter.h"

namespace zav {
namespace {

// "#define A1 A0 A0" and so on: A<levels> expands to 2^levels tokens.
std::string Doubling(int levels, const std::string& between = " ")
{
    // Each level puts two of the level below in brackets, so t tokens become 2t + 2: 1, 4, 10, 22,
    // or 3 * 2^n - 2 after n levels. An operator as `between` adds one more per level, 2t + 3.
    std::string text = "#define A0 x\n";
    for (int i = 1; i <= levels; ++i)
        text += "#define A" + std::to_string(i) + " (A" + std::to_string(i - 1) + between + "A" +
                std::to_string(i - 1) + ")\n";
    return text;
}

// Functions f0 … f<count-1>, each calling the one before twice; main calls the last.
std::string DoublingCalls(int count)
{
    // Written out in full, each function costs about twice the one before, while the source grows
    // by only one line. The names f and v stay undeclared, since the text is counted and not
    // compiled.
    std::string text = "float f0(float x) { return x * 0.5; }\n";
    for (int i = 1; i < count; ++i)
        text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x * 0.5); }\n";
    return text + "void main() { f = f" + std::to_string(count - 1) + "(v.x); }\n";
}

// `statements` statements in `function`, each a chain of `chain` conditional operators.
std::string Conditionals(int statements, int chain, const std::string& function = "main")
{
    std::string text = "void " + function + "() {\n";
    for (int s = 0; s < statements; ++s) {
        // One statement is one expression holding `chain` operators, and the function holds
        // statements * chain of them. Its two arguments thus reach the limit per expression and
        // the limit per function separately.
        text += "f += ";
        for (int i = 0; i < chain; ++i)
            text += "v.x > " + std::to_string(i) + ".5 ? " + std::to_string(i) + ".0 : ";
        // The last 0.0 is the final else value, and the semicolon ends the expression, so the
        // count per expression starts again.
        text += "0.0;\n";
    }
    return text + "}\n";
}

TEST(ShaderExpansionCounter, CountsWhatTheMacrosExpandToAndStopsAtTheBound)
{
    // One source with the bound its counter gets. A row that fails for anything but that bound has
    // to name its reason.
    struct Row {
        const char* what;
        std::string source;
        std::uint64_t bound;
        bool fits;
        // When it does not fit: the bound's reason unless another is named.
        const char* reason = "";
    };
    const std::string ten = Doubling(10);  // A10: 3 * 1024 - 2 tokens
    std::string deep;
    // M0 has no definition, so the chain ends in a plain name. M20000 yields a single token
    // however long the chain, which leaves only the nesting limit to stop it.
    for (int i = 1; i <= 20000; ++i)
        deep += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
    // Sums of so many terms, each its own statement or all in one expression; brackets so deep.
    const auto statements = [](int count) {
        // A statement is six tokens: f, +=, v, the dot, x and the semicolon. 10,000 of them make
        // about 60,000 and fit below 65,536; 11,000 make 66,000 and do not.
        std::string text = "void main() {\n";
        for (int i = 0; i < count; ++i)
            text += "f += v.x;\n";
        return text + "}\n";
    };
    const auto sum = [](int terms) {
        // A term is four tokens, all in one expression: 2,000 terms make about 8,000, just under
        // the limit of 8,192.
        std::string text = "void main() { f = 0.0";
        for (int i = 0; i < terms; ++i)
            text += "+v.x";
        return text + "; }\n";
    };
    const auto brackets = [](int depth) {
        return "float f = " + std::string(depth, '(') + "1.0" + std::string(depth, ')') + ";\n";
    };
    // The default of 1,000,000 expanded tokens is well above what the rows using it for other
    // limits produce, so those rows fail for the limit they name.
    const std::uint64_t bound = ShaderExpansionCounter::kDefaultBound;
    // A10 is 3,070 tokens, which sets the bounds: 3000 fails only if it is expanded, 8000 lets it
    // through, and 100 passes only if it is never expanded. Limits are tried on both sides where
    // that is cheap, such as brackets 256 and 257 deep or chains of 200 and 201. Two chains of 200
    // reach the function limit of 400 exactly; three, or three calls of a function holding one, go
    // past it.
    const Row rows[] = {
        {"an ordinary shader",
         "#version 300 es\nprecision mediump float;\n#define TINT vec4(1.0, 0.5, 0.5, 1.0)\n"
         "#define MIX(a, b) mix(a, b, 0.5)\nout vec4 FragColor;\n"
         "void main() { FragColor = MIX(TINT, vec4(0.0)); }\n",
         200, true},
        {"the expansion counts, not the source", ten + "A10\n", 3000, false, "its macros expand past 3000 tokens"},
        {"the same under a larger bound", ten + "A10\n", 8000, true},
        {"a dead #if 0 branch", ten + "#if 0\nA10\n#endif\n", 100, true},
        {"the #else of a true #ifdef", ten + "#ifdef GL_ES\ny\n#else\nA10\n#endif\n", 100, true},
        {"the taken #else of an #ifndef", ten + "#ifndef GL_ES\ny\n#else\nA10\n#endif\n", 3000, false},
        {"#if arithmetic and defined",
         ten + "#if __VERSION__ >= 300 && defined(A3) && (1 + 2) * 3 == 9 && !defined B\nA10\n#endif\n", 3000, false},
        {"a false #if, then a true #elif", ten + "#if 2 < 1\ny\n#elif 1\nA10\n#endif\n", 3000, false},
        {"an #undef in the taken branch", ten + "#if 1\n#undef A10\n#else\n#define Z\n#endif\nA10\n", 100, true},
        {"an #undef in a dead branch", ten + "#if 1\n#else\n#undef A10\n#endif\nA10\n", 3000, false},
        {"an #undef in a comment", ten + "// #undef A10\n/* #undef A10 */\nA10\n", 3000, false},
        {"a definition continued over lines", "#define B x \\\nx x x\nB B B B B B B B B B B B B B B B B B B B\n", 60,
         false},
        {"a function-like macro doubling its argument",
         "#define D(v) v v\nD(D(D(D(D(D(D(D(D(D(D(D(y))))))))))))\n", 4000, false},
        {"arguments over lines", "#define D(v) v v v v\nD(D(D(D(D(\ny\n)))))\n", 500, false},
        {"a space makes a macro object-like", "#define F (v) a a a a a a a a a a\nF\n", 12, false},
        {"a name in its own expansion stays a token", "#define S S S S\n#define T S T\nS T T T\n", 40, true},
        {"an unclosed invocation", "#define F(v) v\nF(a, b\n", 20, true},
        {"forty doubling levels", Doubling(40, "+") + "void main() { float f = A40; }\n",
         ShaderExpansionCounter::kDefaultBound, false, "its macros expand past 1000000 tokens"},
        {"a chain of 20,000 macros", deep + "M20000\n", ShaderExpansionCounter::kDefaultBound, false,
         "its macros nest deeper than 256 levels"},
        // What the driver gets: a long expression crashes its compiler.
        {"a sum of 40,000 terms", sum(40000), bound, false, "an expression holds more than 8192 tokens"},
        {"a sum of 2,000 terms", sum(2000), bound, true},
        {"a long sum a macro makes", Doubling(13, "+") + "void main() { f = A13; }\n", bound, false,
         "an expression holds more than 8192 tokens"},
        {"a long sum in a dead branch", "#if 0\n" + sum(40000) + "#endif\n", bound, true},
        {"10,000 statements", statements(10000), bound, true},
        {"11,000 statements", statements(11000), bound, false, "it holds more than 65536 tokens"},
        {"brackets 256 deep", brackets(256), bound, true},
        {"brackets 257 deep", brackets(257), bound, false, "its brackets nest deeper than 256 levels"},
        // What the driver builds: it inlines every call and makes branches of conditional operators.
        {"24 functions each calling the one before twice", DoublingCalls(24), bound, false,
         "the calls of function 'f11' inline more than 28000 tokens"},
        {"11 such functions", DoublingCalls(11), bound, true},
        {"calls a macro makes", "#define TWICE(g) (g(x) + g(x))\n" + [] {
             // The same doubling as DoublingCalls, but in the source each function names the one
             // before only once, as a macro argument. The second call exists only after expansion,
             // so calls have to be counted in the expanded text. There is no main, and f11 is
             // still reported.
             std::string text = "float f0(float x) { return x; }\n";
             for (int i = 1; i < 24; ++i)
                 text += "float f" + std::to_string(i) + "(float x) { return TWICE(f" + std::to_string(i - 1) + "); }\n";
             return text;
         }(), bound, false, "the calls of function 'f11' inline more than 28000 tokens"},
        {"functions called before they are defined, through prototypes",
         "float g(float x);\nvoid main() { f = g(v.x) + g(v.y); }\nfloat g(float x) { return x; }\n", bound, true},
        {"a function that calls itself", "float g(float x) { return x < 1.0 ? x : g(x - 1.0); }\n", bound, false,
         "function 'g' calls itself, which GLSL forbids"},
        {"two functions that call each other",
         "float h(float x);\nfloat g(float x) { return h(x); }\nfloat h(float x) { return g(x); }\n"
         "void main() { f = g(v.x); }\n",
         bound, false, "function 'g' calls itself, which GLSL forbids"},
        {"an overload calling another of its name",
         "float g(float x) { return x; }\nfloat g(vec2 p) { return g(p.x) + g(p.y); }\n"
         "void main() { f = g(v.xy); }\n",
         bound, true},
        {"a chain of 200 conditional operators", Conditionals(1, 200), bound, true},
        {"a chain of 201", Conditionals(1, 201), bound, false,
         "an expression holds more than 200 conditional operators (?:, && and ||)"},
        {"seven statements of 1,000 chained ?:", Conditionals(7, 1000), bound, false,
         "an expression holds more than 200 conditional operators (?:, && and ||)"},
        {"a chain of && and ||", "void main() { b = " + [] {
             // 300 operators, 150 of each kind. Neither kind alone passes 200, so the row fails
             // only if && and || are counted together.
             std::string text = "v.x > 0.0";
             for (int i = 0; i < 300; ++i)
                 text += i % 2 ? " && v.y > 0.0" : " || v.z > 0.0";
             return text;
         }() + "; }\n", bound, false, "an expression holds more than 200 conditional operators (?:, && and ||)"},
        {"two chains of 200 in one function", Conditionals(2, 200), bound, true},
        {"three chains of 200 in one function", Conditionals(3, 200), bound, false,
         "function 'main' holds more than 400 conditional operators (?:, && and ||) with its calls inlined"},
        {"a function of 200 called three times",
         Conditionals(1, 200, "g") + "void main() { g(); g(); g(); }\n", bound, false,
         "function 'main' holds more than 400 conditional operators (?:, && and ||) with its calls inlined"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The bound is fixed at construction, so each row needs its own counter.
        ShaderExpansionCounter counter(row.bound);
        // Fits does the counting; Counted and Reason are read after it and describe that run.
        EXPECT_EQ(counter.Fits(row.source), row.fits) << counter.Counted();
        // A row that fits, or that names a reason, is held to its own field. For the others the
        // text is built from the bound: a bound of 60 gives "its macros expand past 60 tokens".
        const std::string reason = *row.reason || row.fits
                                       ? row.reason
                                       : "its macros expand past " + std::to_string(row.bound) + " tokens";
        EXPECT_EQ(counter.Reason(), reason);
        // Counting ends with the first token over the bound. That is what keeps forty doubling
        // levels, more than 2^40 tokens, from ever being walked through.
        EXPECT_LE(counter.Counted(), row.bound + 1);
    }
}

}  // namespace
}  // namespace zav
