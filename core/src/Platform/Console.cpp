#include "Platform/Console.h"

#include <iostream>

#include "Platform/Utf8.h"

namespace zav::Console {

namespace {

// The innermost redirect of each channel on this thread.
thread_local Redirect* t_top[3] = {nullptr, nullptr, nullptr};

std::ostream& DefaultTarget(Channel channel)
{
    return channel == Channel::error ? std::cerr : std::cout;
}

}  // namespace

std::ostream& Target(Channel channel)
{
    const Redirect* top = t_top[static_cast<int>(channel)];
    return top ? *top->_target : DefaultTarget(channel);
}

Output::Output(Channel channel) : _channel(channel) {}

Output::~Output()
{
    _line << '\n';
    std::ostream& target = Target(_channel);
    target << _line.str();
    target.flush();
}

void Output::Separate()
{
    if (!_first)
        _line << ' ';
    _first = false;
}

Output& Output::operator<<(const char* value) { return *this << std::string_view(value ? value : ""); }
Output& Output::operator<<(const std::string& value) { return *this << std::string_view(value); }
Output& Output::operator<<(std::string_view value)
{
    Separate();
    _line << value;
    return *this;
}
Output& Output::operator<<(const wchar_t* value) { return *this << std::wstring_view(value ? value : L""); }
Output& Output::operator<<(const std::wstring& value) { return *this << std::wstring_view(value); }
Output& Output::operator<<(std::wstring_view value)
{
    Separate();
    _line << Utf8::Encode(value);
    return *this;
}
Output& Output::operator<<(wchar_t value) { return *this << std::wstring_view(&value, 1); }
Output& Output::operator<<(bool value)
{
    Separate();
    _line << (value ? "true" : "false");
    return *this;
}

Redirect::Redirect(Channel channel, std::ostream& target)
    : _channel(channel), _target(&target), _below(t_top[static_cast<int>(channel)])
{
    if (_below)
        _below->_above = this;
    t_top[static_cast<int>(channel)] = this;
}

Redirect::~Redirect()
{
    if (_above)
        _above->_below = _below;
    else
        t_top[static_cast<int>(_channel)] = _below;
    if (_below)
        _below->_above = _above;
}

}  // namespace zav::Console
