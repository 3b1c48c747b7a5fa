// A text box: a scene object showing text. It holds plain text only yet; the layout into glyphs,
// the flow and the styles come with the text objects.
#pragma once

#include <string>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"

namespace zav {

class NTextbox : public StateObj<sTextbox> {
public:
    NTextbox(NType type, const std::wstring& name);

    // Appends the text to the current line's record (cleared first with clear). flow and
    // skippable belong to the text flow, which is not built: the text is shown at once.
    bool PushText(const std::wstring& text, bool clear, bool flow, bool skippable);
    // Busy with its current text: never, since text is shown at once.
    bool IsWaiting() const { return false; }
};

}  // namespace zav
