// Runs one Lua chunk in the system's lua5.3 and in a state with the engine's bounded library
// functions, and compares what the two give line by line. The chunk returns its lines as one text;
// it may use show(...) (values as text) and try(f, ...) (f's results, or its error without where it
// was raised and without the function name the engine's errors start with).
#pragma once

#include <string>
#include <string_view>

namespace zav::Testing {

class Lua53Comparison {
public:
    static bool SystemLuaInstalled();
    // The chunk's text from lua5.3; empty when it does not run.
    static std::string SystemOutput(std::string_view chunk);
    // The chunk's text from a state with the standard libraries and the engine's bounded pattern,
    // string.rep and table functions, under the default bounds and no deadline.
    static std::string BoundedOutput(std::string_view chunk);
    // One test failure for each of the first differing lines.
    static void ExpectSameLines(const std::string& ours, const std::string& system);
};

}  // namespace zav::Testing
