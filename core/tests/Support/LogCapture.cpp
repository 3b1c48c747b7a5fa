/*
 * Gathers log output from three console channels and the debugger output, and offers text helpers
 * that pick error entries out of such a log. The constructor points each channel at its own string
 * stream, and Text() joins the streams and the debugger output by source, so the order between
 * channels is not kept. The free functions work on any log text and need no live capture.
 */
#include "Support/LogCapture.h"

#include <algorithm>

namespace zav::Testing {

LogCapture::LogCapture()
{
    _redirects[0] = std::make_unique<Console::Redirect>(Console::Channel::debug, _debug);
    _redirects[1] = std::make_unique<Console::Redirect>(Console::Channel::warning, _warning);
    _redirects[2] = std::make_unique<Console::Redirect>(Console::Channel::error, _error);
}

LogCapture::~LogCapture()
{
    // Redirects end in the reverse of the order they began, while the streams they write to are
    // still alive.
    for (int i = 2; i >= 0; --i)
        _redirects[i].reset();
}

std::string LogCapture::Text() const { return _debug.str() + _warning.str() + _error.str() + _output.Text(); }

int LogCapture::Count(std::string_view text) const
{
    const std::string all = Text();
    int count = 0;
    // An empty text is found at every position and moves the search on by nothing, so the loop
    // below would not end.
    if (text.empty())
        return 0;
    // Matches do not overlap: "aa" in "aaaa" counts 2.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++count;
    return count;
}

void LogCapture::Clear()
{
    _debug.str({});
    _warning.str({});
    _error.str({});
    _output.Clear();
}

std::vector<std::string> ErrorLines(std::string_view log)
{
    constexpr std::string_view prefix = "(error) ";
    std::vector<std::string> lines;
    for (size_t at = log.find(prefix); at != std::string_view::npos; at = log.find(prefix, at)) {
        at += prefix.size();
        while (at < log.size() && log[at] == '\n')
            ++at;
        // On a last line without a line break find gives npos, and min turns that into the end of
        // the text.
        const size_t end = std::min(log.find('\n', at), log.size());
        lines.emplace_back(log.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string WithoutScriptPlaces(std::string_view log)
{
    constexpr std::string_view prefix = "(error) ";
    std::string out;
    size_t from = 0;
    for (size_t at = log.find(prefix); at != std::string_view::npos; at = log.find(prefix, at)) {
        at += prefix.size();
        out.append(log.substr(from, at - from));
        from = at;
        // "/<path>:<digits>: " on the same line.
        const size_t lineEnd = std::min(log.find('\n', at), log.size());
        const size_t colon = log.find(':', at);
        // A missing colon is npos and ends the test here, before log[at] could be read past the
        // end.
        if (colon >= lineEnd || log[at] != '/')
            continue;
        size_t digits = colon + 1;
        while (digits < lineEnd && log[digits] >= '0' && log[digits] <= '9')
            ++digits;
        // In "(error) /scripts/main.txt:3: bad" the digits end before ": ", so copying resumes at
        // "bad" and the result is "(error) bad". Without a digit or the ": " the line stays whole.
        if (digits > colon + 1 && log.substr(digits, 2) == ": ")
            from = digits + 2;
    }
    out.append(log.substr(from));
    return out;
}

size_t LocatedErrors(std::string_view log)
{
    size_t count = 0;
    for (size_t at = log.find("\n(Zavren/"); at != std::string_view::npos; at = log.find("\n(Zavren/", at + 1))
        ++count;
    return count;
}

}  // namespace zav::Testing
