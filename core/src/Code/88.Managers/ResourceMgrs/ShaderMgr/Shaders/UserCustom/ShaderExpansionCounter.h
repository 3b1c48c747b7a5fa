// Sizes what a game's shader source becomes once its macros are expanded, before the GL driver
// sees it: a few lines of #define can expand exponentially, and a driver's compiler then never
// returns; a long expression makes it recurse until its stack runs out. Object-like and
// function-like #define, #undef and the conditionals (#if, #ifdef, #ifndef, #elif, #else, #endif
// with defined and integer arithmetic) are followed; of the rest of the language only function
// definitions and calls are read, for what inlining makes of them. Counting stops as soon as a
// bound is passed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zav {

class ShaderExpansionCounter {
public:
    // Every token the expansion writes counts, those of macro arguments and bodies included.
    static constexpr std::uint64_t kDefaultBound = 1000000;
    // Macros inside macros deeper than this are refused; ordinary shaders nest a few levels.
    static constexpr int kMaxNesting = 256;
    // What the expanded shader may hold, well within what drivers compile. Mesa's compiler recurses
    // once per operator of an expression: a sum of some 12,000 terms (24,000 tokens and more)
    // overflows an 8 MiB stack. An expression runs from one ';', '{' or '}' to the next.
    static constexpr std::uint64_t kMaxShaderTokens = 65536;
    static constexpr std::uint64_t kMaxExpressionTokens = 8192;
    static constexpr int kMaxBracketNesting = 256;
    // What the driver builds: it inlines every call, so a few small functions each calling the one
    // before twice become millions of copies; and it turns each conditional operator into branches,
    // at a cost that grows faster than their count. Measured on Mesa's software driver, one process
    // per size (bench_shader_driver), a compile first took a second at about 42,000 tokens inlined
    // by calls, at about 300 conditional operators chained in one expression and at about 600 in
    // one function (chains of 256); each bound is a third below.
    static constexpr std::uint64_t kMaxInlinedTokens = 28000;
    static constexpr std::uint64_t kMaxExpressionConditionals = 200;
    static constexpr std::uint64_t kMaxFunctionConditionals = 400;

    explicit ShaderExpansionCounter(std::uint64_t bound = kDefaultBound);

    // True when the source expands within the bound; otherwise Reason() says why not.
    bool Fits(std::string_view source);
    // The tokens counted by the last Fits, at most one past the bound (the work of the expansion,
    // which also counts what macro arguments and bodies are made of).
    std::uint64_t Counted() const { return _counted; }
    const std::string& Reason() const { return _reason; }

private:
    std::uint64_t _bound;
    std::uint64_t _counted = 0;
    std::string _reason;
};

}  // namespace zav
