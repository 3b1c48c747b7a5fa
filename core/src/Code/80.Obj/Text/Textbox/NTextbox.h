// A text box: a scene object that lays text out into glyph faces (text boxes, text objects, the
// backlog's box and ruby boxes share it) and shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"

namespace zav {

class NTextbox : public StateObj<sTextbox> {
public:
    // A width or height of 0 or less is unbounded.
    NTextbox(NType type, const std::wstring& name, int32_t width = 0, int32_t height = 0);

    // Lays the text out after the box's text (in place of it with clear) and shows it at once.
    // False when the box has no font or the text holds a malformed tag.
    bool PushText(const std::wstring& text, bool clear, bool flow, bool skippable);
    // Busy with its current text: never, since text is shown at once.
    bool IsWaiting() const { return false; }

    // Re-places the lines for the alignment (0 left/top, 1 centre, 2 right/bottom) and moves the
    // first wait icon with the last glyph.
    void SetTextAlignment(int32_t alignment);
    // Releases a script waiting for this box's text, which is then shown whole; the text's length.
    int32_t ClearWait();
    // In play mode, gives every face the read fade of the settings; it starts with the next text.
    void SetReadTransitions();
    // Files the ruby records of a laid-out text under the index of their base word.
    void CreateRubyTextboxes(const std::vector<RubyInfo>& rubyInfos);

    // The object node with the box's "properties": settings, text, wait icons, glyphs and ruby
    // records with their boxes. The backlog's box writes neither glyphs nor ruby.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // A box rebuilt from its "obj" node, its text shown whole; null when any part of it fails.
    static std::shared_ptr<NTextbox> CreateFromData(const pugi::xml_node& obj_node);

private:
    std::wstring _displayed_text;
};

}  // namespace zav
