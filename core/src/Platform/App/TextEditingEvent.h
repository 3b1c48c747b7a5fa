// The input method's composition changed: its preview text and the edited range in it.
#pragma once

#include <string>
#include <string_view>

namespace zav::App {

class TextEditingEvent {
public:
    TextEditingEvent(std::string_view text, int start, int length) : _text(text), _start(start), _length(length) {}

    // UTF-8; empty when the composition was cancelled.
    std::string_view text() const { return _text; }
    int start() const { return _start; }
    int length() const { return _length; }

private:
    std::string _text;
    int _start;
    int _length;
};

}  // namespace zav::App
