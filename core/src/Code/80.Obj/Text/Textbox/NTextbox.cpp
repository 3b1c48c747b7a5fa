#include "Code/80.Obj/Text/Textbox/NTextbox.h"

namespace zav {

NTextbox::NTextbox(NType type, const std::wstring& name) : StateObj<sTextbox>(type, name) {}

bool NTextbox::PushText(const std::wstring& text, bool clear, bool flow, bool skippable)
{
    (void)flow;
    (void)skippable;
    sTextbox& state = GetState(NStateGetMethod::PUSH);
    if (clear) {
        while (!state.getString().empty())
            state.PopLastChar();
    }
    state.AppendText(text);
    return true;
}

}  // namespace zav
