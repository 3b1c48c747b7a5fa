// Collects what the log receives during a test, with or without a log manager.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Console.h"
#include "Support/DebugOutputCapture.h"

namespace zav::Testing {

// What the log receives while it lives: the console channels of the calling thread (where entries
// go while no log manager exists) and the debugger output of every thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const;
    // Occurrences of the text.
    int Count(std::string_view text) const;
    void Clear();

private:
    std::ostringstream _debug, _warning, _error;
    DebugOutputCapture _output;
    std::unique_ptr<Console::Redirect> _redirects[3];
};

// The message of each error entry in a log text ("(error) " entries; the first line that is not
// empty after the prefix, as an entry may start with a line break).
std::vector<std::string> ErrorLines(std::string_view log);
// The log text with the script place ("/scripts/main.txt:3: ") taken off the start of each error line.
std::string WithoutScriptPlaces(std::string_view log);
// The entries of a log text that carry their source place (errors logged where they happen), with
// or without a log manager.
size_t LocatedErrors(std::string_view log);

}  // namespace zav::Testing
