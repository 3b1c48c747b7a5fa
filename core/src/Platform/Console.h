// Debug, warning and error output channels. Each statement prints its values separated by one
// space and ends its line; a channel can be redirected per thread (the log manager captures them).
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace zav::Console {

enum class Channel { debug = 0, warning = 1, error = 2 };

// The stream a channel prints to on the calling thread.
std::ostream& Target(Channel channel);

// One output statement; the line is written when the object is destroyed.
class Output {
public:
    explicit Output(Channel channel);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    template <typename T>
    Output& operator<<(const T& value)
    {
        Separate();
        _line << value;
        return *this;
    }
    Output& operator<<(const char* value);
    Output& operator<<(std::string_view value);
    Output& operator<<(const std::string& value);
    Output& operator<<(const wchar_t* value);
    Output& operator<<(std::wstring_view value);
    Output& operator<<(const std::wstring& value);
    Output& operator<<(wchar_t value);
    Output& operator<<(bool value);

private:
    void Separate();
    Channel _channel;
    std::ostringstream _line;
    bool _first = true;
};

class Debug : public Output {
public:
    Debug() : Output(Channel::debug) {}
};
class Warning : public Output {
public:
    Warning() : Output(Channel::warning) {}
};
class Error : public Output {
public:
    Error() : Output(Channel::error) {}
};

// Sends one channel of the current thread to a stream until destroyed; nests. Redirects may end
// in any order: one that ends under a later one leaves the chain, and the later one then falls back
// to what lay below both, never to a stream that is gone. Made and destroyed on the same thread.
class Redirect {
public:
    Redirect(Channel channel, std::ostream& target);
    ~Redirect();
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    friend std::ostream& Target(Channel channel);
    Channel _channel;
    std::ostream* _target;
    Redirect* _below;
    Redirect* _above = nullptr;
};

}  // namespace zav::Console
