// The engine's assertion: a false check is reported and execution carries on.
#pragma once

#include <string>
#include <string_view>

#include "Platform/Os.h"

namespace zav {

// Builds the "FAILED CHECK" report and hands it to the log, the shell's error box or the debugger output.
void ReportFailedCheck(std::string_view expression, std::string_view file, int line,
                       std::string_view function, std::string_view info);

// Cuts the machine-specific front of a source path, so it begins at the product's folder.
std::string ShortenSourcePath(std::string_view path);

// Test hook: how many checks failed in all, and at one source location (file as given, line).
struct FailedCheckCounts {
    static long Total();
    static long At(std::string_view file, int line);
};

namespace CheckDetail {
inline std::string InfoText() { return {}; }
inline std::string InfoText(const char* text) { return text ? text : ""; }
inline std::string InfoText(std::string_view text) { return std::string(text); }
inline std::string InfoText(const std::string& text) { return text; }
std::string InfoText(std::wstring_view text);
inline std::string InfoText(const wchar_t* text) { return InfoText(std::wstring_view(text ? text : L"")); }
inline std::string InfoText(const std::wstring& text) { return InfoText(std::wstring_view(text)); }
}  // namespace CheckDetail

}  // namespace zav

#define CHECK(expression, ...)                                                                        \
    do {                                                                                              \
        if (!(expression)) {                                                                          \
            ::zav::ReportFailedCheck(#expression, __FILE__, __LINE__, __func__,                       \
                                     ::zav::CheckDetail::InfoText(__VA_ARGS__));                      \
            ::zav::Os::BreakIfDebuggerPresent(false);                                                 \
        }                                                                                             \
    } while (0)

// Reports a failed check under an expression text of the caller's choice, where the code's own
// condition reads differently; an optional second argument is the report's detail.
#define CHECK_FAILED(expressionText, ...)                                                             \
    do {                                                                                              \
        ::zav::ReportFailedCheck(expressionText, __FILE__, __LINE__, __func__,                        \
                                 ::zav::CheckDetail::InfoText(__VA_ARGS__));                          \
        ::zav::Os::BreakIfDebuggerPresent(false);                                                     \
    } while (0)
