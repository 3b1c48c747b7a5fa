// The state record of a text box.
#pragma once

#include <string>

#include "Code/80.Obj/00/NState_Abstract.h"

namespace zav {

class sTextbox : public NState_Abstract {
public:
    // The text now shown has been waited on by the reader: the script stopped or paused after it.
    bool wait_called_for_text = true;

    // The characters shown, in order.
    const std::wstring& getString() const { return text; }
    // The same characters with a line feed at every automatic line break; without a layout there
    // are no such breaks, so it equals the text.
    const std::wstring& getFormattedString() const { return formattedText; }

    // Appends characters to both texts.
    void AppendText(const std::wstring& characters);
    // Removes the last character (one code point) of both texts; an empty box stays empty.
    void PopLastChar();

private:
    std::wstring text;
    std::wstring formattedText;
};

}  // namespace zav
