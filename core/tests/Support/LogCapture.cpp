#include "Support/LogCapture.h"

namespace zav::Testing {

LogCapture::LogCapture()
{
    _redirects[0] = std::make_unique<Console::Redirect>(Console::Channel::debug, _debug);
    _redirects[1] = std::make_unique<Console::Redirect>(Console::Channel::warning, _warning);
    _redirects[2] = std::make_unique<Console::Redirect>(Console::Channel::error, _error);
}

LogCapture::~LogCapture()
{
    for (int i = 2; i >= 0; --i)
        _redirects[i].reset();
}

std::string LogCapture::Text() const { return _debug.str() + _warning.str() + _error.str() + _output.Text(); }

int LogCapture::Count(std::string_view text) const
{
    const std::string all = Text();
    int count = 0;
    if (text.empty())
        return 0;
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

}  // namespace zav::Testing
