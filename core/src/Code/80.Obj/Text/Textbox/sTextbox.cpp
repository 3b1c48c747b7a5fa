#include "Code/80.Obj/Text/Textbox/sTextbox.h"

namespace zav {

void sTextbox::AppendText(const std::wstring& characters)
{
    text += characters;
    formattedText += characters;
}

void sTextbox::PopLastChar()
{
    // wchar_t holds a whole code point here, so one element is one character.
    if (text.empty())
        return;
    text.pop_back();
    if (!formattedText.empty())
        formattedText.pop_back();
}

}  // namespace zav
