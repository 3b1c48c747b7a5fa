// Text was typed, or an input-method composition was committed.
#pragma once

#include <string>
#include <string_view>

namespace zav::App {

class TextInputEvent {
public:
    explicit TextInputEvent(std::string_view text) : _text(text) {}

    // UTF-8.
    std::string_view text() const { return _text; }

private:
    std::string _text;
};

}  // namespace zav::App
